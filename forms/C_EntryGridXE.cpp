#include "forms/C_EntryGridXE.h"

#include "QtCompat.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"

#include <QKeyEvent>

// Both lists read "( 05) NAME": Oracle's to_char(n,'09') keeps a blank for
// the sign. On PostgreSQL quarv.ora_to_char writes a code of 100 and more
// as Oracle does ("(###) NAME"), and concat() reads a null name as empty
// text, as Oracle's || does ("( 05) ").
const db::Statement TCF_EntryGridXE::EmpresaSql = {
    "select codigo_empresa,\n"
    "       uf,\n"
    "       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,\n"
    "       razao_social desc_empresa_faturamento,\n"
    "       nome_fantasia\n"
    "from quarv_fis.empresa\n"
    "where quarv.permissao_empresa(codigo_empresa) = 1\n"
    "order by razao_social",

    "select codigo_empresa,\n"
    "       uf,\n"
    "       concat('(', quarv.ora_to_char(codigo_empresa,'09'), ') ', razao_social) razao_social,\n"
    "       razao_social desc_empresa_faturamento,\n"
    "       nome_fantasia\n"
    "from quarv_fis.empresa\n"
    "where quarv.permissao_empresa(codigo_empresa) = 1\n"
    "order by razao_social",
};

TCF_EntryGridXE::TCF_EntryGridXE(db::Connection &connection, QWidget *owner)
    : TCF_Global_FormXE(owner)
{
    setObjectName(QStringLiteral("CF_EntryGridXE"));
    setCaption(QStringLiteral("CF_EntryGridXE"));
    setClientSize(852, 466);

    btnAltera = newSpeedButton(QStringLiteral("btnAltera"), QStringLiteral("&Altera"),
                               QStringLiteral("Altera o registro corrente"), QStringLiteral("document-properties"));
    btnExclui = newSpeedButton(QStringLiteral("btnExclui"), QStringLiteral("&Exclui"),
                               QStringLiteral("Exclui o registro corrente"), QStringLiteral("edit-delete"));
    btnNovo = newSpeedButton(QStringLiteral("btnNovo"), QStringLiteral("&Novo"),
                             QStringLiteral("Cria um novo registro"), QStringLiteral("document-new"));
    Template_Separator2 = new TToolButton(ToolBar1, QStringLiteral("Template_Separator2"), 8);
    btnLocaliza = newSpeedButton(QStringLiteral("btnLocaliza"), QStringLiteral("&Localiza"),
                                 QStringLiteral("Localiza um registro"), QStringLiteral("edit-find"));
    btnPesquisa = newSpeedButton(QStringLiteral("btnPesquisa"), QStringLiteral("&Pesquisa"),
                                 QStringLiteral("Localiza um registro"), QStringLiteral("system-search"));
    btnPesquisa->hide();
    btnFiltro = newSpeedButton(QStringLiteral("btnFiltro"), QStringLiteral("&Filtro"),
                               QStringLiteral("Filtra os dados"), QStringLiteral("edit-find-replace"));
    btnImprime = newSpeedButton(QStringLiteral("btnImprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprime relatório de conferência"), QStringLiteral("document-print"));
    Template_Separator3 = new TToolButton(ToolBar1, QStringLiteral("Template_Separator3"), 8);
    btnSair = newSpeedButton(QStringLiteral("btnSair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), QStringLiteral("system-log-out"));
    // Left to right on the tool bar.
    for (QWidget *w : {static_cast<QWidget *>(btnNovo), static_cast<QWidget *>(btnAltera),
                       static_cast<QWidget *>(btnExclui), static_cast<QWidget *>(Template_Separator2),
                       static_cast<QWidget *>(btnLocaliza), static_cast<QWidget *>(btnPesquisa),
                       static_cast<QWidget *>(btnFiltro), static_cast<QWidget *>(btnImprime),
                       static_cast<QWidget *>(Template_Separator3), static_cast<QWidget *>(btnSair)})
        ToolBar1->addControl(w);

    cxButton1 = new TcxButton(Panel_ToolBar, QStringLiteral("cxButton1"));
    cxButton1->setFixedSize(38, 29);
    cxButton1->hide();
    addRightOfToolBar(cxButton1);

    MainTable = new db::Query(&connection, this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->afterOpen = [this](db::Query &q) { MainTableAfterOpen(q); };
    MainTable->afterPost = [this](db::Query &q) { MainTableAfterPost(q); };
    MainTable->afterDelete = [this](db::Query &q) { MainTableAfterDelete(q); };
    dsMainTable = new TDataSource(this, QStringLiteral("dsMainTable"));

    qryEmpresa = new db::Query(&connection, this);
    qryEmpresa->setObjectName(QStringLiteral("qryEmpresa"));
    qryEmpresa->setSql(EmpresaSql);
    dsEmpresa = new TDataSource(this, QStringLiteral("dsEmpresa"));

    Main_PopupMenu = new TPopupMenu(this, QStringLiteral("Main_PopupMenu"));
    Novo1 = Main_PopupMenu->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Altera1 = Main_PopupMenu->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                                      compat::keySequence(Qt::AltModifier, Qt::Key_Return));
    Exclui1 = Main_PopupMenu->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                                      compat::keySequence(Qt::ControlModifier, Qt::Key_Delete));
    N3 = Main_PopupMenu->addItem(QStringLiteral("N3"), QStringLiteral("-"));
    Localizar = Main_PopupMenu->addItem(QStringLiteral("Localizar"), QStringLiteral("Localizar"),
                                        QKeySequence(Qt::Key_F9));
    LimparFiltro = Main_PopupMenu->addItem(QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"),
                                           QKeySequence(Qt::Key_F10));
    N1 = Main_PopupMenu->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    Imprime1 = Main_PopupMenu->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                                       compat::keySequence(Qt::ControlModifier, Qt::Key_P));
    N2 = Main_PopupMenu->addItem(QStringLiteral("N2"), QStringLiteral("-"));
    Sair1 = Main_PopupMenu->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                    compat::keySequence(Qt::ControlModifier, Qt::Key_F4));

    PrintGrid = new TGridPrinter(this, QStringLiteral("PrintGrid"));
    ImageList = new TImageList(this, QStringLiteral("ImageList"));

    btnSair->OnClick = [this](QObject *sender) { btnSairClick(sender); };
    OnCreate = [this](QObject *sender) { FormCreate(sender); };
}

TCF_EntryGridXE::~TCF_EntryGridXE()
{
    // The handlers reach into this form; the queries may outlive it briefly
    // while Qt deletes the children.
    MainTable->afterOpen = nullptr;
    MainTable->afterPost = nullptr;
    MainTable->afterDelete = nullptr;
}

void TCF_EntryGridXE::MainTableAfterDelete(db::Query &)
{
    AtualizaBotoes();
}

void TCF_EntryGridXE::MainTableAfterOpen(db::Query &)
{
    AtualizaBotoes();
}

void TCF_EntryGridXE::MainTableAfterPost(db::Query &)
{
    AtualizaBotoes();
}

void TCF_EntryGridXE::FormCreate(QObject *)
{
    Localizar->setVisible(LocalizaFiltro());
    LimparFiltro->setVisible(Localizar->isVisible());
}

void TCF_EntryGridXE::btnSairClick(QObject *)
{
    Close();
}

void TCF_EntryGridXE::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        if (btnSair->isVisible() && btnSair->isEnabled())
            ui::guarded([this] { btnSair->Click(); });
        return;
    }
    TCF_Global_FormXE::keyPressEvent(event);
}

void TCF_EntryGridXE::AtualizaBotoes()
{
    btnNovo->setEnabled(!notInsert);
    const bool hasRow = MainTable->isActive() && !MainTable->isEmpty();
    if (hasRow) {
        if (ui::visibleProperty(btnAltera))
            btnAltera->setEnabled(true);
        if (ui::visibleProperty(btnExclui) && !notDelete)
            btnExclui->setEnabled(true);
        if (ui::visibleProperty(btnImprime))
            btnImprime->setEnabled(true);
    } else {
        for (TSpeedButton *b : {btnAltera, btnExclui, btnImprime})
            if (ui::visibleProperty(b))
                b->setEnabled(false);
    }
    Novo1->setEnabled(btnNovo->isEnabled());
    Altera1->setEnabled(btnAltera->isEnabled());
    Exclui1->setEnabled(btnExclui->isEnabled());
    Imprime1->setEnabled(btnImprime->isEnabled());
    Q_UNUSED(notUpdate); // read by no rule of the list; kept with the other rights
}

bool TCF_EntryGridXE::LocalizaFiltro()
{
    TFilterPanel *panel = findFilterPanel();
    if (panel == nullptr)
        return false;
    Localizar->OnClick = panel->BtnSearch->OnClick;
    LimparFiltro->OnClick = panel->BtnClear->OnClick;
    return true;
}
