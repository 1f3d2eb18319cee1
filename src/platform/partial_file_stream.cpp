#include "platform/partial_file_stream.h"

#include <algorithm>
#include <cstring>

PartialFileStream::PartialFileStream(QByteArray head, QByteArray tail, qint64 totalSize)
    : m_head(std::move(head))
    , m_tail(std::move(tail))
    , m_size(std::max<qint64>(totalSize, m_head.size()))
{
    if (m_tail.size() > m_size)
        m_tail = m_tail.right(m_size);
}

TagLib::FileName PartialFileStream::name() const
{
    return "";
}

TagLib::ByteVector PartialFileStream::readBlock(unsigned long length)
{
    const qint64 count = std::clamp<qint64>(qint64(length), 0, m_size - m_position);
    TagLib::ByteVector block(static_cast<unsigned int>(count), '\0');
    if (count == 0)
        return block; // an empty block has no storage to copy into
    const qint64 begin = m_position;
    const qint64 end = m_position + count;
    if (begin < m_head.size())
        std::memcpy(block.data(), m_head.constData() + begin, size_t(std::min<qint64>(end, m_head.size()) - begin));
    const qint64 tailStart = m_size - m_tail.size();
    if (end > tailStart) {
        const qint64 from = std::max(begin, tailStart);
        std::memcpy(block.data() + (from - begin), m_tail.constData() + (from - tailStart), size_t(end - from));
    }
    m_position += count;
    return block;
}

void PartialFileStream::writeBlock(const TagLib::ByteVector &) { }

void PartialFileStream::insert(const TagLib::ByteVector &, unsigned long, unsigned long) { }

void PartialFileStream::removeBlock(unsigned long, unsigned long) { }

bool PartialFileStream::readOnly() const
{
    return true;
}

bool PartialFileStream::isOpen() const
{
    return true;
}

void PartialFileStream::seek(long offset, Position p)
{
    const qint64 base = p == Beginning ? 0 : p == Current ? m_position : m_size;
    m_position = std::clamp<qint64>(base + offset, 0, m_size);
}

long PartialFileStream::tell() const
{
    return long(m_position);
}

long PartialFileStream::length()
{
    return long(m_size);
}

void PartialFileStream::truncate(long) { }
