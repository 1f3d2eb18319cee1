#pragma once

#include "components/elided_label.h"
#include "framework/ui/icon_button.h"

#include <QPointer>
#include <QWidget>

class PlayProgressBar;
class PlayUtil;
class QLabel;
class QStackedWidget;

class QToolButton;

// The strip under every content page: the loaded song (cover, title, artist), the progress bar
// and transport controls, the volume popover and the play-list side sheet. It keeps no state of
// its own: everything shown comes from PlayUtil, every control calls PlayUtil.
class PlayBar : public QWidget
{
    Q_OBJECT
public:
    explicit PlayBar(PlayUtil *playUtil, QWidget *parent = nullptr);

    QToolButton *playButton() const { return m_play; }
    QToolButton *modeButton() const { return m_mode; }
    QStackedWidget *playSlot() const { return m_playSlot; }
    PlayProgressBar *progressBar() const { return m_progress; }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *artistLabel() const { return m_artist; }

    // Opens the play-list sheet in the home window's side-sheet host, or closes it when it is
    // the sheet showing.
    void togglePlayListSheet();

Q_SIGNALS:
    // "添加到歌单" for the loaded song; the playlist sheet's owner answers it.
    void addToPlaylistRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *songColumn();
    QWidget *controlColumn();
    QWidget *sideColumn();
    IconButton *controlButton(const QString &glyph, const QString &name, int size);
    void openDetail();
    void showPlayMode(qint64 mode);

    QPointer<PlayUtil> m_playUtil;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_artist = nullptr;
    IconButton *m_mode = nullptr;
    IconButton *m_play = nullptr;
    QStackedWidget *m_playSlot = nullptr;
    PlayProgressBar *m_progress = nullptr;
    IconButton *m_volume = nullptr;
};
