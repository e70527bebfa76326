#include "app/ui/preview/WebPreview.h"

#include "app/ui/preview/OfflineHtmlView.h"
#include "app/ui/preview/PreviewModules.h"
#include "foundation/settings/Translation.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QUrl>
#include <QWidget>
#include <unistd.h>

// Qt's own, exported by its GUI library but declared only in its private headers.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The web engine renders through OpenGL contexts shared with the window's, by way of one context
// they all share. Qt makes that one at start when asked before the application object exists, but
// that loads the OpenGL drivers into every window; so it is made here, once, before the web
// engine's module is opened (which looks for it), and kept for the rest of the process.
void shareOpenGLContexts() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

// Chromium switches that leave pages without the sandbox. Chromium takes a switch with one dash or
// two, and with a value after "=".
bool switchesSandboxOff(const QString& word) {
    QString name = word;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    else
        return false;
    name = name.section(QLatin1Char('='), 0, 0);
    return name == QLatin1String("no-sandbox") || name == QLatin1String("single-process") ||
           name == QLatin1String("disable-seccomp-filter-sandbox");
}

} // namespace

PageRenderer pageRendererFor(const SandboxFacts& facts) {
    bool sandboxOff = facts.root || facts.disableSandboxSet;
    const QStringList flags =
        QString::fromLocal8Bit(facts.chromiumFlags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QStringList* words : {&flags, &facts.arguments})
        for (const QString& word : *words)
            sandboxOff = sandboxOff || switchesSandboxOff(word);
    if (sandboxOff) return PageRenderer::RichText;
    return facts.webEngineBuilt ? PageRenderer::WebEngine : PageRenderer::None;
}

SandboxFacts sandboxFactsOfProcess() {
    SandboxFacts f;
    f.root = ::getuid() == 0 || ::geteuid() == 0;
    f.disableSandboxSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    f.chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (QCoreApplication::instance()) f.arguments = QCoreApplication::arguments();
    f.webEngineBuilt = WebPreview::built();
    return f;
}

WebPreview::WebPreview(QObject* parent) : QObject(parent) {}

WebPreview::~WebPreview() = default;

bool WebPreview::built() {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    return true;
#else
    return false;
#endif
}

PageRenderer WebPreview::renderer() {
    if (!m_decided) {
        m_renderer = pageRendererFor(sandboxFactsOfProcess());
        m_decided = true;
    }
    return m_renderer;
}

QWidget* WebPreview::ensureView(QWidget* parent) {
    if (m_view) return m_view;
    switch (renderer()) {
    case PageRenderer::None:
        return nullptr;
    case PageRenderer::RichText: {
        auto* view = new OfflineHtmlView(parent);
        view->setObjectName(QStringLiteral("WebBrowser1"));
        view->setAccessibleName(QString::fromStdString(TL(5193, "Vorschau der Webseite")));
        view->hide();
        m_offline = view;
        m_view = view;
        return view;
    }
    case PageRenderer::WebEngine:
        break;
    }
    shareOpenGLContexts();
    const auto make = previewModuleFactory<MakeWebEngineViewer>(PreviewModule::Web);
    if (!make) {
        m_renderer = PageRenderer::None; // pages are not shown for this run
        return nullptr;
    }
    m_engine.reset(make(parent, QString::fromStdString(TL(5193, "Vorschau der Webseite")),
                        [self = QPointer<WebPreview>(this)](bool ok) {
                            if (self) emit self->loaded(ok);
                        }));
    m_view = m_engine->view();
    return m_view;
}

void WebPreview::showFile(const QString& path) {
    if (m_engine) m_engine->showFile(path);
}

void WebPreview::showPage(const QByteArray& html, const QString& notice) {
    if (!m_offline) return;
    m_offline->showPage(html, notice);
    emit loaded(true);
}

void WebPreview::blank() {
    if (m_offline) m_offline->clear();
    if (m_engine) m_engine->blank();
}
