# Helpers that give every deliverable and every stand-in host library the
# shape its Windows counterpart has: one shared library named as the
# deliverable (no "lib" prefix), exactly the listed exports (the
# module-definition file of the Windows build becomes a linker version
# script), and a version block the host's version reader can find.

# _kel_version_script(<out> <symbols...>)
function(_kel_version_script out)
  set(body "{\n  global:\n")
  foreach(sym IN LISTS ARGN)
    string(APPEND body "    ${sym};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(GENERATE OUTPUT ${out} CONTENT "${body}")
endfunction()

# _kel_version_block(<out> <KEY=VALUE...>): a C source that places the
# version texts in the ".winver" section, as a Windows build would carry a
# VERSIONINFO resource. The section holds KEY NUL VALUE NUL pairs and ends
# with an empty key.
function(_kel_version_block out)
  set(body "/* generated: version block of the module */\n")
  string(APPEND body "__attribute__((section(\".winver\"), used)) static const char kVersionBlock[] =\n")
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} key)
    math(EXPR vstart "${eq} + 1")
    string(SUBSTRING "${pair}" ${vstart} -1 value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    # Key and value in separate literals: a value starting with a digit
    # would otherwise extend the octal escape "\0".
    string(APPEND body "  \"${key}\\0\" \"${value}\\0\"\n")
  endforeach()
  string(APPEND body "  \"\\0\";\n")
  file(GENERATE OUTPUT ${out} CONTENT "${body}")
endfunction()

# The maker of the plug-in family, as every version block and DLL
# information names it (the same texts stand in kelframe/frame.h).
set(KEL_MAKER_COMPANY "Vorlan Messtechnik GmbH")
set(KEL_MAKER_COPYRIGHT "Copyright (C) Vorlan Messtechnik GmbH")

# kel_plugin(<name> ARCH x86|x64|both SOURCES ... EXPORTS ... [LINK ...]
#            [VERSION KEY=VALUE ...] [DATA files...])
# A plug-in deliverable. ARCH says in which build it exists. DATA files
# (message texts and the like) are copied beside the library.
function(kel_plugin name)
  cmake_parse_arguments(P "" "ARCH" "SOURCES;EXPORTS;LINK;VERSION;DATA" ${ARGN})
  if(NOT P_ARCH STREQUAL "both" AND NOT P_ARCH STREQUAL KEL_ARCH)
    return()
  endif()
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  set(vb ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.c)
  # The maker's entries, unless the plug-in gives its own.
  foreach(entry "CompanyName=${KEL_MAKER_COMPANY}" "LegalCopyright=${KEL_MAKER_COPYRIGHT}")
    string(REGEX REPLACE "=.*" "" key "${entry}")
    set(given "${P_VERSION}")
    list(FILTER given INCLUDE REGEX "^${key}=")
    if(NOT given)
      list(PREPEND P_VERSION "${entry}")
    endif()
  endforeach()
  _kel_version_script(${vs} ${P_EXPORTS})
  _kel_version_block(${vb} ${P_VERSION})
  # The library entry is compiled as the module's last source: CMake puts
  # the objects of an object library before the module's own objects, and
  # the entry's constructor must run after the module's global objects (and
  # its weak default DllMain must come after the module's own).
  add_library(${name} SHARED ${P_SOURCES} ${vb} ${KEL_DLLENTRY_SOURCE})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LINK_DEPENDS ${vs})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${vs}" "-Wl,--no-undefined")
  target_link_libraries(${name} PRIVATE host_contract winplat ${P_LINK})
  set_property(TARGET ${name} PROPERTY KEL_EXPORTS ${P_EXPORTS})
  foreach(f IN LISTS P_DATA)
    get_filename_component(fn ${f} NAME)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${CMAKE_BINARY_DIR}/bin/${fn})
  endforeach()
  if(KEL_TESTS)
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> "-DEXPECTED=${P_EXPORTS}"
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  endif()
endfunction()

# kel_library(<name> ARCH x86|x64|both STATIC|SHARED|OBJECT SOURCES ...
#             [INCLUDE dirs...] [LINK ...]): a library that exists only in
# the builds its ARCH names (a deliverable's own code, a host part of one
# architecture). INCLUDE folders and LINK libraries are public.
function(kel_library name)
  cmake_parse_arguments(L "STATIC;SHARED;OBJECT" "ARCH" "SOURCES;INCLUDE;LINK" ${ARGN})
  if(NOT L_ARCH)
    message(FATAL_ERROR "kel_library(${name}): ARCH x86|x64|both is missing")
  endif()
  if(NOT L_ARCH STREQUAL "both" AND NOT L_ARCH STREQUAL KEL_ARCH)
    return()
  endif()
  set(kind STATIC)
  foreach(k SHARED OBJECT)
    if(L_${k})
      set(kind ${k})
    endif()
  endforeach()
  add_library(${name} ${kind} ${L_SOURCES})
  if(L_INCLUDE)
    target_include_directories(${name} PUBLIC ${L_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC ${L_LINK})
endfunction()

# kel_host_library(<name> SOURCES ... EXPORTS ... [LINK ...])
# A stand-in host library (hostmsg.so, ...): exactly the host functions,
# plus the ordinal table through which GetProcAddress finds an export by
# its ordinal.
function(kel_host_library name)
  cmake_parse_arguments(P "" "" "SOURCES;EXPORTS;LINK" ${ARGN})
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  _kel_version_script(${vs} ${P_EXPORTS} WinExportOrdinals)
  _kel_version_block(${CMAKE_CURRENT_BINARY_DIR}/${name}_version.c
    "CompanyName=Vorlan stand-in host" "FileDescription=${name} (stand-in)" "InternalName=${name}")
  add_library(${name} SHARED ${P_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.c)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LINK_DEPENDS ${vs})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${vs}" "-Wl,--no-undefined")
  target_link_libraries(${name} PRIVATE ${P_LINK})
  target_link_libraries(${name} PUBLIC host_contract)
  if(KEL_TESTS)
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> "-DEXPECTED=${P_EXPORTS};WinExportOrdinals"
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  endif()
endfunction()

# kel_test(<name> [ARCH x86|x64|both] SOURCES ... [LINK ...] [DEPENDS ...]
#          [LABELS ...]): a GoogleTest executable whose tests run from the
# architecture's bin folder, where the plug-ins are; ctest -L selects them
# by their labels. ARCH (default both) says in which build it exists, as
# for kel_plugin. Every test links testsupport (its main and the shared
# test helpers).
function(kel_test name)
  if(NOT KEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "ARCH" "SOURCES;LINK;DEPENDS;LABELS" ${ARGN})
  if(T_ARCH AND NOT T_ARCH STREQUAL "both" AND NOT T_ARCH STREQUAL KEL_ARCH)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testsupport ${T_LINK})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # Tests run in the bin folder, where the plug-ins are (KEL_BIN_DIR is that
  # folder); KEL_SOURCE_DIR is the repository. A test counts as skipped only
  # with the marker line of the test main, never when it failed.
  set(labels)
  if(T_LABELS)
    set(labels LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "KEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               SKIP_REGULAR_EXPRESSION "KEL: skipped, nothing failed"
               ${labels}
    DISCOVERY_TIMEOUT 60)
endfunction()
