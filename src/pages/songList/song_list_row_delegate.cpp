#include "pages/songList/song_list_row_delegate.h"

#include "components/show_song_img.h"
#include "models/song.h"
#include "pages/allSong/all_song_row_delegate.h"
#include "pages/songList/song_list_model.h"
#include "utils/common_util.h"

#include <QPainter>

namespace {
constexpr int CoverSize = 25;

void drawText(QPainter *painter, const QRect &rect, const QString &text)
{
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
} // namespace

void SongListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const SongListModel *>(index.model());
    const Song &song = model->song(index.row());
    painter->save();
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillRect(option.rect, QColor(0, 0, 0, 10));
    const AllSongColumns columns = AllSongColumns::of(option.rect, false);
    const QRect cover(columns.name.left(), option.rect.center().y() - CoverSize / 2, CoverSize, CoverSize);
    model->covers()->paint(painter, cover, song.songId);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    drawText(painter, columns.name.adjusted(CoverSize + 10, 0, -8, 0),
             QString::number(index.row() + 1) + QStringLiteral(". ") + index.data().toString());
    painter->setPen(QColor(0x63, 0x63, 0x63));
    drawText(painter, columns.size, CommonUtil::readableSize(song.fileSize));
    drawText(painter, columns.type, song.fileExtension.toUpper());
    drawText(painter, columns.date, song.createTime.left(10));
    painter->restore();
}

QSize SongListRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {0, RowHeight};
}
