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
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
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
QString formattedError(DWORD code, DWORD language);
} // namespace

QString systemErrorText(int code)
{
    switch (DWORD(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("a pasta ou o arquivo não existe");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("o disco está protegido contra gravação");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("não há espaço livre no disco");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("permissão negada");
    default:
        break;
    }
    // The system's Portuguese where its language pack is installed, its
    // own language otherwise; without the full stop Windows ends it with,
    // since the messages put it after a sentence of their own.
    QString text = formattedError(DWORD(code), MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN)).trimmed();
    if (text.isEmpty())
        text = qt_error_string(code).trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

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

// The system's text for an error code (see systemErrorText).
QString systemText(DWORD code)
{
    return systemErrorText(int(code));
}

// The system's own text for an error code in a language, empty when the
// system has none in it.
QString formattedError(DWORD code, DWORD language)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, language, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text;
    if (n > 0 && buffer != nullptr)
        text = QString::fromWCharArray(buffer, int(n));
    LocalFree(buffer);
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

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, QString *error)
{
    if (MoveFileExW(wide(childPath(from, fromName)).c_str(), wide(childPath(to, toName)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = lastErrorText();
    return false;
}

ReplaceRefusal replaceRefusal(const Handle &folder, const QString &name)
{
    const QString path = childPath(folder, name);
    const EntryStatus st = statusOfPath(path);
    switch (st.kind) {
    case EntryStatus::Kind::Missing:
        return {};
    case EntryStatus::Kind::Folder:
        return {QStringLiteral("há uma pasta com esse nome"), QStringLiteral("remova-a ou renomeie-a e gere de novo")};
    case EntryStatus::Kind::Unknown:
        return {st.error, QStringLiteral("verifique a pasta e gere de novo")};
    case EntryStatus::Kind::Other:
        return {QStringLiteral("ele não é um arquivo comum"), QStringLiteral("remova-o e gere de novo")};
    case EntryStatus::Kind::File:
    case EntryStatus::Kind::Link:
        break;
    }
    // A replacing rename refuses a read-only file.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return {QStringLiteral("ele está marcado como somente leitura"),
                QStringLiteral("retire a marca (attrib -r) e gere de novo")};
    // The right a replacing rename needs on the file it replaces; every
    // handle open on it must share it.
    for (int attempt = 0;; ++attempt) {
        HANDLE h = openNoFollow(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return {};
        }
        const DWORD code = GetLastError();
        if (notFound(code))
            return {};
        if (code != ERROR_SHARING_VIOLATION || attempt == 20)
            return {systemText(code) + QStringLiteral("; ele está aberto em outro programa, que não deixa substituí-lo"),
                    QStringLiteral("feche-o e gere de novo")};
        Sleep(100);
    }
}

bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, QString *error)
{
    // A reparse point gets no second name: CreateHardLinkW would name
    // what it points to.
    if (statusAt(from, name).kind != EntryStatus::Kind::File) {
        *error = systemText(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (CreateHardLinkW(wide(childPath(to, toName)).c_str(), wide(childPath(from, name)).c_str(), nullptr))
        return true;
    *error = lastErrorText();
    return false;
}

bool removeFileAt(const Handle &folder, const QString &name, QString *error)
{
    if (DeleteFileW(wide(childPath(folder, name)).c_str()))
        return true;
    *error = lastErrorText();
    return false;
}

bool removeEmptyFolderAt(const Handle &folder, const QString &name, QString *error)
{
    const QString path = childPath(folder, name);
    if (statusOfPath(path).kind != EntryStatus::Kind::Folder) {
        *error = systemText(ERROR_DIRECTORY);
        return false;
    }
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

Handle openLockFileAt(const Handle &folder, const QString &name, QString *error, bool *again)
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

bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, QString *error)
{
    if (statusOf(file).identity != statusAt(folder, name).identity) {
        *error = QStringLiteral("o nome já não é deste arquivo");
        return false;
    }
    FILE_DISPOSITION_INFO info = {};
    info.DeleteFile = TRUE;
    if (SetFileInformationByHandle(nativeOf(file), FileDispositionInfo, &info, sizeof info))
        return true;
    *error = lastErrorText();
    return false;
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

namespace {

// Access lists decide on Windows: a copy takes the folder's.
void restrictModeLike(const Handle &, const Handle &) {}

qint64 readSome(const Handle &file, char *data, qint64 size, QString *error)
{
    DWORD read = 0;
    if (!ReadFile(nativeOf(file), data, DWORD(qMin<qint64>(size, 1 << 20)), &read, nullptr)) {
        *error = lastErrorText();
        return -1;
    }
    return qint64(read);
}

} // namespace

QString accountId()
{
    wchar_t name[256 + 1];
    DWORD size = sizeof name / sizeof name[0];
    if (!GetUserNameW(name, &size) || size == 0)
        return {};
    return QString::fromWCharArray(name, int(size - 1));
}

QString accountName(quint32 userId)
{
    return QString::number(userId);
}

void disableCoreDumps()
{
    // The module writes no dump of its own; Windows Error Reporting writes
    // one only where an administrator configured LocalDumps for the program.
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

QString systemErrorText(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("a pasta ou o arquivo não existe");
    case EROFS:
        return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("a cota de disco da conta se esgotou");
#endif
    case EACCES:
        return QStringLiteral("permissão negada");
    case EPERM:
        return QStringLiteral("operação não permitida");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    default:
        break;
    }
    // The C library's words (in the locale's language where it has them),
    // in the module's language where Qt's translations (loaded with the
    // module) have them. Qt 5's qt_error_string has English texts of its
    // own for the common numbers and Qt 6's asks the C library: one wording
    // for both.
    return QCoreApplication::translate("QIODevice", std::strerror(code));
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

namespace {

QString systemText(int code)
{
    return systemErrorText(code);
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
    status.owner = quint32(st.st_uid);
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

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, QString *error)
{
    if (::renameat(fdOf(from), encoded(fromName).constData(), fdOf(to), encoded(toName).constData()) == 0)
        return true;
    *error = systemText(errno);
    return false;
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

ReplaceRefusal replaceRefusal(const Handle &folder, const QString &name)
{
    struct stat st;
    if (::fstatat(fdOf(folder), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return {systemText(errno), QStringLiteral("verifique a pasta e gere de novo")};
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

bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, QString *error)
{
    // Without AT_SYMLINK_FOLLOW: a link gets a second name itself.
    if (::linkat(fdOf(from), encoded(name).constData(), fdOf(to), encoded(toName).constData(), 0) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool removeFileAt(const Handle &folder, const QString &name, QString *error)
{
    if (::unlinkat(fdOf(folder), encoded(name).constData(), 0) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool removeEmptyFolderAt(const Handle &folder, const QString &name, QString *error)
{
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

Handle openLockFileAt(const Handle &folder, const QString &name, QString *error, bool *again)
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

bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, QString *error)
{
    if (statusOf(file).identity != statusAt(folder, name).identity) {
        *error = QStringLiteral("o nome já não é deste arquivo");
        return false;
    }
    return removeFileAt(folder, name, error);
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

namespace {

// A copy is readable by no one its original kept out: only the permission
// bits both have.
void restrictModeLike(const Handle &copy, const Handle &original)
{
    struct stat c, o;
    if (::fstat(fdOf(copy), &c) == 0 && ::fstat(fdOf(original), &o) == 0)
        ::fchmod(fdOf(copy), c.st_mode & o.st_mode & 0777);
}

qint64 readSome(const Handle &file, char *data, qint64 size, QString *error)
{
    for (;;) {
        const ssize_t n = ::read(fdOf(file), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *error = systemText(errno);
        return qint64(n);
    }
}

} // namespace

QString accountId()
{
    return QString::number(::geteuid());
}

QString accountName(quint32 userId)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid_t(userId), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(userId);
}

void disableCoreDumps()
{
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    // Also against a core_pattern that pipes to a program (which ignores
    // RLIMIT_CORE) and against another process of the account reading the
    // memory through /proc or ptrace.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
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

bool copyFileAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, QString *error)
{
    const Handle source = openFileAt(from, name, error);
    if (!source.isValid())
        return false;
    const Handle copy = createFileAt(to, toName, error);
    if (!copy.isValid())
        return false;
    restrictModeLike(copy, source);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readSome(source, block.data(), block.size(), error);
        if (n < 0)
            return false;
        if (n == 0)
            return syncHandle(copy, error);
        if (!writeAll(copy, QByteArray::fromRawData(block.constData(), qsizetype(n)), error))
            return false;
    }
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
