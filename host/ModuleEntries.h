#pragma once

// The entries the ERP host calls, with the host's calling conventions. On
// 32-bit x86 the host passes DBSyncXE's and Ex_F_IntegracaoNeoGridVirivovo's
// arguments in registers (EAX, EDX, ECX: Delphi's register convention, GCC's
// regparm(3)) and SetEmpresa's double on the stack, removed by the callee
// (stdcall). On 64-bit targets there is one convention.
//
// The library exports exactly these six names, undecorated: the list is
// neogrid_virivovo.def on Windows and neogrid_virivovo.map elsewhere.
//
// No exception leaves an entry: a call that fails returns normally and
// NeoGridLastError() gives its message (UTF-8) until the next entry call;
// after a call that succeeded it gives an empty text.
//
// This header and ModuleEntries.cpp use no Qt, so that the entries can be
// compiled and their exports checked for a target without a Qt kit.

#if defined(_MSC_VER) && defined(_M_IX86)
// MSVC has no convention that takes three arguments in EAX, EDX and ECX:
// ModuleEntries.cpp gives the two register entries small assembler thunks.
#define NEOGRID_REGISTER_THUNKS 1
#define NEOGRID_STDCALL __stdcall
#define NEOGRID_PLAIN
#elif defined(__i386__)
// The host keeps its stack aligned to 4 bytes only, while GCC's code inside
// counts on 16: every entry realigns it.
#define NEOGRID_PLAIN __attribute__((force_align_arg_pointer))
#define NEOGRID_REGISTER __attribute__((regparm(3))) NEOGRID_PLAIN
#define NEOGRID_STDCALL __attribute__((stdcall)) NEOGRID_PLAIN
#else
#define NEOGRID_PLAIN
#define NEOGRID_REGISTER
#define NEOGRID_STDCALL
#endif

extern "C" {
#ifdef NEOGRID_REGISTER_THUNKS
void DBSyncXE(void);
void Ex_F_IntegracaoNeoGridVirivovo(void);
#else
void NEOGRID_REGISTER DBSyncXE(void *reserved1, void *reserved2, const char *settings);
void NEOGRID_REGISTER Ex_F_IntegracaoNeoGridVirivovo(void *reserved, unsigned char modal);
#endif
void NEOGRID_STDCALL SetEmpresa(double codigoEmpresa);
NEOGRID_PLAIN void LibExit(void);
NEOGRID_PLAIN const char *NeoGridLastError(void);
// For a host that runs no Qt event loop of its own: runs the module's windows
// for about `milliseconds` and returns how many of them are still visible.
NEOGRID_PLAIN int NeoGridProcessEvents(int milliseconds);
}
