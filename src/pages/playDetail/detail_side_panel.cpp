#include "pages/playDetail/detail_side_panel.h"

#include "components/play/play_list_sheet.h"
#include "utils/play_util.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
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

DetailSidePanel::DetailSidePanel(QWidget *content, QWidget *page)
    : QWidget(page)
    , m_panel(new QWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("detailSidePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#detailSidePanel { background: rgba(24, 24, 28, 0.92); }"));
    auto *hint = new QPushButton(QStringLiteral("关闭侧边栏"), m_panel);
    hint->setFlat(true);
    hint->setCursor(Qt::PointingHandCursor);
    hint->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgba(255,255,255,0.5); padding: 10px; }"));
    connect(hint, &QPushButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(16, 16, 16, 4);
    content->setParent(m_panel);
    layout->addWidget(content, 1);
    layout->addWidget(hint);
    page->installEventFilter(this);
    place();
    show();
    raise();
    content->setFocus();
}

void DetailSidePanel::place()
{
    setGeometry(parentWidget()->rect());
    m_panel->setGeometry(width() - PanelWidth, 0, PanelWidth, height());
}

bool DetailSidePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DetailSidePanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void DetailSidePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void DetailSidePanel::paintEvent(QPaintEvent *)
{
    // The mask is transparent; it only catches the click that closes the panel.
}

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
    layout->setContentsMargins(0, 0, 0, 0);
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
