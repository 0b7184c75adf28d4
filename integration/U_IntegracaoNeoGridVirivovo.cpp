#include "U_IntegracaoNeoGridVirivovo.h"

#include "IntegrationStatements.h"
#include "U_IntegracaoNeoGridVirivovoDetalhe.h"

#include "data/U_Global_Library.h"
#include "db/Query.h"

#include <QScrollBar>
#include <QVBoxLayout>

QPointer<TF_IntegracaoNeoGridVirivovo> F_IntegracaoNeoGridVirivovo;

TF_IntegracaoNeoGridVirivovo::TF_IntegracaoNeoGridVirivovo(TGlobal_Library &library, QWidget *owner)
    : TCF_EntryGridXE(*library.DBXConnection, owner), m_library(library)
{
    setObjectName(QStringLiteral("F_IntegracaoNeoGridVirivovo"));
    setCaption(QStringLiteral("Console Integração NeoGrid - Virivovo"));
    // The module's main window has no Esc: one Esc too many, backing out of
    // a dialog, would lose it. "&Sair" and Ctrl+F4 close it.
    CloseOnEscape = false;

    // The list reads the company table and writes back only the changed
    // integration columns of one company, found by its code.
    MainTable->setSql(IntegrationStatements::Console_MainTable);
    MainTable->setUpdateTableName(QStringLiteral("quarv_fis.empresa"));
    MainTable->setCheckRequired(false);
    dsMainTable->setDataSet(MainTable);

    btnNovo->setVisible(false);
    btnAltera->setCaption(QStringLiteral("&Detalhes"));
    btnExclui->setVisible(false);
    btnFiltro->setVisible(false);
    btnImprime->setVisible(false);

    cxGrid = new TcxGrid(ClientArea(), QStringLiteral("cxGrid"));
    auto *box = new QVBoxLayout(ClientArea());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(cxGrid);
    cxGridDBTV = new TcxGridDBTableView(cxGrid, QStringLiteral("cxGridDBTV"));
    cxGridDBTV->setDataSource(dsMainTable);
    cxGridDBTV->setEditing(false);
    cxGridDBTV->setColumnAutoWidth(true);
    cxGridDBTV->setHeaderAlignment(Qt::AlignCenter);
    cxGridDBTVCODIGO_EMPRESA = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVCODIGO_EMPRESA"), .caption = QStringLiteral("Empresa"),
         .fieldName = QStringLiteral("CODIGO_EMPRESA"), .width = 60, .kind = ui::ColumnKind::Number});
    cxGridDBTVRAZAO_SOCIAL = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVRAZAO_SOCIAL"), .caption = QStringLiteral("Razão Social"),
         .fieldName = QStringLiteral("RAZAO_SOCIAL"), .width = 749, .kind = ui::ColumnKind::Text});
    cxGridDBTVAtivo = cxGridDBTV->CreateColumn(
        {.name = QStringLiteral("cxGridDBTVAtivo"), .caption = QStringLiteral("Ativo"),
         .fieldName = QStringLiteral("UTILIZA_INTEGRACAO_NEOGRID"), .width = 41,
         .kind = ui::ColumnKind::CheckBox, .valueChecked = QStringLiteral("1"),
         .valueUnchecked = QStringLiteral("0"), .editable = false});

    OnShow = [this](QObject *sender) { FormShow(sender); };
    btnAltera->OnClick = [this](QObject *sender) { btnAlteraClick(sender); };
    btnLocaliza->OnClick = [this](QObject *sender) { btnLocalizaClick(sender); };
    cxGridDBTV->OnCellDblClick = [this](QObject *sender) { cxGridDBTVCellDblClick(sender); };
}

void TF_IntegracaoNeoGridVirivovo::FormShow(QObject *)
{
    MainTable->close();
    MainTable->open();
}

void TF_IntegracaoNeoGridVirivovo::MainTableAfterOpen(db::Query &DataSet)
{
    TCF_EntryGridXE::MainTableAfterOpen(DataSet);
    SetFlagKey(MainTable, {QStringLiteral("CODIGO_EMPRESA")});
    SetFlagField(MainTable, {QStringLiteral("razao_social_fornecedor"), QStringLiteral("descricao_empresa")}, {});
}

void TF_IntegracaoNeoGridVirivovo::btnLocalizaClick(QObject *)
{
    MainTable->close();
    MainTable->open();
}

void TF_IntegracaoNeoGridVirivovo::cxGridDBTVCellDblClick(QObject *)
{
    btnAltera->Click();
}

void TF_IntegracaoNeoGridVirivovo::btnAlteraClick(QObject *)
{
    // The detail is always released and the list always re-read, also when
    // the detail ended in an error, which then goes on to the error box.
    std::exception_ptr error;
    try {
        F_IntegracaoNeoGridVirivovoDetalhe = createForm<TF_IntegracaoNeoGridVirivovoDetalhe>(m_library, dsMainTable);
        F_IntegracaoNeoGridVirivovoDetalhe->AlteraRegistro(MainTable);
    } catch (...) {
        error = std::current_exception();
    }
    if (TF_IntegracaoNeoGridVirivovoDetalhe *detail = F_IntegracaoNeoGridVirivovoDetalhe)
        detail->Release();
    try {
        rereadKeepingPlace();
    } catch (...) {
        if (!error)
            throw;
    }
    if (error)
        std::rethrow_exception(error);
}

void TF_IntegracaoNeoGridVirivovo::rereadKeepingPlace()
{
    // The user comes back to the company just edited, with the same rows in
    // view, as the list shows what the detail saved.
    const QVariant company = MainTable->isActive() && !MainTable->isEmpty()
        ? MainTable->fieldByName(QStringLiteral("codigo_empresa")).value()
        : QVariant();
    const int scrolled = cxGridDBTV->verticalScrollBar()->value();
    btnLocaliza->Click();
    if (company.isNull())
        return;
    const int field = MainTable->fieldByName(QStringLiteral("codigo_empresa")).index();
    for (int row = 0; row < MainTable->recordCount(); ++row) {
        if (MainTable->rowValue(row, field) == company) {
            MainTable->moveTo(row);
            cxGridDBTV->verticalScrollBar()->setValue(scrolled);
            cxGridDBTV->scrollTo(cxGridDBTV->currentIndex());
            return;
        }
    }
}
