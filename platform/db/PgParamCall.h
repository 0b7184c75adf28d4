#pragma once

#include <QString>
#include <QStringList>

namespace db {

class Connection;

// Runs one statement on the PostgreSQL session of the connection with its
// values sent apart from its text, through libpq's extended protocol
// (PQexecParams). Qt's PostgreSQL driver writes bound values into the text
// of an EXECUTE, and a server logs the text of a failing statement; a value
// passed here never becomes part of a statement text. The statement names
// the values $1, $2, ...; a null QString is sent as SQL null. The result
// rows are discarded. No other statement of the connection may be reading
// rows at the time. Throws DbError with the server's message, which never
// holds the values.
void execParams(Connection &connection, const QString &statement, const QStringList &values);

} // namespace db
