#pragma once

#include "db/OracleTypes.h"

#include <QDateTime>
#include <QHash>
#include <QRecursiveMutex>
#include <QList>
#include <QSqlField>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

// Qt's Oracle driver (QOCI), replayed: a Qt SQL driver registered under its
// own name that answers the module's data layer exactly as QOCI would, so
// that the layer's Oracle path runs for real without an Oracle client. It
// reports QOCI's features, so Qt's own QSqlResult rewrites every '?' into a
// numbered name (":0", ":1", ...) before the driver sees a statement; it
// describes scripted result columns and hands over their values in QOCI's
// forms; and it records every statement it receives with the values bound
// to it and the Oracle type each would be bound as.
//
// What QOCI does is taken from Qt's source (qsql_oci.cpp of Qt 6.4 and of
// Qt 6.8 on); each function below names the function of that file it
// follows.
//
// It is as strict as the server: it refuses a statement with a parameter
// left unbound (ORA-01008), a text Oracle would not read (support/OracleSql),
// and a bind that does not fit the column it feeds in a table defined with
// defineTable (a byte array into a CLOB, text over 4 000 bytes into a CLOB,
// text into a DATE, ...), a query that converts a CLOB of its rows into
// more than SQL's 4 000 bytes of VARCHAR2 (TO_CHAR: ORA-22835,
// DBMS_LOB.SUBSTR: ORA-06502); a write reports the row count it is given. And it
// keeps QOCI's transaction flag per result: a result takes the driver's flag
// when it is made, and a statement run with the flag clear commits on
// success, inside an open transaction too, which ends that transaction. It
// begins a transaction as QOCI does: QOCIDriver::beginTransaction calls
// OCITransStart with OCI_TRANS_READWRITE, which by Oracle's documentation
// starts a read/write transaction, so that a SET TRANSACTION after it is not
// the first statement of its transaction (ORA-01453). The session's
// isolation level (ALTER SESSION SET ISOLATION_LEVEL) is the level of each
// transaction begun after it; statements of a serializable or read-only
// transaction read one state of the database, any other statement the state
// at its own start (Call::snapshot). Like QOCI it offers no cancel of a
// running statement (hasFeature(CancelQuery) is false) and its handle is the
// environment's, not the service context's.
class QSqlDriver;

namespace ocireplay {

inline constexpr const char *DriverName = "QOCI_REPLAY";

// The two generations of QOCI: up to Qt 6.7 a result field carries the
// column's Oracle type code (QSqlField::setSqlType); from Qt 6.8 on it does
// not. The environment variable NEOGRID_OCI_REPLAY_GENERATION set to
// "without-type-code" replays the newer one.
enum class Generation { WithTypeCode, WithoutTypeCode };

// Registers the driver with Qt (once per process).
void registerDriver();

// A result column as Oracle describes it to its client: name, type code
// (OCI_ATTR_DATA_TYPE), precision and scale (NUMBER, FLOAT), length
// (OCI_ATTR_CHAR_SIZE) and whether it may be null; and, for a table's
// column, whether its length counts characters (VARCHAR2(n CHAR)) or
// bytes (VARCHAR2(n), Oracle's default BYTE semantics) of an AL32UTF8
// database.
struct Column
{
    QString name;
    int type = db::oci::Char;
    int precision = 0;
    int scale = 0;
    int charSize = 0;
    bool nullable = true;
    bool charSemantics = false;

    // NUMBER(p,s); NUMBER(p) is number(name, p, 0); NUMBER without
    // precision (also every computed number) is number(name).
    static Column number(const QString &name, int precision = 0, int scale = db::oci::NoScale);
    // FLOAT(b), b in binary digits (FLOAT alone is FLOAT(126)).
    static Column floating(const QString &name, int binaryPrecision = 126);
    static Column varchar2(const QString &name, int length);
    static Column fixedChar(const QString &name, int length);
    static Column date(const QString &name);
    static Column clob(const QString &name);  // CLOB and NCLOB describe alike
    static Column longText(const QString &name);
    static Column blob(const QString &name);
    // BINARY_FLOAT and BINARY_DOUBLE.
    static Column binaryFloat(const QString &name);
    static Column binaryDouble(const QString &name);
    // INTERVAL DAY(leading) TO SECOND(fractional), INTERVAL YEAR(leading)
    // TO MONTH; a cell is the server's text ("+01 02:03:04.500000").
    static Column intervalDayToSecond(const QString &name, int leading = 2, int fractional = 6);
    static Column intervalYearToMonth(const QString &name, int leading = 2);
    Column required() const;
    // The same text column declared with CHAR semantics.
    Column inCharacters() const;
    // What Oracle's catalog says of its size: DATA_LENGTH (for a text, the
    // bytes it holds: its length, or up to four bytes a character within
    // 4 000, 2 000 for CHAR) and CHAR_USED ("B", "C", or empty).
    int dataLength() const;
    QString charUsed() const;
};

// The session's national-language settings that shape what QOCI hands over.
struct Session
{
    // The decimal character of NLS_NUMERIC_CHARACTERS: the server writes
    // numbers with it when the client asks for text.
    QChar decimalCharacter = QLatin1Char(',');
    // SESSIONTIMEZONE: QOCI fetches a DATE as a timestamp with time zone,
    // which Oracle fills in with the session's zone.
    int utcOffsetSeconds = -3 * 3600;
};

// The field QOCI puts into a result's record for the column
// (QOCICols::qMakeOraField with qDecodeOCIType(int, ...), then qFromOraInf;
// Qt before 6.8 stores the type code with QSqlField::setSqlType).
// Replays the high-precision policy the layer's queries use and Qt's
// default low-precision double; the integer policies are not replayed.
QSqlField describe(const Column &column, QSql::NumericalPrecisionPolicy policy, Generation generation);

// The value QOCI hands over for one cell (QOCICols::getValues, readLOBs,
// QOCIDateTime::fromOCIDateTime). A cell is given as the server holds it:
// a NUMBER as canonical decimal text ("0.5", "-12", "1234.25"), a DATE as
// the wall-clock QDateTime, text as QString, binary as QByteArray, and
// SQL null as an invalid QVariant.
QVariant fetch(const Column &column, const QVariant &cell, QSql::NumericalPrecisionPolicy policy,
               const Session &session);

// The Oracle type QOCI binds a value as (QOCIResultPrivate::bindValue):
// db::oci::Raw for a byte array, TimestampTz for a date or date-time,
// Integer for an int, VarNum for a 64-bit integer, Float for a double,
// Long for text bound with QSql::Binary and String for other text and
// anything else.
int bindType(const QVariant &value, bool binary = false);

// A transaction's isolation level (the session's sets the level of every
// transaction begun in it: ALTER SESSION SET ISOLATION_LEVEL).
enum class Isolation { ReadCommitted, Serializable };

// The level ALTER SESSION SET ISOLATION_LEVEL = ... sets; nothing for any
// other statement.
std::optional<Isolation> isolationLevelOf(const QString &statement);

// One thing that reached the driver.
struct Call
{
    enum Kind { Connect, Prepared, Direct, Begin, Commit, Rollback };
    Kind kind = Direct;
    QString text;        // the statement as the driver received it; Connect: the connect options
    QVariantList values; // bound values, in position order
    QList<bool> binary;  // per value: bound with QSql::Binary
    // QOCI's mode: the result was made outside a transaction, so the
    // statement commits when it succeeds (OCI_COMMIT_ON_SUCCESS).
    bool commitOnSuccess = true;
    // The driver had a transaction open when the statement ran.
    bool duringTransaction = false;
    // The session it came from (its connection's driver).
    const void *session = nullptr;
    // The state of the database the statement read (a change number: every
    // statement starts after another session's commit); statements of one
    // serializable or read-only transaction read that of its beginning.
    qint64 snapshot = 0;
    // The server transaction the statement ran in was serializable, or read
    // only.
    bool serializable = false;
    bool readOnly = false;
    // The statement exactly as the driver received it: `text` names the
    // markers Qt rewrote as Qt 6 does (":0", ":1", ...); Qt 5 names them
    // otherwise (compat::placeholderName).
    QString driverText;
    QList<int> bindTypes() const;
};

// What a statement answers: rows of a SELECT, the rows a write affected,
// or Oracle's error message.
struct Answer
{
    QList<Column> columns;
    QList<QVariantList> rows;
    int rowsAffected = 0;
    QString error; // e.g. "ORA-00942: table or view does not exist"

    static Answer select(const QList<Column> &columns, const QList<QVariantList> &rows = {});
    static Answer affected(int rows);
    static Answer failure(const QString &oracleMessage);
};

// The server end of the replay: the scripted answers and everything the
// driver received, shared by every connection of the process (a read on a
// thread of its own among them: each call takes the server's lock).
class Server
{
public:
    static Server &instance();

    Session session;
    // Which QOCI is replayed; kept by reset().
    Generation generation = Generation::WithTypeCode;

    // A table of the catalog: the layer's look-ups in ALL_TAB_COLUMNS and
    // ALL_CONS_COLUMNS find it (a table not defined has no rows there, as
    // on the server), and every INSERT, UPDATE and DELETE that names it has
    // its binds checked against its columns. An empty owner stands for the
    // connected user's schema.
    void defineTable(const QString &owner, const QString &table, const QList<Column> &columns,
                     const QStringList &primaryKey = {});

    // The answer of the first rule (in the order added) whose test accepts
    // the statement, once the statement passed the server's checks. A SELECT
    // that no rule answers fails with a message that names it, except the
    // catalog look-ups and the session check on DUAL, which answers one
    // row; an INSERT ... VALUES affects one row; an UPDATE, a DELETE or an
    // INSERT ... SELECT that no rule answers fails (its row count must be
    // given); any other statement (PL/SQL, SET ROLE) succeeds.
    void on(const std::function<bool(const Call &)> &matches, const Answer &answer);
    // A rule for statements whose text contains `fragment`.
    void onText(const QString &fragment, const Answer &answer);

    QList<Call> calls() const;
    // The statements alone (no connects, transaction ends).
    QList<Call> statements() const;
    // Statements that committed an open transaction as they ran (their
    // result was made before the transaction began), and writes that ran in
    // a transaction's mode with none open (their result was made inside an
    // earlier one), so that nothing commits them.
    QList<Call> committedInsideTransaction() const;
    QList<Call> leftUncommitted() const;
    // The statements the server refused before running them, with its word.
    QList<QPair<Call, QString>> refused() const;
    // The next COMMIT fails with Oracle's word (a deferred constraint:
    // "ORA-02091: transaction rolled back"); the transaction is gone with
    // it, as on the server.
    void failNextCommit(const QString &oracleMessage);
    // Drops the rules, the tables, the calls, a commit failure not yet used
    // and the session's settings.
    void reset();

    // A session's isolation level, and whether a transaction is open on the
    // server in it (begun by OCITransStart, or by a statement not yet
    // committed); the session is the connection's driver.
    Isolation sessionIsolation(const QSqlDriver *session) const;
    bool serverTransactionOpen(const QSqlDriver *session) const;

    // Used by the driver, each of whose connections is a session of its own.
    void connected(const QString &user, const void *session);
    // A connect, or a transaction's beginning or end.
    void record(const Call &call);
    // QOCI's flag of the session: its driver began a transaction.
    bool inTransaction(const void *session) const;
    // A statement of a session: the server's checks, the transaction it runs
    // in, its snapshot, the scripted answer, and the commit of
    // OCI_COMMIT_ON_SUCCESS.
    Answer run(Call &call, bool isSelect);
    // The failure of this COMMIT, if one was set (once).
    QString takeCommitFailure();
    // Held by a statement's whole run on the server.
    QRecursiveMutex &lock() const { return m_lock; }

private:
    Server();
    struct Rule
    {
        std::function<bool(const Call &)> matches;
        Answer answer;
    };
    struct Table
    {
        QString owner;
        QString name;
        QList<Column> columns;
        QStringList primaryKey;
    };
    const Table *table(const QString &owner, const QString &name) const;
    // Oracle's refusal of the statement before it runs; empty when none.
    QString refusal(const Call &call) const;
    Answer scripted(const Call &call, bool isSelect);
    QList<Rule> m_rules;
    QList<Table> m_tables;
    QList<Call> m_calls;
    QList<QPair<Call, QString>> m_refused;
    QString m_user;
    // What the server keeps of a session's transactions.
    struct SessionState
    {
        bool driverTransaction = false; // QOCI's flag: the driver began a transaction
        bool serverTransaction = false;
        bool readOnly = false;
        Isolation level = Isolation::ReadCommitted; // the session's (ALTER SESSION)
        Isolation transactionLevel = Isolation::ReadCommitted;
        qint64 snapshot = 0;
    };
    QHash<const void *, SessionState> m_sessions;
    void beginServerTransaction(SessionState &session);
    qint64 m_changeNumber = 0;
    QString m_commitFailure;
    mutable QRecursiveMutex m_lock;
};

// Whether Oracle takes the statement as a query (OCI_ATTR_STMT_TYPE is
// OCI_STMT_SELECT): it begins with SELECT or WITH after blanks and comments.
bool isSelect(const QString &statement);

} // namespace ocireplay
