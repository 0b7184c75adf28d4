#pragma once

// What the sources of the file layer share inside the platform layer; each
// system's source defines its own part.

#include "Files.h"

namespace compat {

// A name of an open folder, for messages and (on Windows) to reach it.
QString childPath(const Handle &folder, const QString &name);

// Why an entry opened as a file is refused: it is a folder, a device, a
// pipe...
SystemError notRegularFile(const QString &path);

// Reads what comes next of an open file, at most `size` bytes: their
// count, 0 at its end, -1 with the reason. Defined by each system.
qint64 readSome(const Handle &file, char *data, qint64 size, SystemError *error);

// A copy is readable by no one its original kept out: only the permission
// bits both have (POSIX; on Windows a copy takes the folder's access
// rules). Defined by each system.
void restrictModeLike(const Handle &copy, const Handle &original);

} // namespace compat
