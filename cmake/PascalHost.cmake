# The host check of the 32-bit build (NEOGRID_PASCAL_HOST): the stand-in host
# written in Free Pascal, Delphi mode, as the ERP host is (tools/pascal-host),
# and the library preloaded into it by the test (tests/host/HostAid.cpp). tests/test_pascal_host.cpp runs them.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "NEOGRID_PASCAL_HOST needs a 32-bit x86 build: -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake")
endif()

set(NEOGRID_PPC386 "" CACHE FILEPATH "Free Pascal's compiler for 32-bit x86 (ppc386)")
set(NEOGRID_FPC_UNITS "" CACHE PATH "Free Pascal's units for 32-bit x86 Linux (the folder of rtl/, rtl-objpas/, ...)")
if(NOT EXISTS "${NEOGRID_PPC386}" OR NOT IS_DIRECTORY "${NEOGRID_FPC_UNITS}/rtl")
  message(FATAL_ERROR "NEOGRID_PASCAL_HOST needs NEOGRID_PPC386 and NEOGRID_FPC_UNITS")
endif()

# Free Pascal links with the cross binutils, the C start files of the cross
# compiler's target folder and its libgcc folder.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crt1.o
  OUTPUT_VARIABLE crt1 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(gcc_lib_dir ${libgcc} DIRECTORY)
get_filename_component(target_lib_dir ${crt1} DIRECTORY)
get_filename_component(target_lib_dir ${target_lib_dir} REALPATH)
get_filename_component(target_dir ${target_lib_dir} DIRECTORY)
string(REGEX REPLACE "g\\+\\+$" "" binutils_prefix ${CMAKE_CXX_COMPILER})

set(pascal_source ${PROJECT_SOURCE_DIR}/tools/pascal-host/NeoGridHost.dpr)
set(pascal_host ${CMAKE_BINARY_DIR}/NeoGridHost)
add_custom_command(OUTPUT ${pascal_host}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pascal-units
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${NEOGRID_PPC386} -n -Mdelphi -O2 -vew
          -Fu${NEOGRID_FPC_UNITS}/* -XP${binutils_prefix} -Fl${target_lib_dir} -Fl${gcc_lib_dir} -XR${target_dir}
          -k--no-warn-rwx-segments -FE${CMAKE_BINARY_DIR} -FU${CMAKE_BINARY_DIR}/pascal-units
          -o${pascal_host} ${pascal_source}
  DEPENDS ${pascal_source}
  COMMENT "Free Pascal: NeoGridHost"
  VERBATIM)
add_custom_target(neogrid-host-pascal ALL DEPENDS ${pascal_host})

add_library(neogrid_host_aid SHARED tests/host/HostAid.cpp)
target_link_libraries(neogrid_host_aid PRIVATE Qt::Widgets)

# The check runs in a native build's driver (tests/test_pascal_host.cpp) on
# this build's files, against a private cluster of its own.
set(NEOGRID_PASCAL_HOST_DRIVER "" CACHE FILEPATH "tests/test_pascal_host of a native build of this source")
set(test_env ${CMAKE_BINARY_DIR}/pgtest.env)
add_test(NAME pg_start COMMAND bash ${PROJECT_SOURCE_DIR}/testerp/pgcluster.sh start ${test_env})
add_test(NAME pg_stop COMMAND bash ${PROJECT_SOURCE_DIR}/testerp/pgcluster.sh stop ${test_env})
set_tests_properties(pg_start PROPERTIES FIXTURES_SETUP pg TIMEOUT 300)
set_tests_properties(pg_stop PROPERTIES FIXTURES_CLEANUP pg)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
set(test_environment
  QT_QPA_PLATFORM=offscreen
  NEOGRID_TEST_ENV=${test_env}
  NEOGRID_HOST32_MODULE=$<TARGET_FILE:neogrid_virivovo>
  NEOGRID_HOST32_PROGRAM=${pascal_host}
  NEOGRID_HOST32_AID=$<TARGET_FILE:neogrid_host_aid>
  "NEOGRID_HOST32_EMULATOR=${emulator}")
add_test(NAME test_pascal_host COMMAND ${NEOGRID_PASCAL_HOST_DRIVER})
set_tests_properties(test_pascal_host PROPERTIES FIXTURES_REQUIRED pg TIMEOUT 600
  ENVIRONMENT "${test_environment}")
