#pragma once

#include <QtGlobal>

#include <string>

namespace localcloud {

// What a Range header asks of a representation of `size` bytes, by HTTP's rules (RFC 9110 14.2):
// the whole representation when there is no header, when its unit is not bytes, when it is
// malformed or asks for several ranges (which the drive does not serve); one part, its end clamped
// to the last byte; or nothing, when the one range starts past the end.
struct ByteRange
{
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1;

    static ByteRange of(const std::string &header, qint64 size);
    qint64 length() const { return last - first + 1; }
};

} // namespace localcloud
