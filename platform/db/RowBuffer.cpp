#include "RowBuffer.h"

#include <algorithm>

namespace db {

void RowBuffer::setShape(int fields, bool blobs)
{
    m_fields = fields;
    m_blobs = blobs;
}

QVariant RowBuffer::value(int row, int field) const
{
    const Slot &s = m_rows.at(size_t(row));
    if (s.row)
        return s.row->values.value(field);
    return field >= 0 && field < m_fields ? m_packed.value(s.packed, field) : QVariant();
}

QVariant RowBuffer::oldValue(int row, int field) const
{
    const Slot &s = m_rows.at(size_t(row));
    if (s.row)
        return s.row->old.value(field);
    return field >= 0 && field < m_fields ? m_packed.value(s.packed, field) : QVariant();
}

bool RowBuffer::textAt(int row, int field, QStringView *text) const
{
    const Slot &s = m_rows.at(size_t(row));
    if (s.row) {
        if (field < 0 || field >= s.row->values.size())
            return false;
        const QVariant &v = s.row->values.at(field);
        if (!v.isValid() || v.userType() != QMetaType::QString)
            return false;
        // The row's own text: it lives as long as the row is unchanged.
        const QString *held = static_cast<const QString *>(v.constData());
        if (held->isNull())
            return false;
        *text = QStringView(*held);
        return true;
    }
    return field >= 0 && field < m_fields && m_packed.text(s.packed, field, text);
}

void RowBuffer::appendRead(const QVector<QVariant> &values)
{
    m_rows.push_back(Slot{nullptr, m_packed.append(values.constData(), int(values.size()))});
}

QVector<QVariant> RowBuffer::unpacked(PackedRows::Handle row) const
{
    QVector<QVariant> values(m_fields);
    for (int i = 0; i < m_fields; ++i)
        values[i] = m_packed.value(row, i);
    return values;
}

const RowPtr &RowBuffer::rowAt(int i)
{
    Slot &s = m_rows.at(size_t(i));
    if (!s.row) {
        s.row = std::make_shared<Row>(0, false);
        s.row->values = unpacked(s.packed);
        s.row->old = s.row->values;
        if (m_blobs)
            s.row->blobModified.fill(false, m_fields);
    }
    return s.row;
}

RowPtr RowBuffer::copyOf(int i) const
{
    const Slot &s = m_rows.at(size_t(i));
    if (s.row)
        return std::make_shared<Row>(*s.row);
    auto row = std::make_shared<Row>(0, false);
    row->values = unpacked(s.packed);
    row->old = row->values;
    if (m_blobs)
        row->blobModified.fill(false, m_fields);
    return row;
}

void RowBuffer::insert(int position, RowPtr row)
{
    position = std::clamp(position, 0, count());
    m_rows.insert(m_rows.begin() + position, Slot{std::move(row), 0});
}

void RowBuffer::removeAt(int position)
{
    m_rows.erase(m_rows.begin() + position);
}

void RowBuffer::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_packed.clear();
    m_log.clear();
}

void RowBuffer::restart()
{
    m_rows.clear();
    m_packed.restart();
    m_log.clear();
}

void RowBuffer::recordChange(const RowPtr &row, Row::Status status)
{
    if (!row->inLog())
        m_log.push_back(row);
    row->status = status;
}

void RowBuffer::forget(const RowPtr &row)
{
    m_log.erase(std::remove(m_log.begin(), m_log.end(), row), m_log.end());
    row->status = Row::Unchanged;
}

void RowBuffer::deleteAt(int position)
{
    const RowPtr row = rowAt(position);
    removeAt(position);
    if (row->status == Row::Inserted && !row->applied) {
        forget(row); // never reached the server: nothing to delete there
        return;
    }
    row->applied = false;
    row->deletedAt = position;
    recordChange(row, Row::Deleted);
}

void RowBuffer::commit()
{
    for (const RowPtr &row : m_log) {
        row->old = row->values;
        row->blobModified.fill(false);
        row->status = Row::Unchanged;
        row->applied = false;
        row->appliedInTransaction = false;
    }
    m_log.clear();
}

void RowBuffer::revert()
{
    // Newest change first, so that deleted rows return to their places.
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
        const RowPtr &row = *it;
        if (row->status == Row::Inserted) {
            m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [&](const Slot &s) { return s.row == row; }),
                         m_rows.end());
        } else if (row->status == Row::Deleted) {
            row->values = row->old;
            insert(row->deletedAt, row);
        } else {
            row->values = row->old;
        }
        row->status = Row::Unchanged;
        row->blobModified.fill(false);
        row->applied = false;
        row->appliedInTransaction = false;
    }
    m_log.clear();
}

void RowBuffer::transactionEnded(bool committed)
{
    for (const RowPtr &row : m_log) {
        if (!row->appliedInTransaction)
            continue;
        row->appliedInTransaction = false;
        if (!committed)
            row->applied = false;
    }
}

} // namespace db
