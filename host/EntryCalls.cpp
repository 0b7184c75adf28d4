#include "EntryCalls.h"

#include "ConsoleEntry.h"
#include "ModuleLifecycle.h"
#include "SettingsText.h"

#include "Failure.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cfenv>
#include <exception>

namespace entries {

namespace {

QByteArray &lastErrorText()
{
    static QByteArray text;
    return text;
}

// The host's floating-point settings, put aside for the length of a call.
// A Pascal host unmasks the overflow, division and invalid-operation
// exceptions, while C++ and Qt code counts on IEEE results (an infinity, a
// NaN) and would die of a floating-point signal instead.
class HostFloatingPoint
{
public:
    HostFloatingPoint() { std::feholdexcept(&m_host); }
    ~HostFloatingPoint() { std::fesetenv(&m_host); }
    HostFloatingPoint(const HostFloatingPoint &) = delete;
    HostFloatingPoint &operator=(const HostFloatingPoint &) = delete;

private:
    std::fenv_t m_host;
};

// Runs one entry: an error ends the call and is kept for the host.
template<typename F>
void guarded(F &&body)
{
    HostFloatingPoint fp;
    lastErrorText().clear();
    try {
        body();
    } catch (const compat::Failure &e) {
        lastErrorText() = e.message().toUtf8();
    } catch (const std::exception &e) {
        lastErrorText() = QByteArray(e.what());
    } catch (...) {
        lastErrorText() = QByteArrayLiteral("Erro desconhecido no módulo NeoGrid/Virivovo.");
    }
}

} // namespace

void dbSync(const char *settings)
{
    guarded([settings] {
        module::ensureLoaded();
        module::dbSync(SettingsText::fromHost(settings));
    });
}

void setEmpresa(double codigoEmpresa)
{
    guarded([codigoEmpresa] {
        module::ensureLoaded();
        module::setEmpresa(codigoEmpresa);
    });
}

void openConsole(bool modal)
{
    guarded([modal] {
        module::ensureLoaded();
        Ex_F_IntegracaoNeoGridVirivovo_Impl(modal);
    });
}

void libExit()
{
    guarded([] { module::unload(); });
}

const char *lastError()
{
    return lastErrorText().constData();
}

int processEvents(int milliseconds)
{
    int visible = 0;
    guarded([&] {
        if (QCoreApplication::instance())
            visible = processModuleEvents(milliseconds);
    });
    return visible;
}

} // namespace entries
