/*
 * Replays stored fuzzer inputs as ordinary test rows. Each target's name selects its folders under
 * "corpus" and "crashes", and every file found there is read whole and handed to that target's
 * reader. A reader reports a broken expectation as text, and an empty string means the input
 * passed.
 */
#include "fuzz_inputs.h"

#include "test_main.h"

#include <QDirIterator>

namespace {
using Reader = QString (*)(const QByteArray &);

struct Target
{
    const char *name;
    Reader reader;
};

const Target Targets[] = {{"settings", FuzzInputs::settingsText},
                          {"replies", FuzzInputs::serviceReply},
                          {"lyrics", FuzzInputs::lyricFile},
                          {"tags", FuzzInputs::audioFile}};
} // namespace

// Lets the function pointer be a test data column. The macro has to stand at global scope, outside
// the namespace above.
Q_DECLARE_METATYPE(Reader)

// Each seed and each crash input of every fuzzer, as a row: the reader must hold on it.
class FuzzFindingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readersHoldOnEveryKeptInput_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("path");
        for (const Target &target : Targets) {
            for (const char *kind : {"corpus", "crashes"}) {
                const QString dir = QStringLiteral(LUMORA_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target.name));
                // Subfolders are not searched, and a folder that does not exist simply adds no
                // rows.
                QDirIterator files(dir, QDir::Files);
                while (files.hasNext()) {
                    const QString path = files.next();
                    QTest::addRow("%s/%s/%s", kind, target.name, qPrintable(files.fileName())) << target.reader << path;
                }
            }
        }
    }

    void readersHoldOnEveryKeptInput()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString problem = reader(file.readAll());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

LUMORA_TEST_MAIN(FuzzFindingsTest)
#include "fuzz_findings_test.moc"
