#pragma once

#include "forms/C_Global_FormXE.h"
#include "widgets/Menus.h"

#include "db/Dialect.h"

#include <QPointer>

#include <functional>
#include <vector>

class TColumn;
namespace db { class Query; }

// One slot of the view-only snapshot: a control and the state to give back.
struct TSavedObject
{
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    TNotifyEvent OnShow; // slot 0 only: the form's show handler while detached
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
};

// The ERP kept 512 controls at most; the list grows instead, so a form with
// more controls is fully locked and fully restored.
using TSavedObjects = std::vector<TSavedObject>;

// The record form: creates, changes, shows or deletes one row of the
// caller's query in a modal run, within the rights the server grants, saving
// through one transaction and the query's cached updates.
class TCF_DetailGridXE : public TCF_Global_FormXE
{
    Q_OBJECT
public:
    explicit TCF_DetailGridXE(QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TCF_DetailGridXE"); }

    TPopupMenu *Detail_PopupMenu;
    TMenuItem *Novo1;
    TMenuItem *Grava1;
    TMenuItem *N1;
    TMenuItem *Sair1;
    TPopupMenu *Child_PopupMenu;
    TMenuItem *Adiciona1;
    TMenuItem *Modifica1;
    TMenuItem *Exclui1;
    TSpeedButton *B_Novo;
    TSpeedButton *B_Grava;
    TToolButton *Template_Separator2;
    TSpeedButton *B_Sair;

    db::Query *MainTable = nullptr;
    int ButtonResult = 0;
    QPointer<QWidget> FirstTabField;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // The user's rights, from the server package.
    static const db::Statement RightsSql;

    // Entry operations. The user's rights are read on MTable's connection.
    virtual void AlteraRegistro(db::Query *MTable);
    virtual void ExcluiRegistro(db::Query *MTable, bool Pergunta, int Retorno);
    virtual void ConsultaRegistro(db::Query *MTable);
    // Record steps.
    virtual void Novo();
    virtual void Altera();
    virtual void Grava();
    virtual void Cancela();
    virtual void ExecutaOnExit();
    // Handlers.
    virtual void B_NovoClick(QObject *Sender);
    virtual void B_GravaClick(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);
    virtual void Grava1Click(QObject *Sender);
    virtual void Novo1Click(QObject *Sender);
    void FormKeyPress(QObject *Sender, QChar &Key) override;
    virtual void FormCreate(QObject *Sender);
    virtual void CliqueTitulo(TColumn *Column);
    virtual void FormClose(QObject *Sender, TCloseAction &Action);
    virtual void FormActivate(QObject *Sender);
    virtual void NovoRegistro(db::Query *MTable);

    // The snapshot, for inspection.
    const TSavedObjects &savedObjects() const { return SavedObjects; }
    int savedObjectsCount() const { return SavedObjectsCount; }
    bool saveObjectsNow() const { return SaveObjectsNow; }

private:
    void readRights();
    void undoSnapshot();
    void runModal();

    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
};
