// bench_tag_read: how long reading the tags of a local file takes over the generated fixture set
// (every format and encoding the tests use; median, 95th percentile and worst of each read, five
// rounds). Prints figures; asserts nothing.
#include "platform/tag_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

void readingFigures(const QString &dir)
{
    QFile expected(dir + QStringLiteral("/expected.json"));
    if (!expected.open(QIODevice::ReadOnly))
        return;
    const QJsonArray rows = QJsonDocument::fromJson(expected.readAll()).array();
    QList<double> times;
    for (int round = 0; round < 5; ++round) {
        for (const QJsonValue &row : rows) {
            QElapsedTimer timer;
            timer.start();
            const std::optional<AudioTags> tags = TagReader::readTags(dir + u'/' + row[u"file"].toString());
            times << double(timer.nsecsElapsed()) / 1e6;
            if (!tags)
                std::printf("unreadable: %s\n", qPrintable(row[u"file"].toString()));
        }
    }
    std::printf("tag read over %lld files x 5 rounds: median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
        qlonglong(rows.size()), percentile(times, 0.5), percentile(times, 0.95), percentile(times, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir fixtures;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : fixtures.path();
    if (argc <= 1 && !run(QStringLiteral(LUMORA_SYSTEM_PYTHON), {QStringLiteral(LUMORA_TAG_FIXTURE_SCRIPT), dir}))
        return 1;
    readingFigures(dir);
    return 0;
}
