# Fails when a layer of the module includes a header of a layer that is not
# below it. Run by the build:
#
#   cmake -D SOURCE_DIR=<source root> -D LAYERS=<layer file> -P CheckLayerIncludes.cmake
#
# The layer file (written by CMakeLists.txt) sets NEOGRID_LAYER_FOLDERS, the
# layers' folders, and NEOGRID_ALLOWED_<folder>, the folders each may include.
# An include is resolved as the compiler does: beside the including file,
# then from the source root, then from platform/.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -D SOURCE_DIR=... -D LAYERS=... -P CheckLayerIncludes.cmake")
endif()
include(${LAYERS})

# The layer folder a file lies in, or "" when it lies in none.
function(layer_of path result)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${path})
  set(found "")
  foreach(folder ${NEOGRID_LAYER_FOLDERS})
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${relative}" 0 ${length} start)
    if(start STREQUAL "${folder}/")
      set(found ${folder})
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(folder ${NEOGRID_LAYER_FOLDERS})
  file(GLOB files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${files})
    get_filename_component(directory ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
      set(resolved "")
      foreach(base ${directory} ${SOURCE_DIR} ${SOURCE_DIR}/platform)
        if(NOT resolved AND EXISTS ${base}/${header} AND NOT IS_DIRECTORY ${base}/${header})
          get_filename_component(resolved ${base}/${header} ABSOLUTE)
        endif()
      endforeach()
      if(NOT resolved)
        continue() # a header of Qt or of the system
      endif()
      layer_of(${resolved} target)
      if(target AND NOT target IN_LIST NEOGRID_ALLOWED_${folder})
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
        string(APPEND violations "  ${relative}: #include \"${header}\" (${target}, not below ${folder})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "A layer includes a layer that is not below it:\n${violations}"
                      "Each layer may include only its own folder and the layers it links (CMakeLists.txt).")
endif()
