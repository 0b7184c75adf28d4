// Stands in for the module behind its exported entries (host/EntryCalls.h),
// so that the entries' file can be built for Windows without a Qt kit and
// its exports checked (scripts/check-windows-entries.sh).
#include "host/EntryCalls.h"

namespace entries {

void dbSync(const char *) {}
void setEmpresa(double) {}
void openConsole(bool) {}
void libExit() {}
const char *lastError() { return ""; }
int processEvents(int) { return 0; }

} // namespace entries

// MSVC's C library defines this when a program uses floating point; the
// check links without one.
#if defined(_MSC_VER)
extern "C" int _fltused = 0;
#endif
