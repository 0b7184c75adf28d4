#pragma once

#include "forms/C_EntryGridXE.h"
#include "widgets/Grids.h"

#include <QPointer>

class TGlobal_Library;

// The console: every company the user may see, with its integration state;
// "&Detalhes" (or a double-click) opens the company's integration detail on
// the current row of this screen's own query. It works on the session of the
// library object it is given, and hands that object on to the detail.
class TF_IntegracaoNeoGridVirivovo : public TCF_EntryGridXE
{
    Q_OBJECT
public:
    explicit TF_IntegracaoNeoGridVirivovo(TGlobal_Library &library, QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TF_IntegracaoNeoGridVirivovo"); }

    TcxGrid *cxGrid;
    TcxGridDBTableView *cxGridDBTV;
    TcxGridDBColumn *cxGridDBTVCODIGO_EMPRESA;
    TcxGridDBColumn *cxGridDBTVRAZAO_SOCIAL;
    TcxGridDBColumn *cxGridDBTVAtivo;

    virtual void FormShow(QObject *Sender);
    void MainTableAfterOpen(db::Query &DataSet) override;
    virtual void btnAlteraClick(QObject *Sender);
    virtual void btnLocalizaClick(QObject *Sender);
    virtual void cxGridDBTVCellDblClick(QObject *Sender);

private:
    // Reads the list again and puts the current company and the scroll back.
    void rereadKeepingPlace();
    TGlobal_Library &m_library;
};

// The current console (the last one the console entry created).
extern QPointer<TF_IntegracaoNeoGridVirivovo> F_IntegracaoNeoGridVirivovo;
