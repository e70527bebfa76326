/*
 * Holds the program's language state and turns text numbers into display texts. Init_Sprache
 * resets the state and picks a language from the setting or the locale. For any language but
 * German it loads that language's catalogue file, while German uses the default texts given at
 * each call. When -TLMODUS is among the arguments, it also loads a translation file whose texts
 * then replace the catalogue for every lookup. TL and GetControlText look texts up under a shared
 * lock, and every writer takes g_mutex exclusively.
 */
#include "foundation/Translation.h"

#include "foundation/ErrorReport.h"
#include "foundation/FileOperations.h"
#include "foundation/FileRead.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SettingNumbers.h"
#include "foundation/Settings.h"
#include "foundation/Trap.h"
#include "foundation/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr std::string_view kModule = "z_Translate";

struct CatalogueName {
    int id;
    const char* file;
};
// The catalogue file for each language other than German. An id not listed here is turned into
// English by Init_Sprache.
constexpr CatalogueName kCatalogues[] = {
    {kLanguageEnglish, "eng.lng"}, {kLanguageItalian, "ita.lng"}, {kLanguageDutch, "dut.lng"},
    {kLanguageRussian, "rus.lng"}, {kLanguageSwedish, "swe.lng"},
};

// Everything Init_Sprache sets up. Each shown access holds g_mutex, shared for reads and exclusive
// for writes.
struct LanguageState {
    int languageId = kLanguageGerman;
    std::unordered_map<int, std::string> catalogue; // texts of the loaded catalogue; empty when none
    bool translationMode = false;
    std::unordered_map<int, std::string> tlTexts; // texts of the translation file
    // The full path of the help file. It is set only when a catalogue was loaded and a help file
    // name was given, and is empty otherwise.
    std::string helpFile;
};

std::shared_mutex g_mutex;
LanguageState& state() {
    static LanguageState s;
    return s;
}

// A positive whole number written with digits only (blanks around allowed).
std::optional<int> positiveNumber(std::string_view s) {
    s = trimBlanks(s);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int n = 0;
    // Digits beyond the int range make from_chars report an overflow, so "99999999999" gives
    // nullopt. "0" is refused by n <= 0.
    auto res = std::from_chars(s.data(), s.data() + s.size(), n);
    if (res.ec != std::errc() || n <= 0) return std::nullopt;
    return n;
}

// The fields of one line: comma-separated, each optionally in double quotes.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        std::string field;
        // In a quoted field a doubled quote stands for one quote, so "a""b" gives a"b. An unclosed
        // quote takes the rest of the line, and quoted text is not trimmed.
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i] != ',') // anything between the closing quote and the comma
                ++i;
        } else {
            size_t start = i;
            while (i < n && line[i] != ',')
                ++i;
            // Unquoted fields are trimmed. An empty line still yields one empty field, so
            // fields[0] always exists.
            field = trimBlanks(line.substr(start, i - start));
        }
        fields.push_back(std::move(field));
        // A trailing comma yields a last empty field, so "1," gives the fields "1" and "".
        if (i < n && line[i] == ',') {
            ++i;
            continue;
        }
        return fields;
    }
}

// The number a first field stands for: its leading digits (0 when there are none).
int leadingNumber(std::string_view field) {
    field = trimBlanks(field);
    size_t k = 0;
    while (k < field.size() && field[k] >= '0' && field[k] <= '9')
        ++k;
    int n = 0;
    // With no leading digits, from_chars reports an error and the result is 0. "12abc" gives 12,
    // and digits past the int range give 0.
    auto res = std::from_chars(field.data(), field.data() + k, n);
    return res.ec == std::errc() ? n : 0;
}

// Turns each "%!" into a newline. p moves past the inserted character, so the search resumes right
// after it.
std::string withLineBreaks(std::string text) {
    size_t p = 0;
    while ((p = text.find("%!", p)) != std::string::npos) {
        text.replace(p, 2, "\n");
        p += 1;
    }
    return text;
}

// "%!" becomes a newline, and "%n" becomes the text of the n-th value when n is from 1 up to the
// number of values. Any other "%" stays as written.
std::string fillPlaceholders(std::string_view text, std::initializer_list<TextValue> values) {
    std::vector<const TextValue*> v;
    for (const auto& x : values)
        v.push_back(&x);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '!') {
                out += '\n';
                ++i;
                continue;
            }
            size_t j = i + 1;
            size_t n = 0;
            // At most nine digits are read, which keeps n well inside its range. With three
            // values, "%12" stays literal because 12 is more than 3, and "%0" stays literal too.
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i <= 9)
                n = n * 10 + (text[j++] - '0');
            if (j > i + 1 && n >= 1 && n <= v.size()) {
                out += v[n - 1]->text();
                // Setting i to j - 1 lets the loop's ++i land on the first character after the
                // digits.
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Each argument in /proc/self/cmdline ends in a NUL. A failed read gives an empty list.
std::vector<std::string> ownArguments() {
    std::string data;
    std::vector<std::string> args;
    if (readRegularFile("/proc/self/cmdline", data) != 0) return args;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        // A last argument without a closing NUL still counts.
        if (end == std::string::npos) end = data.size();
        args.emplace_back(data, start, end - start);
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin()); // the program itself
    return args;
}

// The two-letter (or longer) language part of a locale name, in lower case.
std::string languageCode(std::string_view locale) {
    // "de_DE.UTF-8" gives "de". A name without any of these separators is taken whole.
    size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return code;
}

// Maps a lower-case language code to its id. A code not in the table gives nullopt.
std::optional<int> knownLanguage(std::string_view code) {
    static const std::pair<std::string_view, int> table[] = {
        {"de", kLanguageGerman}, {"en", kLanguageEnglish}, {"it", kLanguageItalian},
        {"nl", kLanguageDutch},  {"ru", kLanguageRussian}, {"sv", kLanguageSwedish},
    };
    for (const auto& [c, id] : table)
        if (c == code) return id;
    return std::nullopt;
}

// Returns nullptr for German and for any id without a catalogue file.
const char* catalogueFile(int id) {
    for (const auto& c : kCatalogues)
        if (c.id == id) return c.file;
    return nullptr;
}

// The texts are parsed before the lock is taken, so readers are held up only while the map is
// swapped in and translation mode is switched on.
void loadTextFile(const std::string& path) {
    std::string data;
    if (int err = readRegularFile(path, data)) {
        if (err == ENOENT || err == ENOTDIR) return; // no translation file: the mode stays as it is
        ShowErrorReport({.routine = "LoadTextFromFile", .module = kModule}, GetAPIErrorText(true, err),
                        {path});
        return;
    }
    auto texts = parseTextCatalogue(data);
    std::unique_lock lock(g_mutex);
    state().tlTexts = std::move(texts);
    state().translationMode = true;
}

} // namespace

// An unknown or empty locale name gives English, so "fr_FR", "C" and "" all give English.
int languageFromLocaleName(std::string_view locale) {
    return knownLanguage(languageCode(locale)).value_or(kLanguageEnglish);
}

// Takes the first non-empty value of LC_ALL, LC_MESSAGES and LANG. Values come from env when it is
// given, otherwise from the process environment.
int languageFromLocale(const EnvLookup& env) {
    auto get = [&](const char* name) -> std::string_view {
        const char* v = env ? env(name) : std::getenv(name);
        return v ? v : "";
    };
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = get(name);
        if (!locale.empty()) break;
    }
    // As message catalogues do: LANGUAGE is a list of preferences, ignored in the "C" locale.
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        std::string_view list = get("LANGUAGE");
        while (!list.empty()) {
            size_t colon = list.find(':');
            std::string_view entry = list.substr(0, colon);
            // The first LANGUAGE entry with a known code wins, and unknown entries are skipped.
            // For example, "fr:it:en" gives Italian.
            if (auto id = knownLanguage(languageCode(entry))) return *id;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    // When LANGUAGE gives no match or is not consulted, the locale name itself decides.
    return languageFromLocaleName(locale);
}

// Lines whose first field is empty or starts with # are skipped, as are lines whose number is not
// positive. A later line with the same number replaces the earlier one.
std::unordered_map<int, std::string> parseTextCatalogue(std::string_view bytes) {
    std::string text = utf8FromBytes(bytes);
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    std::unordered_map<int, std::string> texts;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        // A line that ends in CR LF loses its CR, so the text does not end in a carriage return.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fields = splitFields(line);
        if (fields[0].empty() || fields[0][0] == '#') continue; // a comment
        int number = leadingNumber(fields[0]);
        if (number <= 0) continue;
        // A line with a number but no text stores an empty string. TL and GetControlText treat
        // that like a missing entry and use their fallback.
        texts[number] = fields.size() > 1 ? std::move(fields[1]) : std::string();
    }
    return texts;
}

void Init_Sprache(const std::string& helpFile, const std::string& translationFile, bool writeBack) {
    Init_Sprache(helpFile, translationFile, writeBack, LanguageSetup{});
}

void Init_Sprache(const std::string& helpFile, const std::string& translationFile, bool writeBack,
                  const LanguageSetup& setup) {
    trap({.routine = "Init_Sprache", .module = kModule}, [&] {
        const std::string catalogueFolder =
            setup.catalogueFolder.empty() ? AppPath() + "lang/" : setup.catalogueFolder;
        const std::string programFolder =
            setup.translationFolder.empty() ? AppPath() : setup.translationFolder;
        const std::string settingsFile = setup.settingsFile.empty() ? INIFile() : setup.settingsFile;
        {
            std::unique_lock lock(g_mutex);
            // The state is cleared first, so a fault later in the setup leaves German, with no
            // catalogue and translation mode off.
            state() = LanguageState{};
        }

        // A value that is not a 16-bit number counts as 0: the locale decides.
        int id = static_cast<int>(readSettingNumber("Allgemein", "Lang", 0, -32768, 32767, settingsFile));
        if (id == 0) id = languageFromLocale(setup.env);
        // A stored id with no catalogue file, such as a number of an unlisted language, becomes
        // English.
        if (id != kLanguageGerman && !catalogueFile(id)) id = kLanguageEnglish;

        std::unordered_map<int, std::string> catalogue;
        std::string helpPath;
        if (id != kLanguageGerman) {
            std::string data;
            // The help path is set only when the catalogue loaded. A missing or unreadable
            // catalogue leads to the fallback below.
            if (readRegularFile(catalogueFolder + catalogueFile(id), data) == 0) {
                catalogue = parseTextCatalogue(data);
                if (!helpFile.empty()) helpPath = programFolder + helpFile;
            } else {
                // English missing: German. Another language missing: English numbers without a
                // catalogue, which shows the German texts.
                id = id == kLanguageEnglish ? kLanguageGerman : kLanguageEnglish;
            }
        }
        {
            std::unique_lock lock(g_mutex);
            // The id, catalogue and help path are published together under one lock, so readers
            // never see a mix of old and new values.
            state().languageId = id;
            state().catalogue = std::move(catalogue);
            state().helpFile = std::move(helpPath);
        }

        // Stores the id finally chosen, including any fallback, not the one that was read.
        if (writeBack) ProfileSaveItem("Allgemein", "Lang", std::to_string(id), settingsFile);

        // setup.arguments, when set, is used instead of reading /proc/self/cmdline.
        const auto args = setup.arguments ? *setup.arguments : ownArguments();
        // Translation mode needs both the exact argument -TLMODUS and a non-empty translation file
        // name.
        if (std::find(args.begin(), args.end(), "-TLMODUS") != args.end() && !translationFile.empty())
            loadTextFile(programFolder + translationFile);
    });
}

// On success translation mode stays on from then on. A missing file changes nothing.
void LoadTextFromFile(const std::string& path) {
    trap({.routine = "LoadTextFromFile", .module = kModule}, [&] { loadTextFile(path); });
}

// Gives the text for number in the current language and fills in the placeholders. It falls back
// to german when number is not positive, or when the text is not found or empty. A fault yields
// german without its placeholders filled.
std::string TL(int number, std::string_view german, std::initializer_list<TextValue> values) {
    return trap({.routine = "TL", .module = kModule}, std::string(german), [&] {
        std::string text;
        if (number > 0) {
            std::shared_lock lock(g_mutex);
            const LanguageState& s = state();
            // German without translation mode has no catalogue, so it always takes the default.
            const auto& texts = s.translationMode ? s.tlTexts : s.catalogue;
            // In translation mode only the translation file is searched, and the catalogue is not
            // consulted.
            if (auto it = texts.find(number); it != texts.end()) text = it->second;
        }
        return fillPlaceholders(text.empty() ? german : std::string_view(text), values);
    });
}

// Returns current unchanged unless numberText is a positive number that has a non-empty text. Only
// "%!" is expanded here, since no placeholder values are given.
std::string GetControlText(std::string_view numberText, const std::string& current) {
    return trap({.routine = "GetControlText", .module = kModule}, current, [&] {
        auto number = positiveNumber(numberText);
        if (!number) return current;
        std::string text;
        {
            std::shared_lock lock(g_mutex);
            const LanguageState& s = state();
            const auto& texts = s.translationMode ? s.tlTexts : s.catalogue;
            if (auto it = texts.find(*number); it != texts.end()) text = it->second;
        }
        return text.empty() ? current : withLineBreaks(std::move(text));
    });
}

// Drops only the catalogue texts and keeps languageId and helpFile. Unless translation mode is on,
// TL then gives the German defaults.
void FreeLanguageDll() {
    std::unique_lock lock(g_mutex);
    state().catalogue.clear();
}

int LanguageId() {
    std::shared_lock lock(g_mutex);
    return state().languageId;
}

bool TranslationMode() {
    std::shared_lock lock(g_mutex);
    return state().translationMode;
}

std::string HelpFilePath() {
    std::shared_lock lock(g_mutex);
    return state().helpFile;
}

// "-T-" marks a control as untranslated. A menu tag holds only a caption number. Other tags hold
// caption and tooltip numbers around a T, so "12T34" gives caption 12 and tooltip 34, while a tag
// with no T sets neither.
ControlTag parseControlTag(std::string_view tag, bool isMenu) {
    ControlTag r;
    if (tag == "-T-") {
        r.untranslated = true;
        return r;
    }
    if (isMenu) {
        r.caption = positiveNumber(tag);
        return r;
    }
    size_t t = tag.find('T');
    if (t == std::string_view::npos) return r;
    r.caption = positiveNumber(tag.substr(0, t));
    r.tooltip = positiveNumber(tag.substr(t + 1));
    return r;
}
