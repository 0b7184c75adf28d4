# Builds for 64-bit Windows with Debian's MinGW-w64 compilers (posix threads,
# g++-mingw-w64-x86-64-posix) against the Windows kit: Qt 5.15 and libpq
# built for Windows, unpacked into NEOGRID_WINDOWS_KIT (the folder that
# holds kit/qt5 and kit/pgsql; scripts/build-windows.sh unpacks it into the
# build folder). Also for 32-bit Windows with NEOGRID_WINDOWS_ARCH=i686.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT NEOGRID_WINDOWS_ARCH)
  set(NEOGRID_WINDOWS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${NEOGRID_WINDOWS_ARCH})
set(triplet ${NEOGRID_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

if(NOT NEOGRID_WINDOWS_KIT)
  message(FATAL_ERROR "NEOGRID_WINDOWS_KIT: the folder where the Windows kit is unpacked (kit/qt5, kit/pgsql)")
endif()
# The try_compile projects of CMake's checks need them too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NEOGRID_WINDOWS_KIT NEOGRID_WINDOWS_ARCH)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${NEOGRID_WINDOWS_KIT}/kit/qt5 ${NEOGRID_WINDOWS_KIT}/kit/pgsql)
set(CMAKE_PREFIX_PATH ${NEOGRID_WINDOWS_KIT}/kit/qt5 ${NEOGRID_WINDOWS_KIT}/kit/pgsql)
# Libraries, headers and packages from the kit and MinGW's folder only;
# programs that run during the build (moc, rcc, uic) are the build machine's
# (the kit's own are Linux programs).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindPostgreSQL looks for the server's headers too; libpq's are enough.
set(PostgreSQL_ROOT ${NEOGRID_WINDOWS_KIT}/kit/pgsql)
