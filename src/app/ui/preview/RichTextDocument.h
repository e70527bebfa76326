#pragma once
// Turns the paragraphs and runs of the rich-text reader into the text viewer's document.
#include "foundation/text/RtfReader.h"

class QTextDocument;

// Replaces the document's content. Runs without a colour keep the viewer's text colour; the
// document's default font gives the family.
void fillTextDocument(QTextDocument& document, const RtfDocument& rtf);
