#pragma once
// The web view of the preview pane ("WebBrowser1"): made on first use only, since the web engine
// is heavy (a browser process of its own). Pages are local files shown without JavaScript,
// plug-ins or loads from the network, in a profile that keeps nothing on disk.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Call before the application object exists: lets the web engine share the window's OpenGL
// contexts and, for the root user, run without the sandbox the browser refuses to start in.
void prepareWebEngine();

class WebPreview : public QObject {
    Q_OBJECT
public:
    explicit WebPreview(QObject* parent = nullptr);
    ~WebPreview() override;

    // Whether this build has a web view at all.
    static bool built();
    // The view once made; nullptr before the first use.
    QWidget* view() const { return m_view; }
    // Makes the view on first call, as a hidden child of parent; nullptr when it cannot be made.
    QWidget* ensureView(QWidget* parent);
    // Shows the local file (the view must exist).
    void showFile(const QString& path);
    // Empties the view, when it exists.
    void blank();

signals:
    // A page finished loading; ok false when it failed.
    void loaded(bool ok);

private:
    void WebBrowser1_DocumentComplete(bool ok);

    QPointer<QWidget> m_view;
};
