#pragma once

// What the module asks of the process it runs in, where Windows and POSIX
// answer differently: its files, its account, its display, its memory, its
// core dumps and its standard streams.

#include "SystemError.h"

#include <QByteArray>
#include <QString>

namespace compat {

// The path of the program file of this process (the host's executable).
QString executablePath();

// The path of the library or program file that holds `address` (code of
// the module gives the module's own file).
QString binaryPathOf(const void *address);

// The running account, as the system knows it (the user id on POSIX, the
// user name on Windows): for what a run leaves as its own.
QString accountId();
// The name of the account `userId` (as EntryStatus::owner gives it), or
// its number when it has none.
QString accountName(quint32 userId);

// Whether windows can be shown: always in a Windows session (it has no
// DISPLAY variable); elsewhere when DISPLAY or WAYLAND_DISPLAY names one.
bool hasDisplay();

// Draws with the offscreen plug-in unless a plug-in is chosen already; call
// before the application object. On Windows that plug-in finds no font of
// its own (text would be drawn as nothing): it is given the system's font
// folder unless QT_QPA_FONTDIR names one.
void useOffscreenPlatform();

// Hands the memory the process has freed back to the system where the C
// library keeps it for itself: glibc keeps the freed small blocks of a
// screen that held many rows, the Microsoft C runtime its freed heap pages.
void releaseFreedMemory();

// No core dump of this process: it holds passwords in memory (Linux: not
// dumpable, RLIMIT_CORE 0; elsewhere nothing to do, since the module
// writes no dump of its own).
void disableCoreDumps();

// A write to a closed pipe fails with an error instead of ending the
// process (SIGPIPE on POSIX; Windows has no such signal).
void ignoreBrokenPipe();

// Writes all of `bytes` to standard output (1) or standard error (2), with
// no buffering in between. False with the system's reason.
bool writeStandardStream(int stream, const QByteArray &bytes, SystemError *error);

} // namespace compat
