#include "forms/C_DetailGridXE.h"

#include "QtCompat.h"
#include "data/DatabaseRoutines.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SearchStatement.h"
#include "widgets/Cursor.h"
#include "widgets/DataControls.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Grids.h"
#include "widgets/Style.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

const db::Statement TCF_DetailGridXE::RightsSql = {
    "SELECT NVL(quarv.pkg_quarv.get_NO_INSERT,0) NO_INSERT, NVL(quarv.pkg_quarv.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(quarv.pkg_quarv.get_NO_DELETE,0) NO_DELETE from DUAL",

    "SELECT COALESCE(quarv.pkg_quarv_get_no_insert(),0) NO_INSERT, COALESCE(quarv.pkg_quarv_get_no_update(),0) "
    "NO_UPDATE, COALESCE(quarv.pkg_quarv_get_no_delete(),0) NO_DELETE",
};

TCF_DetailGridXE::TCF_DetailGridXE(QWidget *owner)
    : TCF_Global_FormXE(owner)
{
    setObjectName(QStringLiteral("CF_DetailGridXE"));
    setCaption(QStringLiteral("CF_DetailGridXE"));
    setClientSize(624, 379);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Detail_PopupMenu = new TPopupMenu(this, QStringLiteral("Detail_PopupMenu"));
    Novo1 = Detail_PopupMenu->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 = Detail_PopupMenu->addItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                                       compat::keySequence(Qt::ControlModifier, Qt::Key_S));
    N1 = Detail_PopupMenu->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    Sair1 = Detail_PopupMenu->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                      compat::keySequence(Qt::ControlModifier, Qt::Key_F4));
    setPopupMenu(Detail_PopupMenu);

    Child_PopupMenu = new TPopupMenu(this, QStringLiteral("Child_PopupMenu"));
    Adiciona1 = Child_PopupMenu->addItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"),
                                         compat::keySequence(Qt::ControlModifier, Qt::Key_Insert));
    Modifica1 = Child_PopupMenu->addItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                                         compat::keySequence(Qt::ControlModifier, Qt::Key_Return));
    Exclui1 = Child_PopupMenu->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                                       compat::keySequence(Qt::ControlModifier, Qt::Key_Delete));

    B_Novo = newSpeedButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                            QStringLiteral("Gravar e inserir um registro"), QStringLiteral("document-new"));
    B_Grava = newSpeedButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                             QStringLiteral("Gravar e fechar a tela"), QStringLiteral("document-save"));
    Template_Separator2 = new TToolButton(ToolBar1, QStringLiteral("Template_Separator2"), 8);
    B_Sair = newSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                            QStringLiteral("system-log-out"));
    // Saving takes what the focused edit shows, whatever clicks the button.
    B_Novo->TakesEntry = true;
    B_Grava->TakesEntry = true;
    ToolBar1->addControl(B_Novo);
    ToolBar1->addControl(B_Grava);
    ToolBar1->addControl(Template_Separator2);
    ToolBar1->addControl(B_Sair);

    // The framework's own bindings; a screen binds the other handlers.
    B_Novo->OnClick = [this](QObject *sender) { B_NovoClick(sender); };
    B_Grava->OnClick = [this](QObject *sender) { B_GravaClick(sender); };
    B_Sair->OnClick = [this](QObject *sender) { B_SairClick(sender); };
}

// --- rights and snapshot ----------------------------------------------------

void TCF_DetailGridXE::readRights()
{
    // The rights are the session's that saves the row: the connection of
    // the query the caller handed over. Owned by the form and freed when
    // this scope ends, also on error.
    std::unique_ptr<db::Query> rights(new db::Query(MainTable ? MainTable->connection() : nullptr, this));
    rights->setObjectName(QStringLiteral("rights"));
    rights->setSql(RightsSql);
    rights->open();
    NO_Insert = rights->fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1;
    NO_Update = rights->fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1;
    NO_Delete = rights->fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1;
}

void TCF_DetailGridXE::undoSnapshot()
{
    for (int i = 0; i < SavedObjectsCount && i < int(SavedObjects.size()); ++i) {
        const TSavedObject &slot = SavedObjects[size_t(i)];
        if (i == 0) {
            OnShow = slot.OnShow;
            continue;
        }
        QObject *object = slot.SavedObject;
        if (object == nullptr)
            continue;
        if (slot.SavedClass == QLatin1String("TSpeedButton")) {
            if (auto *button = qobject_cast<QWidget *>(object))
                button->setEnabled(slot.Enabled);
        } else if (slot.SavedClass == QLatin1String("TMenuItem")) {
            if (auto *item = qobject_cast<QAction *>(object))
                item->setEnabled(slot.Enabled);
        } else if (slot.SavedClass == QLatin1String("TDBGrid")) {
            if (auto *grid = dynamic_cast<TDBGrid *>(object))
                grid->setReadOnly(slot.ReadOnly);
        }
    }
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

void TCF_DetailGridXE::FormActivate(QObject *)
{
    if (!SaveObjectsNow)
        return;
    // Brought to the front (a platform without window stacking, such as
    // offscreen rendering, has nothing to raise).
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
    if (SavedObjects.empty())
        SavedObjects.resize(1);
    SavedObjects[0] = TSavedObject();
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;

    auto record = [this](QObject *object, const QString &cls, bool enabled, bool readOnly) {
        if (int(SavedObjects.size()) <= SavedObjectsCount)
            SavedObjects.resize(size_t(SavedObjectsCount) + 1);
        TSavedObject &slot = SavedObjects[size_t(SavedObjectsCount)];
        slot = TSavedObject();
        slot.SavedObject = object;
        slot.SavedClass = cls;
        slot.Enabled = enabled;
        slot.ReadOnly = readOnly;
        ++SavedObjectsCount;
    };
    // By exact class name: a derived kind reports its own and is left alone.
    for (TComponent *c : Components()) {
        const QString cls = c->className();
        if (cls == QLatin1String("TSpeedButton")) {
            auto *button = dynamic_cast<TSpeedButton *>(c);
            if (button == nullptr || button == B_Sair)
                continue;
            record(button, cls, button->isEnabled(), false);
            button->setEnabled(false);
        } else if (cls == QLatin1String("TMenuItem")) {
            auto *item = dynamic_cast<TMenuItem *>(c);
            if (item == nullptr || item == Sair1)
                continue;
            record(item, cls, item->isEnabled(), false);
            item->setEnabled(false);
        } else if (cls == QLatin1String("TDBGrid")) {
            auto *grid = dynamic_cast<TDBGrid *>(c);
            if (grid == nullptr)
                continue;
            record(grid, cls, false, grid->ReadOnly());
            grid->setReadOnly(true);
        }
    }
    SaveObjectsNow = false;
}

void TCF_DetailGridXE::runModal()
{
    // A run never ends with an open edit: what was not saved is dropped.
    struct DropEdit
    {
        db::Query *&table;
        ~DropEdit()
        {
            if (table != nullptr && table->isEditing())
                ui::guarded([this] { table->cancel(); });
        }
    } dropEdit{MainTable};
    ShowModal();
}

// --- entry operations -------------------------------------------------------

void TCF_DetailGridXE::NovoRegistro(db::Query *MTable)
{
    MainTable = MTable;
    readRights();
    undoSnapshot();
    TCF_DetailGridXE::Novo();
    runModal();
}

void TCF_DetailGridXE::AlteraRegistro(db::Query *MTable)
{
    MainTable = MTable;
    readRights();
    if (!OnShow && !SavedObjects.empty())
        OnShow = SavedObjects[0].OnShow;
    SaveObjectsNow = NO_Update;
    TCF_DetailGridXE::Altera();
    runModal();
}

void TCF_DetailGridXE::ConsultaRegistro(db::Query *MTable)
{
    MainTable = MTable;
    struct Kept
    {
        QWidget *b_grava, *b_novo;
        QAction *grava1, *novo1;
        bool g, n, g1, n1;
        ~Kept()
        {
            b_grava->setEnabled(g);
            b_novo->setEnabled(n);
            grava1->setEnabled(g1);
            novo1->setEnabled(n1);
        }
    } kept{B_Grava, B_Novo, Grava1, Novo1,
           B_Grava->isEnabled(), B_Novo->isEnabled(), Grava1->isEnabled(), Novo1->isEnabled()};
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    ShowModal();
}

void TCF_DetailGridXE::ExcluiRegistro(db::Query *MTable, bool Pergunta, int Retorno)
{
    const int answer = Pergunta
        ? ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::MsgType::Confirmation,
                         ui::Buttons::YesNoDefaultNo)
        : Retorno;
    if (answer != ui::mrYes)
        return;
    MainTable = MTable;
    // A refused delete puts the row back.
    MainTable->applyNow(db::Query::AfterFailure::Revert, [this] { MainTable->remove(); });
}

// --- record steps -----------------------------------------------------------

void TCF_DetailGridXE::Novo()
{
    MainTable->insert();
}

void TCF_DetailGridXE::Altera()
{
    if (!MainTable->isEditing())
        MainTable->edit();
}

void TCF_DetailGridXE::Grava()
{
    // A refused save leaves the row in edit state with what was typed.
    MainTable->applyNow(db::Query::AfterFailure::KeepEditing, [this] {
        if (MainTable->isEditing())
            MainTable->post();
    });
}

void TCF_DetailGridXE::Cancela()
{
    if (MainTable->isEditing())
        MainTable->cancel();
    MainTable->cancelUpdates();
}

void TCF_DetailGridXE::ExecutaOnExit()
{
    QWidget *control = ActiveControl();
    auto *edit = dynamic_cast<TDBEdit *>(control);
    auto *link = dynamic_cast<TDataEditLink *>(control);
    // An entry the clicked button took already passed this check.
    const bool checked = link != nullptr && link->entryTaken();
    TNotifyEvent stored;
    if (edit != nullptr) {
        stored = edit->OnExit;
        edit->OnExit = nullptr;
    }
    // Whatever happens: the edit gets its handler back and the control the focus.
    struct Restore
    {
        TCF_DetailGridXE *form;
        QPointer<QWidget> control;
        TDBEdit *edit;
        TNotifyEvent &stored;
        ~Restore()
        {
            if (edit != nullptr && control)
                edit->OnExit = stored;
            if (control && ui::canFocus(control))
                form->setActiveControl(control);
        }
    } restore{this, control, edit, stored};

    // The control loses the focus: a data-aware edit writes its text into
    // the row, another kind runs its own exit step; an error reaches the caller.
    if (link != nullptr) {
        link->UpdateRecord();
        if (edit == nullptr && link->OnExit && !checked)
            link->OnExit(control);
        link->setExitSuppressed(true);
        setActiveControl(nullptr);
        link->setExitSuppressed(false);
    } else {
        setActiveControl(nullptr);
    }
    if (stored && !checked)
        stored(control);
}

// --- handlers ---------------------------------------------------------------

void TCF_DetailGridXE::B_NovoClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    TCF_DetailGridXE::ExecutaOnExit();
    TCF_DetailGridXE::Grava();
    TCF_DetailGridXE::Novo();
    if (OnShow)
        OnShow(B_Novo);
}

void TCF_DetailGridXE::B_GravaClick(QObject *)
{
    TCF_DetailGridXE::ExecutaOnExit();
    TCF_DetailGridXE::Grava();
    Close();
}

void TCF_DetailGridXE::B_SairClick(QObject *)
{
    Close();
}

void TCF_DetailGridXE::FormShow(QObject *)
{
    if (FirstTabField && ui::canFocus(FirstTabField))
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TCF_DetailGridXE::Sair1Click(QObject *)
{
    B_Sair->Click();
}

void TCF_DetailGridXE::Grava1Click(QObject *)
{
    B_Grava->Click();
}

void TCF_DetailGridXE::Novo1Click(QObject *)
{
    B_Novo->Click();
}

void TCF_DetailGridXE::FormKeyPress(QObject *, QChar &Key)
{
    if (Key != QChar(13))
        return;
    QWidget *control = ActiveControl();
    if (TDBGrid *grid = dataGridOf(control)) {
        if (grid->SelectedIndex() < grid->FieldCount() - 1)
            grid->setSelectedIndex(grid->SelectedIndex() + 1);
        else
            grid->setSelectedIndex(0);
        return;
    }
    // A memo keeps Enter as a line break, the richer grid as its double-click.
    if (qobject_cast<QPlainTextEdit *>(control) != nullptr || qobject_cast<QTextEdit *>(control) != nullptr
        || takesEnter(control))
        return;
    Key = QChar(0);
    SelectNext();
}

void TCF_DetailGridXE::FormCreate(QObject *)
{
    FirstTabField = DefinedActiveControl();
}

void TCF_DetailGridXE::CliqueTitulo(TColumn *Column)
{
    ui::HourglassCursor hourglass;
    db::Query *dataSet = Column->Grid()->DataSource()->DataSet();
    dataSet->setSql(db::withTitleOrder(dataSet->sql(), Column->FieldName(), dataSet->dialect()));
    dataSet->open();
}

void TCF_DetailGridXE::FormClose(QObject *, TCloseAction &Action)
{
    if (MainTable == nullptr || NO_Update)
        return;
    // Only the user's answer keeps the form open. The focused edit's exit
    // check belongs to saving: run on the way out, a refusing check (or a
    // lost session) would leave no way out at all.
    auto *typing = dynamic_cast<TDataEditLink *>(ActiveControl());
    const bool typed = typing != nullptr && typing->Modified();
    if (!typed && !MainTable->updatesPending() && !RegistroAlterado(MainTable))
        return;
    for (;;) {
        switch (ui::MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                               ui::MsgType::Confirmation, ui::Buttons::YesNoCancel)) {
        case ui::mrYes:
            // A save that is refused has been reported: the user chooses again.
            if (ui::guarded([this] {
                    TCF_DetailGridXE::ExecutaOnExit();
                    TCF_DetailGridXE::Grava();
                }))
                return;
            break;
        case ui::mrNo:
            TCF_DetailGridXE::Cancela();
            return;
        default:
            Action = caNone;
            return;
        }
    }
}
