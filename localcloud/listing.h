#pragma once

#include "drive_index.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace localcloud {

enum class OrderKey { CreatedAt, UpdatedAt, Name, Size, NameEnhanced };

struct Ordering
{
    OrderKey key = OrderKey::Name;
    bool descending = false;
};

// From the list request's "order_by" and "order_direction"; throws BadInput for unknown values.
Ordering orderingOf(const std::optional<QString> &field, const std::optional<QString> &direction);
// From the search request's single "order_by", e.g. "created_at DESC".
Ordering orderingOf(const std::optional<QString> &orderBy);
// The page size: the service default when absent, 1..100 otherwise.
int pageLimitOf(const std::optional<qint64> &limit, int defaultSize);

// Which page a request asks for: the entries it keeps, their order and the cut.
struct PageRequest
{
    std::function<bool(const DriveEntry &)> keep;
    Ordering ordering;
    qsizetype offset = 0;
    int limit = 0;
};

// From the request's opaque marker ("" or absent: the first page); throws BadInput when malformed.
PageRequest pageRequestOf(const Ordering &ordering, const std::optional<QString> &marker, int limit);

struct Page
{
    std::vector<FileRecord> items;
    QString nextMarker;   // "" on the last page
    qsizetype total = 0;
};

// The page of `candidates` (valid while their drive's lock is held) that the request asks for,
// as entries: only the kept ones are ordered, and only as far as the page reaches, so paging
// through a large folder never copies or fully sorts it.
std::vector<DriveEntry> pageEntriesOf(QList<const DriveEntry *> candidates, const PageRequest &request, qsizetype *total);
// The marker of the page after one that ended at `end` of `total` entries; "" after the last.
QString nextMarkerOf(qsizetype end, qsizetype total);

} // namespace localcloud
