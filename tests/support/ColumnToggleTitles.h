#pragma once
// The column toggles of the panes' bars as a user reads them, in German and in English.
#include "grid/PaneDescriptor.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A toggle's caption and the title of the column it shows and hides.
using ToggleCaptions = std::vector<std::pair<QString, QString>>;

struct PaneToggleTitles {
    Pane pane;
    ToggleCaptions german, english;
    QStringList alwaysShown; // titles of the columns no toggle hides (German, English)
};

// Written by hand from the catalogues: what a user reads on the button and above the column, for
// the tree and the three lists of files. The lists' size column names the unit (megabytes at a
// first start).
inline const PaneToggleTitles kColumnToggleTitles[] = {
    {Pane::Tree,
     {{"Prozent", "Prozent"}, {"Dateien", "Dateien"}, {"Ordner", "Ordner"}},
     {{"Percent", "Percent"}, {"Files", "Files"}, {"Folders", "Folders"}},
     {"Name", "Größe (Bytes)", "Size (Bytes)"}},
    {Pane::FileList,
     {{"Größe", "Größe (MB)"},
      {"Endung", "Endung"},
      {"Typ", "Typ"},
      {"Attribute", "Attribute"},
      {"Änderung", "Änderungsdatum"},
      {"Erstellt", "Erstellungsdatum"},
      {"Zugriff", "Zugriffsdatum"}},
     {{"Size", "Size (MB)"},
      {"Extension", "Extension"},
      {"Type", "Type"},
      {"Attributes", "Attributes"},
      {"Modified", "Date modified"},
      {"Created", "Date created"},
      {"Accessed", "Date accessed"}},
     {"Dateiname", "File name"}},
    {Pane::LargestFiles,
     {{"Größe", "Größe (MB)"},
      {"Pfad", "Pfad"},
      {"Endung", "Endung"},
      {"Typ", "Typ"},
      {"Attribute", "Attribute"},
      {"Änderung", "Änderungsdatum"},
      {"Erstellt", "Erstellungsdatum"},
      {"Zugriff", "Zugriffsdatum"}},
     {{"Size", "Size (MB)"},
      {"Path", "Path"},
      {"Extension", "Extension"},
      {"Type", "Type"},
      {"Attributes", "Attributes"},
      {"Modified", "Date modified"},
      {"Created", "Date created"},
      {"Accessed", "Date accessed"}},
     {"Dateiname", "File name"}},
    {Pane::Hardlinks,
     {{"ID", "ID"},
      {"Hardlinks", "Hardlinks"},
      {"Ordner", "Ordner"},
      {"Größe", "Größe (MB)"},
      {"Endung", "Endung"},
      {"Typ", "Typ"},
      {"Attribute", "Attribute"},
      {"Änderung", "Änderungsdatum"},
      {"Erstellt", "Erstellungsdatum"},
      {"Zugriff", "Zugriffsdatum"}},
     {{"ID", "ID"},
      {"Hard links", "Hard links"},
      {"Folder", "Folder"},
      {"Size", "Size (MB)"},
      {"Extension", "Extension"},
      {"Type", "Type"},
      {"Attributes", "Attributes"},
      {"Modified", "Date modified"},
      {"Created", "Date created"},
      {"Accessed", "Date accessed"}},
     {"Dateiname", "File name"}},
};

// The German title of the column that the toggle of this caption hides on the pane's bar; "" when
// the bar has no such toggle.
inline QString germanColumnTitleOf(Pane pane, const QString& caption) {
    for (const PaneToggleTitles& toggles : kColumnToggleTitles)
        if (toggles.pane == pane)
            for (const auto& [toggle, title] : toggles.german)
                if (toggle == caption) return title;
    return {};
}
