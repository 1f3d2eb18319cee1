#pragma once

#include "models/drive_list_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class LibrarySearch;

// Search as you type over every song of the drive index: titles and artists of songs whose tags
// were read, albums (the song's folder) and file names, by characters, full pinyin, initials and
// mixed text. The songs and their search keys are loaded on the thread pool; each keystroke is
// then answered on the UI thread from memory.
class IndexSearch : public QObject
{
    Q_OBJECT
public:
    explicit IndexSearch(QString path, QObject *parent = nullptr);
    ~IndexSearch() override;

    bool isReady() const { return m_songs != nullptr; }
    // Loads (or loads again, after a walk) the songs; ready() follows.
    void load();

    struct Result
    {
        QList<DriveListItem> items;   // best first: a whole field, a field's start, inside
        QStringList folders;          // the folder name of each item
        qsizetype total = 0;
    };
    // `typed` as the user typed it; nothing for an empty query or before the songs are loaded.
    Result search(const QString &typed, int limit);

    struct Songs;

Q_SIGNALS:
    void ready();

private:
    QString m_path;
    std::shared_ptr<Songs> m_songs;
    bool m_loading = false;
    bool m_loadAgain = false;
};
