// Every test program writes its error reports and logs as the program does, and into a data folder
// of its own that goes with the program: nothing lands beside the test binaries or in a shared
// folder. Its runtime folder (XDG_RUNTIME_DIR: the single-instance socket, Qt's runtime files) is
// its own too, so no test talks to a window the user has open, and nothing is left outside it. All
// is set before any test runs; a test that needs another data or runtime folder sets its own for
// its lifetime.
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

class TestProgramData {
public:
    TestProgramData() {
        installReporting();
        DataFolders folders = dataFolders(); // the catalogues stay where the program finds them
        folders.configPath = folders.dataPath = m_folder->folder();
        folders.iniFile = m_folder->path("Quolmar.ini");
        folders.portable = false;
        setDataFolders(folders);
        const std::string runtime = m_folder->makeFolder("runtime");
        m_folder->chmod("runtime", 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The media framework, looking for a sound output, would start the JACK client library,
        // which keeps a database in /dev/shm: the tests' media plays through the other outputs.
        ::setenv("GST_PLUGIN_FEATURE_RANK", "jackaudiosink:NONE,jackaudiosrc:NONE", 0);
    }
    ~TestProgramData() {
        // A forked child that ends through exit() leaves the folder to its parent.
        if (::getpid() != m_creator) (void)m_folder.release();
    }

private:
    pid_t m_creator = ::getpid();
    std::unique_ptr<TempTree> m_folder = std::make_unique<TempTree>();
};

[[maybe_unused]] const TestProgramData g_testProgramData;

} // namespace
