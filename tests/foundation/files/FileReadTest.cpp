#include "foundation/files/FileRead.h"

#include "support/TempTree.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    // A socket cannot even be opened; a FIFO without a writer would block a blocking open.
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
        {socketPath, ENXIO},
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

} // namespace
