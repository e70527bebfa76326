// Every test program writes its error reports and logs as the program does: the writer is set
// before any test runs.
#include "foundation/report/Reporting.h"

namespace {
[[maybe_unused]] const bool g_reportingInstalled = (installReporting(), true);
} // namespace
