#pragma once

// The operating system's lock on an open file: released by the system when
// the process ends, however it ends and whatever account or namespace it
// ran in (flock on POSIX, LockFileEx on Windows).

#include "Files.h"

namespace compat {

enum class LockResult { Taken, Busy, Failed };
LockResult tryLock(const Handle &file, SystemError *error);

// Opens (creating it when missing) the lock file `name` of `folder` so
// that every account may open it: read and write where the account may,
// read only otherwise (enough for the lock). A link, a folder, a pipe or
// a device at that name is refused. `again` tells a refusal that passes
// once the file's last holder has closed it: on Windows a lock file being
// removed (removeOpenFileAt) cannot be opened until then.
Handle openLockFileAt(const Handle &folder, const QString &name, SystemError *error, bool *again);

// Removes the name `name` of `folder` while `file` holds it open, when the
// name still refers to that file: a lock file removed by its holder, so
// that a run waiting on it finds its name gone and makes a new one instead
// of locking a file that no longer has a name. On Windows the file goes
// when its last handle is closed (it was opened with delete sharing by
// openLockFileAt). False with the reason (a sticky folder keeps another
// account's file from this one).
bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, SystemError *error);

} // namespace compat
