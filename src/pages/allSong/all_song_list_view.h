#pragma once

#include "components/row_list_view.h"

class QTimer;

// The library rows with the gestures of a row: tap, double tap, long press and right click,
// each reported with the row; and a signal whenever the user scrolls while at the very bottom.
// Enter on the current row and a reader's press action activate it (rowActivated).
// A double tap counts only when its first click was on the same row of this view: the second
// click of a double click that opened this page is no double tap of the row it lands on.
class AllSongListView : public RowListView
{
    Q_OBJECT
public:
    static constexpr int LongPressMs = 500;

    explicit AllSongListView(QWidget *parent = nullptr);

    // The row whose menu is open, drawn marked until the menu gives the focus back; -1 when none.
    int menuRow() const { return m_menuRow; }

Q_SIGNALS:
    void rowTapped(int row);
    void rowDoubleTapped(int row);
    void rowLongPressed(int row);
    void rowContextMenu(int row, const QPoint &globalPos);
    void scrolledToBottom();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void markMenuRow(int row);

    bool atBottom() const;

    QTimer *m_longPress;
    QPoint m_pressPos;
    int m_pressRow = -1;
    // The row and time of the last click released here, the first half of a double click.
    int m_clickedRow = -1;
    quint64 m_clickedAt = 0;
    bool m_longPressed = false;
    int m_menuRow = -1;
};
