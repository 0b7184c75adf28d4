#include "OciReplay.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

namespace ocireplay {

namespace oci = db::oci;

// --- columns -------------------------------------------------------------------

Column Column::number(const QString &name, int precision, int scale)
{
    // NUMBER(p) has scale 0; NUMBER alone has neither precision nor scale.
    if (precision > 0 && scale == oci::NoScale)
        scale = 0;
    return Column{name, oci::Number, precision, scale, 0, true};
}

Column Column::floating(const QString &name, int binaryPrecision)
{
    return Column{name, oci::Number, binaryPrecision, oci::NoScale, 0, true};
}

Column Column::varchar2(const QString &name, int length) { return Column{name, oci::Char, 0, 0, length, true}; }
Column Column::fixedChar(const QString &name, int length) { return Column{name, oci::FixedChar, 0, 0, length, true}; }
Column Column::date(const QString &name) { return Column{name, oci::Date, 0, 0, 0, true}; }
Column Column::clob(const QString &name) { return Column{name, oci::Clob, 0, 0, 0, true}; }
Column Column::longText(const QString &name) { return Column{name, oci::Long, 0, 0, 0, true}; }
Column Column::blob(const QString &name) { return Column{name, oci::Blob, 0, 0, 0, true}; }

Column Column::required() const
{
    Column c = *this;
    c.nullable = false;
    return c;
}

// --- what QOCI makes of a column and its values -----------------------------------

namespace {

// qsql_oci.cpp, qDecodeOCIType(int ocitype, precisionPolicy), for the type
// codes of Oracle's columns.
int decodeType(int code, QSql::NumericalPrecisionPolicy policy)
{
    switch (code) {
    case oci::Char:
    case oci::FixedChar:
    case oci::Long:
        return QMetaType::QString;
    case oci::Integer:
        return QMetaType::Int;
    case oci::Float:
    case oci::Number:
    case oci::VarNum:
    case oci::UnsignedInt:
        switch (policy) {
        case QSql::LowPrecisionInt32: return QMetaType::Int;
        case QSql::LowPrecisionInt64: return QMetaType::LongLong;
        case QSql::LowPrecisionDouble: return QMetaType::Double;
        default: return QMetaType::QString; // HighPrecision
        }
    case oci::Raw:
    case oci::LongRaw:
    case oci::Blob:
    case oci::Clob:
        return QMetaType::QByteArray;
    case oci::Date:
    case oci::Timestamp:
    case oci::TimestampTz:
    case oci::TimestampLtz:
        return QMetaType::QDateTime;
    default:
        return QMetaType::UnknownType;
    }
}

// OCI_ATTR_DATA_SIZE: 22 bytes for a NUMBER; qMakeOraField reads it only
// to tell a NUMBER without precision from an integer.
int dataSize(const Column &c)
{
    return c.type == oci::Number ? 22 : c.charSize;
}

// Oracle's text for a number when the client asks for text: the session's
// decimal character, and no zero before it.
QString serverNumberText(const QString &canonical, QChar decimalCharacter)
{
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
    static const QRegularExpression exponent(QStringLiteral("^-?[1-9](\\.[0-9]*[1-9])?E[+-][0-9]+$"));
    if (!plain.match(canonical).hasMatch() && !exponent.match(canonical).hasMatch())
        qFatal("OCI replay: a NUMBER cell must be canonical decimal text, not \"%s\"", qPrintable(canonical));
    QString text = canonical;
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    text.replace(QLatin1Char('.'), decimalCharacter);
    return text;
}

} // namespace

QSqlField describe(const Column &column, QSql::NumericalPrecisionPolicy policy)
{
    // QOCICols::qMakeOraField
    int type = decodeType(column.type, policy);
    if (type == QMetaType::Int) {
        if ((dataSize(column) == 22 && column.precision == 0 && column.scale == 0) || column.scale > 0)
            type = QMetaType::QString;
    }
    if ((column.type == oci::Float || column.type == oci::Number) && policy == QSql::LowPrecisionDouble)
        type = QMetaType::Double;
    if (column.type == oci::Number || column.type == oci::VarNum || column.type == oci::UnsignedInt
        || column.type == oci::Integer) {
        if (policy == QSql::LowPrecisionInt64)
            type = QMetaType::LongLong;
        else if (policy == QSql::LowPrecisionInt32)
            type = QMetaType::Int;
    }

    // qFromOraInf
    QSqlField f(column.name, QMetaType(type));
    f.setRequired(!column.nullable);
    if (type == QMetaType::QString && column.type != oci::Number && column.type != oci::VarNum)
        f.setLength(column.charSize);
    else
        f.setLength(column.precision == 0 ? 38 : column.precision);
    f.setPrecision(column.scale);
    f.setSqlType(column.type);
    return f;
}

QVariant fetch(const Column &column, const QVariant &cell, QSql::NumericalPrecisionPolicy policy,
               const Session &session)
{
    if (policy == QSql::LowPrecisionInt32 || policy == QSql::LowPrecisionInt64)
        qFatal("OCI replay: the integer precision policies are not replayed");
    // QOCICols::getValues: a null is a null of the field's type.
    if (!cell.isValid() || cell.isNull())
        return QVariant(describe(column, policy).metaType());
    switch (column.type) {
    case oci::Number:
    case oci::VarNum:
        // Defined as text (SQLT_STR) under high precision, as a double
        // (SQLT_FLT) under low-precision double.
        if (policy == QSql::LowPrecisionDouble)
            return cell.toString().toDouble();
        return serverNumberText(cell.toString(), session.decimalCharacter);
    case oci::FixedChar:
        // CHAR(n) comes blank-padded to its length.
        return cell.toString().leftJustified(column.charSize, QLatin1Char(' '));
    case oci::Char:
    case oci::Long:  // read piecewise as text (readPiecewise)
    case oci::Clob:  // read through its locator as UTF-16 text (readLOBs, qReadLob<QString>)
        return cell.toString();
    case oci::Raw:
    case oci::LongRaw:
    case oci::Blob:
        return cell.toByteArray();
    case oci::Date:
    case oci::Timestamp:
    case oci::TimestampTz:
    case oci::TimestampLtz: {
        // Defined as SQLT_TIMESTAMP_TZ: the wall clock with the session's
        // offset (QOCIDateTime::fromOCIDateTime).
        const QDateTime wall = cell.toDateTime();
        return QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, session.utcOffsetSeconds);
    }
    default:
        qFatal("OCI replay: no value form for type code %d", column.type);
    }
    return {};
}

int bindType(const QVariant &value)
{
    // QOCIResultPrivate::bindValue switches on the value's type.
    switch (value.metaType().id()) {
    case QMetaType::QByteArray: return oci::Raw;
    case QMetaType::QTime:
    case QMetaType::QDate:
    case QMetaType::QDateTime: return oci::TimestampTz;
    case QMetaType::Int: return oci::Integer;
    case QMetaType::UInt: return oci::UnsignedInt;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return oci::VarNum;
    case QMetaType::Double: return oci::Float;
    default: return oci::String; // a QString, and anything else as its text
    }
}

QList<int> Call::bindTypes() const
{
    QList<int> types;
    for (const QVariant &v : values)
        types << bindType(v);
    return types;
}

bool isSelect(const QString &statement)
{
    static const QRegularExpression leading(QStringLiteral("^(\\s+|--[^\\n]*\\n?|/\\*.*?\\*/)*"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString rest = statement.mid(leading.match(statement).capturedLength()).toLower();
    static const QRegularExpression first(QStringLiteral("^(select|with)\\b"));
    return first.match(rest).hasMatch();
}

// --- answers ---------------------------------------------------------------------------

Answer Answer::select(const QList<Column> &columns, const QList<QVariantList> &rows)
{
    Answer a;
    a.columns = columns;
    a.rows = rows;
    a.rowsAffected = 0;
    return a;
}

Answer Answer::affected(int rows)
{
    Answer a;
    a.rowsAffected = rows;
    return a;
}

Answer Answer::failure(const QString &oracleMessage)
{
    Answer a;
    a.error = oracleMessage;
    return a;
}

Server &Server::instance()
{
    static Server server;
    return server;
}

void Server::on(const std::function<bool(const Call &)> &matches, const Answer &answer)
{
    m_rules.append(Rule{matches, answer});
}

void Server::onText(const QString &fragment, const Answer &answer)
{
    on([fragment](const Call &c) { return c.text.contains(fragment); }, answer);
}

QList<Call> Server::statements() const
{
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.kind == Call::Prepared || c.kind == Call::Direct)
            out << c;
    return out;
}

void Server::reset()
{
    m_rules.clear();
    m_calls.clear();
    session = Session();
}

Answer Server::answer(const Call &call, bool select) const
{
    for (const Rule &r : m_rules)
        if (r.matches(call))
            return r.answer;
    // DUAL is always there: the session check answers unless a rule says
    // otherwise.
    if (call.text == QLatin1String("SELECT 1 FROM DUAL"))
        return Answer::select({Column::number(QStringLiteral("1"))}, {{QStringLiteral("1")}});
    if (select)
        return Answer::failure(QStringLiteral("OCI replay: no answer scripted for \"%1\"").arg(call.text));
    return Answer::affected(1);
}

// --- the driver ----------------------------------------------------------------------------

namespace {

class ReplayResult : public QSqlResult
{
public:
    explicit ReplayResult(const QSqlDriver *driver) : QSqlResult(driver) {}

protected:
    // QOCIResult::prepare hands the text to OCIStmtPrepare, which does not
    // parse it: errors come at execution.
    bool prepare(const QString &statement) override
    {
        m_statement = statement;
        return true;
    }

    bool exec() override { return run(Call::Prepared, boundValues()); }

    // QOCIResult::reset: prepare and execute, with nothing bound.
    bool reset(const QString &statement) override
    {
        m_statement = statement;
        return run(Call::Direct, {});
    }

    QVariant data(int i) override { return m_rows.value(at()).value(i); }
    bool isNull(int i) override
    {
        const QVariant v = m_rows.value(at()).value(i);
        return !v.isValid() || v.isNull();
    }
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    int size() override { return -1; } // QOCIResult::size: QOCI never knows a result's size
    int numRowsAffected() override { return m_rowsAffected; }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        if (!isActive() || !isSelect())
            return r;
        for (const QSqlField &f : m_fields)
            r.append(f);
        return r;
    }

private:
    bool run(Call::Kind kind, const QVariantList &values)
    {
        Server &server = Server::instance();
        Call call{kind, m_statement, values};
        server.record(call);
        const bool select = ocireplay::isSelect(m_statement);
        const Answer answer = server.answer(call, select);
        m_fields.clear();
        m_rows.clear();
        m_rowsAffected = 0;
        if (!answer.error.isEmpty()) {
            // qMakeError: the driver's own text, Oracle's message, its number.
            const QString number = answer.error.startsWith(QLatin1String("ORA-"))
                ? QString::number(answer.error.mid(4, 5).toInt()) : QString();
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"), answer.error,
                                   QSqlError::StatementError, number));
            return false;
        }
        const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
        if (select) {
            for (const Column &c : answer.columns)
                m_fields << describe(c, policy);
            for (const QVariantList &row : answer.rows) {
                QVariantList values;
                for (int i = 0; i < answer.columns.size(); ++i)
                    values << ocireplay::fetch(answer.columns.at(i), row.value(i), policy, server.session);
                m_rows << values;
            }
        } else {
            m_rowsAffected = answer.rowsAffected;
        }
        setSelect(select);
        setAt(QSql::BeforeFirstRow);
        setActive(true);
        return true;
    }

    QString m_statement;
    QList<QSqlField> m_fields;
    QList<QVariantList> m_rows;
    int m_rowsAffected = 0;
};

class ReplayDriver : public QSqlDriver
{
public:
    // QOCIDriver::hasFeature (a server of version 9 or later).
    bool hasFeature(DriverFeature f) const override
    {
        switch (f) {
        case Transactions:
        case LastInsertId:
        case BLOB:
        case PreparedQueries:
        case NamedPlaceholders:
        case BatchOperations:
        case LowPrecisionNumbers:
        case Unicode:
            return true;
        default: // QuerySize, PositionalPlaceholders, SimpleLocking, ...
            return false;
        }
    }

    bool open(const QString &, const QString &, const QString &, const QString &, int,
              const QString &options) override
    {
        // The password is not recorded: nothing of it may reach a log.
        Server::instance().record(Call{Call::Connect, options, {}});
        setOpen(true);
        setOpenError(false);
        return true;
    }

    void close() override { setOpen(false); }

    QSqlResult *createResult() const override { return new ReplayResult(this); }

    bool beginTransaction() override { return end(Call::Begin); }
    bool commitTransaction() override { return end(Call::Commit); }
    bool rollbackTransaction() override { return end(Call::Rollback); }

private:
    bool end(Call::Kind kind)
    {
        Server::instance().record(Call{kind, QString(), {}});
        return true;
    }
};

} // namespace

void registerDriver()
{
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QLatin1String(DriverName), new QSqlDriverCreator<ReplayDriver>);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ocireplay
