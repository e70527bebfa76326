/*
 * Checks the two folder-entry helpers. isDotOrDotDot accepts exactly "." and "..", whether given a
 * C string or a string view. sortedFolderNames lists every other entry of a folder sorted by raw
 * bytes, and gives an empty list for an empty folder, a missing path or a plain file.
 */
#include "foundation/files/FolderNames.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(FolderNamesTest, OnlyTheTwoSelfAndParentNamesAreDotNames) {
    const struct {
        const char* name;
        bool dot;
    } cases[] = {{".", true},    {"..", true},  {"...", false}, {".a", false},
                 {"..a", false}, {"a.", false}, {"", false},    {"a", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isDotOrDotDot(c.name), c.dot);
        EXPECT_EQ(isDotOrDotDot(std::string_view(c.name)), c.dot);
    }
}

// Byte order puts "..twice" before ".hidden" because their second bytes are '.' and 'h', and it
// puts uppercase "B" before every lowercase name. A dangling link is still listed by its own name.
TEST(FolderNamesTest, ListsEveryOtherNameInByteOrder) {
    TempTree t;
    t.writeFile("b");
    t.writeFile("B");
    t.writeFile(".hidden");
    t.writeFile("..twice");
    t.makeFolder("a folder");
    t.symlink("nowhere", "z-dangling");
    EXPECT_EQ(sortedFolderNames(t.root()),
              (std::vector<std::string>{"..twice", ".hidden", "B", "a folder", "b", "z-dangling"}));
    EXPECT_TRUE(sortedFolderNames(t.path("a folder")).empty());
    EXPECT_TRUE(sortedFolderNames(t.path("missing")).empty());
    EXPECT_TRUE(sortedFolderNames(t.path("b")).empty()) << "a file lists nothing";
}
