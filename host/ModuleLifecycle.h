#pragma once

#include <QString>

// What the module does at load, in the entries and at release, callable
// from C++ (the exported C entries of the shared module wrap these, and the
// command-line tools and tests call them directly).
namespace module {

// Load: the application object (when the process has none), Global_Library,
// the module-wide search dialogs, the short date format. The library runs it
// on the first entry call (ensureLoaded); programs that link the module in
// call it themselves.
void load();
// load(), unless the module-wide objects exist.
void ensureLoaded();
// Release of the module-wide objects load() created, in reverse order: the
// search dialogs, then Global_Library.
void libExit();
// The exported LibExit, before the host unloads the library: the consoles
// shown without waiting, libExit(), then what the toolkit needs released:
// the key handling and the application object created by load(), if any.
void unload();

// DBSyncXE with the host's settings text; throws on failure.
void dbSync(const QString &settingsText);
// SetEmpresa; throws on failure.
void setEmpresa(double codigoEmpresa);

} // namespace module
