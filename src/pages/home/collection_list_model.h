#pragma once

#include <QAbstractListModel>
#include <QPointer>

class CollectionOperateComponents;

// The playlists of the playlist component as a list model: reset when playlists come or go, rows
// updated in place when only their names, counts or covers change.
class CollectionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole, CoverRole, TileSubtitleRole };

    explicit CollectionListModel(CollectionOperateComponents *collections, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "3首 · 创建于2024-03-05": the song count and the day the playlist was made.
    static QString subtitle(qint64 count, const QString &createTime);

private:
    QPointer<CollectionOperateComponents> m_collections;
};
