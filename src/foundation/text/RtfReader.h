#pragma once
// Reads rich text (RTF) into paragraphs of formatted runs for a viewer to show. Understood: groups,
// control words and symbols, paragraphs and line breaks, tabs, alignment, bold, italic, underline,
// strike-through, font sizes, text and highlight colours from the colour table, Unicode escapes
// (\uN with their fallback skipped per \ucN), \'hh bytes (Windows-1252) and the common
// typographic symbols. Destinations that are no text (font table, style sheet, pictures, objects,
// headers, "\*" destinations, ...) are skipped; \binN data is stepped over.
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

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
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
