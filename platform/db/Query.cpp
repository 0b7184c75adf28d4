#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "PgParamCall.h"
#include "TypeMapping.h"
#include "ValueText.h"
#include "QtCompat.h"

#include <QAtomicInt>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace db {

namespace {

const QString Unidirectional = QStringLiteral("Operação não permitida em um conjunto de dados unidirecional.");

} // namespace

Query::Query(Connection *connection, QObject *parent) : QObject(parent)
{
    setConnection(connection);
}

Query::~Query()
{
    m_stream.reset();
    closeCursor();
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
    m_writer.setStatementText(sqlText());
}

void Query::setSql(const Statement &st) { setSql(st.lines(dialect())); }

void Query::setParam(const QString &name, const QVariant &value, ParamType type)
{
    m_params.set(name, value, type);
}

Connection &Query::requireConnection() const
{
    if (!m_connection)
        throw DbError(QStringLiteral("A consulta não tem conexão."));
    return *m_connection;
}

std::unique_ptr<QSqlQuery> Query::run()
{
    Connection &connection = requireConnection();
    const PositionalSql ps = toPositional(sqlText());
    return connection.execute(ps.text, m_params.bound(ps.names, dialect()));
}

// --- open and read -----------------------------------------------------------

void Query::open()
{
    if (isActive())
        return;
    // The dataset shows itself open only once every row is read: a failure
    // on the way leaves it closed and empty.
    try {
        withContext(objectName(), [&] {
            // Read on a session of its own when it can (QueryBackground.cpp).
            if (openInBackground())
                return;
            // A result read on demand waits on the server between batches
            // while other statements run on the connection: on Oracle in the
            // statement's own cursor; on PostgreSQL, whose Qt driver either
            // receives a result whole or loses the rest of it as soon as
            // another statement runs, in a cursor declared for it.
            const bool onDemand = m_fetchRows > 0 && !m_unidirectional;
            auto q = onDemand && dialect() == Dialect::PostgreSQL ? declareCursor() : run();
            if (!q->isSelect())
                throw DbError(QStringLiteral("O comando não retornou um conjunto de registros."));
            // A query that names the table it writes reads that table's
            // columns by their declared types.
            createFields(m_connection->describeResult(*q, m_writer.namedTable()));
            m_stream = std::move(q);
            if (m_unidirectional) {
                fetchStreaming();
            } else if (onDemand) {
                readBatch();
            } else {
                while (readRow())
                    keepRow();
                m_stream.reset();
            }
        });
    } catch (...) {
        discardOpen();
        throw;
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_bof = true;
    m_state = State::Browse;
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterOpen) {
        try {
            afterOpen(*this);
        } catch (...) {
            // Open with its handler's work undone is no open dataset either.
            try {
                close();
            } catch (...) {
            }
            throw;
        }
    }
}

QString Query::statementName() const
{
    if (!objectName().isEmpty())
        return objectName();
    const QString text = sqlText().simplified();
    return QStringLiteral("\"%1\"").arg(text.size() > 60 ? text.left(57) + QStringLiteral("...") : text);
}

void Query::discardOpen()
{
    m_background.reset();
    m_askedRows = 0;
    m_fetchingAll = false;
    m_readFailure = nullptr;
    m_stream.reset();
    closeCursor();
    m_rows.clear();
    m_editRow.reset();
    m_fields.clear();
    m_current = -1;
    m_eof = true;
    m_bof = true;
    m_state = State::Inactive;
}

bool Query::readRow()
{
    if (!m_stream || !m_stream->next()) {
        if (m_stream && m_stream->lastError().isValid())
            m_connection->raiseFailure(serverMessage(m_stream->lastError()));
        return false;
    }
    const int n = fieldCount();
    m_read.resize(n);
    for (int i = 0; i < n; ++i) {
        const Field &field = *m_fields[size_t(i)];
        const QVariant raw = m_stream->value(i);
        if (field.cutPrecision() > 0 && compat::typeId(raw) == QMetaType::QString
            && oracleNumberCut(raw.toString(), field.cutPrecision(), field.cutScale()))
            throw DbError(QStringLiteral("O comando %1 devolveu na coluna %2, NUMBER(%3,%4), o valor \"%5\", cortado "
                                         "pelo driver do Oracle, que lê no máximo %6 caracteres dessa coluna. "
                                         "Converta a coluna no comando (TO_CHAR).")
                              .arg(statementName(), field.fieldName())
                              .arg(field.cutPrecision())
                              .arg(field.cutScale())
                              .arg(raw.toString())
                              .arg(2 * field.cutPrecision() + 2));
        m_read[i] = field.convert(raw);
    }
    return true;
}

void Query::keepRow()
{
    if (m_rowSink)
        m_rowSink(m_read);
    else
        m_rows.appendRead(m_read);
}

void Query::createFields(const QList<ResultColumn> &columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        // A value the driver cannot hand over would be written as an empty
        // field: the statement fails instead.
        if (!columns.at(i).unreadable.isEmpty())
            throw DbError(QStringLiteral("O comando %1 devolve a coluna %2 como %3, um tipo que o driver do "
                                         "Oracle não lê: os valores chegariam vazios. Converta a coluna no "
                                         "comando (TO_CHAR, CAST).")
                              .arg(statementName(), columns.at(i).name, columns.at(i).unreadable));
        auto field = std::make_unique<Field>(this, i, columns.at(i).name, columns.at(i).type);
        field->setOrigin(columns.at(i).origin);
        field->setCutNumber(columns.at(i).cutPrecision, columns.at(i).cutScale);
        m_fields.push_back(std::move(field));
    }
    fieldsCreated();
}

void Query::fieldsCreated()
{
    bool blobs = false;
    for (const auto &f : m_fields)
        blobs = blobs || f->isBlob();
    m_rows.setShape(fieldCount(), blobs);
    m_writer.fieldsChanged();
}

int Query::fetchMore()
{
    if (!canFetchMore() || !isActive())
        return 0;
    if (m_background) {
        if (m_askedRows >= 0) {
            m_askedRows += m_fetchRows;
            m_background->want(m_fetchRows);
        }
        const int taken = takeArrived();
        backgroundEnded();
        return taken;
    }
    const int first = recordCount();
    const int read = fetchHere();
    if (read > 0)
        emit rowsArrived(first, read);
    return read;
}

int Query::fetchHere()
{
    int read = 0;
    withContext(objectName(), [&] { read = readBatch(); });
    return read;
}

int Query::readBatch()
{
    int read = 0;
    try {
        if (!m_stream)
            m_stream = fetchFromCursor();
        for (; read < m_fetchRows; ++read) {
            if (!readRow()) {
                m_stream.reset();
                break;
            }
            keepRow();
        }
        if (!m_cursor.isEmpty()) {
            // A batch is read to its end, which leaves the driver free for
            // the statements that run before the next one; a short batch
            // was the last.
            if (m_stream && !readRow())
                m_stream.reset();
            if (read < m_fetchRows)
                closeCursor();
        }
    } catch (...) {
        // The rest of the rows cannot be had: the list ends where it is.
        m_stream.reset();
        closeCursor();
        throw;
    }
    return read;
}

namespace {

// A bound value as PostgreSQL reads it in text form.
QString cursorValue(const QVariant &value)
{
    if (isNull(value))
        return QString();
    switch (compat::typeId(value)) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QAtomicInt g_cursorCounter;

} // namespace

std::unique_ptr<QSqlQuery> Query::declareCursor()
{
    Connection &connection = requireConnection();
    const PositionalSql ps = toPositional(sqlText(), true);
    QStringList values;
    for (const QVariant &v : m_params.bound(ps.names, dialect()))
        values << cursorValue(v);
    // WITH HOLD: the cursor outlives the statement's own transaction (the
    // session commits each one) and waits for the next batch. The values
    // travel apart from the text, as the driver's would.
    const QString name = QStringLiteral("neogrid_cursor_%1").arg(g_cursorCounter.fetchAndAddRelaxed(1) + 1);
    execParams(connection, QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2").arg(name, ps.text), values);
    m_cursor = name;
    return fetchFromCursor();
}

std::unique_ptr<QSqlQuery> Query::fetchFromCursor()
{
    return requireConnection().execute(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_fetchRows).arg(m_cursor), {});
}

void Query::closeCursor()
{
    if (m_cursor.isEmpty())
        return;
    const QString name = std::exchange(m_cursor, QString());
    // A cursor of a session that is gone went with it; one that cannot be
    // closed now (a failed transaction) goes with the session.
    if (m_connection && m_connection->isOpen() && !m_connection->sessionLost()) {
        QSqlQuery q(m_connection->sqlDatabase());
        q.exec(QStringLiteral("CLOSE %1").arg(name));
    }
}

void Query::fetchStreaming()
{
    m_rows.restart();
    if (readRow())
        m_rows.appendRead(m_read);
}

void Query::close()
{
    if (!isActive())
        return;
    discardOpen();
    emit stateChanged();
    emit dataChanged();
    emit currentChanged();
    if (afterClose)
        afterClose(*this);
}

void Query::execSql()
{
    withContext(objectName(), [&] { run(); });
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
        withContext(objectName(), [&] { fetchStreaming(); });
        m_eof = m_rows.empty();
        m_current = m_rows.empty() ? -1 : 0;
        emit currentChanged();
        return;
    }
    postPendingEdit();
    m_bof = false;
    if (m_current + 1 >= m_rows.count() && fetchMore() == 0)
        waitForRows();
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
    fetchAll();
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
    return m_rows.value(m_current, field);
}

QVariant Query::rowValue(int row, int field) const
{
    if (row == m_current)
        return currentValue(field);
    if (row < 0 || row >= m_rows.count())
        return {};
    return m_rows.value(row, field);
}

bool Query::rowText(int row, int field, QStringView *text) const
{
    if (row == m_current && isEditing() && m_editRow) {
        const QVariant v = m_editRow->values.value(field);
        if (compat::typeId(v) != QMetaType::QString)
            return false;
        *text = QStringView(*static_cast<const QString *>(m_editRow->values.at(field).constData()));
        return !text->isNull();
    }
    if (row < 0 || row >= m_rows.count())
        return false;
    return m_rows.textAt(row, field, text);
}

QVariant Query::currentOldValue(int field) const
{
    if (m_state == State::Insert || m_current < 0 || m_current >= m_rows.count())
        return {};
    return m_rows.oldValue(m_current, field);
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
    m_editRow = m_rows.copyOf(m_current);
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
    const RowPtr row = m_rows.rowAt(m_current);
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
    emit dataChanged();
    emit currentChanged();
    if (afterDelete)
        afterDelete(*this);
}

// --- cached updates ----------------------------------------------------------------

void Query::applyUpdates()
{
    requireActive();
    if (isEditing())
        post();
    withContext(objectName(), [&] { m_writer.apply(requireConnection()); });
}

void Query::applyNow(AfterFailure afterFailure, const std::function<void()> &change)
{
    requireActive();
    Connection &connection = requireConnection();
    try {
        withContext(objectName(), [&] {
            m_writer.applyNow(connection, [&] {
                if (change)
                    change();
                if (isEditing())
                    post();
            });
        });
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
