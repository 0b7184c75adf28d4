#include "StatementBuilder.h"

#include "Binding.h"
#include "DbError.h"
#include "Identifier.h"
#include "ValueText.h"

namespace db {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = isNull(a);
    const bool bn = isNull(b);
    if (an || bn)
        return an == bn;
    return a == b;
}

} // namespace

StatementBuilder::StatementBuilder(Dialect dialect, const QString &schema, const QString &table,
                                   const QString &displayName, const QList<BuilderColumn> &columns,
                                   UpdateMode mode)
    : m_dialect(dialect),
      m_table(quoteQualified(dialect, schema, table)),
      m_displayName(displayName),
      m_columns(columns),
      m_mode(mode)
{
}

QString StatementBuilder::column(const BuilderColumn &c) const
{
    return quoteIdentifier(m_dialect, c.name);
}

bool StatementBuilder::changed(const RowImage &row, int i) const
{
    const bool differs = !sameValue(row.values.value(i), row.old.value(i));
    return isBlob(m_columns.at(i).type) ? row.blobModified.value(i) || differs : differs;
}

QString StatementBuilder::whereClause(const RowImage &row, bool changedToo, QVariantList &values) const
{
    QList<int> located;
    if (m_mode == UpdateMode::WhereKeyOnly) {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).key)
                located << i;
        if (located.isEmpty())
            throw DbError(QStringLiteral("Não foi possível identificar o registro em %1: a tabela não tem chave.")
                              .arg(m_displayName));
    } else {
        for (int i = 0; i < m_columns.size(); ++i) {
            const BuilderColumn &c = m_columns.at(i);
            if (c.name.isEmpty())
                continue;
            const bool comparable = c.inWhere && !isBlob(c.type);
            if (c.key || (comparable && (m_mode == UpdateMode::WhereAll || (changedToo && changed(row, i)))))
                located << i;
        }
    }
    QStringList where;
    for (int i : located) {
        const BuilderColumn &c = m_columns.at(i);
        if (c.name.isEmpty())
            throw DbError(QStringLiteral("O campo chave %1 não pertence a %2.").arg(c.field, m_displayName));
        const QVariant old = row.old.value(i);
        if (isNull(old)) {
            where << column(c) + QStringLiteral(" IS NULL");
        } else {
            where << column(c) + QStringLiteral(" = ?");
            values << bindValue(old, c.type, m_dialect);
        }
    }
    return where.join(QStringLiteral(" AND "));
}

GeneratedStatement StatementBuilder::insert(const RowImage &row) const
{
    GeneratedStatement g;
    QStringList names, markers;
    for (int i = 0; i < m_columns.size(); ++i) {
        const BuilderColumn &c = m_columns.at(i);
        const QVariant v = row.values.value(i);
        if (!writable(c) || isNull(v))
            continue;
        names << column(c);
        markers << QStringLiteral("?");
        g.values << bindValue(v, c.type, m_dialect);
    }
    if (names.isEmpty())
        throw DbError(QStringLiteral("Nenhum campo a gravar em %1.").arg(m_displayName));
    g.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(m_table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    return g;
}

GeneratedStatement StatementBuilder::update(const RowImage &row) const
{
    GeneratedStatement g;
    QStringList sets;
    for (int i = 0; i < m_columns.size(); ++i) {
        const BuilderColumn &c = m_columns.at(i);
        if (!writable(c) || !changed(row, i))
            continue;
        sets << column(c) + QStringLiteral(" = ?");
        g.values << bindValue(row.values.value(i), c.type, m_dialect);
    }
    if (sets.isEmpty())
        return GeneratedStatement(); // nothing of the table changed
    const QString where = whereClause(row, true, g.values);
    g.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(QStringLiteral(", ")), where);
    return g;
}

GeneratedStatement StatementBuilder::remove(const RowImage &row) const
{
    GeneratedStatement g;
    const QString where = whereClause(row, false, g.values);
    g.text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where);
    return g;
}

} // namespace db
