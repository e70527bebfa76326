#pragma once
// Writes a file under a temporary name in the target's folder and renames it over the target only
// when everything was written, so the target is either untouched or complete. Writes are buffered;
// the first failure is kept and every later write is skipped. Without a successful commit the
// temporary file is removed.
//
// What the target is decides how it is written:
// - a symbolic link is followed (also a chain, also a dangling one) and the file it leads to is
//   replaced; the link stays;
// - a FIFO or a character device (/dev/null, a terminal) is written straight through, without a
//   temporary file; so are "/dev/stdout", "/dev/stderr" and "/dev/fd/N", which write to the
//   process's own descriptor as it stands (a pipe, a terminal, a file opened for appending);
// - a folder, a socket or a block device is refused.
//
// The temporary file is ".NAME.tmp-PID-N" (a shortened NAME when that would be longer than a file
// name may be), made 0600 and given the target's mode (or the mode a new file gets) just before
// the rename. SIGTERM, SIGINT and SIGHUP remove it before the process ends (where those signals
// have their default action); one left behind by a process that is gone (killed, crashed) is
// removed by the next writer of the same target.
#include <cstdint>
#include <string>
#include <string_view>

// Removes the temporary files of the writers not yet committed, with calls safe in a signal handler:
// for a program that ends at once, without their destructors.
void removeUnfinishedFiles() noexcept;

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file (or opens a straight-through target). False when it cannot be
    // made (error() tells why).
    bool open();
    void write(std::string_view bytes);
    // Flushes, syncs and renames over the target, then syncs the folder so the rename lasts. An
    // existing target keeps its permissions (failing that, nothing is replaced) and, where we may
    // set them, its owner and group. A straight-through target is only flushed and closed.
    bool commit();

    bool failed() const { return !m_error.empty(); }
    // One line: what went wrong and with which path; "" while all is well.
    const std::string& error() const { return m_error; }
    const std::string& target() const { return m_target; }
    // True when the target is written straight through (no temporary file, no rename).
    bool straightThrough() const { return m_straight; }

    // The temporary-name prefix for a target name: ".NAME.tmp-", or a shortened NAME with a hash
    // of the whole when the temporary name would pass the longest file name. For tests.
    static std::string temporaryPrefix(std::string_view name);

private:
    bool flush();
    void fail(int code, const std::string& path);
    void failWith(std::string text);
    void discard();
    bool resolveTarget(std::string& path);
    bool openReplacement();
    void removeStaleTemporaries(const std::string& prefix);

    std::string m_target;
    std::string m_folder;   // the folder that holds the file to replace, as text
    std::string m_name;     // the file's name in it
    std::string m_tempName; // the temporary file's name in it; "" when none exists
    std::string m_buffer;
    std::string m_error;
    int m_dirfd = -1; // the folder (O_PATH)
    int m_fd = -1;
    int m_slot = -1;                  // the temporary file's place in the signal clean-up table
    std::int64_t m_written = 0;       // bytes written to the file
    std::int64_t m_writebackFrom = 0; // where the bytes begin that no write-back was started for
    bool m_straight = false;
    bool m_committed = false;
};
