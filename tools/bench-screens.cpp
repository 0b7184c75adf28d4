// Measures the integration screens at scale, on a running test ERP
// (scripts/bench-screens.sh sets one up and calls this):
//
//   bench-screens --settings FILE --company N [--search-company M] [--rounds N]
//
// Each round opens company N's detail from the console as "&Detalhes" does,
// and measures each step a user takes there, from the click or the key
// until what it shows is there and painted:
// - the detail painted with its first rows, and then its product list whole
//   and ordered by code;
// - the product search ("Adicionar") painted, and closed again;
// - a click on the product list's "Descrição" title sorted and painted, and
//   one on "Produto" back;
// - the history tab painted, then scrolled to its end (what reading every
//   row as the user scrolls costs), then read again and Ctrl+End pressed
//   until its oldest row is current;
// then closes the detail with "&Sair" and lets the event loop release it,
// and generates March 2024 for the company from the period selection
// (answering its boxes).
// With --search-company, it then opens company M's detail and its product
// search (a company without a product list is offered every product),
// presses Ctrl+End there, and closes both.
// For each step it prints its time, the longest time the interface thread
// did not run a timer that asks for every 5 ms (how long an Esc would have
// waited) and the process's peak resident memory during it (the kernel's
// high-water mark, reset as the step starts); and per round the resident
// memory before the click and once each detail is gone. Linux only
// (/proc/self). A measurement, not a test: it fails only when a step fails.
#include "data/U_Global_Library.h"
#include "db/BackgroundRead.h"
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
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w && w->isVisible() && !db::isWaitingForServer()) {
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

// One step of a round: how long it took (from the click or the key until
// what it shows is there and painted), the longest time the interface thread
// was away meanwhile (how long an Esc would have waited), and the process's
// peak resident memory during it.
struct Step
{
    QString name;
    double seconds = 0;
    double away = 0;
    double peak = 0;
};

struct Round
{
    std::vector<Step> steps;
    double rssBefore = 0, rssAfter = 0, rssAfterBigSearch = 0;
    int products = 0, historyRead = 0, ctrlEndRows = 0, bigSearchRead = 0;
    QString generationOutcome;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A step under way: its clock, its watchdog and its own peak (the kernel's
// high-water mark, reset as it starts).
class Measured
{
public:
    explicit Measured(const QString &name) : m_name(name)
    {
        resetPeak();
        m_clock.start();
        m_watchdog.emplace();
    }
    // Where the step is so far, under another name; the step goes on.
    Step lap(const QString &name, QWidget *painted)
    {
        Step s;
        s.name = name;
        s.seconds = painted != nullptr ? paintedAfter(painted, m_clock) : double(m_clock.nsecsElapsed()) / 1e9;
        s.away = m_watchdog->longest();
        s.peak = peak();
        return s;
    }
    Step done(QWidget *painted)
    {
        const Step s = lap(m_name, painted);
        m_watchdog.reset();
        return s;
    }

private:
    QString m_name;
    QElapsedTimer m_clock;
    std::optional<Watchdog> m_watchdog;
};

// Lets events run until `ready`.
void until(const std::function<bool()> &ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Round measure(TF_IntegracaoNeoGridVirivovo *console, int company, int searchCompany)
{
    Round r;
    selectCompany(console, company);
    compat::releaseFreedMemory();
    r.rssBefore = statusMegabytes("VmRSS");
    std::optional<Measured> opening;
    onModal<TF_IntegracaoNeoGridVirivovoDetalhe>([&](TF_IntegracaoNeoGridVirivovoDetalhe *d) {
        // The detail shows its first products and history rows; the rest
        // of the product list comes between the window's events, and is
        // ordered once whole.
        r.steps.push_back(opening->lap(QStringLiteral("detail painted with its first rows"), d));
        until([&] { return !d->Q_Produtos->canFetchMore() && d->cxGridDBTV->gridModel()->sortColumn() >= 0; });
        r.steps.push_back(opening->done(d));
        r.products = d->Q_Produtos->recordCount();

        std::optional<Measured> searching;
        onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
            r.steps.push_back(searching->done(s));
            s->B_Cancela->Click();
        });
        searching.emplace(QStringLiteral("product search painted (none left to offer)"));
        d->B_Adiciona->Click();
        settle();

        QHeaderView *titles = d->cxGridDBTV->horizontalHeader();
        Measured description(QStringLiteral("list sorted by Descrição"));
        clickTitle(titles, 1);
        r.steps.push_back(description.done(d));
        Measured code(QStringLiteral("list sorted by Produto"));
        clickTitle(titles, 0);
        r.steps.push_back(code.done(d));

        Measured tab(QStringLiteral("history tab painted"));
        d->PageControl1->setActivePage(d->TabSheet2);
        r.steps.push_back(tab.done(d));
        QAbstractItemModel *history = d->cxGridDBTableView1->model();
        QScrollBar *bar = d->cxGridDBTableView1->verticalScrollBar();
        Measured scrolled(QStringLiteral("history scrolled to its end"));
        do {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        } while (history->canFetchMore(QModelIndex()));
        r.steps.push_back(scrolled.done(d));
        r.historyRead = history->rowCount();

        // Ctrl+End from the newest row, the history read again; the memory
        // of the rows read before is handed back first, so that the peak is
        // this step's own.
        d->q_historico->close();
        settle();
        compat::releaseFreedMemory();
        d->q_historico->open();
        settle();
        d->cxGridDBTableView1->setFocus();
        Measured end(QStringLiteral("Ctrl+End to the oldest history row"));
        sendKey(d->cxGridDBTableView1, Qt::Key_End, Qt::ControlModifier);
        until([&] {
            return !d->q_historico->canFetchMore()
                && d->cxGridDBTableView1->currentIndex().row() == history->rowCount() - 1;
        });
        r.steps.push_back(end.done(d));
        r.ctrlEndRows = d->cxGridDBTableView1->currentIndex().row() + 1;
        d->B_Sair->Click();
    });
    opening.emplace(QStringLiteral("detail opened, its list whole and ordered"));
    console->btnAltera->Click();
    settle();
    r.rssAfter = statusMegabytes("VmRSS");

    // A generation of March 2024 (the month of the test ERP's invoices).
    {
        AnsweringDialogs answers;
        std::unique_ptr<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado> period(
            createForm<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>(*Global_Library));
        period->vCodigoEmpresa = company;
        onModal<TF_IntegracaoNeoGridVirivovoPeriodoSelecionado>([&](TF_IntegracaoNeoGridVirivovoPeriodoSelecionado *p) {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            Measured generation(QStringLiteral("generation of March 2024"));
            p->B_Sair->Click();
            r.steps.push_back(generation.done(nullptr));
        });
        period->ShowModal();
        r.generationOutcome = answers.last.section(QLatin1Char('\r'), 0, 0);
    }

    if (searchCompany != 0) {
        selectCompany(console, searchCompany);
        onModal<TF_IntegracaoNeoGridVirivovoDetalhe>([&](TF_IntegracaoNeoGridVirivovoDetalhe *d) {
            std::optional<Measured> searching;
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                r.steps.push_back(searching->done(s));
                r.bigSearchRead = s->query->recordCount();
                QTableView *grid = s->DBGrid1;
                grid->setFocus();
                Measured end(QStringLiteral("Ctrl+End in the search of every product"));
                sendKey(grid, Qt::Key_End, Qt::ControlModifier);
                until([&] {
                    return !s->query->canFetchMore() && grid->currentIndex().row() == grid->model()->rowCount() - 1;
                });
                r.steps.push_back(end.done(s));
                s->B_Cancela->Click();
            });
            searching.emplace(QStringLiteral("search of every product painted"));
            d->B_Adiciona->Click();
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
            out() << QStringLiteral("round %1: %2 products, %3 history rows scrolled to, %4 after Ctrl+End; "
                                    "generation: %5\n")
                         .arg(round + 1)
                         .arg(r.products)
                         .arg(r.historyRead)
                         .arg(r.ctrlEndRows)
                         .arg(r.generationOutcome);
            for (const Step &st : r.steps)
                out() << QStringLiteral("  %1 %2 s, away at most %3 s, peak %4 MB\n")
                             .arg(st.name, -44)
                             .arg(st.seconds, 6, 'f', 2)
                             .arg(st.away, 5, 'f', 3)
                             .arg(st.peak, 6, 'f', 1);
            out() << QStringLiteral("  memory MB: before %1, detail closed %2, search's detail closed %3\n")
                         .arg(r.rssBefore, 0, 'f', 1)
                         .arg(r.rssAfter, 0, 'f', 1)
                         .arg(r.rssAfterBigSearch, 0, 'f', 1);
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

    // Medians over the rounds, worst in brackets.
    out() << "\nmedians over " << results.size() << " rounds (worst in brackets):\n";
    out() << QStringLiteral("  %1 %2 %3 %4\n")
                 .arg(QStringLiteral("step"), -44)
                 .arg(QStringLiteral("seconds"), 15)
                 .arg(QStringLiteral("away at most s"), 17)
                 .arg(QStringLiteral("peak MB"), 17);
    double worstAway = 0, worstPeak = 0;
    for (size_t i = 0; i < results.front().steps.size(); ++i) {
        std::vector<double> seconds, away, peaks;
        for (const Round &r : results) {
            seconds.push_back(r.steps.at(i).seconds);
            away.push_back(r.steps.at(i).away);
            peaks.push_back(r.steps.at(i).peak);
        }
        const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
        worstAway = std::max(worstAway, worst(away));
        worstPeak = std::max(worstPeak, worst(peaks));
        out() << QStringLiteral("  %1 %2 (%3) %4 (%5) %6 (%7)\n")
                     .arg(results.front().steps.at(i).name, -44)
                     .arg(median(seconds), 7, 'f', 2)
                     .arg(worst(seconds), 5, 'f', 2)
                     .arg(median(away), 7, 'f', 3)
                     .arg(worst(away), 5, 'f', 3)
                     .arg(median(peaks), 7, 'f', 1)
                     .arg(worst(peaks), 5, 'f', 1);
    }
    std::vector<double> before, after, afterSearch;
    for (const Round &r : results) {
        before.push_back(r.rssBefore);
        after.push_back(r.rssAfter - r.rssBefore);
        afterSearch.push_back(r.rssAfterBigSearch - r.rssBefore);
    }
    out() << QStringLiteral("  resident memory before the click            %1 MB\n").arg(median(before), 7, 'f', 1);
    out() << QStringLiteral("  after the detail closed                     %1 MB above before\n")
                 .arg(median(after), 7, 'f', 1);
    if (searchCompany != 0)
        out() << QStringLiteral("  after the search's detail closed            %1 MB above before\n")
                     .arg(median(afterSearch), 7, 'f', 1);
    out() << QStringLiteral("  worst of every step: away %1 s (goal under 0.2 s), peak %2 MB (goal under 150 MB)\n")
                 .arg(worstAway, 0, 'f', 3)
                 .arg(worstPeak, 0, 'f', 1);
    return 0;
}
