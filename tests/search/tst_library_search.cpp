// Whole-library search on a fixture and, against a plain reference search, on a generated library.
#include "generated_library.h"
#include "platform/pinyin_readings.h"
#include "platform/search_text.h"
#include "test_main.h"
#include "utils/library_search/library_search.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One song of the fixture. Its index in kFixture is the row id passed to search.add, which is how
// labelsOf gets from a hit back to a label.
struct FixtureSong
{
    const char *label;
    const char *title;
    const char *artist;
    const char *album;
};

// Insertion order matters only within a rank: 我爱你 comes before 爱 on purpose.
const FixtureSong kFixture[] = {
    {"qingtian", "晴天", "周杰伦", "叶惠美"},
    {"kuaile", "快乐崇拜", "潘玮柏", "Wu Ha"},
    {"yinyue", "音乐之声", "群星", "电影原声"},
    {"changcheng", "長城", "Beyond", "樂與怒"},
    {"lovestory", "Love Story (Live)", "Taylor Swift", "Fearless"},
    {"xingzou", "行走的力量", "群星", "银行家"},
    {"fullwidth", "ＬＯＶＥ", "群星", "【精选】"},
    {"woaini", "我爱你", "群星", "合集"},
    {"ai", "爱", "群星", "单曲"},
    {"yuhouqing", "雨后晴天", "群星", "合集"},
};

// The newline survives normalisation, so referenceRank can split the key into its fields again and
// a run of matched characters cannot cross from one field into the next.
QString keyOf(const QString &title, const QString &artist, const QString &album)
{
    return SearchText::normalized(title + u'\n' + artist + u'\n' + album);
}

// The plain reference: the lengths of the runs at the front of `rest` that `query` can be cut
// into, one piece per character, each the character itself or a non-empty start of one of its
// readings.
void coveredRuns(QStringView query, QStringView rest, qsizetype used, const PinyinReadings &readings,
                 QList<qsizetype> &lengths)
{
    // Tested before `rest`, so a query that ends exactly at the end of the field still counts.
    // Each way of cutting adds its own entry, so the same length can appear more than once.
    if (query.isEmpty()) {
        lengths.append(used);
        return;
    }
    if (rest.isEmpty())
        return;
    const QChar c = rest.front();
    // A literal match does not end the search: the readings are tried as well, because the caller
    // needs every possible length to tell whether one of them fills the field.
    if (query.front() == c)
        coveredRuns(query.mid(1), rest.mid(1), used + 1, readings, lengths);
    for (const QByteArray &reading : readings.readingsOf(c.unicode())) {
        // Takes ever longer starts of the reading. For "zhoujl" on 周杰伦, 周 takes "zhou", 杰 takes
        // "j" and 伦 takes "l", which gives the length 3.
        for (qsizetype k = 1; k <= reading.size() && k <= query.size(); ++k) {
            // Once a start of the reading differs from the query, every longer start differs too.
            if (query.left(k) != QLatin1StringView(reading.left(k)))
                break;
            coveredRuns(query.mid(k), rest.mid(1), used + 1, readings, lengths);
        }
    }
}

// The best rank over all fields and starting points: 0 when the query covers a whole field, 1 when
// it covers the front of one, 2 when it matches further in, and -1 for no match.
int referenceRank(const QString &query, const QString &key, const PinyinReadings &readings)
{
    // Without this, coveredRuns would report length 0 at every start and an empty query would
    // match every song with text in it.
    if (query.isEmpty())
        return -1;
    int best = -1;
    for (const QString &field : key.split(u'\n')) {
        for (qsizetype start = 0; start < field.size(); ++start) {
            QList<qsizetype> lengths;
            coveredRuns(query, QStringView(field).mid(start), 0, readings, lengths);
            if (lengths.isEmpty())
                continue;
            // "love" on the field "love" gives length 4 of 4, so rank 0; on "lovestorylive" it
            // gives 4 of 13, so rank 1. 爱 in 我爱你 starts at 1, so rank 2.
            const int rank = start > 0 ? 2 : lengths.contains(field.size()) ? 0 : 1;
            if (best < 0 || rank < best)
                best = rank;
        }
    }
    return best;
}

// Keeps the order of the hits, so comparing the labels checks the ranking as well as the matches.
// Row ids must be indexes into kFixture.
QStringList labelsOf(const LibrarySearch::Result &result)
{
    QStringList labels;
    for (const LibrarySearch::Hit &hit : result.hits)
        labels.append(QString::fromUtf8(kFixture[hit.rowId].label));
    return labels;
}

} // namespace

class TestLibrarySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingsComeFromThePackagedTables()
    {
        const PinyinReadings &readings = PinyinReadings::instance();
        const auto has = [&readings](char16_t c, const char *reading) {
            for (const QByteArray &r : readings.readingsOf(c)) {
                if (r == reading)
                    return true;
            }
            return false;
        };
        for (const auto &[c, reading] : std::initializer_list<std::pair<char16_t, const char *>>{
                 {u'乐', "le"}, {u'乐', "yue"}, {u'长', "chang"}, {u'长', "zhang"}, {u'行', "xing"}, {u'行', "hang"}})
            QVERIFY2(has(c, reading), reading);
        // Latin letters have no readings and match only as themselves. scriptedQuery depends on
        // the empty list to know when to type the character itself.
        QVERIFY(readings.readingsOf(u'a').isEmpty());
        // The cached text form reads back the same.
        const PinyinReadings again = PinyinReadings::fromText(readings.toText());
        QCOMPARE(again.toText(), readings.toText());
    }

    void normalizesWidthCaseBracketsAndScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("width and case") << "ＬＯＶＥ Song" << "lovesong";
        QTest::newRow("brackets") << "【现场版】 晴天 (Live)" << "现场版晴天live";
        QTest::newRow("traditional") << "樂與怒 長城" << "乐与怒长城";
        // keyOf relies on this row: spaces and brackets go, but the newline between fields stays.
        QTest::newRow("fields kept apart") << "a\nb" << "a\nb";
    }
    void normalizesWidthCaseBracketsAndScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(SearchText::normalized(text), normalized);
    }

    // The expected labels are in result order: by rank first, then in the order the songs were
    // added.
    void findsByEveryKindOfQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("characters") << "周杰伦" << QStringList{"qingtian"};
        // 晴 opens the title 晴天 (rank 1) but stands inside 雨后晴天 (rank 2), so qingtian comes first.
        QTest::newRow("one character") << "晴" << QStringList{"qingtian", "yuhouqing"};
        QTest::newRow("two characters") << "晴天" << QStringList{"qingtian", "yuhouqing"};
        QTest::newRow("initials") << "zjl" << QStringList{"qingtian"};
        QTest::newRow("full pinyin") << "zhoujielun" << QStringList{"qingtian"};
        QTest::newRow("mixed pinyin") << "zhoujl" << QStringList{"qingtian"};
        QTest::newRow("characters and initials") << "周jl" << QStringList{"qingtian"};
        QTest::newRow("still typing") << "zhoujie" << QStringList{"qingtian"};
        QTest::newRow("traditional song, simplified query") << "长城" << QStringList{"changcheng"};
        QTest::newRow("traditional query") << "長城" << QStringList{"changcheng"};
        QTest::newRow("polyphonic 长 as chang") << "changcheng" << QStringList{"changcheng"};
        QTest::newRow("polyphonic 长 as zhang") << "zhangcheng" << QStringList{"changcheng"};
        QTest::newRow("polyphonic 乐 as yue") << "yinyue" << QStringList{"yinyue"};
        QTest::newRow("polyphonic 乐 as le") << "kuaile" << QStringList{"kuaile"};
        QTest::newRow("polyphonic 行 as hang") << "yinhang" << QStringList{"xingzou"};
        QTest::newRow("polyphonic 行 as xing") << "xingzou" << QStringList{"xingzou"};
        QTest::newRow("case and spaces") << "LOVE story" << QStringList{"lovestory"};
        QTest::newRow("brackets ignored") << "story(live)" << QStringList{"lovestory"};
        QTest::newRow("full-width query") << "ｌｏｖｅ" << QStringList{"fullwidth", "lovestory"};
        QTest::newRow("bracketed album") << "精选" << QStringList{"fullwidth"};
        // 爱 is the whole title of "ai" (rank 0) and inside 我爱你 (rank 2), so "ai" leads although it
        // was added later.
        QTest::newRow("whole field before inside") << "爱" << QStringList{"ai", "woaini"};
        QTest::newRow("nothing") << "xqzv" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // 天 ends the title 晴天 and 周 starts its artist, so this would match if the fields were
        // joined without a separator.
        QTest::newRow("no match across fields") << "天周" << QStringList{};
    }
    void findsByEveryKindOfQuery()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        LibrarySearch search(PinyinReadings::instance());
        for (qint64 i = 0; i < qint64(std::size(kFixture)); ++i) {
            const FixtureSong &song = kFixture[i];
            search.add(i, keyOf(QString::fromUtf8(song.title), QString::fromUtf8(song.artist), QString::fromUtf8(song.album)));
        }
        // The query gets the same normalisation as the keys, without which traditional or
        // full-width input could not match. The limit of 50 is above the fixture's size, so no hit
        // is cut off.
        QCOMPARE(labelsOf(search.search(SearchText::normalized(query), 50)), expected);
    }

    // Every prefix of scripted queries of every kind, typed one character at a time, finds
    // exactly what the plain reference finds, at the same ranks, on a generated library.
    void agreesWithThePlainSearchWhileTyping()
    {
        QTemporaryDir dir;
        localcloud::GeneratedLibrary{3000, 150}.writeTo(dir.path());
        const PinyinReadings &readings = PinyinReadings::instance();
        QStringList keys;
        for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo file(it.next());
            // Title, artist and album come from the path: for A/B/t.ext they are t, B and A. The
            // directory order does not affect the comparison, since the index in `keys` serves as
            // the row id on both sides.
            keys.append(keyOf(file.completeBaseName(), file.dir().dirName(), file.dir().path().section(u'/', -2, -2)));
        }
        LibrarySearch search(readings);
        for (qsizetype i = 0; i < keys.size(); ++i)
            search.add(i, keys.at(i));

        // A fixed seed, so the same random numbers are drawn on each run.
        QRandomGenerator random(27);
        int checkedPrefixes = 0;
        for (int q = 0; q < 100; ++q) {
            // q % 5 goes through the five kinds in turn, 20 queries each.
            const QString query = scriptedQuery(keys.at(random.bounded(int(keys.size()))), q % 5, readings, random);
            for (qsizetype typed = 1; typed <= query.size(); ++typed) {
                const QString prefix = query.left(typed);
                // The prefix needs no normalising, as it is cut from a normalised key or from
                // plain lower-case letters. With the limit at the library's size, a row absent
                // from the hits is one that did not match.
                const LibrarySearch::Result result = search.search(prefix, int(keys.size()));
                QHash<qint64, int> found;
                for (const LibrarySearch::Hit &hit : result.hits)
                    found.insert(hit.rowId, hit.rank);
                // `found` holds each row id once, so a song reported twice would make it smaller
                // than the total.
                QCOMPARE(result.total, qsizetype(found.size()));
                for (qsizetype i = 0; i < keys.size(); ++i) {
                    const int expected = referenceRank(prefix, keys.at(i), readings);
                    // -1 stands for no match on both sides, so a missing hit, a surplus hit and a
                    // wrong rank all fail here.
                    QVERIFY2(found.value(i, -1) == expected, qPrintable(prefix + " / " + keys.at(i)));
                }
                ++checkedPrefixes;
            }
        }
        QVERIFY2(checkedPrefixes > 250, qPrintable(QString::number(checkedPrefixes)));
    }

private:
    // A query made from a song's key: characters (kind 0), full pinyin (1), initials (2), mixed
    // characters and pinyin (3), or letters that may match nothing (4).
    static QString scriptedQuery(const QString &key, int kind, const PinyinReadings &readings, QRandomGenerator &random)
    {
        const QStringList fields = key.split(u'\n');
        const QString field = fields.at(random.bounded(int(fields.size())));
        // An empty field has no start to draw, so it falls back to the letters of kind 4: "q",
        // "qx" or "qxz".
        if (kind == 4 || field.isEmpty())
            return QStringLiteral("qxz").left(1 + random.bounded(3));
        const qsizetype start = random.bounded(int(field.size()));
        // Asks for one to four characters; mid() stops at the end of the field, so the run may be
        // shorter but is never empty.
        const QString run = field.mid(start, 1 + random.bounded(4));
        QString query;
        for (const QChar c : run) {
            const PinyinReadings::Span options = readings.readingsOf(c.unicode());
            // A character without readings is typed as it is, whatever the kind. This also
            // guarantees that `options` is not empty where a reading is picked below.
            const bool asCharacter = options.isEmpty() || kind == 0 || (kind == 3 && random.bounded(2) == 0);
            if (asCharacter) {
                query.append(c);
                continue;
            }
            // Any of the readings may be picked, so characters with several are also typed in
            // their less common ones.
            const QByteArray reading = *(options.begin() + random.bounded(options.count));
            query.append(QString::fromLatin1(kind == 2 ? reading.left(1) : reading));
        }
        return query;
    }
};

LUMORA_TEST_MAIN(TestLibrarySearch)
#include "tst_library_search.moc"
