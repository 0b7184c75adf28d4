#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The library object: holds the one session connection of the module and
// prepares every new server session before anything else runs on it.
class TGlobal_Library : public QObject
{
    Q_OBJECT
public:
    explicit TGlobal_Library(QObject *owner = nullptr);
    ~TGlobal_Library() override;

    db::Connection *DBXConnection;

    // Runs after every connect: role, national-language settings, company
    // (DEFAULT COMPANY; when a lost session is replaced, the company the
    // host set last, if it set one).
    void DBXConnectionAfterConnect(db::Connection &connection);
    // A second session for work off the interface thread (a generation):
    // the module session's settings, prepared as it is (role, national-
    // language settings, and the company it has now). Not yet connected:
    // the thread that uses it opens it (move it there first).
    std::unique_ptr<db::Connection> NovaSessao() const;
    // Runs after a lost session was replaced: notes it in the notification log.
    void DBXConnectionAfterReconnect(db::Connection &connection);
    // The session checked where the module starts a piece of work (the
    // console, a generation): a session the server ended (an idle timeout,
    // a restart) is replaced before anything runs on it.
    void CheckSession();
    // Sets the session's current company, and keeps it for a new session.
    void SetEmpresa(double codigo_empresa);
    // Appends one message to the day's notification log beside the host
    // program, on one line (line breaks in it become spaces).
    void SaveLog(const QString &msg, const QString &Nome = QString());
    // Optional: told why, each time the log's folder cannot be created
    // (SaveLog then drops the message without an error).
    std::function<void(const QString &motivo)> logUnavailable;

private:
    // Role, national-language settings and company of a new server session.
    static void prepararSessao(db::Connection &connection, double empresa);
    // The host's last SetEmpresa on the present connection settings.
    std::optional<double> m_empresa;
};

// The single instance, created at load and released by LibExit.
extern TGlobal_Library *Global_Library;
