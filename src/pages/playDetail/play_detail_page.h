#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CollectionOperateComponents;
class DetailCover;
class IconButton;
class DetailLyricArea;
class PlayProgressBar;
class PlayUtil;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class QPushButton;
class QVariantAnimation;

// The full-window player: the blurred cover behind everything, the cover, title and progress on
// the left, the lyric area on the right and the controls along the bottom. It keeps no state
// of its own: it renders PlayUtil and calls it.
class PlayDetailPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlayDetailPage(QWidget *parent = nullptr);
    explicit PlayDetailPage(PlayUtil *playUtil, QWidget *parent = nullptr);

    DetailLyricArea *lyricArea() const { return m_lyricArea; }
    DetailCover *cover() const { return m_cover; }
    IconButton *favouriteButton() const { return m_favourite; }
    QPushButton *lyricSheetButton() const { return m_lyricSheet; }
    IconButton *playListButton() const { return m_playList; }
    QLabel *titleLabel() const { return m_title; }
    bool showsBackdrop() const { return !m_backdrop.isNull(); }

    // The lyric source and style sheet, and the play queue, in the side panel.
    void showLyricFrom();
    void showPlayList();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *titleBar();
    QWidget *leftColumn();
    QWidget *bottomRow();
    QWidget *infoPart();
    QWidget *controlPart();
    QWidget *sidePart();
    IconButton *iconButton(const QString &glyph, const QString &name, int size);
    QCoro::Task<> showCover(QString path);
    QCoro::Task<> scaleBackdrop();
    CollectionOperateComponents *collections() const;
    void chooseFavourites();
    void showNextPart();
    void elideTitle();

    QPointer<PlayUtil> m_playUtil;
    QImage m_backdrop;
    QPixmap m_backdropScaled;
    qreal m_backdropOpacity = 0;
    quint64 m_backdropSerial = 0;
    bool m_coverRequested = false;
    QList<QWidget *> m_pendingParts;
    QVariantAnimation *m_backdropFade;
    QTimer *m_partTimer;
    DetailCover *m_cover = nullptr;
    QLabel *m_title = nullptr;
    IconButton *m_favourite = nullptr;
    QWidget *m_titleRow = nullptr;
    PlayProgressBar *m_progress = nullptr;
    DetailLyricArea *m_lyricArea = nullptr;
    QPushButton *m_lyricSheet = nullptr;
    IconButton *m_playList = nullptr;
};
