#include "app/ui/preview/WebPreview.h"

#include "app/ui/preview/OfflineHtmlView.h"
#include "foundation/settings/Translation.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWidget>
#include <unistd.h>

#if QUOLMAR_HAVE_WEBENGINEWIDGETS
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#endif

namespace {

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

#if QUOLMAR_HAVE_WEBENGINEWIDGETS
// What a previewed page may load: documents, pictures and styles of this computer, never anything
// from the network.
bool isLocalScheme(const QString& scheme) {
    return scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("qrc");
}

// Every request of the preview's profile, of the page and of its frames, pictures and styles:
// nothing leaves the computer.
class LocalOnlyRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!isLocalScheme(info.requestUrl().scheme())) info.block(true);
    }
};

// The preview's page goes only where the preview sends it: a navigation the page starts itself in
// its main frame (a meta refresh, a link, a form) is refused, so the page stays on display; its
// frames may show local documents.
class PreviewPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    void expect(const QUrl& url) { m_expected = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return isLocalScheme(url.scheme());
        return url == m_expected || url == QUrl(QStringLiteral("about:blank"));
    }

private:
    QUrl m_expected;
};
#endif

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

void prepareWebEngine() {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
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
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("WebBrowser1"));
    view->setAccessibleName(QString::fromStdString(TL(5193, "Vorschau der Webseite")));
    view->hide();
    // A profile without a storage name keeps cache and cookies in memory only. The page owns it,
    // so it goes after the page; the profile owns its interceptor.
    auto* profile = new QWebEngineProfile;
    profile->setUrlRequestInterceptor(new LocalOnlyRequests(profile));
    auto* page = new PreviewPage(profile, view);
    profile->setParent(page);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &WebPreview::WebBrowser1_DocumentComplete);
    m_view = view;
    return view;
#else
    return nullptr;
#endif
}

void WebPreview::showFile(const QString& path) {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    if (auto* view = qobject_cast<QWebEngineView*>(m_view.data())) {
        const QUrl url = QUrl::fromLocalFile(path);
        static_cast<PreviewPage*>(view->page())->expect(url);
        view->setUrl(url);
    }
#else
    Q_UNUSED(path);
#endif
}

void WebPreview::showPage(const QByteArray& html, const QString& notice) {
    if (!m_offline) return;
    m_offline->showPage(html, notice);
    emit loaded(true);
}

void WebPreview::blank() {
    if (m_offline) m_offline->clear();
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    if (auto* view = qobject_cast<QWebEngineView*>(m_view.data()))
        view->setUrl(QUrl(QStringLiteral("about:blank")));
#endif
}

void WebPreview::WebBrowser1_DocumentComplete(bool ok) {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    // The page sits flush in the pane: no border around its body. Our own script runs apart from
    // the page's (which is off); a page without body is left as it is.
    if (ok)
        if (auto* view = qobject_cast<QWebEngineView*>(m_view.data()))
            view->page()->runJavaScript(
                QStringLiteral("if (document.body) document.body.style.border = 'none';"),
                QWebEngineScript::ApplicationWorld);
#endif
    emit loaded(ok);
}
