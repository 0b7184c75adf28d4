#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the data-access layer is one of these. The message is the
// server's (or the layer's) text, already in the user's language where the
// server speaks it; what() gives it as UTF-8.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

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
class IoError : public std::runtime_error
{
public:
    IoError(const QString &message, int code)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    const QString &message() const noexcept { return m_message; }
    int code() const noexcept { return m_code; }

private:
    QString m_message;
    int m_code;
};

} // namespace db
