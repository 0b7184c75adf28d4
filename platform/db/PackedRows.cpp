#include "PackedRows.h"

#include "QtCompat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

namespace db {

namespace {

// The first byte of each value says what follows.
enum Tag : char {
    Null,      // an invalid QVariant
    Int8,      // a qlonglong in one byte
    Int32,     // ... in four
    Int64,     // ... in eight
    Double,    // eight bytes
    Text16,    // a text of fewer than 65 536 characters: their count in two bytes, then UTF-16
    Text32,    // a longer one: the count in four bytes
    False,
    True,
    LocalTime, // a local date and time: its Julian day and its milliseconds since midnight, four bytes each
    UtcTime,   // a date and time in UTC: milliseconds since 1970 in eight bytes
    Bytes,     // a byte array: its size in four bytes, then the bytes
    Ref,       // the same value as the one at the position in the next eight bytes
    Other,     // a value kept aside: its index in four bytes
};

template <class T>
T read(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Where the characters of a text encoded at `offset` start: aligned for
// QStringView, one byte of padding after an odd start.
quint32 textStart(quint32 offset, quint32 header)
{
    const quint32 start = offset + header;
    return start + (start & 1u);
}

// At most how many bytes the value takes, before it is encoded.
size_t worstSize(const QVariant &v)
{
    switch (compat::typeId(v)) {
    case QMetaType::QString:
        return 6 + 2 * size_t(v.toString().size());
    case QMetaType::QByteArray:
        return 5 + size_t(v.toByteArray().size());
    default:
        return 9;
    }
}

} // namespace

void PackedRows::reserve(size_t n)
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().size >= n)
        return;
    Block b;
    const size_t grown = m_blocks.empty() ? FirstBlockBytes : std::min<size_t>(2 * m_blocks.back().capacity, BlockBytes);
    b.capacity = quint32(std::max(grown, n));
    b.data.reset(new char[b.capacity]);
    m_blocks.push_back(std::move(b));
}

void PackedRows::put(const void *bytes, quint32 n)
{
    Block &b = m_blocks.back();
    std::memcpy(b.data.get() + b.size, bytes, n);
    b.size += n;
}

void PackedRows::encode(const QVariant &v)
{
    if (!v.isValid()) {
        putByte(Null);
        return;
    }
    switch (compat::typeId(v)) {
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        if (n >= -128 && n <= 127) {
            putByte(Int8);
            putByte(char(qint8(n)));
        } else if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
            const qint32 m = qint32(n);
            putByte(Int32);
            put(&m, sizeof m);
        } else {
            putByte(Int64);
            put(&n, sizeof n);
        }
        return;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        putByte(Double);
        put(&d, sizeof d);
        return;
    }
    case QMetaType::Bool:
        putByte(v.toBool() ? True : False);
        return;
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.isNull())
            break; // a null text inside a valid value: kept as it is
        const quint32 n = quint32(s.size());
        const Block &b = m_blocks.back();
        const quint32 offset = b.size;
        if (n < 65536) {
            putByte(Text16);
            const quint16 m = quint16(n);
            put(&m, sizeof m);
        } else {
            putByte(Text32);
            put(&n, sizeof n);
        }
        if (m_blocks.back().size != textStart(offset, n < 65536 ? 3 : 5))
            putByte(0);
        put(s.constData(), n * 2);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        const Qt::TimeSpec spec = t.timeSpec();
        if (!t.isValid() || (spec != Qt::LocalTime && spec != Qt::UTC))
            break;
        if (spec == Qt::UTC) {
            const qint64 ms = t.toMSecsSinceEpoch();
            putByte(UtcTime);
            put(&ms, sizeof ms);
            return;
        }
        // As the drivers make a local time, from its date and its time of
        // day: no look at the time zone on the way in (glibc reads
        // /etc/localtime again for every one without TZ), only when a cell
        // shows it.
        const qint64 day = t.date().toJulianDay();
        if (day < std::numeric_limits<qint32>::min() || day > std::numeric_limits<qint32>::max())
            break;
        const qint32 julian = qint32(day);
        const qint32 ms = t.time().msecsSinceStartOfDay();
        putByte(LocalTime);
        put(&julian, sizeof julian);
        put(&ms, sizeof ms);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        if (a.isNull())
            break;
        const quint32 n = quint32(a.size());
        putByte(Bytes);
        put(&n, sizeof n);
        put(a.constData(), n);
        return;
    }
    default:
        break;
    }
    const quint32 index = quint32(m_others.size());
    m_others.append(v);
    putByte(Other);
    put(&index, sizeof index);
}

const char *PackedRows::at(Handle h) const
{
    return m_blocks[size_t(h >> 32)].data.get() + quint32(h);
}

quint32 PackedRows::encodedSize(Handle p) const
{
    const char *c = at(p);
    const quint32 offset = quint32(p);
    switch (Tag(*c)) {
    case Null:
    case False:
    case True:
        return 1;
    case Int8:
        return 2;
    case Int32:
    case Other:
        return 5;
    case Int64:
    case Double:
    case LocalTime:
    case UtcTime:
    case Ref:
        return 9;
    case Text16:
        return textStart(offset, 3) - offset + 2 * quint32(read<quint16>(c + 1));
    case Text32:
        return textStart(offset, 5) - offset + 2 * read<quint32>(c + 1);
    case Bytes:
        return 5 + read<quint32>(c + 1);
    }
    return 1;
}

PackedRows::Handle PackedRows::resolve(Handle p) const
{
    const char *c = at(p);
    return Tag(*c) == Ref ? read<Handle>(c + 1) : p;
}

PackedRows::Handle PackedRows::fieldAt(Handle row, int field) const
{
    Handle p = row;
    for (int i = 0; i < field; ++i)
        p += encodedSize(p);
    return resolve(p);
}

PackedRows::Handle PackedRows::append(const QVariant *values, int count)
{
    size_t worst = 0;
    for (int i = 0; i < count; ++i)
        worst += worstSize(values[i]);
    reserve(worst);
    const quint32 block = quint32(m_blocks.size() - 1);
    const Handle row = position(block, m_blocks.back().size);
    const bool compare = m_previous.size() == size_t(count);
    m_current.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const quint32 offset = m_blocks.back().size;
        encode(values[i]);
        const Handle here = position(block, offset);
        const quint32 size = m_blocks.back().size - offset;
        m_current[size_t(i)] = here;
        if (!compare || size <= 9)
            continue;
        // Held once when the row before holds it too: a reference is
        // smaller than any text or byte array of ten bytes and more.
        const Handle before = m_previous[size_t(i)];
        const char tag = *at(here);
        bool same = *at(before) == tag;
        if (same && (tag == Text16 || tag == Text32)) {
            QStringView a, b;
            same = text(here, 0, &a) && text(before, 0, &b) && a == b;
        } else if (same) {
            same = encodedSize(before) == size && std::memcmp(at(before), at(here), size) == 0;
        }
        if (!same)
            continue;
        m_blocks.back().size = offset;
        putByte(Ref);
        put(&before, sizeof before);
        m_current[size_t(i)] = before;
    }
    std::swap(m_previous, m_current);
    return row;
}

QVariant PackedRows::value(Handle row, int field) const
{
    const Handle p = fieldAt(row, field);
    const char *c = at(p);
    switch (Tag(*c)) {
    case Null:
    case Ref:
        return QVariant();
    case Int8:
        return QVariant(qlonglong(qint8(c[1])));
    case Int32:
        return QVariant(qlonglong(read<qint32>(c + 1)));
    case Int64:
        return QVariant(read<qlonglong>(c + 1));
    case Double:
        return QVariant(read<double>(c + 1));
    case False:
        return QVariant(false);
    case True:
        return QVariant(true);
    case Text16:
    case Text32: {
        QStringView s;
        text(p, 0, &s);
        return QVariant(s.toString());
    }
    case LocalTime:
        return QVariant(QDateTime(QDate::fromJulianDay(read<qint32>(c + 1)),
                                  QTime::fromMSecsSinceStartOfDay(read<qint32>(c + 5))));
    case UtcTime:
        return QVariant(QDateTime::fromMSecsSinceEpoch(read<qint64>(c + 1), Qt::UTC));
    case Bytes:
        return QVariant(QByteArray(c + 5, int(read<quint32>(c + 1))));
    case Other:
        return m_others.at(int(read<quint32>(c + 1)));
    }
    return QVariant();
}

bool PackedRows::text(Handle row, int field, QStringView *view) const
{
    const Handle p = fieldAt(row, field);
    const char *c = at(p);
    const quint32 offset = quint32(p);
    const char *block = c - offset;
    if (Tag(*c) == Text16) {
        *view = QStringView(reinterpret_cast<const QChar *>(block + textStart(offset, 3)),
                            qsizetype(read<quint16>(c + 1)));
        return true;
    }
    if (Tag(*c) == Text32) {
        *view = QStringView(reinterpret_cast<const QChar *>(block + textStart(offset, 5)),
                            qsizetype(read<quint32>(c + 1)));
        return true;
    }
    return false;
}

void PackedRows::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_others.clear();
    m_others.squeeze();
    m_previous.clear();
    m_current.clear();
}

void PackedRows::restart()
{
    if (m_blocks.size() > 1)
        m_blocks.erase(m_blocks.begin() + 1, m_blocks.end());
    if (!m_blocks.empty())
        m_blocks.front().size = 0;
    m_others.clear();
    m_previous.clear();
    m_current.clear();
}

size_t PackedRows::bytes() const
{
    size_t n = 0;
    for (const Block &b : m_blocks)
        n += b.capacity;
    return n;
}

} // namespace db
