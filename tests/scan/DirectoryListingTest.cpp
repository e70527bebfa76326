#include "scan/DirectoryListing.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The names as listFolderNames orders them, and whether each was listed as a folder.
std::vector<std::pair<std::string, bool>> listed(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const DirentBuffer buffer(512); // small: several getdents64 calls
    std::vector<char> names;
    std::vector<std::uint32_t> order;
    EXPECT_EQ(listFolderNames(fd, buffer, names, order), 0);
    ::close(fd);
    std::vector<std::pair<std::string, bool>> out;
    for (std::uint32_t offset : order)
        out.emplace_back(names.data() + offset, entryTypeAt(names, offset) == DT_DIR);
    return out;
}

// Byte order, whatever the number of names: names that differ only after the first 8 or 12 bytes,
// names that end where another goes on (also with the smallest and the largest byte), bytes above
// 127 (unsigned, as strcmp compares), and enough of them for every way of sorting, also many that
// share a start of 12, 24 or more bytes.
// A reading thread's room goes to the next reading thread when the first one ends, not back to the
// system; room of any other size is the thread's own.
TEST(DirectoryListing, ReadingThreadsPassTheirRoomOn) {
    char* first = nullptr;
    {
        const DirentBuffer room(DirentBuffer::kThreadSize);
        first = room.data();
    }
    const DirentBuffer next(DirentBuffer::kThreadSize);
    EXPECT_EQ(next.data(), first);
    EXPECT_EQ(next.size(), DirentBuffer::kThreadSize);
    const DirentBuffer other(4096);
    EXPECT_NE(other.data(), first);
    EXPECT_EQ(other.size(), 4096u);
}

TEST(DirectoryListing, NamesComeInByteOrder) {
    const std::string kStarts[] = {"file", "filefilefile", "abcdefghijklmnopqrstuvwx",
                                   "gcloud_alpha_compute_instances_"};
    const std::vector<std::string> tricky = {
        "a",
        "ab",
        "ab\x01",
        "ab\xFF",
        "abcdefgh",
        "abcdefgh\x01",
        "abcdefgh\x7F",
        "abcdefgh\x80",
        "abcdefghijk",
        "abcdefghijkl",
        "abcdefghijkl\x01",
        "abcdefghijklm",
        "abcdefghijkk\xFF",
        "abcdefghijkm",
        "abcdefghijklmnopq",
        "abcdefghijklmnopr",
        "B",
        "\xC3\xA9t\xC3\xA9",
        "\xFF",
        "\x80x",
        " lead",
        ".hidden",
    };
    for (std::size_t count : {tricky.size(), tricky.size() + 600}) {
        SCOPED_TRACE(count);
        TempTree t;
        std::vector<std::string> all = tricky;
        for (std::size_t i = tricky.size(); i < count; ++i)
            all.push_back(kStarts[i % std::size(kStarts)] + std::to_string((i * 7919) % 1000));
        std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        });
        all.erase(std::unique(all.begin(), all.end()), all.end());
        std::vector<std::pair<std::string, bool>> expected;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool folder = i % 5 == 0;
            folder ? t.makeFolder(all[i]) : t.writeFile(all[i]);
            expected.emplace_back(all[i], folder);
        }
        EXPECT_EQ(listed(t.root()), expected);
    }
}

} // namespace
