/*
 * Reads the head of a file on its own threads so the window's thread never waits on the disk. One
 * slot holds the next job: read() replaces any job not yet taken, then wakes an idle reader or
 * starts the first thread. When every reader is busy, the stuck timer runs checkStuck, which
 * starts another reader up to kMaxReaders or emits waitingForReader; readerFound follows once a
 * thread takes that request. The threads share Shared through a shared_ptr, so it outlives the
 * reader, and answers come back as queued answered signals on the owner's thread.
 */
#include "app/ui/preview/PreviewReader.h"

#include "foundation/report/ExceptionFilter.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

struct PreviewReader::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<PreviewReadJob> waiting; // the next job, taken by the first reader free
    int readers = 0;                       // threads alive
    int busy = 0;                          // of them, reading
    PreviewReader* owner = nullptr;        // nullptr once it went: the readers end
};

namespace {

PreviewReadAnswer readFile(const PreviewReadJob& job) {
    PreviewReadAnswer answer;
    answer.request = job.request;
    try {
        // The cut flag is asked for only when a limit is set; with a limit of 0 answer.cut is left
        // as it was.
        answer.error = readRegularFileHead(job.path, job.limit, job.large, answer.bytes,
                                           job.limit > 0 ? &answer.cut : nullptr);
    } catch (const std::bad_alloc&) {
        // A file too big for memory comes back as ENOMEM with no bytes, not as an exception on the
        // reader thread.
        answer.bytes.clear();
        answer.error = ENOMEM;
    }
    return answer;
}

} // namespace

PreviewReader::PreviewReader(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_stuck.setSingleShot(true);
    m_stuck.setInterval(kStuckMs);
    connect(&m_stuck, &QTimer::timeout, this, &PreviewReader::checkStuck);
}

// Readers still in readFile finish their file, then find no owner and post nothing; the waiting
// ones wake and end.
PreviewReader::~PreviewReader() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->waiting.reset();
    m_shared->wake.notify_all();
}

void PreviewReader::read(PreviewReadJob job) {
    std::unique_lock lock(m_shared->mutex);
    m_shared->waiting = std::move(job);
    // An idle reader exists, so it takes the job and no thread or timer is needed.
    if (m_shared->readers > m_shared->busy) {
        m_shared->wake.notify_one();
        return;
    }
    // Otherwise every reader is busy, or no thread could be made; the timer gives them kStuckMs
    // before more help is sought.
    if (m_shared->readers == 0 && startReader()) return;
    lock.unlock();
    m_stuck.start();
}

void PreviewReader::dropWaiting() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->waiting.reset();
}

void PreviewReader::checkStuck() {
    std::unique_lock lock(m_shared->mutex);
    // The job was taken or dropped meanwhile, or a reader went idle.
    if (!m_shared->waiting || m_shared->readers > m_shared->busy) return;
    if (m_shared->readers < kMaxReaders && startReader()) return;
    m_waitingForReader = m_shared->waiting->request;
    lock.unlock();
    emit waitingForReader(m_waitingForReader);
}

bool PreviewReader::startReader() {
    try {
        std::thread([shared = m_shared] {
            const ThreadFaultStack faultStack;
            std::unique_lock lock(shared->mutex);
            for (;;) {
                shared->wake.wait(lock, [&] { return !shared->owner || shared->waiting; });
                PreviewReader* const owner = shared->owner;
                if (!owner) break;
                const PreviewReadJob job = std::move(*shared->waiting);
                shared->waiting.reset();
                ++shared->busy;
                QMetaObject::invokeMethod(
                    owner,
                    [owner, request = job.request] {
                        // readerFound is emitted only for the request that was reported as
                        // waiting, and only once.
                        if (owner->m_waitingForReader != request) return;
                        owner->m_waitingForReader = 0;
                        emit owner->readerFound(request);
                    },
                    Qt::QueuedConnection);
                // The file is read without the lock, so read() and dropWaiting() never wait on the
                // disk.
                lock.unlock();
                PreviewReadAnswer answer = readFile(job);
                lock.lock();
                --shared->busy;
                // Posted under the lock, so the owner cannot go meanwhile; an event posted to an
                // object that goes later is dropped with it.
                if (PreviewReader* const stillOwner = shared->owner)
                    QMetaObject::invokeMethod(
                        stillOwner,
                        [stillOwner, answer = std::move(answer)] { emit stillOwner->answered(answer); },
                        Qt::QueuedConnection);
            }
            --shared->readers;
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had now: the request waits for a reader, or the next one
    }
    // Counted under the caller's lock, which the new thread needs before it can take a job.
    ++m_shared->readers;
    return true;
}
