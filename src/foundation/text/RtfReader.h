#pragma once
// Reads rich text (RTF) into paragraphs of formatted runs for a viewer to show. Understood: groups,
// control words and symbols, paragraphs and line breaks, tabs, alignment, bold, italic, underline,
// strike-through, super- and subscript (also raised and lowered text), capitals, hidden text, font
// sizes, text and highlight colours from the colour table, Unicode escapes (\uN with their fallback
// skipped per \ucN, surrogate pairs joined), the common typographic symbols, and bytes (\'hh or
// plain) in the code page of their font's character set, else of \ansicpg, else of \ansi, \mac,
// \pc or \pca (double-byte pages included); in the symbol fonts OpenSymbol, Symbol and Wingdings
// their private-use codes (and the bytes of the last two) as the characters they stand for.
// Footnotes: the mark (\chftn) shows its number, the notes' texts follow the document, each
// starting a paragraph. Destinations that are no text (font table, style sheet, pictures,
// headers, field instructions, "\*" destinations the reader does not know, ...) are skipped, as is
// an object's data (its result is shown); \binN data are stepped over. What follows the document's
// closing brace is no part of it.
//
// The reader accepts any input: it never fails, unbalanced braces and a cut end are tolerated.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RtfColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const RtfColor&) const = default;
};

enum class RtfVerticalAlignment { Baseline, Superscript, Subscript };

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool allCaps = false;   // shown in capitals (\caps), the text keeps its case
    bool smallCaps = false; // \scaps
    RtfVerticalAlignment vertical = RtfVerticalAlignment::Baseline;
    int halfPoints = 24;                // font size in half points (\fsN); 24 = 12 pt
    std::optional<RtfColor> color;      // text colour; none: the viewer's default
    std::optional<RtfColor> background; // highlight; none: no highlight
    bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
    std::string text; // UTF-8; "\n" is a line break inside the paragraph, "\t" a tab
    RtfCharFormat format;
};

enum class RtfAlignment { Left, Center, Right, Justify };

struct RtfParagraph {
    RtfAlignment alignment = RtfAlignment::Left;
    std::vector<RtfRun> runs; // neighbouring runs differ in format
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs; // at least one
};

// True when the bytes start like rich text ("{\rtf").
bool looksLikeRtf(std::string_view bytes);

RtfDocument readRtf(std::string_view bytes);
