#pragma once

#include "Dialect.h"

#include <QString>

namespace db {

// A name as the server must read it: between double quotes, with an inner
// double quote doubled. A quoted name keeps its letter case on both servers,
// so callers pass names as the server stores them (Oracle folds unquoted
// names to capitals, PostgreSQL to small letters). Every statement the layer
// or a form builds splices table and column names through here.
QString quoteIdentifier(Dialect dialect, const QString &name);

// "schema"."name", or "name" alone when there is no schema.
QString quoteQualified(Dialect dialect, const QString &schema, const QString &name);

// The one pattern for a name that must be spliced as it is written, unquoted
// (a sequence in NEXTVAL, say): a letter or "_" first, then letters, digits,
// "_", "$" or "#", optionally "schema." before it.
bool isPlainIdentifier(const QString &name);

} // namespace db
