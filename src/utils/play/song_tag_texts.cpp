/*
 * Turns song ids into display texts, answering at once from memory and filling that memory in the
 * background. rowText() queues an unknown id and schedules readPending(), which reads the queued
 * files on the thread pool and stores the results on this object's thread. The members carry no
 * lock, so only the static helpers may run on workers.
 */
#include "utils/play/song_tag_texts.h"

#include "utils/play/song_info_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

QString SongTagTexts::baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

SongTagTexts &SongTagTexts::instance()
{
    static SongTagTexts texts;
    return texts;
}

std::optional<SongTagTexts::Texts> SongTagTexts::readNow(const QString &songId)
{
    QFile file(SongInfoFile::pathOf(songId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    const QString title = info.value(QStringLiteral("songTitle")).toString();
    if (title.isEmpty())
        return std::nullopt;
    return Texts{title, info.value(QStringLiteral("songArtist")).toString()};
}

QString SongTagTexts::sortName(const QString &songId, const QString &fileName)
{
    const std::optional<Texts> texts = readNow(songId);
    return texts ? texts->title : fileName;
}

QString SongTagTexts::rowText(const QString &songId, const QString &fileName)
{
    const auto known = m_known.constFind(songId);
    if (known == m_known.cend()) {
        m_pending.insert(songId);
        // m_reading stays set until a batch ends with nothing more queued, so a list of 500
        // unknown rows starts one read, and ids asked for during it wait for the next batch.
        if (!m_reading)
            QTimer::singleShot(0, this, &SongTagTexts::readPending);
        m_reading = true;
        return baseName(fileName);
    }
    // Known, but without a title: the id is not queued again.
    if (!*known)
        return baseName(fileName);
    const Texts &texts = **known;
    return texts.artist.isEmpty() ? texts.title : texts.title + QStringLiteral(" - ") + texts.artist;
}

void SongTagTexts::remember(const QString &songId, const QString &title, const QString &artist)
{
    m_known.insert(songId, title.isEmpty() ? std::nullopt : std::optional(Texts{title, artist}));
    Q_EMIT textsChanged();
}

void SongTagTexts::readPending()
{
    const QStringList ids(m_pending.cbegin(), m_pending.cend());
    m_pending.clear();
    using Batch = QList<std::pair<QString, std::optional<Texts>>>;
    QFuture<Batch> reading = QtConcurrent::run([ids] {
        Batch batch;
        for (const QString &id : ids)
            batch.append({id, readNow(id)});
        return batch;
    });
    reading.then(this, [this](const Batch &batch) {
        for (const auto &[id, texts] : batch) {
            // An entry that remember() made during the read is kept, because the batch may have
            // read the file before the new tags were written.
            if (!m_known.contains(id))
                m_known.insert(id, texts);
        }
        m_reading = false;
        if (!m_pending.isEmpty()) {
            m_reading = true;
            readPending();
        }
        Q_EMIT textsChanged();
    });
}
