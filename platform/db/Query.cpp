#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "Transaction.h"
#include "TypeMapping.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

#include <algorithm>

namespace db {

// One row of the buffer. `old` holds the values as read from the server (or
// as of the last commitUpdates), which is what the generated statements use
// to find the row again.
struct Query::Row
{
    enum Status { Unchanged, Inserted, Modified, Deleted };
    QVector<QVariant> values;
    QVector<QVariant> old;
    QVector<bool> blobModified;
    Status status = Unchanged;
    bool inLog = false;
    bool applied = false;              // on the server since the last apply
    bool appliedInTransaction = false; // ... inside a transaction not yet ended
    int deletedAt = -1;                // buffer position of a deleted row
};

namespace {

enum ApplyKind { KindInsert, KindUpdate, KindDelete };

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// What is bound for a value of a field or parameter. Timestamps travel as
// text on PostgreSQL: Qt's driver would send them as UTC instants, which the
// server turns back with its own time zone.
QVariant bindable(const QVariant &v, Dialect d, bool asDecimalText)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    if (v.metaType().id() == QMetaType::QDateTime && d == Dialect::PostgreSQL)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (asDecimalText) {
        // Oracle reads number text with the session's decimal character, so a
        // decimal goes there as a double; PostgreSQL keeps every digit.
        if (d == Dialect::Oracle)
            return v.toString().toDouble();
        return v.toString();
    }
    return v;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    PositionalSql out;
    const int n = sql.size();
    out.text.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int start = i;
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int start = i;
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && (sql.at(i + 1) == QLatin1Char(':') || sql.at(i + 1) == QLatin1Char('='))) {
                out.text += sql.mid(i, 2);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')
                             || sql.at(j) == QLatin1Char('$') || sql.at(j) == QLatin1Char('#')))
                ++j;
            if (j == i + 1) {
                out.text += c;
                ++i;
                continue;
            }
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += QLatin1Char('?');
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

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
        connect(c, &Connection::transactionCommitted, this, [this] {
            for (const RowPtr &r : m_log)
                r->appliedInTransaction = false;
        });
        connect(c, &Connection::transactionRolledBack, this, [this] {
            // What was applied inside the transaction is no longer on the server.
            for (const RowPtr &r : m_log) {
                if (r->appliedInTransaction) {
                    r->applied = false;
                    r->appliedInTransaction = false;
                }
            }
        });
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
    for (Param &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            p.type = type;
            return;
        }
    }
    m_params.push_back({name, value, type});
}

QVariant Query::paramValue(const QString &name) const
{
    for (const Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    return {};
}

void Query::clearParams() { m_params.clear(); }

QVariantList Query::boundValues(const QStringList &names) const
{
    // One value per marker, in the order the statement uses the names.
    QVariantList values;
    for (const QString &name : names) {
        QVariant v;
        ParamType type = ParamType::Any;
        for (const Param &p : m_params) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                v = p.value;
                type = p.type;
                break;
            }
        }
        if (v.isValid() && !v.isNull()) {
            switch (type) {
            case ParamType::Float: v = v.toDouble(); break;
            case ParamType::Integer: v = v.toLongLong(); break;
            case ParamType::Date:
                v = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                break;
            case ParamType::DateTime:
                if (v.metaType().id() == QMetaType::QDate)
                    v = QDateTime(v.toDate(), QTime(0, 0));
                break;
            case ParamType::Text: v = v.toString(); break;
            case ParamType::Any: break;
            }
        }
        values << bindable(v, dialect(), false);
    }
    return values;
}

std::unique_ptr<QSqlQuery> Query::prepareAndRun(const QString &text, const QVariantList &values,
                                                bool forwardOnly)
{
    if (!m_connection)
        throw DbError(QStringLiteral("A consulta não tem conexão."));
    if (!m_connection->isOpen())
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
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
            throw DbError(serverMessage(q->lastError()));
        for (const QVariant &v : values)
            q->addBindValue(v);
        ok = q->exec();
    }
    if (!ok)
        throw DbError(serverMessage(q->lastError()));
    return q;
}

void Query::open()
{
    if (isActive())
        return;
    const PositionalSql ps = toPositional(sqlText());
    const QVariantList values = boundValues(ps.names);
    auto q = prepareAndRun(ps.text, values, true);
    if (!q->isSelect())
        throw DbError(QStringLiteral("O comando não retornou um conjunto de registros."));

    m_stream = std::move(q);
    buildFields();
    m_rows.clear();
    m_log.clear();
    m_editRow.reset();
    m_originsResolved = false;
    m_state = State::Browse;
    if (m_unidirectional) {
        fetchStreaming();
        m_current = m_rows.empty() ? -1 : 0;
        m_eof = m_rows.empty();
    } else {
        while (RowPtr r = readRow())
            m_rows.push_back(r);
        m_stream.reset();
        m_current = m_rows.empty() ? -1 : 0;
        m_eof = m_rows.empty();
    }
    m_bof = true;
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterOpen)
        afterOpen(*this);
}

void Query::buildFields()
{
    m_fields.clear();
    const QSqlRecord rec = m_stream->record();
    const PGresult *res = nullptr;
    if (dialect() == Dialect::PostgreSQL) {
        const QVariant h = m_stream->result()->handle();
        if (qstrcmp(h.typeName(), "pg_result*") == 0)
            res = *static_cast<PGresult *const *>(h.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        FieldType type;
        ColumnOrigin origin;
        if (res && i < PQnfields(res)) {
            type = mapPostgresType(PQftype(res, i), PQfmod(res, i));
            const Oid table = PQftable(res, i);
            const int col = PQftablecol(res, i);
            origin = ColumnOrigin{table, col};
        } else {
            type = mapQtType(f.metaType(), f.length(), f.precision());
        }
        auto field = std::make_unique<Field>(this, i, f.name(), type);
        field->setOrigin(origin);
        m_fields.push_back(std::move(field));
    }
}

Query::RowPtr Query::readRow()
{
    if (!m_stream || !m_stream->next()) {
        if (m_stream && m_stream->lastError().isValid())
            throw DbError(serverMessage(m_stream->lastError()));
        return nullptr;
    }
    auto row = std::make_shared<Row>();
    const int n = fieldCount();
    row->values.resize(n);
    row->blobModified.fill(false, n);
    for (int i = 0; i < n; ++i) {
        const QVariant raw = m_stream->value(i);
        if (raw.isNull()) {
            row->values[i] = QVariant();
            continue;
        }
        row->values[i] = m_fields[size_t(i)]->convert(raw);
    }
    row->old = row->values;
    return row;
}

void Query::fetchStreaming()
{
    m_rows.clear();
    if (RowPtr r = readRow())
        m_rows.push_back(r);
}

void Query::close()
{
    if (!isActive())
        return;
    m_stream.reset();
    m_rows.clear();
    m_log.clear();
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
    prepareAndRun(ps.text, boundValues(ps.names), true);
}

// --- navigation ----------------------------------------------------------

void Query::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Operação não permitida: o conjunto de dados está fechado."));
}

void Query::requireBidirectional() const
{
    if (m_unidirectional)
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados unidirecional."));
}

void Query::requireRow() const
{
    requireActive();
    if (m_current < 0 || m_current >= int(m_rows.size()))
        throw DbError(QStringLiteral("Operação não permitida: o conjunto de dados está vazio."));
}

void Query::postPendingEdit()
{
    // Moving to another row posts the row being edited, as the ERP's data sets do.
    requireActive();
    if (isEditing())
        post();
}

bool Query::isEmpty() const { return m_rows.empty(); }
int Query::recordCount() const { return int(m_rows.size()); }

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
    if (m_unidirectional) {
        if (m_bof)
            return;
        requireBidirectional();
    }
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
        if (m_rows.empty()) {
            m_eof = true;
            m_current = -1;
        } else {
            m_current = 0;
        }
        emit currentChanged();
        return;
    }
    postPendingEdit();
    m_bof = false;
    if (m_current + 1 < int(m_rows.size()))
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
    setCurrent(int(m_rows.size()) - 1);
}

void Query::moveTo(int recNo)
{
    requireActive();
    requireBidirectional();
    if (recNo < 0 || recNo >= int(m_rows.size()))
        return;
    postPendingEdit();
    m_bof = recNo == 0;
    m_eof = false;
    setCurrent(recNo);
}

// --- fields --------------------------------------------------------------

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
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return {};
    return m_rows[size_t(m_current)]->values.value(field);
}

QVariant Query::rowValue(int row, int field) const
{
    if (row == m_current)
        return currentValue(field);
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    return m_rows[size_t(row)]->values.value(field);
}

QVariant Query::currentOldValue(int field) const
{
    if (m_state == State::Insert)
        return {};
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return {};
    return m_rows[size_t(m_current)]->old.value(field);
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

// --- editing -------------------------------------------------------------

void Query::startInsert(int position)
{
    requireActive();
    requireBidirectional();
    if (isEditing())
        post();
    auto row = std::make_shared<Row>();
    const int n = fieldCount();
    row->values.resize(n);
    row->old.resize(n);
    row->blobModified.fill(false, n);
    row->status = Row::Inserted;
    // The new row shows in the buffer at once, as grids expect; cancel takes
    // it out again.
    position = std::clamp(position, 0, int(m_rows.size()));
    m_rows.insert(m_rows.begin() + position, row);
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
void Query::append() { startInsert(int(m_rows.size())); }

void Query::edit()
{
    requireActive();
    if (isEditing())
        return;
    requireBidirectional();
    requireRow();
    m_editRow = std::make_shared<Row>(*m_rows[size_t(m_current)]);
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
        for (const auto &f : m_fields) {
            const QVariant v = m_editRow->values.value(f->index());
            if (f->required() && (!v.isValid() || v.isNull()))
                throw DbError(QStringLiteral("O campo '%1' precisa de um valor.").arg(f->fieldName()));
        }
    }
    if (beforePost)
        beforePost(*this);
    RowPtr row = m_rows[size_t(m_current)];
    const Row backup = *row;
    const State wasState = m_state;
    row->values = m_editRow->values;
    for (int i = 0; i < row->blobModified.size(); ++i)
        row->blobModified[i] = row->blobModified[i] || m_editRow->blobModified.value(i);
    if (row->status == Row::Unchanged)
        row->status = Row::Modified;
    if (backup.applied) {
        // Changed again after an apply: the server now holds the applied
        // values, so they locate the row for the new change.
        row->applied = false;
        row->appliedInTransaction = false;
        row->old = backup.values;
        if (row->status == Row::Inserted)
            row->status = Row::Modified;
    }
    const bool wasInLog = row->inLog;
    if (!row->inLog) {
        row->inLog = true;
        m_log.push_back(row);
    }
    m_editRow.reset();
    m_state = State::Browse;
    if (!m_cachedUpdates) {
        try {
            applyUpdates(0);
            commitUpdates();
        } catch (...) {
            // The row goes back to the state it had before the post.
            m_editRow = std::make_shared<Row>(*row);
            *row = backup;
            if (!wasInLog)
                m_log.erase(std::remove(m_log.begin(), m_log.end(), row), m_log.end());
            m_state = wasState;
            throw;
        }
    }
    emit stateChanged();
    emit dataChanged();
    if (afterPost)
        afterPost(*this);
}

void Query::cancel()
{
    if (m_state == State::Insert) {
        if (m_current >= 0 && m_current < int(m_rows.size()))
            m_rows.erase(m_rows.begin() + m_current);
        if (m_current >= int(m_rows.size()))
            m_current = int(m_rows.size()) - 1;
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
    RowPtr row = m_rows[size_t(m_current)];
    const int pos = m_current;
    m_rows.erase(m_rows.begin() + pos);
    if (row->status == Row::Inserted && !row->applied) {
        // Never reached the server: nothing to delete there.
        m_log.erase(std::remove(m_log.begin(), m_log.end(), row), m_log.end());
    } else {
        row->status = Row::Deleted;
        row->applied = false;
        row->deletedAt = pos;
        if (!row->inLog) {
            row->inLog = true;
            m_log.push_back(row);
        }
    }
    if (m_current >= int(m_rows.size()))
        m_current = int(m_rows.size()) - 1;
    m_eof = m_rows.empty();
    if (!m_cachedUpdates && row->status == Row::Deleted) {
        try {
            applyUpdates(0);
            commitUpdates();
        } catch (...) {
            cancelUpdates();
            throw;
        }
    }
    emit dataChanged();
    emit currentChanged();
    if (afterDelete)
        afterDelete(*this);
}

// --- cached updates ------------------------------------------------------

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

bool Query::updatesPending() const { return !m_log.empty(); }
int Query::changeCount() const { return int(m_log.size()); }

void Query::resolveOrigins()
{
    if (m_originsResolved)
        return;
    const QString table = updateTableName();
    if (table.isEmpty())
        throw DbError(QStringLiteral("Não foi possível identificar a tabela a atualizar."));
    if (dialect() == Dialect::PostgreSQL) {
        // The server tells where each column comes from; only columns of the
        // update table itself are ever written.
        QSqlQuery q(m_connection->sqlDatabase());
        q.prepare(QStringLiteral(
            "select c.oid::int8, a.attnum::int4, upper(a.attname::text) from pg_class c "
            "join pg_attribute a on a.attrelid = c.oid "
            "where c.oid = cast(? as text)::regclass and a.attnum > 0 and not a.attisdropped"));
        q.addBindValue(table);
        if (!q.exec())
            throw DbError(serverMessage(q.lastError()));
        QHash<QPair<quint32, int>, QString> names;
        while (q.next())
            names.insert({quint32(q.value(0).toLongLong()), q.value(1).toInt()}, q.value(2).toString());
        for (auto &f : m_fields)
            f->setBaseColumn(names.value({f->origin().table, f->origin().column}));
    } else {
        // Oracle's client does not say where a column comes from: a column
        // is taken as the update table's when the table has one of its name.
        const QStringList cols = m_connection->tableColumns(table);
        for (auto &f : m_fields) {
            const QString name = f->fieldName().toUpper();
            f->setBaseColumn(cols.contains(name) ? name : QString());
        }
    }
    m_originsResolved = true;
}

QStringList Query::keyFields()
{
    resolveOrigins();
    QStringList keys;
    for (const auto &f : m_fields)
        if (f->providerFlags().testFlag(ProviderFlag::InKey))
            keys << f->fieldName();
    if (!keys.isEmpty())
        return keys;
    const QStringList pk = m_connection->primaryKey(updateTableName());
    for (const QString &col : pk) {
        for (const auto &f : m_fields) {
            if (f->baseColumn() == col) {
                keys << f->fieldName();
                break;
            }
        }
    }
    return keys;
}

namespace {

struct GeneratedSql
{
    QString text;
    QVariantList values;
};

} // namespace

static bool isDecimal(FieldType t) { return t == FieldType::Decimal || t == FieldType::WideDecimal; }

void Query::runApply(const RowPtr &row, int kind)
{
    resolveOrigins();
    const QString table = updateTableName();
    const Dialect d = dialect();
    GeneratedSql g;
    auto writable = [&](const Field &f) {
        return !f.baseColumn().isEmpty() && f.providerFlags().testFlag(ProviderFlag::InUpdate);
    };
    auto whereClause = [&](bool useCurrentChanged) {
        QStringList where;
        QStringList keys = keyFields();
        QList<const Field *> fields;
        if (m_updateMode == UpdateMode::WhereKeyOnly) {
            if (keys.isEmpty())
                throw DbError(QStringLiteral(
                    "Não foi possível identificar o registro em %1: a tabela não tem chave.").arg(table));
            for (const QString &k : keys)
                fields << &fieldByName(k);
        } else {
            for (const auto &f : m_fields) {
                if (f->baseColumn().isEmpty())
                    continue;
                const bool isKey = keys.contains(f->fieldName());
                const bool inWhere = f->providerFlags().testFlag(ProviderFlag::InWhere) && !f->isBlob();
                const bool changed = !sameValue(row->values.value(f->index()), row->old.value(f->index()));
                if (isKey || (inWhere && (m_updateMode == UpdateMode::WhereAll || (useCurrentChanged && changed))))
                    fields << f.get();
            }
        }
        for (const Field *f : fields) {
            if (f->baseColumn().isEmpty())
                throw DbError(QStringLiteral("O campo chave %1 não pertence a %2.").arg(f->fieldName(), table));
            const QVariant old = row->old.value(f->index());
            if (!old.isValid() || old.isNull()) {
                where << f->baseColumn() + QStringLiteral(" IS NULL");
            } else {
                where << f->baseColumn() + QStringLiteral(" = ?");
                g.values << bindable(old, d, isDecimal(f->dataType()));
            }
        }
        return where.join(QStringLiteral(" AND "));
    };

    if (kind == KindInsert) {
        QStringList cols, marks;
        for (const auto &f : m_fields) {
            const QVariant v = row->values.value(f->index());
            if (!writable(*f) || !v.isValid() || v.isNull())
                continue;
            cols << f->baseColumn();
            marks << QStringLiteral("?");
            g.values << bindable(v, d, isDecimal(f->dataType()));
        }
        if (cols.isEmpty())
            throw DbError(QStringLiteral("Nenhum campo a gravar em %1.").arg(table));
        g.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else if (kind == KindUpdate) {
        QStringList sets;
        for (const auto &f : m_fields) {
            const QVariant v = row->values.value(f->index());
            const bool changed = f->isBlob() ? row->blobModified.value(f->index())
                                               || !sameValue(v, row->old.value(f->index()))
                                             : !sameValue(v, row->old.value(f->index()));
            if (!writable(*f) || !changed)
                continue;
            sets << f->baseColumn() + QStringLiteral(" = ?");
            g.values << bindable(v, d, isDecimal(f->dataType()));
        }
        if (sets.isEmpty())
            return; // nothing of the update table changed
        const QString where = whereClause(true);
        g.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where);
    } else {
        const QString where = whereClause(false);
        g.text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where);
    }

    auto q = prepareAndRun(g.text, g.values, true);
    if (kind != KindInsert) {
        const int affected = q->numRowsAffected();
        if (affected != 1)
            throw DbError(QStringLiteral("O comando %1 alterou %2 registros em vez de 1.")
                              .arg(kind == KindUpdate ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"))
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
    const bool inTx = m_connection && m_connection->inTransaction();
    for (const RowPtr &row : m_log) {
        if (row->applied)
            continue;
        const int kind = row->status == Row::Inserted ? KindInsert
            : row->status == Row::Deleted             ? KindDelete
                                                      : KindUpdate;
        try {
            runApply(row, kind);
            row->applied = true;
            row->appliedInTransaction = inTx;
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
    for (const RowPtr &row : m_log) {
        row->old = row->values;
        row->blobModified.fill(false);
        row->status = Row::Unchanged;
        row->inLog = false;
        row->applied = false;
        row->appliedInTransaction = false;
    }
    m_log.clear();
}

void Query::cancelUpdates()
{
    if (isEditing())
        cancel();
    // Newest change first, so deleted rows return to their places.
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
        const RowPtr &row = *it;
        if (row->status == Row::Inserted) {
            m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
        } else if (row->status == Row::Deleted) {
            row->values = row->old;
            const int pos = std::clamp(row->deletedAt, 0, int(m_rows.size()));
            m_rows.insert(m_rows.begin() + pos, row);
        } else {
            row->values = row->old;
        }
        row->status = Row::Unchanged;
        row->blobModified.fill(false);
        row->inLog = false;
        row->applied = false;
        row->appliedInTransaction = false;
    }
    m_log.clear();
    if (m_current >= int(m_rows.size()))
        m_current = int(m_rows.size()) - 1;
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    m_eof = m_rows.empty();
    emit dataChanged();
    emit currentChanged();
}

} // namespace db
