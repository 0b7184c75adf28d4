#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One file written by a generation, with the figures of the run report.
struct ArquivoGerado
{
    QString caminho;             // full path
    qint64 linhasDetalhe = 0;    // lines of the detail query (the summary: its lines after the title)
    qint64 bytes = 0;            // size of the file, byte-order mark included
    double segundos = 0;         // from creating the file to putting it in place
    qint64 valoresAlterados = 0; // values from which ";", CR or LF were removed
};

// What one company's part of a generation came to.
struct ResultadoEmpresa
{
    int codigo_empresa = 0;        // below 0: none given (a command line refused before its company was read)
    QString mensagem;              // empty when every file was written, else "Erro: " and the failure
    QStringList arquivos;          // full paths of the files published, in the order written
    QList<ArquivoGerado> gerados;  // the same files with their figures
    // The company's history row: empty when recorded, else why not; none
    // when no row was due (the company took no part in a run).
    std::optional<QString> historico;
    QStringList avisos;            // what the operator should know (files in the current folder)
    // Where the company's part stands, for a report written while the run
    // goes on or after it was cut short.
    enum class Situacao { Concluida, EmAndamento, NaoExecutada };
    Situacao situacao = Situacao::Concluida;
};

// The message an attended generation ends with. The export only composes it;
// the screen that started the run shows it.
struct MensagemFinal
{
    enum class Tipo { Informacao, Erro };
    Tipo tipo = Tipo::Informacao;
    QString texto;
};

// Success when no company failed (also when no company took part);
// otherwise the error title followed, after a carriage return, by the
// failure of a one-company run, or by "Empresa N: " and the failure of each
// failed company of a longer run.
MensagemFinal mensagem_final(const QList<ResultadoEmpresa> &resultados);
