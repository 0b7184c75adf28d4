#pragma once

#include "ExportOutcome.h"
#include "ObservadorGeracao.h"
#include "PedidoGeracao.h"

#include "db/Query.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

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

    // codigo_empresa 0 runs every company with a product list. Returns
    // each company's outcome, in the order processed, and shows nothing:
    // the caller tells the user (mensagem_final composes an attended run's
    // message). Automatico marks the history rows as those of an unattended
    // run. A failure to read the company selection reaches the caller;
    // failures of one company are recorded in its history row (and nothing
    // of it is published) and the run goes on.
    QList<ResultadoEmpresa> gerar_arquivos(int codigo_empresa, const QDate &data_inicial, const QDate &data_final,
                                           bool Automatico, bool GerarResumo);
    // The same for a request, told to `observador` as it goes.
    QList<ResultadoEmpresa> gerar_arquivos(const PedidoGeracao &pedido, ObservadorGeracao &observador);
    QList<ResultadoEmpresa> gerar_arquivos(const PedidoGeracao &pedido);

    // The folders of every company with a product list (absolute, cleaned):
    // where a run's files may go.
    QStringList pastas_das_empresas(const QDate &data_final);

private:
    class TLinhas;
    struct EmpresaEmCurso;
    struct Desfecho;

    // The six files of a company, in the order they are written: Arquivos
    // has one row for each, in this order.
    enum TipoArquivo { Produtos, CDS, Estoque, Vendas, Clientes, VendasResumo };
    // What a query of a file is given, besides its text.
    enum class Parametros { Nenhum, Empresa, EmpresaEDataInicial, EmpresaEPeriodo };
    // A query whose rows become lines of a file; none where `consulta` is null.
    struct Leitura
    {
        db::Query *TF_IntegracaoNeoGridDataModule::*consulta = nullptr;
        Parametros parametros = Parametros::Nenhum;
    };
    using Escritor = void (TF_IntegracaoNeoGridDataModule::*)(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    // One file of a company: its writer, where its name comes from, and the
    // queries its lines come from, in the order written.
    struct ArquivoDaExportacao
    {
        TipoArquivo tipo;
        Escritor escritor;
        const char *coluna; // of Q_EmpresaSelecionada: the file's name
        Leitura cabecalho;
        Leitura detalhe;
        Leitura fim;
        int linhasDeTitulo;  // rows of the detail query that are no detail lines
        bool soComResumo;    // written only when GerarResumo asks for it
    };
    static const ArquivoDaExportacao Arquivos[6];
    static constexpr bool arquivosEmOrdem();

    // The writers, one per file, each writing its row of Arquivos.
    void gerar_arquivo_produtos(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    void gerar_arquivo_cds(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    void gerar_arquivo_estoque(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    void gerar_arquivo_vendas(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    void gerar_arquivo_clientes(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    void gerar_arquivo_vendas_resumo(EmpresaEmCurso &empresa, const QString &nome_arquivo);
    // Writes one file of the company under way from its queries and
    // includes it in the company's publication.
    void gerar_arquivo(const ArquivoDaExportacao &arquivo, EmpresaEmCurso &empresa, const QString &nome_arquivo);

    // The company of the selection's current row, from its checks to its
    // history row: what it came to, and whether the run stops after it.
    Desfecho gerar_empresa(const PedidoGeracao &pedido, ObservadorGeracao &observador);
    // The company's files, from its folder's checks to their publication;
    // its folder's lock stays with `empresa`.
    void publicar_empresa(EmpresaEmCurso &empresa);

    // One line per row, from the current row to the end; fields joined by
    // ";", each value without ";", CR and LF. Returns the number of lines.
    qint64 adicionar_linhas(db::Query *query, TLinhas &linhas);

    void Q_historicoAfterInsert(db::Query &DataSet);
    void Q_historicoAfterPost(db::Query &DataSet);

    // Puts the company's files in place and lists them in its outcome.
    void publicar(PublicacaoArquivos &publicacao, ResultadoEmpresa &resultado);
    // Keeps in the company's outcome the files put in place, and only those.
    void manter_publicados(const PublicacaoArquivos &publicacao, ResultadoEmpresa &resultado);
    // A line in the notification log; one that cannot be written is dropped.
    void registrar(const QString &nota);

    // Opens a query with the parameters its reading names and appends its
    // rows to the file. Returns the number of lines appended.
    qint64 ler(const Leitura &leitura, TLinhas &linhas, const EmpresaEmCurso &empresa);

    // Every company with a product list, with the folder its files go to and
    // the two characters its file names begin with.
    struct PastaEmpresa
    {
        int codigo_empresa;
        QString pasta;   // as pastaComparavel() gives it
        QString prefixo; // e.g. "12" for the companies 12 and 120 to 129
    };
    void carregar_pastas(const QDate &data_final);
    // Refuses, before anything is written, a company whose folder is also
    // the folder of another company whose file names begin alike: each run
    // of one would replace the other's files.
    void conferir_pasta(int codigo_empresa, const QString &caminho, const QString &nome_arquivo) const;
    // Refuses, before anything is written, a company whose supplier code is
    // empty or names no supplier: every detail line joins the supplier, so
    // its files would hold only their header and end lines.
    void conferir_fornecedor(int codigo_empresa);
    // Empty when the row was recorded; otherwise why it was not.
    QString gravar_historico(const EmpresaEmCurso &empresa, const QString &mensagem);

    TGlobal_Library &m_biblioteca;
    db::Connection *m_sessao;
    QList<PastaEmpresa> m_pastas; // read at the start of the run
};
