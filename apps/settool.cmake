# Set: the settings tool, one build for both editions.
if(TARGET kao_settool)
  add_executable(Set Set.cpp)
  target_link_libraries(Set PRIVATE kao_settool kao_platform_widgets)
  install(TARGETS Set RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
