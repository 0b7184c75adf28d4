#include "Identifier.h"

#include <QRegularExpression>

namespace db {

QString quoteIdentifier(Dialect, const QString &name)
{
    // Oracle and PostgreSQL quote alike; the dialect is part of the contract
    // so that a server that quotes otherwise needs no change at the callers.
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString quoteQualified(Dialect dialect, const QString &schema, const QString &name)
{
    if (schema.isEmpty())
        return quoteIdentifier(dialect, name);
    return quoteIdentifier(dialect, schema) + QLatin1Char('.') + quoteIdentifier(dialect, name);
}

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    return pattern.match(name).hasMatch();
}

} // namespace db
