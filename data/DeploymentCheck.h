#pragma once

#include "db/Dialect.h"

#include <QList>
#include <QString>

#include <functional>

class QTextStream;

namespace db {
class Connection;
}

// The check of the day of installation (neogrid-export --check): after the
// session preparation, every database object the module uses is reached
// once through the role, without changing anything, and each gives one
// line with OK or the server's message.
namespace DeploymentCheck {

enum class Kind {
    Runs,     // the statement runs without error
    FindsRow, // the statement runs and returns a row (a catalog look-up)
    Writes,   // a write that touches no row, in a transaction rolled back
};

struct Item
{
    const char *name;
    Kind kind;
    db::Statement statement;
};

struct Result
{
    QString name;
    bool ok = false;
    QString message; // why not, when not ok
};

// Name of the first line: connecting and preparing the session.
QString sessionName();

// Every check after the session, in the order they are printed.
const QList<Item> &items();

// The printed line: "OK    name", "FALHA name: message", or "OK    name:
// message" for a write that the ERP's constraints refused after the right
// and the quota were proved; on one line and with the role password, should
// a message ever quote it, masked.
QString line(const Result &result);

// The session's NLS_NUMERIC_CHARACTERS, NLS_SORT, NLS_DATE_FORMAT and the
// database's NLS_CHARACTERSET, each on a line "NLS   NAME = value", and a
// line "AVISO ..." when the session's decimal character is not
// `fileDecimal`, the one the files write numbers with. One "FALHA" line and
// ok false when they cannot be read.
const db::Statement &nlsStatement();
QStringList nlsLines(db::Connection &connection, QChar fileDecimal, bool *ok);

// The whole check: openSession connects and prepares the session and gives
// its connection, or throws; then the session's NLS lines and every item. Prints one line per item to
// out (only the session's when it fails) and returns true when all are OK.
bool check(const std::function<db::Connection &()> &openSession, QTextStream &out);

} // namespace DeploymentCheck
