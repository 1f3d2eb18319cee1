#pragma once

#include "common/lyric_model.h"
#include "common/my_lyric_ui.h"

#include <QElapsedTimer>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

// Paints a lyric: the playing line held at the style's playing-line bias and scrolled there
// smoothly as the position moves, long lines wrapped, the lines faded out towards the top and
// bottom edges. Dragging, the wheel or the arrow keys browse the lines: the line at the bias is
// selected and a bar shows its time with a button that seeks there (Enter does the same); a
// few seconds after browsing stops the view goes back to the playing line. Its accessible name
// is the playing line with its translation.
class LyricView : public QWidget
{
    Q_OBJECT
public:
    explicit LyricView(QWidget *parent = nullptr);

    void setModel(LyricModelPtr model);
    void setLyricUi(const MyLyricUi &ui);
    void setPosition(qint64 positionMs);
    // Shown, in the other lines' style, for a lyric without lines.
    void setEmptyText(const QString &text);
    // Space kept free at both sides.
    void setInset(int pixels);

    int playingLine() const { return m_playing; }
    bool isBrowsing() const { return m_browsing; }
    int selectedLine() const { return m_selected; }
    QToolButton *seekButton() const { return m_seekButton; }
    // Where line `index` stands in the view now (its centre), for tests and the benchmark.
    qreal lineCentre(int index) const;

Q_SIGNALS:
    void seekRequested(qint64 positionMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Marks the layout stale; it is made again at its next use, once the view has its size.
    void relayout();
    // Lines are laid out lazily: a line's height is a guess until it is measured. The lines in
    // view are measured before they are painted, the others a few at a time between events, so
    // a long lyric never holds the UI thread in one stretch; the lines in view stay in place
    // while the guesses above them are replaced. One paint lays out text for a few milliseconds
    // at most (the playing line always): the first paint of a page, with its fonts still to be
    // loaded, finishes the other lines in the next frames.
    void ensureLayout();
    void measureLine(int line);
    // Where the view's top goes to hold `line` at the anchor, that line measured first.
    qreal settledOffsetFor(int line);
    void measureShownLines();
    void measureMoreLines();
    void placeLines();
    int firstShownLine() const;
    qreal anchorY() const;
    qreal offsetFor(int line) const;
    void scrollTo(qreal offset, bool animate);
    void follow(bool animate);
    void browseTo(qreal offset);
    void selectLine(int line);
    void endBrowsing();
    void placeSelectionBar();
    void updateAccessibleName();
    qreal edgeOpacity(qreal y) const;
    // The laid-out texts of one line in the playing or the other lines' style.
    struct LineTexts
    {
        QStaticText main;
        QStaticText translation;
        bool ready = false;
        bool drawn = false;
    };
    LineTexts &textsSlot(int line, bool playing);
    const LineTexts &textsOf(int line, bool playing);
    // Whether the paint under way may still lay out or first draw a line; outside a paint it
    // always may.
    bool mayLayOutMore(int line) const;

    LyricModelPtr m_model;
    MyLyricUi m_ui;
    QString m_emptyText;
    int m_inset = 0;
    // Layout in content coordinates: the top and height of every line.
    QList<qreal> m_tops;
    QList<qreal> m_heights;
    QList<bool> m_measured;
    int m_unmeasured = 0;
    int m_measureCursor = 0;
    QTimer m_measureMore;
    QElapsedTimer m_paintClock;
    QTimer m_paintRest; // paints the lines a paint left for the next frame
    // Text layouts are made once per line and style, not on every frame of a scroll.
    QList<LineTexts> m_texts[2];
    bool m_layoutStale = true;
    bool m_sameFonts = true; // the playing line is laid out like the others
    bool m_snapPending = true;
    qreal m_offset = 0; // content y at the view's top edge
    int m_playing = -1;
    bool m_browsing = false;
    int m_selected = -1;
    bool m_pressed = false;
    qreal m_pressY = 0;
    qreal m_pressOffset = 0;
    QVariantAnimation *m_scroll;
    QTimer m_browseTimeout;
    QWidget *m_selectionBar;
    QLabel *m_selectionTime;
    QToolButton *m_seekButton;
};
