#include "SearchStatement.h"

#include "Identifier.h"

namespace db {

QStringList SearchStatement::lines(Dialect dialect) const
{
    // PostgreSQL (before 16) demands an alias for a sub-select in FROM;
    // Oracle takes none here.
    QStringList out{QStringLiteral("SELECT * FROM ("), base,
                    dialect == Dialect::PostgreSQL ? QStringLiteral(") pesquisa") : QStringLiteral(")"),
                    WhereMarker};
    if (!where.isEmpty())
        out << QStringLiteral("WHERE ") + where;
    out << OrderMarker;
    if (!order.isEmpty())
        out << QStringLiteral("ORDER BY ") + order;
    return out;
}

void SearchStatement::setParameter(const QString &name, const QVariant &value)
{
    for (NamedValue &p : parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    parameters.append({name, value});
}

QString SearchStatement::orderByColumn(Dialect dialect, const QString &column)
{
    return quoteIdentifier(dialect, column);
}

QStringList withTitleOrder(const QStringList &lines, const QString &fieldName, Dialect dialect)
{
    int marker = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(OrderMarker))
            marker = i;
    QStringList out = lines;
    if (marker > 0)
        out.erase(out.begin() + marker, out.end());
    else
        out << WhereMarker;
    out << OrderMarker << QStringLiteral("ORDER BY ") + quoteIdentifier(dialect, fieldName);
    return out;
}

} // namespace db
