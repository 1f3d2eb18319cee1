#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// Every toneless pinyin reading of each Chinese character (乐: "le" and "yue"), as libpinyin's
// packaged character tables give them ("ü" written "v"). The table is read from libpinyin once
// and kept as a small text file in the cache folder, so later runs load it without libpinyin's
// start-up. Thread-safe once built.
class PinyinReadings
{
public:
    // The process's table, loaded (or built) on first use: call it first off the UI thread.
    static const PinyinReadings &instance();

    // Builds the table from libpinyin's data; empty when the data cannot be read.
    static PinyinReadings fromLibpinyin();
    // The text form: one line per character, "字\treading reading…".
    static PinyinReadings fromText(const QByteArray &text);
    QByteArray toText() const;

    // The readings of a character, lower-case ASCII; none for anything but a Chinese character.
    struct Span
    {
        const QByteArray *first = nullptr;
        int count = 0;
        const QByteArray *begin() const { return first; }
        const QByteArray *end() const { return first + count; }
        bool isEmpty() const { return count == 0; }
    };
    Span readingsOf(char16_t c) const;
    bool isEmpty() const { return m_readings.empty(); }

private:
    void add(char16_t c, const QList<QByteArray> &readings);

    struct Slot
    {
        quint32 first = 0;
        quint8 count = 0;
    };
    std::vector<Slot> m_slots;            // by code unit, grown on demand
    std::vector<QByteArray> m_readings;
};
