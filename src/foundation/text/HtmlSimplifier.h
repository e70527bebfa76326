#pragma once
// Rewrites a web page into plain, well-formed HTML that the rich-text engine of the preview lays
// out in bounded time. That engine nests whatever a page nests: its layout of tables in tables
// doubles in time with every level and overflows the stack at a few thousand, its time at every
// element grows with the depth, in a list with the items before, at a picture with what stands
// before it in its paragraph, at a float with the floats before, in a word with the word's length;
// and its layout does not end once the page is taller than 8,388,607 pixels. So:
// - every tag is written anew in one plain form (lower-case name, attribute values in quotes),
//   every element is closed by an end tag of its own, and the engine's own rules for where an
//   element goes (a cell into a row, a row into a table, a paragraph out of a paragraph, ...) are
//   applied here already, so the engine builds the very tree that is counted here;
// - elements deeper than maxDepth, tables inside maxTableDepth tables and everything inside such
//   an element are left out; their text stays where it stands (the page is "flattened");
// - once the page's cost (below) would pass maxCost, the rest is left out (the page is "cut");
// - comments, declarations, scripts, titles and frames are left out; a style sheet stays;
// - a run of more than 100 bytes without a space gets a zero-width space; numbers in attributes
//   and style sheets are kept to four digits before the point, also those with an exponent
//   (longer lengths hang the engine's table layout); a line that must not break ("nobr") may;
// - a picture is written with the size the engine gives its place (the preview shows none), made
//   smaller as a whole to fit 2048 pixels.
// The text between tags is kept as it is (its entities too); a "<" that starts no tag is written
// "&lt;". The page may hold any bytes; it is read as UTF-8 or another ASCII-compatible encoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The limits, measured with bench/offline-html-bench.sh (busy 8-core machine): a page at the cost
// limit takes 0.1 to 0.7 s to be shown, whatever it is made of, is laid out less than 4 million
// pixels high, and nests up to 256 levels deep add little to that. A single nest of 8 tables takes
// 6 ms, and every further level doubles that (16: 0.7 s; 32: more than 15 s; 3,000: a stack
// overflow).
struct HtmlLimits {
    std::size_t maxDepth = 128;    // elements open at once
    std::size_t maxTableDepth = 8; // tables open at once
    std::size_t maxCost = 60'000;  // see simplifyHtml
    // The narrowest width in pixels the page is laid out in (a narrower view scrolls sideways): the
    // lines its text takes are counted for it.
    std::size_t narrowestWidth = 300;
};

struct SimplifiedHtml {
    std::string html;
    bool flattened = false; // elements were left out for their depth
    bool cut = false;       // the page's end was left out for its cost
    std::uint64_t cost = 0; // what the page written costs (see simplifyHtml), in elements
};

// The cost of a page: an element costs 1 outside tables and 4 * 2^n inside n tables (a table
// counts itself, a cell as many times as the columns it spans); a list item 1/64 more for each item
// before it in its list; a picture 4 more, and 1/32 for each picture and 1/256 for each byte of
// text before it in its paragraph; a floating picture 1/64 more for each float before it, a
// floating table 1/128 for each of the square of the floats before it; every element 1/50 more for
// each style rule (a style sheet pays for the elements before it); a byte of text or of an
// attribute 6/64 of an element where it stands. The height a piece is laid out in costs 1/64 for
// each pixel where that is more: a block's margins and line, a line break's line, a picture's
// height, a byte's share of its lines in narrowestWidth (by the size of its letters and lines), a
// line end kept in preformatted text a paragraph. A style sheet counts for every element after it
// (the engine applies it to those only).
SimplifiedHtml simplifyHtml(std::string_view page, const HtmlLimits& limits = {});
