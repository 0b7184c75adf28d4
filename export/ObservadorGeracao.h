#pragma once

#include "ExportOutcome.h"

#include <QList>
#include <QString>

// Whoever follows a generation (the progress window, the command line):
// told what the run does as it does it, on the run's thread, and asked
// whether it should stop. Each call does nothing unless overridden.
class ObservadorGeracao
{
public:
    virtual ~ObservadorGeracao() = default;

    // The companies of the run, in the order they will be processed, once
    // the company selection is read.
    virtual void empresasDaExecucao(const QList<int> & /*codigos*/) {}
    // Before each file is written.
    virtual void progresso(int /*codigo_empresa*/, const QString & /*nome_arquivo*/) {}
    // The lines written so far to the file under way, every
    // LinhasPorAndamento lines and when the file is complete. A screen may
    // process its events here (the run is not re-entered: see `parar`).
    virtual void andamento(int /*codigo_empresa*/, const QString & /*nome_arquivo*/, qint64 /*linhas*/) {}
    static constexpr qint64 LinhasPorAndamento = 500;
    // Asked before each file and with each `andamento`. A non-empty answer
    // stops the run there: the company under way fails with "Erro: " and
    // that answer (its history row says so), and no further company is
    // processed.
    virtual QString parar() { return QString(); }
    // Each file right after it is put in place, before the company's history
    // row; a time limit's last resort (another thread) waits for this
    // between two renames (PublicacaoArquivos::encerrarTodas).
    virtual void arquivoPublicado(int /*codigo_empresa*/, const ArquivoGerado & /*arquivo*/) {}
    // The files of the company under way that `arquivoPublicado` told of
    // got their earlier files back (a later rename failed): none of them is
    // published any more.
    virtual void publicacaoDesfeita(int /*codigo_empresa*/) {}
    // Each company's outcome, once its history row is done.
    virtual void empresaConcluida(const ResultadoEmpresa & /*resultado*/) {}
};
