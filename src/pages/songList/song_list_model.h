#pragma once

#include <QAbstractListModel>
#include <QPointer>

class ShowSongImg;
class SongListController;
struct Song;

// The rows of one playlist page over its controller's shown songs, reset whenever they change.
class SongListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    SongListModel(SongListController *controller, ShowSongImg *covers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Song &song(int row) const;
    ShowSongImg *covers() const { return m_covers; }

private:
    QPointer<SongListController> m_controller;
    ShowSongImg *m_covers;
};
