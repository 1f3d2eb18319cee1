#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;
class SongDeleteDialog;

// Deleting a song: its file goes to the drive's recycle bin, the song leaves the database with
// its memberships and the play queue, and the page that asked drops its row. The row menu's
// "删除歌曲" opens its dialog.
class SongDeletion : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;

    framework::Observable<bool> isDeleting{false};

    // Registers, to be made on first use, the deletion and the song row menu that answers to it:
    // what the bindings of pages with song rows call.
    static void putWithRowMenu();

    // Opens the delete dialog over `parent`. `route` is "/allSong" or "/songList" and `pageTag`
    // the tag the page's controller is registered under.
    void showDeleteConfirm(QWidget *parent, int rowIndex, const QString &songId, const QString &songName,
                           const QString &route, const QString &pageTag);
    // True when the song is gone; on a failure nothing local has changed (unless the drive
    // already trashed the file, which a retry tolerates) and the error is logged.
    QCoro::Task<bool> deleteSong(int rowIndex, QString songId, QString route, QString pageTag);

private:
    // "删 除" pressed: the dialog closes once the song is gone and stays open on a failure.
    QCoro::Task<> confirm(QPointer<SongDeleteDialog> dialog, int rowIndex, QString songId, QString route,
                          QString pageTag);
};
