#include "OracleSql.h"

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
        "over", "keep", "within", "nulls", "partition", "fetch", "offset", "limit", "collate", "ilike"});
    return set;
}

// Words that end a FROM clause or a select list at their level.
const QSet<QString> &clauseEnders()
{
    static const QSet<QString> set = words({"where", "group", "order", "having", "connect", "start", "union",
                                            "intersect", "minus", "fetch", "offset", "limit", "for", "model"});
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
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        inner += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                inner += sql.at(i++);
            }
            out << Token{c == QLatin1Char('"') ? Token::Quoted : Token::String, inner};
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
            } else if (w == QLatin1String("union") || w == QLatin1String("intersect") || w == QLatin1String("minus")) {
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
