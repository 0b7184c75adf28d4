#pragma once

#include <QString>

// What the module does at load, in the entries and at release, callable
// from C++ (the exported C entries of the shared module wrap these, and the
// command-line tools and tests call them directly).
namespace module {

// Load: the application object (when the process has none), Global_Library,
// the module-wide search dialogs, the short date format.
void load();
// Release of everything load() created, in reverse order (LibExit).
void libExit();
// Unload: the application object created by load(), if any.
void unload();

// DBSyncXE with the host's settings text; throws on failure.
void dbSync(const QString &settingsText);
// SetEmpresa; throws on failure.
void setEmpresa(double codigoEmpresa);

} // namespace module
