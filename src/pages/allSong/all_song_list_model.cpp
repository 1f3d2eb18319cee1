#include "pages/allSong/all_song_list_model.h"

#include "components/cache_song_img.h"
#include "pages/allSong/added_song_controller.h"
#include "pages/allSong/all_song_controller.h"
#include "utils/common_util.h"
#include "utils/play/song_tag_texts.h"

AllSongListModel::AllSongListModel(AllSongController *controller, AddedSongController *added, CacheSongImg *covers,
                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
    , m_added(added)
    , m_covers(covers)
{
    connect(controller, &AllSongController::listChanged, this, &AllSongListModel::syncRows);
    connect(controller, &AllSongController::selectionChanged, this, &AllSongListModel::refreshAllRows);
    connect(&controller->isBatchMode, &framework::ObservableBase::changed, this, &AllSongListModel::refreshAllRows);
    if (added)
        connect(added, &AddedSongController::changed, this, &AllSongListModel::refreshAllRows);
    connect(covers, &CacheSongImg::changed, this, &AllSongListModel::refreshCover);
    connect(&SongTagTexts::instance(), &SongTagTexts::textsChanged, this, &AllSongListModel::refreshAllRows);
    syncRows();
}

int AllSongListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant AllSongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const DriveListItem &entry = item(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        if (!entry.isFile)
            return entry.name;
        const QString text = SongTagTexts::instance().rowText(entry.fileId, entry.name);
        const QString folder = m_controller->resultFolder(index.row());
        return folder.isEmpty() ? text : text + QStringLiteral("  ·  ") + folder;
    }
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        if (!entry.isFile)
            return entry.name + QStringLiteral("，文件夹");
        return entry.name + u'，' + CommonUtil::readableSize(entry.size.value_or(0));
    case Qt::CheckStateRole:
        // In batch mode a reader hears whether a song is chosen.
        if (isBatchMode() && entry.isFile)
            return isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

const DriveListItem &AllSongListModel::item(int row) const
{
    return m_controller->driveList().at(row);
}

bool AllSongListModel::isBatchMode() const
{
    return m_controller && m_controller->isBatchMode();
}

bool AllSongListModel::isSelected(int row) const
{
    return m_controller && m_controller->isSelected(m_ids.at(row));
}

bool AllSongListModel::inNoPlaylist(int row) const
{
    return item(row).isFile && m_added && !m_added->contains(m_ids.at(row));
}

QString AllSongListModel::baseName(const QString &name)
{
    return SongTagTexts::baseName(name);
}

void AllSongListModel::syncRows()
{
    const QList<DriveListItem> &list = m_controller->driveList();
    const qsizetype old = m_ids.size();
    if (list.size() >= old && samePrefix(list, old)) {
        if (list.size() == old)
            return refreshAllRows();
        beginInsertRows(QModelIndex(), int(old), int(list.size() - 1));
        appendIds(list, old);
        endInsertRows();
        return;
    }
    // One row gone (a deleted song): the view keeps its place instead of starting over.
    if (const int removed = removedRow(list); removed >= 0) {
        beginRemoveRows(QModelIndex(), removed, removed);
        m_ids.removeAt(removed);
        m_rowOf.clear();
        for (int i = 0; i < m_ids.size(); ++i)
            m_rowOf.insert(m_ids.at(i), i);
        endRemoveRows();
        return;
    }
    beginResetModel();
    m_ids.clear();
    m_rowOf.clear();
    appendIds(list, 0);
    endResetModel();
}

int AllSongListModel::removedRow(const QList<DriveListItem> &list) const
{
    if (list.size() + 1 != m_ids.size())
        return -1;
    qsizetype row = 0;
    while (row < list.size() && list.at(row).fileId == m_ids.at(row))
        ++row;
    for (qsizetype i = row; i < list.size(); ++i) {
        if (list.at(i).fileId != m_ids.at(i + 1))
            return -1;
    }
    return int(row);
}

bool AllSongListModel::samePrefix(const QList<DriveListItem> &list, qsizetype count) const
{
    for (qsizetype i = 0; i < count; ++i) {
        if (list.at(i).fileId != m_ids.at(i))
            return false;
    }
    return true;
}

void AllSongListModel::appendIds(const QList<DriveListItem> &list, qsizetype from)
{
    for (qsizetype i = from; i < list.size(); ++i) {
        m_ids.append(list.at(i).fileId);
        m_rowOf.insert(list.at(i).fileId, int(i));
    }
}

void AllSongListModel::refreshAllRows()
{
    if (!m_ids.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_ids.size() - 1)));
}

void AllSongListModel::refreshCover(const QString &fileId)
{
    const auto it = m_rowOf.constFind(fileId);
    if (it != m_rowOf.cend() && *it < m_ids.size())
        Q_EMIT dataChanged(index(*it), index(*it));
}
