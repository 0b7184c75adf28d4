#include "OracleSql.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace oraclesql {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

bool is(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token *t, const char *text)
{
    return t && t->kind == Token::Punct && t->text == QLatin1String(text);
}

QSet<QString> words(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *w : list)
        out.insert(QString::fromLatin1(w));
    return out;
}

// Oracle's reserved words (SQL Language Reference, "Oracle SQL Reserved
// Words"): none may name a column or table without quotes.
const QSet<QString> &reserved()
{
    static const QSet<QString> set = words({
        "access", "add", "all", "alter", "and", "any", "as", "asc", "audit", "between", "by", "char", "check",
        "cluster", "column", "comment", "compress", "connect", "create", "current", "date", "decimal", "default",
        "delete", "desc", "distinct", "drop", "else", "exclusive", "exists", "file", "float", "for", "from",
        "grant", "group", "having", "identified", "immediate", "in", "increment", "index", "initial", "insert",
        "integer", "intersect", "into", "is", "level", "like", "lock", "long", "maxextents", "minus", "mlslabel",
        "mode", "modify", "noaudit", "nocompress", "not", "nowait", "null", "number", "of", "offline", "on",
        "online", "option", "or", "order", "pctfree", "prior", "public", "raw", "rename", "resource", "revoke",
        "row", "rowid", "rownum", "rows", "select", "session", "set", "share", "size", "smallint", "start",
        "successful", "synonym", "sysdate", "table", "then", "to", "trigger", "uid", "union", "unique", "update",
        "user", "validate", "values", "varchar", "varchar2", "view", "whenever", "where", "with"});
    return set;
}

// Reserved words that are a value themselves, so that a word after them is
// an alias.
const QSet<QString> &reservedValues()
{
    static const QSet<QString> set = words({"null", "sysdate", "user", "uid", "rownum", "rowid", "level"});
    return set;
}

// Words that may follow an expression in a select list or a table in a FROM
// clause without being an alias.
const QSet<QString> &followsExpression()
{
    static const QSet<QString> set = words({
        "from", "as", "and", "or", "is", "in", "not", "like", "between", "else", "then", "when", "end", "union",
        "intersect", "minus", "where", "group", "order", "having", "connect", "start", "on", "for", "with", "by",
        "into", "desc", "asc", "escape", "join", "inner", "left", "right", "full", "cross", "natural", "using",
        "over", "keep", "within", "nulls", "partition", "fetch", "offset", "limit", "collate", "ilike", "except",
        "window", "tablesample", "filter"});
    return set;
}

// Words that end a FROM clause or a select list at their level.
const QSet<QString> &clauseEnders()
{
    static const QSet<QString> set = words({"where", "group", "order", "having", "connect", "start", "union",
                                            "intersect", "minus", "except", "fetch", "offset", "limit", "for", "model", "window"});
    return set;
}

// PostgreSQL's functions that Oracle does not have.
const QSet<QString> &postgresFunctions()
{
    static const QSet<QString> set = words({
        "substring", "string_agg", "array_agg", "strpos", "date_trunc", "generate_series", "split_part",
        "btrim", "char_length", "character_length", "octet_length", "to_regclass", "has_table_privilege",
        "has_sequence_privilege", "format", "format_type", "regexp_split_to_table", "string_to_array",
        "array_position", "unnest", "age", "make_date", "random", "md5", "bool_and", "bool_or", "every",
        "json_agg", "jsonb_build_object", "quote_ident", "quote_literal", "pg_typeof", "current_setting",
        "set_config", "clock_timestamp", "statement_timestamp", "left", "right", "ora_to_char"});
    return set;
}

// The types Oracle's CAST knows (ANSI names included) and whether each
// needs a length.
bool castTypeProblem(const QList<Token> &t, int k, QString *problem)
{
    static const QSet<QString> plain = words({"number", "integer", "int", "smallint", "decimal", "dec",
                                              "numeric", "float", "real", "binary_float", "binary_double",
                                              "char", "nchar", "date", "timestamp", "clob", "nclob", "blob",
                                              "interval", "double"});
    static const QSet<QString> sized = words({"varchar2", "nvarchar2", "varchar", "raw"});
    const Token &type = t.at(k);
    const QString name = type.text.toLower();
    const Token *next = k + 1 < t.size() ? &t.at(k + 1) : nullptr;
    if (type.kind != Token::Word) {
        *problem = QStringLiteral("CAST to a type Oracle does not know: %1").arg(type.text);
        return true;
    }
    if (sized.contains(name)) {
        if (!isPunct(next, "(")) {
            *problem = QStringLiteral("CAST to %1 without a length").arg(type.text);
            return true;
        }
        return false;
    }
    if (!plain.contains(name)) {
        *problem = QStringLiteral("CAST to a type Oracle does not know: %1").arg(type.text);
        return true;
    }
    return false;
}

bool endsOperand(const Token &t)
{
    switch (t.kind) {
    case Token::Quoted:
    case Token::String:
    case Token::Number:
    case Token::Parameter:
    case Token::Marker:
        return true;
    case Token::Punct:
        return t.text == QLatin1String(")");
    case Token::Word: {
        const QString w = t.text.toLower();
        return w == QLatin1String("end") || reservedValues().contains(w)
            || (!reserved().contains(w) && !followsExpression().contains(w) && w != QLatin1String("case")
                && w != QLatin1String("when") && w != QLatin1String("distinct"));
    }
    default:
        return false;
    }
}

QList<Token> withoutComments(const QString &sql)
{
    QList<Token> out;
    for (const Token &t : tokenize(sql))
        if (t.kind != Token::Comment)
            out << t;
    return out;
}

QString joined(const QList<Token> &t, int from, int to)
{
    QStringList parts;
    for (int i = from; i < to; ++i)
        parts << (t.at(i).kind == Token::Parameter ? QLatin1Char(':') + t.at(i).text : t.at(i).text);
    return parts.join(QLatin1Char(' '));
}

// --- categories of what Oracle 11g refuses, beyond PostgreSQL's words ----------------

// The number of arguments Oracle's built-in functions take (SQL Language
// Reference 11.2): a call with another number is ORA-00909 or ORA-00938.
// -1: any number from the least.
struct Arity
{
    int least;
    int most;
};

const QHash<QString, Arity> &builtinArity()
{
    static const QHash<QString, Arity> table = {
        {"nvl", {2, 2}}, {"nvl2", {3, 3}}, {"nullif", {2, 2}}, {"coalesce", {2, -1}}, {"decode", {3, -1}},
        {"lpad", {2, 3}}, {"rpad", {2, 3}}, {"substr", {2, 3}}, {"instr", {2, 4}}, {"replace", {2, 3}},
        {"translate", {3, 3}}, {"length", {1, 1}}, {"upper", {1, 1}}, {"lower", {1, 1}}, {"initcap", {1, 1}},
        {"ltrim", {1, 2}}, {"rtrim", {1, 2}}, {"concat", {2, 2}}, {"chr", {1, 1}}, {"ascii", {1, 1}},
        {"to_char", {1, 3}}, {"to_date", {1, 3}}, {"to_number", {1, 3}}, {"to_timestamp", {1, 3}},
        {"trunc", {1, 2}}, {"round", {1, 2}}, {"abs", {1, 1}}, {"sign", {1, 1}}, {"mod", {2, 2}},
        {"power", {2, 2}}, {"sqrt", {1, 1}}, {"floor", {1, 1}}, {"ceil", {1, 1}}, {"greatest", {1, -1}},
        {"least", {1, -1}}, {"add_months", {2, 2}}, {"months_between", {2, 2}}, {"last_day", {1, 1}},
        {"next_day", {2, 2}}, {"count", {1, 1}}, {"sum", {1, 1}}, {"avg", {1, 1}}, {"min", {1, 1}},
        {"max", {1, 1}}, {"regexp_like", {2, 3}}, {"regexp_replace", {2, 6}}, {"regexp_substr", {2, 6}},
        {"regexp_instr", {2, 7}}, {"listagg", {1, 2}}, {"row_number", {0, 0}}, {"rank", {0, -1}},
        {"dense_rank", {0, -1}}, {"sys_guid", {0, 0}}, {"userenv", {1, 1}}, {"sys_context", {2, 3}},
        {"log", {2, 2}}, {"ln", {1, 1}}, {"exp", {1, 1}}, {"trim", {1, 1}}, {"cast", {1, 1}},
        {"extract", {1, 1}}, {"bitand", {2, 2}}, {"to_clob", {1, 1}}, {"numtodsinterval", {2, 2}},
    };
    return table;
}

// Functions and forms that came after 11g (12c's JSON, 18c's ...), read
// by Oracle 11g as unknown names.
// PostgreSQL's families of functions.
bool isPostgresFamily(const QString &w)
{
    return w.startsWith(QLatin1String("pg_")) || w.startsWith(QLatin1String("jsonb_"))
        || w.startsWith(QLatin1String("array_")) || w.startsWith(QLatin1String("regexp_split"));
}

// The fields Oracle's EXTRACT knows.
const QSet<QString> &extractFields()
{
    static const QSet<QString> set = words({"year", "month", "day", "hour", "minute", "second", "timezone_hour",
                                            "timezone_minute", "timezone_region", "timezone_abbr"});
    return set;
}

// What may follow a table (and its alias) in a FROM clause.
const QSet<QString> &afterTable()
{
    static const QSet<QString> set = words({
        "where", "group", "order", "having", "connect", "start", "union", "intersect", "minus", "except", "for",
        "join", "inner", "left", "right", "full", "cross", "natural", "outer", "on", "using", "pivot", "unpivot",
        "model", "fetch", "offset", "limit", "window", "tablesample", "sample", "partition", "then", "when",
        "set", "values", "returning", "log", "end", "into", "as", "with", "lateral", "apply"});
    return set;
}

bool isAfter11gFunction(const QString &w)
{
    return w.startsWith(QLatin1String("json_")) || w.startsWith(QLatin1String("approx_"))
        || w == QLatin1String("validate_conversion") || w == QLatin1String("to_utc_timestamp_tz")
        || w == QLatin1String("standard_hash") || w == QLatin1String("any_value") || w == QLatin1String("to_boolean");
}

// Other servers' functions that Oracle does not have either (SQL Server's,
// MySQL's), which a text written elsewhere may carry.
const QSet<QString> &otherServersFunctions()
{
    static const QSet<QString> set = words({"ifnull", "isnull", "len", "getdate", "dateadd", "datediff",
                                            "datepart", "charindex", "iif", "ucase", "lcase", "curdate",
                                            "date_format", "group_concat", "str_to_date"});
    return set;
}

// PostgreSQL's type names, which Oracle's DDL does not know.
const QSet<QString> &postgresTypes()
{
    static const QSet<QString> set = words({"text", "serial", "bigserial", "smallserial", "bytea", "jsonb",
                                            "json", "timestamptz", "int2", "int4", "int8", "uuid", "money",
                                            "bool", "bigint", "citext"});
    return set;
}

// More of PostgreSQL's functions that Oracle does not have.
const QSet<QString> &morePostgresFunctions()
{
    static const QSet<QString> set = words({
        "position", "overlay", "concat_ws", "repeat", "starts_with", "trim_scale", "div", "ceiling", "date_part",
        "array_to_string", "array_length", "regexp_matches", "row_to_json", "to_json", "to_jsonb", "jsonb_agg",
        "json_build_object", "json_build_array", "pg_sleep", "gen_random_uuid", "justify_days", "isfinite",
        "nextval", "currval", "setval", "lastval", "array"});
    return set;
}

// Where a clause may not end: a WHERE, an AND, a comma with nothing after.
const QSet<QString> &clauseStarts()
{
    static const QSet<QString> set = words({"from", "where", "group", "order", "having", "union", "intersect",
                                            "minus", "into", "values", "set", "connect", "start", "then",
                                            "else", "end", "when", "on"});
    return set;
}

// The statements Oracle's SQL knows (a PL/SQL block aside).
const QSet<QString> &statementVerbs()
{
    static const QSet<QString> set = words({"select", "with", "insert", "update", "delete", "merge", "create",
                                            "alter", "drop", "grant", "revoke", "truncate", "comment", "lock",
                                            "commit", "rollback", "savepoint", "set", "call", "explain",
                                            "rename", "audit", "noaudit", "analyze", "flashback", "purge"});
    return set;
}

// PostgreSQL's session values without parentheses, which Oracle does not
// have (USER and SYS_CONTEXT are Oracle's).
const QSet<QString> &postgresSessionValues()
{
    static const QSet<QString> set = words({"current_time", "localtime", "current_user", "session_user",
                                            "current_role", "current_catalog", "current_schema"});
    return set;
}

// Functions over a window that Oracle computes only in an order (ORA-30485
// without ORDER BY in their OVER).
const QSet<QString> &orderedWindowFunctions()
{
    static const QSet<QString> set = words({"row_number", "rank", "dense_rank", "percent_rank", "cume_dist",
                                            "ntile", "lag", "lead"});
    return set;
}

// The arguments of the call whose '(' is at `open`: how many (an empty
// list has none) and where the call ends.
int countArguments(const QList<Token> &t, int open, int *close)
{
    int depth = 0;
    int commas = 0;
    bool any = false;
    for (int j = open; j < t.size(); ++j) {
        const Token &x = t.at(j);
        if (x.kind == Token::Punct && x.text == QLatin1String("(")) {
            if (++depth > 1)
                any = true;
            continue;
        }
        if (x.kind == Token::Punct && x.text == QLatin1String(")")) {
            if (--depth == 0) {
                *close = j;
                return any ? commas + 1 : 0;
            }
            continue;
        }
        if (depth == 1 && x.kind == Token::Punct && x.text == QLatin1String(","))
            ++commas;
        else
            any = true;
    }
    *close = int(t.size());
    return any ? commas + 1 : 0;
}

// Where each argument of the call whose '(' is at `open` begins.
QList<int> argumentStarts(const QList<Token> &t, int open)
{
    QList<int> out;
    int depth = 0;
    for (int j = open; j < t.size(); ++j) {
        const Token &x = t.at(j);
        if (x.kind == Token::Punct && x.text == QLatin1String("(")) {
            if (++depth == 1 && j + 1 < t.size() && !isPunct(&t.at(j + 1), ")"))
                out << j + 1;
        } else if (x.kind == Token::Punct && x.text == QLatin1String(")")) {
            if (--depth == 0)
                break;
        } else if (depth == 1 && x.kind == Token::Punct && x.text == QLatin1String(",")) {
            out << j + 1;
        }
    }
    return out;
}

// The index of the ')' that closes the '(' at `open`, or the end.
int closingParenthesis(const QList<Token> &t, int open)
{
    int depth = 0;
    for (int j = open; j < t.size(); ++j) {
        if (isPunct(&t.at(j), "("))
            ++depth;
        else if (isPunct(&t.at(j), ")") && --depth == 0)
            return j;
    }
    return int(t.size());
}

// What the categories find in one statement without its comments.
QStringList categoryProblems(const QList<Token> &t, bool block)
{
    QStringList out;
    if (t.isEmpty())
        return out;
    const auto word = [&](int k, const char *w) { return k >= 0 && k < t.size() && is(t.at(k), w); };
    const auto punct = [&](int k, const char *p) { return k >= 0 && k < t.size() && isPunct(&t.at(k), p); };
    const QString verb = t.first().text.toLower();

    // Plain syntax: a statement Oracle does not know, parentheses that do
    // not pair.
    if (!block && t.first().kind == Token::Word && !statementVerbs().contains(verb))
        out << QStringLiteral("no statement of Oracle's begins with %1").arg(t.first().text);
    if (t.first().kind != Token::Word && !punct(0, "("))
        out << QStringLiteral("no statement of Oracle's begins with %1").arg(t.first().text);
    int depth = 0;
    for (const Token &x : t) {
        if (x.kind == Token::Punct && x.text == QLatin1String("("))
            ++depth;
        else if (x.kind == Token::Punct && x.text == QLatin1String(")") && --depth < 0)
            break;
    }
    if (depth != 0)
        out << QStringLiteral("parentheses that do not pair");

    // Per parenthesis level: the statement's kind (UPDATE, DELETE) and
    // whether a VALUES list or a RETURNING is open.
    bool returning = false;
    bool returningInto = false;
    int valuesDepth = -1;
    depth = 0;
    for (int k = 0; k < t.size(); ++k) {
        const Token &tok = t.at(k);
        const Token *next = k + 1 < t.size() ? &t.at(k + 1) : nullptr;
        const QString w = tok.kind == Token::Word ? tok.text.toLower() : QString();
        if (tok.kind == Token::Punct) {
            if (tok.text == QLatin1String("("))
                ++depth;
            else if (tok.text == QLatin1String(")"))
                --depth;
            if (tok.text == QLatin1String("`"))
                out << QStringLiteral("MySQL's backquotes (Oracle: double quotes)");
            if (tok.text == QLatin1String("[") && !(k > 0 && is(t.at(k - 1), "array")))
                out << QStringLiteral("brackets, which Oracle does not read");
            if (tok.text == QLatin1String("'") || tok.text == QLatin1String("\""))
                out << QStringLiteral("a quote that is not closed");
            if (tok.text == QLatin1String("=") && next && isPunct(next, "=")
                && !(k > 0 && t.at(k - 1).kind == Token::Punct
                     && QStringLiteral("<>!^:=").contains(t.at(k - 1).text)))
                out << QStringLiteral("the operator ==, which Oracle does not have (=)");
            // "()" that is no call: nothing inside a condition or a list.
            if (tok.text == QLatin1String("(") && next && isPunct(next, ")") && k > 0
                && (t.at(k - 1).kind != Token::Word
                    || words({"where", "and", "or", "not", "on", "having", "select", "from", "by", "when", "then",
                              "else", "exists", "set"}).contains(t.at(k - 1).text.toLower())))
                out << QStringLiteral("empty parentheses where a value or a condition belongs");
            if (tok.text == QLatin1String(",")
                && (!next || isPunct(next, ")") || isPunct(next, ",") || isPunct(next, ";")
                    || (next->kind == Token::Word && clauseStarts().contains(next->text.toLower()))))
                out << QStringLiteral("a comma with nothing after it");
            // Operators of PostgreSQL's (a lone character of Oracle's own
            // would be refused as well).
            if (!block) {
                const QString two = next && next->kind == Token::Punct ? tok.text + next->text : QString();
                if (tok.text == QLatin1String("~") && !(k > 0 && isPunct(&t.at(k - 1), "!")))
                    out << QStringLiteral("PostgreSQL's operator ~ (Oracle: REGEXP_LIKE)");
                else if (two == QLatin1String("!~"))
                    out << QStringLiteral("PostgreSQL's operator !~ (Oracle: NOT REGEXP_LIKE)");
                else if (two == QLatin1String("->") || two == QLatin1String("@>") || two == QLatin1String("<@")
                         || two == QLatin1String("&&") || two == QLatin1String("@@") || two == QLatin1String("**")
                         || two == QLatin1String("<<") || two == QLatin1String(">>"))
                    out << QStringLiteral("PostgreSQL's operator %1").arg(two);
                else if (tok.text == QLatin1String("%"))
                    out << QStringLiteral("PostgreSQL's operator % (Oracle: MOD)");
                else if (tok.text == QLatin1String("^") && two != QLatin1String("^="))
                    out << QStringLiteral("PostgreSQL's operator ^ (Oracle: POWER)");
                else if (tok.text == QLatin1String("|") && two != QLatin1String("||")
                         && !(k > 0 && isPunct(&t.at(k - 1), "|")))
                    out << QStringLiteral("PostgreSQL's operator | (Oracle: BITAND and arithmetic)");
                else if (tok.text == QLatin1String("&") && two != QLatin1String("&&")
                         && !(k > 0 && isPunct(&t.at(k - 1), "&")))
                    out << QStringLiteral("PostgreSQL's operator & (Oracle: BITAND)");
            }
            continue;
        }
        if (tok.kind != Token::Word)
            continue;
        const bool dotted = k > 0 && isPunct(&t.at(k - 1), ".");
        const bool call = next && isPunct(next, "(");

        // Arity of the built-ins.
        if (call && !dotted && builtinArity().contains(w) && !(w == QLatin1String("count") && punct(k + 2, "*"))) {
            int close = 0;
            const int n = countArguments(t, k + 1, &close);
            const Arity a = builtinArity().value(w);
            // concat() of three and more has its own word above.
            if ((n < a.least || (a.most >= 0 && n > a.most)) && !(w == QLatin1String("concat") && n > 2))
                out << QStringLiteral("%1() with %2 argument(s): Oracle's takes %3")
                           .arg(tok.text)
                           .arg(n)
                           .arg(a.most < 0 ? QStringLiteral("%1 or more").arg(a.least)
                                : a.least == a.most ? QString::number(a.least)
                                                    : QStringLiteral("%1 to %2").arg(a.least).arg(a.most));
        }
        // PostgreSQL's functions, and those after 11g.
        if (call && !dotted && (morePostgresFunctions().contains(w) || isPostgresFamily(w))
            && !postgresFunctions().contains(w))
            out << QStringLiteral("PostgreSQL's function %1()").arg(tok.text);
        if (call && !dotted
            && words({"sysdate", "systimestamp", "current_date", "current_timestamp", "localtimestamp", "user",
                      "uid", "rownum", "rowid", "level"}).contains(w))
            out << QStringLiteral("%1 with parentheses, which Oracle does not take").arg(tok.text.toUpper());
        if (w == QLatin1String("extract") && call && k + 3 < t.size() && t.at(k + 2).kind == Token::Word
            && word(k + 3, "from") && !extractFields().contains(t.at(k + 2).text.toLower()))
            out << QStringLiteral("EXTRACT of %1, which Oracle does not know").arg(t.at(k + 2).text);
        if (w == QLatin1String("for") && (word(k + 1, "share") || (word(k + 1, "no") && word(k + 2, "key"))
                                          || (word(k + 1, "key") && word(k + 2, "share"))))
            out << QStringLiteral("PostgreSQL's row lock FOR %1").arg(t.at(k + 1).text.toUpper());
        if (w == QLatin1String("cascade") && verb == QLatin1String("drop") && !word(k + 1, "constraints")
            && !word(1, "user"))
            out << QStringLiteral("PostgreSQL's DROP ... CASCADE (Oracle: CASCADE CONSTRAINTS)");
        if (w == QLatin1String("on") && word(k + 1, "duplicate"))
            out << QStringLiteral("MySQL's ON DUPLICATE KEY (Oracle: MERGE)");
        if (w == QLatin1String("auto_increment"))
            out << QStringLiteral("MySQL's AUTO_INCREMENT");
        if (w == QLatin1String("with") && k + 1 < t.size() && (word(k + 1, "function") || word(k + 1, "procedure")))
            out << QStringLiteral("WITH FUNCTION, which Oracle reads from 12c on only");
        if (w == QLatin1String("editionable") || w == QLatin1String("noneditionable"))
            out << QStringLiteral("%1, which Oracle reads from 12c on only").arg(tok.text.toUpper());
        if (w == QLatin1String("group") && word(k + 1, "by") && k + 2 < t.size() && t.at(k + 2).kind == Token::Number)
            out << QStringLiteral("GROUP BY %1: Oracle groups by the constant, not by the column at that place")
                       .arg(t.at(k + 2).text);
        if (w == QLatin1String("from") && !block && (!next || isPunct(next, ")") || isPunct(next, ",")
                                                    || (next->kind == Token::Word
                                                        && words({"where", "group", "order", "having", "union",
                                                                  "minus", "intersect"}).contains(next->text.toLower()))))
            out << QStringLiteral("a FROM without a table");
        // A FROM clause's table, its alias, and then a word that is neither
        // a clause nor a join: a comma or a keyword is missing.
        if (w == QLatin1String("from") && !block && next && next->kind == Token::Word
            && !afterTable().contains(next->text.toLower()) && !word(k + 1, "table")) {
            int j = k + 1;
            while (j + 2 < t.size() && isPunct(&t.at(j + 1), ".") && t.at(j + 2).kind == Token::Word)
                j += 2; // owner.table
            if (j + 1 < t.size() && isPunct(&t.at(j + 1), "@") && j + 2 < t.size())
                j += 2; // a database link
            int alias = j + 1;
            if (alias < t.size() && (t.at(alias).kind == Token::Word || t.at(alias).kind == Token::Quoted)
                && !(t.at(alias).kind == Token::Word && afterTable().contains(t.at(alias).text.toLower()))) {
                const int after = alias + 1;
                if (after < t.size() && (t.at(after).kind == Token::Word || t.at(after).kind == Token::Quoted)
                    && !(t.at(after).kind == Token::Word && afterTable().contains(t.at(after).text.toLower())))
                    out << QStringLiteral("%1 after the table %2 and its alias %3: a comma or a keyword is missing")
                               .arg(t.at(after).text, t.at(k + 1).text, t.at(alias).text);
            }
        }
        if (call && !dotted && otherServersFunctions().contains(w))
            out << QStringLiteral("function %1(), which Oracle does not have").arg(tok.text);
        if (w == QLatin1String("top") && k > 0 && (is(t.at(k - 1), "select") || is(t.at(k - 1), "distinct")))
            out << QStringLiteral("SELECT TOP, which Oracle does not know (ROWNUM)");
        if (w == QLatin1String("filter") && call && word(k + 2, "where"))
            out << QStringLiteral("PostgreSQL's FILTER (WHERE ...) of an aggregate");
        if (w == QLatin1String("window") && !block && next && next->kind == Token::Word && word(k + 2, "as"))
            out << QStringLiteral("PostgreSQL's WINDOW clause");
        if (w == QLatin1String("tablesample"))
            out << QStringLiteral("PostgreSQL's TABLESAMPLE (Oracle: SAMPLE)");
        if ((verb == QLatin1String("create") || verb == QLatin1String("alter")) && !block && !dotted
            && postgresTypes().contains(w) && k > 0 && t.at(k - 1).kind == Token::Word
            && !is(t.at(k - 1), "table") && !is(t.at(k - 1), "index") && !is(t.at(k - 1), "on"))
            out << QStringLiteral("PostgreSQL's type %1").arg(tok.text);
        if (w == QLatin1String("add") && verb == QLatin1String("alter") && word(k + 1, "column"))
            out << QStringLiteral("PostgreSQL's ADD COLUMN (Oracle: ADD (...))");
        if (w == QLatin1String("alter") && k > 0 && word(k + 1, "column"))
            out << QStringLiteral("PostgreSQL's ALTER COLUMN (Oracle: MODIFY)");
        if (w == QLatin1String("concurrently"))
            out << QStringLiteral("PostgreSQL's CONCURRENTLY");
        if ((w == QLatin1String("temp") || w == QLatin1String("temporary")) && verb == QLatin1String("create")
            && !word(k - 1, "global") && !word(k - 1, "private"))
            out << QStringLiteral("PostgreSQL's CREATE TEMP TABLE (Oracle: CREATE GLOBAL TEMPORARY TABLE)");
        if (w == QLatin1String("default") && word(k + 1, "values") && verb == QLatin1String("insert"))
            out << QStringLiteral("PostgreSQL's INSERT ... DEFAULT VALUES");
        if (w == QLatin1String("into") && !block && verb == QLatin1String("select") && depth == 0 && next
            && next->kind == Token::Word)
            out << QStringLiteral("SELECT ... INTO a table, PostgreSQL's (Oracle: CREATE TABLE ... AS SELECT)");
        if (w == QLatin1String("as") && k <= 4 && (verb == QLatin1String("update") || verb == QLatin1String("delete"))
            && k > 0 && t.at(k - 1).kind == Token::Word
            && (k == 2 || (k == 3 && is(t.at(1), "from")) || (k == 4 && isPunct(&t.at(2), "."))
                || (k == 5 && isPunct(&t.at(3), "."))))
            out << QStringLiteral("AS before a table alias");
        if (call && !dotted && isAfter11gFunction(w))
            out << QStringLiteral("%1(), which Oracle reads from 12c on only").arg(tok.text);
        if (w == QLatin1String("is") && word(k + 1, "json"))
            out << QStringLiteral("IS JSON, which Oracle reads from 12c on only");
        if (w == QLatin1String("except"))
            out << QStringLiteral("EXCEPT: not in Oracle (MINUS)");
        if (w == QLatin1String("similar") && word(k + 1, "to"))
            out << QStringLiteral("PostgreSQL's SIMILAR TO");
        if (w == QLatin1String("distinct") && word(k + 1, "on"))
            out << QStringLiteral("PostgreSQL's DISTINCT ON");
        if (w == QLatin1String("array") && next && isPunct(next, "["))
            out << QStringLiteral("PostgreSQL's ARRAY[...]");
        if (w == QLatin1String("any") && call && word(k + 2, "array"))
            out << QStringLiteral("PostgreSQL's = ANY(ARRAY...)");

        // More of PostgreSQL's forms, and of other servers'.
        if (!dotted && !call && postgresSessionValues().contains(w) && !block)
            out << QStringLiteral("PostgreSQL's %1, which Oracle does not have (USER, SYS_CONTEXT, SYSDATE)")
                       .arg(tok.text.toUpper());
        if ((w == QLatin1String("intersect") || w == QLatin1String("minus")) && word(k + 1, "all"))
            out << QStringLiteral("%1 ALL, which Oracle reads from 21c on only").arg(tok.text.toUpper());
        if ((w == QLatin1String("any") || w == QLatin1String("all") || w == QLatin1String("some")) && call
            && k + 3 < t.size() && t.at(k + 2).kind == Token::String && t.at(k + 2).text.startsWith(QLatin1Char('{'))
            && punct(k + 3, ")"))
            out << QStringLiteral("PostgreSQL's array literal '%1' (Oracle compares with the text itself)")
                       .arg(t.at(k + 2).text);
        if (w == QLatin1String("like") && (word(k + 1, "any") || word(k + 1, "all") || word(k + 1, "some")))
            out << QStringLiteral("LIKE %1, which Oracle does not have").arg(t.at(k + 1).text.toUpper());
        if (w == QLatin1String("isolation") && word(k + 1, "level") && !block
            && !(word(k + 2, "serializable") || (word(k + 2, "read") && word(k + 3, "committed"))))
            out << QStringLiteral("isolation level %1, which Oracle does not have (READ COMMITTED or SERIALIZABLE)")
                       .arg(joined(t, k + 2, std::min<int>(int(t.size()), k + 4)).toUpper());
        if (k == 0 && w == QLatin1String("begin")
            && (!next || isPunct(next, ";") || words({"transaction", "work", "isolation"}).contains(next->text.toLower())))
            out << QStringLiteral("PostgreSQL's BEGIN of a transaction (Oracle begins one at the first change)");
        if (w == QLatin1String("unlogged") && verb == QLatin1String("create"))
            out << QStringLiteral("PostgreSQL's UNLOGGED (Oracle: NOLOGGING)");
        if (w == QLatin1String("private") && word(k + 1, "temporary") && verb == QLatin1String("create"))
            out << QStringLiteral("a PRIVATE TEMPORARY table, which Oracle reads from 18c on only");
        if (verb == QLatin1String("create") && !block && (word(1, "index") || word(2, "index"))) {
            if (w == QLatin1String("using") && next && next->kind == Token::Word)
                out << QStringLiteral("PostgreSQL's index method USING %1").arg(next->text);
            if (w == QLatin1String("include") && call)
                out << QStringLiteral("PostgreSQL's INCLUDE columns of an index");
            if (w == QLatin1String("where") && depth == 0)
                out << QStringLiteral("PostgreSQL's partial index (WHERE)");
        }
        if (w == QLatin1String("like") && verb == QLatin1String("create") && k > 0 && isPunct(&t.at(k - 1), "("))
            out << QStringLiteral("PostgreSQL's CREATE TABLE (LIKE ...)");
        if ((verb == QLatin1String("grant") || verb == QLatin1String("revoke")) && w == QLatin1String("on")
            && word(k + 1, "schema"))
            out << QStringLiteral("a right ON SCHEMA, which Oracle reads from 23ai on only");
        if ((verb == QLatin1String("grant") || verb == QLatin1String("revoke")) && k == 1 && w == QLatin1String("usage"))
            out << QStringLiteral("PostgreSQL's USAGE right");
        if (w == QLatin1String("cascade") && verb == QLatin1String("alter") && !word(k + 1, "constraints")) {
            // A column's drop takes CASCADE CONSTRAINTS; a constraint's or
            // a key's drop takes CASCADE alone.
            bool column = false;
            for (int j = 1; j < k; ++j)
                column = column || (is(t.at(j), "column") && word(j - 1, "drop"));
            if (column)
                out << QStringLiteral("PostgreSQL's DROP ... CASCADE (Oracle: CASCADE CONSTRAINTS)");
        }
        if (w == QLatin1String("only") && k > 0 && (is(t.at(k - 1), "from") || is(t.at(k - 1), "join"))
            && next && next->kind == Token::Word)
            out << QStringLiteral("PostgreSQL's FROM ONLY (Oracle's ONLY takes a view in parentheses)");
        if (w == QLatin1String("using") && next && next->kind == Token::Punct
            && (next->text == QLatin1String("<") || next->text == QLatin1String(">")))
            out << QStringLiteral("PostgreSQL's ORDER BY ... USING");
        if (w == QLatin1String("with") && next && isPunct(next, "("))
            out << QStringLiteral("WITH (...) after a table: SQL Server's table hints or PostgreSQL's storage "
                                  "parameters, which Oracle does not read");
        if (w == QLatin1String("lock") && k == 0 && !block) {
            bool mode = false;
            for (int j = 1; j < t.size(); ++j) {
                mode = mode || is(t.at(j), "in");
                if (is(t.at(j), "access") && (word(j + 1, "exclusive") || word(j + 1, "share")))
                    out << QStringLiteral("PostgreSQL's lock mode ACCESS %1").arg(t.at(j + 1).text.toUpper());
            }
            if (word(1, "table") && !mode)
                out << QStringLiteral("LOCK TABLE without IN ... MODE, which Oracle does not take");
        }
        if (w == QLatin1String("truncate") && k == 0 && !word(1, "table") && !word(1, "cluster"))
            out << QStringLiteral("TRUNCATE without TABLE, which Oracle does not take");
        if (w == QLatin1String("values") && !block && verb != QLatin1String("insert") && verb != QLatin1String("merge")
            && call) {
            bool inserting = false;
            for (int j = 0; j < k; ++j)
                inserting = inserting || is(t.at(j), "insert");
            if (!inserting)
                out << QStringLiteral("a VALUES list as a table, which Oracle reads from 23ai on only");
        }
        // A window function that needs an order, without ORDER BY in its OVER.
        if (call && !dotted && orderedWindowFunctions().contains(w)) {
            const int close = closingParenthesis(t, k + 1);
            if (word(close + 1, "over") && punct(close + 2, "(")) {
                const int end = closingParenthesis(t, close + 2);
                bool ordered = false;
                for (int j = close + 3; j < end; ++j)
                    ordered = ordered || (is(t.at(j), "order") && word(j + 1, "by"));
                if (!ordered)
                    out << QStringLiteral("%1() OVER without ORDER BY, which Oracle refuses (ORA-30485)").arg(tok.text);
            }
        }
        // Oracle's REGEXP_ functions take a position (a number) where
        // PostgreSQL's take their flags ('g', 'i').
        if (call && !dotted && (w == QLatin1String("regexp_replace") || w == QLatin1String("regexp_substr")
                                || w == QLatin1String("regexp_instr"))) {
            const QList<int> args = argumentStarts(t, k + 1);
            const int position = w == QLatin1String("regexp_replace") ? 3 : 2;
            if (args.size() > position && t.at(args.at(position)).kind == Token::String)
                out << QStringLiteral("%1's argument %2 is a position, not flags '%3' (PostgreSQL's order)")
                           .arg(tok.text)
                           .arg(position + 1)
                           .arg(t.at(args.at(position)).text);
        }
        // UPDATE ... SET (a, b) = takes a sub-select only (ORA-01767).
        if (w == QLatin1String("set") && verb == QLatin1String("update") && call) {
            const int close = closingParenthesis(t, k + 1);
            if (punct(close + 1, "=") && punct(close + 2, "(") && !word(close + 3, "select") && !word(close + 3, "with"))
                out << QStringLiteral("UPDATE ... SET (...) = a list of values: Oracle takes a sub-select only "
                                      "(ORA-01767)");
        }
        // A JOIN that is neither CROSS nor NATURAL needs its ON or USING.
        if (w == QLatin1String("join") && !block) {
            bool plain = true;
            for (int j = k - 1; j >= 0 && j >= k - 3; --j)
                if (is(t.at(j), "cross") || is(t.at(j), "natural"))
                    plain = false;
            if (plain) {
                bool condition = false;
                int level = 0;
                for (int j = k + 1; j < t.size(); ++j) {
                    level += punct(j, "(") ? 1 : punct(j, ")") ? -1 : 0;
                    if (level < 0)
                        break;
                    if (level > 0)
                        continue;
                    if (is(t.at(j), "on") || is(t.at(j), "using")) {
                        condition = true;
                        break;
                    }
                    if (punct(j, ",") || is(t.at(j), "join")
                        || (t.at(j).kind == Token::Word && clauseEnders().contains(t.at(j).text.toLower())))
                        break;
                }
                if (!condition)
                    out << QStringLiteral("a JOIN without ON or USING");
            }
        }

        // PostgreSQL's statement forms.
        if (w == QLatin1String("on") && word(k + 1, "conflict"))
            out << QStringLiteral("PostgreSQL's INSERT ... ON CONFLICT (upsert; Oracle: MERGE)");
        if (w == QLatin1String("returning") && !block)
            returning = true;
        if (returning && w == QLatin1String("into"))
            returningInto = true;
        if (depth == 0 && w == QLatin1String("from") && verb == QLatin1String("update"))
            out << QStringLiteral("PostgreSQL's UPDATE ... FROM");
        if (depth == 0 && w == QLatin1String("using") && verb == QLatin1String("delete"))
            out << QStringLiteral("PostgreSQL's DELETE ... USING");
        if (w == QLatin1String("values") && call)
            valuesDepth = depth;
        if (w == QLatin1String("with") && word(k + 1, "recursive"))
            out << QStringLiteral("PostgreSQL's WITH RECURSIVE (Oracle 11g: a recursive WITH without the word, or CONNECT BY)");

        // Forms after 11g.
        if (w == QLatin1String("lateral") && call)
            out << QStringLiteral("LATERAL, which Oracle reads from 12c on only");
        if (w == QLatin1String("apply") && k > 0 && (is(t.at(k - 1), "cross") || is(t.at(k - 1), "outer")))
            out << QStringLiteral("CROSS/OUTER APPLY, which Oracle reads from 12c on only");
        if (w == QLatin1String("if") && (word(k + 1, "exists") || (word(k + 1, "not") && word(k + 2, "exists")))
            && !block)
            out << QStringLiteral("IF [NOT] EXISTS, which Oracle reads from 23ai on only");
        if (w == QLatin1String("boolean") && !block && !call)
            out << QStringLiteral("BOOLEAN in SQL, which Oracle reads from 23ai on only (PL/SQL has it)");
        if (w == QLatin1String("restart") && !block)
            out << QStringLiteral("a sequence's RESTART, which Oracle reads from 18c on only");
        if (w == QLatin1String("identity") && word(k - 1, "as"))
            out << QStringLiteral("an identity column, which Oracle reads from 12c on only");
        if (w == QLatin1String("on") && word(k + 1, "null") && word(k - 1, "default"))
            out << QStringLiteral("DEFAULT ON NULL, which Oracle reads from 12c on only");
        if (w == QLatin1String("on") && (word(k + 1, "overflow")
                                         || (word(k + 1, "conversion") && word(k + 2, "error"))))
            out << QStringLiteral("ON %1, which Oracle reads from 12.2 on only").arg(t.at(k + 1).text.toUpper());
        if (w == QLatin1String("invisible") && (verb == QLatin1String("create") || verb == QLatin1String("alter")))
            out << QStringLiteral("an INVISIBLE column, which Oracle reads from 12c on only");
        if (w == QLatin1String("cascade") && verb == QLatin1String("truncate"))
            out << QStringLiteral("TRUNCATE ... CASCADE, which Oracle reads from 12c on only");
        if (w == QLatin1String("listagg") && call && word(k + 2, "distinct"))
            out << QStringLiteral("LISTAGG(DISTINCT ...), which Oracle reads from 19c on only");
        if (w == QLatin1String("default") && k + 3 < t.size() && t.at(k + 1).kind == Token::Word
            && punct(k + 2, ".") && (word(k + 3, "nextval") || word(k + 3, "currval")))
            out << QStringLiteral("a sequence as a column's DEFAULT, which Oracle reads from 12c on only");
        if (w == QLatin1String("match_recognize"))
            out << QStringLiteral("MATCH_RECOGNIZE, which Oracle reads from 12c on only");
        if ((w == QLatin1String("varchar2") || w == QLatin1String("varchar") || w == QLatin1String("nvarchar2")
             || w == QLatin1String("raw") || w == QLatin1String("char") || w == QLatin1String("nchar"))
            && call && k + 2 < t.size() && t.at(k + 2).kind == Token::Number) {
            const int most = (w == QLatin1String("raw") || w == QLatin1String("char") || w == QLatin1String("nchar")) ? 2000 : 4000;
            if (t.at(k + 2).text.toInt() > most)
                out << QStringLiteral("%1(%2): Oracle 11g's largest is %3 (32767 from 12c with MAX_STRING_SIZE)")
                           .arg(tok.text, t.at(k + 2).text)
                           .arg(most);
        }

        // Read otherwise than it looks: SUBSTR from 0 is from 1 on Oracle;
        // a date or a number from text without a format follows the
        // session's NLS_DATE_FORMAT or NLS_NUMERIC_CHARACTERS.
        if (w == QLatin1String("substr") && call && !dotted) {
            int close = 0;
            if (countArguments(t, k + 1, &close) >= 2) {
                int j = k + 2;
                for (int d = 0; j < close && !(d == 0 && punct(j, ",")); ++j)
                    d += punct(j, "(") ? 1 : punct(j, ")") ? -1 : 0;
                if (j + 1 < t.size() && t.at(j + 1).kind == Token::Number && t.at(j + 1).text == QLatin1String("0"))
                    out << QStringLiteral("SUBSTR from position 0, which Oracle reads as 1");
            }
        }
        if (w == QLatin1String("to_date") && call && !dotted) {
            int close = 0;
            if (countArguments(t, k + 1, &close) == 1)
                out << QStringLiteral("TO_DATE without a format: the session's NLS_DATE_FORMAT decides");
        }
        if (w == QLatin1String("to_number") && call && !dotted && k + 3 < t.size()
            && t.at(k + 2).kind == Token::String && punct(k + 3, ")")
            && (t.at(k + 2).text.contains(QLatin1Char('.')) || t.at(k + 2).text.contains(QLatin1Char(','))))
            out << QStringLiteral("TO_NUMBER of text without a format: the session's NLS_NUMERIC_CHARACTERS decides");
        if (w == QLatin1String("cast") && call && k + 4 < t.size() && t.at(k + 2).kind == Token::String
            && word(k + 3, "as") && (word(k + 4, "date") || word(k + 4, "timestamp") || word(k + 4, "number")))
            out << QStringLiteral("CAST of text to %1: the session's NLS settings decide").arg(t.at(k + 4).text.toUpper());

        // Plain syntax.
        if (w == QLatin1String("select") && (word(k + 1, "from") || (word(k + 1, "distinct") && word(k + 2, "from"))))
            out << QStringLiteral("an empty select list");
        if (w == QLatin1String("in") && punct(k + 1, "(") && punct(k + 2, ")"))
            out << QStringLiteral("an empty IN ()");
        if ((w == QLatin1String("where") || w == QLatin1String("and") || w == QLatin1String("or")
             || w == QLatin1String("having") || (w == QLatin1String("on") && !word(k + 1, "conflict")))
            && !block
            && (!next || isPunct(next, ")") || isPunct(next, ";")
                || (next->kind == Token::Word && clauseStarts().contains(next->text.toLower())
                    && !is(*next, "when"))))
            out << QStringLiteral("a dangling %1").arg(tok.text.toUpper());
        if ((w == QLatin1String("by")) && k > 0 && (is(t.at(k - 1), "group") || is(t.at(k - 1), "order"))
            && (!next || isPunct(next, ")") || (next->kind == Token::Word && clauseStarts().contains(next->text.toLower()))))
            out << QStringLiteral("a dangling %1 BY").arg(t.at(k - 1).text.toUpper());
    }
    // A select-list alias in the GROUP BY of the same query: PostgreSQL
    // reads it, Oracle does not (ORA-00904). An alias that also names a
    // column the item reads is that column to Oracle.
    for (int k = 0; k < t.size(); ++k) {
        if (!is(t.at(k), "select"))
            continue;
        QSet<QString> aliases;
        int level = 0;
        int itemStart = k + 1;
        int j = k + 1;
        for (; j <= t.size(); ++j) {
            const bool end = j == t.size() || (level == 0 && (is(t.at(j), "from") || is(t.at(j), "into")));
            if (!end) {
                level += punct(j, "(") ? 1 : punct(j, ")") ? -1 : 0;
                if (level < 0 || !(level == 0 && punct(j, ",")))
                    continue;
            }
            const int n = j - itemStart;
            if (n >= 2 && t.at(j - 1).kind == Token::Word
                && (endsOperand(t.at(j - 2)) || is(t.at(j - 2), "as")) && !isPunct(&t.at(j - 2), ".")) {
                const QString alias = t.at(j - 1).text.toLower();
                bool readsIt = false;
                for (int i = itemStart; i < j - 1; ++i)
                    readsIt = readsIt || (t.at(i).kind == Token::Word && t.at(i).text.toLower() == alias);
                if (!readsIt)
                    aliases.insert(alias);
            }
            if (end || level < 0)
                break;
            itemStart = j + 1;
        }
        // This query's GROUP BY: at its own level, before its end.
        level = 0;
        for (; j + 1 < t.size(); ++j) {
            level += punct(j, "(") ? 1 : punct(j, ")") ? -1 : 0;
            if (level < 0 || (level == 0 && (is(t.at(j), "union") || is(t.at(j), "minus") || is(t.at(j), "intersect"))))
                break;
            if (level != 0 || !is(t.at(j), "group") || !word(j + 1, "by"))
                continue;
            for (int g = j + 2; g < t.size(); ++g) {
                level += punct(g, "(") ? 1 : punct(g, ")") ? -1 : 0;
                if (level < 0 || (level == 0 && t.at(g).kind == Token::Word && clauseEnders().contains(t.at(g).text.toLower())))
                    break;
                if (t.at(g).kind == Token::Word && aliases.contains(t.at(g).text.toLower()) && !punct(g - 1, ".")
                    && !punct(g + 1, ".") && !punct(g + 1, "("))
                    out << QStringLiteral("select-list alias %1 in GROUP BY, which Oracle does not read (ORA-00904)")
                               .arg(t.at(g).text);
            }
            break;
        }
    }
    if (returning && !returningInto)
        out << QStringLiteral("PostgreSQL's RETURNING without INTO");
    if (returning && verb == QLatin1String("select"))
        out << QStringLiteral("RETURNING after a SELECT, which Oracle does not take");
    if (returning && verb == QLatin1String("insert")) {
        int level = 0;
        for (int k = 0; k < t.size() && !is(t.at(k), "returning"); ++k) {
            level += punct(k, "(") ? 1 : punct(k, ")") ? -1 : 0;
            if (level == 0 && is(t.at(k), "select")) {
                out << QStringLiteral("RETURNING after INSERT ... SELECT, which Oracle does not take (only after "
                                      "VALUES)");
                break;
            }
        }
    }
    // A condition where a value belongs: a select list's item compared or
    // tested (IS NULL, LIKE, IN), which Oracle's SQL does not take as a
    // value outside a CASE (ORA-00923).
    for (int k = 0; !block && k < t.size(); ++k) {
        if (!is(t.at(k), "select"))
            continue;
        int level = 0;
        int cases = 0;
        for (int j = k + 1; j < t.size(); ++j) {
            if (punct(j, "(")) {
                ++level;
                continue;
            }
            if (punct(j, ")") && --level < 0)
                break;
            if (level > 0)
                continue;
            if (is(t.at(j), "from") || is(t.at(j), "into") || punct(j, ";"))
                break;
            if (is(t.at(j), "case"))
                ++cases;
            else if (is(t.at(j), "end") && cases > 0)
                --cases;
            if (cases > 0)
                continue;
            const Token &x = t.at(j);
            const bool compared = x.kind == Token::Punct
                && (x.text == QLatin1String("=") || x.text == QLatin1String("<") || x.text == QLatin1String(">"));
            const bool tested = x.kind == Token::Word && j > k + 1 && endsOperand(t.at(j - 1))
                && words({"is", "like", "between", "in", "not"}).contains(x.text.toLower());
            if (compared || tested) {
                out << QStringLiteral("a condition (%1) in a select list, which Oracle takes only inside a CASE")
                           .arg(x.text);
                break;
            }
        }
    }
    // A second row after VALUES (...): PostgreSQL's multi-row VALUES.
    for (int k = 0; valuesDepth >= 0 && k < t.size(); ++k) {
        if (!is(t.at(k), "values") || !punct(k + 1, "("))
            continue;
        int close = 0;
        countArguments(t, k + 1, &close);
        if (punct(close + 1, ",") && punct(close + 2, "("))
            out << QStringLiteral("PostgreSQL's multi-row VALUES (Oracle: INSERT ALL or a SELECT ... UNION ALL)");
    }
    return out;
}

} // namespace

QList<Token> tokenize(const QString &sql)
{
    QList<Token> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const int end = int(sql.indexOf(QLatin1Char('\n'), i));
            const int stop = end < 0 ? n : end;
            out << Token{Token::Comment, sql.mid(i + 2, stop - i - 2)};
            i = stop;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            const int stop = end < 0 ? n : end;
            out << Token{Token::Comment, sql.mid(i + 2, stop - i - 2)};
            i = end < 0 ? n : end + 2;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && sql.at(i + 1) == QLatin1Char('\'')
                   && (i == 0 || !isWordChar(sql.at(i - 1)))) {
            // q'[...]': the closing delimiter, then the quote.
            const QChar open = sql.at(i + 2);
            const QString pairs = QStringLiteral("[](){}<>");
            const int p = int(pairs.indexOf(open));
            const QChar close = p >= 0 && p % 2 == 0 ? pairs.at(p + 1) : open;
            const int end = int(sql.indexOf(QString(close) + QLatin1Char('\''), i + 3));
            const int stop = end < 0 ? n : end;
            out << Token{Token::String, sql.mid(i + 3, stop - i - 3)};
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString inner;
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        inner += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                inner += sql.at(i++);
            }
            out << Token{c == QLatin1Char('"') ? Token::Quoted : Token::String, inner};
            // A quote left open: the lone quote as a mark of its own.
            if (!closed)
                out << Token{Token::Punct, QString(c)};
        } else if (sql.mid(i, 2) == QLatin1String("::")) {
            out << Token{Token::Punct, QStringLiteral("::")};
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isWordChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out << Token{Token::Parameter, sql.mid(i + 1, j - i - 1)};
            i = j;
        } else if (c == QLatin1Char('?')) {
            out << Token{Token::Marker, QStringLiteral("?")};
            ++i;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == QLatin1Char('.')))
                ++j;
            out << Token{Token::Number, sql.mid(i, j - i)};
            i = j;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out << Token{Token::Word, sql.mid(i, j - i)};
            i = j;
        } else {
            out << Token{Token::Punct, QString(c)};
            ++i;
        }
    }
    return out;
}

bool isBlock(const QString &sql)
{
    const QList<Token> t = withoutComments(sql);
    return !t.isEmpty() && (is(t.first(), "begin") || is(t.first(), "declare"));
}

QStringList syntaxProblems(const QString &sql, const QStringList &dateParameters)
{
    QStringList out;
    const QList<Token> all = tokenize(sql);
    QList<Token> t;
    for (const Token &tok : all) {
        if (tok.kind != Token::Comment) {
            t << tok;
            continue;
        }
        // Qt's rewriting of '?' into names skips quoted text but not
        // comments: a marker, a name or a quote in a comment throws the
        // numbering or the quoting off.
        if (tok.text.contains(QLatin1Char('?')))
            out << QStringLiteral("'?' in a comment");
        if (QRegularExpression(QStringLiteral(":[A-Za-z0-9_]")).match(tok.text).hasMatch())
            out << QStringLiteral("a :name in a comment");
        if (tok.text.contains(QLatin1Char('\'')) || tok.text.contains(QLatin1Char('"')))
            out << QStringLiteral("a quote in a comment");
    }
    const bool block = !t.isEmpty() && (is(t.first(), "begin") || is(t.first(), "declare"));
    // A grant names SELECT as a right, not a query.
    const bool grant = !t.isEmpty() && (is(t.first(), "grant") || is(t.first(), "revoke"));

    // Quoted names given as aliases anywhere in the statement: a reference
    // to one of them keeps its letter case.
    QSet<QString> quotedAliases;
    for (int k = 1; k < t.size(); ++k)
        if (t.at(k).kind == Token::Quoted && (endsOperand(t.at(k - 1)) || is(t.at(k - 1), "as")))
            quotedAliases.insert(t.at(k).text);

    // Per parenthesis depth: the clause being read, and whether a SELECT
    // still waits for its FROM.
    enum Clause { None, SelectList, From };
    struct Level
    {
        Clause clause = None;
        bool needsFrom = false;
        bool inCast = false;
    };
    QList<Level> levels{Level{}};
    const auto endQuery = [&](Level &level) {
        if (level.needsFrom)
            out << QStringLiteral("SELECT without FROM");
        level.needsFrom = false;
        level.clause = None;
    };

    for (int k = 0; k < t.size(); ++k) {
        const Token &tok = t.at(k);
        const Token *prev = k > 0 ? &t.at(k - 1) : nullptr;
        const Token *next = k + 1 < t.size() ? &t.at(k + 1) : nullptr;
        Level &level = levels.last();
        switch (tok.kind) {
        case Token::Punct:
            if (tok.text == QLatin1String("::"))
                out << QStringLiteral(":: cast");
            if (tok.text == QLatin1String("(")) {
                Level inner;
                inner.inCast = prev && is(*prev, "cast");
                levels << inner;
            } else if (tok.text == QLatin1String(")") && levels.size() > 1) {
                endQuery(levels.last());
                levels.removeLast();
            } else if (tok.text == QLatin1String(";")) {
                endQuery(level);
            }
            break;
        case Token::String:
            if (tok.text.isEmpty() && !block
                && ((prev && prev->kind == Token::Punct && QStringLiteral("=<>!").contains(prev->text))
                    || (next && next->kind == Token::Punct && QStringLiteral("=<>!").contains(next->text))))
                out << QStringLiteral("'' compared: Oracle reads '' as null, so the comparison is never true");
            break;
        case Token::Parameter:
            if (dateParameters.contains(tok.text, Qt::CaseInsensitive)
                && !(prev && isPunct(prev, "(") && k >= 2 && is(t.at(k - 2), "cast") && next && is(*next, "as")
                     && k + 2 < t.size() && is(t.at(k + 2), "date")))
                out << QStringLiteral("date parameter :%1 without CAST(... AS DATE)").arg(tok.text);
            break;
        case Token::Quoted:
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("name longer than 30 bytes: \"%1\"").arg(tok.text);
            else if (!(prev && (endsOperand(*prev) || is(*prev, "as"))) && tok.text != tok.text.toUpper()
                     && !quotedAliases.contains(tok.text))
                out << QStringLiteral("quoted name \"%1\" in small letters: Oracle keeps names in capitals")
                           .arg(tok.text);
            break;
        case Token::Word: {
            const QString w = tok.text.toLower();
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("name longer than 30 bytes: %1").arg(tok.text);
            if (w.startsWith(QLatin1Char('$')))
                out << QStringLiteral("PostgreSQL's %1 parameter").arg(tok.text);
            for (const char *pg : {"limit", "offset", "ilike", "collate", "true", "false"})
                if (w == QLatin1String(pg))
                    out << QStringLiteral("PostgreSQL's %1").arg(tok.text);
            const bool call = isPunct(next, "(");
            if (w == QLatin1String("now") && call)
                out << QStringLiteral("now()");
            if (call && postgresFunctions().contains(w))
                out << QStringLiteral("PostgreSQL's function %1()").arg(tok.text);
            if (w == QLatin1String("fetch") && next && (is(*next, "first") || is(*next, "next")))
                out << QStringLiteral("FETCH FIRST, which Oracle reads from 12c on only");
            if (w == QLatin1String("interval") && next && next->kind == Token::String
                && !(k + 2 < t.size()
                     && words({"year", "month", "day", "hour", "minute", "second"}).contains(t.at(k + 2).text.toLower())))
                out << QStringLiteral("PostgreSQL's interval literal interval '%1'").arg(next->text);
            if (w == QLatin1String("is") && next && (is(*next, "distinct") || (is(*next, "not") && k + 2 < t.size()
                                                                                && is(t.at(k + 2), "distinct"))))
                out << QStringLiteral("IS DISTINCT FROM, which Oracle does not know");
            if (w == QLatin1String("concat") && call) {
                int depth = 0, commas = 0;
                for (int j = k + 1; j < t.size(); ++j) {
                    const Token &x = t.at(j);
                    if (x.kind != Token::Punct)
                        continue;
                    if (x.text == QLatin1String("("))
                        ++depth;
                    else if (x.text == QLatin1String(")") && --depth == 0)
                        break;
                    else if (x.text == QLatin1String(",") && depth == 1)
                        ++commas;
                }
                if (commas >= 2)
                    out << QStringLiteral("concat() with %1 arguments").arg(commas + 1);
            }
            if (w == QLatin1String("as") && level.inCast && next) {
                QString problem;
                if (castTypeProblem(t, k + 1, &problem))
                    out << problem;
                break;
            }
            // A reserved word where a select list or a FROM clause takes an
            // alias.
            if (!block && level.clause != None && prev && reserved().contains(w)
                && !followsExpression().contains(w) && (endsOperand(*prev) || is(*prev, "as")))
                out << QStringLiteral("reserved word as an alias: %1").arg(tok.text);
            if (w == QLatin1String("select") && !grant) {
                level.clause = SelectList;
                level.needsFrom = true;
            } else if (w == QLatin1String("from") && level.needsFrom) {
                level.clause = From;
                level.needsFrom = false;
            } else if (w == QLatin1String("join") && level.clause == From) {
                // the table that follows
            } else if (w == QLatin1String("as") && level.clause == From) {
                out << QStringLiteral("AS before a table alias");
            } else if (w == QLatin1String("union") || w == QLatin1String("intersect") || w == QLatin1String("minus")
                       || w == QLatin1String("except")) {
                endQuery(level);
            } else if (clauseEnders().contains(w) || w == QLatin1String("on") || w == QLatin1String("using")) {
                if (level.clause == From && (w == QLatin1String("on") || w == QLatin1String("using")))
                    break; // a join's condition: the clause goes on after it
                if (level.clause != SelectList)
                    level.clause = None;
            }
            break;
        }
        default:
            break;
        }
    }
    while (!levels.isEmpty()) {
        endQuery(levels.last());
        levels.removeLast();
    }
    out << categoryProblems(t, block);
    // A plain SQL statement ends without ';' (only a PL/SQL block has one).
    if (!t.isEmpty() && isPunct(&t.last(), ";") && !block)
        out << QStringLiteral("';' after plain SQL");
    return out;
}

QStringList bindProblems(const QString &sql, const QStringList &binds)
{
    QStringList out;
    int markers = 0;
    for (const Token &tok : withoutComments(sql)) {
        if (tok.kind == Token::Marker) {
            ++markers;
        } else if (tok.kind == Token::Parameter) {
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("parameter name longer than 30 bytes: %1").arg(tok.text);
            if (!binds.contains(tok.text, Qt::CaseInsensitive))
                out << QStringLiteral("parameter :%1 is not bound").arg(tok.text);
        }
    }
    if (markers != binds.count(QStringLiteral("?")))
        out << QStringLiteral("%1 '?' markers, %2 bound").arg(markers).arg(binds.count(QStringLiteral("?")));
    return out;
}

QStringList outputColumns(const QString &sql)
{
    const QList<Token> t = withoutComments(sql);
    int start = -1;
    int depth = 0;
    for (int k = 0; k < t.size() && start < 0; ++k) {
        if (isPunct(&t.at(k), "("))
            ++depth;
        else if (isPunct(&t.at(k), ")"))
            --depth;
        else if (depth == 0 && is(t.at(k), "select"))
            start = k + 1;
        else if (depth == 0 && !is(t.at(k), "with"))
            ; // a CTE's name or body before the query: read on
    }
    if (start < 0)
        return {};
    while (start < t.size() && (is(t.at(start), "distinct") || is(t.at(start), "all") || is(t.at(start), "unique")))
        ++start;
    QStringList out;
    int itemStart = start;
    depth = 0;
    for (int k = start; k <= t.size(); ++k) {
        const bool atEnd = k == t.size()
            || (depth == 0
                && (is(t.at(k), "from") || is(t.at(k), "into") || is(t.at(k), "where") || is(t.at(k), "group")
                    || is(t.at(k), "order") || is(t.at(k), "union") || is(t.at(k), "minus")
                    || is(t.at(k), "intersect")));
        if (!atEnd) {
            if (isPunct(&t.at(k), "("))
                ++depth;
            else if (isPunct(&t.at(k), ")"))
                --depth;
            if (!(depth == 0 && isPunct(&t.at(k), ",")))
                continue;
        }
        // One item: t[itemStart, k).
        const int n = k - itemStart;
        const Token &last = t.at(k - 1);
        const bool dotted = n >= 2 && isPunct(&t.at(k - 2), ".");
        if (n >= 2 && !dotted && (last.kind == Token::Quoted || (last.kind == Token::Word && endsOperand(t.at(k - 2))) || is(t.at(k - 2), "as")))
            out << (last.kind == Token::Quoted ? last.text : last.text.toUpper());
        else if (last.kind == Token::Word && (n == 1 || dotted))
            out << last.text.toUpper();
        else if (last.kind == Token::Quoted && (n == 1 || dotted))
            out << last.text;
        else
            out << joined(t, itemStart, k);
        if (atEnd)
            break;
        itemStart = k + 1;
    }
    return out;
}

QStringList parameters(const QString &sql)
{
    QStringList out;
    for (const Token &tok : withoutComments(sql)) {
        if (tok.kind == Token::Marker)
            out << QStringLiteral("?");
        else if (tok.kind == Token::Parameter && !out.contains(tok.text.toLower()))
            out << tok.text.toLower();
    }
    return out;
}

} // namespace oraclesql
