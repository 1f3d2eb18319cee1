#pragma once

#include "models/song.h"

#include <QObject>

#include <optional>

class CollectionOperateComponents;

// The favourites playlist ("我喜欢的音乐"): the like button's toggle and the pending choice of the
// panel that says which playlist it is.
class CollectionFavourite : public QObject
{
    Q_OBJECT
public:
    explicit CollectionFavourite(CollectionOperateComponents *collections);

    std::optional<qint64> pendingFavoriteCollectionId;
    // Adds `song` to the favourites playlist or takes it out. False when no playlist is the
    // favourites one yet (the caller asks which); a failed write is shown and counts as done.
    bool toggleSong(const Song &song);
    // A tap on a row of the favourites choice: at most one playlist is the pending choice.
    void togglePendingFavorite(qint64 collectionId);
    // Stores the pending choice as the favourites playlist.
    void addSongToFavoriteCollection();

Q_SIGNALS:
    void pendingFavoriteChanged();

private:
    CollectionOperateComponents *m_collections;
};
