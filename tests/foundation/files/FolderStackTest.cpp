// The folder stack of the deep walks: down and up a chain deeper than the descriptors it keeps,
// what each level lists, and a folder moved away meanwhile, which is never taken for its old place.
#include "foundation/files/FolderStack.h"

#include "support/TempTree.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Opens the entry `name` of dirfd (or the path when dirfd is AT_FDCWD) and pushes it.
void enter(FolderStack& stack, int dirfd, const char* name) {
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0) << name;
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    ASSERT_EQ(stack.push(fd, name, st.st_dev, st.st_ino), 0);
}

ino_t inodeOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_ino;
}

TEST(FolderStack, DownAndUpAChainDeeperThanItsDescriptors) {
    constexpr int kLevels = 200;
    TempTree t;
    t.makeChain("chain", kLevels);
    FolderStack stack;
    std::vector<ino_t> inodes;
    enter(stack, AT_FDCWD, t.path("chain").c_str());
    for (int level = 1;; ++level) {
        inodes.push_back(inodeOf(stack.fd()));
        EXPECT_LE(stack.openDescriptors(), FolderStack::kMaxOpen);
        unsigned char type = 0;
        const char* name = stack.next(type);
        ASSERT_NE(name, nullptr);
        if (level == kLevels) {
            EXPECT_STREQ(name, "leaf");
            EXPECT_EQ(type, DT_REG);
            break;
        }
        EXPECT_STREQ(name, "d");
        EXPECT_EQ(type, DT_DIR);
        EXPECT_EQ(stack.next(type), nullptr) << "one entry a level";
        enter(stack, stack.fd(), "d");
    }
    EXPECT_EQ(stack.depth(), std::size_t(kLevels));
    EXPECT_EQ(stack.openDescriptors(), FolderStack::kMaxOpen);

    // Back up: each level is the folder it was, opened again where it had given up its descriptor.
    for (int level = kLevels - 1; level >= 1; --level) {
        ASSERT_EQ(stack.pop(), 0) << level;
        ASSERT_GE(stack.fd(), 0);
        EXPECT_EQ(inodeOf(stack.fd()), inodes[std::size_t(level) - 1]) << level;
        EXPECT_EQ(stack.name(), level == 1 ? t.path("chain") : "d");
    }
    stack.pop();
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(stack.openDescriptors(), 0u);
}

TEST(FolderStack, AFolderMovedAwayIsNotTakenForTheOneAboveIt) {
    constexpr int kLevels = FolderStack::kMaxOpen + 10;
    TempTree t;
    t.makeChain("chain", kLevels);
    FolderStack stack;
    enter(stack, AT_FDCWD, t.path("chain").c_str());
    for (int level = 1; level < kLevels; ++level)
        enter(stack, stack.fd(), "d");
    // Level 3 (whose parent gave up its descriptor) goes elsewhere while the walk is below it.
    ASSERT_EQ(std::rename(t.path("chain/d/d/d").c_str(), t.path("moved").c_str()), 0);
    while (stack.depth() > 4)
        ASSERT_EQ(stack.pop(), 0);
    EXPECT_EQ(stack.pop(), ESTALE) << "its \"..\" is the temporary folder now, not level 2";
    EXPECT_EQ(stack.fd(), -1);
    stack.clear();
    EXPECT_EQ(stack.openDescriptors(), 0u);
}

} // namespace
