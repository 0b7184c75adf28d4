#include "ExportOutcome.h"

MensagemFinal mensagem_final(const QList<ResultadoEmpresa> &resultados)
{
    // Every failed company is named; a run of one company keeps the ERP's
    // usual two-line text.
    QString falhas;
    for (const ResultadoEmpresa &r : resultados) {
        if (r.mensagem.isEmpty())
            continue;
        if (resultados.size() == 1)
            falhas += QLatin1Char('\r') + r.mensagem;
        else
            falhas += QStringLiteral("\rEmpresa %1: %2").arg(r.codigo_empresa).arg(r.mensagem);
    }
    if (falhas.isEmpty())
        return {MensagemFinal::Tipo::Informacao, QStringLiteral("Arquivos gerados com suceso!")};
    return {MensagemFinal::Tipo::Erro, QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!") + falhas};
}
