#pragma once

#include "ExportOutcome.h"

#include "db/Query.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class PublicacaoArquivos;
class TGlobal_Library;

// The sell-out export: for one company, or every company with a product list,
// writes the NeoGrid files of a period into the company's folder and records
// one history row per company. Created for one generation and freed after it.
//
// A company's files are published together or not at all (PublicacaoArquivos),
// under a lock of its folder (TravaPasta) held until its history row is
// recorded: a failure, a stop or a killed run leaves the earlier files of the
// folder as they were, and two runs never mix their files.
class TF_IntegracaoNeoGridDataModule : public QObject
{
    Q_OBJECT
public:
    // The library object owns the notification log the run writes to, and
    // the session it uses unless `sessao` names another (a session of its
    // own, for a run off the interface thread).
    explicit TF_IntegracaoNeoGridDataModule(TGlobal_Library &biblioteca, QObject *owner = nullptr,
                                            db::Connection *sessao = nullptr);
    ~TF_IntegracaoNeoGridDataModule() override;

    db::Query *Q_EmpresaSelecionada;
    db::Query *Q_Cabecalho;
    db::Query *Q_CabecalhoMovimento;
    db::Query *Q_Produto;
    db::Query *Q_CDS;
    db::Query *Q_PosicaoEstoque;
    db::Query *Q_Vendas;
    db::Query *Q_Clientes;
    db::Query *Q_ResumoVendas;
    db::Query *Q_Fim;
    db::Query *Q_historico;

    // What a codigo_empresa of 0 asks for: every company with a product list
    // (the unattended run's choice), or the one company whose code is 0 (a
    // company's own generation, which never reaches the others).
    enum class Empresas { ZeroSaoTodas, SoAInformada };

    // codigo_empresa 0 runs every company with a product list, unless
    // `empresas` asks for that company only. Returns each company's outcome,
    // in the order processed, and shows nothing: the caller tells the user
    // (mensagem_final composes an attended run's message). Automatico marks
    // the history rows as those of an unattended run. A failure to read the
    // company selection reaches the caller; failures of one company are
    // recorded in its history row (and nothing of it is published) and the
    // run goes on.
    QList<ResultadoEmpresa> gerar_arquivos(int codigo_empresa, const QDate &data_inicial, const QDate &data_final,
                                           bool Automatico, bool GerarResumo,
                                           Empresas empresas = Empresas::ZeroSaoTodas);

    // Optional: told before each file is written (progress window, command line).
    std::function<void(int codigo_empresa, const QString &nome_arquivo)> progresso;
    // Optional: told the lines written so far to the file under way, every
    // LinhasPorAndamento lines and when the file is complete. A screen may
    // process its events here (the run is not re-entered: see `parar`).
    std::function<void(int codigo_empresa, const QString &nome_arquivo, qint64 linhas)> andamento;
    static constexpr qint64 LinhasPorAndamento = 500;
    // Optional: asked before each file and with each `andamento`. A non-empty
    // answer stops the run there: the company under way fails with "Erro: "
    // and that answer (its history row says so), and no further company is
    // processed.
    std::function<QString()> parar;
    // Optional: told the companies of the run, in the order they will be
    // processed, once the company selection is read.
    std::function<void(const QList<int> &codigos)> empresasDaExecucao;
    // Optional: told each file right after it is put in place, before the
    // company's history row; a time limit's last resort (another thread)
    // waits for this between two renames (PublicacaoArquivos::encerrarTodas).
    std::function<void(int codigo_empresa, const ArquivoGerado &arquivo)> arquivoPublicado;
    // Optional: told when the files of the company under way that
    // `arquivoPublicado` told of got their earlier files back (a later
    // rename failed): none of them is published any more.
    std::function<void(int codigo_empresa)> publicacaoDesfeita;
    // Optional: told each company's outcome once its history row is done.
    std::function<void(const ResultadoEmpresa &)> empresaConcluida;
    // How long a company waits for another run that holds its folder's lock
    // before it fails (seconds; 0: not at all).
    int esperaSegundos = 0;

    // The folders of every company with a product list (absolute, cleaned):
    // where a run's files may go.
    QStringList pastas_das_empresas(const QDate &data_final);

private:
    class TLinhas;

    void gerar_arquivo_produtos(double codigo_empresa, const QString &caminho, const QString &nome_arquivo);
    void gerar_arquivo_cds(double codigo_empresa, const QString &caminho, const QString &nome_arquivo);
    void gerar_arquivo_estoque(double codigo_empresa, const QString &caminho, const QString &nome_arquivo,
                               const QDate &data_inicial, const QDate &data_final);
    void gerar_arquivo_vendas(double codigo_empresa, const QString &caminho, const QString &nome_arquivo,
                              const QDate &data_inicial, const QDate &data_final);
    void gerar_arquivo_clientes(double codigo_empresa, const QString &caminho, const QString &nome_arquivo,
                                const QDate &data_inicial, const QDate &data_final);
    void gerar_arquivo_vendas_resumo(double codigo_empresa, const QString &caminho, const QString &nome_arquivo,
                                     const QDate &data_inicial, const QDate &data_final);

    // One line per row, from the current row to the end; fields joined by
    // ";", each value without ";", CR and LF. Returns the number of lines.
    qint64 adicionar_linhas(db::Query *query, TLinhas &linhas);

    void Q_historicoAfterInsert(db::Query &DataSet);
    void Q_historicoAfterPost(db::Query &DataSet);

    // The publication of the company under way, for a writer of that folder;
    // tells `progresso` of the file.
    PublicacaoArquivos &preparar(double codigo_empresa, const QString &caminho, const QString &nome_arquivo);
    // Puts the company's files in place and lists them in its outcome.
    void publicar(PublicacaoArquivos &publicacao, ResultadoEmpresa &resultado);
    // Keeps in the company's outcome the files put in place, and only those.
    void manter_publicados(const PublicacaoArquivos &publicacao, ResultadoEmpresa &resultado);
    // A line in the notification log; one that cannot be written is dropped.
    void registrar(const QString &nota);

    // Opens a query with its parameters and appends its rows to the file.
    // Only the parameters given are bound (Q_Fim takes none). Returns the
    // number of lines appended.
    qint64 ler(db::Query *query, TLinhas &linhas, const QVariant &codigo_empresa = QVariant(),
               const QDate &data_inicial = QDate(), const QDate &data_final = QDate());
    // The complete file joins the company's publication, and its figures the
    // company's outcome (linhasDetalhe: the lines of its detail query).
    void gravar(TLinhas &linhas, qint64 linhasDetalhe);

    // Every company with a product list, with the folder its files go to and
    // the two characters its file names begin with.
    struct PastaEmpresa
    {
        double codigo_empresa;
        QString pasta;   // as pastaComparavel() gives it
        QString prefixo; // e.g. "12" for the companies 12 and 120 to 129
    };
    void carregar_pastas(const QDate &data_final);
    // Refuses, before anything is written, a company whose folder is also
    // the folder of another company whose file names begin alike: each run
    // of one would replace the other's files.
    void conferir_pasta(double codigo_empresa, const QString &caminho, const QString &nome_arquivo) const;
    // Refuses, before anything is written, a company whose supplier code is
    // empty or names no supplier: every detail line joins the supplier, so
    // its files would hold only their header and end lines.
    void conferir_fornecedor(double codigo_empresa);
    // Empty when the row was recorded; otherwise why it was not.
    QString gravar_historico(double codigo_empresa, const QString &caminho, const QDate &data_inicial,
                             const QDate &data_final, bool Automatico, const QString &mensagem);

    // Throws the stop when `parar` answers with a reason.
    void conferir_parada();
    void avisar_andamento(qint64 linhas);

    TGlobal_Library &m_biblioteca;
    db::Connection *m_sessao;
    PublicacaoArquivos *m_publicacao = nullptr; // the company under way
    QList<ResultadoEmpresa> m_resultados; // the run under way
    int m_empresaAtual = 0;               // the file under way, for `andamento`
    QString m_arquivoAtual;
    QList<PastaEmpresa> m_pastas;         // read at the start of the run
};
