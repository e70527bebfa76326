#pragma once
// The web view of the preview pane ("WebBrowser1"): made on first use only. Where the web engine
// can run inside its sandbox it is the web engine (heavy: a browser process of its own, and a
// module opened only then, app/ui/preview/PreviewModules.h), showing
// local files without JavaScript, plug-ins or loads from the network, in a profile that keeps
// nothing on disk; a page cannot send it elsewhere (a meta refresh or a link is not followed). Everywhere
// else (root, a sandbox switched off) the web engine is never started and the page's HTML is shown by Qt's
// rich-text browser, which loads nothing (OfflineHtmlView.h).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// What shows a web page in the preview pane.
enum class PageRenderer {
    WebEngine, // the web engine, inside its sandbox
    RichText,  // Qt's rich-text browser: no scripts, nothing loaded
    None,      // no web engine in this build: pages are not shown
};

// The process facts the choice rests on.
struct SandboxFacts {
    bool root = false;              // the real or the effective user is root
    bool disableSandboxSet = false; // QTWEBENGINE_DISABLE_SANDBOX is set, to any value
    QByteArray chromiumFlags;       // QTWEBENGINE_CHROMIUM_FLAGS
    QStringList arguments;          // the program's command line
    bool webEngineBuilt = false;
};

// The web engine only where it keeps its sandbox: never for root (the engine's sandbox does not
// start for root, and the engine refuses root without it), never when the environment or the
// command line switches the sandbox off ("--no-sandbox", "--single-process" or
// "--disable-seccomp-filter-sandbox", with one dash or two). There the rich-text browser.
PageRenderer pageRendererFor(const SandboxFacts& facts);
// The facts of this process.
SandboxFacts sandboxFactsOfProcess();

class OfflineHtmlView;
class WebEngineViewer;

class WebPreview : public QObject {
    Q_OBJECT
public:
    explicit WebPreview(QObject* parent = nullptr);
    ~WebPreview() override;

    // Whether this build has the web engine at all.
    static bool built();
    // What shows pages in this process (decided once, on first use).
    PageRenderer renderer();
    // The view once made; nullptr before the first use.
    QWidget* view() const { return m_view; }
    // Makes the view on first call, as a hidden child of parent; nullptr when there is none.
    QWidget* ensureView(QWidget* parent);
    // The web engine shows the local file (the view must exist and be the web engine).
    void showFile(const QString& path);
    // The rich-text browser shows the page's bytes with the notice above (the view must exist and
    // be the rich-text browser).
    void showPage(const QByteArray& html, const QString& notice);
    // Empties the view, when it exists.
    void blank();

signals:
    // A page finished loading; ok false when it failed.
    void loaded(bool ok);

private:
    QPointer<QWidget> m_view;
    std::unique_ptr<WebEngineViewer> m_engine; // from its module, on first use
    QPointer<OfflineHtmlView> m_offline;
    bool m_decided = false;
    PageRenderer m_renderer = PageRenderer::None;
};
