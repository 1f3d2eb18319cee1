#include "listing.h"

#include "http_util.h"
#include "natural_order.h"

#include <QHash>

#include <algorithm>

namespace localcloud {

namespace {

constexpr int kMaxLimit = 100;

OrderKey keyOf(const QString &field)
{
    static const QHash<QString, OrderKey> keys = {{"created_at", OrderKey::CreatedAt}, {"updated_at", OrderKey::UpdatedAt},
                                                  {"name", OrderKey::Name}, {"size", OrderKey::Size},
                                                  {"name_enhanced", OrderKey::NameEnhanced}};
    const auto it = keys.constFind(field.trimmed().toLower());
    if (it == keys.constEnd())
        throw BadInput(QStringLiteral("unknown order_by \"%1\"").arg(field));
    return *it;
}

bool isDescending(const QString &direction)
{
    const QString d = direction.trimmed().toUpper();
    if (d != "ASC" && d != "DESC")
        throw BadInput(QStringLiteral("order_direction must be ASC or DESC"));
    return d == "DESC";
}

int compareBy(OrderKey key, const DriveEntry &a, const DriveEntry &b)
{
    const auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
    case OrderKey::CreatedAt: return three(a.createdMs, b.createdMs);
    case OrderKey::UpdatedAt: return three(a.modifiedMs, b.modifiedMs);
    case OrderKey::Size: return three(a.size, b.size);
    case OrderKey::Name: return QString::compare(a.name, b.name);
    case OrderKey::NameEnhanced: return naturalCompare(a.name, b.name);
    }
    return 0;
}

QString markerOf(qsizetype offset)
{
    return QString::fromLatin1(QByteArray::number(qint64(offset)).toBase64(QByteArray::Base64UrlEncoding));
}

qsizetype offsetOf(const std::optional<QString> &marker)
{
    if (!marker || marker->isEmpty())
        return 0;
    const auto decoded = QByteArray::fromBase64Encoding(marker->toLatin1(), QByteArray::Base64UrlEncoding);
    bool ok = false;
    const qint64 offset = decoded ? decoded.decoded.toLongLong(&ok) : 0;
    if (!ok || offset < 0)
        throw BadInput(QStringLiteral("marker is not valid"));
    return offset;
}

} // namespace

Ordering orderingOf(const std::optional<QString> &field, const std::optional<QString> &direction)
{
    Ordering ordering;
    if (field && !field->isEmpty())
        ordering.key = keyOf(*field);
    if (direction && !direction->isEmpty())
        ordering.descending = isDescending(*direction);
    return ordering;
}

Ordering orderingOf(const std::optional<QString> &orderBy)
{
    if (!orderBy || orderBy->trimmed().isEmpty())
        return {};
    const QStringList parts = orderBy->split(' ', Qt::SkipEmptyParts);
    if (parts.size() > 2)
        throw BadInput(QStringLiteral("order_by must be a field and a direction"));
    return orderingOf(parts.at(0), parts.size() == 2 ? std::optional(parts.at(1)) : std::nullopt);
}

int pageLimitOf(const std::optional<qint64> &limit, int defaultSize)
{
    if (!limit)
        return defaultSize;
    if (*limit < 1 || *limit > kMaxLimit)
        throw BadInput(QStringLiteral("limit must be between 1 and %1").arg(kMaxLimit));
    return int(*limit);
}

PageRequest pageRequestOf(const Ordering &ordering, const std::optional<QString> &marker, int limit)
{
    return {{}, ordering, offsetOf(marker), limit};
}

std::vector<DriveEntry> pageEntriesOf(QList<const DriveEntry *> candidates, const PageRequest &request, qsizetype *total)
{
    if (request.keep)
        candidates.removeIf([&request](const DriveEntry *e) { return !request.keep(*e); });
    *total = candidates.size();
    const qsizetype begin = std::min(request.offset, *total);
    const qsizetype end = std::min(begin + request.limit, *total);
    // Equal keys fall back to the name and then the id, so pages never overlap or skip.
    const Ordering &ordering = request.ordering;
    std::partial_sort(candidates.begin(), candidates.begin() + end, candidates.end(),
                      [&ordering](const DriveEntry *x, const DriveEntry *y) {
                          int c = compareBy(ordering.key, *x, *y);
                          if (c == 0)
                              c = naturalCompare(x->name, y->name);
                          if (c == 0)
                              c = QString::compare(x->id, y->id);
                          return ordering.descending ? c > 0 : c < 0;
                      });
    std::vector<DriveEntry> entries;
    entries.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        entries.push_back(*candidates.at(i));
    return entries;
}

QString nextMarkerOf(qsizetype end, qsizetype total)
{
    return end < total ? markerOf(end) : QString();
}

} // namespace localcloud
