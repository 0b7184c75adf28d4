#pragma once

#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace db {

// One row of a dataset. `old` holds the values as read from the server (or
// as of the last commit of the change log): what generated statements use to
// find the row again.
struct Row
{
    enum Status { Unchanged, Inserted, Modified, Deleted };

    QVector<QVariant> values;
    QVector<QVariant> old;
    QVector<bool> blobModified; // long fields written since the row was read
    Status status = Unchanged;
    bool applied = false;              // on the server since the last apply
    bool appliedInTransaction = false; // ... inside a transaction not yet ended
    int deletedAt = -1;                // where a deleted row stood

    // A dataset without long fields needs no flags (blobModified stays
    // empty): a long list of short rows is that much smaller.
    explicit Row(int fields = 0, bool blobs = true)
        : values(fields), old(fields), blobModified(blobs ? fields : 0, false) {}
    // A row is in the change log exactly while it carries a change.
    bool inLog() const { return status != Unchanged; }
};

using RowPtr = std::shared_ptr<Row>;

// The rows a dataset holds and its change log: the changed rows in the order
// they were first changed (deleted rows live only there).
class RowBuffer
{
public:
    int count() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const RowPtr &at(int i) const { return m_rows.at(size_t(i)); }
    void append(RowPtr row) { m_rows.push_back(std::move(row)); }
    // Puts a row at `position`, clamped to the rows held.
    void insert(int position, RowPtr row);
    void removeAt(int position);
    // Drops every row and the change log.
    void clear();

    const std::vector<RowPtr> &log() const { return m_log; }
    bool hasChanges() const { return !m_log.empty(); }
    int changeCount() const { return int(m_log.size()); }

    // Gives the row its new status; a row that carried no change joins the log.
    void recordChange(const RowPtr &row, Row::Status status);
    // Deletes the row at `position`: a row the server never saw simply goes;
    // any other is kept in the log to be deleted there.
    void deleteAt(int position);
    // The changes were applied for good: the values become the old ones and
    // the log is empty.
    void commit();
    // Every change is undone: deleted rows return to their places, inserted
    // ones go, changed ones get their old values; the log is empty.
    void revert();
    // An explicit transaction ended: what was applied inside it stays on the
    // server only when it was committed.
    void transactionEnded(bool committed);

private:
    void forget(const RowPtr &row);

    std::vector<RowPtr> m_rows;
    std::vector<RowPtr> m_log;
};

} // namespace db
