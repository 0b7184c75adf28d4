#include "TableWriter.h"

#include "Connection.h"
#include "DbError.h"
#include "Transaction.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <exception>
#include <optional>

namespace db {

namespace {

RowImage imageOf(const Row &row)
{
    return RowImage{row.values, row.old, row.blobModified};
}

QString verbOf(const Row &row)
{
    switch (row.status) {
    case Row::Inserted:
        return QStringLiteral("INSERT");
    case Row::Deleted:
        return QStringLiteral("DELETE");
    default:
        return QStringLiteral("UPDATE");
    }
}

} // namespace

TableWriter::TableWriter(const Fields &fields, RowBuffer &rows) : m_fields(fields), m_rows(rows) {}

QString TableWriter::table() const
{
    if (!m_table.isEmpty())
        return m_table;
    // The first table after the first FROM of the statement.
    static const QRegularExpression re(
        QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$#]*(?:\\.[A-Za-z_][A-Za-z0-9_$#]*)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(m_statementText);
    return m.hasMatch() ? m.captured(1) : QString();
}

void TableWriter::resolveColumns(Connection &connection)
{
    if (m_columnsResolved)
        return;
    const QString name = table();
    if (name.isEmpty())
        throw DbError(QStringLiteral("Não foi possível identificar a tabela a atualizar."));
    const TableInfo &info = connection.tableInfo(name);
    for (const auto &f : m_fields) {
        // Where the driver tells the origin, only a column of the update table
        // itself is written; Oracle's client does not tell, so a field is taken
        // as the table's column of the same name.
        const ColumnInfo *column = nullptr;
        if (f->origin().known())
            column = f->origin().table == info.id ? info.column(f->origin().column) : nullptr;
        else if (connection.dialect() == Dialect::Oracle)
            column = info.columnNamed(f->fieldName());
        f->setBaseColumn(column ? column->name : QString());
    }
    m_columnsResolved = true;
}

QStringList TableWriter::keyFields(Connection &connection)
{
    resolveColumns(connection);
    QStringList keys;
    for (const auto &f : m_fields)
        if (f->providerFlags().testFlag(ProviderFlag::InKey))
            keys << f->fieldName();
    if (!keys.isEmpty())
        return keys;
    // No key named: the table's primary key, as the server declares it.
    const TableInfo &info = connection.tableInfo(table());
    for (int number : info.primaryKey) {
        const ColumnInfo *column = info.column(number);
        for (const auto &f : m_fields) {
            if (column && f->baseColumn() == column->name) {
                keys << f->fieldName();
                break;
            }
        }
    }
    return keys;
}

StatementBuilder TableWriter::statementBuilder(Connection &connection)
{
    const QStringList keys = keyFields(connection);
    const TableInfo &info = connection.tableInfo(table());
    QList<BuilderColumn> columns;
    for (const auto &f : m_fields) {
        const ProviderFlags flags = f->providerFlags();
        columns.append(BuilderColumn{f->fieldName(), f->baseColumn(), f->dataType(),
                                     flags.testFlag(ProviderFlag::InUpdate), flags.testFlag(ProviderFlag::InWhere),
                                     keys.contains(f->fieldName())});
    }
    return StatementBuilder(connection.dialect(), info.schema, info.name, table(), columns, m_mode);
}

void TableWriter::applyRow(Connection &connection, const StatementBuilder &builder, const Row &row)
{
    const RowImage image = imageOf(row);
    const GeneratedStatement g = row.status == Row::Inserted ? builder.insert(image)
        : row.status == Row::Deleted                         ? builder.remove(image)
                                                             : builder.update(image);
    if (g.text.isEmpty())
        return; // nothing of the update table changed
    auto q = connection.execute(g.text, g.values);
    if (row.status != Row::Inserted) {
        const int affected = q->numRowsAffected();
        if (affected != 1)
            throw DbError(QStringLiteral("O comando %1 alterou %2 registros em vez de 1.")
                              .arg(verbOf(row))
                              .arg(affected));
    }
}

void TableWriter::apply(Connection &connection)
{
    std::exception_ptr first;
    const bool inTransaction = connection.inTransaction();
    std::optional<StatementBuilder> builder;
    for (const RowPtr &row : m_rows.log()) {
        if (row->applied)
            continue;
        try {
            withContext(QStringLiteral("%1 em %2").arg(verbOf(*row), table()), [&] {
                if (!builder)
                    builder.emplace(statementBuilder(connection));
                applyRow(connection, *builder, *row);
            });
            row->applied = true;
            row->appliedInTransaction = inTransaction;
        } catch (const SessionLost &) {
            // Nothing more reaches a session that is gone.
            throw;
        } catch (const DbError &) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TableWriter::applyNow(Connection &connection, const std::function<void()> &change)
{
    Transaction transaction(connection);
    if (change)
        change();
    apply(connection);
    transaction.commit();
    if (transaction.outermost())
        m_rows.commit();
}

} // namespace db
