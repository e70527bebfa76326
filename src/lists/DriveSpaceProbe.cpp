#include "lists/DriveSpaceProbe.h"

#include "foundation/report/ExceptionFilter.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

// What the probe and its threads share; a thread keeps it alive until its question is answered,
// also when the probe is gone by then.
struct DriveSpaceProbe::Shared {
    Query query;
    mutable std::mutex mutex;
    std::condition_variable answered;
    std::set<std::string> unanswered; // paths whose thread has not come back yet
};

namespace {

// One call of measure: its answers, filled in by the threads.
struct Round {
    std::vector<std::optional<DriveSpace>> answers;
    std::size_t outstanding = 0;
};

} // namespace

DriveSpaceProbe::DriveSpaceProbe(Query query) : m_shared(std::make_shared<Shared>()) {
    m_shared->query = std::move(query);
}

bool DriveSpaceProbe::waitingFor(const std::string& path) const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->unanswered.count(path) > 0;
}

std::vector<std::optional<DriveSpace>> DriveSpaceProbe::measure(const std::vector<std::string>& paths,
                                                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto round = std::make_shared<Round>();
    round->answers.resize(paths.size());

    // The first index of each path asked in this round.
    std::map<std::string, std::size_t> asked;
    std::unique_lock lock(m_shared->mutex);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (asked.count(path) || m_shared->unanswered.count(path)) continue;
        asked.emplace(path, i);
        m_shared->unanswered.insert(path);
        ++round->outstanding;
        try {
            std::thread([shared = m_shared, round, path, i] {
                const ThreadFaultStack faultStack;
                std::optional<DriveSpace> answer;
                try {
                    answer = shared->query(path);
                } catch (...) {
                }
                std::lock_guard threadLock(shared->mutex);
                round->answers[i] = answer;
                --round->outstanding;
                shared->unanswered.erase(path);
                shared->answered.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the path stays without an answer this time.
            --round->outstanding;
            m_shared->unanswered.erase(path);
        }
    }
    m_shared->answered.wait_until(lock, deadline, [&] { return round->outstanding == 0; });
    std::vector<std::optional<DriveSpace>> answers = round->answers;
    lock.unlock();

    // A path given again takes the answer of its first place.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto first = asked.find(paths[i]);
        if (first != asked.end() && first->second != i) answers[i] = answers[first->second];
    }
    return answers;
}
