#include "pages/playDetail/detail_play_list.h"

#include "components/play/play_list_sheet.h"
#include "utils/play_util.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int RowHeight = 40;

// Rows on the dark panel: the loaded entry (bold) in white, the others dimmer.
class DarkRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor text = option->font.bold() ? QColor(Qt::white) : QColor(255, 255, 255, 150);
        option->palette.setColor(QPalette::Text, text);
        option->palette.setColor(QPalette::HighlightedText, text);
        option->backgroundBrush = Qt::NoBrush;
    }
};
} // namespace

DetailPlayList::DetailPlayList(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_list(new QListView(this))
{
    auto *heading = new QLabel(QStringLiteral("播放列表"), this);
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
    m_list->setModel(new PlayQueueModel(playUtil, m_list));
    m_list->setItemDelegate(new DarkRowDelegate(m_list));
    m_list->setAccessibleName(QStringLiteral("播放列表"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setUniformItemSizes(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 0);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(m_list, 1);
    setFocusProxy(m_list);
    const auto playRow = [this](const QModelIndex &index) {
        if (!m_playUtil || index.row() >= m_playUtil->currentPlayList().size())
            return;
        m_playUtil->play(PlayUtil::songOfEntry(m_playUtil->currentPlayList().at(index.row())));
        m_playUtil->setCurrentPlayIndexOfPlayList(index.row());
    };
    // Enter activates a row; so does a click where the style says so, else the click plays it.
    connect(m_list, &QListView::activated, this, playRow);
    if (!m_list->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, m_list))
        connect(m_list, &QListView::clicked, this, playRow);
}

void DetailPlayList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_scrolled || !m_playUtil)
        return;
    m_scrolled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_list->model()->rowCount() == 0 || !m_playUtil)
            return;
        const int rowHeight = m_list->sizeHintForRow(0);
        m_list->verticalScrollBar()->setValue(PlayListSheet::initialOffset(m_playUtil->currentPlayIndex(), rowHeight));
    });
}
