// Measures the integration screens at scale, on a running test ERP
// (scripts/bench-screens.sh sets one up and calls this):
//
//   bench-screens --settings FILE --company N [--search-company M] [--rounds N]
//
// Each round opens company N's detail from the console as "&Detalhes" does,
// and times, from the click:
// - the detail painted (its product list and the first history rows read,
//   the window shown);
// - the product search ("Adicionar") painted, and closed again;
// - a click on the product list's "Descrição" title sorted and painted, and
//   one on "Produto" back;
// - the history tab painted, then scrolled to its end (what reading every
//   row as the user scrolls costs), then read again and Ctrl+End pressed;
// - while the detail opens (from the click until its product list is whole
//   and ordered), the longest time the interface thread did not run its
//   timers, which is how long an Esc would have waited;
// then closes the detail with "&Sair" and lets the event loop release it,
// and generates March 2024 for the company from the period selection
// (answering its boxes), timing it and the longest time the interface
// thread was away meanwhile.
// With --search-company, it then opens company M's detail and its product
// search (a company without a product list is offered every product), and
// closes both. Printed per round: those times, the process's resident memory
// before the click, its peak at each step (the kernel's high-water mark,
// which the round resets first) and its resident memory once the detail is
// gone. Linux only (/proc/self). A measurement, not a test: it fails only
// when a step fails.
#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "host/ModuleLifecycle.h"
#include "integration/U_IntegracaoNeoGridVirivovo.h"
#include "integration/U_IntegracaoNeoGridVirivovoDetalhe.h"
#include "integration/U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"
#include "widgets/Dialogs.h"
#include "widgets/Grids.h"

#include "Process.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double peak()
{
    return statusMegabytes("VmHWM");
}

// The peak resident memory starts again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Lets queued events run, releases among them, until nothing is left.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Seconds from `clock` until the widget's window has been painted.
double paintedAfter(QWidget *w, const QElapsedTimer &clock)
{
    w->window()->repaint();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
}

// A click of the left button, as the user's.
void click(QWidget *w, const QPoint &at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

void clickTitle(QHeaderView *titles, int section)
{
    click(titles->viewport(), QPoint(titles->sectionViewportPosition(section) + 10, titles->height() / 2));
}

// Runs step inside the next modal run of a window of kind T.
template <class T>
void onModal(std::function<void(T *)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, step] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            step(w);
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(1, qApp, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
}

// Makes the company the console's current row.
void selectCompany(TF_IntegracaoNeoGridVirivovo *console, int company)
{
    db::Query *list = console->MainTable;
    const int field = list->fieldByName(QStringLiteral("codigo_empresa")).index();
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->rowValue(r, field).toInt() == company)
            list->moveTo(r);
    if (list->fieldByName(QStringLiteral("codigo_empresa")).asInteger() != company)
        throw db::DbError(QStringLiteral("company %1 is not listed").arg(company));
    settle();
}

// How long the interface thread was away at most: a timer asks to run every
// 5 ms, and the widest gap between two of its runs is how long a user's Esc
// would have waited.
class Watchdog
{
public:
    Watchdog()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_last.start();
    }
    double longest() const { return std::max(m_longest, double(m_last.nsecsElapsed()) / 1e9); }

private:
    void tick()
    {
        m_longest = std::max(m_longest, double(m_last.nsecsElapsed()) / 1e9);
        m_last.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

// The boxes of a generation answered as the user would: Yes to the question,
// OK to the outcome, which is kept.
class AnsweringDialogs : public ui::DialogSeam
{
public:
    AnsweringDialogs() { ui::setDialogSeam(this); }
    ~AnsweringDialogs() override { ui::setDialogSeam(nullptr); }
    int messageBox(ui::MsgType type, const QString &text, ui::Buttons) override
    {
        last = text;
        return type == ui::MsgType::Confirmation ? ui::mrYes : ui::mrOk;
    }
    std::optional<QString> chooseFolder(const QString &) override { return std::nullopt; }
    QString last;
};

void sendKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, modifiers);
        QApplication::sendEvent(w, &e);
    }
}

struct Round
{
    double detail = 0, search = 0, sortDescription = 0, sortCode = 0, history = 0, historyEnd = 0, bigSearch = 0;
    double rssBefore = 0, peakOpen = 0, peakSearch = 0, peakSort = 0, peakHistory = 0, rssAfter = 0;
    double peakBigSearch = 0, rssAfterBigSearch = 0;
    int products = 0, historyRead = 0, bigSearchRead = 0;
    double listWhole = 0, stallOpen = 0, ctrlEnd = 0, peakCtrlEnd = 0, generation = 0, stallGeneration = 0;
    int ctrlEndRows = 0;
    QString generationOutcome;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Round measure(TF_IntegracaoNeoGridVirivovo *console, int company, int searchCompany)
{
    Round r;
    selectCompany(console, company);
    r.rssBefore = statusMegabytes("VmRSS");
    resetPeak();
    QElapsedTimer clock;
    std::optional<Watchdog> watchdog;
    onModal<TF_IntegracaoNeoGridVirivovoDetalhe>([&](TF_IntegracaoNeoGridVirivovoDetalhe *d) {
        r.detail = paintedAfter(d, clock);
        // The list fills between the window's events, and is ordered once whole.
        while (d->Q_Produtos->canFetchMore() || d->cxGridDBTV->gridModel()->sortColumn() < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        r.listWhole = paintedAfter(d, clock);
        r.stallOpen = watchdog->longest();
        watchdog.reset();
        r.peakOpen = peak();
        r.products = d->Q_Produtos->recordCount();

        onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
            r.search = paintedAfter(s, clock);
            s->B_Cancela->Click();
        });
        clock.start();
        d->B_Adiciona->Click();
        settle();
        r.peakSearch = peak();

        QHeaderView *titles = d->cxGridDBTV->horizontalHeader();
        clock.start();
        clickTitle(titles, 1);
        r.sortDescription = paintedAfter(d, clock);
        clock.start();
        clickTitle(titles, 0);
        r.sortCode = paintedAfter(d, clock);
        r.peakSort = peak();

        clock.start();
        d->PageControl1->setActivePage(d->TabSheet2);
        r.history = paintedAfter(d, clock);
        QAbstractItemModel *history = d->cxGridDBTableView1->model();
        QScrollBar *bar = d->cxGridDBTableView1->verticalScrollBar();
        clock.start();
        do {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        } while (history->canFetchMore(QModelIndex()));
        r.historyEnd = paintedAfter(d, clock);
        r.historyRead = history->rowCount();
        r.peakHistory = peak();

        // Ctrl+End from the newest row, the history read again; the memory
        // of the rows read before is handed back first, so that the peak is
        // this step's own.
        d->q_historico->close();
        settle();
        compat::releaseFreedMemory();
        d->q_historico->open();
        settle();
        resetPeak();
        d->cxGridDBTableView1->setFocus();
        clock.start();
        sendKey(d->cxGridDBTableView1, Qt::Key_End, Qt::ControlModifier);
        r.ctrlEnd = paintedAfter(d, clock);
        r.ctrlEndRows = d->cxGridDBTableView1->currentIndex().row() + 1;
        r.peakCtrlEnd = peak();
        d->B_Sair->Click();
    });
    clock.start();
    watchdog.emplace();
    console->btnAltera->Click();
    settle();
    r.rssAfter = statusMegabytes("VmRSS");

    // A generation of March 2024 (the month of the test ERP's invoices).
    {
        AnsweringDialogs answers;
        std::unique_ptr<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado> period(
            createForm<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>(*Global_Library));
        period->vCodigoEmpresa = company;
        std::optional<Watchdog> running;
        onModal<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>([&](TF_IntegracaoNeoGridVirivovoPeriodoSelecionado *p) {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            clock.start();
            running.emplace();
            p->B_Sair->Click();
            r.generation = double(clock.nsecsElapsed()) / 1e9;
            r.stallGeneration = running->longest();
        });
        period->ShowModal();
        r.generationOutcome = answers.last.section(QLatin1Char('\r'), 0, 0);
    }

    if (searchCompany != 0) {
        selectCompany(console, searchCompany);
        resetPeak();
        onModal<TF_IntegracaoNeoGridVirivovoDetalhe>([&](TF_IntegracaoNeoGridVirivovoDetalhe *d) {
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                r.bigSearch = paintedAfter(s, clock);
                r.bigSearchRead = s->query->recordCount();
                s->B_Cancela->Click();
            });
            clock.start();
            d->B_Adiciona->Click();
            r.peakBigSearch = peak();
            d->B_Sair->Click();
        });
        console->btnAltera->Click();
        settle();
        r.rssAfterBigSearch = statusMegabytes("VmRSS");
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    compat::useOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the integration detail at scale."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("settings"), QStringLiteral("The host's settings text."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("Company whose detail is opened."), QStringLiteral("code")});
    parser.addOption({QStringLiteral("search-company"),
                      QStringLiteral("Company whose product search is opened too."), QStringLiteral("code")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds (default 3)."), QStringLiteral("n"),
                      QStringLiteral("3")});
    parser.process(app);
    QFile settings(parser.value(QStringLiteral("settings")));
    if (!parser.isSet(QStringLiteral("company")) || !settings.open(QIODevice::ReadOnly))
        parser.showHelp(2);
    const int company = parser.value(QStringLiteral("company")).toInt();
    const int searchCompany = parser.value(QStringLiteral("search-company")).toInt();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    std::vector<Round> results;
    try {
        module::load();
        module::dbSync(QString::fromLocal8Bit(settings.readAll()));
        auto *console = createForm<TF_IntegracaoNeoGridVirivovo>(*Global_Library);
        F_IntegracaoNeoGridVirivovo = console;
        console->Show();
        settle();
        for (int round = 0; round < rounds; ++round) {
            const Round r = measure(console, company, searchCompany);
            results.push_back(r);
            out() << QStringLiteral("round %1: detail %2 s (%3 products), search %4 s, sort %5 / %6 s, history %7 s, "
                                    "all of it %8 s (%9 rows), search of every product %10 s (%11 rows read); "
                                    "memory MB: before %12, peaks %13 / %14 / %15 / %16 / %17, after %18 / %19; "
                                    "list whole %20 s, interface thread away at most %21 s while opening; "
                                    "Ctrl+End %22 s (%23 rows, peak %24 MB); generation %25 s (%26), "
                                    "interface thread away at most %27 s\n")
                         .arg(round + 1)
                         .arg(r.detail, 0, 'f', 2)
                         .arg(r.products)
                         .arg(r.search, 0, 'f', 2)
                         .arg(r.sortDescription, 0, 'f', 2)
                         .arg(r.sortCode, 0, 'f', 2)
                         .arg(r.history, 0, 'f', 2)
                         .arg(r.historyEnd, 0, 'f', 2)
                         .arg(r.historyRead)
                         .arg(r.bigSearch, 0, 'f', 2)
                         .arg(r.bigSearchRead)
                         .arg(r.rssBefore, 0, 'f', 1)
                         .arg(r.peakOpen, 0, 'f', 1)
                         .arg(r.peakSearch, 0, 'f', 1)
                         .arg(r.peakSort, 0, 'f', 1)
                         .arg(r.peakHistory, 0, 'f', 1)
                         .arg(r.peakBigSearch, 0, 'f', 1)
                         .arg(r.rssAfter, 0, 'f', 1)
                         .arg(r.rssAfterBigSearch, 0, 'f', 1)
                         .arg(r.listWhole, 0, 'f', 2)
                         .arg(r.stallOpen, 0, 'f', 3)
                         .arg(r.ctrlEnd, 0, 'f', 2)
                         .arg(r.ctrlEndRows)
                         .arg(r.peakCtrlEnd, 0, 'f', 1)
                         .arg(r.generation, 0, 'f', 2)
                         .arg(r.generationOutcome)
                         .arg(r.stallGeneration, 0, 'f', 3);
            out().flush();
        }
        delete console;
        module::libExit();
    } catch (const db::DbError &e) {
        QTextStream(stderr) << "bench-screens: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "bench-screens: " << e.what() << "\n";
        return 1;
    }

    const auto med = [&](double Round::*member) {
        std::vector<double> v;
        for (const Round &r : results)
            v.push_back(r.*member);
        return median(v);
    };
    const auto worst = [&](double Round::*member) {
        double w = 0;
        for (const Round &r : results)
            w = std::max(w, r.*member);
        return w;
    };
    const auto line = [&](const char *what, double Round::*member, const char *unit) {
        out() << QStringLiteral("  %1 %2 %3 (worst %4)\n")
                     .arg(QString::fromUtf8(what), -36)
                     .arg(med(member), 7, 'f', unit[0] == 's' ? 2 : 1)
                     .arg(QString::fromUtf8(unit))
                     .arg(worst(member), 0, 'f', unit[0] == 's' ? 2 : 1);
    };
    out() << "\nmedians over " << results.size() << " rounds:\n";
    line("detail opened and painted", &Round::detail, "s");
    line("product search painted", &Round::search, "s");
    line("list sorted by Descrição", &Round::sortDescription, "s");
    line("list sorted by Produto", &Round::sortCode, "s");
    line("history tab painted", &Round::history, "s");
    line("history read to its end", &Round::historyEnd, "s");
    line("product list whole and ordered", &Round::listWhole, "s");
    line("interface away at most, opening", &Round::stallOpen, "s");
    line("Ctrl+End to the oldest history row", &Round::ctrlEnd, "s");
    line("generation (March 2024)", &Round::generation, "s");
    line("interface away at most, generation", &Round::stallGeneration, "s");
    if (searchCompany != 0)
        line("search of every product painted", &Round::bigSearch, "s");
    line("resident memory before", &Round::rssBefore, "MB");
    line("peak, detail opened", &Round::peakOpen, "MB");
    line("peak, with its product search", &Round::peakSearch, "MB");
    line("peak, list sorted", &Round::peakSort, "MB");
    line("peak, history read to its end", &Round::peakHistory, "MB");
    line("peak, Ctrl+End in the history", &Round::peakCtrlEnd, "MB");
    line("resident memory, detail closed", &Round::rssAfter, "MB");
    if (searchCompany != 0) {
        line("peak, search of every product", &Round::peakBigSearch, "MB");
        line("resident memory, that detail closed", &Round::rssAfterBigSearch, "MB");
    }
    out() << QStringLiteral("  detail closed: %1 MB above before\n").arg(med(&Round::rssAfter) - med(&Round::rssBefore), 0, 'f', 1);
    return 0;
}
