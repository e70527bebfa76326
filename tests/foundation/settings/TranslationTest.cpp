/*
 * Tests language choice and text lookup. chooseLanguage takes the language from the settings
 * file's Lang value or from the locale variables, falls back when that language's catalogue is
 * missing, can write the choice back, and loads the catalogue. TL then looks up a text by number,
 * falling back to the German default the caller passes, and fills %1-style placeholders.
 * parseTextCatalogue turns a catalogue into a number-to-text map. A translation file used with
 * "-TLMODUS" on the command line overrides the catalogue. The Translation fixture builds a
 * LanguageSetup on a temporary folder with a fake environment.
 */
#include "foundation/settings/Translation.h"

#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/CodePage.h"
#include "support/SettingsTestSupport.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cctype>
#include <map>
#include <set>

using settings_test::readFile;
using settings_test::writeFile;

namespace {

EnvLookup envOf(const std::map<std::string, std::string>& vars) {
    // The lambda captures its own copy of the map, so the pointers it returns stay valid for as
    // long as the lookup lives.
    return [vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// Every test leaves the program German, without catalogue or translation mode, as other tests expect.
class Translation : public ::testing::Test {
protected:
    void TearDown() override {
        // Lang 7 goes into a separate reset.ini, and the catalogue folder "none/" does not exist,
        // so no catalogue loads. The empty translation file name and disabled write-back leave
        // translation mode off and the test's own settings file alone.
        LanguageSetup german;
        german.catalogueFolder = m_dir.path("none/");
        german.translationFolder = m_dir.folder();
        german.settingsFile = m_dir.path("reset.ini");
        german.arguments = std::vector<std::string>{};
        writeSetting("Allgemein", "Lang", "7", german.settingsFile);
        chooseLanguage("", false, german);
    }

    // A setup on this test's own folder: settings file "Quolmar.ini", catalogues in "lang/".
    LanguageSetup setup(std::map<std::string, std::string> env = {}, std::vector<std::string> args = {}) {
        LanguageSetup s;
        s.catalogueFolder = m_dir.path("lang/");
        s.translationFolder = m_dir.folder();
        s.settingsFile = m_dir.path("Quolmar.ini");
        s.arguments = std::move(args);
        s.env = envOf(env);
        return s;
    }

    TempTree m_dir;
};

TEST(TranslationLocale, LocaleVariablesChooseTheLanguage) {
    struct Case {
        std::map<std::string, std::string> env;
        int expected;
    };
    // LC_ALL takes precedence over LC_MESSAGES, which takes precedence over LANG. LANGUAGE is a
    // colon-separated list tried in order, so "fr:nl:de" gives Dutch. A LANGUAGE entry with no
    // known language falls through to LANG, and "C", an unknown language or an empty environment
    // gives English.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, kLanguageGerman},
        {{{"LANG", "en_GB.UTF-8"}}, kLanguageEnglish},
        {{{"LANG", "it_IT"}}, kLanguageItalian},
        {{{"LANG", "nl_BE.UTF-8@euro"}}, kLanguageDutch},
        {{{"LANG", "ru_RU.UTF-8"}}, kLanguageRussian},
        {{{"LANG", "sv"}}, kLanguageSwedish},
        {{{"LANG", "fr_FR.UTF-8"}}, kLanguageEnglish},
        {{{"LANG", "C"}}, kLanguageEnglish},
        {{}, kLanguageEnglish},
        {{{"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, kLanguageSwedish},
        {{{"LC_ALL", "ru_RU"}, {"LC_MESSAGES", "sv_SE"}, {"LANG", "de_DE"}}, kLanguageRussian},
        {{{"LANGUAGE", "fr:nl:de"}, {"LANG", "en_US.UTF-8"}}, kLanguageDutch},
        {{{"LANGUAGE", "fr"}, {"LANG", "it_IT.UTF-8"}}, kLanguageItalian},
        {{{"LANGUAGE", "de"}, {"LANG", "C"}}, kLanguageEnglish}, // the C locale ignores LANGUAGE
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& [k, v] : c.env)
            trace += k + "=" + v + " ";
        SCOPED_TRACE(trace);
        // The trace joins the case's variables, because each case is a whole environment, not a
        // single value.
        EXPECT_EQ(languageFromLocale(envOf(c.env)), c.expected);
    }
}

TEST_F(Translation, ChoosesLanguageFallsBackAndWritesItBack) {
    struct Case {
        const char* lang; // "Lang" in the settings file, nullptr: no settings file
        const char* locale;
        std::set<std::string> catalogues;
        int expected;
        const char* shown; // TL(4072) afterwards: the catalogue's marker, or the German default
    };
    // A Lang of 0, a text that is not a number, or a value beyond 16 bits leaves the choice to the
    // locale. Numbers round half to even as settings do, so "15.5" gives 16. A stored language
    // whose catalogue is missing becomes 9 with German texts even when eng.lng exists. A
    // locale-chosen language with no catalogue at all becomes 7.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", {"eng.lng"}, 7, "deutsch"},
        {"0", "fr_FR.UTF-8", {"eng.lng"}, 9, "eng.lng"},
        {"0", "fr_FR.UTF-8", {}, 7, "deutsch"}, // English missing: German
        {"0", "it_IT.UTF-8", {"ita.lng", "eng.lng"}, 16, "ita.lng"},
        {"0", "nl_NL", {"dut.lng"}, 19, "dut.lng"},
        {"0", "ru_RU.UTF-8", {"rus.lng"}, 25, "rus.lng"},
        {"0", "sv_SE", {"swe.lng"}, 29, "swe.lng"},
        {"16", "de_DE", {"eng.lng"}, 9, "deutsch"}, // Italian missing: English numbers, German texts
        {"25", "de_DE", {}, 9, "deutsch"},
        {"29", "de_DE", {"swe.lng"}, 29, "swe.lng"},
        {"7", "en_US", {"eng.lng"}, 7, "deutsch"},
        {"3", "de_DE", {"eng.lng"}, 9, "eng.lng"}, // a number of no language we have: English
        {" 9 ", "de_DE", {"eng.lng"}, 9, "eng.lng"},
        {"kaputt", "ru_RU", {"rus.lng"}, 25, "rus.lng"}, // not a number: as 0
        {"9.4", "de_DE", {"eng.lng"}, 9, "eng.lng"},     // numbers round as the settings do
        {"15.5", "de_DE", {"ita.lng"}, 16, "ita.lng"},
        {"0.4", "sv_SE", {"swe.lng"}, 29, "swe.lng"},
        {"99999", "sv_SE", {"swe.lng"}, 29, "swe.lng"}, // beyond 16 bits: as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "(none)") + " " + c.locale);
        // Every case starts from a fresh "lang" folder and settings file, so no case sees an
        // earlier one's catalogues or stored value.
        std::filesystem::remove_all(m_dir.path("lang"));
        std::filesystem::create_directory(m_dir.path("lang"));
        for (const auto& name : c.catalogues)
            writeFile(m_dir.path("lang/") + name, "# marker catalogue\n4072," + name + "\n");
        std::filesystem::remove(m_dir.path("Quolmar.ini"));
        if (c.lang) writeFile(m_dir.path("Quolmar.ini"), std::string("[Allgemein]\nLang=") + c.lang + "\n");

        // Write-back is on. Without "-TLMODUS" in the arguments the named translation file is not
        // used.
        chooseLanguage("QuolmarTL.txt", true, setup({{"LANG", c.locale}}));
        EXPECT_EQ(currentLanguage(), c.expected);
        EXPECT_EQ(TL(4072, "deutsch"), c.shown);
        // A text file that does not say its encoding is read in the language's page.
        EXPECT_EQ(fallbackCodePage(), c.expected == kLanguageRussian ? 1251 : 1252);
        // The chosen number is written back as Lang even when no settings file existed before.
        EXPECT_EQ(readSetting("Allgemein", "Lang", "", m_dir.path("Quolmar.ini")),
                  std::to_string(c.expected));
        EXPECT_FALSE(inTranslationMode());
    }
}

TEST_F(Translation, WithoutWriteBackTheSettingsFileStaysUntouched) {
    chooseLanguage("", false, setup({{"LANG", "de_DE"}}));
    EXPECT_EQ(currentLanguage(), kLanguageGerman);
    // Without write-back, choosing a language does not create a settings file.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path("Quolmar.ini")));
}

TEST_F(Translation, LoadsTheCatalogueFormat) {
    writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=9\n");
    LanguageSetup s = setup();
    // The catalogue comes from the test data folder rather than the program's shipped catalogues.
    s.catalogueFolder = testCatalogueFolder();
    chooseLanguage("", false, s);
    ASSERT_EQ(currentLanguage(), kLanguageEnglish);

    // The catalogue's text for 4071 replaces the German default, and %1 and %2 are filled from the
    // two values.
    EXPECT_EQ(TL(4071,
                 "Die Datei '%1' konnte nicht ge\xC3\xB6"
                 "ffnet werden. (xGetHardlinkCount\\CreateFileWide: %2)",
                 {"/tmp/a b", "#2 - No such file or directory"}),
              "The file '/tmp/a b' could not be opened. (#2 - No such file or directory)");
    struct Case {
        int number;
        const char* german;
        const char* expected;
    };
    const Case cases[] = {
        {3506, "Lokaler Datentr\xC3\xA4ger", "Local Disk"}, // unquoted: trailing blanks dropped
        {3507, "RAM-Disk", "Disk, in memory"},              // quoted: may hold a comma
        {3508, "Netzlaufwerk", "Net \"drive\""},
        {3509, "Wechseldatentr\xC3\xA4ger", "Removable Disk"}, // a later line replaces an earlier one
        {3006, "WICHTIGER HINWEIS", "Say \"hi\""},
        {3005, "Bitte einf\xC3\xBCgen", "Bitte einf\xC3\xBCgen"}, // empty text: German default
        {3514, "Dateien", "Files"},                               // leading digits give the number
        {4072, "fehlt", "fehlt"},
        {0, "null", "null"},
        {-3506, "negativ", "negativ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TL(c.number, c.german), c.expected);
    }
    // The catalogue text contains "%!", which turns into a line break, and %1 is filled from the
    // value.
    EXPECT_EQ(TL(2445, "deutsch %1", {"x.txt"}), "Line one\nLine two: x.txt");

    // After unloading, every number falls back to its German default.
    unloadCatalogue();
    EXPECT_EQ(TL(3506, "Lokaler Datentr\xC3\xA4ger"), "Lokaler Datentr\xC3\xA4ger");
}

// The placeholders a text uses, "%!" included.
std::set<std::string> placeholders(const std::string& text) {
    // For each "%", the digits that follow form a placeholder; without digits a following "!"
    // counts; a lone "%" is skipped. "100% %1%!" gives {"%1", "%!"}.
    std::set<std::string> found;
    for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 1)) {
        size_t e = p + 1;
        while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e])))
            ++e;
        if (e == p + 1 && e < text.size() && text[e] == '!') ++e;
        if (e > p + 1) found.insert(text.substr(p, e - p));
    }
    return found;
}

TEST(TranslationCatalogue, ShippedCataloguesAgree) {
    // Each shipped catalogue must have exactly as many texts as English, only English's numbers,
    // no empty text, and the same placeholders per text, so no translation loses or gains a value.
    const std::string langDir = programCatalogueFolder();
    const auto english = parseTextCatalogue(readFile(langDir + "eng.lng"));
    ASSERT_FALSE(english.empty());
    for (const char* name : {"dut.lng", "ita.lng", "rus.lng", "swe.lng"}) {
        SCOPED_TRACE(name);
        const auto texts = parseTextCatalogue(readFile(langDir + name));
        EXPECT_EQ(texts.size(), english.size());
        for (const auto& [number, text] : texts) {
            SCOPED_TRACE(number);
            // ASSERT rather than EXPECT, because english.at() below would throw for a number
            // English lacks.
            ASSERT_TRUE(english.count(number));
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(placeholders(text), placeholders(english.at(number)));
        }
    }
}

// Where Linux has its own word the texts use it: links and mount points, network folders, the file
// manager. A line of the table is a Windows word in one of the five languages.
TEST(TranslationCatalogue, ShippedCataloguesUseTheLinuxWords) {
    const std::string langDir = programCatalogueFolder();
    const char* const windowsWords[] = {
        "NTFS",         "UNC",       "Junction", "junction",   "Explorer",   "Windows",
        "drive letter", "Knutpunkt", "giunzion", "соединения", "Koppelpunt",
    };
    for (const char* name : {"eng.lng", "dut.lng", "ita.lng", "rus.lng", "swe.lng"}) {
        SCOPED_TRACE(name);
        // Every text of all five catalogues is checked against every word in the table.
        for (const auto& [number, text] : parseTextCatalogue(readFile(langDir + name)))
            for (const char* word : windowsWords)
                EXPECT_EQ(text.find(word), std::string::npos) << number << ": " << text;
    }
}

TEST(TranslationCatalogue, LineEndingsAndStrayBytes) {
    // CRLF endings are handled, and a stray high byte becomes UTF-8. Blanks around the number and
    // around a quoted text are dropped, while blanks inside the quotes stay. A number with no text
    // before the end is dropped.
    auto texts = parseTextCatalogue("1,\"one\"\r\n2,M\xFCller\r\n3 ,  \"  kept blanks  \"  \r\n4");
    EXPECT_EQ(texts.at(1), "one");
    EXPECT_EQ(texts.at(2), "M\xC3\xBCller");
    EXPECT_EQ(texts.at(3), "  kept blanks  ");
    EXPECT_FALSE(texts.count(4)); // the file ends inside a pair: the German default will show
    EXPECT_EQ(texts.size(), 3u);
}

TEST(TranslationCatalogue, ReadFieldByField) {
    using Texts = std::unordered_map<int, std::string>;
    const struct {
        const char* what;
        const char* file;
        Texts texts;
    } cases[] = {
        {"number and text on two lines",
         "4071\n\"Datei '%1'\"\n3006,\"Hinweis\"\n",
         {{4071, "Datei '%1'"}, {3006, "Hinweis"}}},
        {"several pairs on one line",
         "1,eins,2,\"zwei, mit Komma\",3,drei\n",
         {{1, "eins"}, {2, "zwei, mit Komma"}, {3, "drei"}}},
        {"old-style Mac line ends", "1\r\"one\"\r2,two", {{1, "one"}, {2, "two"}}},
        {"comments and blank lines between", "# head\n\n1\n# not a text\n", {{1, "# not a text"}}},
        {"a comment ends at its line end",
         "# a, b, c\n, also a comment, with commas\n5,five\n",
         {{5, "five"}}},
        {"the later text wins", "7,alt\n7,neu\n", {{7, "neu"}}},
        {"leading digits give the number", "12abc,x\n0,null\n-3,minus\n", {{12, "x"}}},
        {"quoted quote", "8,\"say \"\"hi\"\"\"\n", {{8, "say \"hi\""}}},
        {"a quote ends at its line", "9,\"open\n10,ten\n", {{9, "open"}, {10, "ten"}}},
        {"the file ends inside a pair", "1,one\n2", {{1, "one"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTextCatalogue(c.file), c.texts) << c.what;
}

TEST(TranslationFill, PlaceholdersAreFilledInOnePass) {
    struct Case {
        const char* what;
        const char* text;
        std::initializer_list<TextValue> values;
        const char* expected;
    };
    // Filling runs once over the template: inserted values are never scanned again, "%10" is read
    // whole rather than as %1 followed by 0, "%3", "%0" and a lone "%" without a value stay as
    // written, and "%!" becomes a line break only in the template. Numbers are written as plain
    // digits.
    const Case cases[] = {
        {"in order", "%1 und %2", {"a", "b"}, "a und b"},
        {"repeated", "%1-%1", {7}, "7-7"},
        {"tenth is not first + 0",
         "%10|%1",
         {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"},
         "v10|v1"},
        {"placeholder inside a value stays", "%1", {"50%2off.txt", "X"}, "50%2off.txt"},
        {"values are not scanned again", "%2%1", {"%2", "%1"}, "%1%2"},
        {"line break", "Zeile%!zwei", {}, "Zeile\nzwei"},
        {"line break inside a value stays", "%1", {"a%!b"}, "a%!b"},
        {"no such value", "%3 %0 %", {"a"}, "%3 %0 %"},
        {"percent sign", "100% von %1", {"x"}, "100% von x"},
        {"numbers as plain text", "%1 Dateien, %2", {1234567, -5}, "1234567 Dateien, -5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TL(3999, c.text, c.values), c.expected);
    }
}

TEST_F(Translation, TranslationModeUsesTheFileWhenGiven) {
    writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=7\n");
    // The test data's translation file is copied into the test folder, where the setup looks for
    // it by name.
    const std::string tlFile = readFile(testCatalogueFolder() + "QuolmarTL.txt");
    ASSERT_FALSE(tlFile.empty());
    writeFile(m_dir.path("QuolmarTL.txt"), tlFile);

    // Without "-TLMODUS" the file is not read.
    chooseLanguage("QuolmarTL.txt", false, setup({}, {"/home"}));
    EXPECT_FALSE(inTranslationMode());
    EXPECT_EQ(TL(3006, "WICHTIGER HINWEIS"), "WICHTIGER HINWEIS");

    // With the mode on, TL and controlText take the file's texts, and numbers missing from the
    // file keep the default. controlText takes the number as text.
    chooseLanguage("QuolmarTL.txt", false, setup({}, {"/home", "-TLMODUS"}));
    EXPECT_TRUE(inTranslationMode());
    EXPECT_EQ(TL(3006, "WICHTIGER HINWEIS"), "WICHTIG (TL)");
    EXPECT_EQ(TL(3514, "Dateien"), "Dateien (TL)\nzweite Zeile");
    EXPECT_EQ(TL(3525, "OK."), "OK."); // not in the file
    EXPECT_EQ(controlText("3507", "vorher"), "RAM (TL)");
    EXPECT_EQ(controlText("3514", "vorher"), "Dateien (TL)\nzweite Zeile");
    EXPECT_EQ(controlText("3525", "vorher"), "vorher");
}

// "-TLMODUS" counts wherever it stands in the command line, as written.
TEST_F(Translation, TranslationModeFromAnywhereInTheCommandLine) {
    writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=7\n");
    writeFile(m_dir.path("QuolmarTL.txt"), readFile(testCatalogueFolder() + "QuolmarTL.txt"));
    const struct {
        std::vector<std::string> args;
        bool mode;
    } cases[] = {
        {{"-TLMODUS"}, true},         {{"/home", "-TLMODUS"}, true}, {{"-TLMODUS/x"}, true},
        {{"/data/-TLMODUS/x"}, true}, {{"--TLMODUSx"}, true},        {{"-tlmodus"}, false},
        {{"-TL", "MODUS"}, false},    {{"TLMODUS"}, false},          {{}, false},
    };
    for (const auto& c : cases) {
        chooseLanguage("QuolmarTL.txt", false, setup({}, c.args));
        EXPECT_EQ(inTranslationMode(), c.mode) << ::testing::PrintToString(c.args);
    }
}

TEST_F(Translation, TranslationModeWithoutUsableTexts) {
    writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=9\n");
    std::filesystem::create_directory(m_dir.path("lang"));
    writeFile(m_dir.path("lang/eng.lng"), "3006,IMPORTANT NOTE\n");

    // A file of comments only: the mode is on, but every text keeps its default.
    writeFile(m_dir.path("comments.txt"), "# nothing translated yet, only notes\n,\n\n");
    // A comments-only file still turns the mode on, but it translates nothing, and the catalogue's
    // text for 3006 is not used either.
    chooseLanguage("comments.txt", false, setup({}, {"-TLMODUS"}));
    EXPECT_TRUE(inTranslationMode());
    EXPECT_EQ(TL(3006, "WICHTIGER HINWEIS"), "WICHTIGER HINWEIS");
    EXPECT_EQ(controlText("3006", "Hinweis"), "Hinweis");

    // A missing file: no translation mode, the catalogue speaks.
    chooseLanguage("missing.txt", false, setup({}, {"-TLMODUS"}));
    EXPECT_FALSE(inTranslationMode());
    EXPECT_EQ(TL(3006, "WICHTIGER HINWEIS"), "IMPORTANT NOTE");
}

TEST_F(Translation, UnreadableTranslationFileIsReported) {
    class Capture : public ErrorSink {
    public:
        void showReport(const std::string& report) override { reports.push_back(report); }
        std::vector<std::string> reports;
    } sink;
    const DataFolders saved = dataFolders();
    DataFolders folders = saved;
    // The data folder is redirected so the report's error.log lands in the test folder. It is
    // restored before the checks so a failing check leaves nothing changed.
    folders.dataPath = m_dir.folder(); // the report's "error.log" goes here
    setDataFolders(folders);
    setErrorSink(&sink);

    // A directory with the translation file's name cannot be read as a file, so loading fails.
    std::filesystem::create_directory(m_dir.path("folder.txt"));
    loadTranslationFile(m_dir.path("folder.txt"));

    setErrorSink(nullptr);
    setDataFolders(saved);
    EXPECT_FALSE(inTranslationMode());
    // Exactly one report, naming the module and routine where loading failed.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_NE(sink.reports[0].find("z_Translate"), std::string::npos);
    EXPECT_NE(sink.reports[0].find("LoadTextFromFile"), std::string::npos);
}

TEST_F(Translation, ControlTextFromTheCatalogue) {
    writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=9\n");
    std::filesystem::create_directory(m_dir.path("lang"));
    writeFile(m_dir.path("lang/eng.lng"), "3006,IMPORTANT NOTE\n3007,\"Saves the report.%!Press F1.\"\n");
    chooseLanguage("", false, setup());
    struct Case {
        const char* number;
        const char* expected;
    };
    const Case cases[] = {
        {"3006", "IMPORTANT NOTE"},
        {" 3006 ", "IMPORTANT NOTE"},
        {"3007", "Saves the report.\nPress F1."},
        {"3008", "aktuell"},
        {"abc", "aktuell"},
        {"0", "aktuell"},
        {"-3006", "aktuell"},
        {"", "aktuell"},
        {"99999999999", "aktuell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(controlText(c.number, "aktuell"), c.expected);
    }
}

TEST(TranslationTags, TagsNameCaptionAndTooltip) {
    struct Case {
        const char* tag;
        bool isMenu;
        std::optional<int> caption, tooltip;
        bool untranslated;
    };
    const Case cases[] = {
        {"3005T3006", false, 3005, 3006, false},
        {"3005T", false, 3005, std::nullopt, false},
        {"T3006", false, std::nullopt, 3006, false},
        {"-T-", false, std::nullopt, std::nullopt, true},
        {"-T-", true, std::nullopt, std::nullopt, true},
        {"42", false, std::nullopt, std::nullopt, false}, // a control needs the "T"
        {"42", true, 42, std::nullopt, false},            // a menu entry's plain number
        {"3005T3006", true, std::nullopt, std::nullopt, false},
        {"abcT3006", false, std::nullopt, 3006, false},
        {"3005Tx", false, 3005, std::nullopt, false},
        {"3005T3006T7", false, 3005, std::nullopt, false}, // only the first "T" divides
        {"", false, std::nullopt, std::nullopt, false},
        {"3005t3006", false, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.isMenu ? " (menu)" : ""));
        ControlTag t = parseControlTag(c.tag, c.isMenu);
        EXPECT_EQ(t.caption, c.caption);
        EXPECT_EQ(t.tooltip, c.tooltip);
        EXPECT_EQ(t.untranslated, c.untranslated);
    }
}

} // namespace
