#include "DbError.h"

namespace db {

void DbError::addContext(const QString &where)
{
    if (where.isEmpty())
        return;
    m_context.append(where);
    setWhat(details());
}

QString DbError::details() const
{
    if (m_context.isEmpty())
        return message();
    return QStringLiteral("%1 [%2]").arg(message(), m_context.join(QStringLiteral("; ")));
}

QString errorDetails(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const DbError *>(&e))
        return error->details();
    return QString::fromUtf8(e.what());
}

QString serverMessage(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    static const char *const prefixes[] = {"ERROR:", "FATAL:", "PANIC:"};
    for (const char *p : prefixes) {
        if (t.startsWith(QLatin1String(p))) {
            t = t.mid(int(qstrlen(p))).trimmed();
            break;
        }
    }
    for (const char *cut : {"\nCONTEXT:", "\nLINE ", "\nQUERY:"}) {
        const int at = t.indexOf(QLatin1String(cut));
        if (at >= 0)
            t = t.left(at).trimmed();
    }
    if (t.isEmpty())
        t = QStringLiteral("Erro desconhecido do banco de dados.");
    return t;
}

QString SessionLost::report() const
{
    return QStringLiteral("A conexão com o banco de dados foi perdida: o servidor encerrou a sessão (tempo "
                          "ocioso esgotado ou servidor reiniciado). A próxima ação conecta de novo.\r\r"
                          "Mensagem do servidor: %1")
        .arg(message().section(QLatin1Char('\n'), 0, 0).trimmed());
}

} // namespace db
