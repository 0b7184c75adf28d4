#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>

// The library object: holds the one session connection of the module and
// prepares every new server session before anything else runs on it.
class TGlobal_Library : public QObject
{
    Q_OBJECT
public:
    explicit TGlobal_Library(QObject *owner = nullptr);
    ~TGlobal_Library() override;

    db::Connection *DBXConnection;

    // Runs after every connect: role, national-language settings, company.
    void DBXConnectionAfterConnect(db::Connection &connection);
    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);
    // Appends one message to the day's notification log beside the host program.
    void SaveLog(const QString &msg, const QString &Nome = QString());
};

// The single instance, created at load and released by LibExit.
extern TGlobal_Library *Global_Library;
