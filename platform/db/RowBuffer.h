#pragma once

#include "PackedRows.h"

#include <QStringView>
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
// they were first changed (deleted rows live only there). A row as read from
// the server is held packed (PackedRows); it becomes a Row of its own when
// it is edited, posted or deleted, and a new row is one from the start.
class RowBuffer
{
public:
    // How many values a row has, and whether the dataset has long fields
    // (whose rows carry modified flags); set before rows are added.
    void setShape(int fields, bool blobs);

    int count() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    // A value of a row, as it is now and as read (or last committed).
    QVariant value(int row, int field) const;
    QVariant oldValue(int row, int field) const;
    // The value's text without a copy, while the rows last; false when the
    // value is no text (a null included).
    bool textAt(int row, int field, QStringView *text) const;

    // Adds a row as read from the server.
    void appendRead(const QVector<QVariant> &values);
    // The row as an object of its own (a packed row is unpacked in its place).
    const RowPtr &rowAt(int i);
    // A copy of the row, to be changed apart from it (an edit buffer).
    RowPtr copyOf(int i) const;
    // Puts a row at `position`, clamped to the rows held.
    void insert(int position, RowPtr row);
    void removeAt(int position);
    // Drops every row and the change log, and the memory they took.
    void clear();
    // The same, keeping memory for the next rows (a stream's one row at a time).
    void restart();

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
    // A held row: its own object, or else its place among the packed rows.
    struct Slot
    {
        RowPtr row;
        PackedRows::Handle packed = 0;
    };

    void forget(const RowPtr &row);
    QVector<QVariant> unpacked(PackedRows::Handle row) const;

    int m_fields = 0;
    bool m_blobs = true;
    std::vector<Slot> m_rows;
    PackedRows m_packed;
    std::vector<RowPtr> m_log;
};

} // namespace db
