/*
 * Tests the shell-style helpers of ShellExecute.h. resultCodeText turns a result code into text:
 * from its own table for known positive codes, and from the system for negated errno values.
 * deleteShownEntry removes or trashes an entry, returns 0, a negated errno or kShCancelled, and
 * fills an optional text. completeWebAddress puts a scheme in front where needed and reports
 * whether the address may be opened. The deletion tests build their entries in a TempTree and
 * check the outcome with lstat.
 */
#include "foundation/desktop/ShellExecute.h"

#include "support/DeleteShownEntry.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// lstat rather than stat, so a link is judged by the link itself and not by what it points to.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(ShellExecute, ErrorTextsOfTheTableAndOfTheSystem) {
    struct Case {
        int code;
        bool withNumber;
        const char* text;
    };
    // Codes found in the table put their decimal number before the text when withNumber is set.
    // Codes not in the table, such as 5 or 0x83, fall back to "Unknown error.". Negative codes
    // print as "#errno - text", with the number only when asked for.
    const Case cases[] = {
        {0x75, true,
         "117 - The operation was cancelled by the user, or silently cancelled if the appropriate flags were "
         "supplied to SHFileOperation."},
        {0x75, false,
         "The operation was cancelled by the user, or silently cancelled if the appropriate flags were "
         "supplied "
         "to SHFileOperation."},
        {0x82, false, "The destination is a read-only CD-ROM, possibly unformatted."},
        {0x10074, true, "65652 - Destination is a root directory and cannot be renamed."},
        {5, false, "Unknown error."},
        {5, true, "5 - Unknown error."},
        {0x83, true, "131 - Unknown error."},
        // The system's own failures come as -errno and read as the system says.
        {-EACCES, true, "#13 - Permission denied"},
        {-ENOENT, false, "No such file or directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultCodeText(c.code, c.withNumber), c.text) << c.code;
}

TEST(ShellExecute, PermanentDeletionNeverFollowsALink) {
    TempTree tree;
    tree.writeText("outside/keep.txt", "keep");
    tree.writeText("victim/own.txt", "own");
    tree.symlink(tree.path("outside"), "victim/link to outside");
    tree.symlink(tree.path("outside/keep.txt"), "file link");
    const std::string folderLink = tree.symlink(tree.path("outside"), "folder link");

    std::string text = "stale";
    // A link to a folder: the link goes, the folder stays whole.
    EXPECT_EQ(deleteShownEntry(folderLink, ShownEntry::NotFolder, false, &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(exists(folderLink));
    EXPECT_EQ(deleteShownEntry(tree.path("file link"), ShownEntry::NotFolder, false), 0);
    EXPECT_FALSE(exists(tree.path("file link")));
    // A folder that holds a link: the tree goes, what the link points to stays.
    EXPECT_EQ(deleteShownEntry(tree.path("victim"), ShownEntry::Folder, false), 0);
    EXPECT_FALSE(exists(tree.path("victim")));
    // outside/ was reachable both directly and through the link in victim, so its file still being
    // there shows the removal did not descend through the link.
    EXPECT_EQ(tree.read("outside/keep.txt"), "keep");
}

TEST(ShellExecute, AMissingItemIsReportedNotCountedAsDeleted) {
    TempTree tree;
    // Both the permanent path and the trash path report a missing entry as -ENOENT, with a text
    // that names the path and gives the system message.
    for (bool recycle : {false, true}) {
        std::string text;
        EXPECT_EQ(deleteShownEntry(tree.path("gone"), ShownEntry::NotFolder, recycle, &text), -ENOENT);
        EXPECT_NE(text.find(tree.path("gone")), std::string::npos) << text;
        EXPECT_NE(text.find("#2 - No such file or directory"), std::string::npos) << text;
    }
}

TEST(ShellExecute, AStoppedDeletionIsToldApartFromAFailure) {
    TempTree tree;
    tree.writeFile("folder/a", 1);
    tree.writeFile("folder/b", 1);
    int steps = 0;
    // stopWanted answers true from the start, so the walk gives up right after its first step.
    DeletionProgress stopAtOnce{.step = [&](std::int64_t, const std::string&) { ++steps; },
                                .stopWanted = [] { return true; }};
    std::string text = "stale";
    EXPECT_EQ(deleteShownEntry(tree.path("folder"), ShownEntry::Folder, false, &text, stopAtOnce),
              kShCancelled);
    // Exactly one progress step runs before the stop is seen. The cancelled result comes with an
    // empty text and leaves the folder in place.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(exists(tree.path("folder")));
    // To the trash: the move is done before anything could be stopped.
    ScopedEnvironment dataHome("XDG_DATA_HOME", tree.makeFolder("data"));
    EXPECT_EQ(deleteShownEntry(tree.path("folder"), ShownEntry::Folder, true, &text, stopAtOnce), 0) << text;
    EXPECT_FALSE(exists(tree.path("folder")));
    EXPECT_TRUE(exists(tree.path("data/Trash/files/folder")));
}

TEST(ShellExecute, WebAddressesGetTheirSchemeAndOnlyHttpComesOut) {
    struct Case {
        const char* given;
        const char* address;
        bool usable;
    };
    const Case cases[] = {
        {"www.example.org/a?b=1", "http://www.example.org/a?b=1", true},
        {"HTTPS://Example.org", "HTTPS://Example.org", true},
        {"Http://example.org", "Http://example.org", true},
        {"https://", "https://", false},
        {"", "http://", false},
        {"ftp://host/file", "http://ftp://host/file", true},
        {"file:///etc/passwd", "http://file:///etc/passwd", true},
        {"javascript:alert(1)", "http://javascript:alert(1)", true},
        {"example.org/\nrm", "http://example.org/\nrm", false},
    };
    for (const Case& c : cases) {
        std::string address = c.given;
        EXPECT_EQ(completeWebAddress(address), c.usable) << c.given;
        EXPECT_EQ(address, c.address);
    }
}

} // namespace
