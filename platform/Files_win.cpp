#include "Files_p.h"
#include "Files_win.h"

#include <QDir>

namespace compat {

namespace {

const wchar_t *nativePath(const QString &path, std::wstring &buffer)
{
    buffer = wide(path);
    return buffer.c_str();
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
        st.error = SystemError::last();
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

SystemError notFolder(const QString &)
{
    return SystemError(int(ERROR_DIRECTORY));
}

} // namespace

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

HANDLE openNoFollow(const QString &path, DWORD access, DWORD share, DWORD disposition, DWORD extraFlags)
{
    return CreateFileW(wide(path).c_str(), access, share, nullptr, disposition,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

Handle keepIfKind(HANDLE h, const QString &path, EntryStatus::Kind kind, SystemError (*notKind)(const QString &),
                  SystemError *error)
{
    if (h == INVALID_HANDLE_VALUE) {
        *error = SystemError::last();
        return {};
    }
    Handle handle(reinterpret_cast<qintptr>(h), path);
    if (statusOfNative(h).kind != kind) {
        *error = notKind(path);
        return {};
    }
    return handle;
}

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

void Handle::close()
{
    if (m_native != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_native));
    m_native = -1;
}

Handle openFolder(const QString &path, SystemError *error)
{
    const QString absolute = QDir(path).absolutePath();
    HANDLE h = CreateFileW(wide(absolute).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
    return keepIfKind(h, absolute, EntryStatus::Kind::Folder, notFolder, error);
}

Handle openFolderAt(const Handle &folder, const QString &name, SystemError *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = openNoFollow(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return keepIfKind(h, path, EntryStatus::Kind::Folder, notFolder, error);
}

bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, SystemError *error)
{
    *exists = false;
    if (CreateDirectoryW(wide(childPath(folder, name)).c_str(), nullptr))
        return true;
    const DWORD code = GetLastError();
    *exists = code == ERROR_ALREADY_EXISTS;
    *error = SystemError(int(code));
    return false;
}

Handle createFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = SystemError::last();
        return {};
    }
    return Handle(reinterpret_cast<qintptr>(h), path);
}

Handle openFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    const QString path = childPath(folder, name);
    HANDLE h = openNoFollow(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return keepIfKind(
        h, path, EntryStatus::Kind::File, [](const QString &) { return SystemError(int(ERROR_INVALID_PARAMETER)); },
        error);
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
            st.error = SystemError(int(code));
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

bool writeAll(const Handle &file, const QByteArray &bytes, SystemError *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(nativeOf(file), bytes.constData() + done, chunk, &written, nullptr) || written == 0) {
            *error = SystemError::last();
            return false;
        }
        done += written;
    }
    return true;
}

bool syncHandle(const Handle &file, SystemError *error)
{
    if (FlushFileBuffers(nativeOf(file)))
        return true;
    *error = SystemError::last();
    return false;
}

void syncFolder(const Handle &) {}

void takeModeAndGroup(const Handle &, const Handle &, const QString &) {}

bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, SystemError *error)
{
    if (MoveFileExW(wide(childPath(from, fromName)).c_str(), wide(childPath(to, toName)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = SystemError::last();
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
        return {st.error.text(), QStringLiteral("verifique a pasta e gere de novo")};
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
            return {SystemError(int(code)).text()
                        + QStringLiteral("; ele está aberto em outro programa, que não deixa substituí-lo"),
                    QStringLiteral("feche-o e gere de novo")};
        Sleep(100);
    }
}

bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, SystemError *error)
{
    // A reparse point gets no second name: CreateHardLinkW would name
    // what it points to.
    if (statusAt(from, name).kind != EntryStatus::Kind::File) {
        *error = SystemError(int(ERROR_NOT_SUPPORTED));
        return false;
    }
    if (CreateHardLinkW(wide(childPath(to, toName)).c_str(), wide(childPath(from, name)).c_str(), nullptr))
        return true;
    *error = SystemError::last();
    return false;
}

bool removeFileAt(const Handle &folder, const QString &name, SystemError *error)
{
    if (DeleteFileW(wide(childPath(folder, name)).c_str()))
        return true;
    *error = SystemError::last();
    return false;
}

bool removeEmptyFolderAt(const Handle &folder, const QString &name, SystemError *error)
{
    const QString path = childPath(folder, name);
    if (statusOfPath(path).kind != EntryStatus::Kind::Folder) {
        *error = SystemError(int(ERROR_DIRECTORY));
        return false;
    }
    if (RemoveDirectoryW(wide(path).c_str()))
        return true;
    *error = SystemError::last();
    return false;
}

bool replaceContent(const Handle &file, const QByteArray &bytes)
{
    LARGE_INTEGER start = {};
    SystemError error;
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

// Access lists decide on Windows: a copy takes the folder's.
void restrictModeLike(const Handle &, const Handle &) {}

qint64 readSome(const Handle &file, char *data, qint64 size, SystemError *error)
{
    DWORD read = 0;
    if (!ReadFile(nativeOf(file), data, DWORD(qMin<qint64>(size, 1 << 20)), &read, nullptr)) {
        *error = SystemError::last();
        return -1;
    }
    return qint64(read);
}

} // namespace compat
