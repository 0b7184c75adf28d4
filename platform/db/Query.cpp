#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "Transaction.h"
#include "ValueText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace db {

namespace {

const QString Unidirectional = QStringLiteral("Operação não permitida em um conjunto de dados unidirecional.");

RowImage imageOf(const Row &row)
{
    return RowImage{row.values, row.old, row.blobModified};
}

} // namespace

Query::Query(Connection *connection, QObject *parent) : QObject(parent)
{
    setConnection(connection);
}

Query::~Query()
{
    m_stream.reset();
}

void Query::setConnection(Connection *c)
{
    if (m_connection == c)
        return;
    if (isActive())
        close();
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = c;
    if (c) {
        connect(c, &Connection::aboutToClose, this, [this] {
            if (isActive())
                close();
        });
        connect(c, &Connection::transactionCommitted, this, [this] { m_rows.transactionEnded(true); });
        connect(c, &Connection::transactionRolledBack, this, [this] { m_rows.transactionEnded(false); });
    }
}

Dialect Query::dialect() const
{
    return m_connection ? m_connection->dialect() : Dialect::Oracle;
}

void Query::setSql(const QStringList &lines)
{
    if (isActive())
        close();
    m_sql = lines;
}

void Query::setSql(const Statement &st) { setSql(st.lines(dialect())); }

void Query::setParam(const QString &name, const QVariant &value, ParamType type)
{
    m_params.set(name, value, type);
}

std::unique_ptr<QSqlQuery> Query::prepareAndRun(const QString &text, const QVariantList &values, bool forwardOnly)
{
    if (!m_connection)
        throw DbError(QStringLiteral("A consulta não tem conexão."));
    m_connection->requireSession();
    auto q = std::make_unique<QSqlQuery>(m_connection->sqlDatabase());
    q->setForwardOnly(forwardOnly);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (values.isEmpty()) {
        // Statements without parameters run as they are (PostgreSQL cannot
        // prepare every kind of statement).
        ok = q->exec(text);
    } else {
        if (!q->prepare(text))
            m_connection->raiseFailure(serverMessage(q->lastError()));
        for (const QVariant &v : values)
            addBindValue(*q, v);
        ok = q->exec();
    }
    if (!ok)
        m_connection->raiseFailure(serverMessage(q->lastError()));
    return q;
}

// --- open and read -----------------------------------------------------------

void Query::open()
{
    if (isActive())
        return;
    const PositionalSql ps = toPositional(sqlText());
    auto q = prepareAndRun(ps.text, m_params.bound(ps.names, dialect()), true);
    if (!q->isSelect())
        throw DbError(QStringLiteral("O comando não retornou um conjunto de registros."));

    m_fields.clear();
    // A query that names the table it writes reads that table's columns by
    // their declared types.
    const QList<ResultColumn> columns = m_connection->describeResult(*q, m_updateTable);
    for (int i = 0; i < columns.size(); ++i) {
        auto field = std::make_unique<Field>(this, i, columns.at(i).name, columns.at(i).type);
        field->setOrigin(columns.at(i).origin);
        m_fields.push_back(std::move(field));
    }
    m_stream = std::move(q);
    m_rows.clear();
    m_editRow.reset();
    m_baseColumnsResolved = false;
    m_state = State::Browse;
    if (m_unidirectional) {
        fetchStreaming();
    } else {
        while (RowPtr r = readRow())
            m_rows.append(r);
        m_stream.reset();
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_bof = true;
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterOpen)
        afterOpen(*this);
}

RowPtr Query::readRow()
{
    if (!m_stream || !m_stream->next()) {
        if (m_stream && m_stream->lastError().isValid())
            m_connection->raiseFailure(serverMessage(m_stream->lastError()));
        return nullptr;
    }
    const int n = fieldCount();
    auto row = std::make_shared<Row>(n);
    for (int i = 0; i < n; ++i)
        row->values[i] = m_fields[size_t(i)]->convert(m_stream->value(i));
    row->old = row->values;
    return row;
}

void Query::fetchStreaming()
{
    m_rows.clear();
    if (RowPtr r = readRow())
        m_rows.append(r);
}

void Query::close()
{
    if (!isActive())
        return;
    m_stream.reset();
    m_rows.clear();
    m_editRow.reset();
    m_fields.clear();
    m_current = -1;
    m_eof = true;
    m_bof = true;
    m_state = State::Inactive;
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterClose)
        afterClose(*this);
}

void Query::execSql()
{
    const PositionalSql ps = toPositional(sqlText());
    prepareAndRun(ps.text, m_params.bound(ps.names, dialect()), true);
}

// --- navigation ----------------------------------------------------------------

void Query::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Operação não permitida: o conjunto de dados está fechado."));
}

void Query::requireBidirectional() const
{
    if (m_unidirectional)
        throw DbError(Unidirectional);
}

void Query::requireRow() const
{
    requireActive();
    if (m_current < 0 || m_current >= m_rows.count())
        throw DbError(QStringLiteral("Operação não permitida: o conjunto de dados está vazio."));
}

void Query::postPendingEdit()
{
    // Moving to another row posts the row being edited, as the ERP's data sets do.
    requireActive();
    if (isEditing())
        post();
}

void Query::setCurrent(int i)
{
    const int before = m_current;
    m_current = i;
    if (before != i) {
        emit currentChanged();
        if (afterScroll)
            afterScroll(*this);
    }
}

void Query::first()
{
    requireActive();
    if (m_unidirectional && m_bof)
        return; // already on the first row read
    requireBidirectional();
    postPendingEdit();
    m_bof = true;
    m_eof = m_rows.empty();
    setCurrent(m_rows.empty() ? -1 : 0);
}

void Query::next()
{
    requireActive();
    if (m_unidirectional) {
        m_bof = false;
        if (m_eof)
            return;
        fetchStreaming();
        m_eof = m_rows.empty();
        m_current = m_rows.empty() ? -1 : 0;
        emit currentChanged();
        return;
    }
    postPendingEdit();
    m_bof = false;
    if (m_current + 1 < m_rows.count())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void Query::prior()
{
    requireActive();
    requireBidirectional();
    postPendingEdit();
    m_eof = false;
    if (m_current > 0)
        setCurrent(m_current - 1);
    else
        m_bof = true;
}

void Query::last()
{
    requireActive();
    requireBidirectional();
    postPendingEdit();
    m_eof = true;
    m_bof = m_rows.empty();
    setCurrent(m_rows.count() - 1);
}

void Query::moveTo(int recNo)
{
    requireActive();
    requireBidirectional();
    if (recNo < 0 || recNo >= m_rows.count())
        return;
    postPendingEdit();
    m_bof = recNo == 0;
    m_eof = false;
    setCurrent(recNo);
}

// --- fields ----------------------------------------------------------------------

Field *Query::findField(const QString &name)
{
    for (auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw FieldNotFound(name);
}

QStringList Query::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->fieldName();
    return out;
}

QVariant Query::currentValue(int field) const
{
    if (isEditing() && m_editRow)
        return m_editRow->values.value(field);
    if (m_current < 0 || m_current >= m_rows.count())
        return {};
    return m_rows.at(m_current)->values.value(field);
}

QVariant Query::rowValue(int row, int field) const
{
    if (row == m_current)
        return currentValue(field);
    if (row < 0 || row >= m_rows.count())
        return {};
    return m_rows.at(row)->values.value(field);
}

QVariant Query::currentOldValue(int field) const
{
    if (m_state == State::Insert || m_current < 0 || m_current >= m_rows.count())
        return {};
    return m_rows.at(m_current)->old.value(field);
}

bool Query::currentBlobModified(int field) const
{
    if (isEditing() && m_editRow)
        return m_editRow->blobModified.value(field);
    return false;
}

void Query::setCurrentValue(int field, const QVariant &v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção."));
    Field &f = *m_fields.at(size_t(field));
    if (f.readOnly())
        throw DbError(QStringLiteral("O campo %1 não pode ser modificado.").arg(f.fieldName()));
    m_editRow->values[field] = v;
    if (f.isBlob())
        m_editRow->blobModified[field] = true;
    emit fieldChanged(field);
}

// --- editing ---------------------------------------------------------------------

void Query::startInsert(int position)
{
    requireActive();
    requireBidirectional();
    if (isEditing())
        post();
    auto row = std::make_shared<Row>(fieldCount());
    // The new row shows in the buffer at once, as grids expect; cancel takes
    // it out again. It joins the change log when it is posted.
    position = std::clamp(position, 0, m_rows.count());
    m_rows.insert(position, row);
    m_editRow = std::make_shared<Row>(*row);
    m_current = position;
    m_eof = false;
    m_bof = false;
    m_state = State::Insert;
    emit dataChanged();
    emit currentChanged();
    emit stateChanged();
    if (afterInsert)
        afterInsert(*this);
}

void Query::insert() { startInsert(m_current < 0 ? 0 : m_current); }
void Query::append() { startInsert(m_rows.count()); }

void Query::edit()
{
    requireActive();
    if (isEditing())
        return;
    requireBidirectional();
    requireRow();
    m_editRow = std::make_shared<Row>(*m_rows.at(m_current));
    m_editRow->blobModified.fill(false, fieldCount());
    m_state = State::Edit;
    emit stateChanged();
    if (afterEdit)
        afterEdit(*this);
}

void Query::post()
{
    requireActive();
    if (!isEditing())
        return;
    if (m_checkRequired) {
        for (const auto &f : m_fields)
            if (f->required() && isNull(m_editRow->values.value(f->index())))
                throw DbError(QStringLiteral("O campo '%1' precisa de um valor.").arg(f->fieldName()));
    }
    if (beforePost)
        beforePost(*this);
    const RowPtr row = m_rows.at(m_current);
    const bool wasApplied = row->applied;
    const QVector<QVariant> before = row->values;
    row->values = m_editRow->values;
    for (int i = 0; i < row->blobModified.size(); ++i)
        row->blobModified[i] = row->blobModified[i] || m_editRow->blobModified.value(i);
    Row::Status status = m_state == State::Insert ? Row::Inserted
        : row->status == Row::Unchanged          ? Row::Modified
                                                 : row->status;
    if (wasApplied) {
        // Changed again after an apply: the server now holds the applied
        // values, so they locate the row for the new change.
        row->applied = false;
        row->appliedInTransaction = false;
        row->old = before;
        if (status == Row::Inserted)
            status = Row::Modified;
    }
    m_rows.recordChange(row, status);
    m_editRow.reset();
    m_state = State::Browse;
    if (!m_cachedUpdates)
        applyNow(AfterFailure::KeepEditing);
    emit stateChanged();
    emit dataChanged();
    if (afterPost)
        afterPost(*this);
}

void Query::cancel()
{
    if (m_state == State::Insert) {
        if (m_current >= 0 && m_current < m_rows.count())
            m_rows.removeAt(m_current);
        if (m_current >= m_rows.count())
            m_current = m_rows.count() - 1;
        m_eof = m_rows.empty();
    } else if (m_state != State::Edit) {
        return;
    }
    m_editRow.reset();
    m_state = State::Browse;
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterCancel)
        afterCancel(*this);
}

void Query::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    requireRow();
    m_rows.deleteAt(m_current);
    if (m_current >= m_rows.count())
        m_current = m_rows.count() - 1;
    m_eof = m_rows.empty();
    if (!m_cachedUpdates && m_rows.hasChanges())
        applyNow(AfterFailure::Revert);
    emit dataChanged();
    emit currentChanged();
    if (afterDelete)
        afterDelete(*this);
}

// --- cached updates ----------------------------------------------------------------

QString Query::updateTableName() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    // The first table after the first FROM of the statement.
    static const QRegularExpression re(
        QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$#]*(?:\\.[A-Za-z_][A-Za-z0-9_$#]*)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sqlText());
    return m.hasMatch() ? m.captured(1) : QString();
}

void Query::resolveBaseColumns()
{
    if (m_baseColumnsResolved)
        return;
    const QString table = updateTableName();
    if (table.isEmpty())
        throw DbError(QStringLiteral("Não foi possível identificar a tabela a atualizar."));
    const TableInfo &info = m_connection->tableInfo(table);
    for (auto &f : m_fields) {
        // Where the driver tells the origin, only a column of the update table
        // itself is written; Oracle's client does not tell, so a field is taken
        // as the table's column of the same name.
        const ColumnInfo *column = nullptr;
        if (f->origin().known())
            column = f->origin().table == info.id ? info.column(f->origin().column) : nullptr;
        else if (dialect() == Dialect::Oracle)
            column = info.columnNamed(f->fieldName());
        f->setBaseColumn(column ? column->name : QString());
    }
    m_baseColumnsResolved = true;
}

QStringList Query::keyFields()
{
    resolveBaseColumns();
    QStringList keys;
    for (const auto &f : m_fields)
        if (f->providerFlags().testFlag(ProviderFlag::InKey))
            keys << f->fieldName();
    if (!keys.isEmpty())
        return keys;
    // No key named: the table's primary key, as the server declares it.
    const TableInfo &info = m_connection->tableInfo(updateTableName());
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

StatementBuilder Query::statementBuilder()
{
    const QStringList keys = keyFields();
    const TableInfo &info = m_connection->tableInfo(updateTableName());
    QList<BuilderColumn> columns;
    for (const auto &f : m_fields) {
        const ProviderFlags flags = f->providerFlags();
        columns.append(BuilderColumn{f->fieldName(), f->baseColumn(), f->dataType(),
                                     flags.testFlag(ProviderFlag::InUpdate), flags.testFlag(ProviderFlag::InWhere),
                                     keys.contains(f->fieldName())});
    }
    return StatementBuilder(dialect(), info.schema, info.name, updateTableName(), columns, m_updateMode);
}

void Query::runApply(const StatementBuilder &builder, const Row &row)
{
    const RowImage image = imageOf(row);
    const GeneratedStatement g = row.status == Row::Inserted ? builder.insert(image)
        : row.status == Row::Deleted                         ? builder.remove(image)
                                                             : builder.update(image);
    if (g.text.isEmpty())
        return; // nothing of the update table changed
    auto q = prepareAndRun(g.text, g.values, true);
    if (row.status != Row::Inserted) {
        const int affected = q->numRowsAffected();
        if (affected != 1)
            throw DbError(QStringLiteral("O comando %1 alterou %2 registros em vez de 1.")
                              .arg(row.status == Row::Deleted ? QStringLiteral("DELETE") : QStringLiteral("UPDATE"))
                              .arg(affected));
    }
}

int Query::applyUpdates(int maxErrors)
{
    requireActive();
    if (isEditing())
        post();
    int errors = 0;
    QString firstError;
    const bool inTransaction = m_connection && m_connection->inTransaction();
    std::optional<StatementBuilder> builder;
    for (const RowPtr &row : m_rows.log()) {
        if (row->applied)
            continue;
        try {
            if (!builder)
                builder.emplace(statementBuilder());
            runApply(*builder, *row);
            row->applied = true;
            row->appliedInTransaction = inTransaction;
        } catch (const DbError &e) {
            ++errors;
            if (firstError.isEmpty())
                firstError = e.message();
            if (maxErrors >= 0 && errors > maxErrors)
                break;
        }
    }
    if (errors > 0)
        throw DbError(firstError);
    return errors;
}

void Query::applyNow(AfterFailure afterFailure, const std::function<void()> &change)
{
    requireActive();
    if (!m_connection)
        throw DbError(QStringLiteral("A consulta não tem conexão."));
    try {
        Transaction transaction(*m_connection);
        if (change)
            change();
        applyUpdates(-1);
        transaction.commit();
    } catch (...) {
        // Rolled back as the transaction left its scope. Putting the dataset
        // back must not hide the error that stopped the save.
        try {
            if (afterFailure == AfterFailure::KeepEditing) {
                if (!isEditing())
                    edit();
            } else {
                if (isEditing())
                    cancel();
                cancelUpdates();
            }
        } catch (...) {
        }
        throw;
    }
    commitUpdates();
}

void Query::commitUpdates()
{
    m_rows.commit();
}

void Query::cancelUpdates()
{
    if (isEditing())
        cancel();
    m_rows.revert();
    if (m_current >= m_rows.count())
        m_current = m_rows.count() - 1;
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    m_eof = m_rows.empty();
    emit dataChanged();
    emit currentChanged();
}

} // namespace db
