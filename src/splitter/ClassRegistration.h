#pragma once
// The per-user class registration file of the splitter control: ProgID, class id, library path,
// threading model, type library id and version, in INI form. It lives in
// $XDG_DATA_HOME/vexdal/ (default ~/.local/share/vexdal/) and is named after the class id.
#include "splitter/VexdalInterfaces.h"

#include <string>

namespace vexdal {

// The file's path; empty when neither $XDG_DATA_HOME (absolute) nor $HOME is set.
std::string classRegistrationPath();

// Writes the file (atomically, through a temporary file and a rename). SELFREG_E_CLASS on failure.
HResult registerSplitterClass() noexcept;

// Removes the file; S_OK when it was not there. SELFREG_E_CLASS when it cannot be removed.
HResult unregisterSplitterClass() noexcept;

} // namespace vexdal
