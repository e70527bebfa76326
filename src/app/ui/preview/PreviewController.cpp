#include "app/ui/preview/PreviewController.h"

#include "app/PreviewKind.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewModules.h"
#include "app/ui/preview/RichTextDocument.h"
#include "app/ui/preview/WebPreview.h"
#include "commandbars/CommandControl.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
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
#include <sys/stat.h>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

QString qText(const std::string& s) {
    return QString::fromStdString(s);
}

std::string megabytes(std::int64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Why a file cannot be shown: the number and description of the error line under text 3671.
struct ShowFailure {
    int number;
    QString description;
};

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
    case PcxError::None:
        break;
    }
    return qText(TL(5184, "Keine gültige PCX-Datei."));
}

} // namespace

PreviewController::PreviewController(VexdalSplitter& pane, QObject* parent)
    : QObject(parent), m_pane(pane), m_web(std::make_unique<WebPreview>()) {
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
    if (m_playerTried) return m_player;
    m_playerTried = true;
    const auto make = previewModuleFactory<MakeMediaViewer>(PreviewModule::Media);
    if (!make) return nullptr; // logged; media preview is off for this run
    MediaViewer* player =
        make(m_pane.widget(),
             {qText(TL(5189, "Wiedergabe starten oder anhalten")), qText(TL(4425, "Wiedergabeposition")),
              qText(TL(5191, "Die Mediendatei kann nicht abgespielt werden."))});
    player->hide();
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
    m_text->clear();
    m_text->setCurrentCharFormat(QTextCharFormat());
}

void PreviewController::hideWeb() {
    if (QWidget* view = m_web->view(); view && view->isVisible()) {
        m_web->blank();
        view->hide();
    }
    if (m_pdf) {
        m_pdf->view()->hide();
        m_pdf->close();
    }
}

void PreviewController::showInPane(QWidget* viewer) {
    if (m_pane.control2() != viewer) m_pane.setControl2(viewer);
    // A viewer of a hidden pane stays hidden (it would take the focus); the pane shows it when
    // it is shown.
    viewer->setVisible(m_pane.getBool(SplitterDispId::Control2Visible));
}

void PreviewController::resetView() {
    trap({.routine = "Preview_Reset_View", .module = kModule}, [&] {
        hideWeb();
        m_picture->hide();
        if (m_player) {
            m_player->hide();
            m_player->clear();
        }
        m_picture->clearPicture();
        m_text->clear();
        m_lastPreviewPath.clear();
        showInPane(m_text);
    });
}

void PreviewController::clearViewers() {
    m_lastPreviewPath.clear();
    m_picture->clearPicture();
    m_web->blank();
    if (m_pdf) m_pdf->close();
    resetTextViewer();
}

void PreviewController::showSelectedFile(bool force) {
    trap({.routine = "Preview_ShowFile", .module = kModule}, [&] {
        if (!m_pane.getBool(SplitterDispId::Control2Visible)) {
            resetView();
            return;
        }
        const Source* source = nullptr;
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
        if (!force && path == m_lastPreviewPath) return;

        const unsigned request = ++m_request;
        clearViewers();
        m_lastPreviewPath = path;
        const std::string key = previewKey(path);
        PreviewKind kind = previewKindOf(key);

        try {
            // Only a regular file is handed to a viewer; anything else is no format we show.
            if (kind != PreviewKind::Unknown) {
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0) failErrno(errno);
                if (!S_ISREG(st.st_mode)) kind = PreviewKind::Unknown;
            }
            if (kind != PreviewKind::Web) hideWeb();
            if (kind != PreviewKind::Picture) m_picture->hide();
            if (kind != PreviewKind::Unknown && kind != PreviewKind::Text) m_text->hide();
            if (m_player && kind != PreviewKind::Media) {
                m_player->clear();
                m_player->hide();
            }
            switch (kind) {
            case PreviewKind::Unknown:
                m_text->setPlainText(qText(TL(3670, " - Unbekanntes Dateiformat - ") + "\n"));
                m_lastPreviewPath.clear(); // the same file is tried anew next time
                showInPane(m_text);
                break;
            case PreviewKind::Text:
                showText(path, key);
                break;
            case PreviewKind::Web:
                showWeb(path, key, source->view);
                break;
            case PreviewKind::Picture:
                showPicture(path, key);
                break;
            case PreviewKind::Media:
                if (!showMedia(path, request)) return; // a newer file took over during the wait
                break;
            }
        } catch (const ShowFailure& f) {
            showFailure(path, f.number, f.description);
        } catch (const std::exception& e) {
            showFailure(path, 0, QString::fromUtf8(e.what()));
        }
        m_pane.layOut();
    });
}

void PreviewController::showFailure(const std::string& path, int number, const QString& description) {
    m_lastPreviewPath.clear();
    hideWeb();
    m_picture->hide();
    if (m_player) {
        m_player->clear();
        m_player->hide();
    }
    resetTextViewer();
    m_text->setPlainText(qText(TL(3671, "Die Datei '%1' kann nicht angezeigt werden!%!%!", {path})) +
                         QStringLiteral("ERROR: %1 - %2").arg(number).arg(description));
    showInPane(m_text);
}

void PreviewController::showText(const std::string& path, const std::string& key) {
    const bool rich = isRichTextKey(key);
    const std::int64_t limit = rich ? kPreviewRichTextBytes : kPreviewTextBytes;
    std::string bytes;
    bool cut = false;
    if (const int error = readRegularFileHead(path, limit, LargeFile::Cut, bytes, &cut)) failErrno(error);
    if (rich && looksLikeRtf(bytes))
        fillTextDocument(*m_text->document(), readRtf(bytes));
    else
        m_text->setPlainText(qText(textFromFileBytes(bytes, cut)));
    if (cut) {
        // Said first, where it is seen without scrolling to the end.
        QTextCursor at(m_text->document());
        at.insertText(qText(
            TL(5180, "[Die Datei ist größer als %1; angezeigt wird nur ihr Anfang.]", {megabytes(limit)})));
        at.insertBlock();
        at.insertBlock();
    }
    m_text->moveCursor(QTextCursor::Start);
    showInPane(m_text);
}

void PreviewController::showWeb(const std::string& path, const std::string& key, GridView* source) {
    QWidget* viewer = nullptr;
    switch (webViewerOf(key)) {
    case WebViewer::Page:
        if (m_web->renderer() == PageRenderer::RichText) {
            // Without the web engine a picture goes to the picture viewer, and a page is shown from
            // its bytes by a view that loads nothing it names.
            if (key == "/png/") {
                hideWeb();
                showPicture(path, key);
                return;
            }
            std::string bytes;
            bool cut = false;
            if (const int error = readRegularFileHead(path, kPreviewTextBytes, LargeFile::Cut, bytes, &cut))
                failErrno(error);
            viewer = m_web->ensureView(m_pane.widget());
            std::string notice =
                TL(5192, "[Vereinfachte Ansicht ohne Skripte, Bilder und Verbindungen: Die "
                         "Web-Ansicht kann hier nicht in ihrer Sandbox laufen (etwa als root).]");
            if (cut)
                notice += "\n" + TL(5180, "[Die Datei ist größer als %1; angezeigt wird nur ihr Anfang.]",
                                    {megabytes(kPreviewTextBytes)});
            m_web->showPage(QByteArray::fromStdString(bytes), qText(notice));
            break;
        }
        viewer = m_web->ensureView(m_pane.widget());
        if (!viewer) fail(0, qText(TL(5182, "Die Web-Ansicht steht nicht zur Verfügung.")));
        m_web->showFile(qText(path));
        break;
    case WebViewer::Pdf:
        if (PdfViewer* pdf = ensurePdfViewer()) {
            int number = 0;
            switch (pdf->load(qText(path), number)) {
            case PdfViewer::Load::Ok:
                break;
            case PdfViewer::Load::Password:
                fail(number, qText(TL(5188, "Die PDF-Datei ist durch ein Kennwort geschützt.")));
            case PdfViewer::Load::Damaged:
                fail(number, qText(TL(5187, "Die PDF-Datei ist beschädigt oder kein PDF.")));
            }
            viewer = pdf->view();
            break;
        }
        [[fallthrough]];
    case WebViewer::None:
        fail(0, qText(TL(5181, "Für dieses Dateiformat gibt es hier keinen Betrachter.")));
    }
    showInPane(viewer);
    if (source) source->setFocus();
}

void PreviewController::showPicture(const std::string& path, const std::string& key) {
    showInPane(m_picture);
    std::string bytes;
    const int error = readRegularFileHead(path, kPreviewPictureBytes, LargeFile::Refuse, bytes);
    if (error == EFBIG)
        fail(error, qText(TL(5183, "Die Datei ist für die Vorschau zu groß (mehr als %1).",
                             {megabytes(kPreviewPictureBytes)})));
    if (error) failErrno(error);
    QImage image;
    if (key == "/pcx/") {
        PcxImage pcx = decodePcx(bytes);
        if (pcx.error != PcxError::None) fail(static_cast<int>(pcx.error), pcxErrorText(pcx));
        image = QImage(reinterpret_cast<const uchar*>(pcx.pixels.data()), pcx.width, pcx.height,
                       QImage::Format_ARGB32)
                    .copy();
    } else {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // The extension is a hint; the content decides (an ".rle" file is a run-length bitmap).
        QImageReader reader(&buffer, QByteArray::fromStdString(key.substr(1, key.size() - 2)));
        reader.setAutoTransform(true);
        image = reader.read();
        if (image.isNull()) fail(static_cast<int>(reader.error()), reader.errorString());
    }
    m_picture->setPicture(QPixmap::fromImage(image));
}

bool PreviewController::showMedia(const std::string& path, unsigned request) {
    if (!ensurePlayer()) return true; // no player: nothing is shown
    m_player->setFile(qText(path));
    m_player->waitForLoad(m_mediaWaitMs);
    if (request != m_request) return false;
    if (m_player->errorNumber() != 0) fail(m_player->errorNumber(), m_player->errorText());
    showInPane(m_player);
    return true;
}

void PreviewController::listBarCommand(CommandControl& control, bool previewButton) {
    const bool on = !control.isChecked();
    control.setChecked(on);
    if (previewButton) {
        m_pane.put(SplitterDispId::Control2Visible, on);
        showSelectedFile(false);
    } else {
        m_pane.put(SplitterDispId::SplitterOrientation, std::int32_t(on ? kVertical : kHorizontal));
    }
}
