#include "byte_range.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace localcloud {

namespace {

std::optional<qint64> number(const QByteArray &digits)
{
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

} // namespace

ByteRange ByteRange::of(const std::string &header, qint64 size)
{
    const QByteArray value = QByteArray::fromStdString(header).trimmed();
    const qsizetype equals = value.indexOf('=');
    if (equals < 0 || value.left(equals).trimmed().toLower() != "bytes")
        return {};
    const QByteArray rangeText = value.mid(equals + 1).trimmed();
    if (rangeText.contains(','))
        return {};
    const qsizetype dash = rangeText.indexOf('-');
    if (dash < 0)
        return {};
    const QByteArray firstText = rangeText.left(dash).trimmed();
    const std::optional<qint64> last = number(rangeText.mid(dash + 1).trimmed());
    if (firstText.isEmpty()) {
        // "-N": the last N bytes, the whole representation when it is shorter.
        if (!last)
            return {};
        if (*last == 0 || size == 0)
            return {Kind::Unsatisfiable};
        return {Kind::Part, std::max<qint64>(0, size - *last), size - 1};
    }
    const std::optional<qint64> first = number(firstText);
    if (!first || (!rangeText.mid(dash + 1).trimmed().isEmpty() && (!last || *last < *first)))
        return {};
    if (*first >= size)
        return {Kind::Unsatisfiable};
    return {Kind::Part, *first, last ? std::min(*last, size - 1) : size - 1};
}

} // namespace localcloud
