/*
 * Tests IniFile, the reader and writer of section and key settings files. Lookups match section
 * and key names case-insensitively under Unicode case folding, take the first match, drop one pair
 * of enclosing quotes and treat only a leading semicolon as a comment. Each write starts from the
 * file as it is on disk, changes only the lines it must, and puts a new file in place by renaming
 * it over the old one, so untouched bytes, line endings, permissions and symbolic links survive. A
 * write that would produce a line reading back differently, or that follows a failed read, fails
 * and leaves the file as it was.
 */
#include "foundation/settings/IniFile.h"

#include "support/SettingsTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using settings_test::readFile;
using settings_test::writeFile;

namespace {

// One row of the lookup table: get(section, key, defaultValue) must return expected.
struct Lookup {
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

TEST(IniFile, NamesIgnoreCaseAndTheFirstMatchWins) {
    TempTree dir;
    // "Stray" lies before any section header, so no section name finds it. The second "[ optionen
    // ]" header names the same section as the first after trimming and folding, so its keys stay
    // hidden: "SymbolText" gives 1, not 3, and "Late" gives the default. Blanks around names and
    // unquoted values are trimmed, so "  BigIcons =  0  \t" is key BigIcons with value "0".
    writeFile(dir.path("Quolmar.ini"), "; settings\n"
                                       "Stray=before any section\n"
                                       "[Optionen]\n"
                                       "SymbolText=1\n"
                                       "symboltext=2\n"
                                       "  BigIcons =  0  \t\n"
                                       "Padded = \"  two blanks  \"\n"
                                       "Inner=say \"hi\"\n"
                                       "Lone=\"\n"
                                       "Single=' one pair '\n"
                                       "Twice=''two''\n"
                                       "Mixed='mixed\"\n"
                                       "Apostrophe=it's\n"
                                       "Empty=\n"
                                       ";Commented=1\n"
                                       "NoEquals\n"
                                       "[ optionen ]\n"
                                       "Late=only in the second copy\n"
                                       "SymbolText=3\n"
                                       "[Form]\n"
                                       "Left=100\n"
                                       "[Größe]\n"
                                       "Ärger=groß\n"
                                       "[ΣΟΦΊΑ]\n"
                                       "Λέξη=1\n");
    IniFile ini(dir.path("Quolmar.ini"));
    // Quotes come off only as a matching pair at both ends. "Lone" is a single quote with no
    // partner and stays, "Mixed" opens with one kind and closes with the other and stays whole,
    // "Twice" loses only its outer pair, and "Padded" keeps the blanks inside its quotes. Lookup
    // names are trimmed as well, so " form\t" / " LEFT " finds Left=100.
    const Lookup cases[] = {
        {"Optionen", "Symboltext", "x", "1"},
        {"OPTIONEN", "SYMBOLTEXT", "x", "1"},
        {"optionen", "bigicons", "x", "0"},
        {"Optionen", "Padded", "x", "  two blanks  "},
        {"Optionen", "Inner", "x", "say \"hi\""},
        {"Optionen", "Lone", "x", "\""},
        {"Optionen", "Single", "x", " one pair "}, // single quotes are dropped as double ones are
        {"Optionen", "Twice", "x", "'two'"},
        {"Optionen", "Mixed", "x", "'mixed\""},
        {"Optionen", "Apostrophe", "x", "it's"},
        {"Optionen", "Empty", "x", ""},
        {"Optionen", "Late", "d", "d"}, // only the first section of a name counts
        {"Optionen", "Commented", "d", "d"},
        {"Optionen", "NoEquals", "d", "d"},
        {"Optionen", "Missing", "0", "0"},
        {"Optionen", "Missing", "", ""},
        {"Optionen", "Stray", "d", "d"},
        {" form\t", " LEFT ", "", "100"},
        {"Nirgends", "Left", "def", "def"},
        {"Optionen", "Missing", "trailing  \t", "trailing"}, // a default loses its trailing blanks
        {"Optionen", "Missing", "  leading", "  leading"},
        // Names match by Unicode case folding, not only in ASCII.
        {"GRÖßE", "ärger", "x", "groß"},
        {"größe", "ÄRGER", "x", "groß"},
        {"GRÖSSE", "ÄRGER", "x", "x"}, // "ß" folds to itself, not to "ss"
        {"σοφία", "ΛΈΞΗ", "x", "1"},
    };
    for (const auto& c : cases) {
        // Names the failing section and key, since the loop checks many rows under one
        // expectation.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.get(c.section, c.key, c.defaultValue), c.expected);
    }
    // value() tells a missing key, which gives no value, apart from a key set to an empty text;
    // get() cannot do this when the default is empty too.
    EXPECT_FALSE(ini.value("Optionen", "Missing").has_value());
    EXPECT_EQ(ini.value("Optionen", "Empty"), std::optional<std::string>(""));
}

TEST(IniFile, EditsKeepEveryOtherByte) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // The file opens with a UTF-8 byte-order mark, uses CRLF endings, has a value followed by ";
    // kein Kommentar" and ends without a final line ending. The expected text shows every byte
    // outside the edited lines kept.
    writeFile(path, "\xEF\xBB\xBF; Quolmar\r\n"
                    "[Optionen]\r\n"
                    "  Sprache = alt ; kein Kommentar\r\n"
                    "; Kommentar mit \xE4, \"Quotes\" und = Zeichen\r\n"
                    "Farbe=1\r\n"
                    "\r\n"
                    "; zu Form\r\n"
                    "[Form]\r\n"
                    "Left=1");
    // A semicolon after "=" is part of the value, so the whole " alt ; kein Kommentar" is replaced
    // while the leading blanks and " = " stay.
    IniFile ini(path);
    ASSERT_TRUE(ini.set("optionen", "SPRACHE", "neu")); // in place, spelling and blanks kept
    // A new key goes directly after the section's last key line, before the blank line and comment
    // that precede the next header. A new section gets a blank line before it, and every added
    // line takes the file's CRLF ending.
    ASSERT_TRUE(ini.set("Optionen", "Neu", "x"));       // after the section's last key
    ASSERT_TRUE(ini.set("FORM", "Top", "5"));           // the last line gets its ending first
    ASSERT_TRUE(ini.set("Allgemein", "Lang", "9"));     // a new section at the end
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF; Quolmar\r\n"
                              "[Optionen]\r\n"
                              "  Sprache = neu\r\n"
                              "; Kommentar mit \xE4, \"Quotes\" und = Zeichen\r\n"
                              "Farbe=1\r\n"
                              "Neu=x\r\n"
                              "\r\n"
                              "; zu Form\r\n"
                              "[Form]\r\n"
                              "Left=1\r\n"
                              "Top=5\r\n"
                              "\r\n"
                              "[Allgemein]\r\n"
                              "Lang=9\r\n");
    // The byte-order mark does not hide the first line from a fresh reader.
    IniFile again(path);
    // A second reader on the rewritten file still finds the section header that follows the
    // byte-order mark.
    EXPECT_EQ(again.get("Optionen", "Sprache", ""), "neu");
}

TEST(IniFile, OnlySemicolonStartsAComment) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // Blanks before ";" still make a comment line. Lines starting with "#" are ordinary keys, so "
    // # Breite = 12" is key "# Breite" with value "12" after trimming.
    writeFile(path, "[Optionen]\n"
                    "; Farbe=kommentar\n"
                    "  ;Leer=kommentar\n"
                    "#Farbe=rot\n"
                    "  # Breite = 12\n");
    IniFile ini(path);
    EXPECT_EQ(ini.value("Optionen", "#Farbe"), std::optional<std::string>("rot"));
    EXPECT_EQ(ini.value("Optionen", "# Breite"), std::optional<std::string>("12"));
    EXPECT_FALSE(ini.value("Optionen", "Farbe").has_value());
    EXPECT_FALSE(ini.value("Optionen", "; Farbe").has_value());
    EXPECT_FALSE(ini.value("Optionen", ";Leer").has_value());

    // A key beginning with "#" is written and read back, by this reader and by a fresh one.
    ASSERT_TRUE(ini.set("Optionen", "#Neu", "1"));
    // The existing "#Farbe" line is found case-insensitively and rewritten where it stands.
    ASSERT_TRUE(ini.set("Optionen", "#Farbe", "blau")); // rewritten in place
    EXPECT_EQ(ini.get("Optionen", "#Neu", "leer"), "1");
    IniFile again(path);
    EXPECT_EQ(again.get("Optionen", "#Neu", "leer"), "1");
    EXPECT_EQ(again.get("Optionen", "#farbe", "leer"), "blau");
    // "#Neu=1" is appended after the section's last key line, the "# Breite" one, and no comment
    // line is touched.
    EXPECT_EQ(readFile(path), "[Optionen]\n"
                              "; Farbe=kommentar\n"
                              "  ;Leer=kommentar\n"
                              "#Farbe=blau\n"
                              "  # Breite = 12\n"
                              "#Neu=1\n");
}

TEST(IniFile, NewFileIsCreatedOnFirstWrite) {
    TempTree dir;
    IniFile ini(dir.path("Quolmar.ini"));
    // Reading a missing file gives the default. The first set writes only the section header and
    // key, with LF endings and no blank line before it.
    EXPECT_EQ(ini.get("Optionen", "TOPmaxcount", "100"), "100");
    ASSERT_TRUE(ini.set("Optionen", "TOPmaxcount", "250"));
    EXPECT_EQ(readFile(dir.path("Quolmar.ini")), "[Optionen]\nTOPmaxcount=250\n");

    IniFile nowhere(dir.path("missing/Quolmar.ini")); // making the folder is the caller's job
    // The missing folder is not created, so the write fails.
    EXPECT_FALSE(nowhere.set("Optionen", "A", "1"));
}

TEST(IniFile, ValuesReadBackExactly) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // Blanks, tabs, quotes, semicolons, brackets and "=" must all come back byte for byte, so
    // anything get() would trim or unquote has to survive the write. The long value checks that no
    // length limit applies.
    const std::string values[] = {
        "",
        "  leading blanks",
        "trailing blank ",
        "\ttab\t",
        "\"in quotes\"",
        "'in single quotes'",
        "\"",
        "'",
        "a=b; c # d [e]",
        "/home/u/folder ends in blank /",
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x9C\x93",
        std::string(3000, 'x') + "end", // once cut to 2047 characters
    };
    int n = 0;
    for (const auto& v : values) {
        // A fresh writer per value re-reads the file each time, so keys F0, F1, … accumulate in
        // one section.
        IniFile writer(path);
        ASSERT_TRUE(writer.set("DriveFolders", "F" + std::to_string(n++), v));
    }
    IniFile reader(path);
    n = 0;
    for (const auto& v : values) {
        SCOPED_TRACE(n);
        // The default differs from every stored value, so a key that failed to be written shows up
        // as a mismatch.
        EXPECT_EQ(reader.get("DriveFolders", "F" + std::to_string(n++), "!(nix].-."), v);
    }
}

TEST(IniFile, RefusedWritesChangeNothing) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    const std::string original = "[Optionen]\nA=1\n";
    writeFile(path, original);
    struct Refused {
        const char* what;
        std::string section, key, value;
    };
    // Each input would give a line that reads back as something else. A line break splits the
    // line, "]" closes a header early, "=" moves where key and value divide, a leading "[" or ";"
    // turns the key line into a header or comment, and a blank name cannot be looked up.
    const Refused cases[] = {
        {"LF in value", "Optionen", "A", "one\ntwo"},
        {"CR in value", "Optionen", "A", "one\rtwo"},
        {"NUL in value", "Optionen", "A", std::string("a\0b", 3)},
        {"] in section", "Opt]ionen", "A", "1"},
        {"line break in section", "Opt\nionen", "A", "1"},
        {"empty section", " ", "A", "1"},
        {"= in key", "Optionen", "A=B", "1"},
        {"line break in key", "Optionen", "A\nB", "1"},
        {"key read as a section", "Optionen", "[B]", "1"},
        {"key read as a comment", "Optionen", ";B", "1"},
        {"empty key", "Optionen", "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(path);
        // A refused set leaves the file byte for byte as it was, and the same reader still gives
        // the old value.
        EXPECT_FALSE(ini.set(c.section, c.key, c.value));
        EXPECT_EQ(readFile(path), original);
        EXPECT_EQ(ini.get("Optionen", "A", ""), "1");
    }
    // No temporary file is left beside the settings file after the refused writes.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Quolmar.ini"});
}

TEST(IniFile, WritesReplaceTheFileAtomically) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    writeFile(path, "[Optionen]\nA=1\n");
    // The odd mode is set first, so the check afterwards shows that the replacement kept the old
    // permissions rather than taking new ones.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    IniFile ini(path);
    ASSERT_TRUE(ini.set("Optionen", "A", "2"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A new inode means a fresh file was renamed over the path instead of being rewritten in
    // place.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of renamed over";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Quolmar.ini"});

    // A settings file that is a link to another file: the link stays, its target is updated.
    ASSERT_EQ(::symlink("Quolmar.ini", (dir.path("link.ini")).c_str()), 0);
    IniFile viaLink(dir.path("link.ini"));
    ASSERT_TRUE(viaLink.set("Optionen", "A", "3"));
    struct stat link {};
    // lstat shows the link itself, which must still be a link after the write, while its target
    // received the new value.
    ASSERT_EQ(::lstat((dir.path("link.ini")).c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(readFile(path), "[Optionen]\nA=3\n");
}

TEST(IniFile, UnreadableFileIsNeverOverwritten) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // A directory at the settings path exists but cannot be read as a file.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); // exists, but cannot be read as a file
    IniFile ini(path);
    EXPECT_EQ(ini.get("Optionen", "A", "d"), "d");
    // After a failed read neither set nor removeSection may replace the path, so the directory
    // stays.
    EXPECT_FALSE(ini.set("Optionen", "A", "1"));
    EXPECT_FALSE(ini.removeSection("Optionen"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // Once the file reads again, the failed read no longer holds back a write.
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    writeFile(path, "[Optionen]\nB=2\n");
    // The same object writes again once the path holds a readable file, and it starts from that
    // file, so B=2 is kept ahead of the new A=1.
    EXPECT_TRUE(ini.set("Optionen", "A", "1"));
    EXPECT_EQ(readFile(path), "[Optionen]\nB=2\nA=1\n");
}

TEST(IniFile, Latin1BytesReadAsText) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // The section header and "Name" hold single high bytes that are not UTF-8, "Utf8" holds proper
    // UTF-8, and "Mixed" holds one of each.
    writeFile(path, "[Gr\xF6\xDF"
                    "e]\n"
                    "Name=M\xFCller\n"
                    "Utf8=M\xC3\xBCller\n"
                    "Mixed=\xC3\xA4 \xE4\n");
    IniFile ini(path);
    // The lookup uses a UTF-8 section name, yet it matches a header written in Latin-1. "Name"
    // then comes back identical to "Utf8", because stray bytes are converted while valid UTF-8
    // passes through unchanged.
    EXPECT_EQ(ini.get("Gr\xC3\xB6\xC3\x9F"
                      "e",
                      "Name", ""),
              "M\xC3\xBCller");
    EXPECT_EQ(ini.get("Gr\xC3\xB6\xC3\x9F"
                      "e",
                      "Utf8", ""),
              "M\xC3\xBCller");
    EXPECT_EQ(ini.get("Gr\xC3\xB6\xC3\x9F"
                      "e",
                      "Mixed", ""),
              "\xC3\xA4 \xC3\xA4");
    // Lines not written are kept as they were, stray bytes and all.
    ASSERT_TRUE(ini.set("Gr\xC3\xB6\xC3\x9F"
                        "e",
                        "Utf8", "x"));
    // Only the "Utf8" line is rewritten. The header, "Name" and "Mixed" keep their original bytes.
    EXPECT_EQ(readFile(path), "[Gr\xF6\xDF"
                              "e]\nName=M\xFCller\nUtf8=x\nMixed=\xC3\xA4 \xE4\n");
}

TEST(IniFile, RemoveSectionTakesEveryCopyWithItsLines) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // The section appears twice with different case. Each copy goes together with the lines up to
    // the next header, which includes its comment and blank line.
    writeFile(path, "[ComboOrdner]\n"
                    "O0=/home\n"
                    "; Verlauf\n"
                    "\n"
                    "[Form]\n"
                    "Left=1\n"
                    "[comboordner]\n"
                    "O1=/tmp\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.removeSection("ComboOrdner"));
    EXPECT_EQ(readFile(path), "[Form]\nLeft=1\n");
    EXPECT_EQ(ini.get("ComboOrdner", "O0", "leer"), "leer");
    EXPECT_EQ(ini.get("ComboOrdner", "O1", "leer"), "leer");

    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Removing a section that is no longer there still reports success but does not rewrite the
    // file, so the inode stays the same.
    EXPECT_TRUE(ini.removeSection("ComboOrdner")); // nothing left to remove: file untouched
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(IniFile, WriteStartsFromTheFileOnDisk) {
    TempTree dir;
    const std::string path = dir.path("Quolmar.ini");
    // "early" is loaded before the file exists. Its set still keeps "other"'s Form section,
    // because a write re-reads the file on disk first.
    IniFile early(path); // loaded while the file did not exist
    IniFile other(path);
    ASSERT_TRUE(other.set("Form", "Left", "1"));
    ASSERT_TRUE(early.set("Optionen", "A", "2"));
    // The new section is appended after a blank line, below the section already in the file.
    EXPECT_EQ(readFile(path), "[Form]\nLeft=1\n\n[Optionen]\nA=2\n");
}

} // namespace
