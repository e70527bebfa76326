#include "app/WindowLibrary.h"

#include "foundation/files/ProgramLibrary.h"

#include <dlfcn.h>
#include <iostream>

int runWindowLibrary(const std::string& folder, int argc, char** argv) {
    // Bound at once, so a library that does not fit this program fails here and not mid-way.
    const ProgramLibrary library = openProgramLibrary(folder + kWindowLibraryName);
    std::string why = library.error;
    void* entry = nullptr;
    if (library.handle && !(entry = ::dlsym(library.handle, kWindowEntryName))) {
        const char* text = ::dlerror();
        why = text ? text : kWindowEntryName;
    }
    if (!entry) {
        // The text names the file and what is wrong with it.
        std::cerr << "quolmar: cannot load the window: " << why << "\n";
        return 1;
    }
    return reinterpret_cast<WindowEntry>(entry)(argc, argv);
}
