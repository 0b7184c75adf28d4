#include "Files_p.h"
#include "Files_posix.h"
#include "Process.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif

namespace compat {

namespace {

EntryStatus statusFrom(const struct stat &st)
{
    EntryStatus status;
    if (S_ISREG(st.st_mode))
        status.kind = EntryStatus::Kind::File;
    else if (S_ISDIR(st.st_mode))
        status.kind = EntryStatus::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        status.kind = EntryStatus::Kind::Link;
    else
        status.kind = EntryStatus::Kind::Other;
    status.identity.valid = true;
    status.identity.device = quint64(st.st_dev);
    status.identity.file = quint64(st.st_ino);
    status.size = qint64(st.st_size);
    status.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    status.ownedByMe = st.st_uid == ::geteuid();
    status.owner = quint32(st.st_uid);
    status.privateToMe = (st.st_mode & 077) == 0;
    return status;
}

EntryStatus statusFailed(int code)
{
    EntryStatus status;
    if (code != ENOENT && code != ENOTDIR) {
        status.kind = EntryStatus::Kind::Unknown;
        status.error = SystemError(code);
    }
    return status;
}

// The running account is a member of the group (its own, or one of its
// supplementary groups).
bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(size_t(n), 0);
    const int m = ::getgroups(n, groups.data());
    return m > 0 && std::find(groups.begin(), groups.begin() + m, group) != groups.begin() + m;
}

// The effective capability to act on files of other owners (CAP_FOWNER),
// which a sticky folder's rule yields to.
bool mayActAsOwner()
{
#if defined(__linux__)
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
#else
    return ::geteuid() == 0;
#endif
}

#if defined(__linux__)
// The inode flags (chattr) of an open file; none where they cannot be read.
int inodeFlags(int fd)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return 0;
    return flags;
}
#endif

} // namespace

Handle keepIfFile(int fd, const QString &path, SystemError (*notFile)(const QString &), SystemError *error)
{
    if (fd < 0) {
        *error = SystemError::last();
        return {};
    }
    Handle file(fd, path);
    if (statusOf(file).kind != EntryStatus::Kind::File) {
        *error = notFile(path);
        return {};
    }
    return file;
}

FileIdentity fileIdentity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileIdentity id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.file = quint64(st.st_ino);
    return id;
}

void Handle::close()
{
    if (m_native != -1)
        ::close(int(m_native));
    m_native = -1;
}

Handle openFolder(const QString &path, SystemError *error)
{
    const QString absolute = QDir(path.isEmpty() ? QStringLiteral(".") : path).absolutePath();
    const int fd = ::open(encoded(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemError::last();
        return {};
    }
    return Handle(fd, absolute);
}

Handle openFolderAt(const Handle &folder, const QString &name, SystemError *error)
{
    const int fd = ::openat(fdOf(folder), encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemError::last();
        return {};
    }
    return Handle(fd, childPath(folder, name));
}

bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, SystemError *error)
{
    *exists = false;
    if (::mkdirat(fdOf(folder), encoded(name).constData(), 0700) == 0)
        return true;
    *exists = errno == EEXIST;
    *error = SystemError::last();
    return false;
}

Handle createFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    const int fd = ::openat(fdOf(folder), encoded(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = SystemError::last();
        return {};
    }
    return Handle(fd, childPath(folder, name));
}

Handle openFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    const QString path = childPath(folder, name);
    // Non-blocking: a pipe planted at the name must not hang the run.
    const int fd = ::openat(fdOf(folder), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return keepIfFile(fd, path, [](const QString &) { return SystemError(EINVAL); }, error);
}

EntryStatus statusAt(const Handle &folder, const QString &name)
{
    struct stat st;
    if (::fstatat(fdOf(folder), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return statusFailed(errno);
    return statusFrom(st);
}

EntryStatus statusOf(const Handle &handle)
{
    struct stat st;
    if (::fstat(fdOf(handle), &st) != 0)
        return statusFailed(errno);
    return statusFrom(st);
}

EntryStatus statusOfPath(const QString &path)
{
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return statusFailed(errno);
    return statusFrom(st);
}

QStringList entriesOf(const Handle &folder)
{
    QStringList names;
    // The listing gets a descriptor of its own: closedir closes it.
    const int fd = ::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool writeAllTo(int fd, const QByteArray &bytes, SystemError *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write is followed by the one that tells why.
            *error = SystemError(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

bool writeAll(const Handle &file, const QByteArray &bytes, SystemError *error)
{
    return writeAllTo(fdOf(file), bytes, error);
}

bool syncHandle(const Handle &file, SystemError *error)
{
    if (::fsync(fdOf(file)) == 0)
        return true;
    *error = SystemError::last();
    return false;
}

void syncFolder(const Handle &folder)
{
    // Durability only: a folder that cannot be synced leaves the renames
    // done, as every other program's.
    ::fsync(fdOf(folder));
}

void takeModeAndGroup(const Handle &newFile, const Handle &folder, const QString &oldName)
{
    struct stat old;
    if (::fstatat(fdOf(folder), encoded(oldName).constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)
        || old.st_uid != ::geteuid())
        return;
    struct stat now;
    if (::fstat(fdOf(newFile), &now) == 0 && now.st_gid != old.st_gid && inGroup(old.st_gid))
        (void)::fchown(fdOf(newFile), uid_t(-1), old.st_gid);
    // After the group, which may clear bits; never a set-id or sticky bit.
    ::fchmod(fdOf(newFile), old.st_mode & 0777);
}

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, SystemError *error)
{
    if (::renameat(fdOf(from), encoded(fromName).constData(), fdOf(to), encoded(toName).constData()) == 0)
        return true;
    *error = SystemError::last();
    return false;
}

ReplaceRefusal replaceRefusal(const Handle &folder, const QString &name)
{
    struct stat st;
    if (::fstatat(fdOf(folder), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return {SystemError::last().text(), QStringLiteral("verifique a pasta e gere de novo")};
    }
    if (S_ISDIR(st.st_mode))
        return {QStringLiteral("há uma pasta com esse nome"), QStringLiteral("remova-a ou renomeie-a e gere de novo")};
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return {QStringLiteral("ele não é um arquivo comum"), QStringLiteral("remova-o e gere de novo")};
    const QString owner = accountName(quint32(st.st_uid));
    struct stat dir;
    if (::fstat(fdOf(folder), &dir) == 0 && (dir.st_mode & S_ISVTX) && st.st_uid != ::geteuid()
        && dir.st_uid != ::geteuid() && !mayActAsOwner())
        return {QStringLiteral("ele pertence à conta %1, e a pasta tem o bit de permanência (sticky): só o dono "
                               "dele ou da pasta pode substituí-lo")
                    .arg(owner),
                QStringLiteral("remova-o com a conta %1, ou gere com ela").arg(owner)};
#if defined(__linux__)
    if (inodeFlags(fdOf(folder)) & (FS_IMMUTABLE_FL | FS_APPEND_FL))
        return {QStringLiteral("a pasta é imutável ou só aceita acréscimos (atributos i ou a do chattr)"),
                QStringLiteral("retire o atributo da pasta (chattr -i -a) e gere de novo")};
    if (S_ISREG(st.st_mode)) {
        // Non-blocking: a pipe put there meanwhile must not hang the run.
        const int fd = ::openat(fdOf(folder), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const int flags = fd >= 0 ? inodeFlags(fd) : 0;
        if (fd >= 0)
            ::close(fd);
        if (flags & FS_IMMUTABLE_FL)
            return {QStringLiteral("ele é imutável (atributo i do chattr; dono: %1)").arg(owner),
                    QStringLiteral("retire o atributo (chattr -i) e gere de novo")};
        if (flags & FS_APPEND_FL)
            return {QStringLiteral("ele só aceita acréscimos (atributo a do chattr; dono: %1)").arg(owner),
                    QStringLiteral("retire o atributo (chattr -a) e gere de novo")};
    }
#endif
    return {};
}

bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, SystemError *error)
{
    // Without AT_SYMLINK_FOLLOW: a link gets a second name itself.
    if (::linkat(fdOf(from), encoded(name).constData(), fdOf(to), encoded(toName).constData(), 0) == 0)
        return true;
    *error = SystemError::last();
    return false;
}

bool removeFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    if (::unlinkat(fdOf(folder), encoded(name).constData(), 0) == 0)
        return true;
    *error = SystemError::last();
    return false;
}

bool removeEmptyFolderAt(const Handle &folder, const QString &name, SystemError *error)
{
    if (::unlinkat(fdOf(folder), encoded(name).constData(), AT_REMOVEDIR) == 0)
        return true;
    *error = SystemError::last();
    return false;
}

bool replaceContent(const Handle &file, const QByteArray &bytes)
{
    SystemError error;
    return ::ftruncate(fdOf(file), 0) == 0 && ::lseek(fdOf(file), 0, SEEK_SET) == 0 && writeAll(file, bytes, &error);
}

QByteArray readContent(const Handle &file, qint64 limit)
{
    QByteArray bytes;
    bytes.resize(qsizetype(limit));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fdOf(file), bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

bool isSystemFolder(const QString &canonicalPath)
{
    for (const char *system : {"/dev", "/proc", "/sys"}) {
        const QString s = QLatin1String(system);
        if (canonicalPath == s || canonicalPath.startsWith(s + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool othersMayRead(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

void restrictModeLike(const Handle &copy, const Handle &original)
{
    struct stat c, o;
    if (::fstat(fdOf(copy), &c) == 0 && ::fstat(fdOf(original), &o) == 0)
        ::fchmod(fdOf(copy), c.st_mode & o.st_mode & 0777);
}

qint64 readSome(const Handle &file, char *data, qint64 size, SystemError *error)
{
    for (;;) {
        const ssize_t n = ::read(fdOf(file), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *error = SystemError::last();
        return qint64(n);
    }
}

} // namespace compat
