#pragma once
// Measures file systems off the calling thread, so that one that does not answer (a network mount
// whose server is gone) cannot hold the window: every path is asked on a thread of its own and the
// caller waits for the answers until a deadline at most. A question that is never answered keeps
// its thread; the path is not asked again until that answer came, it counts as not answering.
#include "foundation/desktop/Drives.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DriveSpaceProbe {
public:
    using Query = std::function<std::optional<DriveSpace>(const std::string& path)>;

    // query runs on the probe's threads (default: statvfs through driveSpace).
    explicit DriveSpaceProbe(Query query = &driveSpace);

    // The answers in the order of paths: nullopt for a path whose measurement failed or did not
    // answer before the timeout. A path given twice is asked once.
    std::vector<std::optional<DriveSpace>> measure(const std::vector<std::string>& paths,
                                                   std::chrono::milliseconds timeout);

    // Whether an earlier question of the path is still unanswered.
    bool waitingFor(const std::string& path) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
