#pragma once

#include "ExportOutcome.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

// The run report of an unattended generation: one entry per company and
// file written (its detail lines, bytes, seconds and the values cleaned of
// ";", CR and LF), each with its company's outcome ("OK" or the company's
// "Erro: ..." message) and whether its history row was recorded; a company
// that wrote no file gets one entry without a file, one still under way
// "em andamento" and one the run never reached "não executada" (followed by
// the reason where the run was refused; a company code below 0 is one the
// command line did not give, and is left empty). The same
// entries as text lines for the operator and as CSV for monitoring, the
// CSV with the run's start and period on every line, so that it never
// passes for another run's.
class RelatorioExecucao
{
public:
    explicit RelatorioExecucao(QList<ResultadoEmpresa> resultados, const QDateTime &inicio = QDateTime(),
                               const QDate &dataInicial = QDate(), const QDate &dataFinal = QDate());

    // "empresa 5: 05_ACC_CADPROD_20240131.txt, 3 linhas, 210 bytes, 0.012 s,
    // 0 valores alterados: OK", and "; histórico não gravado: ..." after it
    // when the company's history row could not be recorded.
    QStringList linhas() const;
    // UTF-8, comma-separated, a header line first, lines ended by CR LF,
    // a field quoted (quotes doubled) when it holds a comma, a quote, CR or
    // LF; the file's full path; seconds with a decimal point; the history
    // column "OK", "Erro: " and why the row was not recorded, or empty when
    // no row was due; then the run's start (ISO, local time) and period
    // (ISO dates; empty while --period is not yet resolved).
    QByteArray csv() const;

    // Why the report may not be written at `caminho`, or empty: it is the
    // settings file, a folder, a link (its name itself, whatever it names),
    // or something that is not a file (a pipe, a device), or its folder is
    // missing or one of the system's (/dev, /proc), or a file is there
    // that is not a report of this command (the report is replaced as
    // the run starts). Checked first, before anything else of the run.
    static QString recusa(const QString &caminho, const QString &configuracao);
    // The report would lie in (or under) one of the companies' folders,
    // among the export's own files.
    static bool dentroDeAlguma(const QString &caminho, const QStringList &pastas);

private:
    static QString resultado(const ResultadoEmpresa &r);
    static QString historico(const ResultadoEmpresa &r);

    QList<ResultadoEmpresa> m_resultados;
    QDateTime m_inicio;
    QDate m_dataInicial;
    QDate m_dataFinal;
};
