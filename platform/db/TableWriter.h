#pragma once

#include "Field.h"
#include "RowBuffer.h"
#include "StatementBuilder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;

// The write path of a dataset: writes the change log of its row buffer to
// one table of the server with generated INSERT, UPDATE and DELETE
// statements. It finds which table column each field writes and which
// fields are the row's key (from the fields' flags, else the table's primary
// key), builds the statements and runs them. The dataset keeps navigation
// and the edit buffer; this class never touches either.
class TableWriter
{
public:
    using Fields = std::vector<std::unique_ptr<Field>>;

    // `fields` and `rows` are the dataset's; they outlive the writer.
    TableWriter(const Fields &fields, RowBuffer &rows);

    // The table the changes go to: the one named, else the first table
    // after the first FROM of the dataset's statement.
    void setTable(const QString &table) { m_table = table; }
    void setStatementText(const QString &sql) { m_statementText = sql; }
    QString table() const;
    // The table named with setTable(), empty when none was.
    const QString &namedTable() const { return m_table; }
    void setUpdateMode(UpdateMode mode) { m_mode = mode; }

    // The dataset has new fields (an open): columns and keys are found
    // again before the next write.
    void fieldsChanged() { m_columnsResolved = false; }

    // Tries every change of the log not yet on the server, in the order of
    // the log, with no error limit. A change that fails stays in the log,
    // unapplied; when any failed, throws the first failure (its context
    // names the statement kind and the table). Inside an explicit
    // transaction the applied rows are marked as such, so that a rollback
    // puts them back to be applied again.
    void apply(Connection &connection);

    // Writes to the server now, in one transaction: runs `change` (a post, a
    // delete), applies the log and commits, then clears the log. Inside an
    // active transaction it joins it: nothing is committed and the log is
    // kept until whoever began the transaction commits it and clears the
    // log. Throws the first failure, the transaction rolled back (or, when
    // joined, marked for rollback).
    void applyNow(Connection &connection, const std::function<void()> &change);

private:
    // Which server column each field writes, once per set of fields.
    void resolveColumns(Connection &connection);
    QStringList keyFields(Connection &connection);
    StatementBuilder statementBuilder(Connection &connection);
    void applyRow(Connection &connection, const StatementBuilder &builder, const Row &row);

    const Fields &m_fields;
    RowBuffer &m_rows;
    QString m_table;
    QString m_statementText;
    UpdateMode m_mode = UpdateMode::WhereKeyOnly;
    bool m_columnsResolved = false;
};

} // namespace db
