#pragma once
// The viewers whose libraries are heavy (the web engine with its browser, PDF, multimedia) live in
// modules of their own beside the window library and are opened on their first use, so a window
// that never shows such a file never loads them. A module holds only its viewer and Qt; what it
// shows in words is handed to it, so it needs nothing of the program.
//
// Each module has one entry point, a factory of the types below. The window library opens a
// module at most once and keeps it open until the process ends.
#include <QString>
#include <QWidget>
#include <functional>

// The web engine's view of a local page.
class WebEngineViewer {
public:
    virtual ~WebEngineViewer() = default;
    // The view: a hidden child of the parent it was made with, owned by it.
    virtual QWidget* view() = 0;
    // Shows the local file; a page cannot send the view elsewhere.
    virtual void showFile(const QString& path) = 0;
    // An empty page.
    virtual void blank() = 0;
};
// parent: the view's parent; name: its accessible name; loaded: called when a page has loaded
// (false when it failed).
using MakeWebEngineViewer = WebEngineViewer* (*)(QWidget* parent, const QString& name,
                                                 std::function<void(bool)> loaded);

// A PDF document and its view.
class PdfViewer {
public:
    enum class Load { Ok, Password, Damaged };
    virtual ~PdfViewer() = default;
    // The view, a hidden child of the parent it was made with, owned by it.
    virtual QWidget* view() = 0;
    // Loads the document from a file's bytes into the view (it reads no file); number: the
    // library's error number when it fails.
    virtual Load load(const QByteArray& bytes, int& number) = 0;
    // Forgets the document.
    virtual void close() = 0;
};
// parent: the view's parent; name: its accessible name.
using MakePdfViewer = PdfViewer* (*)(QWidget* parent, const QString& name);

// The media player: video area, a play/pause button and a position slider; sound and video play as
// soon as a file is set.
class MediaViewer : public QWidget {
public:
    using QWidget::QWidget;
    // False when the player could not be made; creationError() says why.
    virtual bool available() const = 0;
    virtual QString creationError() const = 0;
    // Plays a file from its bytes (it reads no file); name: the file's name, a hint of its format.
    virtual void setFile(const QByteArray& bytes, const QString& name) = 0;
    // Stops and forgets the file.
    virtual void clear() = 0;
    // Waits, with events going on, until the media has loaded or failed, or timeoutMs passed.
    virtual void waitForLoad(int timeoutMs) = 0;
    // After a wait: the player's error (0 none) and its description; for media it cannot read
    // without a description of its own, the given cannotPlay text.
    virtual int errorNumber() const = 0;
    virtual QString errorText() const = 0;
};
// The words the player shows.
struct MediaTexts {
    QString playTip;      // the play/pause button's tip and name
    QString positionName; // the position slider's name
    QString cannotPlay;   // the error of media it cannot read
};
using MakeMediaViewer = MediaViewer* (*)(QWidget* parent, const MediaTexts& texts);

enum class PreviewModule { Web, Pdf, Media };

// The module's entry point, opening it on first call; nullptr when it cannot be opened (missing,
// or a library it needs is not installed). That is written to the error log once, with the
// loader's words, and only turns this kind of preview off. The module is looked for in the folder
// of the code that calls this (the window library, or a test program).
void* previewModuleEntry(PreviewModule module);

template <typename Factory> Factory previewModuleFactory(PreviewModule module) {
    return reinterpret_cast<Factory>(previewModuleEntry(module));
}
