// Renders each screen of the integration to PNG files, with the rows of the
// database named by the settings file, so that their look can be checked
// without a display:
//
//   render-screens OUTDIR --settings FILE [--company N]
//
// Writes console.png, detail-produtos.png, detail-produtos-foco.png (the
// product list with the focus, its current cell in "Descrição"),
// detail-historico.png, detail-historico-fim.png (the history after
// Ctrl+End), periodo.png, progresso.png (the window of a generation under
// way, with sample figures), progresso-servidor.png (the same while the
// server prepares a file's data), mensagem.png (the first history message
// of the company in the text viewer, when it has one),
// pesquisa-fornecedor.png, pesquisa-produto.png and pesquisa-nada.png (the
// product search after a search that found nothing). The detail and the
// searches are shown the way the screens open them (modal runs), grabbed,
// and closed again without changing anything.
#include "data/U_Global_Library.h"
#include "db/BackgroundRead.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "host/ModuleLifecycle.h"
#include "integration/IntegrationStatements.h"
#include "integration/U_IntegracaoNeoGridVirivovo.h"
#include "integration/U_IntegracaoNeoGridVirivovoDetalhe.h"
#include "integration/ProgressWindow.h"
#include "integration/U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"
#include "widgets/TextViewer.h"

#include "Process.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool g_ok = true;

void save(QWidget *w, const QDir &dir, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        err() << "render-screens: cannot write " << path << "\n";
        g_ok = false;
        return;
    }
    QTextStream(stdout) << path << "\n";
}

// Runs `step` inside the next modal run, once its window is up and its
// lists have come.
void duringModal(std::function<void()> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, step] {
        if (QApplication::activeModalWidget() == nullptr || db::isWaitingForServer()) {
            QTimer::singleShot(50, qApp, [poll] { (*poll)(); });
            return;
        }
        const std::function<void()> run = step;
        *poll = nullptr; // breaks the cycle, and this function with it
        try {
            run();
        } catch (const std::exception &e) {
            err() << "render-screens: " << e.what() << "\n";
            g_ok = false;
        }
    };
    QTimer::singleShot(400, qApp, [poll] { (*poll)(); });
}

// Lets events run until `ready` (at most ten seconds).
void until(const std::function<bool()> &ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    compat::useOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the integration screens to PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("Folder for the PNG files."));
    parser.addOption({QStringLiteral("settings"), QStringLiteral("The host's settings text."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("Company whose detail is shown (default: the first)."),
                      QStringLiteral("code")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(QStringLiteral("settings")))
        parser.showHelp(2);
    QDir dir(parser.positionalArguments().first());
    if (!dir.mkpath(QStringLiteral(".")))
        return 2;
    QFile settings(parser.value(QStringLiteral("settings")));
    if (!settings.open(QIODevice::ReadOnly)) {
        err() << "render-screens: cannot read " << settings.fileName() << "\n";
        return 2;
    }

    try {
        module::load();
        module::dbSync(QString::fromLocal8Bit(settings.readAll()));

        auto *console = createForm<TF_IntegracaoNeoGridVirivovo>(*Global_Library);
        F_IntegracaoNeoGridVirivovo = console;
        console->Show();
        if (parser.isSet(QStringLiteral("company"))) {
            const int wanted = parser.value(QStringLiteral("company")).toInt();
            for (int r = 0; r < console->MainTable->recordCount(); ++r) {
                console->MainTable->moveTo(r);
                if (console->MainTable->fieldByName(QStringLiteral("codigo_empresa")).asInteger() == wanted)
                    break;
            }
        }
        save(console, dir, QStringLiteral("console"));

        // The detail as "&Detalhes" opens it; closed with "&Sair".
        auto *detail = createForm<TF_IntegracaoNeoGridVirivovoDetalhe>(*Global_Library, console->dsMainTable, console);
        F_IntegracaoNeoGridVirivovoDetalhe = detail;
        duringModal([&] {
            save(detail, dir, QStringLiteral("detail-produtos"));
            TcxGridDBTableView *products = detail->cxGridDBTV;
            products->setFocus();
            if (products->model()->rowCount() > 0)
                products->setCurrentIndex(products->model()->index(0, 1));
            save(detail, dir, QStringLiteral("detail-produtos-foco"));
            detail->DBEditCaminhoArquivo->setFocus();
            detail->PageControl1->setActivePage(detail->TabSheet2);
            save(detail, dir, QStringLiteral("detail-historico"));
            TcxGridDBTableView *history = detail->cxGridDBTableView1;
            history->setFocus();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(history, &end);
            until([&] {
                return !detail->q_historico->canFetchMore()
                    && history->currentIndex().row() == history->model()->rowCount() - 1;
            });
            save(detail, dir, QStringLiteral("detail-historico-fim"));
            const int message = detail->q_historico->fieldByName(QStringLiteral("mensagem_integracao")).index();
            for (int r = 0; r < detail->q_historico->recordCount(); ++r) {
                const QString text = detail->q_historico->rowValue(r, message).toString();
                if (text.isEmpty())
                    continue;
                TextViewer viewer(QStringLiteral("Mensagens"), text, detail);
                viewer.show();
                save(&viewer, dir, QStringLiteral("mensagem"));
                break;
            }
            detail->PageControl1->setActivePage(detail->tbProdutos);

            const qlonglong company =
                console->MainTable->fieldByName(QStringLiteral("codigo_empresa")).asInteger();
            duringModal([&] {
                save(F_PesquisaGlobalXE, dir, QStringLiteral("pesquisa-fornecedor"));
                F_PesquisaGlobalXE->B_Cancela->Click();
            });
            F_PesquisaGlobalXE->Open(IntegrationStatements::Detail_SupplierSearch.text(console->MainTable->dialect()),
                                     1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch);
            duringModal([&] {
                save(F_PesquisaGlobalXE, dir, QStringLiteral("pesquisa-produto"));
                F_PesquisaGlobalXE->B_Cancela->Click();
            });
            F_PesquisaGlobalXE->Open(IntegrationStatements::Detail_ProductSearch.text(console->MainTable->dialect()),
                                     3, 1, 1, TF_PesquisaGlobalXE::pgWordSearch, QString(),
                                     {{QStringLiteral("codigo_empresa"), company}});
            duringModal([&] {
                F_PesquisaGlobalXE->Word_Search->setText(QStringLiteral("ZZZ"));
                F_PesquisaGlobalXE->B_Localiza->Click();
                save(F_PesquisaGlobalXE, dir, QStringLiteral("pesquisa-nada"));
                F_PesquisaGlobalXE->B_Cancela->Click();
            });
            F_PesquisaGlobalXE->Open(IntegrationStatements::Detail_ProductSearch.text(console->MainTable->dialect()),
                                     3, 1, 1, TF_PesquisaGlobalXE::pgWordSearch, QString(),
                                     {{QStringLiteral("codigo_empresa"), company}});
            detail->MainTable->cancel();
            detail->B_Sair->Click();
        });
        detail->AlteraRegistro(console->MainTable);
        delete detail;

        auto *period = createForm<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>(*Global_Library, console);
        period->vCodigoEmpresa = int(console->MainTable->fieldByName(QStringLiteral("codigo_empresa")).asInteger());
        period->Show();
        save(period, dir, QStringLiteral("periodo"));
        {
            ProgressWindow progress(period);
            progress.setWindowModality(Qt::NonModal);
            progress.step(period->vCodigoEmpresa, QStringLiteral("01_ACC_SELLOUT_20240331.txt"));
            save(&progress, dir, QStringLiteral("progresso-servidor"));
            progress.lines(period->vCodigoEmpresa, QStringLiteral("01_ACC_SELLOUT_20240331.txt"), 48500);
            save(&progress, dir, QStringLiteral("progresso"));
        }
        delete period;
        delete console;
        module::libExit();
    } catch (const db::DbError &e) {
        err() << "render-screens: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err() << "render-screens: " << e.what() << "\n";
        return 1;
    }
    return g_ok ? 0 : 1;
}
