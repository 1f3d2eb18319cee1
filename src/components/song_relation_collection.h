#pragma once

#include <QWidget>

class CollectionOperateComponents;
class CollectionTickList;
class QPushButton;

// The add-to-playlist sheet, 350 wide: the title "添加到歌单", the song's name (none for a batch),
// "新建歌单", and the playlists with their ticks. Dark, it is the play detail page's panel.
class SongRelationCollection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SheetWidth = 350;

    SongRelationCollection(CollectionOperateComponents *collections, const QString &songName, bool dark = false,
                           QWidget *parent = nullptr);

    CollectionTickList *tickList() const { return m_list; }

Q_SIGNALS:
    void createRequested();

private:
    CollectionTickList *m_list;
};
