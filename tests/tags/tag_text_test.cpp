/*
 * Checks that the bytes of song tags and lyric files come back as the text they were written from.
 * A row holds Unicode text and a charset name; the test turns the text into bytes with a small
 * helper, hands only those bytes to TextDecoding and compares the result with the text it began
 * with. Tag rows also name the encoding that has to be chosen, one for all fields of a tag
 * together.
 */
#include "test_main.h"

#include "platform/text_decoding.h"

#include <QStringEncoder>

#include <iconv.h>

namespace {

QByteArray encoded(const QString &text, const char *charset)
{
    if (qstrcmp(charset, "UTF-8") == 0)
        return text.toUtf8();
    if (qstrcmp(charset, "ISO-8859-1") == 0)
        return text.toLatin1();
    iconv_t converter = iconv_open(charset, "UTF-8");
    QByteArray in = text.toUtf8();
    // Room for the longest output these charsets need, cut to size at the end. 晴天 is 6 bytes of
    // UTF-8, so the buffer gets 16; GBK fills 4, iconv leaves outLeft at 12, and 16 - 12 = 4 bytes
    // are kept.
    QByteArray out(in.size() * 2 + 4, '\0');
    char *from = in.data();
    char *to = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    iconv(converter, &from, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

using TextDecoding::Encoding;
// Lets the enum be a test data column; the macro has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(TextDecoding::Encoding)

// The encoding decided for a tag's byte fields, and what they read as.
class TagTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tagEncoding_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<Encoding>("decided");
        const auto row = [](const char *name, QStringList texts, const char *charset, Encoding decided) {
            QTest::newRow(name) << texts << QByteArray(charset) << decided;
        };
        row("ASCII", {"Plain Song", "Some Band"}, "UTF-8", Encoding::Utf8);
        row("UTF-8 in a Latin-1 frame", {"晴天", "周杰伦"}, "UTF-8", Encoding::Utf8);
        row("Björk", {"Jóga", "Björk"}, "ISO-8859-1", Encoding::Latin1);
        row("Sigur Rós", {"Hoppípolla", "Sigur Rós"}, "ISO-8859-1", Encoding::Latin1);
        row("Mötley Crüe", {"Kickstart My Heart", "Mötley Crüe"}, "ISO-8859-1", Encoding::Latin1);
        row("Déjà Vu, Beyoncé", {"Déjà Vu", "Beyoncé"}, "ISO-8859-1", Encoding::Latin1);
        row("GB2312", {"晴天", "周杰伦", "叶惠美"}, "GBK", Encoding::Gb2312);
        row("GBK beyond GB2312", {"七里香", "周杰倫"}, "GBK", Encoding::Gbk);
        // The ASCII field reads the same in either charset, so the other field alone settles the
        // choice: 倫 is in GBK but not in GB2312.
        row("GBK with an ASCII field", {"Track 1", "周杰倫"}, "GBK", Encoding::Gbk);
        // GB2312 has the kana too, so Japanese text can be decided as Gb2312.
        row("Japanese in GBK", {"さくら", "森山直太朗"}, "GBK", Encoding::Gb2312);
        row("Big5", {"七里香", "周杰倫"}, "BIG5", Encoding::Big5);
        row("Big5 of common characters", {"我的歌聲裡", "曲婉婷"}, "BIG5", Encoding::Big5);
        // 中 is A4 A4 in Big5, and the same two bytes are the kana い in GB2312. The row above with
        // Japanese must go the other way.
        row("Big5 of the first rows", {"中文", "大人"}, "BIG5", Encoding::Big5);
        row("Big5 song", {"愛情買賣", "慕容曉曉"}, "BIG5", Encoding::Big5);
        // The © is byte A9 at the end of its field. In GBK or Big5 it would be a first byte with
        // no second one.
        row("Latin-1 that no other reading explains", {"Mañana ©", "Señor"}, "ISO-8859-1", Encoding::Latin1);
    }

    void tagEncoding()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, charset);
        QFETCH(Encoding, decided);
        QList<QByteArray> fields;
        for (const QString &text : texts)
            fields << encoded(text, charset.constData());
        QCOMPARE(TextDecoding::decideEncoding(fields), decided);
        QCOMPARE(TextDecoding::decodeTagTexts(fields), texts);
    }

    // GBK-looking pairs in a Latin-1 name are not taken for Chinese: "Bj\xf6rk" is valid GBK.
    void plausibleLatin1()
    {
        // F6 and the r after it (72) form one valid GBK pair, so validity alone cannot tell the
        // two encodings apart.
        QVERIFY(TextDecoding::gbk(QByteArray("Bj\xf6rk")));
        QVERIFY(TextDecoding::isPlausibleLatin1("Bj\xf6rk"));
        // The literal is split because a hex escape takes every hex digit that follows: \xfce
        // would be read as one character.
        QVERIFY(TextDecoding::isPlausibleLatin1("M\xf6tley Cr\xfc"
                                                "e"));
        QVERIFY(!TextDecoding::isPlausibleLatin1("\xd6\xdc\xbd\xdc")); // 周杰 in GBK: high bytes in pairs
        QVERIFY(!TextDecoding::isPlausibleLatin1("caf\xe9\xa9")); // © is no letter
    }

    // A lyric file of any of the encodings reads back, Big5 and Japanese in GBK included.
    void lyricText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        // Has traditional characters that both GBK and Big5 can hold, so the same text serves for
        // both rows.
        const QString lyric = QStringLiteral("[00:00.00]後來\n[00:01.00]我總算學會了如何去愛\n");
        QTest::newRow("UTF-8") << lyric << QByteArray("UTF-8");
        QTest::newRow("GBK") << lyric << QByteArray("GBK");
        QTest::newRow("Big5") << lyric << QByteArray("BIG5");
        QTest::newRow("GBK Japanese") << QStringLiteral("[00:00.00]さくら\n[00:01.00]第二行") << QByteArray("GBK");
        QTest::newRow("Latin-1") << QStringLiteral("[00:00.00]Jóga\n[00:01.00]Björk") << QByteArray("ISO-8859-1");
    }

    void lyricText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, charset);
        QCOMPARE(TextDecoding::decodeText(encoded(text, charset.constData())), text);
    }
};

LUMORA_TEST_MAIN(TagTextTest)
#include "tag_text_test.moc"
