#pragma once
// The preview's web page where the web engine may not run: Qt's rich-text browser showing the
// page's own HTML. It runs no scripts (the rich-text engine has none) and loads nothing: every
// picture, style sheet or other resource the page names, on this computer or on the network, is
// refused (a picture keeps an empty place), and a click on a link goes nowhere. The page is
// simplified first (foundation/text/HtmlSimplifier), so that no page, however deep or large, can
// crash the window or hold it for long: what was left out is said above the page. A page is laid
// out at least as wide as the simplifier counted its lines for; a narrower view scrolls sideways.
#include <QTextBrowser>

class OfflineHtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit OfflineHtmlView(QWidget* parent = nullptr);

    // Shows the page from its bytes (decoded by their byte-order mark or the page's charset, else
    // UTF-8), with the notice as a paragraph of its own above it, and below it a line for each way
    // the page was simplified (flattened, cut).
    void showPage(const QByteArray& html, const QString& notice);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    void keepLayoutWidth();
};
