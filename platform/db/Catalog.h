#pragma once

#include "FieldType.h"

#include <QList>
#include <QString>

namespace db {

// Where a result column comes from, as the server identifies it: the table's
// object number and the column's number in it (PostgreSQL's oid and attnum).
// Zero when the driver does not say (Oracle's client) or for an expression.
struct ColumnOrigin
{
    quint32 table = 0;
    int column = 0;
    bool known() const { return table != 0 && column > 0; }
};

// A result column as the layer reads it: name, type and origin.
struct ResultColumn
{
    QString name;
    FieldType type = FieldType::Unknown;
    ColumnOrigin origin;
};

// A column of a table, its name exactly as the server stores it.
struct ColumnInfo
{
    int number = 0;
    QString name;
    // What the column holds at most, where it declares it (0 / -1: it does
    // not): characters of a text, digits and decimals of a number.
    int length = 0;
    int precision = 0;
    int scale = -1;
};

// What generated statements need to know of the table they write.
struct TableInfo
{
    quint32 id = 0;         // the table's object number where the server tells (PostgreSQL)
    QString schema;         // as stored; empty when the name had none
    QString name;           // as stored
    QList<ColumnInfo> columns;
    QList<int> primaryKey;  // column numbers, in key order

    const ColumnInfo *column(int number) const
    {
        for (const ColumnInfo &c : columns)
            if (c.number == number)
                return &c;
        return nullptr;
    }
    // A column by name without regard to letter case (a result column's
    // name against the table's, where the driver reports no origin).
    const ColumnInfo *columnNamed(const QString &name) const
    {
        for (const ColumnInfo &c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
};

} // namespace db
