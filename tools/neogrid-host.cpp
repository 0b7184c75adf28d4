// A stand-in for the ERP host: loads the module by path, hands it the
// settings text read from a file and calls the entries in the host's order.
// Like the real host it creates no Qt application object: the module makes
// its own. It uses Qt only to load the library, and it declares the entries
// with the host's calling conventions (host/ModuleEntries.h), so that it can
// be built for 32-bit x86 too.
//
//   neogrid-host MODULE SETTINGS_FILE [--company N]... [--console | --console-modeless [--quit-after S]]
//
// --console opens the console modally: the call returns when the user closes
// it. --console-modeless opens it without waiting; the host then runs the
// module's windows until every one is closed (or S seconds have passed).
#include "host/ModuleEntries.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

template<typename F>
F *entry(QLibrary &lib, const char *name)
{
    QFunctionPointer f = lib.resolve(name);
    if (!f) {
        std::fprintf(stderr, "neogrid-host: the module does not export %s\n", name);
        std::exit(3);
    }
    return reinterpret_cast<F *>(f);
}

int usage()
{
    std::fprintf(stderr, "usage: neogrid-host MODULE SETTINGS_FILE [--company N]... "
                         "[--console | --console-modeless [--quit-after SECONDS]]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const char *modulePath = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "neogrid-host: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string settings = buf.str();
    std::vector<double> companies;
    enum { NoConsole, Modal, Modeless } console = NoConsole;
    double quitAfter = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--company") == 0 && i + 1 < argc) {
            char *end = nullptr;
            companies.push_back(std::strtod(argv[++i], &end));
            if (!end || *end)
                return usage();
        } else if (std::strcmp(argv[i], "--console") == 0) {
            console = Modal;
        } else if (std::strcmp(argv[i], "--console-modeless") == 0) {
            console = Modeless;
        } else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char *end = nullptr;
            quitAfter = std::strtod(argv[++i], &end);
            if (!end || *end || quitAfter < 0)
                return usage();
        } else {
            return usage();
        }
    }

    QLibrary lib(QString::fromLocal8Bit(modulePath));
    if (!lib.load()) {
        std::fprintf(stderr, "neogrid-host: %s\n", qPrintable(lib.errorString()));
        return 3;
    }
    // The entries' own declarations give each pointer its calling convention.
    auto dbSync = entry<decltype(DBSyncXE)>(lib, "DBSyncXE");
    auto setEmpresa = entry<decltype(SetEmpresa)>(lib, "SetEmpresa");
    auto libExit = entry<decltype(LibExit)>(lib, "LibExit");
    auto lastError = entry<decltype(NeoGridLastError)>(lib, "NeoGridLastError");
    auto exConsole = entry<decltype(Ex_F_IntegracaoNeoGridVirivovo)>(lib, "Ex_F_IntegracaoNeoGridVirivovo");
    auto processEvents = entry<decltype(NeoGridProcessEvents)>(lib, "NeoGridProcessEvents");

    int status = 0;
    auto report = [&](const char *entry) {
        const char *e = lastError();
        if (e && *e) {
            std::fprintf(stderr, "neogrid-host: %s failed: %s\n", entry, e);
            status = 1;
            return false;
        }
        std::fprintf(stderr, "neogrid-host: %s ok\n", entry);
        return true;
    };
    if (*lastError()) {
        std::fprintf(stderr, "neogrid-host: loading the module failed: %s\n", lastError());
        status = 1;
    }
    if (status == 0) {
        dbSync(nullptr, nullptr, settings.c_str());
        // The module made its application object in this process: the
        // windowing plug-in it chose tells whether its windows can be seen.
        if (QCoreApplication::instance())
            std::fprintf(stderr, "neogrid-host: Qt platform %s\n",
                         qPrintable(QCoreApplication::instance()->property("platformName").toString()));
        if (report("DBSyncXE")) {
            for (double c : companies) {
                setEmpresa(c);
                report("SetEmpresa");
            }
            if (console != NoConsole) {
                exConsole(nullptr, console == Modal ? 1 : 0);
                if (report("Ex_F_IntegracaoNeoGridVirivovo") && console == Modeless) {
                    // This host has no event loop of its own: it lends the
                    // module its thread until the last window closes.
                    double waited = 0;
                    while (processEvents(100) > 0) {
                        waited += 0.1;
                        if (quitAfter >= 0 && waited >= quitAfter)
                            break;
                    }
                }
            }
        }
    }
    libExit();
    report("LibExit");
    lib.unload();
    return status;
}
