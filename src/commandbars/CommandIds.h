#pragma once
// Command ids of the window's bar sets. An id means a command only on its own set: 328 is the font
// command on several sets, and 300 and 317 to 327 mean different things on different list bars.
// The heading label of every pane bar has id 0.

// cbrMain, its drop-downs and its context popup.
enum class MainCommand : int {
    cmdNeu = 1,
    cmdStart = 2,
    cmdStop = 3,
    cmdOptionen = 14,
    cmdProtokoll = 16,
    cmdInfo = 17,
    cmdHomepage = 18,
    cmdBeenden = 20,
    cmdLaufwerksliste = 21,
    cmdSymbolgroesse = 27,
    cmdSprache = 28,
    cmdKleiner = 31,
    cmdGroesser = 32,
    cmdOrdnerliste = 33,
    cmdSymboltext = 34,
    cmdDeutsch = 35,
    cmdEnglisch = 36,
    cmdNiederlaendisch = 37,
    cmdItalienisch = 38,
    cmdSchwedisch = 39,
    cmdRussisch = 40,
    cmdOrdnerBox = 50,
    // Drop-down of cmdStart: the scan options (67 does not exist).
    cmdListeTOP = 60,
    cmdListeHardlinks = 61,
    cmdListeJunctions = 62,
    cmdKeineJunctions = 63,
    cmdFarbigeEbenen = 64,
    cmdHardlinksEinmal = 65,
    cmdProzentbalken = 66,
    cmdJunctionsEinlesen = 68,
    // The context popup "Contextmenu" and its two entries.
    cmdContextmenu = 100,
    cmdOrdnerLoeschen = 101,
    cmdOrdnerPapierkorb = 102,
    // View buttons of the four lists (the same ids as the lists' own commands elsewhere).
    cmdDateiliste = 306,
    cmdGroessteDateien = 307,
    cmdHardlinks = 308,
    cmdJunctions = 309,
    cmdSchriftart = 328,
};

// cbrReport, above the folder tree.
enum class ReportCommand : int {
    cmdUeberschrift = 0,
    cmdAktualisieren = 4,
    cmdSpeichern = 5,
    cmdDrucken = 6,
    cmdEntfernen = 7,
    cmdAlleEntfernen = 9,
    cmdBytes = 10, // 10 + size unit code, up to cmdGigabytes
    cmdKilobytes = 11,
    cmdMegabytes = 12,
    cmdGigabytes = 13,
    cmdSpalteDateien = 22,
    cmdSpalteOrdner = 23,
    cmdZuklappen = 24,
    cmdAufklappen = 25,
    cmdOptimieren = 26,
    cmdSuchtext = 29,
    cmdSuchen = 30,
    cmdDezimal = 33,
    cmdSpalteProzent = 35,
    // Drop-down of cmdAufklappen: entry n (1 to 10) is 99 + n and expands n levels of subfolders.
    cmdEbene1 = 100,
    cmdEbene10 = 109,
    cmdVollansicht = 323,
    cmdSchriftart = 328,
};

// cbrDrives, above the drive table.
enum class DrivesCommand : int {
    cmdUeberschrift = 0,
    cmdAktualisieren = 200,
    cmdBytes = 201, // 201 + size unit code, up to cmdGigabytes
    cmdKilobytes = 202,
    cmdMegabytes = 203,
    cmdGigabytes = 204,
    cmdDezimal = 205,
    cmdEinlesen = 206,
    cmdAlleEinlesen = 207,
    cmdHinzufuegen = 208,
    cmdSchriftart = 328,
};

// cbrFiles, cbrTOP, cbrHardlinks and cbrJunctions. Names without a bar prefix are the file list's
// ids, shared by the other bars that have the command; cmdTop... and cmdHardlinks... are the ids
// that differ on those bars.
enum class ListCommand : int {
    cmdUeberschrift = 0,
    cmdAktualisieren = 300, // cbrFiles
    cmdAnalysieren = 300,   // cbrHardlinks
    cmdBytes = 301,         // 301 + size unit code, up to cmdGigabytes
    cmdKilobytes = 302,
    cmdMegabytes = 303,
    cmdGigabytes = 304,
    cmdSymbole = 305,
    cmdSuchtext = 307,
    cmdSuchen = 308,
    cmdDezimal = 309,
    cmdSpalte = 310, // column toggle of element i of the bar's column option array: 310 + i
    cmdOptimieren = 317,
    cmdVorschau = 318,
    cmdTeilung = 319,
    cmdLoeschen = 320,
    cmdPapierkorb = 321,
    cmdVollansicht = 323,
    cmdSpeichern = 324,
    cmdDrucken = 325,
    cmdSchriftart = 328,
    // cbrTOP
    cmdTopAnzahl = 322,
    cmdTopOptimieren = 324,
    cmdTopSpeichern = 325,
    cmdTopDrucken = 326,
    // cbrHardlinks
    cmdHardlinksVorschau = 322,
    cmdHardlinksTeilung = 323,
    cmdHardlinksOptimieren = 326,
    cmdHardlinksVollansicht = 327,
};

constexpr int cmdId(MainCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(ReportCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(DrivesCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(ListCommand c) {
    return static_cast<int>(c);
}
