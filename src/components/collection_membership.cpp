// The add-to-playlist sheets of CollectionOperateComponents: one song's memberships and the
// batch of a library page's selection.
#include "components/collection_operate_components.h"

#include "components/create_collection_dialog.h"
#include "components/overlay_panel.h"
#include "components/song_relation_collection.h"
#include "framework/registry.h"
#include "framework/ui/side_sheet_host.h"
#include "models/song_collection.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/home/home_controller.h"
#include "pages/songList/song_list_controller.h"
#include "platform/console.h"
#include "platform/logger.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"
#include "utils/play_util.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace {
const Logger s_log("CollectionOperateComponents");

QString idsText(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    return QStringLiteral("[") + texts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

struct RelationAnswer
{
    QList<qint64> ids;
    QString error;
};

RelationAnswer loadRelation(const QString &path, const QString &songId)
{
    try {
        DbUtil::WorkerConnection connection(path);
        return {SongDbOperator::getSongRelationCollectionFromDb(connection.db(), songId), {}};
    } catch (const DbError &error) {
        return {{}, error.message()};
    }
}

// The batch: the selected songs not in the database yet are added, then every membership of a
// selected song in a ticked playlist that does not hold it yet, in one transaction. The error
// message, or "" on success.
QString addBatch(const QString &path, const QList<Song> &selected, const QList<qint64> &ticked)
{
    try {
        DbUtil::WorkerConnection connection(path);
        QSqlDatabase &db = connection.db();
        const QStringList known = SongDbOperator::getAllSongId(db);
        QSet<QString> inDatabase(known.begin(), known.end());
        QList<QSet<QString>> members;
        for (const qint64 id : ticked) {
            const QStringList songIds = SongCollectionDbOperator::getSongIdListOfCollection(db, id);
            members.append(QSet<QString>(songIds.begin(), songIds.end()));
        }
        QList<Song> newSongs;
        QList<SongCollection> memberships;
        for (const Song &song : selected) {
            if (!inDatabase.contains(song.songId)) {
                inDatabase.insert(song.songId);
                newSongs.append(song);
            }
            for (qsizetype i = 0; i < ticked.size(); ++i) {
                if (!members[i].contains(song.songId)) {
                    members[i].insert(song.songId);
                    memberships.append({song.songId, ticked.at(i)});
                }
            }
        }
        SongCollectionDbOperator::batchInsertSongAndSongCollection(db, newSongs, memberships);
        // The new songs' sort keys are stored after the batch, in the background.
        if (!newSongs.isEmpty())
            SongSortKey::fillMissingInBackground(path);
        return {};
    } catch (const DbError &error) {
        return error.message();
    }
}

// An add-to-playlist sheet whose "新建歌单" creates a playlist the way the sidebar does.
SongRelationCollection *relationSheet(CollectionOperateComponents *collections, const QString &songName)
{
    auto *sheet = new SongRelationCollection(collections, songName);
    QObject::connect(sheet, &SongRelationCollection::createRequested, sheet, [sheet] {
        auto *home = framework::registry().find<HomeController>();
        if (home && home->checkDriveLogin())
            CollectionOperateComponents::showCreateDialog(
                sheet, [home](const QString &name) { return home->addCollectionSubmit(name); });
    });
    return sheet;
}

// The button that opens the add-to-playlist sheet closes it when it is on top. Otherwise `prepare`
// sets up the ticks, the sheet opens, and `submit` runs when it closes.
void toggleRelationSheet(CollectionOperateComponents *collections, QWidget *context, const QString &songName,
                         const std::function<void()> &prepare, std::function<void()> submit)
{
    constexpr int kind = CollectionOperateComponents::RelationSheetKind;
    SideSheetHost *host = SideSheetHost::of(context);
    if (!host)
        return;
    if (host->topKind() == kind) {
        host->close();
        return;
    }
    prepare();
    host->open(relationSheet(collections, songName), kind, std::move(submit));
    if (auto *home = framework::registry().find<HomeController>())
        home->openSideSheetKind = kind;
}
} // namespace

void CollectionOperateComponents::toggleTicked(qint64 collectionId)
{
    if (!m_tickedCollectionIds.removeOne(collectionId))
        m_tickedCollectionIds.append(collectionId);
    Q_EMIT relationChanged();
}

void CollectionOperateComponents::getSongRelation(const QString &songId)
{
    m_relationSongId = songId;
    m_isRelationLoading = true;
    Q_EMIT relationChanged();
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path) {
        m_isRelationLoading = false;
        Q_EMIT relationChanged();
        return;
    }
    QPointer<CollectionOperateComponents> self(this);
    QtConcurrent::run(&m_relationLoads, loadRelation, *path, songId)
        .then(this, [self, songId](const RelationAnswer &answer) {
            if (!self)
                return;
            if (!answer.error.isEmpty()) {
                s_log.severe(QStringLiteral("调用者发现异常：") + answer.error);
                if (songId == self->m_relationSongId)
                    ToastUtil::showErrorMessage(answer.error);
                return;
            }
            self->applySongRelation(songId, answer.ids);
        });
}

void CollectionOperateComponents::applySongRelation(const QString &songId, const QList<qint64> &collectionIds)
{
    // A slow answer for a song the sheet is no longer open for must not tick this sheet's boxes.
    if (songId != m_relationSongId)
        return;
    m_initialCollectionIds = collectionIds;
    m_tickedCollectionIds = collectionIds;
    m_isRelationLoading = false;
    Q_EMIT relationChanged();
}

void CollectionOperateComponents::showSongRelationCollectionModal(QWidget *context, const Song &song)
{
    QPointer<CollectionOperateComponents> self(this);
    toggleRelationSheet(this, context, song.songName, [this, &song] { getSongRelation(song.songId); }, [self, song] {
        if (self)
            self->submitRelation(song);
    });
}

void CollectionOperateComponents::showSongRelationCollectionModalOfPlayDetail(QWidget *page, const Song &song)
{
    getSongRelation(song.songId);
    QPointer<CollectionOperateComponents> self(this);
    new OverlayPanel(page, new SongRelationCollection(this, song.songName, true), [self, song] {
        if (self)
            self->submitRelation(song);
    });
}

void CollectionOperateComponents::submitRelation(const Song &song)
{
    // Closed before its memberships arrived: there is nothing the user could have changed.
    if (m_isRelationLoading || song.songId != m_relationSongId)
        return;
    QList<qint64> initial = m_initialCollectionIds;
    QList<qint64> ticked = m_tickedCollectionIds;
    std::sort(initial.begin(), initial.end());
    std::sort(ticked.begin(), ticked.end());
    if (initial == ticked)
        return;
    QList<qint64> added;
    QList<qint64> removed;
    std::set_difference(ticked.begin(), ticked.end(), initial.begin(), initial.end(), std::back_inserter(added));
    std::set_difference(initial.begin(), initial.end(), ticked.begin(), ticked.end(), std::back_inserter(removed));
    try {
        if (SongCollectionDbOperator::changeSongRelation(song, added, removed))
            s_log.fine(QStringLiteral("从数据库删除该歌曲"));
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return;
    }
    // The sheet reopened now starts from what was written.
    m_initialCollectionIds = m_tickedCollectionIds;
    for (const qint64 id : removed)
        removeFromShownPlaylist(id, song.songId);
    afterMembershipChange();
    ToastUtil::showSuccessMessage(QStringLiteral("操作成功"));
}

void CollectionOperateComponents::removeFromShownPlaylist(qint64 collectionId, const QString &songId)
{
    auto *home = framework::registry().find<HomeController>();
    if (!home || home->currentRoute() != QStringLiteral("/songList"))
        return;
    auto *page = framework::registry().find<SongListController>(home->currentSongListTag);
    if (page && page->collectionId() == collectionId)
        page->removeSong(songId);
}

void CollectionOperateComponents::afterMembershipChange()
{
    loadCollectionList(); // the song counts and covers of the sidebar and the grid, read off the UI thread
    if (auto *player = framework::registry().find<PlayUtil>())
        player->judgeIsFavoriteOfCurrentSong();
    Q_EMIT membershipsChanged();
}

void CollectionOperateComponents::getBatchSongRelation()
{
    m_relationSongId.clear();
    m_initialCollectionIds.clear();
    m_tickedCollectionIds.clear();
    m_isRelationLoading = false;
    Q_EMIT relationChanged();
}

void CollectionOperateComponents::showBatchSongRelationCollectionModal(QWidget *context, const QString &pageTag)
{
    QPointer<CollectionOperateComponents> self(this);
    toggleRelationSheet(this, context, QString(), [this] { getBatchSongRelation(); }, [self, pageTag] {
        if (self)
            self->submitRelationBatch(pageTag);
    });
}

QCoro::Task<> CollectionOperateComponents::submitRelationBatch(QString pageTag)
{
    if (m_isRelationLoading)
        co_return;
    QList<qint64> ticked = m_tickedCollectionIds;
    std::sort(ticked.begin(), ticked.end());
    Console::print(QStringLiteral("新数组：") + idsText(ticked));
    Console::print(QStringLiteral("旧数组：") + idsText(m_initialCollectionIds));
    auto *library = framework::registry().find<AllSongController>(pageTag);
    if (ticked.isEmpty() || !library)
        co_return;
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path)
        co_return;
    QPointer<CollectionOperateComponents> self(this);
    QPointer<AllSongController> page(library);
    QFuture<QString> adding = QtConcurrent::run(addBatch, *path, library->selectedSongs(), ticked);
    const QString error = co_await adding;
    if (!error.isEmpty()) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error);
        ToastUtil::showErrorMessage(error);
        co_return;
    }
    if (page)
        page->setBatchMode(false);
    if (self)
        self->afterMembershipChange();
    ToastUtil::showSuccessMessage(QStringLiteral("添加完成"));
}
