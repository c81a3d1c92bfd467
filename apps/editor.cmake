# The editor in its two editions, from one source.
foreach(program kaoeditpk kaoedit)
  add_executable(${program} ${program}.cpp)
  target_link_libraries(${program} PRIVATE kao_app_windows)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
