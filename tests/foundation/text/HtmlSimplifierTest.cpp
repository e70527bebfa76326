#include "foundation/text/HtmlSimplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::size_t count(const std::string& text, std::string_view piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The deepest nesting of start and end tags in the output, which must be well formed: every end
// tag closes the element opened last. -1 when it is not.
int depthOfWellFormed(const std::string& html) {
    std::vector<std::string> open;
    std::size_t deepest = 0;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const bool end = html[at + 1] == '/';
        const std::size_t from = at + (end ? 2 : 1);
        const std::string name = html.substr(from, html.find_first_of(" >", from) - from);
        if (end) {
            if (open.empty() || open.back() != name) return -1;
            open.pop_back();
        } else if (name != "br" && name != "hr" && name != "img") {
            open.push_back(name);
            deepest = std::max(deepest, open.size());
        }
    }
    return open.empty() ? static_cast<int>(deepest) : -1;
}

// Every tag written anew and closed; the rich-text engine's rules for where an element goes already
// applied; what it would show wrongly or hang on left out.
TEST(HtmlSimplifier, WritesEveryElementPlainAndClosed) {
    const struct {
        const char* page;
        const char* html;
    } cases[] = {
        {"<P CLASS=x Title='a \"b\"'>one<BR>two", "<p class=\"x\" title='a \"b\"'>one<br>two</p>"},
        {"<table><td>a<td>b</table>after", "<table><tr><td>a</td><td>b</td></tr></table>after"},
        {"<td>stray", "<table><tr><td>stray</td></tr></table>"},
        {"<table><tr><td>a<tr><td>b</table>", "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"},
        {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
        {"<p>a<p>b", "<p>a</p><p>b</p>"},
        {"<p><b>bold<p>plain", "<p><b>bold</b></p><p>plain</p>"},
        {"<div><p>a<div>b<p>c", "<div><p>a<div>b<p>c</p></div></p></div>"},
        {"<dl><dt>t<dd>d<dt>u</dl>", "<dl><dt>t<dd>d</dd></dt><dt>u</dt></dl>"},
        {"<div><span>a</div>b</span>c", "<div><span>a</span></div>bc"},
        {"<!-- <table> --><!DOCTYPE html><?xml x?>text", "text"},
        {"<script>if (a<b) x();</script><title>T</title><iframe><p>x</iframe>shown", "shown"},
        {"<style>p { margin: 123456789px }</style>", "<style>p { margin: 9999px }</style>"},
        {"<textarea><b>x</b></textarea>", "&lt;b>x&lt;/b>"},
        {"a < b <= c <3 </ x", "a &lt; b &lt;= c &lt;3 &lt;/ x"},
        {"<td width=100000000 bgcolor=#1234567 style='padding:0.123456 12345px'>x",
         "<table><tr><td width=\"9999\" bgcolor=\"#1234567\" style=\"padding:0.123456 9999px\">x</td></tr>"
         "</table>"},
        {"<nobr>kept</nobr><input value=x><t&#97;ble><x:y>z</x:y>", "kept<x:y>z</x:y>"},
        {"<div/>after<br/>", "<div></div>after<br>"},
        {"<td width=1e9 height=2.5E+7 title=.5e9>x",
         "<table><tr><td width=\"9999\" height=\"9999\" title=\"9999\">x</td></tr></table>"},
        {"<p style='margin-top:1.5e6px; margin-bottom:1e3px'>x",
         "<p style=\"margin-top:9999px; margin-bottom:1e3px\">x</p>"},
        {"x<table border=1", "x"},
        {"<b title=\"never closed>text", ""},
    };
    for (const auto& c : cases) {
        const SimplifiedHtml out = simplifyHtml(c.page);
        EXPECT_EQ(out.html, c.html) << c.page;
        EXPECT_FALSE(out.flattened || out.cut) << c.page;
    }
}

// Nests deeper than the limits are flattened: their text stays, the output is well formed, and a
// table never ends up inside more tables than allowed, however the page tries.
TEST(HtmlSimplifier, FlattensWhatNestsTooDeep) {
    const HtmlLimits limits;
    const struct {
        const char* what;
        std::string page;
        std::size_t tables;   // "<table" written
        std::size_t elements; // deepest nesting written
    } cases[] = {
        {"10,000 nested tables",
         repeated("<table><tr><td>", 10000) + "deepest" + repeated("</td></tr></table>", 10000),
         limits.maxTableDepth, 3 * limits.maxTableDepth},
        {"unclosed tables in paragraphs", repeated("<p><table><tr><td>", 3000) + "deepest",
         limits.maxTableDepth, 4 * limits.maxTableDepth + 1},
        {"tables in list items", repeated("<table><tr><td><ul><li>", 3000) + "deepest", limits.maxTableDepth,
         5 * limits.maxTableDepth},
        {"empty tables in the deepest cell",
         repeated("<table><tr><td>", limits.maxTableDepth) + "<table/><table />deepest", limits.maxTableDepth,
         3 * limits.maxTableDepth},
        {"10,000 nested lists", repeated("<ul><li>", 10000) + "deepest", 0, limits.maxDepth},
        {"10,000 nested divs", repeated("<div>", 10000) + "deepest" + repeated("</div>", 10000), 0,
         limits.maxDepth},
        {"10,000 blockquotes", repeated("<blockquote>", 10000) + "deepest", 0, limits.maxDepth},
        {"10,000 inline elements", repeated("<b><i>", 5000) + "deepest", 0, limits.maxDepth},
    };
    for (const auto& c : cases) {
        const SimplifiedHtml out = simplifyHtml(c.page);
        EXPECT_TRUE(out.flattened) << c.what;
        EXPECT_FALSE(out.cut) << c.what;
        EXPECT_EQ(count(out.html, "<table"), c.tables) << c.what;
        EXPECT_EQ(depthOfWellFormed(out.html), static_cast<int>(c.elements)) << c.what;
        EXPECT_EQ(count(out.html, "deepest"), 1u) << c.what;
    }
    // After a flattened nest the page goes on at its own level.
    const SimplifiedHtml after = simplifyHtml(repeated("<div>", 1000) + repeated("</div>", 1000) +
                                              "<table><tr><td>after</td></tr></table>");
    EXPECT_TRUE(after.html.ends_with("<table><tr><td>after</td></tr></table>")) << after.html.substr(0, 300);
}

// A large page is cut once its cost is spent; what stands is well formed and says so. Text without
// spaces gets places to break.
TEST(HtmlSimplifier, CutsWhatCostsTooMuch) {
    const struct {
        const char* what;
        std::string page;
    } cases[] = {
        {"50 MB of paragraphs",
         repeated("<p>A paragraph with some words in it to lay out.</p>\n", 1'000'000)},
        {"one list of 200,000 items", "<ul>" + repeated("<li>item", 200'000)},
        {"one table of 100,000 rows", "<table>" + repeated("<tr><td>a<td>b", 100'000)},
        {"4 MB of one word", std::string(4 << 20, 'x')},
        {"20,000 style rules for 2,000 paragraphs",
         "<style>" + repeated(".a p { color: red }", 20'000) + "</style>" + repeated("<p>x", 2'000)},
        {"2,000 paragraphs, then 20,000 style rules",
         repeated("<p>x", 2'000) + "<style>" + repeated(".a p { color: red }", 20'000) + "</style>"},
        {"4 MB of opening tags, then of unmatched end tags",
         repeated("<b>", 1 << 20) + repeated("</i>", 1 << 20)},
    };
    for (const auto& c : cases) {
        const SimplifiedHtml out = simplifyHtml(c.page);
        EXPECT_TRUE(out.cut) << c.what;
        EXPECT_GE(depthOfWellFormed(out.html), 0) << c.what;
        EXPECT_LT(out.html.size(), 2u << 20) << c.what;
    }
    // A zero-width space every 1000 bytes of a word longer than any a reader reads, and none in a
    // word that long or shorter.
    EXPECT_EQ(count(simplifyHtml(std::string(10'000, 'x')).html, "\xE2\x80\x8B"), 9u);
    EXPECT_EQ(count(simplifyHtml(repeated("Important", 111)).html, "\xE2\x80\x8B"), 0u);
    // Not inside a character or an entity.
    const std::string ruble = simplifyHtml(repeated("\xD0\xB6", 600) + repeated("&amp;", 300)).html;
    EXPECT_EQ(ruble.find("\xD0\xE2"), std::string::npos);
    EXPECT_EQ(count(ruble, "&amp;"), 300u);
}

// A minified style sheet (no blank in hundreds of bytes) is written as it stands: a break put into
// a rule loses it. The words after it stay whole too.
TEST(HtmlSimplifier, WritesStyleSheetsAndWordsWhole) {
    const std::string sheet =
        repeated(".x{margin:0;padding:0}", 22) + ".note{color:#c00000;font-weight:bold}";
    const SimplifiedHtml out =
        simplifyHtml("<style>" + sheet + "</style><p class=note>" + repeated("Important", 30) + "</p>");
    EXPECT_FALSE(out.cut);
    EXPECT_NE(out.html.find("<style>" + sheet + "</style>"), std::string::npos) << out.html;
    EXPECT_EQ(out.html.find("\xE2\x80\x8B"), std::string::npos) << out.html;
}

// A picture is written at the size the engine lays it out, made smaller as a whole to fit 2048
// pixels: the preview shows a one-pixel picture in its place, so one side given makes it square.
TEST(HtmlSimplifier, FitsPicturesToTheLargestSize) {
    const struct {
        const char* page;
        const char* html;
    } cases[] = {
        {"<img width=100000 height=100000>", "<img width=\"2048\" height=\"2048\">"},
        {"<IMG SRC=a.png WIDTH=100000 HEIGHT=50000 ALT=x>",
         "<img src=\"a.png\" alt=\"x\" width=\"2048\" height=\"1024\">"},
        {"<img height=1e6>", "<img width=\"2048\" height=\"2048\">"},
        {"<img width=1.5e3>", "<img width=\"1500\" height=\"1500\">"},
        {"<img width=' +300 ' height=200>", "<img width=\"300\" height=\"200\">"},
        {"<img width=0 height=9999999>", "<img width=\"0\" height=\"2048\">"},
        {"<img width=640 height=480>", "<img width=\"640\" height=\"480\">"},
        {"<img width=50% height=20px>", "<img>"},
        {"<img>", "<img>"},
    };
    for (const auto& c : cases) {
        const SimplifiedHtml out = simplifyHtml(c.page);
        EXPECT_EQ(out.html, c.html) << c.page;
        EXPECT_FALSE(out.flattened || out.cut) << c.page;
    }
}

// What the layout pays for beyond an element is counted: a picture by its height and by the text
// and pictures before it in its paragraph, a float by the floats before it, a block by the room
// its style and the style sheets give it, text by the height of its letters and lines, a line end
// kept in preformatted text as a paragraph. Each of these pages is cut where its cost is spent,
// far sooner than were its elements counted as ordinary ones.
TEST(HtmlSimplifier, CountsWhatTheLayoutPaysFor) {
    const HtmlLimits limits;
    const std::string words = repeated("word ", 20'000);
    const struct {
        const char* what;
        std::string page;
        std::string_view piece; // counted in what is written
        std::size_t most;
    } cases[] = {
        {"20,000 pictures of 100,000 pixels", repeated("<img width=100000 height=100000>\n", 20'000), "<img",
         limits.maxCost * 64 / 2048},
        {"pictures after 100 KB of words in their paragraph", "<p>" + words + repeated("<img>", 2'000),
         "<img", limits.maxCost * 64 * 4 / words.size()},
        {"10,000 paragraphs 9,999 pixels apart", repeated("<p style='margin-top:9999px'>x</p>", 10'000), "<p",
         limits.maxCost * 64 / 9999},
        {"the same by a style sheet",
         "<style>p { margin-top: 9999px }</style>" + repeated("<p>x</p>", 10'000), "<p",
         limits.maxCost * 64 / 9999},
        {"margins in letters of 9,999 pixels",
         "<style>p { margin-top: 100em }</style>" + repeated("<p style='font-size:9999px'></p>", 1'000), "<p",
         limits.maxCost * 64 / (100 * 9999)},
        {"lines 9,999 pixels high", "<p style='line-height:9999px'>" + repeated(words, 10), "word",
         limits.maxCost * 64 * 300 / 9999 / 16 / 5},
        {"letters 9,999 pixels high", "<p style='font: bold 9999px serif'>" + words, "word", 2},
        {"1,000,000 preformatted line ends", "<pre>" + std::string(1'000'000, '\n'), "\n", limits.maxCost},
        {"line ends kept by a style sheet",
         "<style>p { white-space: pre-wrap }</style><p>" + repeated("x\n", 1'000'000), "\n", limits.maxCost},
        {"10,000 floating tables", repeated("<table style='float:left'><tr><td>x</td></tr></table>", 10'000),
         "<table", 290},
        {"10,000 tables floated by a style sheet",
         "<style>table { float: right }</style>" + repeated("<table><tr><td>x</td></tr></table>", 10'000),
         "<table", 290},
        {"10,000 floating pictures", repeated("<p><img align=right width=20 height=20>x</p>", 10'000), "<img",
         2'800},
    };
    for (const auto& c : cases) {
        const SimplifiedHtml out = simplifyHtml(c.page);
        EXPECT_TRUE(out.cut) << c.what;
        EXPECT_LE(out.cost, limits.maxCost) << c.what;
        EXPECT_LE(count(out.html, c.piece), c.most) << c.what;
        EXPECT_GE(depthOfWellFormed(out.html), 0) << c.what;
    }
}

// The style sheets of an ordinary page (letters of up to 32 pixels, lines of one and a half, margins
// in letters, floating pictures) do not make it cost much more: all of it is shown. A style sheet
// counts for what follows it only, as the engine applies it.
TEST(HtmlSimplifier, AnOrdinaryPageIsShownWhole) {
    const std::string sheet =
        "<style>body { font: 16px/1.5 sans-serif } h1 { font-size: 32px; margin: 0.67em 0 }"
        " p { margin: 0 0 1em } img { float: left; margin: 0 1em 1em 0 }"
        " td { padding: 4px 8px; border: 1px solid #ccc }</style>";
    const std::string body =
        "<h1>Title</h1>" +
        repeated("<p><img src=a.png width=120 height=90>A paragraph with some words in it, "
                 "<b>bold</b> and <a href=x>linked</a>.</p>",
                 500) +
        "<table>" + repeated("<tr><td>cell<td>cell", 200) + "</table>";
    const SimplifiedHtml plain = simplifyHtml(body);
    const SimplifiedHtml styled = simplifyHtml(sheet + body);
    EXPECT_FALSE(plain.cut || styled.cut);
    EXPECT_LT(styled.cost, 2 * plain.cost);
    const SimplifiedHtml sheetAfter =
        simplifyHtml(body + "<style>p { margin: 9999px; font-size: 9999px }</style>");
    EXPECT_FALSE(sheetAfter.cut);
    EXPECT_LT(sheetAfter.cost, 2 * plain.cost);
}

} // namespace
