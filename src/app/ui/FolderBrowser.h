#pragma once
// The folder browser with which the user picks a folder to scan.
#include <string>

class QWidget;

// Opens the folder chooser over owner with the title, showing startFolder ("/" when empty). The
// chosen folder's path, or "" when the user cancels. Only real folders can be chosen.
std::string chooseFolder(QWidget* owner, const std::string& title, const std::string& startFolder);
