#pragma once
// The media player of the preview pane ("MPlayer4"): video area, a play/pause button and a
// position slider; sound and video play as soon as a file is set. On a machine whose multimedia
// support has no working backend the player is not available and shows nothing.
#include <QString>
#include <QWidget>

class QMediaPlayer;
class QSlider;
class QToolButton;

class MediaPreview : public QWidget {
    Q_OBJECT
public:
    explicit MediaPreview(QWidget* parent = nullptr);
    ~MediaPreview() override;

    // False when the player could not be made; creationError() says why.
    bool available() const { return m_player != nullptr; }
    const QString& creationError() const { return m_creationError; }

    // Plays the local file.
    void setFile(const QString& path);
    // Stops and forgets the file.
    void clear();
    // Waits, with events going on, until the media has loaded or failed, or timeoutMs passed.
    void waitForLoad(int timeoutMs);
    // After a wait: the player's error (0 none) and its description, also for media it cannot read.
    int errorNumber() const;
    QString errorText() const;

private:
    void updateButton();

    QMediaPlayer* m_player = nullptr;
    QToolButton* m_play = nullptr;
    QSlider* m_position = nullptr;
    QString m_creationError;
};
