#pragma once

#include "forms/C_DetailGridXE.h"
#include "widgets/DataControls.h"
#include "widgets/Grids.h"

#include <QPointer>

class TGlobal_Library;

// A company's integration: folder, supplier and active flag of the console's
// current company row (saved by "&Grava"), the product list (each change
// written at once) and the history of generations.
class TF_IntegracaoNeoGridVirivovoDetalhe : public TCF_DetailGridXE
{
    Q_OBJECT
public:
    // `company` is the data source of the company row under edit (the
    // console's); the top panel's controls are bound to it. The product list,
    // the history and the look-ups run on `library`'s session, which the
    // period selection is given in turn.
    TF_IntegracaoNeoGridVirivovoDetalhe(TGlobal_Library &library, TDataSource *company, QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TF_IntegracaoNeoGridVirivovoDetalhe"); }

    TPanel *pnltopo;
    TLabel *Label1;
    TDBText *DBText2;
    TLabel *Label2;
    TDBEdit *DBEditCaminhoArquivo;
    TSpeedButton *bCaminho;
    TLabel *Label3;
    TDBEdit *DBEditFornecedor;
    TSpeedButton *bFornecedor;
    TDBText *DBText1;
    TDBCheckBox *DBCheckBox1;

    TPanel *pnlClient;
    TPageControl *PageControl1;
    TTabSheet *tbProdutos;
    TcxGrid *cxGrid;
    TcxGridDBTableView *cxGridDBTV;
    TcxGridDBColumn *cxGridDBTVCODIGO_PRODUTO;
    TcxGridDBColumn *cxGridDBTVDESCRICAO_PRODUTO;
    TcxGridDBColumn *cxGridDBTVAtivo;
    TPanel *pnlBotoesProduto;
    TSpeedButton *B_Adiciona;
    TSpeedButton *B_Exclui;
    TTabSheet *TabSheet2;
    TcxGrid *cxGridHistorico;
    TcxGridDBTableView *cxGridDBTableView1;
    TPanel *Panel1;
    TSpeedButton *bAdicionaIntegração;

    db::Query *Q_Produtos;
    TDataSource *dsProdutos;
    // Product rows read at a time while the list fills.
    static constexpr int ProdutosPorLeitura = 2000;
    // History rows read at a time, as the user scrolls.
    static constexpr int HistoricoPorLeitura = 100;
    db::Query *q_historico;
    TDataSource *DsHistorico;

    void FormShow(QObject *Sender) override;
    virtual void DBEditFornecedorWExit(QObject *Sender);
    virtual void bFornecedorClick(QObject *Sender);
    virtual void bCaminhoClick(QObject *Sender);
    virtual void B_AdicionaClick(QObject *Sender);
    virtual void B_ExcluiClick(QObject *Sender);
    virtual void bAdicionaIntegraçãoClick(QObject *Sender);
    virtual void Q_ProdutosAfterInsert(db::Query &DataSet);
    virtual void Q_ProdutosBeforePost(db::Query &DataSet);
    virtual void Q_ProdutosAfterPost(db::Query &DataSet);
    virtual void Q_ProdutosAfterDelete(db::Query &DataSet);

private:
    QWidget *createCompanyPanel(TDataSource *company);
    void createProductsTab();
    void createHistoryTab();
    void bindHandlers();
    // The company row under edit.
    db::Query *companyRow() const;
    // A refused change: the warning, then a silent stop.
    [[noreturn]] void refuse(const QString &text);
    db::Connection &session() const;
    // Opens the product list: its first rows now, the others as they come.
    void abrirProdutos();
    // The list is whole: ordered by code.
    void produtosLidos();

    TGlobal_Library &m_library;
    // The unknown supplier code the user was last told of.
    QString m_fornecedorAvisado;
};

// The detail form of the current "&Detalhes".
extern QPointer<TF_IntegracaoNeoGridVirivovoDetalhe> F_IntegracaoNeoGridVirivovoDetalhe;
