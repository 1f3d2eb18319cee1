// bench_library_search: each keystroke of the whole-library search over a generated library
// (default 100,000 songs in 5,000 folders; `--songs N --folders M`), the way the library page
// answers it: the typed text normalized, the search, and the result rows (at most 500) copied
// out. 1,000 scripted queries of every kind (characters, full pinyin, initials, mixed, letters
// that match little) are typed one character at a time; prints the median, 95th percentile and
// worst time per keystroke, the time to build the keys and the memory they hold.
#include "generated_library.h"
#include "platform/pinyin_readings.h"
#include "platform/search_text.h"
#include "utils/library_search/library_search.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// A query made from a key: characters (kind 0), full pinyin (1), initials (2), mixed (3), or
// letters that may match little (4).
QString scriptedQuery(const QString &key, int kind, const PinyinReadings &readings, QRandomGenerator &random)
{
    const QStringList fields = key.split(u'\n');
    const QString field = fields.at(random.bounded(int(fields.size())));
    if (kind == 4 || field.isEmpty())
        return QStringLiteral("qxz").left(1 + random.bounded(3));
    const QString run = field.mid(random.bounded(int(field.size())), 1 + random.bounded(4));
    QString query;
    for (const QChar c : run) {
        const PinyinReadings::Span options = readings.readingsOf(c.unicode());
        if (options.isEmpty() || kind == 0 || (kind == 3 && random.bounded(2) == 0)) {
            query.append(c);
            continue;
        }
        const QByteArray reading = *(options.begin() + random.bounded(options.count));
        query.append(QString::fromLatin1(kind == 2 ? reading.left(1) : reading));
    }
    return query;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"songs", "Songs in the generated library.", "N", "100000"},
                       {"folders", "Folders in the generated library.", "M", "5000"}});
    parser.process(app);
    QTemporaryDir dir;
    localcloud::GeneratedLibrary{parser.value("songs").toInt(), parser.value("folders").toInt()}.writeTo(dir.path());

    const PinyinReadings &readings = PinyinReadings::instance();
    QElapsedTimer clock;
    clock.start();
    QStringList keys;
    QStringList names;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo file(it.next());
        if (file.fileName().startsWith(u'.'))
            continue;
        names.append(file.fileName());
        keys.append(SearchText::normalized(file.dir().dirName() + u'\n' + file.completeBaseName()));
    }
    LibrarySearch search(readings);
    for (qsizetype i = 0; i < keys.size(); ++i)
        search.add(i, keys.at(i));
    std::printf("%lld songs, keys built in %lld ms, %.1f MiB held\n", qint64(keys.size()), clock.elapsed(),
                search.bytes() / 1048576.0);

    QRandomGenerator random(2027);
    std::vector<double> times;
    for (int q = 0; q < 1000; ++q) {
        const QString query = scriptedQuery(keys.at(random.bounded(int(keys.size()))), q % 5, readings, random);
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            QElapsedTimer keystroke;
            keystroke.start();
            const LibrarySearch::Result result = search.search(SearchText::normalized(query.left(typed)), 500);
            QStringList rows;
            rows.reserve(result.hits.size());
            for (const LibrarySearch::Hit &hit : result.hits)
                rows.append(names.at(hit.rowId));
            times.push_back(keystroke.nsecsElapsed() / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) { return times.at(std::size_t(share * double(times.size() - 1))); };
    std::printf("%zu keystrokes: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n", times.size(), at(0.5),
                at(0.95), times.back());
    return 0;
}
