#include "pages/allSong/all_song_row_delegate.h"

#include "components/cache_song_img.h"
#include "components/round_check_box.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "models/drive_list_item.h"
#include "pages/allSong/all_song_list_model.h"
#include "pages/allSong/all_song_list_view.h"
#include "utils/common_util.h"

#include <QPainter>

namespace {
constexpr int Margin = 12;
constexpr int CheckBoxSize = 20;
constexpr int CoverSize = 30;

RoundCheckBox::Look checkBoxLook(bool isFile)
{
    const ThemeData &theme = ThemeManager::instance().theme();
    const QColor light = theme.primarySwatch.swatch.value(100, theme.primary.lighter(170));
    RoundCheckBox::Look look;
    look.size = CheckBoxSize;
    look.checkedColor = theme.accent;
    look.uncheckedColor = Qt::transparent;
    look.borderColor = isFile ? theme.accent : light;
    QColor disabled = light;
    disabled.setAlphaF(0.2);
    look.disabledColor = disabled;
    return look;
}

void drawText(QPainter *painter, const QRect &rect, const QString &text, const QColor &color)
{
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
} // namespace

AllSongColumns AllSongColumns::of(const QRect &row, bool batchMode)
{
    AllSongColumns columns;
    int left = row.left() + Margin;
    if (batchMode) {
        columns.checkBox = QRect(left, row.center().y() - CheckBoxSize / 2, CheckBoxSize, CheckBoxSize);
        left += CheckBoxSize + Margin;
    }
    const int share = (row.right() - Margin - left) / 7;
    columns.name = QRect(left, row.top(), share * 4, row.height());
    columns.size = QRect(columns.name.right() + 1, row.top(), share, row.height());
    columns.type = QRect(columns.size.right() + 1, row.top(), share, row.height());
    columns.date = QRect(columns.type.right() + 1, row.top(), share, row.height());
    return columns;
}

void AllSongRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const AllSongListModel *>(index.model());
    const DriveListItem &item = model->item(index.row());
    const QColor primary = ThemeManager::instance().primary();
    painter->save();
    const auto *view = qobject_cast<const AllSongListView *>(option.widget);
    if (view && view->menuRow() == index.row())
        painter->fillRect(option.rect, QColor(0, 0, 0, 22));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(0, 0, 0, 10));
    const AllSongColumns columns = AllSongColumns::of(option.rect, model->isBatchMode());
    if (model->isBatchMode()) {
        const bool checked = item.isFile && model->isSelected(index.row());
        const RoundCheckBox::Look look = checkBoxLook(item.isFile);
        RoundCheckBox::paintBox(painter, columns.checkBox, look, checked, item.isFile,
                                checked ? look.checkedColor : look.uncheckedColor);
    }
    const QRect cover(columns.name.left(), option.rect.center().y() - CoverSize / 2, CoverSize, CoverSize);
    QRect nameRect = columns.name.adjusted(CoverSize + 10, 0, -8, 0);
    if (item.isFile) {
        model->covers()->request(item.fileId, item.thumbnail.value_or(QString()), item.parentFileId);
        model->covers()->paint(painter, cover, item.fileId);
        // Every song keeps the dot's room, so names stand in one line with or without it.
        if (model->inNoPlaylist(index.row())) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(primary);
            painter->drawEllipse(QPoint(nameRect.left() + 3, option.rect.center().y()), 3, 3);
        }
        nameRect.adjust(12, 0, 0, 0);
    } else {
        painter->setPen(primary);
        painter->setFont(Icons::font(CoverSize));
        painter->drawText(cover, Qt::AlignCenter, Icons::folder);
        painter->setFont(option.font);
    }
    const QColor text(0x33, 0x33, 0x33);
    const QColor grey(0x63, 0x63, 0x63);
    drawText(painter, nameRect, index.data(Qt::DisplayRole).toString(), text);
    drawText(painter, columns.size, item.isFile ? CommonUtil::readableSize(item.size.value_or(0))
                                                : QStringLiteral("文件夹"), grey);
    drawText(painter, columns.type, item.isFile ? item.fileExtension.value_or(QString()).toUpper()
                                                : QStringLiteral("Folder"), grey);
    drawText(painter, columns.date, item.createdAt.left(10), grey);
    painter->restore();
}

QSize AllSongRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), RowHeight};
}
