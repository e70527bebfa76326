#include "foundation/settings/Translation.h"

#include "foundation/errors/ErrorReport.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/CodePage.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr std::string_view kModule = "z_Translate";
// Where the settings file keeps the language.
constexpr std::string_view kLanguageSection = "Allgemein";
constexpr std::string_view kLanguageKey = "Lang";

// Every language: its number, the language part of a locale name that picks it, and its catalogue
// file (none for German, which is built in).
struct Language {
    int id;
    std::string_view localeCode;
    const char* file;
};
constexpr Language kLanguages[] = {
    {kLanguageGerman, "de", nullptr},    {kLanguageEnglish, "en", "eng.lng"},
    {kLanguageItalian, "it", "ita.lng"}, {kLanguageDutch, "nl", "dut.lng"},
    {kLanguageRussian, "ru", "rus.lng"}, {kLanguageSwedish, "sv", "swe.lng"},
};

struct LanguageState {
    int languageId = kLanguageGerman;
    std::unordered_map<int, std::string> catalogue; // texts of the loaded catalogue; empty when none
    bool translationMode = false;
    std::unordered_map<int, std::string> tlTexts; // texts of the translation file
};

// The translation's state, one per program, made on first use: texts may be asked for before main.
// Loading a language writes it under a unique lock of mutex; any thread reads it under a shared
// one. The translation tool's observer is set and called under observerMutex; observed lets a text
// request skip that lock while nobody watches.
struct TranslationState {
    std::shared_mutex mutex;
    LanguageState language; // guarded by mutex
    std::atomic<bool> observed{false};
    std::mutex observerMutex;
    TextRequestObserver observer; // guarded by observerMutex
};
TranslationState& translation() {
    static TranslationState s;
    return s;
}

// A positive whole number written with digits only (blanks around allowed).
std::optional<int> positiveNumber(std::string_view s) {
    s = trimBlanks(s);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int n = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), n);
    if (res.ec != std::errc() || n <= 0) return std::nullopt;
    return n;
}

// The fields of a catalogue or translation file, one after the other: a field ends at a comma or
// at a line end, so a number and its text may stand on one line or on two. A field in double
// quotes keeps commas and blanks ("" is one quote) and ends at its line; anything after the
// closing quote up to the comma or line end is dropped. Unquoted fields lose their blanks.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : m_text(text) {}

    // The next field; nullopt at the end of the text.
    std::optional<std::string> next() {
        if (m_pos >= m_text.size()) return std::nullopt;
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        std::string field;
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            ++m_pos;
            while (m_pos < m_text.size() && !atLineEnd()) {
                if (m_text[m_pos] == '"') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                        field += '"';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                field += m_text[m_pos++];
            }
            while (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd())
                ++m_pos;
        } else {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd())
                ++m_pos;
            field = trimBlanks(m_text.substr(start, m_pos - start));
        }
        skipDelimiter();
        return field;
    }

    // Drops the rest of the current line (after a comment field); nothing when the last field
    // ended its line.
    void skipLine() {
        if (m_lineEnded) return;
        while (m_pos < m_text.size() && !atLineEnd())
            ++m_pos;
        skipDelimiter();
    }

private:
    bool atLineEnd() const { return m_text[m_pos] == '\n' || m_text[m_pos] == '\r'; }
    // One comma, or one line end (CR LF, LF or CR).
    void skipDelimiter() {
        m_lineEnded = m_pos >= m_text.size() || m_text[m_pos] != ',';
        if (m_pos >= m_text.size()) return;
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') ++m_pos;
        ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_lineEnded = true;
};

// The number a first field stands for: its leading digits (0 when there are none).
int leadingNumber(std::string_view field) {
    field = trimBlanks(field);
    size_t k = 0;
    while (k < field.size() && field[k] >= '0' && field[k] <= '9')
        ++k;
    int n = 0;
    auto res = std::from_chars(field.data(), field.data() + k, n);
    return res.ec == std::errc() ? n : 0;
}

std::string withLineBreaks(std::string text) {
    size_t p = 0;
    while ((p = text.find("%!", p)) != std::string::npos) {
        text.replace(p, 2, "\n");
        p += 1;
    }
    return text;
}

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
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i <= 9)
                n = n * 10 + (text[j++] - '0');
            if (j > i + 1 && n >= 1 && n <= v.size()) {
                out += v[n - 1]->text();
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> ownArguments() {
    std::string data;
    std::vector<std::string> args;
    if (readRegularFile("/proc/self/cmdline", data) != 0) return args;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        args.emplace_back(data, start, end - start);
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin()); // the program itself
    return args;
}

// The two-letter (or longer) language part of a locale name, in lower case.
std::string languageCode(std::string_view locale) {
    size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return code;
}

std::optional<int> knownLanguage(std::string_view code) {
    for (const Language& l : kLanguages)
        if (l.localeCode == code) return l.id;
    return std::nullopt;
}

// nullptr for German and for a number that is no language.
const char* catalogueFile(int id) {
    for (const Language& l : kLanguages)
        if (l.id == id) return l.file;
    return nullptr;
}

void loadTextFile(const std::string& path) {
    std::string data;
    if (int err = readRegularFile(path, data)) {
        if (err == ENOENT || err == ENOTDIR) return; // no translation file: the mode stays as it is
        showErrorReport({.routine = "LoadTextFromFile", .module = kModule}, err, systemErrorText(false, err),
                        {path});
        return;
    }
    auto texts = parseTextCatalogue(data);
    TranslationState& t = translation();
    std::unique_lock lock(t.mutex);
    t.language.tlTexts = std::move(texts);
    t.language.translationMode = true;
}

} // namespace

int languageFromLocaleName(std::string_view locale) {
    return knownLanguage(languageCode(locale)).value_or(kLanguageEnglish);
}

std::string messageLocale(const EnvLookup& env) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = envValue(env, name)) return v;
    return {};
}

int languageFromLocale(const EnvLookup& env) {
    const std::string locale = messageLocale(env);
    // As message catalogues do: LANGUAGE is a list of preferences, ignored in the "C" locale.
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        const char* languages = envValue(env, "LANGUAGE");
        std::string_view list = languages ? languages : "";
        while (!list.empty()) {
            size_t colon = list.find(':');
            std::string_view entry = list.substr(0, colon);
            if (auto id = knownLanguage(languageCode(entry))) return *id;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    return languageFromLocaleName(locale);
}

std::unordered_map<int, std::string> parseTextCatalogue(std::string_view bytes) {
    std::string text = utf8FromBytes(bytes);
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    std::unordered_map<int, std::string> texts;
    FieldReader fields(rest);
    while (std::optional<std::string> first = fields.next()) {
        if (first->empty() || first->front() == '#') { // a comment, to its line's end
            fields.skipLine();
            continue;
        }
        std::optional<std::string> second = fields.next();
        if (!second) break; // the file ends inside a pair
        if (int number = leadingNumber(*first); number > 0) texts[number] = std::move(*second);
    }
    return texts;
}

bool saveLanguage(int languageId, const std::string& settingsFile) {
    return writeSetting(kLanguageSection, kLanguageKey, std::to_string(languageId), settingsFile);
}

void chooseLanguage(const std::string& translationFile, bool writeBack) {
    chooseLanguage(translationFile, writeBack, LanguageSetup{});
}

void chooseLanguage(const std::string& translationFile, bool writeBack, const LanguageSetup& setup) {
    trap({.routine = "Init_Sprache", .module = kModule}, [&] {
        const std::string catalogueFolder =
            setup.catalogueFolder.empty() ? programFolderPath() + "lang/" : setup.catalogueFolder;
        const std::string programFolder =
            setup.translationFolder.empty() ? programFolderPath() : setup.translationFolder;
        const std::string settingsFile = setup.settingsFile.empty() ? settingsFilePath() : setup.settingsFile;
        {
            std::unique_lock lock(translation().mutex);
            translation().language = LanguageState{};
        }

        // A value that is not a 16-bit number counts as 0: the locale decides.
        int id = static_cast<int>(
            readSettingNumber(kLanguageSection, kLanguageKey, 0, -32768, 32767, settingsFile));
        if (id == 0) id = languageFromLocale(setup.env);
        if (id != kLanguageGerman && !catalogueFile(id)) id = kLanguageEnglish;

        std::unordered_map<int, std::string> catalogue;
        if (id != kLanguageGerman) {
            std::string data;
            if (readRegularFile(catalogueFolder + catalogueFile(id), data) == 0) {
                catalogue = parseTextCatalogue(data);
            } else {
                // English missing: German. Another language missing: English numbers without a
                // catalogue, which shows the German texts.
                id = id == kLanguageEnglish ? kLanguageGerman : kLanguageEnglish;
            }
        }
        {
            TranslationState& t = translation();
            std::unique_lock lock(t.mutex);
            t.language.languageId = id;
            t.language.catalogue = std::move(catalogue);
        }
        // A text file that does not say its encoding is read in the page of the language.
        setFallbackCodePage(id == kLanguageRussian ? 1251 : 1252);

        if (writeBack) saveLanguage(id, settingsFile);

        // Anywhere in the command line, also inside a word ("/x/-TLMODUS/y").
        const auto args = setup.arguments ? *setup.arguments : ownArguments();
        const bool tlMode = std::any_of(args.begin(), args.end(), [](const std::string& a) {
            return a.find("-TLMODUS") != std::string::npos;
        });
        if (tlMode && !translationFile.empty()) loadTextFile(programFolder + translationFile);
    });
}

void loadTranslationFile(const std::string& path) {
    trap({.routine = "LoadTextFromFile", .module = kModule}, [&] { loadTextFile(path); });
}

std::string TL(int number, std::string_view german, std::initializer_list<TextValue> values) {
    if (TranslationState& t = translation(); t.observed.load(std::memory_order_relaxed)) {
        std::lock_guard lock(t.observerMutex);
        if (t.observer) t.observer(number, german);
    }
    return trap({.routine = "TL", .module = kModule}, std::string(german), [&] {
        std::string text;
        if (number > 0) {
            std::shared_lock lock(translation().mutex);
            const LanguageState& s = translation().language;
            // German without translation mode has no catalogue, so it always takes the default.
            const auto& texts = s.translationMode ? s.tlTexts : s.catalogue;
            if (auto it = texts.find(number); it != texts.end()) text = it->second;
        }
        return fillPlaceholders(text.empty() ? german : std::string_view(text), values);
    });
}

std::string controlText(std::string_view numberText, const std::string& current) {
    return trap({.routine = "GetControlText", .module = kModule}, current, [&] {
        auto number = positiveNumber(numberText);
        if (!number) return current;
        std::string text;
        {
            std::shared_lock lock(translation().mutex);
            const LanguageState& s = translation().language;
            const auto& texts = s.translationMode ? s.tlTexts : s.catalogue;
            if (auto it = texts.find(*number); it != texts.end()) text = it->second;
        }
        return text.empty() ? current : withLineBreaks(std::move(text));
    });
}

void setTextRequestObserver(TextRequestObserver o) {
    TranslationState& t = translation();
    std::lock_guard lock(t.observerMutex);
    t.observed = static_cast<bool>(o);
    t.observer = std::move(o);
}

void unloadCatalogue() {
    std::unique_lock lock(translation().mutex);
    translation().language.catalogue.clear();
}

int currentLanguage() {
    std::shared_lock lock(translation().mutex);
    return translation().language.languageId;
}

bool inTranslationMode() {
    std::shared_lock lock(translation().mutex);
    return translation().language.translationMode;
}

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
