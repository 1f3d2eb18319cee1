#pragma once

#include "framework/controller.h"
#include "models/song.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class ActionMenu;
class QWidget;

// The menu of a song row on the library and playlist pages. Each entry is one RowAction, so a
// further entry is one more item of rowActions().
class SongOperateComponent : public framework::Controller
{
    Q_OBJECT
public:
    // The row a menu was opened on: its position, its song, the page's route and tag, and how the
    // page plays it or queues it next.
    struct Row
    {
        int index = -1;
        Song song;
        QString route;
        QString pageTag;
        std::function<void()> play;
        std::function<void()> playNext;
    };

    struct RowAction
    {
        QString text;
        std::function<void()> run;
    };

    static constexpr int MenuWidth = 150;

    using Controller::Controller;

    // "播放", "下一首播放", "添加到歌单", "删除歌曲".
    QList<RowAction> rowActions(const Row &row);
    // Opens the row menu at the pointer over the page's window, kept inside it; one menu at a time.
    void showRowMenu(QWidget *page, const QPoint &globalPos, const Row &row);

Q_SIGNALS:
    // "删除歌曲" was chosen; the song deletion answers it.
    void deleteRequested(int index, const QString &songId, const QString &songName, const QString &route,
                         const QString &pageTag);

private:
    QPointer<ActionMenu> m_menu;
};
