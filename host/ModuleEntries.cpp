#include "ModuleEntries.h"

#include "EntryCalls.h"

// The exported entries only adapt the host's calling conventions; what each
// one does is in EntryCalls.cpp.

#ifdef NEOGRID_REGISTER_THUNKS

namespace {

void __cdecl dbSyncXE(void *, void *, const char *settings)
{
    entries::dbSync(settings);
}

void __cdecl exConsole(void *, unsigned char modal)
{
    entries::openConsole(modal != 0);
}

} // namespace

// The register arguments go onto the stack for an ordinary call. EAX, ECX
// and EDX are free for the callee in the host's convention, as in cdecl;
// nothing was passed on the stack, so a plain return.
extern "C" __declspec(naked) void DBSyncXE(void)
{
    __asm {
        push ecx
        push edx
        push eax
        call dbSyncXE
        add esp, 12
        ret
    }
}

extern "C" __declspec(naked) void Ex_F_IntegracaoNeoGridVirivovo(void)
{
    __asm {
        push edx
        push eax
        call exConsole
        add esp, 8
        ret
    }
}

#else

extern "C" void NEOGRID_REGISTER DBSyncXE(void *, void *, const char *settings)
{
    entries::dbSync(settings);
}

extern "C" void NEOGRID_REGISTER Ex_F_IntegracaoNeoGridVirivovo(void *, unsigned char modal)
{
    entries::openConsole(modal != 0);
}

#endif

extern "C" void NEOGRID_STDCALL SetEmpresa(double codigoEmpresa)
{
    entries::setEmpresa(codigoEmpresa);
}

extern "C" NEOGRID_PLAIN void LibExit(void)
{
    entries::libExit();
}

extern "C" NEOGRID_PLAIN const char *NeoGridLastError(void)
{
    return entries::lastError();
}

extern "C" NEOGRID_PLAIN int NeoGridProcessEvents(int milliseconds)
{
    return entries::processEvents(milliseconds);
}
