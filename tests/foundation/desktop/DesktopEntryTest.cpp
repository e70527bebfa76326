#include "foundation/desktop/DesktopEntry.h"
#include "foundation/desktop/ApplicationCatalog.h"
#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/desktop/MimeTypeRelations.h"
#include "foundation/files/XdgFolders.h"

#include "support/TempTree.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

using Lines = std::vector<std::vector<std::string>>;

TEST(DesktopEntry, ReadsGroupsKeysAndLocalisedValues) {
    std::string problems;
    DesktopEntry e = DesktopEntry::parse("# comment\r\n"
                                         "[Desktop Entry]\r\n"
                                         "Type=Application\n"
                                         "Name = Viewer\n"
                                         "Name[de]=Betrachter\n"
                                         "Name[de_AT]=Anzeiger\n"
                                         "Name[sr@latin]=Pregled\n"
                                         "Name=Second name is ignored\n"
                                         "stray line\n"
                                         "\n"
                                         "[Desktop Action New]\n"
                                         "Exec=viewer --new\n",
                                         &problems);
    EXPECT_EQ(problems, "malformed line 9");
    EXPECT_EQ(e.groupNames(), (std::vector<std::string>{"Desktop Entry", "Desktop Action New"}));
    EXPECT_EQ(e.string("Name"), "Viewer");
    EXPECT_EQ(e.string("Exec"), "");
    EXPECT_EQ(e.string("Exec", "Desktop Action New"), "viewer --new");
    const std::map<std::string, std::string> byLocale = {
        {"de_DE.UTF-8", "Betrachter"}, {"de_AT.UTF-8", "Anzeiger"}, {"de_AT@euro", "Anzeiger"},
        {"sr_RS@latin", "Pregled"},    {"fr_FR", "Viewer"},         {"", "Viewer"},
    };
    for (const auto& [locale, name] : byLocale)
        EXPECT_EQ(e.localeString("Name", locale), name) << locale;
}

TEST(DesktopEntry, StringEscapesAndLists) {
    struct Case {
        const char* raw;
        const char* text;
    };
    const Case strings[] = {
        {R"(a\sb)", "a b"},     {R"(line\nnext)", "line\nnext"},     {R"(tab\there)", "tab\there"},
        {R"(cr\rx)", "cr\rx"},  {R"(back\\slash)", R"(back\slash)"}, {R"(keep\x)", R"(keep\x)"},
        {R"(end\)", R"(end\)"},
    };
    for (const Case& c : strings)
        EXPECT_EQ(unescapeDesktopString(c.raw), c.text) << c.raw;
    for (const char* text : {" lead", "a\\b", "two\nlines", "\ttab", "plain"})
        EXPECT_EQ(unescapeDesktopString(escapeDesktopString(text)), text) << text;

    DesktopEntry e = DesktopEntry::parse("[Desktop Entry]\n"
                                         "MimeType=text/plain;image/png;\n"
                                         "Keywords=a\\;b;c\\\\;d;;e\n");
    EXPECT_EQ(e.strings("MimeType"), (std::vector<std::string>{"text/plain", "image/png"}));
    EXPECT_EQ(e.strings("Keywords"), (std::vector<std::string>{"a;b", "c\\", "d", "", "e"}));
    EXPECT_TRUE(e.strings("Missing").empty());
}

TEST(DesktopEntry, ABrokenGroupLineEndsTheGroupAbove) {
    // GLib's key-file reader refuses a file with any of the broken lines whole ("Key file contains
    // line “[B” which is not a key-value pair, group, or comment") and reads the good ones as
    // groups. Here the rest of the file stays readable, but nothing below a broken line joins the
    // group above it.
    struct Case {
        const char* line;
        bool isGroup;
    };
    const Case cases[] = {
        {"[B", false},      {"[B]x", false},   {"[]", false},   {"[B[c]]", false},
        {"[B] # c", false}, {"  [B]  ", true}, {"[B]\t", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string problems;
        const DesktopEntry e =
            DesktopEntry::parse(std::string("[A]\nX=1\n") + c.line + "\nY=2\n# note\n[C]\nZ=3\n", &problems);
        EXPECT_EQ(e.keys("A"), std::vector<std::string>{"X"});
        EXPECT_EQ(e.string("Z", "C"), "3");
        if (c.isGroup) {
            EXPECT_EQ(e.string("Y", "B"), "2");
            EXPECT_EQ(problems, "");
        } else {
            EXPECT_EQ(e.groupNames(), (std::vector<std::string>{"A", "C"}));
            EXPECT_EQ(problems, "malformed line 3");
        }
    }
}

TEST(DesktopEntry, BooleansReadAsGLibReadsThem) {
    // The values and what GLib's g_key_file_get_boolean gives for them (python3-gi, GLib 2.74):
    // true, false, or an error ("a value that cannot be interpreted").
    enum Result { True, False, Error };
    const std::pair<const char*, Result> cases[] = {
        {"true", True}, {"1", True},     {"false", False}, {"0", False},    {"true ", True},
        {"1\t", True},  {"True", Error}, {"yes", Error},   {"tRue", Error}, {"", Error},
        {"2", Error},   {"01", Error},   {"truex", Error},
    };
    for (const auto& [value, result] : cases) {
        SCOPED_TRACE(std::string("\"") + value + "\"");
        const DesktopEntry e = DesktopEntry::parse(std::string("[Desktop Entry]\nHidden=") + value + "\n");
        std::string error = "stale";
        EXPECT_EQ(e.boolean("Hidden", DesktopEntry::kMainGroup, &error), result == True);
        EXPECT_EQ(error.empty(), result != Error) << error;
    }
    std::string error = "stale";
    EXPECT_FALSE(DesktopEntry().boolean("Hidden", DesktopEntry::kMainGroup, &error));
    EXPECT_EQ(error, "");
}

TEST(DesktopEntry, WrittenTextReadsBackTheSame) {
    DesktopEntry e;
    e.setString("Name", " Leading blank and \\ backslash");
    e.setString("Comment", "two\nlines");
    e.setRaw("MimeType", "text/plain;");
    e.setString("Exec", "run", "Desktop Action Go");
    e.setString("Name", "Replaced keeps its place");
    DesktopEntry back = DesktopEntry::parse(e.text());
    EXPECT_EQ(back.keys("Desktop Entry"), (std::vector<std::string>{"Name", "Comment", "MimeType"}));
    EXPECT_EQ(back.string("Name"), "Replaced keeps its place");
    EXPECT_EQ(back.string("Comment"), "two\nlines");
    EXPECT_EQ(back.string("Exec", "Desktop Action Go"), "run");
    e.remove("Comment");
    EXPECT_EQ(e.rawValue("Comment"), nullptr);
}

TEST(DesktopEntry, AValueEndingInCarriageReturnKeepsItWrittenAndRead) {
    // Read from a file with CR LF line ends, a value may end in a CR of its own; written back, that
    // CR must not become part of the line end. A backslash before it stays one backslash.
    struct Case {
        const char* line;  // as read, CR LF at the end
        const char* value; // its string value
    };
    const Case cases[] = {
        {"K=a\r\r\n", "a\r"},       {"K=\r\r\n", "\r"},
        {"K=a\r\r\r\n", "a\r\r"},   {"K=a\\\r\r\n", "a\\\r"}, // a lone backslash before the CR
        {"K=a\\\\\r\r\n", "a\\\r"},                           // an escaped backslash before it
        {"K=x;y\r\r\n", "x;y\r"},                             // a list's last item
    };
    for (const auto& c : cases) {
        const DesktopEntry read = DesktopEntry::parse(std::string("[G]\r\n") + c.line);
        ASSERT_EQ(read.string("K", "G"), c.value) << c.line;
        const DesktopEntry back = DesktopEntry::parse(read.text());
        EXPECT_EQ(back.string("K", "G"), c.value) << c.line;
        EXPECT_EQ(back.strings("K", "G"), read.strings("K", "G")) << c.line;
        EXPECT_EQ(DesktopEntry::parse(back.text()).text(), back.text()) << c.line;
    }
}

TEST(ExecLine, SplitsByTheQuotingRules) {
    struct Case {
        const char* exec;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"prog  a\tb", {"prog", "a", "b"}},
        {R"("my prog" "a b" c)", {"my prog", "a b", "c"}},
        {R"(prog "say \"hi\"" "\$HOME" "\`x\`" "back\\slash")",
         {"prog", "say \"hi\"", "$HOME", "`x`", "back\\slash"}},
        {R"(prog "keep \x")", {"prog", "keep \\x"}},
        {R"(prog --opt="a b")", {"prog", "--opt=a b"}},
        {R"(prog "")", {"prog", ""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"stale"};
        EXPECT_TRUE(splitExecLine(c.exec, args)) << c.exec;
        EXPECT_EQ(args, c.arguments) << c.exec;
    }
    std::vector<std::string> args;
    std::string error;
    EXPECT_FALSE(splitExecLine(R"(prog "unclosed)", args, &error));
    EXPECT_TRUE(args.empty());
    EXPECT_NE(error.find("unclosed"), std::string::npos);
}

TEST(ExecLine, StringEscapesComeBeforeTheQuotingRule) {
    // Four backslashes in the file are one backslash in the argument.
    DesktopEntry e = DesktopEntry::parse("[Desktop Entry]\nExec=prog \"a\\\\\\\\b\" \\s%f\n");
    std::vector<std::string> args;
    ASSERT_TRUE(splitExecLine(e.string("Exec"), args));
    EXPECT_EQ(args, (std::vector<std::string>{"prog", "a\\b", "%f"}));
}

TEST(ExecLine, FieldCodesExpand) {
    const std::vector<std::string> two = {"/data/a b.txt", "/data/c.txt"};
    const ExecContext context{
        .icon = "viewer-icon", .name = "Betrachter", .entryPath = "/apps/viewer.desktop"};
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        Lines lines;
    };
    const Case cases[] = {
        {{"app", "%f"}, two, {{"app", "/data/a b.txt"}, {"app", "/data/c.txt"}}},
        {{"app", "%u"}, {"/one"}, {{"app", "/one"}}},
        {{"app", "%F", "--end"}, two, {{"app", "/data/a b.txt", "/data/c.txt", "--end"}}},
        {{"app", "%U"}, {}, {{"app"}}},
        {{"app", "%f"}, {}, {{"app"}}},
        {{"app", "--file=%f"}, {"/x"}, {{"app", "--file=/x"}}},
        {{"app", "-x%F"}, two, {{"app", "-x/data/a b.txt", "/data/c.txt"}}},
        {{"app", "-x%Fy"}, {}, {{"app", "-xy"}}},
        {{"app", "%i", "%c", "--entry=%k"},
         {},
         {{"app", "--icon", "viewer-icon", "Betrachter", "--entry=/apps/viewer.desktop"}}},
        {{"app", "100%%", "%%f"}, {"/x"}, {{"app", "100%", "%f", "/x"}}},
        {{"app", "%d", "%D", "%n", "%N", "%v", "%m", "%z", "keep", "%u"}, {"/x"}, {{"app", "keep", "/x"}}},
        // Without a file code the files still go in, one command line each with the file last:
        // GLib's launch of "rec --opt" and "rec --opt %i" with these two files ran exactly these.
        {{"app", "--no-files"},
         two,
         {{"app", "--no-files", "/data/a b.txt"}, {"app", "--no-files", "/data/c.txt"}}},
        {{"app", "%i"}, {"/x"}, {{"app", "--icon", "viewer-icon", "/x"}}},
        {{"app", "--no-files"}, {}, {{"app", "--no-files"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandExecLine(c.arguments, c.files, context), c.lines);
    // Every code takes files from one queue, so each file goes in once, whatever the line holds:
    // GLib's launch (gio launch, GLib 2.74) of a recording program with three files ran exactly
    // these command lines.
    const std::vector<std::string> three = {"/a", "/b", "/c"};
    const Case queued[] = {
        {{"rec", "%f", "%f"}, three, {{"rec", "/a", "/b"}, {"rec", "/c"}}},
        {{"rec", "%f", "%U"}, three, {{"rec", "/a", "/b", "/c"}}},
        {{"rec", "%U", "%f"}, three, {{"rec", "/a", "/b", "/c"}}},
        {{"rec", "--x=%f", "%f"}, three, {{"rec", "--x=/a", "/b"}, {"rec", "--x=/c"}}},
        {{"rec", "-x%F"}, three, {{"rec", "-x/a", "/b", "/c"}}},
        {{"rec", "%F", "%F"}, three, {{"rec", "/a", "/b", "/c"}}},
    };
    for (const Case& c : queued)
        EXPECT_EQ(expandExecLine(c.arguments, c.files, context), c.lines);
    // A line of many list codes and a file code, opened with many files, stays as long as its
    // files (it grew with their square before).
    std::vector<std::string> many(2000, "/f"), codes = {"rec", "%f"};
    codes.insert(codes.end(), 500, "%U");
    const Lines once = expandExecLine(codes, many, context);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once.front().size(), 1 + many.size());
    // Without an icon %i gives nothing.
    EXPECT_EQ(expandExecLine({"app", "%i"}, {}, {}), (Lines{{"app"}}));
    // A file name is never read again: no shell, no second expansion.
    const std::string nasty = "/tmp/$(rm -rf ~) `x` %f; \"q\" 'a'.txt";
    EXPECT_EQ(expandExecLine({"app", "%f"}, {nasty}), (Lines{{"app", nasty}}));
}

TEST(ExecLine, QuotedArgumentsReadBackAsWritten) {
    const std::vector<std::string> awkward = {
        "/opt/my app/run", "",      "plain",       "a b",   "say \"hi\"",
        "$HOME",           "`x`",   "back\\slash", "100%",  "%f",
        "tab\there",       "~user", "a;b|c&d",     "Grüße", "it's"};
    const std::string line = joinExecLine(awkward);
    EXPECT_EQ(line.substr(0, 18), "\"/opt/my app/run\" ");
    std::vector<std::string> back;
    ASSERT_TRUE(splitExecLine(line, back)) << line;
    ASSERT_EQ(back.size(), awkward.size()) << line;
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(unescapeExecPercent(back[i]), awkward[i]) << line;
    // Expanded as a command line, the literal "%f" stays text: the file comes in only at the end,
    // as for any line without a file code.
    std::vector<std::string> withFile = awkward;
    withFile.push_back("/file");
    EXPECT_EQ(expandExecLine(back, {"/file"}), (Lines{withFile}));
}

// A desktop with its own data and configuration folders, and a folder of programs in PATH.
struct DesktopFixture {
    TempTree tree;
    std::map<std::string, std::string> vars;
    EnvLookup env = [this](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
    DesktopFixture() {
        vars["XDG_DATA_HOME"] = tree.makeFolder("home/data");
        vars["XDG_CONFIG_HOME"] = tree.makeFolder("home/config");
        vars["XDG_DATA_DIRS"] = tree.makeFolder("sys") + ":relative/ignored";
        vars["XDG_CONFIG_DIRS"] = tree.makeFolder("etc");
        vars["HOME"] = tree.path("home");
        vars["PATH"] = tree.makeFolder("bin") + ":/usr/bin:/bin";
        for (const char* program :
             {"viewer", "sysviewer", "hidden", "sub", "editor", "handler", "sys", "paint"}) {
            tree.writeText(std::string("bin/") + program, "#!/bin/sh\n");
            tree.chmod(std::string("bin/") + program, 0755);
        }
    }
    void app(const std::string& where, const std::string& file, const std::string& body) {
        tree.writeText(where + "/applications/" + file, "[Desktop Entry]\nType=Application\n" + body);
    }
    std::vector<std::string> ids(const std::vector<const Application*>& apps) const {
        std::vector<std::string> out;
        for (const Application* a : apps)
            out.push_back(a->id);
        return out;
    }
};

std::string idOf(const Application* app) {
    return app ? app->id : std::string("none");
}

TEST(ApplicationCatalog, FindsInstalledApplicationsByTheirRules) {
    DesktopFixture f;
    f.vars["LANG"] = "de_DE.UTF-8";
    f.app("home/data", "viewer.desktop",
          "Name=Viewer\nName[de]=Betrachter\nIcon=viewer\nExec=viewer %U\nMimeType=image/png;text/plain;\n");
    f.app("sys", "viewer.desktop", "Name=System viewer\nExec=sysviewer %f\n");
    f.app("sys", "hidden.desktop", "Name=Hidden\nExec=hidden\n");
    f.app("home/data", "hidden.desktop", "Name=Deleted by the user\nExec=hidden\nHidden=true\n");
    f.app("sys", "hidden-one.desktop", "Name=Hidden too\nExec=hidden\nHidden=1\n");
    f.app("sys", "broken.desktop", "Name=Broken\nExec=\"unclosed %f\n");
    f.app("sys", "tryexec.desktop", "Name=Missing program\nTryExec=/nonexistent/program\nExec=sh\n");
    f.app("sys", "gone.desktop", "Name=Program gone\nExec=no-such-program %f\n");
    f.app("sys", "link.desktop", "Type=Link\nName=A link\nURL=http://example.org\n");
    f.app("sys", "kde/sub.desktop", "Name=In a subfolder\nExec=sub\nTryExec=\n");
    f.app("sys", "present.desktop", "Name=Present\nTryExec=sh\nExec=sh -c true\n");

    ApplicationCatalog catalog = ApplicationCatalog::load(f.env);
    std::vector<std::string> ids;
    for (const Application& a : catalog.applications())
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"viewer.desktop", "kde-sub.desktop", "present.desktop"}));
    const Application* viewer = catalog.byId("viewer.desktop");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->name, "Betrachter");
    EXPECT_EQ(viewer->icon, "viewer");
    EXPECT_EQ(viewer->exec, (std::vector<std::string>{"viewer", "%U"}));
    EXPECT_EQ(viewer->path, f.tree.path("home/data/applications/viewer.desktop"));
}

// The expected values are what GLib 2.74 gives for the same folders ("gio mime TYPE" with the
// XDG variables pointed at them, after update-desktop-database made the folders' mimeinfo.cache):
// its default application, and its registered applications with that default put in front.
TEST(ApplicationCatalog, DefaultsAndPreferenceFollowTheAssociationLists) {
    DesktopFixture f;
    f.tree.writeText("sys/mime/subclasses", "text/x-csrc text/plain\n");
    f.app("home/data", "editor.desktop", "Name=Editor\nExec=editor %f\nMimeType=text/plain;\n");
    f.app("home/data", "viewer.desktop", "Name=Viewer\nExec=viewer %f\nMimeType=text/plain;image/png;\n");
    f.app("home/data", "handler.desktop",
          "Name=Handler\nExec=handler %f\nMimeType=text/plain;\nNoDisplay=true\n");
    f.app("sys", "sysonly.desktop", "Name=Sys\nExec=sys %F\nMimeType=text/plain;\n");
    f.app("sys", "paint.desktop", "Name=Paint\nExec=paint %f\n");
    f.tree.writeText("home/config/mimeapps.list",
                     "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n"
                     "[Added Associations]\nimage/png=paint.desktop;\n"
                     "[Removed Associations]\ntext/plain=viewer.desktop;\n");
    f.tree.writeText("sys/applications/mimeapps.list",
                     "[Default Applications]\nimage/png=viewer.desktop;\n"
                     "[Added Associations]\ntext/plain=viewer.desktop;handler.desktop;\n");

    ApplicationCatalog catalog = ApplicationCatalog::load(f.env);
    // The first installed default; a type without an application of its own takes the one of
    // the type it derives from; any list's default comes before the user's added association.
    EXPECT_EQ(idOf(catalog.defaultFor("text/plain")), "editor.desktop");
    EXPECT_EQ(idOf(catalog.defaultFor("text/x-csrc")), "editor.desktop");
    EXPECT_EQ(idOf(catalog.defaultFor("image/png")), "viewer.desktop");
    EXPECT_EQ(idOf(catalog.defaultFor("application/x-nothing")), "none");
    // Removed by the user, added later by the distribution: stays removed. A handler that is not
    // shown in menus still opens its types.
    const std::vector<std::string> textApps{"editor.desktop", "handler.desktop", "sysonly.desktop"};
    EXPECT_EQ(f.ids(catalog.applicationsFor("text/plain")), textApps);
    EXPECT_EQ(f.ids(catalog.applicationsFor("text/x-csrc")), textApps);
    EXPECT_EQ(f.ids(catalog.applicationsFor("image/png")),
              (std::vector<std::string>{"viewer.desktop", "paint.desktop"}));

    // The current desktop's own list comes first, for defaults only.
    f.vars["XDG_CURRENT_DESKTOP"] = "X-Test:KDE";
    f.tree.writeText("home/config/kde-mimeapps.list", "[Default Applications]\ntext/plain=sysonly.desktop;\n"
                                                      "[Added Associations]\nimage/png=editor.desktop;\n");
    ApplicationCatalog kde = ApplicationCatalog::load(f.env);
    EXPECT_EQ(idOf(kde.defaultFor("text/plain")), "sysonly.desktop");
    EXPECT_EQ(f.ids(kde.applicationsFor("text/plain")),
              (std::vector<std::string>{"sysonly.desktop", "editor.desktop", "handler.desktop"}));
    EXPECT_EQ(f.ids(kde.applicationsFor("image/png")),
              (std::vector<std::string>{"viewer.desktop", "paint.desktop"}));
}

TEST(ApplicationCatalog, EveryTypeOpensWithWhatGLibChooses) {
    // Each case is a fault once seen here: a viewer that is not shown in menus, types its program
    // names by an alias, a program that is gone, a user's removal that must hold for the parent
    // type, a user's entry that masks the system's, the older defaults.list, the current
    // desktop's list adding associations (which only mimeapps.list may).
    DesktopFixture f;
    f.vars["XDG_CURRENT_DESKTOP"] = "X-Other:Test";
    f.tree.writeText("sys/mime/aliases", "image/x-icon image/vnd.microsoft.icon\ntext/x-tcl text/tcl\n");
    f.tree.writeText("sys/mime/subclasses", "text/tcl text/plain\ntext/x-csrc text/plain\n");
    const std::pair<const char*, const char*> systemApps[] = {
        {"pdfview", "MimeType=application/pdf;\nNoDisplay=true\n"},
        {"icons", "MimeType=image/x-icon;\n"},
        {"tcl", "MimeType=text/x-tcl;\n"},
        {"editor", "MimeType=text/plain;\n"},
        {"csrc", "MimeType=text/x-csrc;text/plain;\n"},
        {"a-hidden", "MimeType=text/plain;\nHidden=1\n"},
        {"masked", "MimeType=text/x-masked;\n"},
        {"aview", "MimeType=image/jpeg;image/png;image/gif;\n"},
        {"viewer", "MimeType=image/jpeg;\n"},
    };
    for (const auto& [name, keys] : systemApps)
        f.app("sys", std::string(name) + ".desktop", std::string("Name=") + name + "\nExec=sh %f\n" + keys);
    f.app("sys", "broken-exec.desktop", "Name=Gone\nExec=no-such-program %f\nMimeType=text/plain;\n");
    f.app("home/data", "masked.desktop", "Name=Mask\nExec=sh %f\nMimeType=text/x-other;\n");
    f.tree.writeText("sys/applications/defaults.list", "[Default Applications]\nimage/jpeg=viewer.desktop\n");
    f.tree.writeText("home/config/test-mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop\n"
                                                       "[Added Associations]\nimage/gif=viewer.desktop\n");
    f.tree.writeText("home/config/mimeapps.list", "[Removed Associations]\ntext/x-csrc=csrc.desktop\n");

    const ApplicationCatalog catalog = ApplicationCatalog::load(f.env);
    struct Case {
        const char* type;
        const char* byGLib;                        // gio mime: the default application
        std::vector<std::string> registeredByGLib; // gio mime: the registered applications
    };
    const Case cases[] = {
        {"application/pdf", "pdfview.desktop", {"pdfview.desktop"}},
        {"image/vnd.microsoft.icon", "icons.desktop", {"icons.desktop"}},
        {"image/x-icon", "icons.desktop", {"icons.desktop"}},
        {"text/tcl", "tcl.desktop", {"tcl.desktop", "csrc.desktop", "editor.desktop"}},
        {"text/x-tcl", "tcl.desktop", {"tcl.desktop", "csrc.desktop", "editor.desktop"}},
        {"text/plain", "csrc.desktop", {"csrc.desktop", "editor.desktop"}},
        {"text/x-csrc", "editor.desktop", {"editor.desktop"}},
        {"text/x-masked", "none", {}},
        {"text/x-other", "masked.desktop", {"masked.desktop"}},
        {"image/png", "viewer.desktop", {"aview.desktop"}},
        {"image/gif", "aview.desktop", {"aview.desktop"}},
        {"image/jpeg", "viewer.desktop", {"aview.desktop", "viewer.desktop"}},
        {"application/x-nothing", "none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(idOf(catalog.defaultFor(c.type)), c.byGLib);
        std::vector<std::string> offered = c.registeredByGLib;
        if (std::string(c.byGLib) != "none") {
            std::erase(offered, c.byGLib);
            offered.insert(offered.begin(), c.byGLib);
        }
        EXPECT_EQ(f.ids(catalog.applicationsFor(c.type)), offered);
    }
}

TEST(MimeTypeRelations, AliasesAndParentsAsTheSharedDatabaseNamesThem) {
    TempTree tree;
    tree.writeText("user/mime/aliases", "image/x-icon image/x-user-choice\n");
    tree.writeText("sys/mime/aliases", "# comment\nimage/x-icon image/vnd.microsoft.icon\r\n"
                                       "text/x-tcl text/tcl\nbroken-line\n");
    // One type with two parents, one of which has a parent of its own; a loop ends.
    tree.writeText("sys/mime/subclasses", "text/x-t text/x-p1\ntext/x-t text/x-p2\ntext/x-p1 text/x-q\n"
                                          "text/tcl text/plain\nloop/a loop/b\nloop/b loop/a\n");
    const MimeTypeRelations types = MimeTypeRelations::load({tree.path("user"), tree.path("sys")});
    EXPECT_EQ(types.canonical("image/x-icon"), "image/x-user-choice"); // the first folder's counts
    EXPECT_EQ(types.canonical("text/x-tcl"), "text/tcl");
    EXPECT_EQ(types.canonical("text/tcl"), "text/tcl");
    EXPECT_EQ(types.canonical("broken-line"), "broken-line");
    EXPECT_EQ(types.withAncestors("text/x-tcl"), (std::vector<std::string>{"text/tcl", "text/plain"}));
    // Nearest first, as GLib tries them: with an application for text/x-p2 and one for text/x-q,
    // gio mime text/x-t gives the one for text/x-p2.
    EXPECT_EQ(types.withAncestors("text/x-t"),
              (std::vector<std::string>{"text/x-t", "text/x-p1", "text/x-p2", "text/x-q"}));
    EXPECT_EQ(types.withAncestors("loop/a"), (std::vector<std::string>{"loop/a", "loop/b"}));
    // No parent the database does not name (GLib has no default for text/x-gcode-gx, which has none).
    EXPECT_EQ(types.withAncestors("text/x-unknown"), (std::vector<std::string>{"text/x-unknown"}));
}

TEST(ApplicationCatalog, FoldersFromTheEnvironment) {
    DesktopFixture f;
    f.vars.erase("XDG_DATA_HOME");
    f.vars["XDG_CONFIG_HOME"] = "relative/config";
    EXPECT_EQ(xdgDataHome(f.env), f.tree.path("home/.local/share"));
    EXPECT_EQ(xdgConfigHome(f.env), f.tree.path("home/.config"));
    EXPECT_EQ(xdgFolders(f.env, "XDG_DATA_DIRS", "/usr/share"),
              (std::vector<std::string>{f.tree.path("sys")}));
    EXPECT_EQ(xdgFolders(f.env, "UNSET_VARIABLE", "/usr/local/share/:/usr/share"),
              (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

} // namespace
