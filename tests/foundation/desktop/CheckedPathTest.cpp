// The entry a row shows, reached from its scanned root without following a link: what is refused
// when something else took its place after the scan, and that the root is resolved once.
#include "foundation/desktop/CheckedPath.h"

#include "foundation/settings/Translation.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

ShownEntry identityOf(const std::string& path, ShownEntry::Kind kind) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return {kind, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

TEST(CheckedPath, RefusesWhatNoLongerIsWhatTheRowShows) {
    unloadCatalogue();
    TempTree t;
    t.writeFile("scan/a/b/f", 1);
    t.writeFile("scan/file", 1);
    t.writeFile("scan/other", 1);
    t.makeFolder("scan/dir");
    t.writeFile("victim/b/f", 1);
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("scan")));
    const ShownEntry file = identityOf(t.path("scan/file"), ShownEntry::NotFolder);
    const ShownEntry other = identityOf(t.path("scan/other"), ShownEntry::NotFolder);

    // Swaps made after the "scan": a folder on the way becomes a link, a folder a file, a file a
    // folder, a file another file.
    std::filesystem::rename(t.path("scan/a"), t.path("moved-a"));
    t.symlink("../victim", "scan/a");
    std::filesystem::remove_all(t.path("scan/dir"));
    t.writeFile("scan/dir", 1);
    t.symlink("../victim", "scan/dirlink");
    std::filesystem::rename(t.path("scan/other"), t.path("scan/other.old"));
    t.writeFile("scan/other", 1);

    struct Case {
        std::string shown;
        ShownEntry entry;
        int error;
        std::string named; // the text the refusal must hold
    };
    const Case cases[] = {
        {t.path("scan/file"), file, 0, ""},
        {t.path("scan/a/b"),
         {ShownEntry::Folder},
         ELOOP,
         "'" + t.path("scan/a") + "' ist jetzt ein symbolischer Link"},
        {t.path("scan/a/b/f"), {ShownEntry::NotFolder}, ELOOP, "'" + t.path("scan/a") + "'"},
        {t.path("scan/dir"), {ShownEntry::Folder}, ENOTDIR, "kein Ordner"},
        {t.path("scan/dirlink"), {ShownEntry::Folder}, ELOOP, "symbolischer Link"},
        {t.path("scan/file/x"),
         {ShownEntry::NotFolder},
         ENOTDIR,
         "'" + t.path("scan/file") + "' ist jetzt kein Ordner"},
        {t.path("scan/moved"), {ShownEntry::Folder}, ENOENT, ""},
        {t.path("scan/other"), other, ESTALE, "anderer Eintrag"},
        {t.path("scan"), {ShownEntry::Folder}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const CheckedPath at(roots, c.shown, c.entry);
        EXPECT_EQ(at.error(), c.error) << at.refusal();
        if (c.error == 0) {
            EXPECT_GE(at.dirfd(), 0);
            EXPECT_EQ(at.realPath(), c.shown); // no link on the way: the same text
            continue;
        }
        EXPECT_EQ(at.dirfd(), -1);
        EXPECT_TRUE(at.refusal().starts_with("'" + c.shown + "' wurde nicht verändert")) << at.refusal();
        EXPECT_NE(at.refusal().find(c.named), std::string::npos) << at.refusal();
    }
    // A path no root holds may have no link anywhere on it.
    EXPECT_EQ(CheckedPath(ScannedRoots{}, t.path("scan/a/b"), {ShownEntry::Folder}).error(), ELOOP);
}

TEST(CheckedPath, TheRootIsResolvedOnceWhenItsScanStarts) {
    TempTree t;
    t.writeFile("real/sub/f", 1);
    t.writeFile("elsewhere/sub/f", 1);
    t.symlink("real", "link");
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("link") + "/"));
    ASSERT_NE(roots.holding(t.path("link/sub")), nullptr);
    EXPECT_EQ(roots.holding(t.path("linked")), nullptr);

    const CheckedPath through(roots, t.path("link/sub/f"), {ShownEntry::NotFolder});
    ASSERT_TRUE(through.ok()) << through.refusal();
    EXPECT_EQ(through.realPath(), t.path("real/sub/f"));
    EXPECT_TRUE(ScannedRoots::stillLeadsToRoot(*roots.holding(t.path("link"))));

    // The user's link now leads elsewhere: actions still go where the scan went.
    std::filesystem::remove(t.path("link"));
    t.symlink("elsewhere", "link");
    EXPECT_FALSE(ScannedRoots::stillLeadsToRoot(*roots.holding(t.path("link"))));
    EXPECT_EQ(CheckedPath(roots, t.path("link/sub/f"), {ShownEntry::NotFolder}).realPath(),
              t.path("real/sub/f"));

    // The scanned folder itself replaced by another one: refused.
    std::filesystem::rename(t.path("real"), t.path("real.old"));
    t.writeFile("real/sub/f", 1);
    const CheckedPath replaced(roots, t.path("link/sub/f"), {ShownEntry::NotFolder});
    EXPECT_EQ(replaced.error(), ESTALE);
}

TEST(CheckedPath, RenameActsOnlyOnTheCheckedEntryAndNeverReplaces) {
    unloadCatalogue();
    TempTree t;
    t.writeText("scan/a/f2", "mine");
    t.writeText("scan/a/taken", "keep");
    t.writeText("victim/f2", "theirs");
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("scan")));
    const ShownEntry f2 = identityOf(t.path("scan/a/f2"), ShownEntry::NotFolder);

    EXPECT_NE(renameShownEntry(roots, t.path("scan/a/f2"), f2, "taken"), "");
    EXPECT_EQ(t.read("scan/a/taken"), "keep");
    for (const char* refused : {"", ".", "..", "x/y"})
        EXPECT_NE(renameShownEntry(roots, t.path("scan/a/f2"), f2, refused), "") << refused;

    std::filesystem::rename(t.path("scan/a"), t.path("scan/a.old"));
    t.symlink("../victim", "scan/a");
    const std::string refusal = renameShownEntry(roots, t.path("scan/a/f2"), f2, "g2");
    EXPECT_NE(refusal.find("symbolischer Link"), std::string::npos) << refusal;
    EXPECT_EQ(t.read("victim/f2"), "theirs");
    EXPECT_FALSE(t.exists("victim/g2"));

    std::filesystem::remove(t.path("scan/a"));
    std::filesystem::rename(t.path("scan/a.old"), t.path("scan/a"));
    EXPECT_EQ(renameShownEntry(roots, t.path("scan/a/f2"), f2, "g2"), "");
    EXPECT_EQ(t.read("scan/a/g2"), "mine");
}

} // namespace
