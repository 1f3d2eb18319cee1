#include "pages/allSong/all_song_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

AllSongListView::AllSongListView(QWidget *parent)
    : RowListView(parent)
    , m_longPress(new QTimer(this))
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Rows lay their columns out in the width they get: there is never anything to scroll to sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("歌曲列表"));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(LongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        Q_EMIT rowLongPressed(m_pressRow);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (verticalScrollBar()->maximum() > 0 && atBottom())
            Q_EMIT scrolledToBottom();
    });
}

bool AllSongListView::atBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() == bar->maximum();
}

void AllSongListView::mousePressEvent(QMouseEvent *event)
{
    m_longPressed = false;
    m_pressRow = indexAt(event->position().toPoint()).row();
    m_pressPos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_pressRow >= 0)
        m_longPress->start();
    RowListView::mousePressEvent(event);
}

void AllSongListView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        m_longPress->stop();
    RowListView::mouseMoveEvent(event);
}

void AllSongListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    const int row = indexAt(event->position().toPoint()).row();
    const bool tapped = event->button() == Qt::LeftButton && !m_longPressed && row >= 0 && row == m_pressRow;
    m_clickedRow = tapped ? row : -1;
    m_clickedAt = event->timestamp();
    if (tapped)
        Q_EMIT rowTapped(row);
    RowListView::mouseReleaseEvent(event);
}

void AllSongListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_longPress->stop();
    const int row = indexAt(event->position().toPoint()).row();
    const bool firstClickHere = row == m_clickedRow
        && event->timestamp() - m_clickedAt <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    m_clickedRow = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && firstClickHere)
        Q_EMIT rowDoubleTapped(row);
    // The second press of a double click is not a new tap.
    m_pressRow = -1;
}

void AllSongListView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard (the menu key) the menu belongs to the current row, under that row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            markMenuRow(current.row());
            Q_EMIT rowContextMenu(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        }
        return;
    }
    const int row = indexAt(event->pos()).row();
    if (row >= 0) {
        markMenuRow(row);
        Q_EMIT rowContextMenu(row, event->globalPos());
    }
}

void AllSongListView::markMenuRow(int row)
{
    m_menuRow = row;
    viewport()->update();
}

// The row menu hands the focus back to the list when it closes.
void AllSongListView::focusInEvent(QFocusEvent *event)
{
    if (m_menuRow >= 0)
        markMenuRow(-1);
    RowListView::focusInEvent(event);
}

void AllSongListView::hideEvent(QHideEvent *event)
{
    m_clickedRow = -1;
    RowListView::hideEvent(event);
}

void AllSongListView::wheelEvent(QWheelEvent *event)
{
    // At the bottom the bar does not move, so the wheel itself asks for more.
    const bool wasAtBottom = atBottom();
    RowListView::wheelEvent(event);
    if (wasAtBottom && event->angleDelta().y() < 0)
        Q_EMIT scrolledToBottom();
}
