#include "common/lyric_model.h"
#include "platform/text_decoding.h"
#include "utils/play/lyric_split.h"
#include "utils/play_util.h"

#include "test_main.h"

#include <QRandomGenerator>

#include <iconv.h>

namespace {
// `count` LRC lines, each followed by its translation under the same time tag.
QString interleaved(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QString tag = QStringLiteral("[00:%1.00]").arg(i, 2, 10, QLatin1Char('0'));
        lines << tag + QStringLiteral("line %1").arg(i) << tag + QStringLiteral("译 %1").arg(i);
    }
    return lines.join(u'\n');
}

QByteArray inGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t converter = iconv_open("GBK", "UTF-8");
    QByteArray out(utf8.size() * 2, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

struct Line
{
    qint64 time;
    const char *main;
    const char *translation;
};
} // namespace

Q_DECLARE_METATYPE(QList<LyricLine>)
Q_DECLARE_METATYPE(LyricLine)

// How lyric texts become stored main and translated texts, and the lines the lyric view shows.
class LyricTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");
        const QString ten = interleaved(10);
        const QString eleven = interleaved(11);
        QStringList elevenMain, elevenTranslation;
        for (int i = 0; i < 11; ++i) {
            elevenMain << QStringLiteral("[00:%1.00]line %2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
            elevenTranslation << QStringLiteral("[00:%1.00]译 %2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
        }
        QTest::newRow("ten repeated tags stay whole") << ten << ten << "";
        QTest::newRow("eleven repeated tags split") << eleven << elevenMain.join(u'\n') << elevenTranslation.join(u'\n');
        QTest::newRow("blank line separates") << "[00:01]a\n[00:02]b\n  \n[00:01]A\n[00:02]B"
                                              << "[00:01]a\n[00:02]b" << "[00:01]A\n[00:02]B";
        QTest::newRow("first line blank") << "\n[00:01]a\n[00:02]b" << "" << "[00:01]a\n[00:02]b";
        QTest::newRow("second title line separates") << "[ti:x]\n[00:01]a\n[ti:y]\n[00:01]A"
                                                     << "[ti:x]\n[00:01]a" << "[00:01]A";
        QTest::newRow("trailing newline is a separator") << eleven + "\n" << eleven << "";
        QTest::newRow("bracket order reversed is untagged") << "]x[\n" + ten << "]x[\n" + ten << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, main);
        QFETCH(QString, translation);
        QCOMPARE(splitLyric(text), (LyricSplit{main, translation}));
        Song song;
        PlayUtil::analyzeLyric(text, false, &song);
        QCOMPARE(song.externalLyric, std::optional(main));
        QCOMPARE(song.externalLyricTranslate, std::optional(translation));
        QVERIFY(!song.lyric);
    }

    void tagLinesWithNothingAfterTheTagAreDropped()
    {
        QString text = interleaved(11);
        text.insert(0, QStringLiteral("[00:59.00]\n"));
        QVERIFY(!splitLyric(text).main.contains(QStringLiteral("[00:59.00]")));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QList<LyricLine>>("lines");
        const auto lines = [](std::initializer_list<Line> list) {
            QList<LyricLine> out;
            for (const Line &l : list)
                out.append({l.time, QString::fromUtf8(l.main), QString::fromUtf8(l.translation)});
            return out;
        };
        QTest::newRow("three tag forms") << "[01:02.50]a\n[00:03:07]b\n[00:04]c" << "" << true
                                         << lines({{3070, "b", ""}, {4000, "c", ""}, {62500, "a", ""}});
        QTest::newRow("fractions") << "[00:01.5]a\n[00:02.123456]b" << "" << true
                                   << lines({{1500, "a", ""}, {2123, "b", ""}});
        QTest::newRow("several tags on a line") << "[00:10.00][00:02.00]chorus\n[00:05.00]verse" << "" << true
                                                << lines({{2000, "chorus", ""}, {5000, "verse", ""}, {10000, "chorus", ""}});
        QTest::newRow("metadata kept out") << "[ti:歌名]\n[ar:歌手]\n[al:专辑]\n[by:某人]\n[00:01.00]a" << "" << true
                                           << lines({{1000, "a", ""}});
        QTest::newRow("offset moves lines earlier") << "[offset:+500]\n[00:01.00]a\n[00:00.20]b" << "" << true
                                                    << lines({{0, "b", ""}, {500, "a", ""}});
        QTest::newRow("negative offset") << "[00:01.00]a\n[offset:-250]" << "" << true << lines({{1250, "a", ""}});
        QTest::newRow("translation paired by time") << "[00:02.00]b\n[00:01.00]a" << "[00:01.00]A\n[00:09.00]X" << true
                                                    << lines({{1000, "a", "A"}, {2000, "b", ""}});
        QTest::newRow("same time in one text pairs") << "[00:01.00]a\n[00:01.00]A\n[00:02.00]b" << "" << true
                                                     << lines({{1000, "a", "A"}, {2000, "b", ""}});
        QTest::newRow("unreadable lines skipped") << "[00:01.00]a\nnot timed\n[xx:yy]bad\n[00:61.00]bad\n[00:02.00]b"
                                                  << "" << true << lines({{1000, "a", ""}, {2000, "b", ""}});
        QTest::newRow("no timed line: plain lines") << "just\n\ntext\n" << "" << false
                                                    << lines({{0, "just", ""}, {0, "text", ""}});
        QTest::newRow("carriage returns") << "[00:01.00]a\r\n[00:02.00]b\r\n" << "" << true
                                          << lines({{1000, "a", ""}, {2000, "b", ""}});
        QTest::newRow("unclosed tag") << "[00:01.00a\n[00:02.00]b" << "" << true << lines({{2000, "b", ""}});
        QTest::newRow("empty") << "" << "" << false << QList<LyricLine>();
    }

    void lines()
    {
        QFETCH(QString, main);
        QFETCH(QString, translation);
        QFETCH(bool, timed);
        QFETCH(QList<LyricLine>, lines);
        const LyricModelPtr model = LyricModel::build(main, translation);
        QVERIFY(model);
        QCOMPARE(model->isTimed(), timed);
        QCOMPARE(model->lines(), lines);
    }

    void playingLine()
    {
        const LyricModelPtr model = LyricModel::build(QStringLiteral("[00:01.00]a\n[00:02.00]b\n[00:03.00]c"), {});
        QCOMPARE(model->lineAt(0), -1);
        QCOMPARE(model->lineAt(1000), 0);
        QCOMPARE(model->lineAt(2999), 1);
        QCOMPARE(model->lineAt(3000), 2);
        QCOMPARE(model->lineAt(999999), 2);
        QCOMPARE(LyricModel::build(QStringLiteral("plain"), {})->lineAt(5000), -1);
    }

    // Word time tags leave the text every view shows and become the line's words.
    void wordTimes_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<LyricLine>("line");
        const auto words = [](std::initializer_list<LyricWord> list) { return QList<LyricWord>(list); };
        QTest::newRow("a word per tag") << "[00:01.00]<00:01.00>逐<00:01.40>字<00:01.80>歌词" << ""
                                        << LyricLine{1000, "逐字歌词", "", words({{1000, 0}, {1400, 1}, {1800, 2}}), -1};
        QTest::newRow("closing tag ends the last word") << "[00:01.00]<00:01.00>a <00:01.50>b<00:02.00>" << ""
                                                        << LyricLine{1000, "a b", "", words({{1000, 0}, {1500, 2}}), 2000};
        QTest::newRow("text before the first tag") << "[00:01.00]  前<00:01.50>后" << ""
                                                   << LyricLine{1000, "前后", "", words({{1500, 1}}), -1};
        QTest::newRow("two tags in a row") << "[00:01.00]<00:01.00><00:01.20>a" << ""
                                           << LyricLine{1000, "a", "", words({{1200, 0}}), -1};
        QTest::newRow("angle text that is no time") << "[00:01.00]<b>粗</b>" << ""
                                                    << LyricLine{1000, "<b>粗</b>", "", {}, -1};
        QTest::newRow("offset moves words too") << "[offset:500]\n[00:01.00]<00:01.00>a<00:01.50>b<00:02.00>" << ""
                                                << LyricLine{500, "ab", "", words({{500, 0}, {1000, 1}}), 1500};
        QTest::newRow("translation without tags") << "[00:01.00]a" << "[00:01.00]<00:01.00>译<00:01.50>文"
                                                  << LyricLine{1000, "a", "译文", {}, -1};
    }

    void wordTimes()
    {
        QFETCH(QString, main);
        QFETCH(QString, translation);
        QFETCH(LyricLine, line);
        const LyricModelPtr model = LyricModel::build(main, translation);
        QCOMPARE(model->lines().size(), 1);
        QCOMPARE(model->lines().first(), line);
    }

    // How far a line is sung: word by word, or the whole line until the next one.
    void fill_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("songEnd");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<qreal>("fraction");
        QTest::newRow("before the line") << 0 << qint64(500) << qint64(9000) << qsizetype(0) << qsizetype(2) << 0.0;
        QTest::newRow("half the first word") << 0 << qint64(1500) << qint64(9000) << qsizetype(0) << qsizetype(2) << 0.5;
        QTest::newRow("half the second word") << 0 << qint64(2500) << qint64(9000) << qsizetype(2) << qsizetype(4) << 0.5;
        QTest::newRow("after the closing tag") << 0 << qint64(4000) << qint64(9000) << qsizetype(2) << qsizetype(4) << 1.0;
        QTest::newRow("word runs to the next line") << 1 << qint64(7000) << qint64(9000) << qsizetype(1) << qsizetype(2) << 0.5;
        QTest::newRow("line until the song's end") << 2 << qint64(8500) << qint64(9000) << qsizetype(0) << qsizetype(4) << 0.5;
        QTest::newRow("song's end unknown") << 2 << qint64(9000) << qint64(0) << qsizetype(0) << qsizetype(4) << 0.2;
    }

    void fill()
    {
        QFETCH(int, line);
        QFETCH(qint64, position);
        QFETCH(qint64, songEnd);
        const LyricModelPtr model = LyricModel::build(
            QStringLiteral("[00:01.00]<00:01.00>ab<00:02.00>cd<00:03.00>\n[00:05.00]<00:05.00>e<00:06.00>f\n[00:08.00]line"), {});
        const LyricFill fill = model->fillAt(line, position, songEnd);
        QTEST(fill.from, "from");
        QTEST(fill.to, "to");
        QTEST(fill.fraction, "fraction");
    }

    void hugeAndJunkTextsNeverCrash()
    {
        QString huge;
        while (huge.size() < 2 * 1024 * 1024)
            huge += QStringLiteral("[%1:%2.00]一行歌词 with some words\n").arg(huge.size() % 97).arg(huge.size() % 60, 2, 10, QLatin1Char('0'));
        const LyricModelPtr model = LyricModel::build(huge, huge);
        QVERIFY(model && model->lines().size() > 10000);
        QVERIFY(std::is_sorted(model->lines().begin(), model->lines().end(),
                               [](const LyricLine &a, const LyricLine &b) { return a.timeMs < b.timeMs; }));
        QCOMPARE(splitLyric(huge).main, huge.chopped(1)); // the closing newline is the separator

        QByteArray junk(64 * 1024, '\0');
        QRandomGenerator generator(42);
        for (char &c : junk)
            c = char(generator.bounded(1, 256)); // no NUL: junk that still is text
        const QString text = QString::fromLatin1(junk) + QStringLiteral("\n[00:01.00]ok");
        const LyricModelPtr fromJunk = LyricModel::build(text, text);
        QVERIFY(fromJunk);
        QVERIFY(!fromJunk->lines().isEmpty());
        QVERIFY(!LyricModel::build(QString::fromUtf8("[00:01.00]a\0b", 13), {})); // binary: refused
    }

    void decoding()
    {
        const QString text = QStringLiteral("[00:01.00]你好，世界");
        QCOMPARE(TextDecoding::utf8(text.toUtf8()), std::optional(text));
        const QByteArray gbk = inGbk(text);
        QVERIFY(!TextDecoding::utf8(gbk));
        QCOMPARE(TextDecoding::gbk(gbk), std::optional(text));
        QVERIFY(!TextDecoding::gbk(QByteArray("\x81\xff\xff", 3)));
    }

    void searchQuery_data()
    {
        QTest::addColumn<QString>("songName");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "歌.mp3" << "parent_file_id = 'p1' and name = '歌.lrc'";
        QTest::newRow("quote") << "It's.mp3" << "parent_file_id = 'p1' and name = 'It\\'s.lrc'";
        QTest::newRow("dots") << "a.b.flac" << "parent_file_id = 'p1' and name = 'a.b.lrc'";
        QTest::newRow("no extension") << "noext" << "parent_file_id = 'p1' and name = 'noext.lrc'";
    }

    void searchQuery()
    {
        QFETCH(QString, songName);
        QFETCH(QString, query);
        QCOMPARE(PlayUtil::externalLyricQuery(QStringLiteral("p1"), songName), query);
    }
};

LUMORA_TEST_MAIN(LyricTextTest)
#include "lyric_text_test.moc"
