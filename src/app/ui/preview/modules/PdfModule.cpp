// The PDF viewer, a module of its own (app/ui/preview/PreviewModules.h): every page one below the
// other, fitted to the pane's width.
#include "app/ui/preview/PreviewModules.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <memory>

namespace {

class DocumentViewer final : public PdfViewer {
public:
    DocumentViewer(QWidget* parent, const QString& name) : m_view(new QPdfView(parent)) {
        m_view->setObjectName(QStringLiteral("pdfVorschau"));
        m_view->setAccessibleName(name);
        m_view->hide();
        m_view->setDocument(m_document.get());
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    }

    QWidget* view() override { return m_view; }

    Load load(const QByteArray& bytes, int& number) override {
        close();
        m_bytes.setData(bytes);
        m_bytes.open(QIODevice::ReadOnly);
        m_document->load(&m_bytes); // at once: every byte is there
        const QPdfDocument::Error e = m_document->error();
        number = static_cast<int>(e);
        if (e == QPdfDocument::Error::None) return Load::Ok;
        close();
        return e == QPdfDocument::Error::IncorrectPassword ? Load::Password : Load::Damaged;
    }

    void close() override {
        m_document->close();
        m_bytes.close();
        m_bytes.setData(QByteArray());
    }

private:
    QPdfView* m_view; // owned by its parent
    QBuffer m_bytes;  // the document reads its pages from here; it goes after the document
    // Not the view's child: a document closing as the view is taken down calls into it.
    std::unique_ptr<QPdfDocument> m_document = std::make_unique<QPdfDocument>();
};

} // namespace

extern "C" Q_DECL_EXPORT PdfViewer* quolmarMakePdfViewer(QWidget* parent, const QString& name) {
    return new DocumentViewer(parent, name);
}
