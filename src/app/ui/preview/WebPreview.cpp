#include "app/ui/preview/WebPreview.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWidget>
#include <unistd.h>

#if QUOLMAR_HAVE_WEBENGINEWIDGETS
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

namespace {

// Read by the web engine when it starts, that is when the first view is made.
void allowRootWithoutSandbox() {
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

void prepareWebEngine() {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    allowRootWithoutSandbox();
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

QWidget* WebPreview::ensureView(QWidget* parent) {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    if (m_view) return m_view;
    allowRootWithoutSandbox();
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("WebBrowser1"));
    view->hide();
    // A profile without a storage name keeps cache and cookies in memory only. The page owns it,
    // so it goes after the page.
    auto* profile = new QWebEngineProfile;
    auto* page = new QWebEnginePage(profile, view);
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
    Q_UNUSED(parent);
    return nullptr;
#endif
}

void WebPreview::showFile(const QString& path) {
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
    if (auto* view = qobject_cast<QWebEngineView*>(m_view.data())) view->setUrl(QUrl::fromLocalFile(path));
#else
    Q_UNUSED(path);
#endif
}

void WebPreview::blank() {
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
