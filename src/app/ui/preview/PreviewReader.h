#pragma once
// Reads the files the preview shows on threads of its own, so that the window's thread never
// opens, looks at or reads a user's file: a file on a mount that stops answering (a stalled network
// share) costs a waiting thread, not the window.
//
// One reader does the work. The file asked for last wins: a request not yet started is replaced by
// a newer one. When every reader is still busy with an older file after kStuckMs, a new one is
// started, up to kMaxReaders; past that the request waits until one of them comes back, and
// waitingForReader says so. A reader that never comes back is never waited for: the readers are
// detached, and one that returns after the reader object went ends by itself.
#include "foundation/files/FileRead.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

// What to read.
struct PreviewReadJob {
    unsigned request = 0;   // the caller's number, handed back with the answer
    std::string path;       // followed when a link
    std::int64_t limit = 0; // bytes read at most; 0: the file is only checked, nothing is read
    LargeFile large = LargeFile::Cut;
};

// What was read.
struct PreviewReadAnswer {
    unsigned request = 0;
    int error = 0; // 0, or the errno of readRegularFileHead (EINVAL: not a regular file)
    std::string bytes;
    bool cut = false; // bytes were left unread
};

class PreviewReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxReaders = 3;
    static constexpr int kStuckMs = 300;

    explicit PreviewReader(QObject* parent = nullptr);
    // Waits for no reader.
    ~PreviewReader() override;

    // Reads on a reader's thread; the answer comes as answered() on this object's thread.
    void read(PreviewReadJob job);
    // Drops the request not yet started; an answer already under way still comes.
    void dropWaiting();

signals:
    // A job's answer, also one no longer waited for: the request number tells.
    void answered(const PreviewReadAnswer& answer);
    // Every reader is busy with an older file and no further one may be started: the request
    // waits for one of them.
    void waitingForReader(unsigned request);
    // A reader took the request; said only of one that waited for a reader.
    void readerFound(unsigned request);

private:
    struct Shared;
    bool startReader(); // under the lock; false when no thread could be started
    void checkStuck();

    std::shared_ptr<Shared> m_shared;
    unsigned m_waitingForReader = 0; // the request said to wait for a reader, 0 none
    QTimer m_stuck;
};
