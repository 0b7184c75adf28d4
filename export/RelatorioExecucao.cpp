#include "RelatorioExecucao.h"

#include <QDir>
#include <QFileInfo>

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

QStringList RelatorioExecucao::linhas() const
{
    QStringList texto;
    for (const ResultadoEmpresa &r : m_resultados) {
        // The outcome on one line: the ERP's messages break lines with CR.
        QString fim = resultado(r);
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
    QString texto = QStringLiteral("empresa,arquivo,linhas,bytes,segundos,valores_alterados,resultado\r\n");
    for (const ResultadoEmpresa &r : m_resultados) {
        const QString fim = campoCsv(resultado(r));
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
