#include "forms/C_Single_FormXE.h"

#include "QtCompat.h"

TCF_Single_FormXE::TCF_Single_FormXE(QWidget *owner)
    : TCF_Global_FormXE(owner)
{
    setObjectName(QStringLiteral("CF_Single_FormXE"));
    setCaption(QStringLiteral("<coloque um título aqui>"));

    B_Sair = newSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                            QStringLiteral("system-log-out"));
    ToolBar1->addControl(B_Sair);

    Main_PopupMenu = new TPopupMenu(this, QStringLiteral("Main_PopupMenu"));
    Localizar = Main_PopupMenu->addItem(QStringLiteral("Localizar"), QStringLiteral("Localizar"),
                                        QKeySequence(Qt::Key_F9));
    LimparFiltro = Main_PopupMenu->addItem(QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"),
                                           QKeySequence(Qt::Key_F10));
    N2 = Main_PopupMenu->addItem(QStringLiteral("N2"), QStringLiteral("-"));
    Sair1 = Main_PopupMenu->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                    compat::keySequence(Qt::ControlModifier, Qt::Key_F4));
    setPopupMenu(Main_PopupMenu);

    B_Sair->OnClick = [this](QObject *sender) { B_SairClick(sender); };
    Sair1->OnClick = [this](QObject *sender) { Sair1Click(sender); };
    OnCreate = [this](QObject *sender) { FormCreate(sender); };
}

void TCF_Single_FormXE::Sair1Click(QObject *)
{
    B_Sair->Click();
}

void TCF_Single_FormXE::B_SairClick(QObject *)
{
    Close();
}

void TCF_Single_FormXE::FormCreate(QObject *)
{
    Localizar->setVisible(TCF_Single_FormXE::LocalizaFiltro());
    LimparFiltro->setVisible(Localizar->isVisible());
}

bool TCF_Single_FormXE::LocalizaFiltro()
{
    TFilterPanel *panel = findFilterPanel();
    if (panel == nullptr)
        return false;
    Localizar->OnClick = panel->BtnSearch->OnClick;
    LimparFiltro->OnClick = panel->BtnClear->OnClick;
    return true;
}
