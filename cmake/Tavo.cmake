# Shared build rules of the project.

# Our own code builds warning-free; third-party headers are included as system headers.
set(TAVO_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

function(tavo_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Every library and program of the emulated Windows world lands in one folder, under its
# Windows file name, so the library search rules work on the build tree as well.
set(TAVO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# A library loaded by name at run time: "Name.dll", no "lib" prefix.
function(tavo_windows_library target winname)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${winname} SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${TAVO_BIN_DIR}
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endfunction()

# The two editions built from the same sources: the current one and the legacy one.
set(TAVO_EDITIONS current legacy)

# Test programs. Each folder under tests/ with test sources is one program, named after
# the folder path (tests/platform/win -> test_platform_win), built from the folder's .cpp
# files. The folder's CMakeLists.txt says in one call what the program needs:
#
#   tavo_test([EDITIONS] [MODULE] [PLUGIN] [LINK <target>...] [DEPENDS <target>...]
#             [FORMS <file.dfm>...] [DEFINES <definition>...])
#
#   LINK      libraries linked into the program (tavoplatform, tavohost, glyphbank ...)
#   MODULE    the edition's module library is linked too (implies EDITIONS)
#   PLUGIN    the program loads the edition's plug-in Tavo61C.dll, which is built first
#             (implies EDITIONS); the module is then reached only through the plug-in
#   EDITIONS  one program per edition; the legacy one is named <name>_legacy, compiled
#             with TAVO_LEGACY, and its tests are prefixed "legacy."
#   DEPENDS   targets the program loads at run time, built before it
#   FORMS     form resources embedded into the program
#   DEFINES   compile definitions
#
# Every program links the test-support library (tests/support) and GoogleTest; its tests
# are labelled with the folder path (and "legacy" for the legacy edition). The programs
# made are left in TAVO_TEST_TARGETS for further settings in the folder's file.
function(tavo_test)
  cmake_parse_arguments(T "EDITIONS;MODULE;PLUGIN" "" "LINK;DEPENDS;FORMS;DEFINES" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavo_test: unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "tavo_test: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" base "test_${folder}")
  set(editions "")
  if(T_EDITIONS OR T_MODULE OR T_PLUGIN)
    set(editions ${TAVO_EDITIONS})
  else()
    set(editions none)
  endif()
  set(made "")
  foreach(edition IN LISTS editions)
    set(name ${base})
    set(prefix "")
    set(labels ${folder})
    if(edition STREQUAL "legacy")
      set(name ${base}_legacy)
      set(prefix "legacy.")
      list(APPEND labels legacy)
    endif()
    add_executable(${name} ${sources})
    target_compile_options(${name} PRIVATE ${TAVO_WARNINGS})
    target_link_libraries(${name} PRIVATE ${T_LINK} tavotestsupport GTest::gmock GTest::gtest_main)
    if(T_MODULE)
      target_link_libraries(${name} PRIVATE tavomodule_${edition})
    endif()
    if(T_PLUGIN)
      add_dependencies(${name} Tavo61C_${edition})
    endif()
    if(edition STREQUAL "legacy")
      target_compile_definitions(${name} PRIVATE TAVO_LEGACY)
    endif()
    if(T_DEPENDS)
      add_dependencies(${name} ${T_DEPENDS})
    endif()
    if(T_DEFINES)
      target_compile_definitions(${name} PRIVATE ${T_DEFINES})
    endif()
    if(T_FORMS)
      tavo_form_resources(${name} ${T_FORMS})
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      BUILD_RPATH "${TAVO_BIN_DIR}")
    tavo_discover_tests(${name} "${prefix}" "${labels}")
    list(APPEND made ${name})
  endforeach()
  set(TAVO_TEST_TARGETS ${made} PARENT_SCOPE)
endfunction()

# Registers a test program's cases with CTest, one test per case, once it is built. Not
# GoogleTest's own discovery: its listing carries each parameter's printed value, and a
# value holding a backslash (a Windows path) ran neighbouring cases together into one
# very long name, which both hid those cases and padded every line of the test run.
set(TAVO_DISCOVERY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TavoDiscoverTests.cmake)
function(tavo_discover_tests name prefix labels)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  string(REPLACE ";" "," label_text "${labels}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${name}>"
      -D "OUTPUT=${list_file}"
      -D "PREFIX=${prefix}"
      -D "LABELS=${label_text}"
      -D "BIN_DIR=${TAVO_BIN_DIR}"
      -P ${TAVO_DISCOVERY_SCRIPT}
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Embeds form resources (.dfm files, UTF-8 in the repository) into a target; each is
# registered when the target is loaded, under the class its root object names. The texts
# are compiled as narrow literals, so they arrive in the execution character set (GB),
# as the designed form texts are.
function(tavo_form_resources target)
  set(body "// Generated from the form resources of ${target}.\n#include \"platform/vcl/FormResource.h\"\n\nnamespace {\n")
  set(index 0)
  foreach(dfm IN LISTS ARGN)
    get_filename_component(path ${dfm} ABSOLUTE)
    get_filename_component(fileName ${dfm} NAME)
    file(READ ${path} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    string(APPEND body "const TFormResourceRegistration Resource${index}(\"${fileName}\", R\"TavoDfm(${text})TavoDfm\");\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND body "}  // namespace\n")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_form_resources.cpp)
  file(WRITE ${out}.tmp "${body}")
  configure_file(${out}.tmp ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# <chrono> (and Asio, which includes it) spells "µs" in a narrow literal that the GB code
# page cannot hold. Sources that include it and hold no program texts of their own are
# compiled with UTF-8 as their execution character set. Call it in the folder that
# defines the target.
function(tavo_utf8_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fexec-charset=UTF-8)
endfunction()
