#pragma once

#include "forms/C_Global_FormXE.h"
#include "widgets/DataControls.h"
#include "widgets/Menus.h"

#include "db/Dialect.h"

namespace db {
class Connection;
class Query;
} // namespace db

// The list form: the rows of one query with the usual row actions on a tool
// bar. The action buttons that need a current row follow it after the main
// query opens, posts or deletes, and the menu items mirror the buttons.
class TCF_EntryGridXE : public TCF_Global_FormXE
{
    Q_OBJECT
public:
    // MainTable and qryEmpresa are queries on `connection`.
    explicit TCF_EntryGridXE(db::Connection &connection, QWidget *owner = nullptr);
    ~TCF_EntryGridXE() override;
    QString className() const override { return QStringLiteral("TCF_EntryGridXE"); }

    TSpeedButton *btnAltera;
    TSpeedButton *btnExclui;
    TSpeedButton *btnNovo;
    TToolButton *Template_Separator2;
    TSpeedButton *btnLocaliza;
    TSpeedButton *btnPesquisa;
    TSpeedButton *btnFiltro;
    TSpeedButton *btnImprime;
    TToolButton *Template_Separator3;
    TSpeedButton *btnSair;
    TcxButton *cxButton1;
    db::Query *MainTable;
    TDataSource *dsMainTable;
    db::Query *qryEmpresa;
    TDataSource *dsEmpresa;
    TPopupMenu *Main_PopupMenu;
    TMenuItem *Novo1;
    TMenuItem *Altera1;
    TMenuItem *Exclui1;
    TMenuItem *N3;
    TMenuItem *Localizar;
    TMenuItem *LimparFiltro;
    TMenuItem *N1;
    TMenuItem *Imprime1;
    TMenuItem *N2;
    TMenuItem *Sair1;
    TGridPrinter *PrintGrid;
    TImageList *ImageList;

    // The company list of qryEmpresa.
    static const db::Statement EmpresaSql;

    virtual void MainTableAfterDelete(db::Query &DataSet);
    virtual void MainTableAfterOpen(db::Query &DataSet);
    virtual void MainTableAfterPost(db::Query &DataSet);
    virtual void FormCreate(QObject *Sender);
    virtual void btnSairClick(QObject *Sender);

protected:
    // Ctrl+F4, the key the menu gives "&Sair", leaves the list as its button
    // does (the menu itself is attached to nothing).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void AtualizaBotoes();
    bool LocalizaFiltro();

    bool notInsert = false;
    bool notUpdate = false;
    bool notDelete = false;
};
