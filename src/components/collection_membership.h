#pragma once

#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QThreadPool>

class CollectionOperateComponents;

// The ticks of the open add-to-playlist sheet: one song's memberships, loaded off the UI thread and
// written as a difference when the sheet closes, or a library page's selection added to the ticked
// playlists at once.
class CollectionMembership : public QObject
{
    Q_OBJECT
public:
    explicit CollectionMembership(CollectionOperateComponents *collections);

    bool isRelationLoading() const { return m_isRelationLoading; }
    // Why the memberships could not be read, "" when they were (or are still loading).
    const QString &relationLoadError() const { return m_relationLoadError; }
    const QList<qint64> &initialCollectionIds() const { return m_initialCollectionIds; }
    const QList<qint64> &tickedCollectionIds() const { return m_tickedCollectionIds; }
    bool isTicked(qint64 collectionId) const { return m_tickedCollectionIds.contains(collectionId); }
    // A tap on a playlist row of the open sheet; nothing is written until the sheet closes.
    void toggleTicked(qint64 collectionId);

    // Loads the song's memberships off the UI thread; only the answer for the song the sheet was
    // last opened for is applied. A failure is shown in the sheet, which offers a retry.
    void getSongRelation(const QString &songId);
    // Loads the memberships of the song the sheet is open for again, after a failure.
    void retryRelation();
    // Writes the difference between the ticks and the memberships the sheet opened with.
    void submitRelation(const Song &song);

    // Starts the batch sheet with no ticks.
    void getBatchSongRelation();
    // Adds the selected songs of the library page registered under `pageTag` to the ticked
    // playlists, off the UI thread in one transaction.
    QCoro::Task<> submitRelationBatch(QString pageTag);

Q_SIGNALS:
    // The open sheet's loading state, error or ticks changed.
    void relationChanged();

private:
    void applySongRelation(const QString &songId, const QList<qint64> &collectionIds);

    CollectionOperateComponents *m_collections;
    bool m_isRelationLoading = true;
    QString m_relationLoadError;
    QList<qint64> m_initialCollectionIds;
    QList<qint64> m_tickedCollectionIds;
    // The song the membership sheet was opened for last; other answers are stale.
    QString m_relationSongId;
    // Membership loads run one after the other, so their answers arrive in the order asked.
    QThreadPool m_relationLoads;
};
