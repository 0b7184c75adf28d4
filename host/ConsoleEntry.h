#pragma once

// Opens the integration console. Modal: only when the server clock is within
// three hours of the workstation's; the call returns when the console closes
// and the console is released. Not modal: shown at once without a check.
void Ex_F_IntegracaoNeoGridVirivovo_Impl(bool modal);

// Releases the consoles shown without waiting (the module is unloaded).
void releaseModelessConsoles();

// Runs the module's windows for a host without a Qt event loop of its own:
// processes events for about `milliseconds` and returns how many of the
// module's windows are still visible.
int processModuleEvents(int milliseconds);
