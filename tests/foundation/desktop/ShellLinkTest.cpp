/*
 * Tests cShellLink, which keeps a shortcut as a desktop entry file. Setters fill its fields, Save
 * writes the entry, and Resolve reads one back and reports whether the target could be found. The
 * tests check that every field survives a round trip and that the written text follows desktop
 * entry quoting. They also check that keys and sections the class does not handle are kept, and
 * that failures surface as NumberedError carrying errno.
 */
#include "foundation/desktop/cShellLink.h"

#include "foundation/text/NumberedError.h"
#include "support/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(cShellLink, EveryMemberReadsBackAfterSaveAndLoad) {
    TempTree tree;
    cShellLink link;
    // Blanks and a percent sign in the target, plus quotes, a backslash, a percent sign and an
    // empty argument in the arguments, each test the quoting of the Exec line.
    link.setTargetFile("/opt/my app/bin/run 100%");
    link.setArguments(R"(--title "a b" "\$HOME" 50% "")");
    link.setWorkingDirectory("/srv/work dir");
    link.setDescription("Starts the run\nwith two lines");
    link.setIconFile("/opt/my app/icon.png");
    link.setIconIndex(3);
    link.setDisplayMode(7);
    link.setHotKey(0x0641);
    const std::string file = tree.path("Run it.desktop");
    link.Save(file);

    cShellLink back;
    // Resolve returns false only because the target is not on disk; the fields are still read
    // back, so false does not mean an empty link.
    EXPECT_FALSE(back.Resolve(file)); // the target does not exist
    EXPECT_EQ(back.TargetFile(), "/opt/my app/bin/run 100%");
    EXPECT_EQ(back.Arguments(), R"(--title "a b" "\$HOME" 50% "")");
    EXPECT_EQ(back.WorkingDirectory(), "/srv/work dir");
    EXPECT_EQ(back.Description(), "Starts the run\nwith two lines");
    EXPECT_EQ(back.IconFile(), "/opt/my app/icon.png");
    EXPECT_EQ(back.IconIndex(), 3);
    EXPECT_EQ(back.DisplayMode(), 7);
    EXPECT_EQ(back.HotKey(), 0x0641);

    // The file is a desktop entry others can read: quoted Exec with "%" doubled, escaped strings.
    const std::string text = tree.read("Run it.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // Name is taken from the file name without its .desktop suffix, since no setter supplied one.
    EXPECT_NE(text.find("\nName=Run it\n"), std::string::npos);
    // Exec joins the quoted target and the arguments. Every "%" is doubled, and so is the
    // backslash before $, which is how the desktop entry format escapes it inside a quoted word.
    EXPECT_NE(text.find(R"(Exec="/opt/my app/bin/run 100%%" --title "a b" "\\$HOME" 50%% "")"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nComment=Starts the run\\nwith two lines\n"), std::string::npos);
    // The icon index has no standard key, so it is stored under an X- key.
    EXPECT_NE(text.find("\nX-Quolmar-IconIndex=3\n"), std::string::npos);

    // The validator runs only where it is installed; elsewhere this check is left out without a
    // failure.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string command = "desktop-file-validate '" + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << text;
    }
}

TEST(cShellLink, KeysItDoesNotKnowStayAndTargetAndArgumentsChangeApart) {
    TempTree tree;
    const std::string file = tree.writeText("viewer.desktop", "[Desktop Entry]\n"
                                                              "Type=Application\n"
                                                              "Name=Viewer\n"
                                                              "Name[de]=Betrachter\n"
                                                              "Categories=Graphics;\n"
                                                              "Exec=sh -c true\n"
                                                              "\n"
                                                              "[Desktop Action New]\n"
                                                              "Exec=sh --new\n");
    cShellLink link;
    // Resolve splits Exec at its first word into target and arguments.
    EXPECT_TRUE(link.Resolve(file)); // "sh" is found in PATH
    EXPECT_EQ(link.TargetFile(), "sh");
    EXPECT_EQ(link.Arguments(), "-c true");
    // Setting the target keeps the arguments and setting the arguments keeps the target; both are
    // rebuilt into the single Exec line.
    link.setTargetFile("/bin/sh");
    EXPECT_EQ(link.Arguments(), "-c true");
    link.setArguments("-x");
    EXPECT_EQ(link.TargetFile(), "/bin/sh");
    link.Save(file);

    cShellLink back;
    EXPECT_TRUE(back.Resolve(file));
    // An unknown key, a localised key and a second section all come back unchanged; only the main
    // section's Exec was rewritten.
    EXPECT_EQ(back.entry().string("Name"), "Viewer");
    EXPECT_EQ(back.entry().string("Name[de]"), "Betrachter");
    EXPECT_EQ(back.entry().string("Categories"), "Graphics;");
    EXPECT_EQ(back.entry().string("Exec", "Desktop Action New"), "sh --new");
    EXPECT_EQ(back.entry().string("Exec"), "/bin/sh -x");
}

TEST(cShellLink, FailuresRaiseNumberedErrors) {
    TempTree tree;
    cShellLink link;
    link.setTargetFile("/bin/true");
    try {
        // An unclosed quote cannot be split into words, so setArguments throws EINVAL and leaves
        // Exec as it was.
        link.setArguments(R"(a "unclosed)");
        ADD_FAILURE() << "no error raised";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), EINVAL);
    }
    EXPECT_EQ(link.entry().string("Exec"), "/bin/true"); // unchanged

    try {
        link.Save(tree.path("no such folder/x.desktop"));
        ADD_FAILURE() << "no error raised";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), ENOENT);
        const std::string d = e.description();
        // The description ends in " - " and the errno number, which here is 2 for the missing
        // folder.
        EXPECT_EQ(d.substr(d.size() - 4), " - 2") << d;
    }
    try {
        // Reading a missing file throws; a false result is kept for a target that cannot be found.
        link.Resolve(tree.path("missing.desktop"));
        ADD_FAILURE() << "no error raised";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), ENOENT);
    }
}

} // namespace
