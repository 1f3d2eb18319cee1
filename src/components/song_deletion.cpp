#include "components/song_deletion.h"

#include "components/collection_operate_components.h"
#include "components/song_delete_dialog.h"
#include "components/song_operate_components.h"
#include "framework/registry.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/home/home_controller.h"
#include "pages/songList/song_list_controller.h"
#include "platform/logger.h"
#include "utils/drive_index/library_index.h"
#include "utils/db/song_db_operator.h"
#include "utils/dio/dio_exception.h"
#include "utils/drive_files.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QApplication>
#include <QPointer>

namespace {
const Logger s_log("SongOperateComponent");

// The drive answers these when the file is in the recycle bin already or gone: the deletion
// goes on (the transport layer has shown its message).
bool isGoneFromDrive(const DioException &error)
{
    if (!error.response())
        return false;
    const QString code = error.response()->body.object().value(QStringLiteral("code")).toString();
    return code == QStringLiteral("ForbiddenFileInTheRecycleBin") || code == QStringLiteral("NotFound.FileId");
}

QCoro::Task<> trashTolerated(QString songId)
{
    try {
        auto trashing = DriveFiles::trash(songId);
        co_await std::move(trashing);
    } catch (const DioException &error) {
        if (!isGoneFromDrive(error))
            throw;
        s_log.fine(QStringLiteral("云盘中已没有该文件，继续删除：") + songId);
    }
}

void removePageRow(const QString &route, const QString &pageTag, int rowIndex, const QString &songId)
{
    if (route == QStringLiteral("/allSong")) {
        if (auto *library = framework::registry().find<AllSongController>(pageTag))
            library->removeFromList(rowIndex, songId);
    } else if (route == QStringLiteral("/songList")) {
        if (auto *playlist = framework::registry().find<SongListController>(pageTag))
            playlist->removeSong(songId);
    }
}

// The song left every playlist: the sidebar's counts and covers are read again, and the playlist
// page of the home window drops it when the deletion came from elsewhere.
void refreshPlaylists(const QString &pageTag, const QString &songId)
{
    if (auto *collections = framework::registry().find<CollectionOperateComponents>())
        collections->getCollectionList();
    auto *home = framework::registry().find<HomeController>();
    if (!home || home->currentSongListTag.isEmpty() || home->currentSongListTag == pageTag)
        return;
    if (auto *playlist = framework::registry().find<SongListController>(home->currentSongListTag))
        playlist->removeSong(songId);
}

// The dialog opens over the home window's content, or over the active window.
QWidget *dialogParent()
{
    auto *home = framework::registry().find<HomeController>();
    return home && home->innerContext ? home->innerContext.data() : QApplication::activeWindow();
}
} // namespace

void SongDeletion::putWithRowMenu()
{
    framework::registry().lazyPut<SongDeletion>([] { return new SongDeletion; });
    framework::registry().lazyPut<SongOperateComponent>([] {
        auto *operate = new SongOperateComponent;
        SongDeletion *deletion = framework::registry().find<SongDeletion>();
        if (!deletion)
            return operate;
        connect(operate, &SongOperateComponent::deleteRequested, deletion,
                [deletion](int index, const QString &songId, const QString &songName, const QString &route,
                           const QString &pageTag) {
                    deletion->showDeleteConfirm(dialogParent(), index, songId, songName, route, pageTag);
                });
        return operate;
    });
}

void SongDeletion::showDeleteConfirm(QWidget *parent, int rowIndex, const QString &songId, const QString &songName,
                                     const QString &route, const QString &pageTag)
{
    auto *dialog = new SongDeleteDialog(songName, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    framework::observe(isDeleting, dialog, [dialog](bool deleting) { dialog->setBusy(deleting); });
    connect(dialog, &AppDialog::confirmed, this, [=, this] { confirm(dialog, rowIndex, songId, route, pageTag); });
    dialog->open();
}

QCoro::Task<> SongDeletion::confirm(QPointer<SongDeleteDialog> dialog, int rowIndex, QString songId, QString route,
                                    QString pageTag)
{
    auto deleting = deleteSong(rowIndex, songId, route, pageTag);
    const bool deleted = co_await std::move(deleting);
    if (deleted && dialog)
        dialog->accept();
}

QCoro::Task<bool> SongDeletion::deleteSong(int rowIndex, QString songId, QString route, QString pageTag)
{
    const QPointer<SongDeletion> self(this);
    isDeleting.set(true);
    // Requests about the song still on their way fail once the file is in the recycle bin.
    QPointer<PlayUtil> player = framework::registry().find<PlayUtil>();
    if (player)
        player->setSongDeleted(songId, true);
    try {
        auto trashing = trashTolerated(songId);
        co_await std::move(trashing);
        if (LibraryIndex *index = LibraryIndex::current())
            index->forget(songId);
        SongDbOperator::deleteById(songId);
        if (player)
            player->removeSongFromQueue(songId);
        removePageRow(route, pageTag, rowIndex, songId);
        refreshPlaylists(pageTag, songId);
    } catch (const std::exception &error) {
        const auto *dio = dynamic_cast<const DioException *>(&error);
        s_log.severe(QStringLiteral("调用者发现异常：") + (dio ? dio->toString() : QString::fromUtf8(error.what())));
        if (player)
            player->setSongDeleted(songId, false);
        if (self)
            self->isDeleting.set(false);
        co_return false;
    }
    if (self)
        self->isDeleting.set(false);
    ToastUtil::showSuccessMessage(QStringLiteral("删除成功"));
    co_return true;
}
