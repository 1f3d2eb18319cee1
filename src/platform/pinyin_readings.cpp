/*
 * Keeps all readings in one flat array, with a slot per UTF-16 code unit that tells where its run
 * starts and how long it is. instance() fills the table once, from the cached text if that yields
 * any readings, otherwise from libpinyin, and then tries to save the text for the next run. Both
 * loaders build their table through add(), and toText() walks the slots in code-unit order to give
 * the form fromText() parses.
 */
#include "platform/pinyin_readings.h"

#include "platform/logger.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <mutex>

#include <pinyin.h>

namespace {
const Logger s_log("PinyinReadings");

// The cache file's name carries the format's version.
QString cachePath()
{
    return Paths::cacheDir() + QStringLiteral("/pinyin-readings-1.txt");
}

// libpinyin's character dictionaries: GB and GBK characters (traditional ones included).
constexpr guint kCharacterIndexes[] = {1, 2};
} // namespace

const PinyinReadings &PinyinReadings::instance()
{
    static PinyinReadings table;
    static std::once_flag once;
    // Concurrent first callers wait here until the table is filled; afterwards it is only read, so
    // sharing it needs no lock.
    std::call_once(once, [] {
        QFile cached(cachePath());
        if (cached.open(QIODevice::ReadOnly)) {
            table = fromText(cached.readAll());
            if (!table.isEmpty())
                return;
        }
        table = fromLibpinyin();
        QDir().mkpath(Paths::cacheDir());
        QSaveFile file(cachePath());
        // An empty table is not written, so the next run tries libpinyin again. A failed save
        // costs only the warning: the table in memory still serves this run.
        if (table.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(table.toText()) < 0 || !file.commit())
            s_log.warning(QStringLiteral("拼音读音表未能保存：") + cachePath());
    });
    return table;
}

PinyinReadings PinyinReadings::fromLibpinyin()
{
    PinyinReadings table;
    // libpinyin wants a user folder even when nothing is learned: a throw-away one.
    QTemporaryDir userDir;
    pinyin_context_t *context = pinyin_init(LUMORA_LIBPINYIN_DATA_DIR, userDir.path().toUtf8().constData());
    if (!context) {
        s_log.severe(QStringLiteral("无法读取 libpinyin 的数据：") + QStringLiteral(LUMORA_LIBPINYIN_DATA_DIR));
        return table;
    }
    QHash<char16_t, QList<QByteArray>> byCharacter;
    for (const guint index : kCharacterIndexes) {
        export_iterator_t *iterator = pinyin_begin_get_phrases(context, index);
        if (!iterator)
            continue;
        while (pinyin_iterator_has_next_phrase(iterator)) {
            gchar *phrase = nullptr;
            gchar *pinyin = nullptr;
            gint count = 0;
            if (!pinyin_iterator_get_next_phrase(iterator, &phrase, &pinyin, &count))
                break;
            const QString text = QString::fromUtf8(phrase);
            const QByteArray reading = QByteArray(pinyin).toLower();
            // Longer words are passed over, and so are characters that take two UTF-16 units. A
            // reading met again, in this dictionary or the other, is not added twice.
            if (text.size() == 1 && !reading.isEmpty()) {
                QList<QByteArray> &readings = byCharacter[text.at(0).unicode()];
                if (!readings.contains(reading))
                    readings.append(reading);
            }
            g_free(phrase);
            g_free(pinyin);
        }
        pinyin_end_get_phrases(iterator);
    }
    // Closed before the function returns, while the temporary user folder still exists.
    pinyin_fini(context);
    for (auto it = byCharacter.cbegin(); it != byCharacter.cend(); ++it)
        table.add(it.key(), it.value());
    return table;
}

PinyinReadings PinyinReadings::fromText(const QByteArray &text)
{
    PinyinReadings table;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        const QString character = QString::fromUtf8(line.left(tab));
        // Drops a line without a tab (-1), with nothing before it, or with more than one UTF-16
        // unit there; the empty piece after the last newline goes this way too.
        if (tab <= 0 || character.size() != 1)
            continue;
        table.add(character.at(0).unicode(), line.mid(tab + 1).split(' '));
    }
    return table;
}

QByteArray PinyinReadings::toText() const
{
    QByteArray text;
    for (std::size_t c = 0; c < m_slots.size(); ++c) {
        const Span readings = readingsOf(char16_t(c));
        if (readings.isEmpty())
            continue;
        text += QString(QChar(char16_t(c))).toUtf8() + '\t';
        for (const QByteArray &reading : readings)
            text += reading + (&reading == readings.end() - 1 ? '\n' : ' ');
    }
    return text;
}

// Expects a character's complete list: each call starts a new run at the array's end, so a second
// call for the same character would replace its readings.
void PinyinReadings::add(char16_t c, const QList<QByteArray> &readings)
{
    // The code unit is the index: 乐 is U+4E50, so it needs 20049 slots.
    if (m_slots.size() <= c)
        m_slots.resize(std::size_t(c) + 1);
    Slot &slot = m_slots[c];
    slot.first = quint32(m_readings.size());
    slot.count = 0;
    for (const QByteArray &reading : readings) {
        // The count is a quint8: readings past 255 are left out rather than wrapping it to 0.
        if (reading.isEmpty() || slot.count == 255)
            continue;
        m_readings.push_back(reading);
        ++slot.count;
    }
}

// The span points into m_readings, so it holds only until the table is next added to or destroyed.
PinyinReadings::Span PinyinReadings::readingsOf(char16_t c) const
{
    if (c >= m_slots.size() || m_slots[c].count == 0)
        return {};
    return {m_readings.data() + m_slots[c].first, m_slots[c].count};
}
