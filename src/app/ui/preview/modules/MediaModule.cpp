// The media player, a module of its own (app/ui/preview/PreviewModules.h).
#include "app/ui/preview/PreviewModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QIcon>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <QAudioOutput>
#include <QBuffer>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QPluginLoader>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Draws the player's frames itself, scaled to fit and centred on black. A video widget would
// embed a native window, which the window's switch to OpenGL for the web view destroys under it.
class VideoArea final : public QWidget {
public:
    // Each frame the sink receives is turned into an image and a repaint is scheduled, so
    // paintEvent draws the most recent frame.
    VideoArea() {
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            m_frame = frame.toImage();
            update();
        });
    }
    QVideoSink* sink() { return &m_sink; }
    // Connected to the player's sourceChanged, so a new or emptied source does not leave the
    // previous file's last frame on screen.
    void clear() {
        m_frame = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (m_frame.isNull()) return;
        // Largest size that fits while keeping the frame's aspect ratio: a 1920x1080 frame in a
        // 400x400 area becomes 400x225 and is drawn at y = (400 - 225) / 2 = 87.
        const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                    m_frame);
    }

private:
    QVideoSink m_sink;
    QImage m_frame;
};

// Whether the multimedia backend the player would take can be loaded: the player's constructor
// ends the program when it cannot. The backend is the one QT_MEDIA_BACKEND names, else
// "gstreamer", else the first one installed. why: the reason when there is none.
bool mediaBackendLoads(QString& why) {
    const QString named = qEnvironmentVariable("QT_MEDIA_BACKEND");
    QString chosen;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir dir(folder + QStringLiteral("/multimedia"));
        for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            const QString path = dir.filePath(file);
            // A file whose name holds the wanted backend plus "mediaplugin" is chosen, a later
            // match replacing an earlier one. With nothing named, the first .so met in any folder
            // is kept until a gstreamer file turns up.
            if (file.contains((named.isEmpty() ? QStringLiteral("gstreamer") : named) +
                              QStringLiteral("mediaplugin")))
                chosen = path;
            else if (named.isEmpty() && chosen.isEmpty())
                chosen = path;
        }
    }
    // With a named backend there is no fallback, so a missing one is reported by its name.
    if (chosen.isEmpty()) {
        why = named.isEmpty() ? QStringLiteral("no multimedia backend installed")
                              : QStringLiteral("multimedia backend \"%1\" not installed").arg(named);
        return false;
    }
    // Loading the plugin here turns a failure into the loader's error text instead of letting the
    // player fail.
    QPluginLoader plugin(chosen);
    if (plugin.load()) return true;
    why = plugin.errorString();
    return false;
}

class MediaPreview final : public MediaViewer {
public:
    MediaPreview(QWidget* parent, const MediaTexts& texts);
    ~MediaPreview() override {
        // Before what it plays, and telling nothing of it on its way.
        if (m_player) m_player->disconnect();
        // Deleted here, while m_bytes still exists: left as a child, it would be deleted only by
        // the base destructor, after m_bytes, which it reads from, is already gone.
        delete m_player;
    }

    // False when the backend check or isAvailable failed in the constructor; the playing methods
    // then return without doing anything.
    bool available() const override { return m_player != nullptr; }
    QString creationError() const override { return m_creationError; }
    void setFile(const QByteArray& bytes, const QString& name) override;
    void clear() override;
    void waitForLoad(int timeoutMs) override;
    int errorNumber() const override;
    QString errorText() const override;

private:
    void updateButton();

    QBuffer m_bytes;                  // what the player plays
    QMediaPlayer* m_player = nullptr; // a child, taken down before m_bytes
    QToolButton* m_play = nullptr;
    QSlider* m_position = nullptr;
    QString m_creationError;
    QString m_cannotPlay;
};

MediaPreview::MediaPreview(QWidget* parent, const MediaTexts& texts)
    : MediaViewer(parent), m_cannotPlay(texts.cannotPlay) {
    setObjectName(QStringLiteral("MPlayer4"));
    // Checked before constructing QMediaPlayer; on failure m_creationError holds the reason and
    // m_player stays null.
    if (!mediaBackendLoads(m_creationError)) return;
    auto* player = new QMediaPlayer(this);
    // A loadable backend may still not work; the player is deleted at once so available() reports
    // false.
    if (!player->isAvailable()) {
        m_creationError = QStringLiteral("no working multimedia backend");
        delete player;
        return;
    }
    m_player = player;
    auto* audio = new QAudioOutput(this);
    m_player->setAudioOutput(audio);
    auto* video = new VideoArea;
    // The player renders into the VideoArea's sink, not into a video widget.
    m_player->setVideoSink(video->sink());
    // Sound alone shows only the controls.
    video->hide();
    // hasVideoChanged drives visibility directly, so the area appears once the player reports
    // video in the file.
    connect(m_player, &QMediaPlayer::hasVideoChanged, video, &QWidget::setVisible);
    connect(m_player, &QMediaPlayer::sourceChanged, video, &VideoArea::clear);

    m_play = new QToolButton;
    m_play->setAutoRaise(true);
    m_play->setToolTip(texts.playTip);
    m_play->setAccessibleName(m_play->toolTip()); // a picture alone
    m_position = new QSlider(Qt::Horizontal);
    m_position->setAccessibleName(texts.positionName);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(2, 2, 2, 2);
    controls->addWidget(m_play);
    controls->addWidget(m_position, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(video, 1);
    layout->addLayout(controls);
    // With the video area hidden, this spacer takes the leftover height below the controls.
    layout->addStretch(0);

    // One button toggles: pause while playing, otherwise play, from stopped as well as from
    // paused.
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    // The icon follows the player's actual state, not the click, so stops at the end of the media
    // also reset it.
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPreview::updateButton);
    // The slider counts seconds; moving it seeks.
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { m_position->setRange(0, static_cast<int>(ms / 1000)); });
    // Updates are skipped while the handle is held, so it is not pulled back under the pointer;
    // 125400 ms shows as 125.
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (!m_position->isSliderDown()) m_position->setValue(static_cast<int>(ms / 1000));
    });
    // sliderMoved comes only from user drags, not from setValue, so updating the slider from
    // positionChanged never seeks; 42 seconds seek to 42000 ms.
    connect(m_position, &QSlider::sliderMoved, this,
            [this](int seconds) { m_player->setPosition(qint64(seconds) * 1000); });
    // Sets the first icon, since no state change has been signalled yet.
    updateButton();
}

void MediaPreview::updateButton() {
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                             : QStringLiteral("media-playback-start")));
}

void MediaPreview::setFile(const QByteArray& bytes, const QString& name) {
    if (!m_player) return;
    // The previous source is stopped and detached before the buffer's data is replaced.
    clear();
    m_bytes.setData(bytes);
    // The buffer is opened for reading before it is handed over as the source device.
    m_bytes.open(QIODevice::ReadOnly);
    // The name only hints at the format: a file address would have the player look at the file
    // itself, on this thread.
    QUrl hint;
    hint.setScheme(QStringLiteral("preview"));
    hint.setPath(name);
    m_player->setSourceDevice(&m_bytes, hint);
    m_player->play();
}

void MediaPreview::clear() {
    if (!m_player) return;
    m_player->stop();
    // The source is detached before the buffer is closed and emptied, which also drops the
    // previous file's bytes.
    m_player->setSource(QUrl());
    m_bytes.close();
    m_bytes.setData(QByteArray());
}

void MediaPreview::waitForLoad(int timeoutMs) {
    if (!m_player) return;
    // Settled means an error was reported or the status is past loading, such as LoadedMedia or
    // InvalidMedia; NoMedia counts as not yet settled.
    const auto settled = [this] {
        const QMediaPlayer::MediaStatus s = m_player->mediaStatus();
        return m_player->error() != QMediaPlayer::NoError ||
               (s != QMediaPlayer::LoadingMedia && s != QMediaPlayer::NoMedia);
    };
    // Already settled: no nested event loop is run.
    if (settled()) return;
    QEventLoop loop;
    // The timeout bounds the wait even if loading never finishes; this timer and the connections
    // below have the loop as context, so they end when it goes out of scope.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (settled()) loop.quit();
    };
    connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, check);
    connect(m_player, &QMediaPlayer::errorOccurred, &loop, check);
    // A nested event loop: other events, user input included, are handled while waiting.
    loop.exec();
}

int MediaPreview::errorNumber() const {
    if (!m_player) return 0;
    // The player's error value itself is the number.
    if (m_player->error() != QMediaPlayer::NoError) return static_cast<int>(m_player->error());
    // Media marked invalid without a raised error still counts as a format error.
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
        return static_cast<int>(QMediaPlayer::FormatError);
    return 0;
}

QString MediaPreview::errorText() const {
    // The backend's own message comes first; the configured cannot-play text is used only when
    // errorNumber shows a problem without one.
    if (m_player && !m_player->errorString().isEmpty()) return m_player->errorString();
    return errorNumber() != 0 ? m_cannotPlay : QString();
}

} // namespace

// extern "C" keeps the name unmangled, so the module can be looked up by this plain name; the
// viewer is created with parent as its parent.
extern "C" Q_DECL_EXPORT MediaViewer* quolmarMakeMediaViewer(QWidget* parent, const MediaTexts& texts) {
    return new MediaPreview(parent, texts);
}
