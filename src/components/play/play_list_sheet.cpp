#include "components/play/play_list_sheet.h"

#include "framework/ui/theme_manager.h"
#include "utils/play_util.h"

#include <QFont>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

PlayQueueModel::PlayQueueModel(PlayUtil *playUtil, QObject *parent)
    : QAbstractListModel(parent)
    , m_playUtil(playUtil)
    , m_rows(int(playUtil->currentPlayList().size()))
{
    connect(playUtil, &PlayUtil::playListChanged, this, [this] {
        beginResetModel();
        m_rows = m_playUtil ? int(m_playUtil->currentPlayList().size()) : 0;
        endResetModel();
    });
}

int PlayQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant PlayQueueModel::data(const QModelIndex &index, int role) const
{
    if (!m_playUtil || !index.isValid() || index.row() >= m_playUtil->currentPlayList().size())
        return {};
    const bool current = index.row() == m_playUtil->currentPlayIndex();
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = m_playUtil->currentPlayList().at(index.row()).value(QStringLiteral("songName")).toString();
        const qsizetype dot = name.lastIndexOf(u'.');
        return QString::number(index.row() + 1) + QStringLiteral(". ") + (dot < 0 ? name : name.left(dot));
    }
    case Qt::FontRole: {
        QFont font;
        font.setBold(current);
        return font;
    }
    case Qt::ForegroundRole:
        return current ? ThemeManager::instance().primary() : QColor(Qt::black);
    default:
        return {};
    }
}

PlayListSheet::PlayListSheet(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_list(new QListView(this))
{
    setFixedWidth(SheetWidth);
    setObjectName(QStringLiteral("playListSheet"));
    setAccessibleName(QStringLiteral("播放列表"));
    auto *header = new QLabel(QStringLiteral("播放列表"), this);
    header->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 16px; padding: 14px;")
                              .arg(ThemeManager::instance().primary().name()));
    m_list->setModel(new PlayQueueModel(playUtil, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setAccessibleName(QStringLiteral("播放列表"));
    m_list->setStyleSheet(QStringLiteral("QListView::item { height: 40px; padding-left: 14px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { playRow(index.row()); });
}

int PlayListSheet::initialOffset(int currentIndex, int rowHeight)
{
    return currentIndex < 3 ? 0 : (currentIndex - 3) * rowHeight;
}

void PlayListSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_scrolled)
        return;
    m_scrolled = true;
    // After the first frame, when the rows have their heights.
    QTimer::singleShot(0, this, [this] {
        if (!m_playUtil || m_list->model()->rowCount() == 0)
            return;
        const int rowHeight = m_list->sizeHintForRow(0);
        m_list->verticalScrollBar()->setValue(initialOffset(m_playUtil->currentPlayIndex(), rowHeight));
    });
}

void PlayListSheet::playRow(int row)
{
    if (!m_playUtil || row >= m_playUtil->currentPlayList().size())
        return;
    m_playUtil->play(PlayUtil::songOfEntry(m_playUtil->currentPlayList().at(row)));
    m_playUtil->setCurrentPlayIndexOfPlayList(row);
}
