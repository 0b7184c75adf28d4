#include "Compat.h"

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

#include <dirent.h>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace compat {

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

const wchar_t *nativePath(const QString &path, std::wstring &buffer)
{
    buffer = QDir::toNativeSeparators(path).toStdWString();
    return buffer.c_str();
}

// The system's text for the calling thread's last error, in Qt's words.
QString lastErrorText()
{
    return qt_error_string(int(GetLastError()));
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

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::wstring a, b;
    if (MoveFileExW(nativePath(from, a), nativePath(to, b), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = lastErrorText();
    return false;
}

bool syncToDisk(const QString &path, QString *error)
{
    // Any handle that may write flushes every cached byte of the file.
    std::wstring buffer;
    HANDLE h = CreateFileW(nativePath(path, buffer), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = lastErrorText();
        return false;
    }
    const bool ok = FlushFileBuffers(h) != 0;
    if (!ok)
        *error = lastErrorText();
    CloseHandle(h);
    return ok;
}

void syncFolder(const QString &) {}

void takeModeAndGroup(const QString &, const QString &) {}

bool removeFilesFolder(const QString &folder, QString *error)
{
    const QFileInfo self(folder);
    if (self.isSymLink() || !self.isDir()) {
        // Something planted under the name: the link (or file) itself goes.
        if (QFile::remove(folder))
            return true;
        *error = lastErrorText();
        return false;
    }
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.filePath()); // a link is removed itself
    std::wstring buffer;
    if (RemoveDirectoryW(nativePath(folder, buffer)))
        return true;
    *error = lastErrorText();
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

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
}

bool syncToDisk(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        *error = qt_error_string(errno);
    ::close(fd);
    return ok;
}

void syncFolder(const QString &folder)
{
    // Durability only: a folder that cannot be synced leaves the renames
    // done, as every other program's.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void takeModeAndGroup(const QString &newFile, const QString &oldFile)
{
    struct stat old;
    if (::lstat(QFile::encodeName(oldFile).constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    const QByteArray target = QFile::encodeName(newFile);
    // Not every account may give a file any group: what it may not set
    // stays as the file was created.
    ::chmod(target.constData(), old.st_mode & 07777);
    if (::chown(target.constData(), uid_t(-1), old.st_gid) == 0)
        ::chmod(target.constData(), old.st_mode & 07777); // chown may clear set-id bits
}

bool removeFilesFolder(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    const int dfd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) {
        const int openError = errno;
        // Something planted under the name: the link (or file) itself goes.
        if ((openError == ELOOP || openError == ENOTDIR) && ::unlink(path.constData()) == 0)
            return true;
        *error = qt_error_string(openError);
        return false;
    }
    DIR *dir = ::fdopendir(dfd);
    if (!dir) {
        *error = qt_error_string(errno);
        ::close(dfd);
        return false;
    }
    // Names are removed relative to the folder opened above: a folder
    // swapped for a link meanwhile cannot lead the removal elsewhere.
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        ::unlinkat(dfd, name, 0); // a folder inside refuses, and stays
    }
    ::closedir(dir);
    if (::rmdir(path.constData()) == 0)
        return true;
    *error = qt_error_string(errno);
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
            *error = qt_error_string(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

#endif

QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace compat
