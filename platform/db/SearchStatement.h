#pragma once

#include "Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The statement of a search list as parts: the caller's statement, one
// condition, its bound values and one ordering. The text is built from the
// parts each time, never edited in place, so a search and a sort cannot
// leave two conditions or two orderings behind. Built without a
// connection, so the lines can be checked on their own.
namespace db {

// The marker lines the ERP's search statements carry: the condition line
// follows the first, the ordering line the second.
inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// A value bound by name to a :name parameter of the statement.
struct NamedValue
{
    QString name;
    QVariant value;
};
using NamedValues = QList<NamedValue>;

struct SearchStatement
{
    QString base;            // the caller's statement, one entry
    QString where;           // what follows "WHERE ", empty for no condition
    NamedValues parameters;  // the caller's values and the condition's
    QString order;           // what follows "ORDER BY ", empty for no ordering

    // "SELECT * FROM (", the base, the closing line, the WHERE marker, the
    // condition line if any, the ORDER BY marker, the ordering line if any.
    QStringList lines(Dialect dialect) const;

    // The value bound to `name` (matched without regard to case), replaced
    // when one is there already.
    void setParameter(const QString &name, const QVariant &value);
    // The ordering by one column: its name quoted, so that any name (odd
    // characters, a reserved word, letter case) stays a name.
    static QString orderByColumn(Dialect dialect, const QString &column);
};

// The record form's title ordering on any dataset's lines: the last line
// holding the ORDER BY marker goes with every line after it (a marker on
// the first line counts as absent, and without one the WHERE marker is
// added first), then the marker and the ordering by the field, quoted.
QStringList withTitleOrder(const QStringList &lines, const QString &fieldName, Dialect dialect);

} // namespace db
