#include "ModuleEntries.h"

#include "ConsoleEntry.h"
#include "ModuleLifecycle.h"
#include "SettingsText.h"

#include "db/DbError.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace {

QByteArray g_lastError;

// Runs one entry: an error ends the call and is kept for the host.
template<typename F>
void guarded(F &&body)
{
    g_lastError.clear();
    try {
        body();
    } catch (const db::DbError &e) {
        g_lastError = e.message().toUtf8();
    } catch (const db::IoError &e) {
        g_lastError = e.message().toUtf8();
    } catch (const std::exception &e) {
        g_lastError = QByteArray(e.what());
    } catch (...) {
        g_lastError = QByteArrayLiteral("Erro desconhecido no módulo NeoGrid/Virivovo.");
    }
}

__attribute__((constructor)) void onLibraryLoad()
{
    guarded([] { module::load(); });
}

__attribute__((destructor)) void onLibraryUnload()
{
    try {
        module::unload();
    } catch (...) {
    }
}

} // namespace

extern "C" {

void DBSyncXE(void *, void *, const char *settings)
{
    guarded([settings] { module::dbSync(SettingsText::fromHost(settings)); });
}

void SetEmpresa(double codigoEmpresa)
{
    guarded([codigoEmpresa] { module::setEmpresa(codigoEmpresa); });
}

void Ex_F_IntegracaoNeoGridVirivovo(void *, unsigned char modal)
{
    guarded([modal] { Ex_F_IntegracaoNeoGridVirivovo_Impl(modal != 0); });
}

void LibExit(void)
{
    guarded([] { module::libExit(); });
}

const char *NeoGridLastError(void)
{
    return g_lastError.constData();
}

int NeoGridProcessEvents(int milliseconds)
{
    int visible = 0;
    guarded([&] { visible = processModuleEvents(milliseconds); });
    return visible;
}

}
