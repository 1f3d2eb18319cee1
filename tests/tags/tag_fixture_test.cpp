#include "test_main.h"

#include "platform/tag_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What differs between the tags read and the expected row, one entry per field.
QStringList mismatches(const std::optional<AudioTags> &tags, const QJsonObject &expected, const QByteArray &cover)
{
    if (!tags)
        return {QStringLiteral("unreadable")};
    QStringList wrong;
    const auto check = [&wrong](const char *field, const QString &read, const QString &want) {
        if (read != want)
            wrong << QStringLiteral("%1 \"%2\" instead of \"%3\"")
                         .arg(QLatin1String(field), read.left(40), want.left(40));
    };
    check("title", tags->title, expected[u"title"].toString());
    check("artist", tags->artistText(), expected[u"artist"].toString());
    check("album", tags->album, expected[u"album"].toString());
    check("album artist", tags->albumArtist, expected[u"albumArtist"].toString());
    check("track", QString::number(tags->track), QString::number(expected[u"track"].toInt()));
    check("lyrics", tags->lyrics, expected[u"lyrics"].toString());
    check("cover", tags->coverArt == cover ? QStringLiteral("front") : QString::number(tags->coverArt.size()),
        expected[u"cover"].toBool() ? QStringLiteral("front") : QStringLiteral("0"));
    const auto number = [](const std::optional<double> &value) { return value ? QString::number(*value) : QString(); };
    const auto expectedNumber = [&expected](const char16_t *key) {
        return expected[key].isNull() ? QString() : QString::number(expected[key].toDouble());
    };
    check("ReplayGain", number(tags->loudness.trackGainDb), expectedNumber(u"trackGainDb"));
    check("R128 gain", number(tags->loudness.r128TrackGainDb), expectedNumber(u"r128TrackGainDb"));
    if (tags->durationMs <= 0)
        wrong << QStringLiteral("no duration");
    return wrong;
}

} // namespace

// The generated set: every format, the encodings found in real libraries (UTF-8, UTF-16, GBK in
// Latin-1 frames and in APE, Big5, real Latin-1 names), covers, lyrics and gains.
class TagFixtureTest : public QObject {
    Q_OBJECT

private:
    const QString m_dir = QStringLiteral(LUMORA_TAG_FIXTURES);
    QJsonArray m_rows;
    QByteArray m_cover;

private Q_SLOTS:
    void initTestCase()
    {
        m_rows = QJsonDocument::fromJson(readAll(m_dir + QStringLiteral("/expected.json"))).array();
        m_cover = readAll(m_dir + QStringLiteral("/cover.png"));
        QVERIFY2(m_rows.size() >= 200, "the fixture set is made by the tag_fixtures_make test");
        QSet<QString> extensions;
        for (const QJsonValue &row : m_rows)
            extensions << row[u"file"].toString().section(u'.', -1);
        QCOMPARE(extensions.size(), 9); // mp3 flac m4a ogg opus ape wv wma wav
    }

    // Every field of every file, and none of the Latin-1 names turned into Chinese.
    void everyFieldIsRight()
    {
        QStringList failures;
        int latin1Names = 0;
        int falseConversions = 0;
        for (const QJsonValue &value : m_rows) {
            const QJsonObject row = value.toObject();
            const QString file = row[u"file"].toString();
            const QStringList wrong = mismatches(TagReader::readTags(m_dir + u'/' + file), row, m_cover);
            if (!wrong.isEmpty())
                failures << file + QStringLiteral(": ") + wrong.join(QStringLiteral("; "));
            if (row[u"variant"].toString().endsWith(QLatin1String("latin1"))) {
                ++latin1Names;
                falseConversions += wrong.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(latin1Names >= 20);
        QCOMPARE(falseConversions, 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(u'\n')));
    }

    // The tags of a file still arriving, from the bytes the reader asks for at each end, are
    // those of the whole file; the long files leave their middle out.
    void partialReadsGiveTheWholeFilesTags()
    {
        QStringList failures;
        int middleLeftOut = 0;
        for (const QJsonValue &value : m_rows) {
            const QJsonObject row = value.toObject();
            const QString file = row[u"file"].toString();
            const QByteArray bytes = readAll(m_dir + u'/' + file);
            const TagReader::Extent extent = TagReader::partialExtent(bytes.left(64 * 1024), bytes.size());
            QByteArray tail = bytes.right(extent.tail);
            tail = bytes.right(std::max<qint64>(tail.size(), TagReader::trailingTagsSize(tail)));
            middleLeftOut += extent.head + tail.size() < bytes.size() ? 1 : 0;
            const QStringList wrong = mismatches(
                TagReader::readPartialTags(bytes.left(extent.head), tail, bytes.size(), file.section(u'.', -1)), row,
                m_cover);
            if (!wrong.isEmpty())
                failures << file + QStringLiteral(": ") + wrong.join(QStringLiteral("; "));
        }
        QVERIFY(middleLeftOut >= 3);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(u'\n')));
    }
};

LUMORA_TEST_MAIN(TagFixtureTest)
#include "tag_fixture_test.moc"
