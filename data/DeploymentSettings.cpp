#include "DeploymentSettings.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

QString DeploymentSettings::moduleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&DeploymentSettings::moduleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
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

bool DeploymentSettings::showGeneration()
{
    const QString v = value(QStringLiteral("NEOGRID_SHOW_GENERATION")).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")
        || v == QLatin1String("sim");
}
