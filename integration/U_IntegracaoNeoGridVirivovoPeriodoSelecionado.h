#pragma once

#include "export/ExportOutcome.h"
#include "forms/C_Single_FormXE.h"
#include "widgets/DateEdit.h"

#include <QPointer>

class TGlobal_Library;

// The period of a generation for one company: two dates and the summary
// choice; "&Gerar" checks them, asks, and runs the export on the session of
// the library object the screen is given.
class TF_IntegracaoNeoGridVirivovoPeriodoSelecionado : public TCF_Single_FormXE
{
    Q_OBJECT
public:
    explicit TF_IntegracaoNeoGridVirivovoPeriodoSelecionado(TGlobal_Library &library, QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TF_IntegracaoNeoGridVirivovoPeriodoSelecionado"); }

    TSpeedButton *b_cancelar;
    TToolButton *ToolButton1;
    TLabel *Label1;
    TcxDateEdit *cxDateEditInicial;
    TLabel *Label2;
    TcxDateEdit *cxDateEditFinal;
    TCheckBox *ChckBxResumoVendas;

    int vCodigoEmpresa = 0;
    bool v_confirmar = false;

    virtual void FormShow(QObject *Sender);
    virtual void FormClose(QObject *Sender, TCloseAction &Action);
    virtual void b_cancelarClick(QObject *Sender);
    void B_SairClick(QObject *Sender) override;
    void Sair1Click(QObject *Sender) override;

    // A generation is under way (its window is up).
    bool gerando() const { return m_gerando; }

private:
    // Runs the export for this company and period, with its progress window.
    QList<ResultadoEmpresa> gerar();

    bool m_gerando = false;
    TGlobal_Library &m_library;
};

extern QPointer<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado> F_IntegracaoNeoGridVirivovoPeriodoSelecionado;
