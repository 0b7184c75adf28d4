#include "U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"

#include "GeracaoEmSegundoPlano.h"
#include "ProgressWindow.h"

#include "data/U_Global_Library.h"
#include "db/FormatSettings.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "widgets/Cursor.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QScopedValueRollback>

#include <memory>
#include <utility>

QPointer<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado> F_IntegracaoNeoGridVirivovoPeriodoSelecionado;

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

    // "&Gerar" runs what the date edits show, also a date still being typed.
    B_Sair->TakesEntry = true;

    OnShow = [this](QObject *sender) { FormShow(sender); };
    OnClose = [this](QObject *sender, TCloseAction &action) { FormClose(sender, action); };
    b_cancelar->OnClick = [this](QObject *sender) { b_cancelarClick(sender); };
}

void TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::Sair1Click(QObject *)
{
    // Ctrl+F4 leaves, as on every other screen; only "&Gerar" starts a run.
    Close();
}

void TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::FormClose(QObject *, TCloseAction &Action)
{
    // A generation under way ends only through its own "Cancelar".
    if (m_gerando)
        Action = caNone;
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
    // One run at a time: the window of the run under way lets events in.
    if (m_gerando)
        return;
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

    const QList<ResultadoEmpresa> resultados = gerar();
    if (resultados.isEmpty()) {
        // The run takes only a company with a product list: nothing was
        // written, and saying "suceso" would be false.
        ui::MessageDlg(QStringLiteral("Nenhum arquivo foi gerado: a empresa %1 não tem produtos habilitados na "
                                      "integração NeoGrid/Virivovo. Adicione os produtos na aba \"Produtos "
                                      "Habilitados\" e gere de novo.")
                           .arg(vCodigoEmpresa),
                       ui::MsgType::Warning, ui::Buttons::Ok);
    } else {
        // An attended run: its outcome is told here.
        const MensagemFinal mensagem = mensagem_final(resultados);
        ui::MessageDlg(mensagem.texto,
                       mensagem.tipo == MensagemFinal::Tipo::Erro ? ui::MsgType::Error : ui::MsgType::Information,
                       ui::Buttons::Ok);
    }
    Close();
}

QList<ResultadoEmpresa> TF_IntegracaoNeoGridVirivovoPeriodoSelecionado::gerar()
{
    const QScopedValueRollback<bool> gerando(m_gerando, true);
    // The run works on a thread and a session of its own: this window
    // paints and answers at every moment, also while the server computes,
    // and "Cancelar" reaches the statement under way. The progress window is
    // modal meanwhile, so nothing else of the module runs. The busy cursor
    // and the window last while files are being written; the outcome box
    // shows without them.
    // The module's session, which the screens go on with afterwards, is
    // replaced now if the server ended it; the run's is new.
    m_library.CheckSession();
    PedidoGeracao pedido;
    pedido.codigo_empresa = vCodigoEmpresa;
    pedido.data_inicial = cxDateEditInicial->Date();
    pedido.data_final = cxDateEditFinal->Date();
    pedido.Automatico = false;
    pedido.GerarResumo = ChckBxResumoVendas->isChecked();
    // This company only, also when its code is 0 (which the run would
    // otherwise read as every company).
    pedido.empresas = PedidoGeracao::Empresas::SoAInformada;
    GeracaoEmSegundoPlano geracao(m_library, pedido);
    ui::HourglassCursor busy(Qt::BusyCursor);
    ProgressWindow progress(this);
    connect(&geracao, &GeracaoEmSegundoPlano::passo, &progress, &ProgressWindow::step);
    connect(&geracao, &GeracaoEmSegundoPlano::linhas, &progress, &ProgressWindow::lines);
    connect(&progress, &ProgressWindow::cancelRequested, &progress, [&geracao] { geracao.cancelar(); });
    QEventLoop espera;
    connect(&geracao, &QThread::finished, &espera, &QEventLoop::quit);
    geracao.start();
    espera.exec();
    geracao.wait();
    return geracao.resultado();
}
