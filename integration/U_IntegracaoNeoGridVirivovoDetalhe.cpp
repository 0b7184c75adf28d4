#include "U_IntegracaoNeoGridVirivovoDetalhe.h"

#include "IntegrationStatements.h"
#include "U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"

#include "data/DatabaseRoutines.h"
#include "data/U_Global_Library.h"
#include "data/DeploymentSettings.h"
#include "data/HostProgram.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TF_IntegracaoNeoGridVirivovoDetalhe> F_IntegracaoNeoGridVirivovoDetalhe;

namespace {

const QString SupplierTable = QStringLiteral("QUARV_MAT.FORNECEDOR");
const QString SupplierKey = QStringLiteral("CODIGO_FORNECEDOR");
const QString ProductSequence = QStringLiteral("quarv_ven.sq_produto_neogrid");

TSpeedButton *sideButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                         const QString &glyph)
{
    auto *b = new TSpeedButton(parent, name);
    b->setCaption(caption);
    b->setHint(hint);
    b->setGlyph(glyph);
    b->setFixedSize(std::max(72, b->width()), 44);
    b->setTabStop(true);
    return b;
}

// A tab: its grid, and the buttons stacked at the right in their panel.
void layOutTab(QWidget *tab, QWidget *grid, QWidget *buttonPanel, std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(grid, 1);
    auto *column = new QVBoxLayout(buttonPanel);
    column->setContentsMargins(4, 0, 0, 0);
    for (QWidget *b : buttons)
        column->addWidget(b);
    column->addStretch(1);
    row->addWidget(buttonPanel);
}

} // namespace

TF_IntegracaoNeoGridVirivovoDetalhe::TF_IntegracaoNeoGridVirivovoDetalhe(TGlobal_Library &library,
                                                                         TDataSource *company, QWidget *owner)
    : TCF_DetailGridXE(owner), m_library(library)
{
    setObjectName(QStringLiteral("F_IntegracaoNeoGridVirivovoDetalhe"));
    setCaption(QStringLiteral("Console Integração NeoGrid - Virivovo - Detalhes"));
    setClientSize(770, 493);
    B_Novo->setVisible(false);

    auto *client = new QVBoxLayout(ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(createCompanyPanel(company));
    pnlClient = new TPanel(ClientArea(), QStringLiteral("pnlClient"));
    client->addWidget(pnlClient, 1);
    auto *clientBox = new QVBoxLayout(pnlClient);
    clientBox->setContentsMargins(4, 0, 4, 4);
    PageControl1 = new TPageControl(pnlClient, QStringLiteral("PageControl1"));
    clientBox->addWidget(PageControl1);
    createProductsTab();
    createHistoryTab();

    setDefinedActiveControl(DBEditCaminhoArquivo);
    // Tab goes through the screen as it reads, each button after its field
    // or its list (Enter passes the buttons: it goes from field to field).
    const QList<QWidget *> order{DBEditCaminhoArquivo, bCaminho, DBEditFornecedor, bFornecedor, DBCheckBox1,
                                 PageControl1, cxGridDBTV, B_Adiciona, B_Exclui, cxGridDBTableView1,
                                 bAdicionaIntegração};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    bindHandlers();
}

QWidget *TF_IntegracaoNeoGridVirivovoDetalhe::createCompanyPanel(TDataSource *company)
{
    pnltopo = new TPanel(ClientArea(), QStringLiteral("pnltopo"));
    auto bound = [company](auto *control, const QString &field) {
        control->setDataSource(company);
        control->setDataField(field);
        return control;
    };
    auto emphasised = [](TDBText *text) {
        text->setFont(ui::boldFont());
        text->setStyleSheet(QStringLiteral("color: navy"));
        return text;
    };
    auto toolButton = [this](const QString &name, const QString &glyph, const QString &hint) {
        auto *b = new TSpeedButton(pnltopo, name);
        b->setGlyph(glyph);
        b->setHint(hint);
        b->setFixedSize(26, 22);
        b->setTabStop(true);
        return b;
    };

    Label1 = new TLabel(pnltopo, QStringLiteral("Label1"), QStringLiteral("Empresa"));
    DBText2 = emphasised(bound(new TDBText(pnltopo, QStringLiteral("DBText2")), QStringLiteral("DESCRICAO_EMPRESA")));
    Label2 = new TLabel(pnltopo, QStringLiteral("Label2"), QStringLiteral("Cominho Arquivos"));
    DBEditCaminhoArquivo = bound(new TDBEdit(pnltopo, QStringLiteral("DBEditCaminhoArquivo")),
                                 QStringLiteral("INTEGRACAO_NEOGRID_CAMINHO"));
    bCaminho = toolButton(QStringLiteral("bCaminho"), QStringLiteral("folder-open"), QStringLiteral("Escolher a pasta"));
    Label3 = new TLabel(pnltopo, QStringLiteral("Label3"), QStringLiteral("Fornecedor Integração"));
    DBEditFornecedor = bound(new TDBEdit(pnltopo, QStringLiteral("DBEditFornecedor")),
                             QStringLiteral("INTEGRACAO_NEOGRID_FORNEC"));
    DBEditFornecedor->setFixedWidth(90);
    bFornecedor = toolButton(QStringLiteral("bFornecedor"), QStringLiteral("system-search"),
                             QStringLiteral("Pesquisa Fornecedor"));
    DBText1 = emphasised(bound(new TDBText(pnltopo, QStringLiteral("DBText1")), QStringLiteral("razao_social_fornecedor")));
    DBCheckBox1 = new TDBCheckBox(pnltopo, QStringLiteral("DBCheckBox1"), QStringLiteral("Integração Ativa"));
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    bound(DBCheckBox1, QStringLiteral("UTILIZA_INTEGRACAO_NEOGRID"));
    // A refused entry names the field as these labels do.
    Label1->setBuddy(DBText2);
    Label2->setBuddy(DBEditCaminhoArquivo);
    Label3->setBuddy(DBEditFornecedor);
    // The two buttons from the keyboard: F9 in their field, the ERP's key
    // for a search.
    bCaminho->setKeyHint(QStringLiteral("F9"));
    bFornecedor->setKeyHint(QStringLiteral("F9"));

    auto *grid = new QGridLayout(pnltopo);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBText2, 0, 1, 1, 4);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DBEditCaminhoArquivo, 1, 1, 1, 3);
    grid->addWidget(bCaminho, 1, 4);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(DBEditFornecedor, 2, 1);
    grid->addWidget(bFornecedor, 2, 2);
    grid->addWidget(DBText1, 2, 3, 1, 2);
    grid->addWidget(DBCheckBox1, 3, 1, 1, 4);
    grid->setColumnStretch(3, 1);
    return pnltopo;
}

void TF_IntegracaoNeoGridVirivovoDetalhe::createProductsTab()
{
    // The product list: each change reaches the server at once.
    Q_Produtos = new db::Query(&session(), this);
    Q_Produtos->setObjectName(QStringLiteral("Q_Produtos"));
    Q_Produtos->setSql(IntegrationStatements::Detail_Q_Produtos);
    Q_Produtos->setUpdateTableName(QStringLiteral("quarv_ven.produto_neogrid"));
    // Read on a session of its own, off the interface thread: the window
    // answers while the server computes the list and sends it.
    Q_Produtos->setReadInBackground(true);
    dsProdutos = new TDataSource(this, QStringLiteral("dsProdutos"));
    dsProdutos->setDataSet(Q_Produtos);

    tbProdutos = new TTabSheet(PageControl1, QStringLiteral("tbProdutos"), QStringLiteral("Produtos Habilitados"));
    PageControl1->addPage(tbProdutos);
    cxGrid = new TcxGrid(tbProdutos, QStringLiteral("cxGrid"));
    cxGridDBTV = new TcxGridDBTableView(cxGrid, QStringLiteral("cxGridDBTV"));
    cxGridDBTV->setDataSource(dsProdutos);
    cxGridDBTV->setEditing(true);
    cxGridDBTV->setColumnAutoWidth(true);
    cxGridDBTV->setHeaderAlignment(Qt::AlignCenter);
    // Codes are read whole: their column is as wide as they are.
    cxGridDBTVCODIGO_PRODUTO = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVCODIGO_PRODUTO"), .caption = QStringLiteral("Produto"),
         .fieldName = QStringLiteral("CODIGO_PRODUTO"), .width = 61, .fitToContent = true});
    cxGridDBTVDESCRICAO_PRODUTO = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVDESCRICAO_PRODUTO"), .caption = QStringLiteral("Descrição"),
         .fieldName = QStringLiteral("DESCRICAO"), .width = 562});
    cxGridDBTVAtivo = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVAtivo"), .caption = QStringLiteral("Ativo"),
         .fieldName = QStringLiteral("INTEGRACAO_ATIVA"), .width = 71, .kind = ui::ColumnKind::CheckBox,
         .valueChecked = QStringLiteral("1"), .valueUnchecked = QStringLiteral("0"), .editable = true,
         .immediatePost = true});
    // The statement asks for no order: the list is shown by product code
    // (once read whole, abrirProdutos), and a click on a title orders it by
    // that column.
    connect(Q_Produtos, &db::Query::readEnded, this, [this] { produtosLidos(); });

    pnlBotoesProduto = new TPanel(tbProdutos, QStringLiteral("pnlBotoesProduto"));
    B_Adiciona = sideButton(pnlBotoesProduto, QStringLiteral("B_Adiciona"), QStringLiteral("&Adicionar"),
                            QStringLiteral("Adiciona Produto "), QStringLiteral("list-add"));
    B_Exclui = sideButton(pnlBotoesProduto, QStringLiteral("B_Exclui"), QStringLiteral("&Excluir"),
                          QStringLiteral("Exclui o Produto"), QStringLiteral("list-remove"));
    layOutTab(tbProdutos, cxGrid, pnlBotoesProduto, {B_Adiciona, B_Exclui});

    // The record form's menu of child rows, on the product list, named as
    // the buttons: Ctrl+Ins (and Insert, as the ERP's lists) adds, Ctrl+Del
    // removes; a right click, Shift+F10 or the menu key offers both.
    Adiciona1->setCaption(B_Adiciona->Caption());
    Exclui1->setCaption(B_Exclui->Caption());
    Adiciona1->addSecondaryShortCut(QKeySequence(Qt::Key_Insert));
    Modifica1->setVisible(false);
    Modifica1->setEnabled(false);
    Child_PopupMenu->attachTo(cxGridDBTV);
    B_Adiciona->setKeyHint(QStringLiteral("Insert, Ctrl+Ins, Alt+A"));
    B_Exclui->setKeyHint(QStringLiteral("Ctrl+Del, Alt+E"));
}

void TF_IntegracaoNeoGridVirivovoDetalhe::createHistoryTab()
{
    // The history of generations, newest first; read-only.
    q_historico = new db::Query(&session(), this);
    q_historico->setObjectName(QStringLiteral("q_historico"));
    q_historico->setSql(IntegrationStatements::Detail_q_historico);
    // Years of generations: the newest are read first, the older ones as
    // the user scrolls down to them.
    q_historico->setFetchRows(HistoricoPorLeitura);
    q_historico->setReadInBackground(true);
    DsHistorico = new TDataSource(this, QStringLiteral("DsHistorico"));
    DsHistorico->setDataSet(q_historico);

    TabSheet2 = new TTabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Histórico"));
    PageControl1->addPage(TabSheet2);
    cxGridHistorico = new TcxGrid(TabSheet2, QStringLiteral("cxGridHistorico"));
    cxGridDBTableView1 = new TcxGridDBTableView(cxGridHistorico, QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(DsHistorico);
    cxGridDBTableView1->setEditing(false);
    cxGridDBTableView1->setColumnAutoWidth(true);
    cxGridDBTableView1->setHeaderAlignment(Qt::AlignCenter);
    const struct
    {
        const char *name, *caption, *field;
        int width;
        ui::ColumnKind kind;
    } history[] = {
        {"cxGridDBData", "Data", "DATA_INTEGRACAO", 135, ui::ColumnKind::DateTime},
        {"cxGridDBTipoIntegracao", "Tipo", "TIPO_INTEGRACAO", 81, ui::ColumnKind::Text},
        {"cxGridDBDataInicial", "Data Inicial", "DATA_INICIAL", 85, ui::ColumnKind::Date},
        {"cxGridDBDataFinal", "Data Final", "DATA_FINAL", 82, ui::ColumnKind::Date},
        {"cxGridDBCaminho", "Arquivos", "CAMINHO_ARQUIVOS", 155, ui::ColumnKind::Text},
        {"cxGridDBStatusIntegracao", "Resultado", "STATUS_INTEGRACAO", 63, ui::ColumnKind::Text},
        {"cxGridDBMensagens", "Mensagens", "MENSAGEM_INTEGRACAO", 128, ui::ColumnKind::Memo},
    };
    // The date and time of a generation is read whole: its column is as wide
    // as its text. A cut cell shows its whole text on hover, and the user
    // may widen any column.
    for (const auto &c : history)
        cxGridDBTableView1->CreateColumn({.name = QString::fromUtf8(c.name), .caption = QString::fromUtf8(c.caption),
                                          .fieldName = QString::fromUtf8(c.field), .width = c.width, .kind = c.kind,
                                          .fitToContent = c.kind == ui::ColumnKind::DateTime});

    Panel1 = new TPanel(TabSheet2, QStringLiteral("Panel1"));
    bAdicionaIntegração = sideButton(Panel1, QStringLiteral("bAdicionaIntegração"), QStringLiteral("E&xportar"),
                                     QStringLiteral("Nova Exportação"), QStringLiteral("document-save-as"));
    bAdicionaIntegração->setKeyHint(QStringLiteral("Alt+X"));
    // It saves the company row before the run: what the focused edit shows
    // is taken first, as "&Grava" takes it.
    bAdicionaIntegração->TakesEntry = true;
    layOutTab(TabSheet2, cxGridHistorico, Panel1, {bAdicionaIntegração});
    // Hidden, as the screen is defined; a deployment may show it so that a
    // site can start generations from here.
    const bool showGeneration = DeploymentSettings::showGeneration();
    bAdicionaIntegração->setVisible(showGeneration);
    Panel1->setVisible(showGeneration);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::bindHandlers()
{
    OnShow = [this](QObject *sender) { FormShow(sender); };
    // The view-only mode for a user without the update right, and the
    // question before unsaved company changes are lost.
    OnActivate = [this](QObject *sender) { FormActivate(sender); };
    OnClose = [this](QObject *sender, TCloseAction &action) { FormClose(sender, action); };
    DBEditFornecedor->OnExit = [this](QObject *sender) { DBEditFornecedorWExit(sender); };
    // F9 in a field clicks its button, as a click would: not while the
    // button is disabled (a user without the update right).
    const auto searchKey = [](TSpeedButton *button) {
        return [button](QObject *, int &key, Qt::KeyboardModifiers shift) {
            if (key != Qt::Key_F9 || shift != Qt::NoModifier)
                return;
            key = 0;
            if (button->isEnabled())
                button->Click();
        };
    };
    DBEditFornecedor->OnKeyDown = searchKey(bFornecedor);
    DBEditCaminhoArquivo->OnKeyDown = searchKey(bCaminho);
    // The form's menu works as its captions say; "&Novo" is not offered,
    // as its button is not.
    Novo1->setVisible(false);
    Novo1->setEnabled(false);
    Grava1->OnClick = [this](QObject *sender) { Grava1Click(sender); };
    Sair1->OnClick = [this](QObject *sender) { Sair1Click(sender); };
    Adiciona1->OnClick = [this](QObject *) { B_Adiciona->Click(); };
    Exclui1->OnClick = [this](QObject *) { B_Exclui->Click(); };
    bFornecedor->OnClick = [this](QObject *sender) { bFornecedorClick(sender); };
    bCaminho->OnClick = [this](QObject *sender) { bCaminhoClick(sender); };
    B_Adiciona->OnClick = [this](QObject *sender) { B_AdicionaClick(sender); };
    B_Exclui->OnClick = [this](QObject *sender) { B_ExcluiClick(sender); };
    bAdicionaIntegração->OnClick = [this](QObject *sender) { bAdicionaIntegraçãoClick(sender); };
    Q_Produtos->afterInsert = [this](db::Query &q) { Q_ProdutosAfterInsert(q); };
    Q_Produtos->beforePost = [this](db::Query &q) { Q_ProdutosBeforePost(q); };
    Q_Produtos->afterPost = [this](db::Query &q) { Q_ProdutosAfterPost(q); };
    Q_Produtos->afterDelete = [this](db::Query &q) { Q_ProdutosAfterDelete(q); };
}

db::Connection &TF_IntegracaoNeoGridVirivovoDetalhe::session() const
{
    return *m_library.DBXConnection;
}

db::Query *TF_IntegracaoNeoGridVirivovoDetalhe::companyRow() const
{
    if (!MainTable)
        throw db::DbError(QStringLiteral("Nenhuma empresa em edição."));
    return MainTable;
}

void TF_IntegracaoNeoGridVirivovoDetalhe::refuse(const QString &text)
{
    ui::MessageDlg(text, ui::MsgType::Warning, ui::Buttons::Ok);
    throw db::Abort();
}

void TF_IntegracaoNeoGridVirivovoDetalhe::FormShow(QObject *Sender)
{
    TCF_DetailGridXE::FormShow(Sender);
    const double empresa = companyRow()->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    Q_Produtos->close();
    Q_Produtos->setParam(QStringLiteral("codigo_empresa"), empresa, db::ParamType::Float);
    abrirProdutos();
    q_historico->close();
    q_historico->setParam(QStringLiteral("codigo_empresa"), empresa, db::ParamType::Float);
    q_historico->open();
    PageControl1->setActivePage(tbProdutos);
    // Without the update right no "Ativo" flag can be switched.
    cxGridDBTV->setEditing(!NO_Update);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::DBEditFornecedorWExit(QObject *)
{
    db::Query *row = companyRow();
    const double fornecedor = row->fieldByName(QStringLiteral("INTEGRACAO_NEOGRID_FORNEC")).asFloat();
    const QVariant nome = BuscaValor(session(), SupplierTable, QStringLiteral("Razao_social"), SupplierKey, QString(), fornecedor);
    row->fieldByName(QStringLiteral("razao_social_fornecedor")).setValue(nome);
    if (nome.isNull()) {
        // Accepted as typed, but said once per code: a generation with a
        // supplier that does not exist writes no file.
        const QString codigo = row->fieldByName(QStringLiteral("INTEGRACAO_NEOGRID_FORNEC")).asString();
        if (!codigo.isEmpty() && codigo != m_fornecedorAvisado) {
            m_fornecedorAvisado = codigo;
            ui::MessageDlg(QStringLiteral("Atenção! Nenhum fornecedor tem o código %1. O código fica gravado, mas a "
                                          "geração dos arquivos desta empresa dará erro e não gravará arquivo "
                                          "algum até que o Fornecedor Integração exista no cadastro.")
                               .arg(codigo),
                           ui::MsgType::Warning, ui::Buttons::Ok);
        }
        return;
    }
    if (nome.toString().isEmpty())
        return; // a supplier without a name: accepted as typed
    // A supplier without an entity cannot be shown to be active: it is
    // refused like an inactive one.
    const QVariant entidade = BuscaValor(session(), SupplierTable, QStringLiteral("id_entidade"), SupplierKey, QString(), fornecedor);
    bool isNumber = false;
    const double id = entidade.toString().toDouble(&isNumber);
    if (!isNumber || EntidadeAtiva(session(), id) == 0) {
        ui::MessageDlg(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativo no Sistema. "
                                      "Verificar o Cadastro de Entidades! "),
                       ui::MsgType::Error, ui::Buttons::Ok);
        throw db::Abort();
    }
}

void TF_IntegracaoNeoGridVirivovoDetalhe::bFornecedorClick(QObject *)
{
    DBEditFornecedor->setFocus();
    const QVariant codigo = F_PesquisaGlobalXE->Open(
        IntegrationStatements::Detail_SupplierSearch.text(Q_Produtos->dialect()), 1, 2, 1,
        TF_PesquisaGlobalXE::pgWordSearch);
    if (codigo.isNull())
        return;
    ui::setCheckedValue(companyRow(), QStringLiteral("INTEGRACAO_NEOGRID_FORNEC"), codigo.toString(),
                        ui::labelOf(DBEditFornecedor));
    DBEditFornecedorWExit(bFornecedor);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::bCaminhoClick(QObject *)
{
    db::Query *row = companyRow();
    if (row->state() != db::Query::State::Edit && row->state() != db::Query::State::Insert)
        return;
    QString start = DBEditCaminhoArquivo->text().trimmed();
    if (start.isEmpty())
        start = hostProgramFolder();
    const std::optional<QString> folder = ui::SelectDirectory(start);
    if (folder)
        ui::setCheckedValue(row, QStringLiteral("INTEGRACAO_NEOGRID_CAMINHO"), *folder, ui::labelOf(DBEditCaminhoArquivo));
}

void TF_IntegracaoNeoGridVirivovoDetalhe::B_AdicionaClick(QObject *)
{
    if (NO_Update || NO_Insert)
        refuse(QStringLiteral("Atenção! Você não tem permissão para incluir produtos na integração."));
    const qlonglong empresa = companyRow()->fieldByName(QStringLiteral("codigo_empresa")).asInteger();
    const QVariant chave = F_PesquisaGlobalXE->Open(
        IntegrationStatements::Detail_ProductSearch.text(Q_Produtos->dialect()), 3, 1, 1,
        TF_PesquisaGlobalXE::pgWordSearch, QString(), {{QStringLiteral("codigo_empresa"), empresa}});
    if (chave.isNull())
        return;
    try {
        Q_Produtos->insert();
        Q_Produtos->fieldByName(QStringLiteral("sequencial_produto")).setValue(chave.toDouble());
        Q_Produtos->fieldByName(QStringLiteral("integracao_ativa")).setValue(1);
        Q_Produtos->post();
    } catch (...) {
        // A row without its identifier never reaches the server.
        if (Q_Produtos->state() == db::Query::State::Insert)
            Q_Produtos->cancel();
        throw;
    }
    abrirProdutos();
    // The product just added is the current row, as in any list: the list is
    // read whole (and ordered) first.
    if (!Q_Produtos->fetchAll())
        return;
    produtosLidos();
    const int chaveField = Q_Produtos->fieldByName(QStringLiteral("sequencial_produto")).index();
    for (int row = 0; row < Q_Produtos->recordCount(); ++row)
        if (Q_Produtos->rowValue(row, chaveField).toDouble() == chave.toDouble()) {
            Q_Produtos->moveTo(row);
            break;
        }
}

void TF_IntegracaoNeoGridVirivovoDetalhe::abrirProdutos()
{
    // A long list shows its first rows at once and the others as they come,
    // between the window's events; it is ordered by code once it is whole
    // (ordering sooner would wait for it whole first).
    ui::QueryTableModel *lista = cxGridDBTV->gridModel();
    if (lista->sortColumn() >= 0)
        lista->sort(-1);
    Q_Produtos->close();
    Q_Produtos->setFetchRows(ProdutosPorLeitura);
    Q_Produtos->open();
    if (Q_Produtos->canFetchMore())
        Q_Produtos->fetchAllLater();
    else
        produtosLidos();
}

void TF_IntegracaoNeoGridVirivovoDetalhe::produtosLidos()
{
    // Ordered by code unless the user chose a column meanwhile; a list the
    // server stopped sending (the error was told) stays as it came.
    ui::QueryTableModel *lista = cxGridDBTV->gridModel();
    if (Q_Produtos->isActive() && !Q_Produtos->canFetchMore() && !Q_Produtos->readFailure()
        && lista->sortColumn() < 0)
        cxGridDBTV->setSorting(0);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::B_ExcluiClick(QObject *)
{
    if (!Q_Produtos->isActive() || Q_Produtos->isEmpty())
        return;
    if (NO_Update || NO_Delete)
        refuse(QStringLiteral("Atenção! Você não tem permissão para excluir produtos da integração."));
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::MsgType::Warning, ui::Buttons::YesNoDefaultNo)
        != ui::mrYes)
        return;
    Q_Produtos->remove();
    Q_Produtos->commitUpdates();
}

void TF_IntegracaoNeoGridVirivovoDetalhe::bAdicionaIntegraçãoClick(QObject *)
{
    db::Query *row = companyRow();
    if (row->state() == db::Query::State::Edit || row->state() == db::Query::State::Insert) {
        // The run reads the folder and the supplier as they are shown.
        TCF_DetailGridXE::Grava();
        TCF_DetailGridXE::Altera();
    }
    std::exception_ptr error;
    try {
        F_IntegracaoNeoGridVirivovoPeriodoSelecionado = createForm<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>(m_library);
        F_IntegracaoNeoGridVirivovoPeriodoSelecionado->vCodigoEmpresa =
            int(row->fieldByName(QStringLiteral("codigo_empresa")).asInteger());
        F_IntegracaoNeoGridVirivovoPeriodoSelecionado->ShowModal();
        if (F_IntegracaoNeoGridVirivovoPeriodoSelecionado->v_confirmar) {
            q_historico->close();
            q_historico->open();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (TF_IntegracaoNeoGridVirivovoPeriodoSelecionado *period = F_IntegracaoNeoGridVirivovoPeriodoSelecionado)
        period->Release();
    if (error)
        std::rethrow_exception(error);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::Q_ProdutosAfterInsert(db::Query &DataSet)
{
    DataSet.fieldByName(QStringLiteral("ID_PRODUTO_NEOGRID")).setValue(ProximoSequencial(session(), ProductSequence));
    DataSet.fieldByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(companyRow()->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
}

void TF_IntegracaoNeoGridVirivovoDetalhe::Q_ProdutosBeforePost(db::Query &DataSet)
{
    // The rights read when the detail opened also hold for the product list.
    const bool inserting = DataSet.state() == db::Query::State::Insert;
    if (NO_Update || (inserting && NO_Insert)) {
        DataSet.cancel();
        refuse(inserting ? QStringLiteral("Atenção! Você não tem permissão para incluir produtos na integração.")
                         : QStringLiteral("Atenção! Você não tem permissão para alterar produtos da integração."));
    }
}

void TF_IntegracaoNeoGridVirivovoDetalhe::Q_ProdutosAfterPost(db::Query &DataSet)
{
    // Written at once; a change the server refuses leaves the list as the
    // server has it, and the error is shown.
    DataSet.applyNow(db::Query::AfterFailure::Revert);
}

void TF_IntegracaoNeoGridVirivovoDetalhe::Q_ProdutosAfterDelete(db::Query &DataSet)
{
    DataSet.applyNow(db::Query::AfterFailure::Revert);
}
