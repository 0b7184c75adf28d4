#pragma once

#include "db/OracleTypes.h"

#include <QDateTime>
#include <QList>
#include <QSqlField>
#include <QString>
#include <QVariant>

#include <functional>

// Qt's Oracle driver (QOCI), replayed: a Qt SQL driver registered under its
// own name that answers the module's data layer exactly as QOCI would, so
// that the layer's Oracle path runs for real without an Oracle client. It
// reports QOCI's features, so Qt's own QSqlResult rewrites every '?' into a
// numbered name (":0", ":1", ...) before the driver sees a statement; it
// describes scripted result columns and hands over their values in QOCI's
// forms; and it records every statement it receives with the values bound
// to it and the Oracle type each would be bound as.
//
// What QOCI does is taken from Qt's source (qsql_oci.cpp of Qt 6.4); each
// function below names the function of that file it follows.
namespace ocireplay {

inline constexpr const char *DriverName = "QOCI_REPLAY";

// Registers the driver with Qt (once per process).
void registerDriver();

// A result column as Oracle describes it to its client: name, type code
// (OCI_ATTR_DATA_TYPE), precision and scale (NUMBER, FLOAT), length in
// characters (OCI_ATTR_CHAR_SIZE) and whether it may be null.
struct Column
{
    QString name;
    int type = db::oci::Char;
    int precision = 0;
    int scale = 0;
    int charSize = 0;
    bool nullable = true;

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
    Column required() const;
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
QSqlField describe(const Column &column, QSql::NumericalPrecisionPolicy policy);

// The value QOCI hands over for one cell (QOCICols::getValues, readLOBs,
// QOCIDateTime::fromOCIDateTime). A cell is given as the server holds it:
// a NUMBER as canonical decimal text ("0.5", "-12", "1234.25"), a DATE as
// the wall-clock QDateTime, text as QString, binary as QByteArray, and
// SQL null as an invalid QVariant.
QVariant fetch(const Column &column, const QVariant &cell, QSql::NumericalPrecisionPolicy policy,
               const Session &session);

// The Oracle type QOCI binds a value as (QOCIResultPrivate::bindValue):
// db::oci::Raw for a byte array, TimestampTz for a date or date-time,
// Integer for an int, VarNum for a 64-bit integer, Float for a double and
// String for text and anything else.
int bindType(const QVariant &value);

// One thing that reached the driver.
struct Call
{
    enum Kind { Connect, Prepared, Direct, Begin, Commit, Rollback };
    Kind kind = Direct;
    QString text;        // the statement as the driver received it; Connect: the connect options
    QVariantList values; // bound values, in position order
    QList<int> bindTypes() const;
};

// What a statement answers: rows of a SELECT, the rows a write affected,
// or Oracle's error message.
struct Answer
{
    QList<Column> columns;
    QList<QVariantList> rows;
    int rowsAffected = 1;
    QString error; // e.g. "ORA-00942: table or view does not exist"

    static Answer select(const QList<Column> &columns, const QList<QVariantList> &rows = {});
    static Answer affected(int rows);
    static Answer failure(const QString &oracleMessage);
};

// The server end of the replay: the scripted answers and everything the
// driver received, shared by every connection of the process.
class Server
{
public:
    static Server &instance();

    Session session;

    // The answer of the first rule (in the order added) whose test accepts
    // the statement. A SELECT that no rule answers fails with a message
    // that names it, except the session check on DUAL, which answers one
    // row; any other statement succeeds affecting one row.
    void on(const std::function<bool(const Call &)> &matches, const Answer &answer);
    // A rule for statements whose text contains `fragment`.
    void onText(const QString &fragment, const Answer &answer);

    const QList<Call> &calls() const { return m_calls; }
    // The statements alone (no connects, transaction ends).
    QList<Call> statements() const;
    // Drops the rules, the calls and the session's settings.
    void reset();

    // Used by the driver.
    void record(const Call &call) { m_calls.append(call); }
    Answer answer(const Call &call, bool isSelect) const;

private:
    struct Rule
    {
        std::function<bool(const Call &)> matches;
        Answer answer;
    };
    QList<Rule> m_rules;
    QList<Call> m_calls;
};

// Whether Oracle takes the statement as a query (OCI_ATTR_STMT_TYPE is
// OCI_STMT_SELECT): it begins with SELECT or WITH after blanks and comments.
bool isSelect(const QString &statement);

} // namespace ocireplay
