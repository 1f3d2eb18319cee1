#pragma once

#include "common/lyric_model.h"
#include "components/desktop_lyric/desktop_lyric_style.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

// Paints the playing line of the desktop lyric window, outlined so it reads on any background,
// its sung part filled left to right in time with the song (word by word where the lyric has
// word times), and under it the line's translation or the next line. Between two reports of
// the player's position it carries the position on by the clock, and it wakes only when the
// fill reaches the next pixel or the next line starts; hidden or paused it does not wake at all.
class DesktopLyricText : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopLyricText(QWidget *parent = nullptr);

    void setModel(LyricModelPtr model);
    void setStyle(const DesktopLyricStyle &style);
    // Shown when the lyric has no lines (the song's title).
    void setPlaceholder(const QString &text);
    // A report of the player: its position, and whether it is moving.
    void setPosition(qint64 positionMs);
    void setMoving(bool moving);
    void setDuration(qint64 ms);

    int playingLine() const { return m_line; }
    // The playing line with its translation, or the placeholder.
    QString playingText() const;
    int paintCount() const { return m_paints; }
    // The height the rows of a style take.
    static int heightFor(const DesktopLyricStyle &style);

Q_SIGNALS:
    void playingTextChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Row
    {
        QString text;
        QPainterPath path;
        QFont font;
        qreal scale = 1;
        qreal left = 0;
        // Where the fill stands at each sung stretch's edge, worked out once per line.
        mutable QHash<qsizetype, qreal> edges;
    };
    qint64 now() const;
    // Moves to the position now: a new line lays the rows out again, a fill that reached another
    // pixel repaints; then waits for the next of the two.
    void advance();
    void scheduleNext(qint64 positionMs);
    qreal fillX(qint64 positionMs) const;
    void layOutRows();
    Row laidOutRow(const QString &text, int pixelSize, qreal top) const;
    qreal textX(const Row &row, qsizetype characters) const;
    // The rows drawn once per line, all sung and all unsung; a paint only copies from them.
    void drawRows();
    QImage blankImage() const;
    QImage drawnOutline() const;
    QImage drawnRows(const QImage &outline, const QColor &firstRow) const;

    LyricModelPtr m_model;
    DesktopLyricStyle m_style;
    QString m_placeholder;
    QString m_announced;
    qint64 m_reportedMs = 0;
    QElapsedTimer m_sinceReport;
    bool m_moving = false;
    qint64 m_durationMs = 0;
    int m_line = -1;
    qreal m_fillX = 0;
    Row m_rows[2];
    QImage m_sung;
    QImage m_unsung;
    bool m_secondIsTranslation = false;
    QTimer m_wake;
    int m_paints = 0;
};
