#include "SystemError.h"

#include <windows.h>

namespace compat {

namespace {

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

} // namespace

QString SystemError::textOf(int code)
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

SystemError SystemError::last()
{
    return SystemError(int(GetLastError()));
}

} // namespace compat
