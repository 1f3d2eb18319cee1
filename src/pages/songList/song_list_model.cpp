#include "pages/songList/song_list_model.h"

#include "components/show_song_img.h"
#include "pages/songList/song_list_controller.h"
#include "utils/play/song_tag_texts.h"

SongListModel::SongListModel(SongListController *controller, ShowSongImg *covers, QObject *parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
    , m_covers(covers)
{
    connect(controller, &SongListController::listChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&SongTagTexts::instance(), &SongTagTexts::textsChanged, this, [this] {
        if (const int rows = rowCount())
            Q_EMIT dataChanged(index(0), index(rows - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
    });
    connect(covers, &ShowSongImg::changed, this, [this] {
        if (const int rows = rowCount())
            Q_EMIT dataChanged(index(0), index(rows - 1), {Qt::DecorationRole});
    });
}

int SongListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_controller ? 0 : int(m_controller->songsOfCollection().size());
}

const Song &SongListModel::song(int row) const
{
    return m_controller->songsOfCollection().at(row);
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !m_controller)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return SongTagTexts::instance().rowText(song(index.row()).songId, song(index.row()).songName);
    return {};
}
