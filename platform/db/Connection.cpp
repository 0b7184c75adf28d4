#include "Connection.h"

#include "Binding.h"
#include "ConnInfo.h"
#include "DbError.h"
#include "PostgresClient.h"
#include "TypeMapping.h"
#include "ValueText.h"
#include "QtCompat.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <memory>

namespace db {

namespace {

QAtomicInt g_connectionCounter;

// Owner and table of a "schema.table" name, upper-cased as Oracle keeps them.
QPair<QString, QString> splitTable(const QString &table)
{
    const QString t = table.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), t.toUpper()};
    return {t.left(dot).toUpper(), t.mid(dot + 1).toUpper()};
}

} // namespace

Connection::Connection(QObject *parent)
    : QObject(parent),
      m_driver(QString::fromLatin1(OracleDriver)),
      m_connectionName(QStringLiteral("neogrid-connection-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

Dialect Connection::dialect() const
{
    return m_driver == QLatin1String(PostgreSqlDriver) ? Dialect::PostgreSQL : Dialect::Oracle;
}

void Connection::closeForSettingChange()
{
    if (isOpen())
        close();
}

void Connection::setDriverName(const QString &driver)
{
    if (driver == m_driver)
        return;
    closeForSettingChange();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    m_driver = driver;
}

void Connection::setDatabase(const QString &database)
{
    closeForSettingChange();
    m_database = database;
}

void Connection::setUserName(const QString &user)
{
    closeForSettingChange();
    m_user = user;
}

void Connection::setPassword(const QString &password)
{
    closeForSettingChange();
    m_password = password;
}

void Connection::setConnectOptions(const QString &options)
{
    closeForSettingChange();
    m_connectOptions = options;
}

void Connection::copySettingsFrom(const Connection &other)
{
    closeForSettingChange();
    m_driver = other.m_driver;
    m_database = other.m_database;
    m_user = other.m_user;
    m_password = other.m_password;
    m_connectOptions = other.m_connectOptions;
    m_params = other.m_params;
}

void Connection::setParam(const QString &name, const QString &value)
{
    // Extra entries are not driver settings: the session stays open.
    m_params.insert(name, value);
}

void Connection::removeParam(const QString &name) { m_params.remove(name); }

void Connection::ensureDriver() const
{
    if (QSqlDatabase::isDriverAvailable(m_driver))
        return;
    if (m_driver == QLatin1String(OracleDriver))
        throw DbError(QStringLiteral(
            "O driver de banco de dados QOCI (Oracle) não está disponível: instale o plug-in Qt SQL "
            "para Oracle (qsqloci, compilado com o Oracle Instant Client) na pasta sqldrivers dos "
            "plug-ins do Qt, ou configure NEOGRID_DB_DRIVER=postgresql."));
    if (m_driver == QLatin1String(PostgreSqlDriver))
        throw DbError(QStringLiteral(
            "O driver de banco de dados QPSQL (PostgreSQL) não está disponível: instale o pacote "
            "libqt6sql6-psql."));
    throw DbError(QStringLiteral("O driver de banco de dados %1 não está disponível.").arg(m_driver));
}

QSqlDatabase Connection::sqlDatabase() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Connection::isOpen() const
{
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    return sqlDatabase().isOpen();
}

bool Connection::isBroken() const
{
    if (!isOpen() || dialect() != Dialect::PostgreSQL)
        return false;
    return postgres::connectionBroken(sqlDatabase().driver()->handle());
}

const Statement SessionPing = {"SELECT 1 FROM DUAL", "select 1"};

bool Connection::serverAnswers()
{
    // Qt's PostgreSQL driver calls itself closed once libpq found the
    // session gone.
    if (!isOpen() || isBroken()) {
        const QSqlError error = sqlDatabase().lastError();
        m_lossText = error.isValid() ? serverMessage(error) : QString();
        return false;
    }
    QSqlQuery q(sqlDatabase());
    q.setForwardOnly(true);
    if (q.exec(SessionPing.text(dialect())) && q.next())
        return true;
    // PostgreSQL refuses every statement of a transaction that failed
    // before, the ping too (SQLSTATE 25P02): the session lives. Anything
    // else, the server's last word on a session it ended among them, means
    // it is gone.
    if (dialect() == Dialect::PostgreSQL && isOpen() && !isBroken()
        && q.lastError().nativeErrorCode() == QLatin1String("25P02"))
        return true;
    m_lossText = serverMessage(q.lastError());
    return false;
}

bool Connection::checkSession()
{
    if (m_lost || !m_opened)
        return false;
    if (serverAnswers())
        return true;
    m_lost = true;
    return false;
}

bool Connection::restoreSession()
{
    if (!m_lost)
        return false;
    // The server's side is gone already. The queries keep their rows; a
    // transaction of the old session ended with it.
    if (inTransaction()) {
        endTransaction();
        emit transactionRolledBack();
    }
    if (QSqlDatabase::contains(m_connectionName))
        sqlDatabase().close();
    m_tables.clear();
    // The preparation's statements use the new session as any other.
    m_lost = false;
    m_restoring = true;
    const QString lossText = m_lossText;
    // Half prepared is not a session: the next use starts over.
    const auto giveUp = [&] {
        m_restoring = false;
        m_lost = true;
        m_lossText = lossText;
        if (QSqlDatabase::contains(m_connectionName))
            sqlDatabase().close();
    };
    try {
        open();
    } catch (const DbError &e) {
        giveUp();
        // One message that says what happened and what to do, with why the
        // session went and why no new one came as the detail, each on one
        // line (libpq writes its reason over indented lines, in English).
        QString text = QStringLiteral("A conexão com o banco de dados foi perdida e não foi possível conectar de novo. "
                                      "Verifique se o servidor de banco de dados está no ar e se esta estação o "
                                      "alcança; a próxima ação tenta conectar outra vez.\r");
        if (!lossText.isEmpty())
            text += QStringLiteral("\rMensagem do servidor: %1").arg(lossText.simplified());
        text += QStringLiteral("\rMensagem do driver: %1").arg(e.message().simplified());
        throw DbError(text);
    } catch (...) {
        giveUp();
        throw;
    }
    m_restoring = false;
    if (afterReconnect)
        afterReconnect(*this);
    return true;
}

void Connection::requireSession()
{
    // A session the driver found gone on its own is replaced too.
    if (m_opened && !m_lost && !isOpen())
        m_lost = true;
    if (m_lost) {
        // Work begun on the lost session (a generation, a transaction not
        // yet ended) fails as a whole rather than go on in a new session,
        // where a transaction's later statements would commit one by one.
        if (m_sameSession > 0 || inTransaction())
            throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida."));
        restoreSession();
    }
    if (!isOpen())
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
}

void Connection::raiseFailure(const QString &serverText, const QString &where)
{
    // Only the failure that finds the loss says so; a use of the lost
    // session before it is replaced fails as any other statement.
    if (!m_lost && m_opened && !serverAnswers()) {
        m_lost = true;
        m_lossText = serverText;
        SessionLost lost(serverText);
        lost.addContext(where);
        throw lost;
    }
    DbError error(serverText);
    error.addContext(where);
    throw error;
}

std::unique_ptr<QSqlQuery> Connection::execute(const QString &text, const QVariantList &values, bool forwardOnly)
{
    requireSession();
    auto q = std::make_unique<QSqlQuery>(sqlDatabase());
    q->setForwardOnly(forwardOnly);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (values.isEmpty()) {
        // Statements without parameters run as they are (PostgreSQL cannot
        // prepare every kind of statement).
        ok = q->exec(text);
    } else {
        if (!q->prepare(text))
            raiseFailure(serverMessage(q->lastError()));
        for (const QVariant &v : values)
            addBindValue(*q, v);
        ok = q->exec();
    }
    if (!ok) {
        const QString failure = serverMessage(q->lastError());
        // Inside a transaction the server now refuses every statement but
        // the rollback, also the DEALLOCATE of this one's prepared statement
        // that releasing it sends: it is released when the transaction ends.
        if (inTransaction())
            m_failedInTransaction.push_back(std::move(q));
        raiseFailure(failure);
    }
    return q;
}

void Connection::open()
{
    if (isOpen())
        return;
    ensureDriver();
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(m_driver, m_connectionName);

    // An empty database setting must not fall back to a client default.
    if (m_database.trimmed().isEmpty())
        throw DbError(QStringLiteral("Banco de dados não informado (SERVER NAME)."));
    if (dialect() == Dialect::PostgreSQL) {
        // Qt's driver builds the libpq text itself: hand it host, port and
        // database, and every other keyword as a connect option.
        QStringList options;
        db.setHostName(QString());
        db.setPort(-1);
        db.setDatabaseName(QString());
        // Where and as whom the module connects is its own settings' word
        // (the server, the database, the host's login), never an option's.
        const auto ownSetting = [](const QString &key) {
            static const QStringList own{QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),
                                         QStringLiteral("dbname"), QStringLiteral("user"), QStringLiteral("password")};
            return own.contains(key);
        };
        QStringList keys;
        for (const auto &[key, value] : parseConnInfo(m_database)) {
            keys << key;
            if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
                db.setHostName(value);
            else if (key == QLatin1String("port"))
                db.setPort(value.toInt());
            else if (key == QLatin1String("dbname"))
                db.setDatabaseName(value);
            else if (!ownSetting(key))
                options << key + QLatin1Char('=') + quoteConnValue(value);
        }
        // Defaults of the deployment for what the text leaves unsaid.
        for (const QString &option : m_connectOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = option.section(QLatin1Char('='), 0, 0).trimmed();
            if (!key.isEmpty() && !keys.contains(key) && !ownSetting(key))
                options << key + QLatin1Char('=') + quoteConnValue(option.section(QLatin1Char('='), 1).trimmed());
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        db.setDatabaseName(m_database);
        db.setConnectOptions(m_connectOptions);
    }
    db.setUserName(m_user);
    db.setPassword(m_password);

    if (!db.open()) {
        const QString msg = serverMessage(db.lastError());
        db.setPassword(QString());
        throw DbError(msg.isEmpty() ? QStringLiteral("Não foi possível conectar ao banco de dados.") : msg);
    }
    // The driver keeps what it needs; the settings object does not hold the
    // password longer than the connect.
    db.setPassword(QString());
    m_opened = true;
    m_lost = false; // a new session, whoever asked for it
    m_lossText.clear();
    endTransaction();
    m_tables.clear();
    if (dialect() == Dialect::PostgreSQL) {
        QMutexLocker lock(&m_cancelMutex);
        m_cancel = postgres::canceller(db.driver()->handle());
    }
    if (afterConnect)
        afterConnect(*this);
}

bool Connection::requestCancel()
{
    QMutexLocker lock(&m_cancelMutex);
    return m_cancel && m_cancel();
}

std::function<bool()> Connection::cancelRequest()
{
    QMutexLocker lock(&m_cancelMutex);
    return m_cancel;
}

void Connection::close()
{
    {
        QMutexLocker lock(&m_cancelMutex);
        m_cancel = {};
    }
    const bool opened = m_opened;
    m_opened = false;
    m_lost = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = sqlDatabase();
    if (!db.isOpen() && !opened)
        return;
    emit aboutToClose();
    m_failedInTransaction.clear();
    if (inTransaction()) {
        endTransaction();
        emit transactionRolledBack();
    }
    db.close();
    m_tables.clear();
}

void Connection::startTransaction()
{
    requireSession();
    if (inTransaction())
        throw DbError(QStringLiteral("Já existe uma transação ativa nesta conexão."));
    QSqlDatabase db = sqlDatabase();
    if (!db.transaction())
        raiseFailure(serverMessage(db.lastError()), QStringLiteral("BEGIN"));
    m_transactionDepth = 1;
    m_rollbackOnly = false;
    ++m_transactionSerial;
}

void Connection::joinTransaction()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("Não há transação ativa nesta conexão."));
    ++m_transactionDepth;
}

void Connection::leaveTransaction(bool succeeded)
{
    if (m_transactionDepth <= 1)
        return; // the outermost level ends by commit() or rollback()
    --m_transactionDepth;
    if (!succeeded)
        m_rollbackOnly = true;
}

void Connection::endTransaction()
{
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    m_failedInTransaction.clear();
}

void Connection::commit()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("Não há transação ativa nesta conexão."));
    if (m_transactionDepth > 1)
        throw DbError(QStringLiteral("Uma transação interna ainda está aberta: só a externa pode ser confirmada."));
    if (m_rollbackOnly) {
        // Committing what is left would keep half of the work.
        rollback();
        throw DbError(QStringLiteral("A transação foi desfeita porque uma parte dela falhou."));
    }
    QSqlDatabase db = sqlDatabase();
    const bool ok = db.commit();
    endTransaction();
    if (!ok) {
        // A failed commit leaves nothing of the transaction on the server;
        // the failure is classified as any statement's (a session the
        // server ended is a lost session here too).
        emit transactionRolledBack();
        raiseFailure(serverMessage(db.lastError()), QStringLiteral("COMMIT"));
    }
    emit transactionCommitted();
}

void Connection::rollback()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("Não há transação ativa nesta conexão."));
    QSqlDatabase db = sqlDatabase();
    const bool ok = db.rollback();
    endTransaction();
    emit transactionRolledBack();
    if (!ok)
        raiseFailure(serverMessage(db.lastError()), QStringLiteral("ROLLBACK"));
}

namespace catalog {

// The catalog statements, Oracle first. Both are asked by owner (null: the
// session's own schema, or PostgreSQL's search path) and name, in capitals
// as Oracle keeps them; PostgreSQL resolves them as SQL would (regclass,
// which folds unquoted names to its small letters). Qt's Oracle driver binds
// text as national characters, and a dictionary column compared with
// NVARCHAR2 is converted row by row, past its index, so the names are cast
// to VARCHAR2 first. Both give the same columns: the column's
// number and name, the table's object number (PostgreSQL's oid; Oracle
// has none to give), schema and name as stored, and the column's declared
// type: Oracle's DATA_TYPE, DATA_PRECISION, DATA_SCALE and CHAR_LENGTH;
// on PostgreSQL the type's oid and modifier in the first two, which its
// result description reads the same way.
const Statement TableColumns = {
    "SELECT column_id, column_name, 0 table_id, owner, table_name, data_type, data_precision, data_scale, "
    "char_length, data_length, char_used FROM all_tab_columns WHERE owner = NVL(CAST(? AS VARCHAR2(128)), USER) "
    "AND table_name = CAST(? AS VARCHAR2(128)) ORDER BY column_id",
    "select a.attnum::int4 column_id, a.attname::text column_name, c.oid::int8 table_id, "
    "n.nspname::text owner, c.relname::text table_name, a.atttypid::int8 data_type, "
    "a.atttypmod::int4 data_precision, null::int4 data_scale, null::int4 char_length, "
    "null::int4 data_length, null::text char_used "
    "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
    "join pg_attribute a on a.attrelid = c.oid "
    "where c.oid = cast(coalesce(cast(? as text) || '.', '') || cast(? as text) as regclass) "
    "and a.attnum > 0 and not a.attisdropped "
    "order by a.attnum"};

const Statement PrimaryKeyColumns = {
    "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols "
    "WHERE cons.constraint_type = 'P' AND cons.owner = cols.owner "
    "AND cons.constraint_name = cols.constraint_name "
    "AND cons.owner = NVL(CAST(? AS VARCHAR2(128)), USER) AND cons.table_name = CAST(? AS VARCHAR2(128)) "
    "ORDER BY cols.position",
    "select a.attname::text column_name from pg_index i "
    "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
    "where i.indrelid = cast(coalesce(cast(? as text) || '.', '') || cast(? as text) as regclass) "
    "and i.indisprimary "
    "order by array_position(i.indkey::int2[], a.attnum)"};

} // namespace catalog

const TableInfo &Connection::tableInfo(const QString &table)
{
    const QString key = table.trimmed().toUpper();
    auto cached = m_tables.constFind(key);
    if (cached != m_tables.constEnd())
        return *cached;
    requireSession();

    const Dialect d = dialect();
    const auto [owner, name] = splitTable(table);
    auto run = [&](const Statement &statement) {
        auto q = std::make_unique<QSqlQuery>(sqlDatabase());
        q->prepare(statement.text(d));
        q->addBindValue(owner.isEmpty() ? compat::nullOf(QMetaType::QString) : QVariant(owner));
        q->addBindValue(name);
        if (!q->exec())
            raiseFailure(serverMessage(q->lastError()));
        return q;
    };

    TableInfo info;
    info.schema = owner;
    info.name = name;
    auto columns = run(catalog::TableColumns);
    while (columns->next()) {
        ColumnInfo column;
        column.number = columns->value(0).toInt();
        column.name = columns->value(1).toString();
        if (d == Dialect::PostgreSQL) {
            info.id = quint32(columns->value(2).toLongLong());
            info.schema = columns->value(3).toString();
            info.name = columns->value(4).toString();
            const uint typeOid = uint(columns->value(5).toLongLong());
            const int typmod = columns->value(6).toInt();
            column.type = mapPostgresType(typeOid, typmod);
            // The declared limits, which PostgreSQL keeps in the type
            // modifier: a varchar's or char's length, a numeric's precision
            // and scale.
            if ((typeOid == 1042 || typeOid == 1043) && typmod > 4)
                column.length = typmod - 4;
            if (typeOid == 1700 && typmod >= 4) {
                column.precision = ((typmod - 4) >> 16) & 0xffff;
                column.scale = (typmod - 4) & 0xffff;
            }
        } else {
            column.typeName = columns->value(5).toString();
            column.precision = columns->value(6).toInt();
            column.scale = isNull(columns->value(7)) ? ColumnInfo::NoScale : columns->value(7).toInt();
            column.length = columns->value(8).toInt();
            // CHAR_USED is B or C for a text column: DATA_LENGTH is then its
            // limit in bytes, which an AL32UTF8 server reaches before the
            // characters when they carry accents.
            if (!isNull(columns->value(10)))
                column.byteLength = columns->value(9).toInt();
            column.type = mapOracleCatalogType(column);
        }
        info.columns.append(column);
    }
    auto keys = run(catalog::PrimaryKeyColumns);
    while (keys->next())
        if (const ColumnInfo *c = info.columnNamed(keys->value(0).toString()))
            info.primaryKey.append(c->number);
    return *m_tables.insert(key, info);
}

QList<ResultColumn> Connection::describeResult(const QSqlQuery &query, const QString &table)
{
    if (dialect() == Dialect::PostgreSQL)
        if (std::optional<QList<ResultColumn>> columns = postgres::describeResult(query))
            return *columns;
    const TableInfo *info = table.isEmpty() ? nullptr : &tableInfo(table);
    QList<ResultColumn> columns;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        columns.append(describeField(record.field(i), dialect(), info));
    return columns;
}

} // namespace db
