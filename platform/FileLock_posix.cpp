#include "FileLock.h"
#include "Files_p.h"
#include "Files_posix.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace compat {

LockResult tryLock(const Handle &file, SystemError *error)
{
    while (::flock(fdOf(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockResult::Busy;
        *error = SystemError::last();
        return LockResult::Failed;
    }
    return LockResult::Taken;
}

Handle openLockFileAt(const Handle &folder, const QString &name, SystemError *error, bool *again)
{
    *again = false;
    const QString path = childPath(folder, name);
    const QByteArray n = encoded(name);
    // Non-blocking: a pipe planted at the name must not hang the run.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(fdOf(folder), n.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
    if (fd >= 0) {
        // Whatever the umask: every account that runs the export opens it.
        ::fchmod(fd, 0666);
    } else if (errno == EEXIST) {
        fd = ::openat(fdOf(folder), n.constData(), O_RDWR | flags);
        if (fd < 0 && errno == EACCES) // another account's, kept from others' writes: the lock needs none
            fd = ::openat(fdOf(folder), n.constData(), O_RDONLY | flags);
    }
    return keepIfFile(fd, path, notRegularFile, error);
}

bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, SystemError *error)
{
    if (statusOf(file).identity != statusAt(folder, name).identity) {
        *error = SystemError(0, QStringLiteral("o nome já não é deste arquivo"));
        return false;
    }
    return removeFileAt(folder, name, error);
}
} // namespace compat
