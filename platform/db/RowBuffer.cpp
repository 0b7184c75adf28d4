#include "RowBuffer.h"

#include <algorithm>

namespace db {

void RowBuffer::insert(int position, RowPtr row)
{
    position = std::clamp(position, 0, count());
    m_rows.insert(m_rows.begin() + position, std::move(row));
}

void RowBuffer::removeAt(int position)
{
    m_rows.erase(m_rows.begin() + position);
}

void RowBuffer::clear()
{
    m_rows.clear();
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
    const RowPtr row = m_rows.at(size_t(position));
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
            m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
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
