/*
 * A media player widget for the preview: a video area above a play/pause button and a seconds
 * slider, all wired to one QMediaPlayer. Without both multimedia modules at build time, every
 * method falls back to doing nothing and creationError explains why. When the player has no
 * backend at run time, m_player stays null. In that case available() is false and every player
 * method returns early. Callers set a file, can wait for it to load, and then read errorNumber and
 * errorText.
 */
#include "app/ui/preview/MediaPreview.h"

#include "foundation/Translation.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QIcon>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#if QUOLMAR_HAVE_MULTIMEDIA && QUOLMAR_HAVE_MULTIMEDIAWIDGETS
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoWidget>
// Defined only when both modules are present. Otherwise the name is undefined and counts as 0 in
// each #if below.
#define QUOLMAR_MEDIA 1
#endif

MediaPreview::MediaPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MPlayer4"));
#if QUOLMAR_MEDIA
    auto* player = new QMediaPlayer(this);
    // Without a backend the player is deleted and m_player stays null, which leaves the widget
    // empty.
    if (!player->isAvailable()) {
        m_creationError = QStringLiteral("no working multimedia backend");
        delete player;
        return;
    }
    m_player = player;
    auto* audio = new QAudioOutput(this);
    m_player->setAudioOutput(audio);
    // The video widget and the controls are created without a parent; adding them to the layouts
    // below makes them children of this widget.
    auto* video = new QVideoWidget;
    m_player->setVideoOutput(video);

    m_play = new QToolButton;
    m_play->setAutoRaise(true);
    m_play->setToolTip(QString::fromStdString(TL(5189, "Wiedergabe starten oder anhalten")));
    m_position = new QSlider(Qt::Horizontal);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(2, 2, 2, 2);
    controls->addWidget(m_play);
    controls->addWidget(m_position, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(video, 1);
    layout->addLayout(controls);

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPreview::updateButton);
    // The slider counts seconds; moving it seeks.
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { m_position->setRange(0, static_cast<int>(ms / 1000)); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // Skipped while the user holds the slider, so playback updates do not pull it away
        // mid-drag.
        if (!m_position->isSliderDown()) m_position->setValue(static_cast<int>(ms / 1000));
    });
    connect(m_position, &QSlider::sliderMoved, this,
            [this](int seconds) { m_player->setPosition(qint64(seconds) * 1000); });
    // Sets the initial play icon before any state change arrives.
    updateButton();
#else
    m_creationError = QStringLiteral("built without multimedia support");
#endif
}

MediaPreview::~MediaPreview() = default;

void MediaPreview::updateButton() {
#if QUOLMAR_MEDIA
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                             : QStringLiteral("media-playback-start")));
#endif
}

void MediaPreview::setFile(const QString& path) {
#if QUOLMAR_MEDIA
    if (!m_player) return;
    // Playback starts right after the source is set; loading continues in the background, and
    // waitForLoad can wait for it.
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
#else
    Q_UNUSED(path);
#endif
}

void MediaPreview::clear() {
#if QUOLMAR_MEDIA
    if (!m_player) return;
    m_player->stop();
    m_player->setSource(QUrl());
#endif
}

void MediaPreview::waitForLoad(int timeoutMs) {
#if QUOLMAR_MEDIA
    if (!m_player) return;
    // Settled means an error was reported, or the status has moved past LoadingMedia and is not
    // NoMedia, for example LoadedMedia or InvalidMedia.
    const auto settled = [this] {
        const QMediaPlayer::MediaStatus s = m_player->mediaStatus();
        return m_player->error() != QMediaPlayer::NoError ||
               (s != QMediaPlayer::LoadingMedia && s != QMediaPlayer::NoMedia);
    };
    // Returning here when already settled avoids starting a loop that only the timeout would end.
    if (settled()) return;
    QEventLoop loop;
    // The timer and both connections use loop as their context, so they end with it. The loop
    // quits at the timeout or at the first settled status, whichever comes first.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (settled()) loop.quit();
    };
    connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, check);
    connect(m_player, &QMediaPlayer::errorOccurred, &loop, check);
    loop.exec();
#else
    Q_UNUSED(timeoutMs);
#endif
}

int MediaPreview::errorNumber() const {
#if QUOLMAR_MEDIA
    if (!m_player) return 0;
    // The player's own error enum value is returned as an int.
    if (m_player->error() != QMediaPlayer::NoError) return static_cast<int>(m_player->error());
    // Media the player marks invalid without reporting an error still yields a nonzero number,
    // namely FormatError's value.
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
        return static_cast<int>(QMediaPlayer::FormatError);
#endif
    return 0;
}

QString MediaPreview::errorText() const {
#if QUOLMAR_MEDIA
    if (m_player && !m_player->errorString().isEmpty()) return m_player->errorString();
#endif
    // The fallback text appears only when errorNumber is nonzero; with no error, the result is
    // empty.
    return errorNumber() != 0
               ? QString::fromStdString(TL(5191, "Die Mediendatei kann nicht abgespielt werden."))
               : QString();
}
