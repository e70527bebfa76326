// The web engine's viewer, a module of its own (app/ui/preview/PreviewModules.h): local pages
// without JavaScript, plug-ins or loads from the network, in a profile that keeps nothing on disk;
// a page cannot send the view elsewhere (a meta refresh or a link is not followed).
#include "app/ui/preview/PreviewModules.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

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

class EngineViewer final : public WebEngineViewer {
public:
    EngineViewer(QWidget* parent, const QString& name, std::function<void(bool)> loaded)
        : m_view(new QWebEngineView(parent)) {
        m_view->setObjectName(QStringLiteral("WebBrowser1"));
        m_view->setAccessibleName(name);
        m_view->hide();
        // A profile without a storage name keeps cache and cookies in memory only. The page owns
        // it, so it goes after the page; the profile owns its interceptor.
        auto* profile = new QWebEngineProfile;
        profile->setUrlRequestInterceptor(new LocalOnlyRequests(profile));
        m_page = new PreviewPage(profile, m_view);
        profile->setParent(m_page);
        QWebEngineSettings* s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        m_view->setPage(m_page);
        QObject::connect(
            m_page, &QWebEnginePage::loadFinished, m_view,
            [page = m_page, loaded = std::move(loaded)](bool ok) {
                // The page sits flush in the pane: no border around its body. Our
                // own script runs apart from the page's (which is off); a page
                // without body is left as it is.
                if (ok)
                    page->runJavaScript(
                        QStringLiteral("if (document.body) document.body.style.border = 'none';"),
                        QWebEngineScript::ApplicationWorld);
                if (loaded) loaded(ok);
            });
    }

    QWidget* view() override { return m_view; }

    void showFile(const QString& path) override {
        const QUrl url = QUrl::fromLocalFile(path);
        m_page->expect(url);
        m_view->setUrl(url);
    }

    void blank() override { m_view->setUrl(QUrl(QStringLiteral("about:blank"))); }

private:
    QWebEngineView* m_view;
    PreviewPage* m_page;
};

} // namespace

extern "C" Q_DECL_EXPORT WebEngineViewer* quolmarMakeWebEngineViewer(QWidget* parent, const QString& name,
                                                                     std::function<void(bool)> loaded) {
    return new EngineViewer(parent, name, std::move(loaded));
}
