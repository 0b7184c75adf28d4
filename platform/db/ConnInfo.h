#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace db {

// libpq's keyword/value connection text ("host=/tmp/x dbname='my db'"), the
// "SERVER NAME" of a PostgreSQL deployment, as keyword and value pairs in
// their order. A value may be quoted with single quotes; a backslash takes
// the next character as it is, inside quotes or not. Throws DbError for a
// keyword without "=" and for a quote that is not closed.
QList<QPair<QString, QString>> parseConnInfo(const QString &text);

// A value as libpq reads it back whole: between single quotes, with
// backslashes and single quotes escaped.
QString quoteConnValue(const QString &value);

} // namespace db
