#pragma once

// The entries the ERP host calls. On 32-bit x86 the host passes DBSyncXE's
// and Ex_F_IntegracaoNeoGridVirivovo's arguments in registers (EAX, EDX,
// ECX: GCC's regparm(3)) and SetEmpresa's double on the stack, removed by
// the callee (stdcall). On 64-bit targets there is one convention.
//
// No exception leaves an entry: a call that fails returns normally and
// NeoGridLastError() gives its message (UTF-8) until the next entry call;
// after a call that succeeded it gives an empty text.

#if defined(__i386__)
#define NEOGRID_REGISTER __attribute__((regparm(3)))
#define NEOGRID_STDCALL __attribute__((stdcall))
#else
#define NEOGRID_REGISTER
#define NEOGRID_STDCALL
#endif

#define NEOGRID_EXPORT __attribute__((visibility("default")))

extern "C" {
NEOGRID_EXPORT void NEOGRID_REGISTER DBSyncXE(void *reserved1, void *reserved2, const char *settings);
NEOGRID_EXPORT void NEOGRID_STDCALL SetEmpresa(double codigoEmpresa);
NEOGRID_EXPORT void NEOGRID_REGISTER Ex_F_IntegracaoNeoGridVirivovo(void *reserved, unsigned char modal);
NEOGRID_EXPORT void LibExit(void);
NEOGRID_EXPORT const char *NeoGridLastError(void);
// For a host that runs no Qt event loop of its own (the ERP host on Windows
// pumps the thread's messages itself): runs the module's windows for about
// `milliseconds` and returns how many of them are still visible.
NEOGRID_EXPORT int NeoGridProcessEvents(int milliseconds);
}
