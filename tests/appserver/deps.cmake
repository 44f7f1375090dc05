target_link_libraries(${name} PRIVATE tavolistener)
# The listener tests wait with <chrono>, which the GB execution character set cannot hold.
tavo_utf8_sources(${CMAKE_CURRENT_LIST_DIR}/ListenerTest.cpp)
