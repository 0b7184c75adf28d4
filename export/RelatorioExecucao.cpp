#include "RelatorioExecucao.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

QString segundos(double s) { return QString::number(s, 'f', 3); }

// A company code as written: empty for none (a command line refused before
// its company was read).
QString codigo(int codigo_empresa) { return codigo_empresa < 0 ? QString() : QString::number(codigo_empresa); }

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

RelatorioExecucao::RelatorioExecucao(QList<ResultadoEmpresa> resultados, const QDateTime &inicio,
                                     const QDate &dataInicial, const QDate &dataFinal)
    : m_resultados(std::move(resultados)), m_inicio(inicio), m_dataInicial(dataInicial), m_dataFinal(dataFinal)
{
}

QString RelatorioExecucao::resultado(const ResultadoEmpresa &r)
{
    switch (r.situacao) {
    case ResultadoEmpresa::Situacao::EmAndamento:
        return QStringLiteral("em andamento");
    case ResultadoEmpresa::Situacao::NaoExecutada:
        return r.mensagem.isEmpty() ? QStringLiteral("não executada") : QStringLiteral("não executada: ") + r.mensagem;
    case ResultadoEmpresa::Situacao::Concluida:
        break;
    }
    return r.mensagem.isEmpty() ? QStringLiteral("OK") : r.mensagem;
}

QString RelatorioExecucao::historico(const ResultadoEmpresa &r)
{
    if (!r.historico || r.situacao != ResultadoEmpresa::Situacao::Concluida)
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
            texto << QStringLiteral("empresa %1: nenhum arquivo: %2").arg(codigo(r.codigo_empresa), fim);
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
    QString texto = QStringLiteral(
        "empresa,arquivo,linhas,bytes,segundos,valores_alterados,resultado,historico,inicio,data_inicial,data_final\r\n");
    const QString execucao = QLatin1Char(',') + m_inicio.toString(Qt::ISODate) + QLatin1Char(',')
        + m_dataInicial.toString(Qt::ISODate) + QLatin1Char(',') + m_dataFinal.toString(Qt::ISODate);
    for (const ResultadoEmpresa &r : m_resultados) {
        const QString fim = campoCsv(resultado(r)) + QLatin1Char(',') + campoCsv(historico(r)) + execucao;
        if (r.gerados.isEmpty())
            texto += QStringLiteral("%1,,,,,,%2\r\n").arg(codigo(r.codigo_empresa), fim);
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
    if (caminho.isEmpty())
        return QStringLiteral("o caminho do relatório está vazio");
    const QString mostrado = QDir::toNativeSeparators(caminho);
    // The name itself, not what a link there names: a link is no place to
    // rename a file onto (/dev/stdout would become a file of the machine).
    const compat::EntryStatus st = compat::statusOfPath(caminho);
    using Kind = compat::EntryStatus::Kind;
    if (st.kind == Kind::Folder)
        return QStringLiteral("%1 é uma pasta").arg(mostrado);
    if (st.kind == Kind::Link)
        return QStringLiteral("%1 é um link: informe o arquivo do relatório em si").arg(mostrado);
    if (st.kind == Kind::Unknown)
        return QStringLiteral("%1 não pôde ser lido: %2").arg(mostrado, st.error.text());
    if (st.kind != Kind::File && st.kind != Kind::Missing)
        return QStringLiteral("%1 não é um arquivo comum").arg(mostrado);
    const QFileInfo relatorio(caminho);
    const QFileInfo config(configuracao);
    if ((st.kind == Kind::File && st.identity == compat::statusOfPath(configuracao).identity)
        || QDir::cleanPath(relatorio.absoluteFilePath()) == QDir::cleanPath(config.absoluteFilePath()))
        return QStringLiteral("%1 é o arquivo de configuração").arg(mostrado);
    if (st.kind == Kind::File && st.size > 0) {
        QFile existente(caminho);
        if (!existente.open(QIODevice::ReadOnly) || !existente.read(16).startsWith("empresa,arquivo,"))
            return QStringLiteral("%1 já existe e não é um relatório desta exportação").arg(mostrado);
    }
    const QString pasta = QFileInfo(relatorio.absolutePath()).canonicalFilePath();
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return QStringLiteral("a pasta de %1 não existe").arg(mostrado);
    if (compat::isSystemFolder(pasta))
        return QStringLiteral("%1 fica numa pasta do sistema (%2)").arg(mostrado, QDir::toNativeSeparators(pasta));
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
