#include "ModuleLifecycle.h"

#include "ConsoleEntry.h"
#include "SettingsText.h"

#include "data/U_Global_Library.h"
#include "forms/ModuleSearchDialogs.h"
#include "widgets/KeyDispatch.h"
#include "db/Connection.h"
#include "db/FormatSettings.h"

#include <QApplication>

namespace module {

namespace {

// The module's own application object, when the host process had none.
QApplication *g_ownApplication = nullptr;

QObject *applicationObject() { return QCoreApplication::instance(); }

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Without a display the windowing plug-in would abort the host process.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "neogrid_virivovo";
    static char *argv[] = {arg0, nullptr};
    g_ownApplication = new QApplication(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
}

} // namespace

void load()
{
    ensureApplication();
    db::FormatSettings::current() = db::FormatSettings::fromSystemLocale();
    if (!Global_Library) {
        Global_Library = new TGlobal_Library(applicationObject());
        // The search dialogs bind their statements to the library's
        // connection while they are created. A host that runs Qt without
        // widgets gets no windows from the module.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            CreateModuleSearchDialogs();
    }
    db::FormatSettings::current().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void ensureLoaded()
{
    if (!Global_Library)
        load();
}

void libExit()
{
    ReleaseModuleSearchDialogs();
    TGlobal_Library *lib = Global_Library;
    Global_Library = nullptr;
    delete lib;
}

void unload()
{
    releaseModelessConsoles();
    libExit();
    ui::removeKeyDispatch();
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

void dbSync(const QString &settingsText)
{
    ensureApplication();
    ensureLoaded();
    const SettingsText settings = SettingsText::parse(settingsText);
    db::Connection *c = Global_Library->DBXConnection;
    c->setDatabase(settings.value(QStringLiteral("SERVER NAME")));
    c->setUserName(settings.value(QStringLiteral("USER NAME")));
    c->setPassword(settings.value(QStringLiteral("PASSWORD")));
    const QString company = settings.value(QStringLiteral("DEFAULT COMPANY"));
    if (company.isEmpty())
        c->removeParam(QStringLiteral("DEFAULT COMPANY"));
    else
        c->setParam(QStringLiteral("DEFAULT COMPANY"), company);
    c->open();
}

void setEmpresa(double codigoEmpresa)
{
    if (!Global_Library)
        throw std::runtime_error("O módulo não está carregado.");
    Global_Library->SetEmpresa(codigoEmpresa);
}

} // namespace module
