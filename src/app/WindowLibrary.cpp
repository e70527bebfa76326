#include "app/WindowLibrary.h"

#include <dlfcn.h>
#include <iostream>

int runWindowLibrary(const std::string& folder, int argc, char** argv) {
    const std::string path = folder + kWindowLibraryName;
    // Bound at once, so a library that does not fit this program fails here and not mid-way; never
    // closed, since the window's libraries keep running until the process ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = nullptr;
    void* entry = nullptr;
    if (!library)
        why = ::dlerror();
    else if (!(entry = ::dlsym(library, kWindowEntryName)))
        why = ::dlerror();
    if (!entry) {
        // The loader's text names the file and what is wrong with it.
        std::cerr << "quolmar: cannot load the window: " << (why ? why : path.c_str()) << "\n";
        return 1;
    }
    return reinterpret_cast<WindowEntry>(entry)(argc, argv);
}
