#pragma once

#include <QByteArray>

#include <taglib/tiostream.h>

// A read-only TagLib stream over the parts of a file that have arrived: its first bytes and,
// optionally, its last ones, standing for a file of `totalSize` bytes. Bytes in between read as
// zeros, which no tag block starts with, so a reader finds the tags at both ends and the audio
// headers after the leading tag as they are in the whole file.
class PartialFileStream : public TagLib::IOStream {
public:
    PartialFileStream(QByteArray head, QByteArray tail, qint64 totalSize);

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_size;
    qint64 m_position = 0;
};
