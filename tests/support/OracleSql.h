#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Oracle's SQL read at the level of its tokens, for the tests: what Oracle
// (from 11g on, the oldest server the ERP runs on) refuses or reads otherwise
// than PostgreSQL, the columns a query gives and the parameters it takes.
// It is a small grammar of its own: no SQL parser in Oracle mode that
// Debian or the npm registry offer flags the version and meaning rules
// below (an unknown CAST type or function is a valid user-defined name to a
// grammar; '' compared, a FROM-less SELECT, FETCH FIRST are valid syntax on
// a newer server).
namespace oraclesql {

struct Token
{
    enum Kind { Word, Quoted, String, Number, Parameter, Marker, Punct, Comment };
    Kind kind;
    QString text; // a word as written, a quoted name or literal without its quotes, a parameter's name
};

// Oracle's lexical pieces, comments kept apart; q'[...]' literals included.
QList<Token> tokenize(const QString &sql);

// What Oracle would refuse in the text, or read other than the PostgreSQL
// twin means it, one line each; empty when none. `dateParameters` names the
// :parameters the code binds as dates, which must be cast to DATE where they
// are used. Beyond PostgreSQL's words it reads by categories: the number of
// arguments of Oracle's built-ins, PostgreSQL's statement forms (upsert,
// RETURNING without INTO, UPDATE ... FROM, DELETE ... USING, multi-row
// VALUES, WITH RECURSIVE, EXCEPT, PostgreSQL's types in DDL), functions and
// operators of PostgreSQL's and other servers', forms newer than 11g
// (LATERAL, APPLY, JSON, IF [NOT] EXISTS, BOOLEAN, VARCHAR2 over 4000,
// RESTART, identity columns...), plain syntax errors (an empty select list
// or IN (), a comma or a WHERE with nothing after it, unpaired parentheses,
// no statement verb, a quote left open, a FROM without a table or with a
// name too many after its alias), and texts Oracle reads otherwise than
// they look (SUBSTR from 0, a date or number from text without a format, a
// select alias or a position in GROUP BY).
QStringList syntaxProblems(const QString &sql, const QStringList &dateParameters = {});

// The parameters that `binds` does not cover: names for :name parameters,
// "?" for each positional marker.
QStringList bindProblems(const QString &sql, const QStringList &binds);

// The columns a query gives, in order: its first SELECT's list, each by its
// alias, else the column's own name (unquoted names in capitals, as Oracle
// names them), else the expression's text. Empty for a statement that is no
// query.
QStringList outputColumns(const QString &sql);

// The :name parameters of a statement in lower case, each once, in order of
// first use; a positional marker counts as "?" each time.
QStringList parameters(const QString &sql);

// Whether the statement is a PL/SQL block (BEGIN or DECLARE first).
bool isBlock(const QString &sql);

} // namespace oraclesql
