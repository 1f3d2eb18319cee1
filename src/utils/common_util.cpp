#include "utils/common_util.h"

#include "build_config.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {
// Building the transliterator loads its rules; one per thread, built at first use.
icu::Transliterator *pinyinTransliterator()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Hant-Hans; Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    return transliterator.get();
}

} // namespace

// Duration text with hours, two-digit minutes and seconds and six fraction digits: "1:02:03.004000".
QString CommonUtil::durationText(qint64 milliseconds)
{
    const bool negative = milliseconds < 0;
    const quint64 ms = negative ? quint64(-milliseconds) : quint64(milliseconds);
    const quint64 hours = ms / 3600000;
    const quint64 minutes = ms / 60000 % 60;
    const quint64 seconds = ms / 1000 % 60;
    const quint64 micros = ms % 1000 * 1000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

bool CommonUtil::isProduction()
{
    return BuildConfig::isProduction;
}

QString CommonUtil::toPinYin(const QString &text)
{
    if (text.isEmpty())
        return text;
    const char16_t first = text.at(0).unicode();
    if (first < 0x4E00 || first > 0x9FA5)
        return text;
    icu::Transliterator *transliterator = pinyinTransliterator();
    if (!transliterator)
        return text.toUpper();
    icu::UnicodeString converted(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(converted);
    return QString(reinterpret_cast<const QChar *>(converted.getBuffer()), converted.length()).toUpper();
}

QString CommonUtil::maskEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    const QString local = at < 0 ? email : email.left(at);
    const QString domain = at < 0 ? QString() : email.mid(at + 1);
    if (local.isEmpty())
        return QStringLiteral("*****@") + domain;
    return local.front() + QStringLiteral("*****") + local.back() + u'@' + domain;
}

QString CommonUtil::millisecondsConvertToTimeString(const QString &milliseconds)
{
    bool ok = false;
    const qint64 value = milliseconds.trimmed().toLongLong(&ok);
    return clockText(durationText(ok ? value : 0));
}

// Read by hand rather than by a regular expression: the play bar shows it several times a second,
// and a regular expression engine would be loaded and kept in memory for it.
QString CommonUtil::clockText(const QString &durationText)
{
    const auto digits = [](QStringView text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    // "…mm:ss.f…": the last dot, digits after it, two digits, a colon and two digits before it.
    const qsizetype dot = durationText.lastIndexOf(u'.');
    const QStringView text(durationText);
    if (dot < 5 || !digits(text.mid(dot + 1)) || !digits(text.mid(dot - 5, 2)) || text.at(dot - 3) != u':'
        || !digits(text.mid(dot - 2, 2)))
        return durationText;
    // Hours are kept from one on: the text starts "h:", h a number other than zero.
    QStringView hours = text.first(dot - 5);
    while (hours.startsWith(u'0'))
        hours = hours.sliced(1);
    const bool showsHours = hours.size() >= 2 && hours.front() >= u'1' && hours.front() <= u'9'
        && hours.endsWith(u':') && (hours.size() == 2 || digits(hours.sliced(1).chopped(1)));
    return (showsHours ? text.first(dot) : text.mid(dot - 5, 5)).toString();
}

QString CommonUtil::readableSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    double power = 1024.0;
    while (unit < 4 && double(bytes) >= power * 1024.0) {
        power *= 1024.0;
        ++unit;
    }
    const int decimals = bytes % 1024 == 0 ? 0 : 2;
    return QString::number(double(bytes) / power, 'f', decimals) + u' ' + QLatin1String(units[unit]);
}
