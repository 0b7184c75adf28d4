#include "ModuleLifecycle.h"

#include "ConsoleEntry.h"
#include "ModuleCore.h"

#include "data/DeploymentSettings.h"
#include "data/U_Global_Library.h"
#include "db/BackgroundRead.h"
#include "forms/ModuleSearchDialogs.h"
#include "widgets/KeyDispatch.h"
#include "widgets/Language.h"

#include "Process.h"

#include <QApplication>

namespace module {

namespace {

// The module's own application object, when the host process had none.
QApplication *g_ownApplication = nullptr;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Without a display the windowing plug-in would abort the host process.
    if (!compat::hasDisplay())
        compat::useOffscreenPlatform();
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
    // Qt's own texts in Brazilian Portuguese: shipped beside the module, or
    // where Qt keeps its translations.
    ui::installQtTranslations({DeploymentSettings::moduleFolder(), ui::qtTranslationsFolder()});
    const bool first = !Global_Library;
    core::load();
    // The search dialogs bind their statements to the library's connection
    // while they are created. A host that runs Qt without widgets gets no
    // windows from the module.
    if (first && qobject_cast<QApplication *>(QCoreApplication::instance()))
        CreateModuleSearchDialogs(*Global_Library->DBXConnection);
}

void ensureLoaded()
{
    if (!Global_Library)
        load();
}

void libExit()
{
    ReleaseModuleSearchDialogs();
    // A read a screen no longer wanted may still be ending on its thread.
    db::BackgroundRead::waitForAll();
    core::release();
}

void unload()
{
    releaseModelessConsoles();
    libExit();
    ui::removeKeyDispatch();
    ui::removeQtTranslations();
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

void dbSync(const QString &settingsText)
{
    ensureApplication();
    ensureLoaded();
    core::connect(settingsText);
}

void setEmpresa(double codigoEmpresa)
{
    if (!Global_Library)
        throw std::runtime_error("O módulo não está carregado.");
    Global_Library->SetEmpresa(codigoEmpresa);
}

} // namespace module
