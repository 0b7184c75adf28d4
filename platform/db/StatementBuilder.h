#pragma once

#include "Dialect.h"
#include "FieldType.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace db {

// Which columns locate a row in a generated UPDATE or DELETE.
enum class UpdateMode { WhereKeyOnly, WhereChanged, WhereAll };

// One field of a dataset as the generated statements see it.
struct BuilderColumn
{
    QString field;        // the dataset's field name, for messages
    QString name;         // the column of the table, as the server stores it; empty: no column of it
    FieldType type = FieldType::Unknown;
    bool inUpdate = true; // written by INSERT and UPDATE
    bool inWhere = true;  // compared when locating by all or by changed columns
    bool key = false;     // part of the row's key
};

// One changed row: its values now, as read, and which long fields were written.
struct RowImage
{
    QVector<QVariant> values;
    QVector<QVariant> old;
    QVector<bool> blobModified;
};

// A statement with '?' markers and the values to bind to them, in order.
struct GeneratedStatement
{
    QString text; // empty when there is nothing to write
    QVariantList values;
};

// Turns a change of a dataset into the INSERT, UPDATE or DELETE that writes
// it to one table. Pure: it needs no connection, so each dialect's text can be
// checked on its own. Every table and column name is quoted.
class StatementBuilder
{
public:
    // `schema` and `table` as the server stores them; `displayName` names the
    // table in error messages as the screen wrote it.
    StatementBuilder(Dialect dialect, const QString &schema, const QString &table, const QString &displayName,
                     const QList<BuilderColumn> &columns, UpdateMode mode);

    // Every writable column that holds a value. Throws DbError when none does.
    GeneratedStatement insert(const RowImage &row) const;
    // The changed writable columns, located by the mode's columns; an empty
    // text when no column of the table changed.
    GeneratedStatement update(const RowImage &row) const;
    GeneratedStatement remove(const RowImage &row) const;

private:
    // The WHERE condition that finds the row as it was read. Throws DbError
    // when the mode needs a key and there is none, or a key field is no
    // column of the table.
    QString whereClause(const RowImage &row, bool changedToo, QVariantList &values) const;
    bool writable(const BuilderColumn &c) const { return !c.name.isEmpty() && c.inUpdate; }
    bool changed(const RowImage &row, int i) const;
    QString column(const BuilderColumn &c) const;

    Dialect m_dialect;
    QString m_table;
    QString m_displayName;
    QList<BuilderColumn> m_columns;
    UpdateMode m_mode;
};

} // namespace db
