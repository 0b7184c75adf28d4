#include "Compat.h"

#include <QFileInfo>
#include <QLibraryInfo>

#ifdef _WIN32
#include <string>

#include <malloc.h>
#include <windows.h>
#else
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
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

QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace compat
