# The server's library, and the programs the tests start: the daemon, its worker and the
# test server libraries.
target_link_libraries(${name} PRIVATE tavoappserver)
foreach(dep TavoAppServer TavoAppWorker)
  if(TARGET ${dep})
    add_dependencies(${name} ${dep})
  endif()
endforeach()
