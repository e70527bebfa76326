#pragma once
// Writes a file under a temporary name in the target's folder and renames it over the target only
// when everything was written, so the target is either untouched or complete. Writes are buffered;
// the first failure is kept and every later write is skipped. Without a successful commit the
// temporary file is removed.
#include <string>
#include <string_view>

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file. False when it cannot be made (error() tells why).
    bool open();
    void write(std::string_view bytes);
    // Flushes, syncs and renames over the target, then syncs the folder so the rename lasts. An
    // existing target keeps its permissions (failing that, nothing is replaced) and, where we may
    // set them, its owner and group.
    bool commit();

    bool failed() const { return !m_error.empty(); }
    // "#code - text (path)" of the first failure, "" while all is well.
    const std::string& error() const { return m_error; }
    const std::string& target() const { return m_target; }

private:
    bool flush();
    void fail(int code, const std::string& path);
    void discard();

    std::string m_target;
    std::string m_temp;
    std::string m_buffer;
    std::string m_error;
    int m_fd = -1;
    bool m_committed = false;
};
