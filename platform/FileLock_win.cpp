#include "FileLock.h"
#include "Files_p.h"
#include "Files_win.h"

namespace compat {

namespace {

// Locks a byte far past any content, so that the holder's description
// stays readable: Windows' locks keep others from reading the bytes they
// cover.
constexpr DWORD LockOffsetHigh = 0x7FFF;

} // namespace

LockResult tryLock(const Handle &file, SystemError *error)
{
    OVERLAPPED where = {};
    where.OffsetHigh = LockOffsetHigh;
    if (LockFileEx(nativeOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return LockResult::Taken;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return LockResult::Busy;
    *error = SystemError(int(code));
    return LockResult::Failed;
}

Handle openLockFileAt(const Handle &folder, const QString &name, SystemError *error, bool *again)
{
    const QString path = childPath(folder, name);
    // With the right to delete it and delete sharing: its holder removes it
    // at the end through its handle (removeOpenFileAt).
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = openNoFollow(path, GENERIC_READ | GENERIC_WRITE | DELETE, share, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = openNoFollow(path, GENERIC_READ, share, OPEN_EXISTING);
    // A file being removed refuses every open, as denied access, until its
    // last handle is closed.
    const DWORD code = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    *again = code == ERROR_ACCESS_DENIED || code == ERROR_DELETE_PENDING;
    SetLastError(code);
    return keepIfKind(h, path, EntryStatus::Kind::File, notRegularFile, error);
}

bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, SystemError *error)
{
    if (statusOf(file).identity != statusAt(folder, name).identity) {
        *error = SystemError(0, QStringLiteral("o nome já não é deste arquivo"));
        return false;
    }
    FILE_DISPOSITION_INFO info = {};
    info.DeleteFile = TRUE;
    if (SetFileInformationByHandle(nativeOf(file), FileDispositionInfo, &info, sizeof info))
        return true;
    *error = SystemError::last();
    return false;
}
} // namespace compat
