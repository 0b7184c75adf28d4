#pragma once

// Creates the module-wide search dialogs, F_PesquisaGlobal7 then
// F_PesquisaGlobalXE, on Global_Library's connection (load, after
// Global_Library), and releases them in the reverse order (LibExit, before
// Global_Library), clearing each reference before its object goes.
void CreateModuleSearchDialogs();
void ReleaseModuleSearchDialogs();
