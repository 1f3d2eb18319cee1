#include "components/song_operate_components.h"

#include "components/action_menu.h"
#include "components/collection_operate_components.h"
#include "components/collection_sheets.h"
#include "framework/registry.h"
#include "pages/home/home_controller.h"
#include "utils/toast_util.h"

QList<SongOperateComponent::RowAction> SongOperateComponent::rowActions(const Row &row)
{
    return {
        {QStringLiteral("播放"), row.play},
        {QStringLiteral("下一首播放"),
         [playNext = row.playNext] {
             playNext();
             ToastUtil::showSuccessMessage(QStringLiteral("已加入下一首播放"));
         }},
        {QStringLiteral("添加到歌单"),
         [song = row.song] {
             auto *collections = framework::registry().find<CollectionOperateComponents>();
             auto *home = framework::registry().find<HomeController>();
             if (collections && home)
                 CollectionSheets::showSongRelation(collections, home->innerContext, song);
         }},
        {QStringLiteral("删除歌曲"),
         [this, row] { Q_EMIT deleteRequested(row.index, row.song.songId, row.song.songName, row.route, row.pageTag); }},
    };
}

void SongOperateComponent::showRowMenu(QWidget *page, const QPoint &globalPos, const Row &row)
{
    if (m_menu)
        m_menu->dismiss();
    m_menu = new ActionMenu(page, MenuWidth);
    for (const RowAction &action : rowActions(row))
        m_menu->addAction(action.text, action.run);
    m_menu->popup(globalPos);
}
