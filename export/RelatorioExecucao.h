#pragma once

#include "ExportOutcome.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The run report of an unattended generation: one entry per company and
// file written (its detail lines, bytes, seconds and the values cleaned of
// ";", CR and LF), each with its company's outcome ("OK" or the company's
// "Erro: ..." message); a company that wrote no file gets one entry without
// a file. The same entries as text lines for the operator and as CSV for
// monitoring.
class RelatorioExecucao
{
public:
    explicit RelatorioExecucao(QList<ResultadoEmpresa> resultados);

    // "empresa 5: 05_ACC_CADPROD_20240131.txt, 3 linhas, 210 bytes, 0.012 s,
    // 0 valores alterados: OK"
    QStringList linhas() const;
    // UTF-8, comma-separated, a header line first, lines ended by CR LF,
    // a field quoted (quotes doubled) when it holds a comma, a quote, CR or
    // LF; the file's full path; seconds with a decimal point.
    QByteArray csv() const;

private:
    static QString resultado(const ResultadoEmpresa &r);

    QList<ResultadoEmpresa> m_resultados;
};
