#pragma once

// What the Windows sources of the file layer share: handles and paths as
// the file calls take them.

#include "Files.h"

#include <string>

#include <windows.h>

namespace compat {

inline HANDLE nativeOf(const Handle &h)
{
    return reinterpret_cast<HANDLE>(h.native());
}

// A path as the file calls take it. Plain paths stop at MAX_PATH (260
// characters; 248 for a folder to be made) unless the machine enables long
// paths: a longer absolute path takes the \\?\ form, which has no such
// limit and is taken as it stands, so it is cleaned first.
std::wstring wide(const QString &path);

// Opens a name without following a reparse point at it; folders open only
// with backup semantics. Without delete sharing, what is open cannot be
// renamed or replaced until it is closed.
HANDLE openNoFollow(const QString &path, DWORD access, DWORD share, DWORD disposition, DWORD extraFlags = 0);

// The handle CreateFileW gave for `path`, kept when it is open on an entry
// of the kind; otherwise none, and `error` says why: the system's error
// (read first, before any other call), or `notKind`'s.
Handle keepIfKind(HANDLE h, const QString &path, EntryStatus::Kind kind, SystemError (*notKind)(const QString &),
                  SystemError *error);

} // namespace compat
