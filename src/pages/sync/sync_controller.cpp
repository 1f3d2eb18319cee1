#include "pages/sync/sync_controller.h"

#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "platform/bzip2_file.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db/db_file.h"
#include "utils/db_util.h"
#include "utils/dio/dio_exception.h"
#include "utils/drive_files.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const Logger s_log("SyncController");

// The files of one sync beside the live database.
struct SyncFiles
{
    QString live;
    QString localCopy;  // what a push uploads, left in place
    QString snapshot;   // the consistent copy a push compresses
    QString pulled;     // a pull's download, until it is checked and moved over `live`
    QString backup;     // the database as it was before the last pull

    static SyncFiles current()
    {
        const QString folder = DbUtil::getDbFileFolder();
        return {DbUtil::getDbFilePath(), folder + u'/' + SyncController::UserDataFileName,
                folder + QStringLiteral("/root.db.snapshot"), folder + QStringLiteral("/root.db.pulled"),
                folder + QStringLiteral("/root.db.bak")};
    }
};

// Thread-pool results carry the error text instead of throwing across threads; empty: success.
struct Packed
{
    QByteArray bytes;
    QString error;
};

// Snapshot, compress into the local copy, and read the copy back for the upload.
Packed packDatabase(const SyncFiles &files)
{
    Packed packed;
    try {
        DbFile::snapshot(files.live, files.snapshot);
        Bzip2File::compress(files.snapshot, files.localCopy);
        QFile copy(files.localCopy);
        if (!copy.open(QIODevice::ReadOnly))
            throw Bzip2Error(QStringLiteral("无法读取 %1：%2").arg(files.localCopy, copy.errorString()));
        packed.bytes = copy.readAll();
    } catch (const std::exception &error) {
        packed.error = QString::fromUtf8(error.what());
    }
    QFile::remove(files.snapshot);
    return packed;
}

// Decompress the download beside the live file, check it, and keep a copy of the live file.
QString preparePulled(const QByteArray &compressed, const SyncFiles &files)
{
    try {
        Bzip2File::decompress(compressed, files.pulled, SyncController::MaxDatabaseBytes);
        DbFile::checkLibraryFile(files.pulled);
        if (QFile::exists(files.live))
            DbFile::snapshot(files.live, files.backup);
        return {};
    } catch (const std::exception &error) {
        QFile::remove(files.pulled);
        return QString::fromUtf8(error.what());
    }
}

QString describe(const std::exception &error)
{
    if (const auto *dio = dynamic_cast<const DioException *>(&error))
        return dio->toString();
    return QString::fromUtf8(error.what());
}

QString userDataFolder()
{
    const QString folder = Settings::userDataFileId.get();
    if (folder.isEmpty())
        throw DriveReplyError(QStringLiteral("没有保存用户数据文件夹（userDataFileId）"));
    return folder;
}
} // namespace

void SyncController::pushUserDb()
{
    if (isPushing())
        return;
    if (isPulling()) {
        ToastUtil::showErrorMessage(QStringLiteral("正在拉取歌单数据，请稍后再推送"));
        return;
    }
    push();
}

void SyncController::pullUserDb()
{
    if (isPulling())
        return;
    if (isPushing()) {
        ToastUtil::showErrorMessage(QStringLiteral("正在推送歌单数据，请稍后再拉取"));
        return;
    }
    pull();
}

// The new file is uploaded and completed before older ones go to the recycle bin, so a push
// that fails midway leaves the previous copy in the drive.
QCoro::Task<> SyncController::push()
{
    isPushing.set(true);
    try {
        const QString folder = userDataFolder();
        DbUtil::getCurrentDataBase(); // a database never opened yet gets its tables first
        const SyncFiles files = SyncFiles::current();
        QFuture<Packed> packing = QtConcurrent::run([files] { return packDatabase(files); });
        const Packed packed = co_await packing;
        if (!packed.error.isEmpty())
            throw Bzip2Error(packed.error);

        auto creating = DriveFiles::create(folder, UserDataFileName);
        const DriveFiles::Upload upload = co_await std::move(creating);
        s_log.fine(QStringLiteral("上传地址：") + DriveFiles::withoutQuery(upload.uploadUrl));
        auto sending = DriveFiles::upload(upload.uploadUrl, packed.bytes);
        co_await std::move(sending);
        auto completing = DriveFiles::complete(upload);
        co_await std::move(completing);

        auto listing = DriveFiles::list(folder, false);
        const QList<DriveFiles::Item> items = co_await std::move(listing);
        for (const DriveFiles::Item &item : items) {
            if (item.fileId == upload.fileId)
                continue;
            auto trashing = DriveFiles::trash(item.fileId);
            co_await std::move(trashing);
        }
        ToastUtil::showSuccessMessage(QStringLiteral("推送完成"));
    } catch (const std::exception &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + describe(error));
        ToastUtil::showErrorMessage(QStringLiteral("推送失败"));
    }
    isPushing.set(false);
}

// The live file is replaced only by a checked database, in one rename, after a copy of it is
// kept as root.db.bak; anything wrong leaves the local playlists as they were.
QCoro::Task<> SyncController::pull()
{
    isPulling.set(true);
    try {
        const QString folder = userDataFolder();
        auto listing = DriveFiles::list(folder, true);
        const QList<DriveFiles::Item> items = co_await std::move(listing);
        if (items.isEmpty()) {
            ToastUtil::showErrorMessage(QStringLiteral("云盘内未发现歌单数据"));
            isPulling.set(false);
            co_return;
        }
        if (items.first().name != UserDataFileName) {
            ToastUtil::showErrorMessage(QStringLiteral("未找到用户歌单文件"));
            isPulling.set(false);
            co_return;
        }
        s_log.fine(QStringLiteral("用户歌单文件：") + items.first().fileId);
        auto addressing = DriveFiles::downloadUrl(items.first().fileId);
        const QString url = co_await std::move(addressing);
        s_log.fine(QStringLiteral("下载地址：") + DriveFiles::withoutQuery(url));
        auto downloading = DriveFiles::download(url);
        const QByteArray compressed = co_await std::move(downloading);

        const SyncFiles files = SyncFiles::current();
        QFuture<QString> preparing = QtConcurrent::run([compressed, files] { return preparePulled(compressed, files); });
        const QString error = co_await preparing;
        if (!error.isEmpty())
            throw DbError(error);
        auto replacing = DbUtil::replaceLiveFile(files.pulled);
        co_await std::move(replacing);
        if (auto *collections = framework::registry().find<CollectionOperateComponents>()) {
            auto loading = collections->loadCollectionList();
            co_await std::move(loading);
        }
        ToastUtil::showSuccessMessage(QStringLiteral("拉取完成"));
    } catch (const std::exception &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + describe(error));
        ToastUtil::showErrorMessage(QStringLiteral("拉取失败"));
    }
    isPulling.set(false);
}
