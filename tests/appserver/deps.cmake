# The server's library, and the programs the tests start: the daemon, its worker and the
# test server libraries.
target_link_libraries(${name} PRIVATE tavoappserver)
foreach(dep TavoAppServer TavoAppWorker)
  if(TARGET ${dep})
    add_dependencies(${name} ${dep})
  endif()
endforeach()
# The listener tests wait with <chrono>, which the GB execution character set cannot hold.
tavo_utf8_sources(${CMAKE_CURRENT_LIST_DIR}/ListenerTest.cpp)
