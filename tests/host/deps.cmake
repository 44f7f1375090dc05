# The host's library; the glyph library serves as a library that is no plug-in. The session
# tests load a plug-in of their own, "SessionC.dll": the module with a small option form
# (plugin/), built as the plug-in is.
target_link_libraries(${name} PRIVATE tavohost)
if(TARGET glyphbank)
  add_dependencies(${name} glyphbank)
endif()
if(TARGET tavomodule_current AND NOT TARGET host_session_plugin)
  set(plugin host_session_plugin)
  add_library(${plugin} SHARED ${CMAKE_CURRENT_LIST_DIR}/plugin/SessionPlugIn.cc)
  tavo_windows_library(${plugin} SessionC)
  target_compile_options(${plugin} PRIVATE ${TAVO_WARNINGS})
  target_link_libraries(${plugin} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tavomodule_current>" tavoplatform)
  target_link_options(${plugin} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/module/entry/Tavo61C.ver
    -Wl,--no-undefined -Wl,-z,nodelete)
  set_target_properties(${plugin} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/session-plugin BUILD_RPATH "${TAVO_BIN_DIR}")
  tavo_form_resources(${plugin} ${CMAKE_CURRENT_LIST_DIR}/plugin/SessionForm.dfm)
endif()
if(TARGET host_session_plugin)
  add_dependencies(${name} host_session_plugin TavoHost)
  target_compile_definitions(${name} PRIVATE
    SESSION_PLUGIN="${CMAKE_BINARY_DIR}/tests/session-plugin/SessionC.dll")
endif()
