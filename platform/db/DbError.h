#pragma once

#include "Failure.h"

#include <QSqlError>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

namespace db {

// Every failure of the data-access layer is one of these. The message is the
// server's (or the layer's) text, already in the user's language where the
// server speaks it: what a screen or a history row shows, unchanged.
//
// On its way up the error gathers where it passed: the statement or dataset,
// the table a change was written to, the operation ("COMMIT"), innermost
// first. details() and what() give the message with that chain, for the
// notification log and test failures; message() never carries it.
class DbError : public compat::Failure
{
public:
    explicit DbError(const QString &message) : Failure(message) {}

    const QStringList &context() const noexcept { return m_context; }
    // Adds one place to the chain (an empty text adds nothing).
    void addContext(const QString &where);
    // "message [innermost; ...; outermost]", or the message alone.
    QString details() const;

private:
    QStringList m_context;
};

// Runs `work`; a DbError leaving it gets `where` added to its chain and goes
// on as the same object (a SessionLost stays one).
template <class Work>
decltype(auto) withContext(const QString &where, Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (DbError &e) {
        e.addContext(where);
        throw;
    }
}

// Any failure as the notification log and a test failure tell it: a
// DbError's message with its chain, another exception's what().
QString errorDetails(const std::exception &e);

// The server's message of a failed call, without the driver's decoration
// (severity prefix, the server's call context lines, the error code).
QString serverMessage(const QSqlError &e);

// The server ended the session under the connection (an idle timeout, a
// restart): the statement did not run, and the next use connects again.
// message() is the server's word, as any failure's; report() is what the
// error box tells the user.
class SessionLost : public DbError
{
public:
    explicit SessionLost(const QString &serverText) : DbError(serverText) {}
    QString report() const;
};

// A field name that the dataset does not have.
class FieldNotFound : public DbError
{
public:
    explicit FieldNotFound(const QString &name)
        : DbError(QStringLiteral("Field '%1' not found").arg(name)) {}
};

// Raised by a handler that refuses an action without further message
// (what the ERP's screens call a silent abort).
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace db

namespace db {

// A failure of the file system, with the operating system's error code.
class IoError : public compat::Failure
{
public:
    IoError(const QString &message, int code) : Failure(message), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace db
