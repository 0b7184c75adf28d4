#pragma once

#include "forms/C_Global_FormXE.h"
#include "widgets/Menus.h"

// A dialog-style form with one exit button and a popup menu; the base of
// the period selection.
class TCF_Single_FormXE : public TCF_Global_FormXE
{
    Q_OBJECT
public:
    explicit TCF_Single_FormXE(QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TCF_Single_FormXE"); }

    TSpeedButton *B_Sair;
    TPopupMenu *Main_PopupMenu;
    TMenuItem *Localizar;
    TMenuItem *LimparFiltro;
    TMenuItem *N2;
    TMenuItem *Sair1;

    virtual void Sair1Click(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void FormCreate(QObject *Sender);
    bool LocalizaFiltro();
};
