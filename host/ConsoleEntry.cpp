#include "ConsoleEntry.h"

#include "data/DatabaseRoutines.h"
#include "data/U_Global_Library.h"
#include "integration/U_IntegracaoNeoGridVirivovo.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <stdexcept>

namespace {

// Consoles shown without waiting, released when the module is unloaded.
QList<QPointer<TF_IntegracaoNeoGridVirivovo>> &modelessConsoles()
{
    static QList<QPointer<TF_IntegracaoNeoGridVirivovo>> consoles;
    return consoles;
}

// Three hours, the tolerance between the two clocks in either direction.
constexpr qint64 ClockToleranceSeconds = 3 * 60 * 60;

} // namespace

void Ex_F_IntegracaoNeoGridVirivovo_Impl(bool modal)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("O console precisa de uma aplicação com janelas (QApplication).");
    if (!Global_Library)
        throw std::runtime_error("O módulo não está carregado.");
    // The ERP stays open all day: a session the server ended meanwhile is
    // replaced before the console reads anything.
    Global_Library->CheckSession();
    auto *console = createForm<TF_IntegracaoNeoGridVirivovo>(*Global_Library);
    F_IntegracaoNeoGridVirivovo = console;
    QDateTime server;
    try {
        server = DataHoraServidor(*Global_Library->DBXConnection);
    } catch (...) {
        delete console;
        throw;
    }
    // Both clocks in whole seconds: the server's carries no fraction.
    QDateTime local = QDateTime::currentDateTime();
    local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));

    if (!modal) {
        // Shown without waiting; it lives until the module is unloaded.
        modelessConsoles().append(console);
        console->Show();
        return;
    }
    struct Release
    {
        TF_IntegracaoNeoGridVirivovo *form;
        ~Release() { delete form; }
    } release{console};
    const qint64 ahead = local.secsTo(server);
    if (ahead > ClockToleranceSeconds || ahead < -ClockToleranceSeconds) {
        ui::MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                       ui::MsgType::Warning, ui::Buttons::Ok);
        return;
    }
    console->ShowModal();
}

void releaseModelessConsoles()
{
    for (const QPointer<TF_IntegracaoNeoGridVirivovo> &console : modelessConsoles())
        delete console.data();
    modelessConsoles().clear();
}

int processModuleEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
    int visible = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            ++visible;
    return visible;
}
