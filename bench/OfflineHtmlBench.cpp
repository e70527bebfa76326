// Shows hostile pages in the preview's rich-text view of web pages (the view root gets), offscreen,
// each in a child process of its own with a time limit: pages nested N levels deep in tables,
// lists, divs, blockquotes and inline elements, a page of many such nests side by side, flat pages
// of each kind of element the layout pays for in its own way (pictures and their sizes, floats,
// lists, preformatted lines, tall margins, lines and letters) up to a given size. For each it
// reports the cost the simplifier counted (in elements), the time the page took to be handed over
// (showPage), the longest time the event loop was held in the half second afterwards (the window
// cannot react for that long), the time a jump to the page's end takes (everything laid out at
// once), the laid-out height and the child's peak memory. A child that overruns the limit or
// crashes is reported as such.
//
//   quolmar_offline_html_bench [--limit SECONDS (default 20)] [--width PIXELS (default 600)]
//                              [--depth N] [--tables N] [--cost N] [KIND:N[:BYTES]...]
// Nests, N levels deep: table, ptable (in a paragraph), list, div, blockquote, inline (one nest);
// tables, ptables, lists, divs, blockquotes, inlines (nests side by side up to BYTES).
// Flat pages up to BYTES (4 MiB unless given): flat (paragraphs), deepflat (the same inside N
// divs), words (one paragraph), pre (lines of preformatted text), prelines (empty preformatted
// lines), preline (one preformatted line of words), items (one list), romanitems (one list counted
// in Roman numerals), nesteditems (items in a nest of N lists), rows (one table), cells (one row);
// pictures of N by N pixels (0: no size given): pictures (each in a line of its own), srcpictures
// (naming a file), csspictures (sized by a style), inlinepictures (among words in one paragraph),
// floats (to the left, by align), cssfloats (to the right, by a style); floattables (tables N pixels
// wide floated by a style), margins (paragraphs N pixels apart), sheetmargins (the same by a style sheet),
// lineheights (lines N pixels high), fontsizes (letters N pixels high).
// A KIND that starts with "/" is a file holding the page.
// With --depth, --tables or --cost the page is simplified with those limits (the others as the
// view has them) and handed to a plain rich-text browser: for finding the limits.
// Without cases: the nests at 10,000, 3,000 and 1,000 levels, the side-by-side ones at 4 MiB, a
// 50 MB flat page and the worst page found of each kind of element.
#include "app/ui/preview/OfflineHtmlView.h"
#include "foundation/text/HtmlSimplifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Nest {
    const char* open;
    const char* close;
};

Nest nestOf(const std::string& kind) {
    if (kind.starts_with("ptable")) return {"<p><table><tr><td>", "</td></tr></table></p>"};
    if (kind.starts_with("table")) return {"<table border=1><tr><td>", "</td></tr></table>"};
    if (kind.starts_with("list")) return {"<ul><li>", "</li></ul>"};
    if (kind.starts_with("div")) return {"<div style=\"margin-left:4px\">", "</div>"};
    if (kind.starts_with("blockquote")) return {"<blockquote>", "</blockquote>"};
    return {"<b><i>", "</i></b>"};
}

std::string nest(const Nest& n, long depth, const std::string& inner) {
    std::string page;
    page.reserve((std::strlen(n.open) + std::strlen(n.close)) * static_cast<std::size_t>(depth) +
                 inner.size());
    for (long i = 0; i < depth; ++i)
        page += n.open;
    page += inner;
    for (long i = 0; i < depth; ++i)
        page += n.close;
    return page;
}

// Fills the page up to `bytes` with `piece`, numbered.
void fill(std::string& page, long bytes, const std::string& before, const std::string& after) {
    for (long i = 0; static_cast<long>(page.size()) < bytes; ++i)
        page += before + std::to_string(i) + after;
}

std::string pageOf(const std::string& kind, long depth, long bytes) {
    std::string page = "<html><body>";
    if (kind.starts_with("/")) { // a page from a file
        std::ifstream in(kind, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    if (kind == "flat") {
        fill(page, bytes, "<p>Paragraph ", " with some words in it to lay out.</p>\n");
    } else if (kind == "deepflat") { // paragraphs inside a nest of divs
        for (long i = 0; i < depth; ++i)
            page += "<div style=\"margin-left:1px\">";
        fill(page, bytes, "<p>Paragraph ", " with some words in it to lay out.</p>\n");
    } else if (kind == "words") {
        fill(page, bytes, "word", " ");
    } else if (kind == "pre") {
        page += "<pre>";
        fill(page, bytes, "line ", " of preformatted text\n");
        page += "</pre>";
    } else if (kind == "prelines") {
        page += "<pre>";
        page.append(static_cast<std::size_t>(std::max<long>(bytes - 30, 0)), '\n');
        page += "</pre>";
    } else if (kind == "preline") {
        page += "<pre>";
        fill(page, bytes, "word", " ");
        page += "</pre>";
    } else if (kind == "items" || kind == "romanitems") {
        page += kind == "items" ? "<ul>" : "<ol style=\"list-style-type: upper-roman\">";
        fill(page, bytes, "<li>item ", "</li>");
        page += kind == "items" ? "</ul>" : "</ol>";
    } else if (kind == "nesteditems") {
        for (long i = 0; i < depth; ++i)
            page += "<ul><li>level";
        fill(page, bytes, "<li>item ", "</li>");
    } else if (kind.ends_with("pictures") || kind.ends_with("floats")) {
        const std::string size = std::to_string(depth);
        const std::string sized = depth > 0 ? " width=" + size + " height=" + size : "";
        if (kind == "pictures") fill(page, bytes, "<img" + sized + " alt=\"", "\">\n");
        if (kind == "srcpictures") fill(page, bytes, "<img" + sized + " src=\"picture", ".png\">\n");
        if (kind == "csspictures")
            fill(page, bytes, "<img style=\"width:" + size + "px;height:" + size + "px\" alt=\"", "\">\n");
        if (kind == "inlinepictures") fill(page, bytes, "<img" + sized + "> word ", " ");
        if (kind == "floats") fill(page, bytes, "<img align=left" + sized + "> float ", " ");
        if (kind == "cssfloats") fill(page, bytes, "<img style=\"float: right\"" + sized + "> float ", " ");
    } else if (kind == "floattables") {
        fill(page, bytes, "<table style=\"float: left\" width=" + std::to_string(depth) + "><tr><td>",
             "</td></tr></table>");
    } else if (kind == "margins") {
        fill(page, bytes, "<p style=\"margin-top:" + std::to_string(depth) + "px\">", "</p>");
    } else if (kind == "sheetmargins") {
        page += "<style>p { margin: " + std::to_string(depth) + "px }</style>";
        fill(page, bytes, "<p>", "</p>");
    } else if (kind == "lineheights") {
        fill(page, bytes, "<p style=\"line-height:" + std::to_string(depth) + "px\">line ", " of text</p>");
    } else if (kind == "fontsizes") {
        fill(page, bytes, "<p style=\"font-size:" + std::to_string(depth) + "px\">letters ", " in words</p>");
    } else if (kind == "rows") {
        page += "<table border=1>";
        fill(page, bytes, "<tr><td>row ", "</td><td>second cell</td></tr>");
        page += "</table>";
    } else if (kind == "cells") {
        page += "<table border=1><tr>";
        fill(page, bytes, "<td>", "</td>");
        page += "</tr></table>";
    } else if (kind.ends_with("s")) { // nests side by side
        const std::string one = nest(nestOf(kind), depth, "cell") + "\n";
        while (static_cast<long>(page.size()) < bytes)
            page += one;
    } else {
        page += nest(nestOf(kind), depth, "deepest");
    }
    return page + "</body></html>";
}

// Runs in the child: shows the page and writes "show longest total" in ms and the laid-out height in
// pixels to fd. With limits, the
// page is simplified with them and handed to a plain rich-text browser; without, the view does it
// with its own.
int measure(const std::string& page, int width, const HtmlLimits* limits, int fd) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    OfflineHtmlView offline;
    QTextBrowser plain;
    QTextBrowser& view = limits ? plain : offline;
    view.resize(width, 800);
    view.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    if (limits) {
        const SimplifiedHtml simple = simplifyHtml(page, *limits);
        view.setHtml(QString::fromStdString(simple.html));
    } else {
        offline.showPage(QByteArray::fromStdString(page), QStringLiteral("notice"));
    }
    const qint64 shown = clock.elapsed();

    // For half a second the loop turns at least every millisecond while it is free; a turn that
    // comes late shows how long the window was held (by the layout going on in steps).
    qint64 longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    tick.start();
    QTimer::singleShot(500, &app, &QApplication::quit);
    app.exec();
    longest = std::max(longest, gap.restart());
    // Then the jump to the end (Ctrl+End, the scroll bar dragged down): everything laid out at once.
    clock.restart();
    view.moveCursor(QTextCursor::End);
    view.ensureCursorVisible();
    view.viewport()->repaint();
    const qint64 toEnd = clock.elapsed();
    const auto height = static_cast<long>(view.document()->size().height());
    const std::string result = std::to_string(shown) + " " + std::to_string(longest) + " " +
                               std::to_string(toEnd) + " " + std::to_string(height) + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, result.data(), result.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int limit = 20, width = 600;
    HtmlLimits limits;
    bool ownLimits = false;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
            limit = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--depth") && i + 1 < argc)
            ownLimits = true, limits.maxDepth = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--tables") && i + 1 < argc)
            ownLimits = true, limits.maxTableDepth = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--cost") && i + 1 < argc)
            ownLimits = true, limits.maxCost = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--width") && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else
            cases.emplace_back(argv[i]);
    }
    if (cases.empty())
        cases = {"pictures:100000:880000",
                 "pictures:0",
                 "srcpictures:2000",
                 "inlinepictures:0",
                 "floats:20",
                 "cssfloats:20",
                 "floattables:600",
                 "items:0",
                 "romanitems:0",
                 "nesteditems:100",
                 "pre:0",
                 "prelines:0",
                 "preline:0",
                 "margins:9999",
                 "sheetmargins:9999",
                 "lineheights:9999",
                 "fontsizes:9999",
                 "table:10000",
                 "table:3000",
                 "table:1000",
                 "list:10000",
                 "div:10000",
                 "blockquote:10000",
                 "inline:10000",
                 "tables:64:4194304",
                 "lists:64:4194304",
                 "divs:64:4194304",
                 "blockquotes:64:4194304",
                 "flat:0:52428800"};
    std::printf("%-24s %8s %7s %4s %8s %8s %8s %9s %8s\n", "page", "bytes", "cost", "cut", "show ms",
                "held ms", "end ms", "height", "peak MB");
    for (const std::string& c : cases) {
        const std::size_t colon = c.find(':');
        const std::string kind = c.substr(0, colon);
        const std::string rest = colon == std::string::npos ? "" : c.substr(colon + 1);
        const long depth = std::atol(rest.c_str());
        const std::size_t second = rest.find(':');
        const long bytes = second == std::string::npos ? 4 << 20 : std::atol(rest.c_str() + second + 1);
        const std::string page = pageOf(kind, depth, bytes);
        const SimplifiedHtml simple = simplifyHtml(page, limits);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return 1;
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            ::alarm(static_cast<unsigned>(limit));
            ::_exit(measure(page, width, ownLimits ? &limits : nullptr, pipeFds[1]));
        }
        ::close(pipeFds[1]);
        char buffer[128] = {};
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
        ::close(pipeFds[0]);
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        long shown = -1, longest = -1, total = -1, height = -1;
        std::string outcome;
        if (n <= 0 || std::sscanf(buffer, "%ld %ld %ld %ld", &shown, &longest, &total, &height) != 4)
            shown = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            outcome = "over " + std::to_string(limit) + " s";
        else if (WIFSIGNALED(status))
            outcome = std::string("crashed: ") + strsignal(WTERMSIG(status));
        else
            outcome = "failed";
        std::printf("%-24s %8zu %7llu %4s ", c.c_str(), page.size(),
                    static_cast<unsigned long long>(simple.cost), simple.cut ? "cut" : "");
        if (shown >= 0)
            std::printf("%8ld %8ld %8ld %9ld %8ld\n", shown, longest, total, height, usage.ru_maxrss / 1024);
        else
            std::printf("%s (peak %ld MB)\n", outcome.c_str(), usage.ru_maxrss / 1024);
    }
    return 0;
}
