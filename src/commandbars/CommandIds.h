#pragma once
// Command ids of the window's bar sets. An id means a command only on its own set: 328 is the font
// command on several sets, 33 is one command on the main bar and another on the tree's. The four
// list bars share one enum: an id means the same command on every list bar that has it. The
// heading label of every pane bar has id 0. The buttons that show and hide columns have ids of
// their own, a block per pane above every other command (columnToggleId).
#include "grid/PaneDescriptor.h"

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
    // View buttons of the four lists.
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
    cmdZuklappen = 24,
    cmdAufklappen = 25,
    cmdOptimieren = 26,
    cmdSuchtext = 29,
    cmdSuchen = 30,
    cmdDezimal = 33,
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

// cbrFiles, cbrTOP, cbrHardlinks and cbrJunctions; each bar has the commands its list's
// descriptor names (PaneDescriptor::barCommands).
enum class ListCommand : int {
    cmdUeberschrift = 0,
    cmdAktualisieren = 300, // cbrFiles
    cmdBytes = 301,         // 301 + size unit code, up to cmdGigabytes
    cmdKilobytes = 302,
    cmdMegabytes = 303,
    cmdGigabytes = 304,
    cmdSymbole = 305,
    cmdAnalysieren = 306, // cbrHardlinks
    cmdSuchtext = 307,
    cmdSuchen = 308,
    cmdDezimal = 309,
    cmdOptimieren = 317,
    cmdVorschau = 318,
    cmdTeilung = 319,
    cmdLoeschen = 320,
    cmdPapierkorb = 321,
    cmdTopAnzahl = 322, // cbrTOP
    cmdVollansicht = 323,
    cmdSpeichern = 324,
    cmdDrucken = 325,
    cmdSchriftart = 328,
};

// The column toggles: every pane has a block of kColumnToggleBlockSize ids of its own, all of them
// above the commands of the enums here; the toggle of the column at schema position p of a pane is
// the block's first id + p. A pane can grow to that many columns before its toggles would reach
// the next block (PaneBars.cpp checks every pane's columns against it).
inline constexpr int kFirstColumnToggleId = 1000;
inline constexpr int kColumnToggleBlockSize = 100;

constexpr int columnToggleId(Pane pane, int position) {
    return kFirstColumnToggleId + static_cast<int>(pane) * kColumnToggleBlockSize + position;
}
// The schema position whose toggle on this pane's bar the id is; -1 for any other id.
constexpr int columnOfToggle(Pane pane, int id) {
    const int position = id - columnToggleId(pane, 0);
    return position > 0 && position < kColumnToggleBlockSize ? position : -1;
}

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

// The font command (328) is the highest id of every enum above: the toggles' blocks lie above them all.
static_assert(cmdId(MainCommand::cmdSchriftart) < kFirstColumnToggleId &&
              cmdId(ReportCommand::cmdSchriftart) < kFirstColumnToggleId &&
              cmdId(DrivesCommand::cmdSchriftart) < kFirstColumnToggleId &&
              cmdId(ListCommand::cmdSchriftart) < kFirstColumnToggleId);
