/*
 * Writes and removes a per-user class registration file, placed in a "vexdal" folder under the XDG
 * data home and named by the class id with ".class". It holds the class id, prog id, this
 * library's resolved path, threading model, type library id and version as key=value lines.
 * Registering creates the folder first and writes through AtomicFileWriter, so a failed write
 * leaves any old file in place. Both entry points run inside guarded and report every failure as
 * SELFREG_E_CLASS, including when neither XDG_DATA_HOME nor HOME gives an absolute path.
 */
#include "splitter/ClassRegistration.h"

#include "foundation/files/AtomicFileWriter.h"
#include "splitter/ComGuard.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexdal {
namespace {

std::string dataHome() {
    // A relative $XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return x;
    // A relative HOME is ignored too; the empty result means no location, which every caller
    // treats as failure.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

std::string registrationFolder() {
    const std::string base = dataHome();
    return base.empty() ? std::string() : base + "/vexdal";
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path) {
    // Creates each prefix ending at a "/" and the whole path, starting at 1 so the root "/" itself
    // is never made: "/a/b" makes "/a", then "/a/b".
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos < path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        // EEXIST is accepted even when the part is a file, so the final stat checks that the path
        // really is a folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The absolute path of this library, as the dynamic loader found it.
std::string libraryPath() {
    Dl_info info{};
    // The address of a function in this library makes dladdr name the shared object that holds it,
    // not the program that loaded it.
    if (::dladdr(reinterpret_cast<void*>(&registerSplitterClass), &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    // realpath resolves links and relative names; if it fails, the loader's name is written as it
    // was given.
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

} // namespace

std::string classRegistrationPath() {
    const std::string folder = registrationFolder();
    return folder.empty() ? std::string() : folder + "/" + CLSID_Splitter.toString() + ".class";
}

HResult registerSplitterClass() noexcept {
    return guarded([] {
        const std::string folder = registrationFolder();
        const std::string path = classRegistrationPath();
        const std::string library = libraryPath();
        // Nothing is written when the path, the library or the folder is missing.
        if (path.empty() || library.empty() || !makeFolders(folder)) return SELFREG_E_CLASS;

        const std::string text = "[Class]\n"
                                 "ClassId=" +
                                 CLSID_Splitter.toString() +
                                 "\n"
                                 "ProgID=" +
                                 kSplitterProgId +
                                 "\n"
                                 "Library=" +
                                 library +
                                 "\n"
                                 "ThreadingModel=" +
                                 kThreadingModel +
                                 "\n"
                                 "TypeLib=" +
                                 LIBID_Vexdal.toString() +
                                 "\n"
                                 "Version=" +
                                 std::to_string(kTypeLibraryMajor) + "." + std::to_string(kTypeLibraryMinor) +
                                 "\n";

        AtomicFileWriter file(path);
        if (file.open()) {
            file.write(text);
            if (file.commit()) return S_OK;
        }
        // The library has no log of its own: whoever registers it sees the line.
        std::fprintf(stderr, "vexdal: the class registration was not saved, the old file is kept: %s\n",
                     file.error().c_str());
        // Also reached when the file could not be opened.
        return SELFREG_E_CLASS;
    });
}

HResult unregisterSplitterClass() noexcept {
    return guarded([] {
        const std::string path = classRegistrationPath();
        if (path.empty()) return SELFREG_E_CLASS;
        // An already missing file counts as success, so unregistering twice returns S_OK.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SELFREG_E_CLASS;
        ::rmdir(registrationFolder().c_str()); // only succeeds when nothing else lives there
        return S_OK;
    });
}

} // namespace vexdal
