#include "foundation/files/FileRead.h"

#include "support/TempTree.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(FileRead, HeadIsCutOrRefusedAtTheLimit) {
    TempTree t;
    const std::string ten = t.writeText("ten.txt", "0123456789");
    const struct {
        std::int64_t limit;
        LargeFile large;
        int error;
        const char* data;
        bool truncated;
    } cases[] = {
        {4, LargeFile::Cut, 0, "0123", true},
        {10, LargeFile::Cut, 0, "0123456789", false}, // exactly the limit: nothing left out
        {100, LargeFile::Cut, 0, "0123456789", false},
        {0, LargeFile::Cut, 0, "", true},
        {9, LargeFile::Refuse, EFBIG, "", false},
        {10, LargeFile::Refuse, 0, "0123456789", false},
    };
    for (const auto& c : cases) {
        std::string data = "old";
        bool truncated = !c.truncated;
        EXPECT_EQ(readRegularFileHead(ten, c.limit, c.large, data, &truncated), c.error) << c.limit;
        EXPECT_EQ(data, c.data) << c.limit;
        EXPECT_EQ(truncated, c.truncated) << c.limit;
    }
}

TEST(FileRead, OnlyRegularFilesAreRead) {
    TempTree t;
    const std::string fifo = t.path("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a blocking open; a socket cannot be opened for reading.
    const std::string socketPath = t.path("sock.txt");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    socketPath.copy(addr.sun_path, socketPath.size());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    t.makeFolder("folder.txt");
    t.symlink("pipe.txt", "link-to-pipe.txt");

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {fifo, EINVAL},
        {t.path("link-to-pipe.txt"), EINVAL},
        {socketPath, EINVAL},
        {t.path("folder.txt"), EISDIR},
        {t.path("missing.txt"), ENOENT},
        {"/dev/zero", EINVAL}, // endless: never read
    };
    for (const auto& c : cases) {
        std::string data;
        EXPECT_EQ(readRegularFileHead(c.path, 100, LargeFile::Cut, data), c.error) << c.path;
        EXPECT_TRUE(data.empty()) << c.path;
    }
    ::close(s);
}

TEST(FileRead, WhatIsNotARegularFileIsNeverOpened) {
    // A writer's open of a FIFO waits until a reader opens it: a reader's open, even one that does
    // not wait itself, would let it go.
    TempTree t;
    const std::string fifo = t.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    t.symlink("pipe", "song.mp3");
    std::atomic<bool> writerOpened = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        writerOpened = true;
        if (fd >= 0) ::close(fd);
    });
    std::string data;
    EXPECT_EQ(readRegularFileHead(t.path("song.mp3"), 100, LargeFile::Cut, data), EINVAL);
    UniqueFd fd;
    struct stat st {};
    EXPECT_EQ(openRegularFile(t.path("song.mp3"), fd, st), EINVAL);
    EXPECT_FALSE(fd.ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(writerOpened);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // lets the writer go
    writer.join();
    ::close(reader);

    // A link to a regular file is followed, and the descriptor reads that file.
    t.writeText("notes.txt", "text");
    t.symlink("notes.txt", "link.txt");
    ASSERT_EQ(openRegularFile(t.path("link.txt"), fd, st), 0);
    char buffer[8];
    EXPECT_EQ(::read(fd.get(), buffer, sizeof buffer), 4);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 4);
}

} // namespace
