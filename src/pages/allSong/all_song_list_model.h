#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QHash>
#include <QPointer>
#include <QStringList>

class AddedSongController;
class AllSongController;
class CacheSongImg;
struct DriveListItem;

// The rows of one library page over its controller's loaded list. A page appended by the
// controller becomes inserted rows (the view keeps its place); anything else resets the rows.
class AllSongListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    AllSongListModel(AllSongController *controller, AddedSongController *added, CacheSongImg *covers,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const DriveListItem &item(int row) const;
    bool isBatchMode() const;
    bool isSelected(int row) const;
    // True for a file whose id is in no playlist.
    bool inNoPlaylist(int row) const;
    CacheSongImg *covers() const { return m_covers; }

    // The name without its extension; the whole name when it has no ".".
    static QString baseName(const QString &name);

private:
    void syncRows();
    // The one row the list lost, when it differs from the rows shown only by that; else -1.
    int removedRow(const QList<DriveListItem> &list) const;
    bool samePrefix(const QList<DriveListItem> &list, qsizetype count) const;
    void appendIds(const QList<DriveListItem> &list, qsizetype from);
    void refreshAllRows();
    void refreshCover(const QString &fileId);

    QPointer<AllSongController> m_controller;
    QPointer<AddedSongController> m_added;
    CacheSongImg *m_covers;
    QStringList m_ids;
    QHash<QString, int> m_rowOf;
};
