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
    ResultColumn() = default;
    ResultColumn(const QString &columnName, FieldType columnType, ColumnOrigin columnOrigin = {})
        : name(columnName), type(columnType), origin(columnOrigin)
    {
    }

    QString name;
    FieldType type = FieldType::Unknown;
    ColumnOrigin origin;
    // Why the driver's values of this column cannot be taken as they come
    // (Qt's Oracle driver hands a column of a type it does not decode over as
    // null): the type's name; empty when they can.
    QString unreadable;
    // A NUMBER(p,s) whose text may not fit the buffer Qt's Oracle driver
    // fetches it into, which then drops the rest without a word
    // (oracleNumberCut tells a cut value): its p and s; 0 and 0 when every
    // value fits.
    int cutPrecision = 0;
    int cutScale = 0;
};

// A column of a table, its name exactly as the server stores it, and its
// type as the catalog declares it, read by the module's mapping (Unknown
// where the catalog was not asked or the mapping does not know the type).
struct ColumnInfo
{
    int number = 0;
    QString name;
    FieldType type = FieldType::Unknown;
    // The declaration behind `type`: the catalog's type name (Oracle's
    // DATA_TYPE), a number's precision and scale (0 and NoScale when none is
    // declared) and a text's length in characters.
    QString typeName;
    int precision = 0;
    int scale = NoScale;
    int length = 0;
    // The bytes a text column holds at most, where the server counts them
    // (Oracle's DATA_LENGTH of a VARCHAR2 or CHAR: its length under BYTE
    // semantics, the default, and at most 4 000 under CHAR semantics); 0
    // where only characters count.
    int byteLength = 0;

    static constexpr int NoScale = -127;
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
