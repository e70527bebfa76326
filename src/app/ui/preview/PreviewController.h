#pragma once
// The preview pane beside the lists: shows the first selected file of the list on screen in the
// viewer its extension asks for (text and rich text, web page or PDF, picture, sound and video),
// says so for a format it does not know, and says why when a file cannot be shown, without a
// dialog. It owns the viewers; the splitter's second pane shows one of them at a time.
//
// The window's thread never opens, looks at or reads the file: a reader thread does
// (PreviewReader.h), and the viewers are given the bytes it read. Meanwhile the pane says that the
// file is being read, and a file picked meanwhile wins. Only regular files are read (a FIFO, socket
// or device is refused before anything of it is opened), and at most the amounts of
// app/PreviewKind.h. The web view, the PDF viewer and the player are made on their first use only,
// from modules of their own (PreviewModules.h).
#include "app/PreviewKind.h"
#include "app/ui/VexdalSplitter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CommandControl;
class GridView;
class MediaViewer;
class PdfViewer;
class PicturePreview;
class PreviewReader;
class QTextEdit;
class WebPreview;
struct PreviewReadAnswer;

class PreviewController : public QObject {
    Q_OBJECT
public:
    // A list whose selected file the preview shows.
    struct Source {
        std::function<bool()> shown; // the list is the one on screen
        GridView* view = nullptr;
        std::function<std::string(int row)> path; // the full path of a row's file
    };

    // pane: the splitter whose second pane shows the viewers; it must outlive the controller.
    explicit PreviewController(VexdalSplitter& pane, QObject* parent = nullptr);
    ~PreviewController() override;

    // The lists in the order they are asked (file list, largest files, hard links); the first
    // shown one is the source. A list not given here (the links list) never changes the preview.
    void setSources(std::vector<Source> sources);

    // Viewers, by their names: "picVorschau" and "rtfVorschau" from the start; "WebBrowser1",
    // "pdfVorschau" and "MPlayer4" after their first use (nullptr before, and when it could not be
    // made).
    PicturePreview* pictureViewer() const;
    QTextEdit* textViewer() const;
    QWidget* webViewer() const;
    QWidget* pdfViewer() const;
    MediaViewer* mediaPlayer() const;
    // The player, made on the first call (the first media file shown); nullptr when there is
    // none, which is logged once and only turns media preview off.
    MediaViewer* ensurePlayer();

    // The file on display or being read, exactly as its list gives it; "" when none.
    const std::string& shownFile() const { return m_lastPreviewPath; }
    // Whether the file is still being read.
    bool reading() const { return m_waiting.has_value(); }
    // 0 no player (yet, or media files show nothing), 2 a player.
    int playerKind() const { return m_playerKind; }

    // Longest wait for a media file to load before the player is shown (ms).
    void setMediaWait(int ms) { m_mediaWaitMs = ms; }

public slots:
    // Once at window load: keeps every viewer hidden in the pane until it is shown.
    void hideViewers();
    // Shows the selected file of the list on screen; force: reload even the file on display.
    void showSelectedFile(bool force);
    // Empties the pane and gives it the text viewer.
    void resetView();

public:
    // A list bar's preview button (previewButton) or split button: the preview button shows or
    // hides the pane and then shows the selected file, the split button puts list and preview side
    // by side or one above the other. The control's mark flips.
    void listBarCommand(CommandControl& control, bool previewButton);

private:
    // The file asked of the reader.
    struct Waiting {
        unsigned request = 0;
        std::string path, key;
        PreviewKind kind = PreviewKind::Unknown;
        std::int64_t limit = 0; // what the reader was told to read at most
        QPointer<GridView> source;
    };

    void showAnswer(const PreviewReadAnswer& answer);
    void showReading(bool waitsForReader);
    void clearViewers();
    void showInPane(QWidget* viewer);
    void showOnly(QWidget* viewer);
    void showText(const std::string& bytes, bool cut, const std::string& key);
    void showWeb(const Waiting& file, const std::string& bytes, bool cut);
    void showPicture(const std::string& bytes, const std::string& key);
    bool showMedia(const std::string& bytes, const std::string& path, unsigned request);
    void showFailure(const std::string& path, int number, const QString& description);
    void forgetWaiting();
    PdfViewer* ensurePdfViewer();
    void resetTextViewer();

    VexdalSplitter& m_pane;
    std::vector<Source> m_sources;
    QPointer<PicturePreview> m_picture;
    QPointer<QTextEdit> m_text;
    std::unique_ptr<WebPreview> m_web;
    std::unique_ptr<PdfViewer> m_pdf;
    QPointer<MediaViewer> m_player;
    bool m_playerTried = false;
    std::string m_lastPreviewPath;
    int m_playerKind = 0;
    int m_mediaWaitMs = 2000;
    unsigned m_request = 0; // counts the files asked for; a wait ends stale when it moved on
    std::unique_ptr<PreviewReader> m_reader;
    std::optional<Waiting> m_waiting; // the file being read
    QTimer m_readingNotice;           // says so when it takes a moment
};
