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
#include <cwchar>

// wmain (built with -municode): the arguments as the system has them, in
// UTF-16, whatever the code page.
int wmain(int argc, wchar_t **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: hold-file FILE RELEASE [SECONDS]\n");
        return 2;
    }
    const long seconds = argc == 4 ? std::wcstol(argv[3], nullptr, 10) : 120;
    HANDLE h = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-file: cannot open %ls: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (long waited = 0; waited < seconds * 10; ++waited) {
        if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep(100);
    }
    CloseHandle(h);
    return 0;
}
