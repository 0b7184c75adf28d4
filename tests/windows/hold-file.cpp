// A reader that holds a file open the way many Windows programs do (a
// spreadsheet, a viewer): read access, sharing reads only, so that nobody may
// write, rename, replace or delete the file while it is open.
//
//   hold-file.exe FILE RELEASE [SECONDS]
//
// Prints "held" once the file is open, then keeps it open until the file
// RELEASE exists or SECONDS (default 120) have passed. Status 0 when it held
// the file, 1 when it could not open it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const char *text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: hold-file FILE RELEASE [SECONDS]\n");
        return 2;
    }
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 120;
    HANDLE h = CreateFileW(wide(argv[1]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-file: cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    const std::wstring release = wide(argv[2]);
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep(100);
    }
    CloseHandle(h);
    return 0;
}
