# The report program's code, and the library itself for the tests that load it by name.
target_link_libraries(${name} PRIVATE tavo61s companydb)
if(TARGET TAVO61S)
  add_dependencies(${name} TAVO61S)
endif()
