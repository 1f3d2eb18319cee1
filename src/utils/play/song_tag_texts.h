#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The title and artist that a song's tags gave, as its information file keeps them: song rows
// show them instead of the file name once the song's tags were read. The files are read on the
// thread pool, a batch at a time; `textsChanged` tells when a batch has arrived.
class SongTagTexts : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString artist;
    };

    static SongTagTexts &instance();

    // The information file's title and artist of `songId`, read at once (blocking: for workers);
    // nullopt when the tags were never read or gave no title.
    static std::optional<Texts> readNow(const QString &songId);
    // A file name without its extension; the whole name when it has no ".".
    static QString baseName(const QString &fileName);
    // The name a song sorts by: the tags' title when read, else the file name.
    static QString sortName(const QString &songId, const QString &fileName);

    // The text of a song row: the tags' title and " - " artist when known, else the file name
    // without its extension. An unknown song is looked up in the background.
    QString rowText(const QString &songId, const QString &fileName);
    // Tags just read for a song (the information file is being written meanwhile).
    void remember(const QString &songId, const QString &title, const QString &artist);

Q_SIGNALS:
    void textsChanged();

private:
    void readPending();

    QHash<QString, std::optional<Texts>> m_known;
    QSet<QString> m_pending;
    bool m_reading = false;
};
