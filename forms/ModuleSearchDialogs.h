#pragma once

namespace db { class Connection; }

// Creates the module-wide search dialogs, F_PesquisaGlobal7 then
// F_PesquisaGlobalXE, on the given connection (at load: the library
// object's), and releases them in the reverse order (LibExit, before the
// library object), clearing each reference before its object goes.
void CreateModuleSearchDialogs(db::Connection &connection);
void ReleaseModuleSearchDialogs();
