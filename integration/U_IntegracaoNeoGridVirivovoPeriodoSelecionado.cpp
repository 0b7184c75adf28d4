#include "U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"

#include "data/U_Global_Library.h"
#include "db/FormatSettings.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "widgets/Cursor.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

QPointer<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado> F_IntegracaoNeoGridVirivovoPeriodoSelecionado;
QPointer<TF_IntegracaoNeoGridDataModule> F_IntegracaoNeoGridDataModule;

namespace {

// A small window that names the company and the file being written while
// the run works on the user-interface thread.
class ProgressWindow : public QWidget
{
public:
    explicit ProgressWindow(QWidget *owner)
        : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    {
        setObjectName(QStringLiteral("ProgressWindow"));
        setWindowTitle(QStringLiteral("Gerando Arquivos NeoGrid/Virivovo"));
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(16, 12, 16, 12);
        m_company = new QLabel(this);
        m_file = new QLabel(this);
        m_company->setMinimumWidth(360);
        box->addWidget(m_company);
        box->addWidget(m_file);
    }

    void step(int company, const QString &file)
    {
        m_company->setText(QStringLiteral("Empresa %1").arg(company));
        m_file->setText(QStringLiteral("Gravando %1").arg(file));
        if (!isVisible()) {
            show();
            raise();
        }
        // Painted at once: the run does not return to the event loop.
        repaint();
    }

private:
    QLabel *m_company;
    QLabel *m_file;
};

} // namespace

TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::TF_IntegracaoNeoGridVirivovoPeriodoSelecionado(
    TGlobal_Library &library, QWidget *owner)
    : TCF_Single_FormXE(owner), m_library(library)
{
    setObjectName(QStringLiteral("F_IntegracaoNeoGridVirivovoPeriodoSelecionado"));
    setCaption(QStringLiteral("Console Integração NeoGrid - Virivovo - Período"));
    setClientSize(431, 197);

    B_Sair->setCaption(QStringLiteral("&Gerar"));
    B_Sair->setGlyph(QStringLiteral("media-playback-start"));
    b_cancelar = newSpeedButton(QStringLiteral("b_cancelar"), QStringLiteral("&Cancelar"),
                                QStringLiteral("Fechar a janela"), QStringLiteral("process-stop"));
    ToolBar1->insertControl(ToolBar1->indexOfControl(B_Sair) + 1, b_cancelar);
    ToolButton1 = new TToolButton(ToolBar1, QStringLiteral("ToolButton1"), 8);
    ToolBar1->insertControl(ToolBar1->indexOfControl(b_cancelar) + 1, ToolButton1);

    auto *grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(24, 18, 24, 18);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    Label1 = new TLabel(ClientArea(), QStringLiteral("Label1"), QStringLiteral("Data Inicial"));
    cxDateEditInicial = new TcxDateEdit(ClientArea(), QStringLiteral("cxDateEditInicial"));
    Label2 = new TLabel(ClientArea(), QStringLiteral("Label2"), QStringLiteral("Data Final"));
    cxDateEditFinal = new TcxDateEdit(ClientArea(), QStringLiteral("cxDateEditFinal"));
    ChckBxResumoVendas = new TCheckBox(ClientArea(), QStringLiteral("ChckBxResumoVendas"),
                                       QStringLiteral("Gerar Resumo das Movimentações de Saída (Sell Out)"));
    cxDateEditInicial->setFixedWidth(120);
    cxDateEditFinal->setFixedWidth(120);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(cxDateEditInicial, 1, 0);
    grid->addWidget(cxDateEditFinal, 1, 1);
    grid->addItem(new QSpacerItem(0, 14), 2, 0);
    grid->addWidget(ChckBxResumoVendas, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);

    Label1->setBuddy(cxDateEditInicial);
    Label2->setBuddy(cxDateEditFinal);

    setDefinedActiveControl(cxDateEditInicial);
    setTabOrder(cxDateEditInicial, cxDateEditFinal);
    setTabOrder(cxDateEditFinal, ChckBxResumoVendas);

    OnShow = [this](QObject *sender) { FormShow(sender); };
    b_cancelar->OnClick = [this](QObject *sender) { b_cancelarClick(sender); };
}

void TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::FormShow(QObject *)
{
    const QDate today = QDate::currentDate();
    cxDateEditInicial->setDate(today);
    cxDateEditFinal->setDate(today);
    ChckBxResumoVendas->setChecked(false);
}

void TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::b_cancelarClick(QObject *)
{
    v_confirmar = false;
    Close();
}

void TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::B_SairClick(QObject *)
{
    v_confirmar = true;
    // A date still being typed is taken now; one that cannot be read is
    // refused, with the focus left in its edit, and nothing runs.
    try {
        cxDateEditInicial->PostEditValue();
        cxDateEditFinal->PostEditValue();
    } catch (...) {
        v_confirmar = false;
        throw;
    }

    if (!cxDateEditInicial->Date().isValid() || !cxDateEditFinal->Date().isValid()) {
        ui::MessageDlg(QStringLiteral("Atenção! Informe a Data Inicial e a Data Final!"), ui::MsgType::Warning,
                       ui::Buttons::Ok);
        v_confirmar = false;
        return;
    }
    if (cxDateEditFinal->Date() < cxDateEditInicial->Date()) {
        ui::MessageDlg(QStringLiteral("Atenção! Data Inicial não pode ser maior que a Data Final!"),
                       ui::MsgType::Warning, ui::Buttons::Ok);
        v_confirmar = false;
        return;
    }
    // The question names the period that will run.
    const db::FormatSettings &fs = db::FormatSettings::current();
    if (ui::MessageDlg(QStringLiteral("Confirma a Geração dos Arquivos NeoGrid/Virivovo ?\rPeríodo: %1 a %2")
                           .arg(fs.formatDate(cxDateEditInicial->Date()), fs.formatDate(cxDateEditFinal->Date())),
                       ui::MsgType::Confirmation, ui::Buttons::YesNo)
        != ui::mrYes)
        return;

    std::unique_ptr<TF_IntegracaoNeoGridDataModule> dataModule(new TF_IntegracaoNeoGridDataModule(m_library, QCoreApplication::instance()));
    F_IntegracaoNeoGridDataModule = dataModule.get();
    QList<ResultadoEmpresa> resultados;
    {
        // The hourglass and the progress window last while files are being
        // written; the outcome box that closes the run shows without them.
        ui::HourglassCursor hourglass;
        ProgressWindow progress(this);
        dataModule->progresso = [&progress](int company, const QString &file) { progress.step(company, file); };
        // This company only, also when its code is 0 (which the run would
        // otherwise read as every company).
        resultados = dataModule->gerar_arquivos(vCodigoEmpresa, cxDateEditInicial->Date(), cxDateEditFinal->Date(),
                                                false, ChckBxResumoVendas->isChecked(),
                                                TF_IntegracaoNeoGridDataModule::Empresas::SoAInformada);
    }
    // An attended run: its outcome is told here.
    const MensagemFinal mensagem = mensagem_final(resultados);
    ui::MessageDlg(mensagem.texto,
                   mensagem.tipo == MensagemFinal::Tipo::Erro ? ui::MsgType::Error : ui::MsgType::Information,
                   ui::Buttons::Ok);
    dataModule.reset();
    Close();
}
