#pragma once

#include <QStringView>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace db {

// Rows as they were read, packed: each value in a few bytes of its own kind
// (a small number in one, text as its characters), one row after the other
// in large blocks, instead of one value object per column and one row
// object per row. A value equal to the same column's in the row before (the
// company of every row of its list, the folder of every history row) is
// held once and referred to. Values come back as they went in: their type,
// null and empty text apart, a local date and time as its date and time of
// day (as the drivers make one), one in UTC as the same instant; a kind not
// packed here is kept aside as it is.
//
// Rows are only added, never changed: a dataset keeps a row that changes as
// a row of its own (RowBuffer).
class PackedRows
{
public:
    // Where a row starts (also where a value is): its block and the offset
    // in it.
    using Handle = quint64;

    // Adds a row of `count` values.
    Handle append(const QVariant *values, int count);
    // The value of field `field` (from 0) of the row.
    QVariant value(Handle row, int field) const;
    // The text of a value held as text, as a view of the packed characters
    // (valid until clear()); false for any other value, null included.
    bool text(Handle row, int field, QStringView *view) const;
    // Drops every row and gives the memory back.
    void clear();
    // Drops every row but keeps a block for the next ones (a stream that
    // holds one row at a time).
    void restart();
    // Bytes held (blocks allocated), for the benchmarks.
    size_t bytes() const;

private:
    struct Block
    {
        std::unique_ptr<char[]> data;
        quint32 size = 0;     // bytes used
        quint32 capacity = 0;
    };

    static Handle position(quint32 block, quint32 offset) { return (Handle(block) << 32) | offset; }
    const char *at(Handle h) const;
    // The value's bytes at `p`: how many there are.
    quint32 encodedSize(Handle p) const;
    // Follows a reference to the encoding it names.
    Handle resolve(Handle p) const;
    // The encoding of field `field` of the row.
    Handle fieldAt(Handle row, int field) const;
    // Appends the encoding of `v` to the block under way.
    void encode(const QVariant &v);
    void put(const void *bytes, quint32 n);
    void putByte(char b) { put(&b, 1); }
    // Room for a row of at most `n` bytes: a new block when the present
    // one cannot take it whole (a row never spans two blocks).
    void reserve(size_t n);

    // Blocks grow from the first, small one, so that a short list takes
    // little, up to the size of the largest.
    static constexpr quint32 FirstBlockBytes = 4 * 1024;
    static constexpr quint32 BlockBytes = 256 * 1024;

    std::vector<Block> m_blocks;
    QVector<QVariant> m_others;       // values of kinds not packed
    std::vector<Handle> m_previous;   // where each value of the row before is
    std::vector<Handle> m_current;    // ... and of the row under way
};

} // namespace db
