#include "U_Global_Library.h"

#include "DeploymentSettings.h"
#include "HostProgram.h"
#include "ServerStatements.h"

#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/PgParamCall.h"
#include "db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

TGlobal_Library *Global_Library = nullptr;

TGlobal_Library::TGlobal_Library(QObject *owner)
    : QObject(owner), DBXConnection(new db::Connection(this))
{
    setObjectName(QStringLiteral("Global_Library"));
    DBXConnection->setObjectName(QStringLiteral("DBXConnection"));
    DBXConnection->setDriverName(DeploymentSettings::driverName());
    // The export's queries stream their rows into files: Oracle's client
    // fetches them in batches (deployment settings).
    if (DBXConnection->dialect() == db::Dialect::Oracle)
        DBXConnection->setConnectOptions(DeploymentSettings::ociConnectOptions());
    else
        DBXConnection->setConnectOptions(DeploymentSettings::postgresConnectOptions());
    DBXConnection->afterConnect = [this](db::Connection &c) { DBXConnectionAfterConnect(c); };
    DBXConnection->afterReconnect = [this](db::Connection &c) { DBXConnectionAfterReconnect(c); };
    // Long lists are read on sessions of their own, off the interface thread.
    DBXConnection->setSessionFactory([this] { return NovaSessao(); });
}

TGlobal_Library::~TGlobal_Library()
{
    DBXConnection->close();
}

void TGlobal_Library::DBXConnectionAfterConnect(db::Connection &connection)
{
    // A new session of the same settings goes on with the host's company; a
    // connect with new settings starts from DEFAULT COMPANY.
    if (!connection.restoring())
        m_empresa.reset();
    const std::optional<double> company = m_empresa
        ? m_empresa
        : db::FormatSettings::current().parseFloat(connection.param(QStringLiteral("DEFAULT COMPANY")));
    prepararSessao(connection, company.value_or(0.0));
}

std::unique_ptr<db::Connection> TGlobal_Library::NovaSessao() const
{
    auto sessao = std::make_unique<db::Connection>();
    sessao->copySettingsFrom(*DBXConnection);
    const std::optional<double> company = m_empresa
        ? m_empresa
        : db::FormatSettings::current().parseFloat(DBXConnection->param(QStringLiteral("DEFAULT COMPANY")));
    const double empresa = company.value_or(0.0);
    sessao->afterConnect = [empresa](db::Connection &c) { prepararSessao(c, empresa); };
    return sessao;
}

void TGlobal_Library::prepararSessao(db::Connection &connection, double empresa)
{
    // One statement object, its text replaced before each run; released when
    // this scope ends, also on error.
    db::Query q(&connection);
    const db::Dialect d = connection.dialect();

    const QString password = DeploymentSettings::rolePassword();
    if (d == db::Dialect::Oracle) {
        q.setSql(QStringList{ServerStatements::setRoleOracle(password)});
        q.execSql();
    } else {
        // Qt's driver would write the password into the text of an EXECUTE,
        // which the server logs when the call fails.
        db::execParams(connection, ServerStatements::SetRole.text(d), {password});
    }

    q.setSql(ServerStatements::SetNlsParameters);
    q.execSql();

    q.setSql(ServerStatements::SetEmpresa);
    q.setParam(QStringLiteral("empresa"), empresa, db::ParamType::Float);
    q.execSql();

    if (d == db::Dialect::PostgreSQL) {
        q.clearParams();
        for (const QString &setting : ServerStatements::postgresSessionSettings(DeploymentSettings::lockTimeout(),
                                                                                DeploymentSettings::statementTimeout())) {
            q.setSql(QStringList{setting});
            q.execSql();
        }
    }
}

void TGlobal_Library::DBXConnectionAfterReconnect(db::Connection &)
{
    // The log is a note: one that cannot be written does not undo the session.
    try {
        SaveLog(QStringLiteral("Conexão com o banco de dados restabelecida: a sessão anterior foi encerrada pelo "
                               "servidor (tempo ocioso esgotado ou servidor reiniciado)."));
    } catch (const std::exception &) {
    }
}

void TGlobal_Library::CheckSession()
{
    if (!DBXConnection->checkSession())
        DBXConnection->restoreSession();
}

void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    m_empresa = codigo_empresa;
    db::Query q(DBXConnection);
    q.setSql(ServerStatements::SetEmpresa);
    q.setParam(QStringLiteral("empresa"), codigo_empresa, db::ParamType::Float);
    q.execSql();
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    const QString folder = QDir(hostProgramFolder()).filePath(QStringLiteral("LogPDV")) + QLatin1Char('/');
    const QDateTime now = QDateTime::currentDateTime();
    const db::FormatSettings &fs = db::FormatSettings::current();
    const QString day = fs.formatPattern(QStringLiteral("yymmdd"), now);
    const QString name = (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome) + day + QStringLiteral(".txt");

    // A folder that cannot be made is no error: the notification is dropped,
    // and whoever wants to know (an unattended run) is told why.
    if (!QDir().mkpath(folder)) {
        if (logUnavailable)
            logUnavailable(QStringLiteral("a pasta do log de notificações %1 não pôde ser criada")
                               .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QFile file(folder + name);
    const bool exists = file.exists();
    if (!file.open(exists ? (QIODevice::WriteOnly | QIODevice::Append) : QIODevice::WriteOnly)) {
        const int code = errno;
        throw db::IoError(QStringLiteral("Erro de E/S %1 ao abrir %2: %3")
                              .arg(code)
                              .arg(QDir::toNativeSeparators(file.fileName()),
                                   QString::fromLocal8Bit(std::strerror(code))),
                          code);
    }
    // One message, one line: a server's message of several lines would
    // otherwise read as several entries.
    QString line = msg;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString text;
    if (line.contains(QLatin1String("INICIO")))
        text = line + QStringLiteral("\r\n");
    else if (line.contains(QLatin1String("FIM")))
        text = line + QStringLiteral("\r\n\r\n");
    else
        text = fs.formatPattern(QStringLiteral("dd/mm/yyyy hh:mm:ss"), QDateTime::currentDateTime())
            + QStringLiteral(" - ") + line + QStringLiteral("\r\n");
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int code = errno;
        file.close();
        throw db::IoError(QStringLiteral("Erro de E/S %1 ao gravar %2: %3")
                              .arg(code)
                              .arg(QDir::toNativeSeparators(file.fileName()),
                                   QString::fromLocal8Bit(std::strerror(code))),
                          code);
    }
    file.close();
}
