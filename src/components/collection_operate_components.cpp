#include "components/collection_operate_components.h"

#include "components/create_collection_dialog.h"
#include "framework/registry.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/play_util.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const Logger s_log("CollectionOperateComponents");

// The playlists of the file at `path`, read on a worker; the file's tables and indexes are
// brought up to date first so the UI thread's later open finds nothing to do.
struct PlaylistRows
{
    QList<Collection> list;
    QHash<qint64, QString> firstSongs;
    QString error;
};

PlaylistRows readPlaylists(const QString &path)
{
    try {
        DbUtil::WorkerConnection connection(path);
        DbUtil::prepare(connection.db());
        return {CollectionDbOperator::getCollectionListFromDb(connection.db()),
                CollectionDbOperator::getFirstSongIdOfEveryCollection(connection.db()), {}};
    } catch (const DbError &error) {
        return {{}, {}, error.message()};
    }
}

void judgeFavourite()
{
    if (auto *player = framework::registry().find<PlayUtil>())
        player->judgeIsFavoriteOfCurrentSong();
}
} // namespace

CollectionOperateComponents::CollectionOperateComponents(QObject *parent)
    : Controller(parent)
{
    m_relationLoads.setMaxThreadCount(1);
}

void CollectionOperateComponents::setCollectionList(QList<Collection> list)
{
    const auto sameId = [](const Collection &a, const Collection &b) { return a.id == b.id; };
    const bool samePlaylists = std::equal(list.cbegin(), list.cend(), m_collectionList.cbegin(),
                                          m_collectionList.cend(), sameId);
    m_collectionList = std::move(list);
    if (samePlaylists)
        Q_EMIT collectionDetailsChanged();
    else
        Q_EMIT collectionListChanged();
}

QString CollectionOperateComponents::coverOf(const QString &songId)
{
    auto *player = framework::registry().find<PlayUtil>();
    if (songId.isEmpty() || !player || !player->imgCacheManager())
        return QString();
    return player->imgCacheManager()->getFileFromCache(songId).value_or(QString());
}

// The pinyin keys of stored songs that have none yet (a file from before the keys were kept, songs
// added one at a time) are stored in the background when the library is first listed in a run, so
// a playlist sorted by name later reads its keys.
void CollectionOperateComponents::fillSortKeys()
{
    const QString path = DbUtil::getDbFilePath();
    if (path == m_keyedFile)
        return;
    m_keyedFile = path;
    SongSortKey::fillMissingInBackground(path);
}

void CollectionOperateComponents::getCollectionList()
{
    ++m_listSerial; // a reload still reading on the thread pool would be older than this one
    try {
        QList<Collection> list = CollectionDbOperator::getCollectionListFromDb();
        fillSortKeys();
        // One query for every cover, not one per playlist.
        showCollections(std::move(list), CollectionDbOperator::getFirstSongIdOfEveryCollection());
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        setCollectionList({});
    }
}

QCoro::Task<> CollectionOperateComponents::loadCollectionList()
{
    const QPointer<CollectionOperateComponents> self(this);
    const quint64 serial = ++m_listSerial;
    QString path;
    try {
        path = DbUtil::getDbFilePath();
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        setCollectionList({});
        co_return;
    }
    QFuture<PlaylistRows> reading = QtConcurrent::run([path] { return readPlaylists(path); });
    PlaylistRows rows = co_await reading;
    if (!self || serial != m_listSerial)
        co_return;
    if (!rows.error.isEmpty()) {
        s_log.severe(QStringLiteral("调用者发现异常：") + rows.error);
        ToastUtil::showErrorMessage(rows.error);
        setCollectionList({});
        co_return;
    }
    fillSortKeys();
    showCollections(std::move(rows.list), rows.firstSongs);
}

void CollectionOperateComponents::showCollections(QList<Collection> list, const QHash<qint64, QString> &firstSongs)
{
    for (Collection &collection : list)
        collection.coverFilePath = coverOf(firstSongs.value(collection.id.value_or(0)));
    setCollectionList(std::move(list));
}

void CollectionOperateComponents::showCreateDialog(QWidget *parent, std::function<bool(const QString &)> submit)
{
    auto *dialog = new CreateCollectionDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &AppDialog::confirmed, dialog, [dialog, submit = std::move(submit)] {
        if (submit(dialog->name()))
            dialog->accept();
    });
    dialog->open();
}

void CollectionOperateComponents::showRenameDialog(QWidget *context, qint64 collectionId,
                                                   const QString &collectionName)
{
    auto *dialog = new CreateCollectionDialog(context, QStringLiteral("修改歌单"), collectionName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AppDialog::confirmed, dialog, [this, dialog, collectionId] {
        if (renameCollection(collectionId, dialog->name()))
            dialog->accept();
    });
    dialog->open();
}

bool CollectionOperateComponents::renameCollection(qint64 collectionId, const QString &name)
{
    // An empty name or the name of another playlist would make two rows the user cannot tell apart.
    if (name.trimmed().isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("请输入歌单名称"));
        return false;
    }
    isRenaming.set(true);
    try {
        if (CollectionDbOperator::nameExists(name, collectionId)) {
            isRenaming.set(false);
            ToastUtil::showErrorMessage(QStringLiteral("已有同名歌单"));
            return false;
        }
        CollectionDbOperator::renameById(collectionId, name);
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        isRenaming.set(false);
        ToastUtil::showErrorMessage(error.message());
        return false;
    }
    isRenaming.set(false);
    ToastUtil::showSuccessMessage(QStringLiteral("修改成功"));
    getCollectionList();
    return true;
}

void CollectionOperateComponents::showDeleteConfirm(QWidget *context, qint64 collectionId)
{
    auto *dialog = AppDialog::message(
        QStringLiteral("删除歌单"),
        QStringLiteral("删除歌单将删除与之关联的歌曲(歌曲本身不会被删除)，确认要删除该歌单么？"), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AppDialog::confirmed, dialog, [this, dialog, collectionId] {
        if (deleteCollection(collectionId))
            dialog->accept();
    });
    dialog->open();
}

bool CollectionOperateComponents::deleteCollection(qint64 collectionId)
{
    isDeleting.set(true);
    try {
        CollectionDbOperator::deleteById(collectionId);
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        isDeleting.set(false);
        ToastUtil::showErrorMessage(error.message());
        return false;
    }
    isDeleting.set(false);
    ToastUtil::showSuccessMessage(QStringLiteral("删除成功"));
    getCollectionList();
    judgeFavourite();
    Q_EMIT membershipsChanged();
    return true;
}
