#pragma once
// Texts by number. Every text has a German default at its call site; the loaded catalogue (or the
// translation file in translation mode) may replace it.
//
// Catalogues ("eng.lng", ...) and the translation file share one format: UTF-8 lines of
// comma-separated fields, each optionally in double quotes ("" inside quotes is one quote). A line
// gives a text number and its text; a line whose first field is empty or starts with "#" is a
// comment. "%!" in a text is a line break, "%1", "%2", ... take values. A later line of the same
// number replaces an earlier one.
#include "foundation/files/DataFolders.h"
#include "foundation/text/TextValue.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Language numbers (the primary language ids the settings file keeps in "Lang" of "Allgemein").
enum : int {
    kLanguageGerman = 7, // built in, no catalogue
    kLanguageEnglish = 9,
    kLanguageItalian = 16,
    kLanguageDutch = 19,
    kLanguageRussian = 25,
    kLanguageSwedish = 29,
};

// Where chooseLanguage looks; an empty member takes the program's own value.
struct LanguageSetup {
    // Folders with "/" at the end: of the ".lng" files (default programFolderPath() + "lang/") and of
    // the translation file (default programFolderPath()).
    std::string catalogueFolder;
    std::string translationFolder;
    std::string settingsFile;                          // default settingsFilePath()
    std::optional<std::vector<std::string>> arguments; // command line without the program; default: ours
    EnvLookup env;                                     // locale variables; default getenv
};

// Chooses the language at start-up: "Lang" of "Allgemein" (0: from the user's locale), loads its
// catalogue (missing English: German; another missing catalogue: English without catalogue, so the
// German texts show), writes the result back to "Lang" when writeBack is set, and with "-TLMODUS"
// anywhere in the arguments (also inside one, case as written) loads the translation file.
void chooseLanguage(const std::string& translationFile, bool writeBack);
void chooseLanguage(const std::string& translationFile, bool writeBack, const LanguageSetup& setup);

// Stores the language the next start chooses ("Lang" of "Allgemein"). False when the write failed.
bool saveLanguage(int languageId, const std::string& settingsFile);

// The text of that number, or the German default; "%!" becomes a line break, then "%1", "%2", ...
// are filled with the values in one pass ("%10" is the tenth value; a "%2" inside a value stays).
std::string TL(int number, std::string_view german, std::initializer_list<TextValue> values = {});

// Told of every text number TL is asked for, with its German default (tests check that each one is
// in the catalogues); an empty function stops it. May be called from any thread.
using TextRequestObserver = std::function<void(int number, std::string_view german)>;
void setTextRequestObserver(TextRequestObserver observer);

// Switches to translation mode with the texts of that file. A missing file changes nothing (the
// mode stays as it was); an unreadable one goes to the error report.
void loadTranslationFile(const std::string& path);

// The text of a control whose tag names numberText: the catalogue's text (in translation mode the
// file's), with "%!" as line breaks; current when the number is not a positive number or has no
// text.
std::string controlText(std::string_view numberText, const std::string& current);

// Releases the loaded catalogue; texts are German defaults afterwards.
void unloadCatalogue();

int currentLanguage();
bool inTranslationMode();

// The language of a locale name such as "de_DE.UTF-8": de 7, en 9, it 16, nl 19, ru 25, sv 29,
// anything else 9.
int languageFromLocaleName(std::string_view locale);
// The user's language from LANGUAGE (its first entry we have), LC_ALL, LC_MESSAGES and LANG, as
// message catalogues choose it.
int languageFromLocale(const EnvLookup& env);
// The locale that names the user's language: LC_ALL, else LC_MESSAGES, else LANG; "" when none is
// set. env: the variables; {} reads the real environment.
std::string messageLocale(const EnvLookup& env);

// Texts by number from the bytes of a catalogue or translation file (stray bytes read as Latin-1).
// The file is read field by field: each number field is followed by its text field, on the same
// line or the next; a later text of a number replaces an earlier one. A field that is empty or
// begins with "#" is a comment, which ends at its line's end.
std::unordered_map<int, std::string> parseTextCatalogue(std::string_view bytes);

// What a control's tag asks for: "3005T3006" caption 3005 and tooltip 3006, "3005T" caption only,
// "T3006" tooltip only, "-T-" untranslated; a side that is not a positive number stays empty. A
// menu entry's tag is a plain number for its caption; other controls need the "T".
struct ControlTag {
    std::optional<int> caption, tooltip;
    bool untranslated = false;
};
ControlTag parseControlTag(std::string_view tag, bool isMenu = false);
