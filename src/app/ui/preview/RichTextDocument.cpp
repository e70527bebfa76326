/*
 * Converts a parsed rich-text document into a QTextDocument. Each paragraph becomes one text block
 * with its alignment, and each run is inserted as text carrying a character format built from the
 * run's weight, slant, lines, caps, vertical position, size and optional colours. The whole fill
 * is one edit block, so it counts as one undo step.
 */
#include "app/ui/preview/RichTextDocument.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QColor qColor(const RtfColor& c) {
    return QColor(c.red, c.green, c.blue);
}

Qt::Alignment qAlignment(RtfAlignment a) {
    switch (a) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    // Left, and any value outside the listed cases, falls back to left alignment.
    return Qt::AlignLeft;
}

QTextCharFormat qFormat(const RtfCharFormat& f) {
    QTextCharFormat q;
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    q.setFontUnderline(f.underline);
    q.setFontStrikeOut(f.strike);
    // All caps wins when both allCaps and smallCaps are set.
    q.setFontCapitalization(f.allCaps     ? QFont::AllUppercase
                            : f.smallCaps ? QFont::SmallCaps
                                          : QFont::MixedCase);
    q.setVerticalAlignment(f.vertical == RtfVerticalAlignment::Superscript ? QTextCharFormat::AlignSuperScript
                           : f.vertical == RtfVerticalAlignment::Subscript ? QTextCharFormat::AlignSubScript
                                                                           : QTextCharFormat::AlignNormal);
    // The size is kept in half points, so 24 gives 12.0 pt and 21 gives 10.5 pt.
    q.setFontPointSize(f.halfPoints / 2.0);
    // Colours are set only when present, so a run without them keeps the document's default
    // foreground and background.
    if (f.color) q.setForeground(qColor(*f.color));
    if (f.background) q.setBackground(qColor(*f.background));
    return q;
}

} // namespace

void fillTextDocument(QTextDocument& document, const RtfDocument& rtf) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    bool first = true;
    for (const RtfParagraph& p : rtf.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(qAlignment(p.alignment));
        // The cleared document already holds one empty block; the first paragraph takes it over
        // instead of inserting another, so no empty line appears at the top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RtfRun& r : p.runs) {
            // A line break inside the paragraph is the document's line separator.
            QString text = QString::fromStdString(r.text);
            // A plain newline given to insertText would start a new block; the line separator
            // keeps the break inside the current paragraph and its block format.
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            cursor.insertText(text, qFormat(r.format));
        }
    }
    cursor.endEditBlock();
}
