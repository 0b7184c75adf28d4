# Builds for 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu)
# against the i386 packages of the multiarch system (qtbase5-dev:i386,
# libpq5:i386). The cross compiler's own sysroot holds the C library; the
# i386 packages live in the system's multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries and package configurations come from the i386 folders only;
# programs that run during the build (moc, rcc) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# The i386 libraries' own dependencies (libGL, libglib, ...) are found there
# at link time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,/usr/lib/i386-linux-gnu -Wl,-rpath-link,/lib/i386-linux-gnu")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,/usr/lib/i386-linux-gnu -Wl,-rpath-link,/lib/i386-linux-gnu")
