#pragma once

// What the POSIX sources of the file layer share: descriptors and names as
// the *at calls take them.

#include "Files.h"

#include <QFile>

namespace compat {

inline int fdOf(const Handle &h)
{
    return int(h.native());
}

inline QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// Writes all of `bytes` to a descriptor, as writeAll does.
bool writeAllTo(int fd, const QByteArray &bytes, SystemError *error);

// The descriptor an open gave for `path`, kept when it is open on a
// regular file; otherwise none, and `error` says why: the open's errno
// (read first, before any other call), or `notFile`'s.
Handle keepIfFile(int fd, const QString &path, SystemError (*notFile)(const QString &), SystemError *error);

} // namespace compat
