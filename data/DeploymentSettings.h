#pragma once

#include <QString>

// Settings of a deployment that the host's settings text does not carry.
// They are read from neogrid_virivovo.ini beside the module's own file;
// environment variables of the same names override it:
//   NEOGRID_DB_DRIVER        oracle (default) or postgresql
//   NEOGRID_ROLE_PASSWORD    password of the ERP role enabled after connect
//   NEOGRID_SHOW_GENERATION  1 shows the "Nova Exportação" button
class DeploymentSettings
{
public:
    static QString value(const QString &key);

    // Qt driver name for the configured database kind; throws DbError for
    // an unknown kind.
    static QString driverName();
    // The role password, checked: it is spliced into Oracle's SET ROLE, so
    // only letters, digits, "_", "$" and "#" are accepted. Throws DbError
    // (never quoting the value) when missing or not acceptable.
    static QString rolePassword();
    static bool showGeneration();

    // Folder of the module's own file, where the settings file lives.
    static QString moduleFolder();
    static QString iniPath();
};
