#pragma once

#include "framework/ui/app_dialog.h"

class BusyButton;

// "删除歌曲": the song's name, what deleting does, and "删 除" / "取 消". The delete button shows
// a spinner while busy and stays pressable.
class SongDeleteDialog : public AppDialog
{
    Q_OBJECT
public:
    static inline const QString Warning = QStringLiteral(
        "此操作会将歌曲移入阿里云盘回收站，并删除该歌曲与歌单的关联关系，确认要删除该歌曲么？");

    SongDeleteDialog(const QString &songName, QWidget *parent);

    void setBusy(bool busy);

private:
    BusyButton *m_delete;
};
