#pragma once

// What the exported entries do, behind their calling conventions
// (ModuleEntries.cpp). Every function here catches what it raises and keeps
// the message for lastError(); none throws.
//
// The module-wide objects are created by the first entry call, not when the
// library is loaded: on Windows the loader runs a library's start-up code
// under its own lock, where creating windows or an application object is
// unsafe. LibExit releases them again, with the application object, before
// the host unloads the library.
namespace entries {

void dbSync(const char *settings);
void setEmpresa(double codigoEmpresa);
void openConsole(bool modal);
void libExit();
// The message of the last entry call (UTF-8), empty after a success.
const char *lastError();
int processEvents(int milliseconds);

} // namespace entries
