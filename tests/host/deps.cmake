# The host's library; the glyph library serves as a library that is no plug-in.
target_link_libraries(${name} PRIVATE tavohost)
if(TARGET glyphbank)
  add_dependencies(${name} glyphbank)
endif()
# The command-line program, which some tests run as a person does.
target_link_libraries(${name} PRIVATE companydb)
add_dependencies(${name} TavoHost)
