// The PDF viewer, a module of its own (app/ui/preview/PreviewModules.h): every page one below the
// other, fitted to the pane's width.
#include "app/ui/preview/PreviewModules.h"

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

    Load load(const QString& path, int& number) override {
        const QPdfDocument::Error e = m_document->load(path);
        number = static_cast<int>(e);
        if (e == QPdfDocument::Error::None) return Load::Ok;
        m_document->close();
        return e == QPdfDocument::Error::IncorrectPassword ? Load::Password : Load::Damaged;
    }

    void close() override { m_document->close(); }

private:
    QPdfView* m_view; // owned by its parent
    // Not the view's child: a document closing as the view is taken down calls into it.
    std::unique_ptr<QPdfDocument> m_document = std::make_unique<QPdfDocument>();
};

} // namespace

extern "C" Q_DECL_EXPORT PdfViewer* quolmarMakePdfViewer(QWidget* parent, const QString& name) {
    return new DocumentViewer(parent, name);
}
