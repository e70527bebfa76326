#include "app/ui/preview/OfflineHtmlView.h"

#include "foundation/settings/Translation.h"
#include "foundation/text/HtmlSimplifier.h"

#include <QImage>
#include <QResizeEvent>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Returned for every picture the page names. An empty answer is not enough: the rich-text engine
// then reads a picture straight from the file of that name itself.
QImage refusedPicture() {
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

// The document side of the refusal: the rich-text engine asks the document for what a page
// names, and the document's own loader would read local files.
class RefusingDocument : public QTextDocument {
public:
    explicit RefusingDocument(QObject* parent) : QTextDocument(parent) {
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

protected:
    QVariant loadResource(int type, const QUrl&) override {
        return type == QTextDocument::ImageResource ? QVariant(refusedPicture()) : QVariant();
    }
};

} // namespace

OfflineHtmlView::OfflineHtmlView(QWidget* parent) : QTextBrowser(parent) {
    setDocument(new RefusingDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // Pages bring their colours for a white page, whatever the theme.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setLineWrapColumnOrWidth(static_cast<int>(HtmlLimits{}.narrowestWidth)); // when the view is narrower
    keepLayoutWidth();
}

// Chooses the width pages are laid out in for the view's size, before the view lays it out anew.
void OfflineHtmlView::keepLayoutWidth() {
    const bool wide = viewport()->width() >= lineWrapColumnOrWidth();
    setLineWrapMode(wide ? QTextEdit::WidgetWidth : QTextEdit::FixedPixelWidth);
}

void OfflineHtmlView::resizeEvent(QResizeEvent* event) {
    keepLayoutWidth(); // the viewport has its new size already
    QTextBrowser::resizeEvent(event);
}

void OfflineHtmlView::showPage(const QByteArray& html, const QString& givenNotice) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    const QByteArray utf8 = QString(decoder.decode(html)).toUtf8();
    const SimplifiedHtml page =
        simplifyHtml(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    QStringList notice;
    if (!givenNotice.isEmpty()) notice += givenNotice.split(QLatin1Char('\n'));
    const auto addLine = [&](const std::string& line) { notice += QString::fromStdString(line); };
    const HtmlLimits limits;
    if (page.flattened)
        addLine(TL(5210,
                   "[Die Seite ist tiefer verschachtelt als %1 Ebenen (Tabellen: %2); tiefere Ebenen "
                   "werden ohne ihre Gestaltung gezeigt.]",
                   {limits.maxDepth, limits.maxTableDepth}));
    if (page.cut)
        addLine(TL(5211, "[Die Seite ist für die vereinfachte Ansicht zu umfangreich; angezeigt wird nur ihr "
                         "Anfang.]"));
    // The notice goes in with the page: an edit after it would end the layout that goes on in
    // steps where it stands, and the rest of a long page would never be laid out.
    QString shown;
    for (const QString& line : notice)
        shown += QStringLiteral("<div style=\"margin:0; color:#808080\">") + line.toHtmlEscaped() +
                 QStringLiteral("</div>");
    setHtml(shown + QString::fromUtf8(page.html.data(), static_cast<qsizetype>(page.html.size())));
    moveCursor(QTextCursor::Start);
}

QVariant OfflineHtmlView::loadResource(int type, const QUrl&) {
    return type == QTextDocument::ImageResource ? QVariant(refusedPicture()) : QVariant();
}

void OfflineHtmlView::doSetSource(const QUrl&, QTextDocument::ResourceType) {
    // No navigation: the page on display stays.
}
