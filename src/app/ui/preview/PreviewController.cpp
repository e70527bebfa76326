/*
 * Decides what the preview pane shows for the file selected in the first visible list, and owns
 * the viewers that show it: picture, text, web, PDF and media. showSelectedFile picks a viewer
 * from the file's kind and key, then asks PreviewReader for at most a limit of bytes under a new
 * request number. It keeps that request in m_waiting. showAnswer shows the answer only if it still
 * carries the waiting request number, so a later selection silently drops older answers. Any step
 * that cannot show a file throws ShowFailure, and showFailure turns it into an error message in
 * the text viewer. showOnly keeps exactly one viewer visible.
 */
#include "app/ui/preview/PreviewController.h"

#include "app/PreviewKind.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewModules.h"
#include "app/ui/preview/PreviewReader.h"
#include "app/ui/preview/RichTextDocument.h"
#include "app/ui/preview/WebPreview.h"
#include "commandbars/CommandControl.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/PcxDecoder.h"
#include "foundation/text/RtfReader.h"
#include "foundation/text/Utf8Text.h"
#include "grid/ui/GridView.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cerrno>

using namespace vexdal;

namespace {

// Module name passed to every trap call in this file.
constexpr std::string_view kModule = "frmMain";

// How long a file may take to read before the pane says that it is being read (ms). Until then the
// file before stays on display, so that going from file to file does not flicker.
constexpr int kReadingNoticeMs = 150;

QString qText(const std::string& s) {
    return QString::fromStdString(s);
}

std::string megabytes(std::int64_t bytes) {
    // Whole mebibytes, rounded down by the shift: 5 242 880 bytes gives "5 MB", and 1.5 MB shows
    // as "1 MB".
    return std::to_string(bytes >> 20) + " MB";
}

// Why a file cannot be shown: the number and description of the error line under text 3671.
struct ShowFailure {
    int number;
    QString description;
};

// Thrown inside showSelectedFile and showAnswer and caught there, so a failure ends the current
// step and is shown as text.
[[noreturn]] void fail(int number, const QString& description) {
    throw ShowFailure{number, description};
}

[[noreturn]] void failErrno(int error) {
    fail(error, qText(systemErrorText(false, error)));
}

QString pcxErrorText(const PcxImage& img) {
    switch (img.error) {
    case PcxError::Unsupported:
        return qText(TL(5185, "PCX-Dateien mit %1 Bit in %2 Ebenen werden nicht unterstützt.",
                        {img.bitsPerPixel, img.planes}));
    case PcxError::TooLarge:
        return qText(TL(5190, "Das Bild hat zu viele Bildpunkte für die Vorschau."));
    case PcxError::Truncated:
        return qText(TL(5186, "Die PCX-Datei ist unvollständig."));
    case PcxError::NotPcx:
    // NotPcx, and None, which callers never pass, fall through to the generic "not a valid PCX
    // file" text.
    case PcxError::None:
        break;
    }
    return qText(TL(5184, "Keine gültige PCX-Datei."));
}

} // namespace

PreviewController::PreviewController(VexdalSplitter& pane, QObject* parent)
    : QObject(parent), m_pane(pane), m_web(std::make_unique<WebPreview>()),
      m_reader(std::make_unique<PreviewReader>()) {
    // The picture and text viewers are children of the pane's widget and start hidden; showOnly
    // and showInPane place them later.
    QWidget* host = m_pane.widget();
    m_picture = new PicturePreview(host);
    m_picture->hide();
    m_text = new QTextEdit(host);
    m_text->setObjectName(QStringLiteral("rtfVorschau"));
    m_text->setAccessibleName(QString::fromStdString(TL(4426, "Vorschau der Datei")));
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->hide();
    resetTextViewer();
    connect(m_reader.get(), &PreviewReader::answered, this, &PreviewController::showAnswer);
    // Reader notices count only for the request currently waiting; notices about a file no longer
    // selected are ignored.
    connect(m_reader.get(), &PreviewReader::waitingForReader, this, [this](unsigned request) {
        if (m_waiting && m_waiting->request == request) showReading(true);
    });
    connect(m_reader.get(), &PreviewReader::readerFound, this, [this](unsigned request) {
        if (m_waiting && m_waiting->request == request) showReading(false);
    });
    m_readingNotice.setSingleShot(true);
    m_readingNotice.setInterval(kReadingNoticeMs);
    // If a read takes longer than kReadingNoticeMs, the pane switches from the previous file to
    // the reading notice.
    connect(&m_readingNotice, &QTimer::timeout, this, [this] { showReading(false); });
}

PreviewController::~PreviewController() = default;

void PreviewController::setSources(std::vector<Source> sources) {
    m_sources = std::move(sources);
}

PicturePreview* PreviewController::pictureViewer() const {
    return m_picture;
}
QTextEdit* PreviewController::textViewer() const {
    return m_text;
}
QWidget* PreviewController::webViewer() const {
    return m_web->view();
}
QWidget* PreviewController::pdfViewer() const {
    return m_pdf ? m_pdf->view() : nullptr;
}
MediaViewer* PreviewController::mediaPlayer() const {
    return m_player;
}

void PreviewController::hideViewers() {
    trap({.routine = "Init_FilePreview", .module = kModule}, [&] {
        m_lastPreviewPath.clear();
        // The viewers wait hidden in the pane until one of them is put there.
        for (QWidget* w : {static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_text)})
            if (w != m_pane.control2()) w->hide();
    });
}

MediaViewer* PreviewController::ensurePlayer() {
    // Creation is tried once per run. After a failure, m_player stays null and media files show
    // nothing.
    if (m_playerTried) return m_player;
    m_playerTried = true;
    const auto make = previewModuleFactory<MakeMediaViewer>(PreviewModule::Media);
    if (!make) return nullptr; // logged; media preview is off for this run
    MediaViewer* player =
        make(m_pane.widget(),
             {qText(TL(5189, "Wiedergabe starten oder anhalten")), qText(TL(4425, "Wiedergabeposition")),
              qText(TL(5191, "Die Mediendatei kann nicht abgespielt werden."))});
    player->hide();
    // The factory can return a player without a backend. It is logged and deleted, and m_player is
    // left null.
    if (!player->available()) {
        // Media preview is off for this run; everything else goes on.
        logErrorEntry("ERROR: QMediaPlayer: 1 - " + player->creationError().toStdString(), true, true);
        delete player;
        return nullptr;
    }
    m_player = player;
    m_playerKind = 2;
    return m_player;
}

PdfViewer* PreviewController::ensurePdfViewer() {
    // Unlike the player, this is tried again on each call while no PDF viewer exists.
    if (!m_pdf)
        if (const auto make = previewModuleFactory<MakePdfViewer>(PreviewModule::Pdf)) // else logged
            m_pdf.reset(make(m_pane.widget(), qText(TL(4426, "Vorschau der Datei"))));
    return m_pdf.get();
}

void PreviewController::resetTextViewer() {
    // Black on white whatever the theme: rich text brings its own colours for a white page.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_text->setPalette(palette);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    // Clearing and resetting the character format keeps fonts and colours from a previous rich
    // text out of the next plain text.
    m_text->clear();
    m_text->setCurrentCharFormat(QTextCharFormat());
}

void PreviewController::showInPane(QWidget* viewer) {
    if (m_pane.control2() != viewer) m_pane.setControl2(viewer);
    // A viewer of a hidden pane stays hidden (it would take the focus); the pane shows it when
    // it is shown.
    viewer->setVisible(m_pane.getBool(SplitterDispId::Control2Visible));
}

void PreviewController::showOnly(QWidget* viewer) {
    // The web view is blanked only while it is visible, so a hidden one is not reloaded for
    // nothing.
    if (QWidget* web = m_web->view(); web && web != viewer && web->isVisible()) {
        m_web->blank();
        web->hide();
    }
    if (m_pdf && m_pdf->view() != viewer) {
        m_pdf->view()->hide();
        m_pdf->close();
    }
    if (viewer != m_picture) m_picture->hide();
    if (viewer != m_text) m_text->hide();
    // The player is cleared as well as hidden, so a file that is no longer shown stops playing.
    if (m_player && viewer != m_player) {
        m_player->clear();
        m_player->hide();
    }
    // With nullptr every viewer is hidden and nothing new is placed in the pane.
    if (viewer) showInPane(viewer);
}

void PreviewController::forgetWaiting() {
    m_waiting.reset();
    m_reader->dropWaiting();
    m_readingNotice.stop();
}

void PreviewController::resetView() {
    trap({.routine = "Preview_Reset_View", .module = kModule}, [&] {
        // Raising the counter makes every answer still on its way mismatch m_waiting, so none of
        // them is shown.
        ++m_request; // an answer still under way is not shown
        forgetWaiting();
        showOnly(m_text);
        m_picture->clearPicture();
        m_text->clear();
        m_lastPreviewPath.clear();
    });
}

void PreviewController::clearViewers() {
    m_picture->clearPicture();
    m_web->blank();
    if (m_pdf) m_pdf->close();
    resetTextViewer();
}

void PreviewController::showSelectedFile(bool force) {
    trap({.routine = "Preview_ShowFile", .module = kModule}, [&] {
        // A hidden preview pane drops everything, so a stale file is not left behind for when it
        // reopens.
        if (!m_pane.getBool(SplitterDispId::Control2Visible)) {
            resetView();
            return;
        }
        const Source* source = nullptr;
        // The first source whose shown() returns true supplies the selection; sources without that
        // callback are skipped.
        for (const Source& s : m_sources)
            if (s.shown && s.shown()) {
                source = &s;
                break;
            }
        if (!source || !source->view) return; // the links list has no preview
        const QModelIndexList rows = source->view->selectedRowsInOrder();
        if (rows.isEmpty()) {
            resetView();
            return;
        }
        const std::string path = source->path(rows.front().row());
        // Reselecting the same path does nothing unless force is set; showFailure and the
        // unknown-format case clear the path so the next try reads anew.
        if (!force && path == m_lastPreviewPath) return;

        // Each read gets a fresh number, and forgetWaiting drops the previous request together
        // with its notice timer.
        const unsigned request = ++m_request;
        forgetWaiting();
        if (m_player) m_player->clear(); // the file before falls silent at once
        m_lastPreviewPath = path;
        const std::string key = previewKey(path);
        // A limit of 0 stays in place for the web engine case, where the reader only checks the
        // file.
        Waiting file{request, path, key, previewKindOf(key), 0, source->view};
        // What the reader reads: at most limit bytes, or, for the web engine (which loads the
        // page itself, away from this thread), nothing: it only checks the file.
        LargeFile large = LargeFile::Cut;
        try {
            switch (file.kind) {
            case PreviewKind::Unknown:
                clearViewers();
                m_text->setPlainText(qText(TL(3670, " - Unbekanntes Dateiformat - ") + "\n"));
                m_lastPreviewPath.clear(); // the same file is tried anew next time
                showOnly(m_text);
                m_pane.layOut();
                return;
            case PreviewKind::Text:
                // Rich text keys get kPreviewRichTextBytes and all other text gets
                // kPreviewTextBytes; larger text files are cut, not refused.
                file.limit = isRichTextKey(file.key) ? kPreviewRichTextBytes : kPreviewTextBytes;
                break;
            case PreviewKind::Picture:
                file.limit = kPreviewPictureBytes;
                large = LargeFile::Refuse;
                break;
            case PreviewKind::Web:
                switch (webViewerOf(file.key)) {
                case WebViewer::Page:
                    // With a real web engine the view must exist before reading. Without it,
                    // rich-text rendering reads the page bytes itself.
                    if (m_web->renderer() != PageRenderer::RichText) {
                        if (!m_web->ensureView(m_pane.widget()))
                            fail(0, qText(TL(5182, "Die Web-Ansicht steht nicht zur Verfügung.")));
                    } else if (file.key == "/png/") {
                        // Without the web engine a picture goes to the picture viewer.
                        file.kind = PreviewKind::Picture;
                        file.limit = kPreviewPictureBytes;
                        large = LargeFile::Refuse;
                    } else {
                        file.limit = kPreviewTextBytes;
                    }
                    break;
                case WebViewer::Pdf:
                    if (ensurePdfViewer()) {
                        file.limit = kPreviewPictureBytes;
                        large = LargeFile::Refuse;
                        break;
                    }
                    // With no PDF viewer at hand, a PDF is reported like a format without any
                    // viewer.
                    [[fallthrough]];
                case WebViewer::None:
                    fail(0, qText(TL(5181, "Für dieses Dateiformat gibt es hier keinen Betrachter.")));
                }
                break;
            case PreviewKind::Media:
                if (!ensurePlayer()) {
                    // No player: nothing is shown.
                    clearViewers();
                    showOnly(nullptr);
                    m_pane.layOut();
                    return;
                }
                file.limit = kPreviewMediaBytes;
                large = LargeFile::Refuse;
                break;
            }
        } catch (const ShowFailure& f) {
            // A failure before reading is shown at once, and no request is left waiting.
            showFailure(path, f.number, f.description);
            m_pane.layOut();
            return;
        }
        // The request is sent before m_waiting is set and the notice timer starts; all three
        // happen in this same call, before any answer is handled.
        m_reader->read({request, path, file.limit, large});
        m_waiting = std::move(file);
        m_readingNotice.start();
    });
}

void PreviewController::showReading(bool waitsForReader) {
    if (!m_waiting) return;
    resetTextViewer();
    const std::string& path = m_waiting->path;
    // true means the reader is still busy with files on drives that do not respond; false means
    // this file is being read.
    m_text->setPlainText(qText(waitsForReader ? TL(5241,
                                                   "Die Datei '%1' wartet: Die Vorschau liest noch Dateien, "
                                                   "deren Laufwerk nicht antwortet.",
                                                   {path})
                                              : TL(5240, "Die Datei '%1' wird gelesen ...", {path})));
    showOnly(m_text);
    m_pane.layOut();
}

void PreviewController::showAnswer(const PreviewReadAnswer& answer) {
    trap({.routine = "Preview_ShowFile", .module = kModule}, [&] {
        // An answer whose number differs from the waiting request belongs to an earlier selection
        // and is dropped.
        if (!m_waiting || m_waiting->request != answer.request) return; // no longer the file selected
        const Waiting file = std::move(*m_waiting);
        // Waiting is cleared before anything is shown, so the notice timer cannot overwrite the
        // result.
        forgetWaiting();
        clearViewers();
        try {
            // EINVAL and EFBIG get their own texts, and EFBIG quotes this request's limit in MB;
            // any other errno gets the system's text.
            if (answer.error == EINVAL)
                fail(answer.error,
                     qText(TL(5242, "Das ist keine gewöhnliche Datei, sondern etwa ein Gerät, eine FIFO "
                                    "oder ein Socket: Die Vorschau öffnet sie nicht.")));
            if (answer.error == EFBIG)
                fail(answer.error, qText(TL(5183, "Die Datei ist für die Vorschau zu groß (mehr als %1).",
                                            {megabytes(file.limit)})));
            if (answer.error) failErrno(answer.error);
            const std::string& bytes = answer.bytes;
            switch (file.kind) {
            case PreviewKind::Text:
                showText(bytes, answer.cut, file.key);
                break;
            case PreviewKind::Web:
                showWeb(file, bytes, answer.cut);
                break;
            case PreviewKind::Picture:
                showPicture(bytes, file.key);
                break;
            case PreviewKind::Media:
                // waitForLoad runs events. If a newer selection arrived meanwhile, that selection
                // owns the pane and nothing here is laid out.
                if (!showMedia(bytes, file.path, file.request)) return; // a newer file took over
                break;
            case PreviewKind::Unknown:
                break;
            }
        } catch (const ShowFailure& f) {
            showFailure(file.path, f.number, f.description);
        } catch (const std::exception& e) {
            // Any other exception from decoding or display is shown with number 0 and its what()
            // text.
            showFailure(file.path, 0, QString::fromUtf8(e.what()));
        }
        m_pane.layOut();
    });
}

void PreviewController::showFailure(const std::string& path, int number, const QString& description) {
    // Clearing the remembered path lets the user retry the same file by selecting it again.
    m_lastPreviewPath.clear();
    resetTextViewer();
    m_text->setPlainText(qText(TL(3671, "Die Datei '%1' kann nicht angezeigt werden!%!%!", {path})) +
                         QStringLiteral("ERROR: %1 - %2").arg(number).arg(description));
    showOnly(m_text);
}

void PreviewController::showText(const std::string& bytes, bool cut, const std::string& key) {
    const bool rich = isRichTextKey(key);
    // RTF is parsed only when the key is a rich-text one and the bytes look like RTF; everything
    // else is decoded as plain text.
    if (rich && looksLikeRtf(bytes))
        fillTextDocument(*m_text->document(), readRtf(bytes));
    else
        m_text->setPlainText(qText(textFromFileBytes(bytes, cut)));
    if (cut) {
        // Said first, where it is seen without scrolling to the end.
        QTextCursor at(m_text->document());
        // The cut notice quotes the limit that applied: the rich-text limit for rich keys and the
        // plain-text limit otherwise.
        at.insertText(qText(TL(5180, "[Die Datei ist größer als %1; angezeigt wird nur ihr Anfang.]",
                               {megabytes(rich ? kPreviewRichTextBytes : kPreviewTextBytes)})));
        at.insertBlock();
        at.insertBlock();
    }
    m_text->moveCursor(QTextCursor::Start);
    showOnly(m_text);
}

void PreviewController::showWeb(const Waiting& file, const std::string& bytes, bool cut) {
    QWidget* viewer = nullptr;
    if (webViewerOf(file.key) == WebViewer::Pdf) {
        // Chosen only with a viewer at hand.
        int number = 0;
        // Password and Damaged each throw through fail, so only Ok reaches the viewer assignment.
        switch (m_pdf->load(QByteArray::fromStdString(bytes), number)) {
        case PdfViewer::Load::Ok:
            break;
        case PdfViewer::Load::Password:
            fail(number, qText(TL(5188, "Die PDF-Datei ist durch ein Kennwort geschützt.")));
        case PdfViewer::Load::Damaged:
            fail(number, qText(TL(5187, "Die PDF-Datei ist beschädigt oder kein PDF.")));
        }
        viewer = m_pdf->view();
    } else if (m_web->renderer() == PageRenderer::RichText) {
        // A page is shown from its bytes by a view that loads nothing it names.
        viewer = m_web->ensureView(m_pane.widget());
        std::string notice =
            TL(5192, "[Vereinfachte Ansicht ohne Skripte, Bilder und Verbindungen: Die "
                     "Web-Ansicht kann hier nicht in ihrer Sandbox laufen (etwa als root).]");
        // When the page bytes were cut, a second notice line is added.
        if (cut)
            notice += "\n" + TL(5180, "[Die Datei ist größer als %1; angezeigt wird nur ihr Anfang.]",
                                {megabytes(kPreviewTextBytes)});
        m_web->showPage(QByteArray::fromStdString(bytes), qText(notice));
    } else {
        // The web engine loads the page, checked a moment ago, on threads of its own.
        viewer = m_web->view();
        m_web->showFile(qText(file.path));
    }
    showOnly(viewer);
    // Focus goes back to the list the file came from, so the view just shown does not keep the
    // keyboard.
    if (file.source) file.source->setFocus();
}

void PreviewController::showPicture(const std::string& bytes, const std::string& key) {
    // The picture viewer is put in place first; a failure below replaces it with the text viewer.
    showOnly(m_picture);
    QImage image;
    if (key == "/pcx/") {
        PcxImage pcx = decodePcx(bytes);
        if (pcx.error != PcxError::None) fail(static_cast<int>(pcx.error), pcxErrorText(pcx));
        // The QImage only points at pcx.pixels, so copy() gives it its own pixels before pcx goes
        // out of scope.
        image = QImage(reinterpret_cast<const uchar*>(pcx.pixels.data()), pcx.width, pcx.height,
                       QImage::Format_ARGB32)
                    .copy();
    } else {
        // fromRawData does not copy, so bytes must outlive the buffer and reader, which they do
        // within this call.
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // The extension is a hint; the content decides (an ".rle" file is a run-length bitmap).
        QImageReader reader(&buffer, QByteArray::fromStdString(key.substr(1, key.size() - 2)));
        // Auto-transform applies the orientation stored in the image, such as EXIF rotation.
        reader.setAutoTransform(true);
        image = reader.read();
        if (image.isNull()) fail(static_cast<int>(reader.error()), reader.errorString());
    }
    m_picture->setPicture(QPixmap::fromImage(image));
}

bool PreviewController::showMedia(const std::string& bytes, const std::string& path, unsigned request) {
    showOnly(nullptr);
    m_player->setFile(QByteArray::fromStdString(bytes), qText(std::string(lastPathComponent(path))));
    m_player->waitForLoad(m_mediaWaitMs);
    // Events ran during the wait; if m_request moved on, a newer file took over and this result is
    // dropped.
    if (request != m_request) return false;
    if (m_player->errorNumber() != 0) fail(m_player->errorNumber(), m_player->errorText());
    // The player is placed only after it has loaded without error; until then showOnly(nullptr)
    // has hidden everything.
    showInPane(m_player);
    return true;
}

void PreviewController::listBarCommand(CommandControl& control, bool previewButton) {
    // The control's checked state is flipped here, and the new state drives the pane.
    const bool on = !control.isChecked();
    control.setChecked(on);
    if (previewButton) {
        m_pane.put(SplitterDispId::Control2Visible, on);
        // Turning the preview on or off refreshes the pane at once; a hidden pane ends in
        // resetView.
        showSelectedFile(false);
    } else {
        // The other button switches the splitter between vertical (checked) and horizontal.
        m_pane.put(SplitterDispId::SplitterOrientation, std::int32_t(on ? kVertical : kHorizontal));
    }
}
