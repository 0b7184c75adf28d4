#include "Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <io.h>
#include <malloc.h>
#include <windows.h>

namespace compat {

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

// Why the C runtime's _write failed: the system's error it met, or, for a
// failure of its own, the system's code for it (a full disk it saw as a
// short write, a closed descriptor); its own text for anything else.
SystemError writeError()
{
    if (_doserrno != 0)
        return SystemError(int(_doserrno));
    if (errno == ENOSPC)
        return SystemError(int(ERROR_DISK_FULL));
    if (errno == EBADF)
        return SystemError(int(ERROR_INVALID_HANDLE));
    return SystemError(0, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString executablePath()
{
    return moduleFileName(nullptr);
}

QString binaryPathOf(const void *address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    return moduleFileName(module);
}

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

bool hasDisplay()
{
    return true;
}

void useOffscreenPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && n > 0 && n < MAX_PATH) {
        const QString fonts = QString::fromWCharArray(windows, int(n)) + QStringLiteral("\\Fonts");
        qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
    }
}

void releaseFreedMemory()
{
    _heapmin();
}

void disableCoreDumps()
{
    // The module writes no dump of its own; Windows Error Reporting writes
    // one only where an administrator configured LocalDumps for the program.
}

void ignoreBrokenPipe() {}

bool writeStandardStream(int stream, const QByteArray &bytes, SystemError *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The C runtime sets it only on a failure of the system's.
        _doserrno = 0;
        const int n = _write(stream, bytes.constData() + done, unsigned(qMin<qsizetype>(bytes.size() - done, 1 << 20)));
        if (n <= 0) {
            *error = writeError();
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace compat
