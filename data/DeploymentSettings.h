#pragma once

#include <QString>

// Settings of a deployment that the host's settings text does not carry.
// They are read from neogrid_virivovo.ini beside the module's own file;
// environment variables of the same names override it:
//   NEOGRID_DB_DRIVER        oracle (default) or postgresql
//   NEOGRID_ROLE_PASSWORD    password of the ERP role enabled after connect
//   NEOGRID_SHOW_GENERATION  1 shows the "Nova Exportação" button
//   NEOGRID_OCI_PREFETCH_ROWS, NEOGRID_OCI_PREFETCH_MEMORY
//                            rows and bytes Oracle's client fetches ahead
//   NEOGRID_LOCK_TIMEOUT, NEOGRID_STATEMENT_TIMEOUT
//                            PostgreSQL: how long a statement may wait for a
//                            lock, and run, before the server ends it
//   NEOGRID_PG_KEEPALIVES    PostgreSQL: libpq's connection keywords for TCP
//                            keepalives and the connect timeout
//   NEOGRID_EXPORT_TIMEOUT   the unattended export's time limit when its
//                            command line sets none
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

    // Rows and bytes the Oracle client fetches ahead of the reading cursor
    // when these settings are empty. Qt's driver alone prefetches a single
    // row, so a file of 100 000 lines would cost 100 000 round trips; 1000
    // rows or 4 MiB, whichever is less, stream with a bounded buffer.
    static constexpr int DefaultOciPrefetchRows = 1000;
    static constexpr int DefaultOciPrefetchMemory = 4 * 1024 * 1024;
    // Connect options of Qt's Oracle driver for the prefetch settings:
    // "OCI_ATTR_PREFETCH_ROWS=n;OCI_ATTR_PREFETCH_MEMORY=bytes". The first
    // form reads the settings; the second takes their texts (empty: the
    // default). Each must be a whole number from 0 to 2147483647 (0: no
    // limit of that kind); anything else throws DbError naming the key.
    static QString ociConnectOptions();
    static QString ociConnectOptions(const QString &rows, const QString &memory);

    // How long (seconds) a statement of the module's PostgreSQL session may
    // wait for a lock, and may run, before the server ends it with an
    // error: so that a held lock or a stuck statement never hangs a
    // generation that a scheduler started. A nightly run on sound data takes
    // seconds; the defaults are minutes. 0: no limit. Anything but a whole
    // number of seconds throws DbError naming the key.
    static constexpr int DefaultLockTimeout = 120;
    static constexpr int DefaultStatementTimeout = 1800;
    static int lockTimeout();
    static int statementTimeout();
    // The time limit (seconds) of an unattended export whose command line
    // gives none: the last resort that ends a run whose server stopped
    // answering (a stopped server runs none of its own timeouts). Hours, so
    // that no sound nightly run meets it; 0: no limit; at most a day.
    static constexpr int DefaultExportTimeout = 6 * 3600;
    static constexpr int MaximumExportTimeout = 24 * 3600;
    static int exportTimeout();
    // libpq keywords given to every PostgreSQL connect unless its database
    // text sets them: TCP keepalives that find a peer gone in about two
    // minutes, and a connect that gives up after 30 seconds.
    static QString postgresConnectOptions();

    // The settings file holds the role password and accounts other than
    // its owner may read it (POSIX; never on Windows, where access lists
    // decide).
    static bool iniPasswordReadableByOthers();

    // Folder of the module's own file, where the settings file lives.
    static QString moduleFolder();
    static QString iniPath();
};
