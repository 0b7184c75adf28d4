#include "OciReplay.h"

#include "OracleSql.h"

#include "QtCompat.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <optional>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

// The OCI handles QOCI hands out as its drivers' and results' handle(), as
// opaque pointers of those names.
struct OCIEnv;
struct OCIStmt;
Q_DECLARE_OPAQUE_POINTER(OCIEnv *)
Q_DECLARE_METATYPE(OCIEnv *)
Q_DECLARE_OPAQUE_POINTER(OCIStmt *)
Q_DECLARE_METATYPE(OCIStmt *)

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
Column Column::binaryFloat(const QString &name) { return Column{name, oci::BinaryFloat, 0, 0, 0, true}; }
Column Column::binaryDouble(const QString &name) { return Column{name, oci::BinaryDouble, 0, 0, 0, true}; }

Column Column::intervalDayToSecond(const QString &name, int leading, int fractional)
{
    // OCI_ATTR_PRECISION is the leading field's precision, OCI_ATTR_SCALE
    // the fractional seconds'.
    return Column{name, oci::IntervalDS, leading, fractional, 0, true};
}

Column Column::intervalYearToMonth(const QString &name, int leading)
{
    return Column{name, oci::IntervalYM, leading, 0, 0, true};
}

Column Column::required() const
{
    Column c = *this;
    c.nullable = false;
    return c;
}

Column Column::inCharacters() const
{
    Column c = *this;
    c.charSemantics = true;
    return c;
}

int Column::dataLength() const
{
    switch (type) {
    case oci::Char:
        return charSemantics ? qMin(4 * charSize, 4000) : charSize;
    case oci::FixedChar:
        return charSemantics ? qMin(4 * charSize, 2000) : charSize;
    case oci::Number: return 22;
    case oci::Date: return 7;
    case oci::Clob:
    case oci::Blob: return 4000;
    default: return 0;
    }
}

QString Column::charUsed() const
{
    if (type != oci::Char && type != oci::FixedChar)
        return {};
    return charSemantics ? QStringLiteral("C") : QStringLiteral("B");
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
    case oci::IntervalYM:
    case oci::IntervalDS:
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
    default: // BINARY_FLOAT and BINARY_DOUBLE among them: "unknown OCI datatype"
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

QSqlField describe(const Column &column, QSql::NumericalPrecisionPolicy policy, Generation generation)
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
    QSqlField f = compat::fieldOf(column.name, type);
    f.setRequired(!column.nullable);
    if (type == QMetaType::QString && column.type != oci::Number && column.type != oci::VarNum)
        f.setLength(column.charSize);
    else
        f.setLength(column.precision == 0 ? 38 : column.precision);
    f.setPrecision(column.scale);
    if (generation == Generation::WithTypeCode)
        compat::setSqlTypeCode(f, column.type);
    return f;
}

QVariant fetch(const Column &column, const QVariant &cell, QSql::NumericalPrecisionPolicy policy,
               const Session &session)
{
    if (policy == QSql::LowPrecisionInt32 || policy == QSql::LowPrecisionInt64)
        qFatal("OCI replay: the integer precision policies are not replayed");
    // QOCICols::getValues: a null is a null of the field's type.
    if (!cell.isValid() || cell.isNull())
        return compat::nullOf(compat::typeId(describe(column, policy, Generation::WithoutTypeCode)));
    switch (column.type) {
    case oci::Number:
    case oci::VarNum: {
        // Defined as text (SQLT_STR) under high precision, as a double
        // (SQLT_FLT) under low-precision double.
        if (policy == QSql::LowPrecisionDouble)
            return cell.toString().toDouble();
        // QOCICols sizes the text buffer by the precision: (p + 1) UTF-16
        // units, doubled, and one more, the terminator's. What does not fit
        // is cut (ORA-01406), which the driver does not look at.
        const QString text = serverNumberText(cell.toString(), session.decimalCharacter);
        const int p = column.precision > 0 ? column.precision : 38;
        return text.left(2 * p + 2);
    }
    case oci::BinaryFloat:
    case oci::BinaryDouble:
        // A field without a type: getValues has no case for it, so the
        // value stays the invalid QVariant the row was made with.
        return QVariant();
    case oci::IntervalYM:
    case oci::IntervalDS:
        // Defined as text (SQLT_STR, 50 bytes): the server's own form.
        return cell.toString();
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

int bindType(const QVariant &value, bool binary)
{
    // QOCIResultPrivate::bindValue switches on the value's type.
    switch (compat::typeId(value)) {
    case QMetaType::QString: return binary ? oci::Long : oci::String;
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
    for (int i = 0; i < values.size(); ++i)
        types << bindType(values.at(i), binary.value(i));
    return types;
}

namespace {

// SET TRANSACTION ..., after blanks.
bool setTransaction(const QString &statement)
{
    static const QRegularExpression form(QStringLiteral("^\\s*SET\\s+TRANSACTION\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(statement).hasMatch();
}

} // namespace

std::optional<Isolation> isolationLevelOf(const QString &statement)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*ALTER\\s+SESSION\\s+SET\\s+ISOLATION_LEVEL\\s*=\\s*(SERIALIZABLE|READ\\s+COMMITTED)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(statement);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toUpper() == QLatin1String("SERIALIZABLE") ? Isolation::Serializable
                                                                     : Isolation::ReadCommitted;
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

Server::Server()
{
    if (qgetenv("NEOGRID_OCI_REPLAY_GENERATION") == "without-type-code")
        generation = Generation::WithoutTypeCode;
}

Server &Server::instance()
{
    static Server server;
    return server;
}

void Server::defineTable(const QString &owner, const QString &table, const QList<Column> &columns,
                         const QStringList &primaryKey)
{
    const QMutexLocker guard(&m_lock);
    m_tables.append(Table{owner.toUpper(), table.toUpper(), columns, primaryKey});
}

const Server::Table *Server::table(const QString &owner, const QString &name) const
{
    const QString o = owner.isEmpty() ? m_user : owner;
    for (const Table &t : m_tables)
        if ((t.owner.isEmpty() ? m_user : t.owner) == o && t.name == name)
            return &t;
    return nullptr;
}

void Server::on(const std::function<bool(const Call &)> &matches, const Answer &answer)
{
    const QMutexLocker guard(&m_lock);
    m_rules.append(Rule{matches, answer});
}

void Server::onText(const QString &fragment, const Answer &answer)
{
    on([fragment](const Call &c) { return c.text.contains(fragment); }, answer);
}

QList<Call> Server::calls() const
{
    const QMutexLocker guard(&m_lock);
    return m_calls;
}

QList<QPair<Call, QString>> Server::refused() const
{
    const QMutexLocker guard(&m_lock);
    return m_refused;
}

void Server::failNextCommit(const QString &oracleMessage)
{
    const QMutexLocker guard(&m_lock);
    m_commitFailure = oracleMessage;
}

bool Server::inTransaction(const void *session) const
{
    const QMutexLocker guard(&m_lock);
    return m_sessions.value(session).driverTransaction;
}

Isolation Server::sessionIsolation(const QSqlDriver *session) const
{
    const QMutexLocker guard(&m_lock);
    return m_sessions.value(session).level;
}

bool Server::serverTransactionOpen(const QSqlDriver *session) const
{
    const QMutexLocker guard(&m_lock);
    return m_sessions.value(session).serverTransaction;
}

QString Server::takeCommitFailure()
{
    const QMutexLocker guard(&m_lock);
    return std::exchange(m_commitFailure, QString());
}

QList<Call> Server::statements() const
{
    const QMutexLocker guard(&m_lock);
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.kind == Call::Prepared || c.kind == Call::Direct)
            out << c;
    return out;
}

QList<Call> Server::committedInsideTransaction() const
{
    QList<Call> out;
    for (const Call &c : statements())
        if (c.commitOnSuccess && c.duringTransaction)
            out << c;
    return out;
}

QList<Call> Server::leftUncommitted() const
{
    QList<Call> out;
    for (const Call &c : statements())
        if (!c.commitOnSuccess && !c.duringTransaction && !isSelect(c.text))
            out << c;
    return out;
}

void Server::reset()
{
    const QMutexLocker guard(&m_lock);
    m_rules.clear();
    m_tables.clear();
    m_calls.clear();
    m_refused.clear();
    m_commitFailure.clear();
    session = Session();
    // The sessions stay connected: what their drivers began stays begun.
    for (SessionState &state : m_sessions) {
        state.serverTransaction = state.driverTransaction;
        state.level = Isolation::ReadCommitted;
    }
}

void Server::connected(const QString &user, const void *session)
{
    const QMutexLocker guard(&m_lock);
    m_user = user.toUpper();
    // A new session: no transaction, Oracle's default level.
    m_sessions.insert(session, SessionState());
}

void Server::record(const Call &call)
{
    const QMutexLocker guard(&m_lock);
    SessionState &state = m_sessions[call.session];
    if (call.kind == Call::Begin) {
        state.driverTransaction = true;
        // OCITransStart with OCI_TRANS_READWRITE begins a read/write
        // transaction on the server there and then, at the session's level.
        beginServerTransaction(state);
    } else if (call.kind == Call::Commit || call.kind == Call::Rollback) {
        state.driverTransaction = false;
        state.serverTransaction = false;
    }
    m_calls.append(call);
}

namespace {

using oraclesql::Token;

// Oracle's name for a column type in ALL_TAB_COLUMNS, and the precision,
// scale and length it lists (a null where it lists none).
struct Declared
{
    QString type;
    QVariant precision, scale, length;
};

Declared declared(const Column &c)
{
    const auto number = [](int n) { return QVariant(QString::number(n)); };
    switch (c.type) {
    case oci::Number:
        if (c.scale == oci::NoScale)
            return c.precision > 0 ? Declared{"FLOAT", number(c.precision), {}, {}} : Declared{"NUMBER", {}, {}, {}};
        return Declared{"NUMBER", number(c.precision), number(c.scale), {}};
    case oci::Char: return Declared{"VARCHAR2", {}, {}, number(c.charSize)};
    case oci::FixedChar: return Declared{"CHAR", {}, {}, number(c.charSize)};
    case oci::Date: return Declared{"DATE", {}, {}, {}};
    case oci::Clob: return Declared{"CLOB", {}, {}, {}};
    case oci::Long: return Declared{"LONG", {}, {}, {}};
    case oci::Blob: return Declared{"BLOB", {}, {}, {}};
    default: qFatal("OCI replay: no catalog type for type code %d", c.type);
    }
    return {};
}

QString typeName(int bindType)
{
    switch (bindType) {
    case oci::Raw: return QStringLiteral("BINARY");
    case oci::TimestampTz: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case oci::String: return QStringLiteral("CHAR");
    case oci::Long: return QStringLiteral("LONG");
    default: return QStringLiteral("NUMBER");
    }
}

// Oracle reads text as a number with the session's decimal character.
bool readsAsNumber(const QString &text, QChar decimal)
{
    const QString d = QRegularExpression::escape(QString(decimal));
    const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?\\s*$").arg(d));
    return number.match(text).hasMatch();
}

QString name(const Token &t)
{
    return t.kind == Token::Quoted ? t.text : t.text.toUpper();
}

bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

// The table a write names and, for each bind that feeds one of its columns
// (an INSERT's values in column order, "column = :n" elsewhere), the
// column's name and whether the write inserts.
struct Write
{
    QString owner, table;
    bool insert = false;
    QList<QPair<QString, int>> binds; // column, bind position
};

std::optional<Write> writeOf(const QString &text)
{
    QList<Token> t;
    for (const Token &tok : oraclesql::tokenize(text))
        if (tok.kind != Token::Comment)
            t << tok;
    const auto word = [&](int k, const char *w) {
        return k < t.size() && t.at(k).kind == Token::Word && t.at(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    const auto punct = [&](int k, const char *p) {
        return k < t.size() && t.at(k).kind == Token::Punct && t.at(k).text == QLatin1String(p);
    };
    int k;
    Write w;
    if (word(0, "insert") && word(1, "into"))
        k = 2, w.insert = true;
    else if (word(0, "update"))
        k = 1;
    else if (word(0, "delete") && word(1, "from"))
        k = 2;
    else
        return std::nullopt;
    if (k >= t.size() || !isName(t.at(k)))
        return std::nullopt;
    w.table = name(t.at(k));
    if (punct(k + 1, ".") && k + 2 < t.size() && isName(t.at(k + 2))) {
        w.owner = w.table;
        w.table = name(t.at(k + 2));
        k += 2;
    }
    ++k;
    if (w.insert) {
        QStringList columns;
        if (punct(k, "(")) {
            for (++k; k < t.size() && !punct(k, ")"); ++k)
                if (isName(t.at(k)))
                    columns << name(t.at(k));
            ++k;
        }
        if (!word(k, "values") || !punct(k + 1, "("))
            return w;
        k += 2;
        for (int i = 0; k < t.size() && !punct(k, ")"); ++i) {
            // One value: a lone bind feeds its column.
            const int start = k;
            int depth = 0;
            while (k < t.size() && !(depth == 0 && (punct(k, ",") || punct(k, ")")))) {
                depth += punct(k, "(") ? 1 : punct(k, ")") ? -1 : 0;
                ++k;
            }
            if (k == start + 1 && t.at(start).kind == Token::Parameter && i < columns.size())
                w.binds << qMakePair(columns.at(i), t.at(start).text.toInt());
            if (punct(k, ","))
                ++k;
        }
        return w;
    }
    for (; k + 2 < t.size(); ++k)
        if (isName(t.at(k)) && punct(k + 1, "=") && t.at(k + 2).kind == Token::Parameter)
            w.binds << qMakePair(name(t.at(k)), t.at(k + 2).text.toInt());
    return w;
}

// Whether the statement writes rows whose count the test must give.
bool needsRowCount(const QString &text)
{
    const QString s = text.trimmed().toLower();
    if (s.startsWith(QLatin1String("update")) || s.startsWith(QLatin1String("delete"))
        || s.startsWith(QLatin1String("merge")))
        return true;
    return s.startsWith(QLatin1String("insert")) && !QRegularExpression(QStringLiteral("\\bvalues\\s*\\("),
                                                                        QRegularExpression::CaseInsensitiveOption)
                                                          .match(text).hasMatch();
}

// Oracle's refusal of a query whose rows hold a CLOB too long for a
// conversion the query makes of it into SQL's VARCHAR2 of 4 000 bytes:
// TO_CHAR(clob) fails with ORA-22835, DBMS_LOB.SUBSTR(clob, n, offset)
// with ORA-06502 when its piece (n characters) passes them. The CLOB is
// found among the answer's own columns (a query of h.* has it).
QString lobConversionFailure(const QString &text, const Answer &answer)
{
    const QList<Token> t = oraclesql::tokenize(text);
    const auto word = [&](int k, const char *w) {
        return k >= 0 && k < t.size() && t.at(k).kind == Token::Word
            && t.at(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    const auto punct = [&](int k, const char *p) {
        return k >= 0 && k < t.size() && t.at(k).kind == Token::Punct && t.at(k).text == QLatin1String(p);
    };
    const auto clobColumn = [&](int k) {
        for (int i = 0; k < t.size() && i < answer.columns.size(); ++i)
            if (answer.columns.at(i).type == oci::Clob
                && answer.columns.at(i).name.compare(t.at(k).text, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (int k = 0; k + 3 < t.size(); ++k) {
        const bool toChar = word(k, "to_char") && punct(k + 1, "(");
        const bool substr = word(k, "dbms_lob") && punct(k + 1, ".") && word(k + 2, "substr") && punct(k + 3, "(");
        if (!toChar && !substr)
            continue;
        int c = k + (toChar ? 2 : 4);
        if (punct(c + 1, "."))
            c += 2; // the column after its table's alias
        const int column = clobColumn(c);
        if (column < 0)
            continue;
        int amount = 32767;
        int offset = 1;
        if (substr) {
            if (!punct(c + 1, ",") || c + 2 >= t.size() || t.at(c + 2).kind != Token::Number)
                continue;
            amount = t.at(c + 2).text.toInt();
            if (punct(c + 3, ",") && c + 4 < t.size() && t.at(c + 4).kind == Token::Number)
                offset = t.at(c + 4).text.toInt();
        } else if (!punct(c + 1, ")")) {
            continue;
        }
        for (const QVariantList &row : answer.rows) {
            const qsizetype bytes = row.value(column).toString().mid(offset - 1, amount).toUtf8().size();
            if (bytes <= 4000)
                continue;
            if (toChar)
                return QStringLiteral("ORA-22835: Buffer too small for CLOB to CHAR or BLOB to RAW conversion "
                                      "(actual: %1, maximum: 4000)").arg(bytes);
            return QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small");
        }
    }
    return {};
}

} // namespace

QString Server::refusal(const Call &call) const
{
    // Every placeholder needs a value (Qt names the markers :0, :1, ...).
    int placeholders = 0;
    for (const Token &tok : oraclesql::tokenize(call.text))
        if (tok.kind == Token::Parameter)
            placeholders = qMax(placeholders, tok.text.toInt() + 1);
    if (placeholders > call.values.size())
        return QStringLiteral("ORA-01008: not all variables bound");
    const QStringList syntax = oraclesql::syntaxProblems(call.text);
    if (!syntax.isEmpty())
        return QStringLiteral("ORA-00900: invalid SQL statement (OCI replay: %1)").arg(syntax.join(QStringLiteral("; ")));
    // SET TRANSACTION must be the first statement of its transaction
    // (ORA-01453): it is refused in one already under way on the server, be
    // it begun by OCITransStart or by a statement not yet committed. The
    // session's isolation level is refused there too: it is the level of
    // the transactions the session begins.
    if (m_sessions.value(call.session).serverTransaction && (setTransaction(call.text) || isolationLevelOf(call.text)))
        return QStringLiteral("ORA-01453: SET TRANSACTION must be first statement of transaction");

    const std::optional<Write> write = writeOf(call.text);
    if (!write)
        return {};
    const Table *t = table(write->owner, write->table);
    if (!t)
        return {};
    for (const auto &[columnName, position] : write->binds) {
        const Column *column = nullptr;
        for (const Column &c : t->columns)
            if (c.name == columnName)
                column = &c;
        if (!column)
            return QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(columnName);
        const QVariant value = call.values.value(position);
        const QString full = QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(t->owner.isEmpty() ? m_user : t->owner, t->name, column->name);
        if (!value.isValid() || value.isNull()) {
            if (!column->nullable)
                return write->insert ? QStringLiteral("ORA-01400: cannot insert NULL into (%1)").arg(full)
                                     : QStringLiteral("ORA-01407: cannot update (%1) to NULL").arg(full);
            continue;
        }
        const int bound = bindType(value, call.binary.value(position));
        const QString mismatch = QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2");
        switch (column->type) {
        case oci::Number:
            if (bound == oci::String && !readsAsNumber(value.toString(), session.decimalCharacter))
                return QStringLiteral("ORA-01722: invalid number");
            if (bound == oci::Raw || bound == oci::TimestampTz || bound == oci::Long)
                return mismatch.arg(QStringLiteral("NUMBER"), typeName(bound));
            break;
        case oci::Char:
        case oci::FixedChar:
            if (bound == oci::Long)
                return QStringLiteral("ORA-01461: can bind a LONG value only for insert into a LONG column");
            if (bound == oci::String) {
                // An AL32UTF8 database: BYTE semantics count the text's
                // UTF-8 bytes, CHAR semantics its characters and, past
                // them, the column's bytes.
                const int characters = int(value.toString().toUcs4().size());
                const int bytes = int(value.toString().toUtf8().size());
                const bool fits = column->charSemantics
                    ? characters <= column->charSize && bytes <= column->dataLength()
                    : bytes <= column->charSize;
                if (!fits)
                    return QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                        .arg(full)
                        .arg(column->charSemantics && characters > column->charSize ? characters : bytes)
                        .arg(column->charSemantics && characters > column->charSize ? column->charSize
                                                                                    : column->dataLength());
            }
            break;
        case oci::Date:
            if (bound == oci::String)
                return QStringLiteral("ORA-01861: literal does not match format string");
            if (bound != oci::TimestampTz)
                return mismatch.arg(QStringLiteral("DATE"), typeName(bound));
            break;
        case oci::Clob:
            if (bound == oci::Raw)
                return mismatch.arg(QStringLiteral("CLOB"), typeName(bound));
            // QOCI's buffer for bound text: UTF-16 with its terminator.
            if (bound == oci::String && (value.toString().size() + 1) * 2 > 4000)
                return QStringLiteral("ORA-01461: can bind a LONG value only for insert into a LONG column");
            break;
        case oci::Blob:
            if (bound != oci::Raw)
                return mismatch.arg(QStringLiteral("BLOB"), typeName(bound));
            break;
        default:
            break;
        }
    }
    return {};
}

Answer Server::run(Call &call, bool select)
{
    const QMutexLocker guard(&m_lock);
    // Another session commits between any two statements of a busy ERP:
    // what a statement sees depends on the snapshot it reads.
    ++m_changeNumber;
    const QString refused = refusal(call);
    if (!refused.isEmpty()) {
        m_refused.append(qMakePair(call, refused));
        record(call);
        return Answer::failure(refused);
    }
    SessionState &state = m_sessions[call.session];
    if (const std::optional<Isolation> level = isolationLevelOf(call.text)) {
        // ALTER SESSION is no transaction's statement: it neither begins
        // nor commits one.
        state.level = *level;
        record(call);
        return Answer::affected(0);
    }
    if (!state.serverTransaction)
        beginServerTransaction(state);
    if (setTransaction(call.text)) {
        const QString t = call.text.simplified().toUpper();
        if (t.contains(QLatin1String("READ ONLY")))
            state.readOnly = true;
        if (t.contains(QLatin1String("SERIALIZABLE")))
            state.transactionLevel = Isolation::Serializable;
        else if (t.contains(QLatin1String("READ COMMITTED")))
            state.transactionLevel = Isolation::ReadCommitted;
    }
    // Transaction-level read consistency: read-only and serializable
    // transactions read as of their beginning, any other statement as of
    // its own start.
    call.serializable = state.transactionLevel == Isolation::Serializable;
    call.readOnly = state.readOnly;
    call.snapshot = call.readOnly || call.serializable ? state.snapshot : m_changeNumber;
    record(call);
    Answer answer = scripted(call, select);
    // OCI_COMMIT_ON_SUCCESS: a statement that succeeds commits the
    // transaction it ran in, whoever began it.
    if (answer.error.isEmpty() && call.commitOnSuccess)
        state.serverTransaction = false;
    return answer;
}

void Server::beginServerTransaction(SessionState &session)
{
    session.serverTransaction = true;
    session.readOnly = false;
    session.transactionLevel = session.level;
    session.snapshot = m_changeNumber;
}

Answer Server::scripted(const Call &call, bool select)
{
    for (const Rule &r : m_rules) {
        if (!r.matches(call))
            continue;
        if (const QString failure = lobConversionFailure(call.text, r.answer); !failure.isEmpty())
            return Answer::failure(failure);
        return r.answer;
    }
    // The catalog knows the defined tables and nothing else.
    const bool columns = call.text.contains(QLatin1String("all_tab_columns"));
    if (columns || call.text.contains(QLatin1String("all_cons_columns"))) {
        const QString owner = call.values.value(0).isNull() ? QString() : call.values.value(0).toString();
        const Table *t = table(owner, call.values.value(1).toString());
        QList<QVariantList> rows;
        if (columns) {
            for (int i = 0; t && i < t->columns.size(); ++i) {
                const Column &c = t->columns.at(i);
                const Declared d = declared(c);
                rows << QVariantList{QString::number(i + 1), c.name, QStringLiteral("0"),
                                     t->owner.isEmpty() ? m_user : t->owner, t->name, d.type, d.precision,
                                     d.scale, d.length, QString::number(c.dataLength()),
                                     c.charUsed().isEmpty() ? QVariant() : QVariant(c.charUsed())};
            }
            return Answer::select({Column::number("COLUMN_ID").required(), Column::varchar2("COLUMN_NAME", 128).required(),
                                   Column::number("TABLE_ID").required(), Column::varchar2("OWNER", 128).required(),
                                   Column::varchar2("TABLE_NAME", 128).required(), Column::varchar2("DATA_TYPE", 128),
                                   Column::number("DATA_PRECISION"), Column::number("DATA_SCALE"),
                                   Column::number("CHAR_LENGTH"), Column::number("DATA_LENGTH"),
                                   Column::varchar2("CHAR_USED", 1)},
                                  rows);
        }
        for (const QString &k : t ? t->primaryKey : QStringList())
            rows << QVariantList{k};
        return Answer::select({Column::varchar2("COLUMN_NAME", 4000)}, rows);
    }
    // DUAL is always there: the session check answers unless a rule says
    // otherwise.
    if (call.text == QLatin1String("SELECT 1 FROM DUAL"))
        return Answer::select({Column::number(QStringLiteral("1"))}, {{QStringLiteral("1")}});
    if (select)
        return Answer::failure(QStringLiteral("OCI replay: no answer scripted for \"%1\"").arg(call.text));
    if (needsRowCount(call.text))
        return Answer::failure(QStringLiteral("OCI replay: no row count scripted for \"%1\"").arg(call.text));
    return Answer::affected(call.text.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive) ? 1 : 0);
}

// --- the driver ----------------------------------------------------------------------------

namespace {

class ReplayResult : public QSqlResult
{
public:
    // QOCIResultPrivate's constructor copies the driver's transaction flag:
    // it decides, for every statement this result runs, whether the
    // statement commits on success.
    ReplayResult(const QSqlDriver *driver, bool transaction) : QSqlResult(driver), m_transaction(transaction) {}

protected:
    // The text with Qt's names of its markers written as Qt 6 writes them
    // (":0", ":1", ...), so that one expected text holds for every Qt
    // version; also the names of markers left unbound, past the values.
    static QString numbered(QString text, int count)
    {
        for (int i = qMax(count, 64) - 1; i >= 0; --i) {
            const QString name = compat::placeholderName(i);
            if (name == QStringLiteral(":%1").arg(i))
                continue;
            text.replace(QRegularExpression(QRegularExpression::escape(name) + QStringLiteral("(?![A-Za-z0-9_$#])")),
                         QStringLiteral(":%1").arg(i));
        }
        return text;
    }

    // QOCIResult::prepare hands the text to OCIStmtPrepare, which does not
    // parse it: errors come at execution.
    bool prepare(const QString &statement) override
    {
        m_statement = statement;
        return true;
    }

    bool exec() override
    {
        QList<bool> binary;
        for (int i = 0; i < boundValues().size(); ++i)
            binary << bool(bindValueType(i) & QSql::Binary);
        const auto bound = boundValues(); // a QVector in Qt 5
        return run(Call::Prepared, QVariantList(bound.cbegin(), bound.cend()), binary);
    }

    // QOCIResult::reset: prepare and execute, with nothing bound.
    bool reset(const QString &statement) override
    {
        m_statement = statement;
        return run(Call::Direct, {}, {});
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
    // QOCIResult::handle: the statement handle.
    QVariant handle() const override { return QVariant::fromValue(reinterpret_cast<OCIStmt *>(const_cast<ReplayResult *>(this))); }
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
    bool run(Call::Kind kind, const QVariantList &values, const QList<bool> &binary)
    {
        Server &server = Server::instance();
        const QMutexLocker guard(&server.lock());
        Call call{kind, numbered(m_statement, int(values.size())), values, binary, !m_transaction,
                  server.inTransaction(driver())};
        call.driverText = m_statement;
        call.session = driver();
        const bool select = ocireplay::isSelect(m_statement);
        const Answer answer = server.run(call, select);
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
                m_fields << describe(c, policy, server.generation);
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

    bool m_transaction;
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
        case CancelQuery: // QOCI has no cancelQuery(): a running statement runs to its end
        default:          // QuerySize, PositionalPlaceholders, SimpleLocking, ...
            return false;
        }
    }

    // QOCIDriver::handle: the environment handle, nothing that reaches the
    // session's service context (OCIBreak would need it).
    QVariant handle() const override { return QVariant::fromValue(reinterpret_cast<OCIEnv *>(m_environment)); }

    bool open(const QString &, const QString &user, const QString &, const QString &, int,
              const QString &options) override
    {
        // The password is not recorded: nothing of it may reach a log.
        m_transaction = false;
        Server::instance().connected(user, this);
        Call connect{Call::Connect, options, {}};
        connect.session = this;
        Server::instance().record(connect);
        setOpen(true);
        setOpenError(false);
        return true;
    }

    void close() override { setOpen(false); }

    QSqlResult *createResult() const override { return new ReplayResult(this, m_transaction); }

    // QOCIDriver::beginTransaction sets its flag, commit and rollback clear it.
    bool beginTransaction() override { return end(Call::Begin, true); }
    bool commitTransaction() override
    {
        end(Call::Commit, false);
        const QString failure = Server::instance().takeCommitFailure();
        if (failure.isEmpty())
            return true;
        setLastError(QSqlError(QString(), failure, QSqlError::TransactionError));
        return false;
    }
    bool rollbackTransaction() override { return end(Call::Rollback, false); }

private:
    bool end(Call::Kind kind, bool transaction)
    {
        m_transaction = transaction;
        Call call{kind, QString(), {}};
        call.session = this;
        Server::instance().record(call);
        return true;
    }

    bool m_transaction = false;
    // Stands for the driver's OCIEnv; never read through.
    char *m_environment = reinterpret_cast<char *>(this);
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
