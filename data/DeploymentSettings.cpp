#include "DeploymentSettings.h"

#include "Files.h"
#include "Process.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

QString DeploymentSettings::moduleFolder()
{
    const QString binary = compat::binaryPathOf(reinterpret_cast<const void *>(&DeploymentSettings::moduleFolder));
    if (!binary.isEmpty())
        return QFileInfo(binary).absolutePath();
    return QDir::currentPath();
}

QString DeploymentSettings::iniPath()
{
    return QDir(moduleFolder()).filePath(QStringLiteral("neogrid_virivovo.ini"));
}

QString DeploymentSettings::value(const QString &key)
{
    const QByteArray env = qgetenv(key.toLatin1().constData());
    if (!env.isNull())
        return QString::fromLocal8Bit(env);
    const QString path = iniPath();
    if (!QFileInfo::exists(path))
        return {};
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(key).toString();
}

QString DeploymentSettings::driverName()
{
    const QString kind = value(QStringLiteral("NEOGRID_DB_DRIVER")).trimmed().toLower();
    if (kind.isEmpty() || kind == QLatin1String("oracle"))
        return QString::fromLatin1(db::Connection::OracleDriver);
    if (kind == QLatin1String("postgresql"))
        return QString::fromLatin1(db::Connection::PostgreSqlDriver);
    throw db::DbError(QStringLiteral(
        "NEOGRID_DB_DRIVER inválido: \"%1\" (use oracle ou postgresql).").arg(kind));
}

QString DeploymentSettings::rolePassword()
{
    const QString pw = value(QStringLiteral("NEOGRID_ROLE_PASSWORD"));
    if (pw.isEmpty())
        throw db::DbError(QStringLiteral(
            "A senha do papel QUARV_USER não está configurada (NEOGRID_ROLE_PASSWORD em "
            "neogrid_virivovo.ini ou no ambiente)."));
    for (const QChar c : pw) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
            || c == QLatin1Char('$') || c == QLatin1Char('#');
        if (!ok)
            throw db::DbError(QStringLiteral(
                "A senha do papel QUARV_USER configurada em NEOGRID_ROLE_PASSWORD contém caracteres "
                "não permitidos: use apenas letras, dígitos, \"_\", \"$\" e \"#\"."));
    }
    return pw;
}

bool DeploymentSettings::iniPasswordReadableByOthers()
{
    const QString path = iniPath();
    if (!QFileInfo::exists(path) || !compat::othersMayRead(path))
        return false;
    QSettings ini(path, QSettings::IniFormat);
    return !ini.value(QStringLiteral("NEOGRID_ROLE_PASSWORD")).toString().isEmpty();
}

bool DeploymentSettings::showGeneration()
{
    const QString v = value(QStringLiteral("NEOGRID_SHOW_GENERATION")).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")
        || v == QLatin1String("sim");
}

namespace {

// A whole number from 0 to 2147483647 written with digits only (blanks
// around it allowed); empty text gives the default.
int wholeSetting(const char *key, const QString &text, int defaultValue)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = t.toInt(&ok);
    const bool digitsOnly = std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (!ok || !digitsOnly || value < 0)
        throw db::DbError(QStringLiteral("%1 inválido: \"%2\" (use um número inteiro de 0 a 2147483647).")
                              .arg(QLatin1String(key), t.size() > 40 ? t.left(40) + QStringLiteral("…") : t));
    return value;
}

} // namespace

int DeploymentSettings::lockTimeout()
{
    return wholeSetting("NEOGRID_LOCK_TIMEOUT", value(QStringLiteral("NEOGRID_LOCK_TIMEOUT")), DefaultLockTimeout);
}

int DeploymentSettings::statementTimeout()
{
    return wholeSetting("NEOGRID_STATEMENT_TIMEOUT", value(QStringLiteral("NEOGRID_STATEMENT_TIMEOUT")),
                         DefaultStatementTimeout);
}

int DeploymentSettings::exportTimeout()
{
    const int segundos = wholeSetting("NEOGRID_EXPORT_TIMEOUT", value(QStringLiteral("NEOGRID_EXPORT_TIMEOUT")),
                                      DefaultExportTimeout);
    if (segundos > MaximumExportTimeout)
        throw db::DbError(QStringLiteral("NEOGRID_EXPORT_TIMEOUT inválido: \"%1\" (use de 0 a %2 segundos, um dia).")
                              .arg(segundos)
                              .arg(MaximumExportTimeout));
    return segundos;
}

QString DeploymentSettings::postgresConnectOptions()
{
    const QString set = value(QStringLiteral("NEOGRID_PG_KEEPALIVES")).trimmed();
    if (!set.isEmpty())
        return set;
    return QStringLiteral("keepalives=1;keepalives_idle=60;keepalives_interval=10;keepalives_count=6;"
                          "connect_timeout=30");
}

QString DeploymentSettings::ociConnectOptions(const QString &rows, const QString &memory)
{
    const int r = wholeSetting("NEOGRID_OCI_PREFETCH_ROWS", rows, DefaultOciPrefetchRows);
    const int m = wholeSetting("NEOGRID_OCI_PREFETCH_MEMORY", memory, DefaultOciPrefetchMemory);
    return QStringLiteral("OCI_ATTR_PREFETCH_ROWS=%1;OCI_ATTR_PREFETCH_MEMORY=%2").arg(r).arg(m);
}

QString DeploymentSettings::ociConnectOptions()
{
    return ociConnectOptions(value(QStringLiteral("NEOGRID_OCI_PREFETCH_ROWS")),
                             value(QStringLiteral("NEOGRID_OCI_PREFETCH_MEMORY")));
}
