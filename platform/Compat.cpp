#include "Compat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#ifdef _WIN32
#include <cerrno>
#include <cstring>
#include <string>

#include <malloc.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace compat {

namespace {

// A name of an open folder, for messages and (on Windows) to reach it.
QString childPath(const Handle &folder, const QString &name)
{
    return QDir(folder.path()).filePath(name);
}

// Why an entry opened as a file is refused: it is a folder, a device, a
// pipe...
QString notRegularFile(const QString &path)
{
    return QStringLiteral("%1 não é um arquivo comum").arg(QDir::toNativeSeparators(path));
}

} // namespace

#ifdef _WIN32

namespace {

QString moduleFileName(HMODULE module)
{
    // Long paths: grow the buffer until the name fits.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::wstring name(size, L'\0');
        const DWORD n = GetModuleFileNameW(module, name.data(), size);
        if (n == 0)
            return {};
        if (n < size)
            return QString::fromWCharArray(name.data(), int(n));
    }
}

} // namespace

QString executablePath()
{
    return moduleFileName(nullptr);
}

void releaseFreedMemory()
{
    _heapmin();
}

QString binaryPathOf(const void *address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    return moduleFileName(module);
}

#else

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QString binaryPathOf(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

#endif

#ifdef _WIN32

namespace {

// A path as the file calls take it. Plain paths stop at MAX_PATH (260
// characters; 248 for a folder to be made) unless the machine enables long
// paths: a longer absolute path takes the \\?\ form, which has no such
// limit and is taken as it stands, so it is cleaned first.
std::wstring wide(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.size() < MAX_PATH - 12 || native.startsWith(QLatin1String("\\\\?\\")))
        return native.toStdWString();
    native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (native.startsWith(QLatin1String("\\\\")))
        native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    else if (native.size() > 2 && native.at(1) == QLatin1Char(':') && native.at(2) == QLatin1Char('\\'))
        native = QStringLiteral("\\\\?\\") + native;
    return native.toStdWString();
}

const wchar_t *nativePath(const QString &path, std::wstring &buffer)
{
    buffer = wide(path);
    return buffer.c_str();
}

// The system's text for an error code, without the full stop Windows ends
// it with: the messages put it after a sentence of their own, as for the
// POSIX texts.
QString systemText(DWORD code)
{
    QString text = qt_error_string(int(code)).trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The system's text for the calling thread's last error.
QString lastErrorText()
{
    return systemText(GetLastError());
}

} // namespace

FileIdentity fileIdentity(const QString &path)
{
    std::wstring buffer;
    // Folders open only with backup semantics; no access right is needed
    // to read the identity.
    HANDLE h = CreateFileW(nativePath(path, buffer), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return {};
    FileIdentity id;
    id.valid = true;
    id.device = info.dwVolumeSerialNumber;
    id.file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

namespace {

HANDLE nativeOf(const Handle &h)
{
    return reinterpret_cast<HANDLE>(h.native());
}

// Opens a name without following a reparse point at it; folders open only
// with backup semantics. Without delete sharing, what is open cannot be
// renamed or replaced until it is closed.
HANDLE openNoFollow(const QString &path, DWORD access, DWORD share, DWORD disposition, DWORD extraFlags = 0)
{
    return CreateFileW(wide(path).c_str(), access, share, nullptr, disposition,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

qint64 filetimeNs(const FILETIME &t)
{
    // 100 ns units since 1601.
    const qint64 ticks = (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return (ticks - 116444736000000000LL) * 100;
}

EntryStatus statusOfNative(HANDLE h)
{
    EntryStatus st;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        st.kind = EntryStatus::Kind::Unknown;
        st.error = lastErrorText();
        return st;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        st.kind = EntryStatus::Kind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        st.kind = EntryStatus::Kind::Folder;
    else
        st.kind = GetFileType(h) == FILE_TYPE_DISK ? EntryStatus::Kind::File : EntryStatus::Kind::Other;
    st.identity.valid = true;
    st.identity.device = info.dwVolumeSerialNumber;
    st.identity.file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    st.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    st.modifiedNs = filetimeNs(info.ftLastWriteTime);
    // Access lists decide who may use a file on Windows.
    st.ownedByMe = true;
    st.privateToMe = true;
    return st;
}

bool notFound(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The handle CreateFileW gave for `path`, kept when it is open on an entry
// of the kind; otherwise none, and `error` says why: the system's error
// (read first, before any other call), or `notKind`'s text.
Handle keepIfKind(HANDLE h, const QString &path, EntryStatus::Kind kind, QString (*notKind)(const QString &),
                  QString *error)
{
    if (h == INVALID_HANDLE_VALUE) {
        *error = lastErrorText();
        return {};
    }
    Handle handle(reinterpret_cast<qintptr>(h), path);
    if (statusOfNative(h).kind != kind) {
        *error = notKind(path);
        return {};
    }
    return handle;
}

QString notFolder(const QString &)
{
    return systemText(ERROR_DIRECTORY);
}

// Locks a byte far past any content, so that the holder's description
// stays readable: Windows' locks keep others from reading the bytes they
// cover.
constexpr DWORD LockOffsetHigh = 0x7FFF;

} // namespace

void Handle::close()
{
    if (m_native != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_native));
    m_native = -1;
}

Handle openFolder(const QString &path, QString *error)
{
    const QString absolute = QDir(path).absolutePath();
    HANDLE h = CreateFileW(wide(absolute).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
    return keepIfKind(h, absolute, EntryStatus::Kind::Folder, notFolder, error);
}

Handle openFolderAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = openNoFollow(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return keepIfKind(h, path, EntryStatus::Kind::Folder, notFolder, error);
}

bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, QString *error)
{
    *exists = false;
    if (CreateDirectoryW(wide(childPath(folder, name)).c_str(), nullptr))
        return true;
    const DWORD code = GetLastError();
    *exists = code == ERROR_ALREADY_EXISTS;
    *error = systemText(code);
    return false;
}

Handle createFileAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = lastErrorText();
        return {};
    }
    return Handle(reinterpret_cast<qintptr>(h), path);
}

Handle openFileAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = openNoFollow(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return keepIfKind(
        h, path, EntryStatus::Kind::File, [](const QString &) { return systemText(ERROR_INVALID_PARAMETER); }, error);
}

EntryStatus statusAt(const Handle &folder, const QString &name)
{
    return statusOfPath(childPath(folder, name));
}

EntryStatus statusOf(const Handle &handle)
{
    return statusOfNative(nativeOf(handle));
}

EntryStatus statusOfPath(const QString &path)
{
    HANDLE h = openNoFollow(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        EntryStatus st;
        const DWORD code = GetLastError();
        if (!notFound(code)) {
            st.kind = EntryStatus::Kind::Unknown;
            st.error = systemText(code);
        }
        return st;
    }
    const EntryStatus st = statusOfNative(h);
    CloseHandle(h);
    return st;
}

QStringList entriesOf(const Handle &folder)
{
    QStringList names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(wide(QDir(folder.path()).filePath(QStringLiteral("*"))).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

bool writeAll(const Handle &file, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(nativeOf(file), bytes.constData() + done, chunk, &written, nullptr) || written == 0) {
            *error = lastErrorText();
            return false;
        }
        done += written;
    }
    return true;
}

bool syncHandle(const Handle &file, QString *error)
{
    if (FlushFileBuffers(nativeOf(file)))
        return true;
    *error = lastErrorText();
    return false;
}

void syncFolder(const Handle &) {}

void takeModeAndGroup(const Handle &, const Handle &, const QString &) {}

void setMode(const Handle &, uint) {}

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, QString *error)
{
    if (MoveFileExW(wide(childPath(from, fromName)).c_str(), wide(childPath(to, toName)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = lastErrorText();
    return false;
}

bool mayReplaceAt(const Handle &folder, const QString &name, QString *error)
{
    // The right a replacing rename needs on the file it replaces; every
    // handle open on it must share it.
    const QString path = childPath(folder, name);
    for (int attempt = 0;; ++attempt) {
        HANDLE h = openNoFollow(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        const DWORD code = GetLastError();
        if (notFound(code))
            return true;
        if (code != ERROR_SHARING_VIOLATION || attempt == 20) {
            *error = systemText(code);
            return false;
        }
        Sleep(100);
    }
}

bool removeFileAt(const Handle &folder, const QString &name, QString *error)
{
    if (DeleteFileW(wide(childPath(folder, name)).c_str()))
        return true;
    *error = lastErrorText();
    return false;
}

bool removeFilesFolderAt(const Handle &folder, const QString &name, QString *error)
{
    Handle child = openFolderAt(folder, name, error);
    if (!child.isValid())
        return false;
    for (const QString &entry : entriesOf(child)) {
        const EntryStatus st = statusAt(child, entry);
        if (st.kind == EntryStatus::Kind::Folder) {
            *error = QStringLiteral("%1 holds a folder").arg(QDir::toNativeSeparators(child.path()));
            return false;
        }
        if (!removeFileAt(child, entry, error))
            return false;
    }
    const QString path = child.path();
    child.close();
    if (RemoveDirectoryW(wide(path).c_str()))
        return true;
    *error = lastErrorText();
    return false;
}

LockResult tryLock(const Handle &file, QString *error)
{
    OVERLAPPED where = {};
    where.OffsetHigh = LockOffsetHigh;
    if (LockFileEx(nativeOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return LockResult::Taken;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return LockResult::Busy;
    *error = systemText(code);
    return LockResult::Failed;
}

Handle openLockFileAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = openNoFollow(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = openNoFollow(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return keepIfKind(h, path, EntryStatus::Kind::File, notRegularFile, error);
}

bool replaceContent(const Handle &file, const QByteArray &bytes)
{
    LARGE_INTEGER start = {};
    QString error;
    return SetFilePointerEx(nativeOf(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(nativeOf(file))
        && writeAll(file, bytes, &error);
}

QByteArray readContent(const Handle &file, qint64 limit)
{
    QByteArray bytes(int(limit), Qt::Uninitialized);
    OVERLAPPED where = {};
    DWORD read = 0;
    if (!ReadFile(nativeOf(file), bytes.data(), DWORD(limit), &read, &where))
        return {};
    bytes.truncate(int(read));
    return bytes;
}

bool isSystemFolder(const QString &)
{
    return false;
}

bool othersMayRead(const QString &)
{
    return false;
}

void ignoreBrokenPipe() {}

bool writeStandardStream(int stream, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int n = _write(stream, bytes.constData() + done, unsigned(qMin<qsizetype>(bytes.size() - done, 1 << 20)));
        if (n <= 0) {
            // The C runtime's code, not a system one: its own text.
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done += n;
    }
    return true;
}

#else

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

namespace {

// The system's text for an error number: the C library's words, in the
// module's language where Qt's translations (loaded with the module) have
// them, as Qt's file errors are told. Qt 5's qt_error_string has English
// texts of its own for the common numbers and Qt 6's asks the C library:
// one wording for both.
QString systemText(int code)
{
    return QCoreApplication::translate("QIODevice", std::strerror(code));
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

int fdOf(const Handle &h)
{
    return int(h.native());
}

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
    status.privateToMe = (st.st_mode & 077) == 0;
    return status;
}

// The descriptor an open gave for `path`, kept when it is open on a
// regular file; otherwise none, and `error` says why: the open's errno
// (read first, before any other call), or `notFile`'s text.
Handle keepIfFile(int fd, const QString &path, QString (*notFile)(const QString &), QString *error)
{
    if (fd < 0) {
        *error = systemText(errno);
        return {};
    }
    Handle file(fd, path);
    if (statusOf(file).kind != EntryStatus::Kind::File) {
        *error = notFile(path);
        return {};
    }
    return file;
}

EntryStatus statusFailed(int code)
{
    EntryStatus status;
    if (code != ENOENT && code != ENOTDIR) {
        status.kind = EntryStatus::Kind::Unknown;
        status.error = systemText(code);
    }
    return status;
}

} // namespace

void Handle::close()
{
    if (m_native != -1)
        ::close(int(m_native));
    m_native = -1;
}

Handle openFolder(const QString &path, QString *error)
{
    const QString absolute = QDir(path.isEmpty() ? QStringLiteral(".") : path).absolutePath();
    const int fd = ::open(encoded(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemText(errno);
        return {};
    }
    return Handle(fd, absolute);
}

Handle openFolderAt(const Handle &folder, const QString &name, QString *error)
{
    const int fd = ::openat(fdOf(folder), encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = systemText(errno);
        return {};
    }
    return Handle(fd, childPath(folder, name));
}

bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, QString *error)
{
    *exists = false;
    if (::mkdirat(fdOf(folder), encoded(name).constData(), 0700) == 0)
        return true;
    *exists = errno == EEXIST;
    *error = systemText(errno);
    return false;
}

Handle createFileAt(const Handle &folder, const QString &name, QString *error)
{
    const int fd = ::openat(fdOf(folder), encoded(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = systemText(errno);
        return {};
    }
    return Handle(fd, childPath(folder, name));
}

Handle openFileAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    // Non-blocking: a pipe planted at the name must not hang the run.
    const int fd = ::openat(fdOf(folder), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return keepIfFile(fd, path, [](const QString &) { return systemText(EINVAL); }, error);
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

bool writeAll(const Handle &file, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fdOf(file), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write is followed by the one that tells why.
            *error = systemText(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

bool syncHandle(const Handle &file, QString *error)
{
    if (::fsync(fdOf(file)) == 0)
        return true;
    *error = systemText(errno);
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
    if (::fstatat(fdOf(folder), encoded(oldName).constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return;
    // Not every account may give a file any group: what it may not set
    // stays as the file was created.
    ::fchmod(fdOf(newFile), old.st_mode & 07777);
    if (::fchown(fdOf(newFile), uid_t(-1), old.st_gid) == 0)
        ::fchmod(fdOf(newFile), old.st_mode & 07777); // chown may clear set-id bits
}

void setMode(const Handle &file, uint mode)
{
    ::fchmod(fdOf(file), mode_t(mode));
}

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, QString *error)
{
    if (::renameat(fdOf(from), encoded(fromName).constData(), fdOf(to), encoded(toName).constData()) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool mayReplaceAt(const Handle &, const QString &, QString *)
{
    // A rename replaces a name whoever holds the file open.
    return true;
}

bool removeFileAt(const Handle &folder, const QString &name, QString *error)
{
    if (::unlinkat(fdOf(folder), encoded(name).constData(), 0) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool removeFilesFolderAt(const Handle &folder, const QString &name, QString *error)
{
    {
        // Names are removed relative to the folder opened here: a folder
        // swapped for a link meanwhile cannot lead the removal elsewhere.
        Handle child = openFolderAt(folder, name, error);
        if (!child.isValid())
            return false;
        for (const QString &entry : entriesOf(child))
            if (!removeFileAt(child, entry, error)) // a folder inside refuses, and stays
                return false;
    }
    if (::unlinkat(fdOf(folder), encoded(name).constData(), AT_REMOVEDIR) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

LockResult tryLock(const Handle &file, QString *error)
{
    while (::flock(fdOf(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockResult::Busy;
        *error = systemText(errno);
        return LockResult::Failed;
    }
    return LockResult::Taken;
}

Handle openLockFileAt(const Handle &folder, const QString &name, QString *error)
{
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

bool replaceContent(const Handle &file, const QByteArray &bytes)
{
    QString error;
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

void ignoreBrokenPipe()
{
    ::signal(SIGPIPE, SIG_IGN);
}

bool writeStandardStream(int stream, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(stream, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemText(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

#endif

// --- what both systems share -------------------------------------------

Handle::Handle(Handle &&other) noexcept : m_native(other.m_native), m_path(std::move(other.m_path))
{
    other.m_native = -1;
}

Handle &Handle::operator=(Handle &&other) noexcept
{
    if (this != &other) {
        close();
        m_native = other.m_native;
        m_path = std::move(other.m_path);
        other.m_native = -1;
    }
    return *this;
}

bool readFileAt(const Handle &folder, const QString &name, qint64 limit, QByteArray *bytes, bool *missing,
                QString *error)
{
    *missing = statusAt(folder, name).kind == EntryStatus::Kind::Missing;
    const Handle file = openFileAt(folder, name, error);
    if (!file.isValid())
        return false;
    *bytes = readContent(file, limit);
    return true;
}

bool hasDisplay()
{
#ifdef _WIN32
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

void useOffscreenPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && n > 0 && n < MAX_PATH) {
        const QString fonts = QString::fromWCharArray(windows, int(n)) + QStringLiteral("\\Fonts");
        qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
    }
#endif
}

QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace compat
