#pragma once
// The bar layout file of the command-bar sets ("Toolbar.dat" of the window), in settings-file form:
// section "TB" marks the file, then one section per set (named after the set) gives each bar's
// visibility, row and place in its row. Check marks, icon size and captions are never stored here.
//
//   [TB]
//   Layout=Quolmar 1
//   [cbrReport]
//   Bars=2
//   Bar1.Name="Überschrift"
//   Bar1.Visible=1
//   Bar1.Row=0
//   Bar1.Position=0
//   ...
#include <string>
#include <vector>

class CommandBars;

// Writes the layout of every set with one atomic replace of the file. False when it could not be
// written; the old file is then unchanged and "error.log" (or stderr) has a line saying why.
bool saveCommandBarsLayout(const std::string& path, const std::vector<const CommandBars*>& sets);

// Restores each set from its section and returns how many were restored. A missing file, a file
// of another form, a set without a section, a section that does not describe the set's bars, a
// value that does not read (a debug-log line) or a section that hides every bar leaves that set
// as built.
int loadCommandBarsLayout(const std::string& path, const std::vector<CommandBars*>& sets);
