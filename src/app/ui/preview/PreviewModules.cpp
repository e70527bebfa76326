#include "app/ui/preview/PreviewModules.h"

#include "foundation/errors/Logs.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/ProgramLibrary.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

struct ModuleFile {
    const char* file;
    const char* entry;
    const char* logName; // what its error line names
};

constexpr ModuleFile kModules[] = {
    {"libquolmar_preview_web.so", "quolmarMakeWebEngineViewer", "WebEngine"},
    {"libquolmar_preview_pdf.so", "quolmarMakePdfViewer", "QPdfDocument"},
    {"libquolmar_preview_media.so", "quolmarMakeMediaViewer", "QMediaPlayer"},
};

// The folder of this code's file ("" when unknown): the window library's, or the program's
// when this code is linked into it (the loader names the program as it was started, which may be
// relative to another folder, so that one is read from /proc).
std::string folderOfThisCode() {
    Dl_info info{};
    std::string file;
    if (::dladdr(reinterpret_cast<void*>(&folderOfThisCode), &info) != 0 && info.dli_fname)
        file = info.dli_fname;
    if (file.empty() || file.front() != '/') {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
        file.assign(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return file.find('/') == std::string::npos ? std::string() : parentPath(file);
}

} // namespace

void* previewModuleEntry(PreviewModule module) {
    // Opened once per process, on the window's thread; a module that failed is not tried again.
    struct Opened {
        bool tried = false;
        void* entry = nullptr;
    };
    static Opened opened[std::size(kModules)];
    const auto index = static_cast<std::size_t>(module);
    Opened& o = opened[index];
    if (o.tried) return o.entry;
    o.tried = true;
    const ModuleFile& m = kModules[index];
    // Bound at once, so a module that does not fit fails here and not mid-way.
    const ProgramLibrary library = openProgramLibrary(joinPath(folderOfThisCode(), m.file));
    std::string why = library.error; // names the file and what is wrong with it
    if (library.handle && !(o.entry = ::dlsym(library.handle, m.entry))) {
        const char* text = ::dlerror();
        why = text ? text : m.entry;
    }
    if (!o.entry) logErrorEntry(std::string("ERROR: ") + m.logName + ": 1 - " + why, true, true);
    return o.entry;
}
