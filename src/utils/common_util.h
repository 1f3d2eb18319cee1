#pragma once

#include <QString>

// Small text helpers shared by every page.
class CommonUtil
{
public:
    // True in a release build.
    static bool isProduction();
    // Sort key of a name: names starting with a Chinese character become upper-case pinyin
    // (traditional characters read as simplified ones); any other name is returned unchanged.
    static QString toPinYin(const QString &text);
    // "abcdef@x.com" → "a*****f@x.com".
    static QString maskEmail(const QString &email);
    // A play time in milliseconds (as text) → "mm:ss", or "h:mm:ss" from one hour on.
    static QString millisecondsConvertToTimeString(const QString &milliseconds);
    // A duration's standard text: hours, two-digit minutes and seconds, six fraction digits
    // ("0:03:25.000000").
    static QString durationText(qint64 milliseconds);
    // A duration's standard text shown as a clock: "0:03:25.000000" → "03:25", "1:03:25.000000" →
    // "1:03:25"; text of any other form is returned unchanged.
    static QString clockText(const QString &durationText);
    // "512 B", "1.50 KB", "2 KB", … up to "PB".
    static QString readableSize(qint64 bytes);
};
