#include "RelatorioExecucao.h"

#include "Compat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <utility>

namespace {

QString segundos(double s) { return QString::number(s, 'f', 3); }

QString campoCsv(const QString &valor)
{
    static const QString especiais = QStringLiteral(",\"\r\n");
    for (const QChar c : valor)
        if (especiais.contains(c)) {
            QString citado = valor;
            citado.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + citado + QLatin1Char('"');
        }
    return valor;
}

} // namespace

RelatorioExecucao::RelatorioExecucao(QList<ResultadoEmpresa> resultados)
    : m_resultados(std::move(resultados))
{
}

QString RelatorioExecucao::resultado(const ResultadoEmpresa &r)
{
    return r.mensagem.isEmpty() ? QStringLiteral("OK") : r.mensagem;
}

QString RelatorioExecucao::historico(const ResultadoEmpresa &r)
{
    if (!r.historico)
        return QString();
    return r.historico->isEmpty() ? QStringLiteral("OK") : QStringLiteral("Erro: ") + *r.historico;
}

QStringList RelatorioExecucao::linhas() const
{
    QStringList texto;
    for (const ResultadoEmpresa &r : m_resultados) {
        // The outcome on one line: the ERP's messages break lines with CR.
        QString fim = resultado(r);
        if (r.historico && !r.historico->isEmpty())
            fim += QStringLiteral("; histórico não gravado: ") + *r.historico;
        fim.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (r.gerados.isEmpty())
            texto << QStringLiteral("empresa %1: nenhum arquivo: %2").arg(QString::number(r.codigo_empresa), fim);
        for (const ArquivoGerado &a : r.gerados)
            // One arg() call: a path or message holding "%1" stays as it is.
            texto << QStringLiteral("empresa %1: %2, %3 linhas, %4 bytes, %5 s, %6 valores alterados: %7")
                         .arg(QString::number(r.codigo_empresa), QFileInfo(a.caminho).fileName(),
                              QString::number(a.linhasDetalhe), QString::number(a.bytes), segundos(a.segundos),
                              QString::number(a.valoresAlterados), fim);
    }
    return texto;
}

QByteArray RelatorioExecucao::csv() const
{
    QString texto =
        QStringLiteral("empresa,arquivo,linhas,bytes,segundos,valores_alterados,resultado,historico\r\n");
    for (const ResultadoEmpresa &r : m_resultados) {
        const QString fim = campoCsv(resultado(r)) + QLatin1Char(',') + campoCsv(historico(r));
        if (r.gerados.isEmpty())
            texto += QStringLiteral("%1,,,,,,%2\r\n").arg(QString::number(r.codigo_empresa), fim);
        for (const ArquivoGerado &a : r.gerados)
            texto += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\r\n")
                         .arg(QString::number(r.codigo_empresa), campoCsv(QDir::toNativeSeparators(a.caminho)),
                              QString::number(a.linhasDetalhe), QString::number(a.bytes), segundos(a.segundos),
                              QString::number(a.valoresAlterados), fim);
    }
    return texto.toUtf8();
}

namespace {

// The folder a path names, as the file system knows it where it exists.
QString pastaReal(const QString &pasta)
{
    const QString canonica = QFileInfo(pasta).canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(QDir(pasta).absolutePath()) : canonica;
}

} // namespace

QString RelatorioExecucao::recusa(const QString &caminho, const QString &configuracao)
{
    const QFileInfo relatorio(caminho);
    if (caminho.isEmpty())
        return QStringLiteral("o caminho do relatório está vazio");
    if (relatorio.exists() && relatorio.isDir())
        return QStringLiteral("%1 é uma pasta").arg(QDir::toNativeSeparators(caminho));
    // Also through a link: a link to a device or a pipe (/dev/stdout) is
    // no place for a file to be renamed onto.
    if (relatorio.exists() && !relatorio.isFile())
        return QStringLiteral("%1 não é um arquivo comum").arg(QDir::toNativeSeparators(caminho));
    const QFileInfo config(configuracao);
    if ((relatorio.exists() && compat::fileIdentity(caminho) == compat::fileIdentity(configuracao))
        || QDir::cleanPath(relatorio.absoluteFilePath()) == QDir::cleanPath(config.absoluteFilePath()))
        return QStringLiteral("%1 é o arquivo de configuração").arg(QDir::toNativeSeparators(caminho));
    if (!QFileInfo(relatorio.absolutePath()).isDir())
        return QStringLiteral("a pasta de %1 não existe").arg(QDir::toNativeSeparators(caminho));
    return QString();
}

bool RelatorioExecucao::dentroDeAlguma(const QString &caminho, const QStringList &pastas)
{
    const QString pasta = pastaReal(QFileInfo(caminho).absolutePath());
    const compat::FileIdentity identidade = compat::fileIdentity(pasta);
    for (const QString &p : pastas) {
        const QString outra = pastaReal(p);
        if (identidade == compat::fileIdentity(outra) || pasta == outra
            || pasta.startsWith(outra.endsWith(QLatin1Char('/')) ? outra : outra + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString RelatorioExecucao::gravar(const QString &caminho, const QByteArray &bytes)
{
    const QFileInfo relatorio(caminho);
    QTemporaryFile temporario(QDir(relatorio.absolutePath()).filePath(QStringLiteral(".neogrid-relatorio-XXXXXX")));
    QString erro;
    if (!temporario.open() || temporario.write(bytes) != bytes.size() || !temporario.flush())
        return temporario.errorString();
    temporario.close();
    // A new report is readable as any file the account writes; one that
    // replaces another keeps that one's mode and group.
    temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    compat::takeModeAndGroup(temporario.fileName(), caminho);
    if (!compat::syncToDisk(temporario.fileName(), &erro) || !compat::replaceFile(temporario.fileName(), caminho, &erro))
        return erro;
    temporario.setAutoRemove(false);
    return QString();
}
