# kao_flush_shim: a library loaded ahead of the C library (LD_PRELOAD) that counts a program's
# flushes and can slow each one down (tests/support/flush_shim.cpp). Tests count with it,
# benchmarks make storage slow with it. Built without the sanitizers: it only passes calls on.
if(NOT TARGET kao_flush_shim)
  add_library(kao_flush_shim MODULE ${PROJECT_SOURCE_DIR}/tests/support/flush_shim.cpp)
  set_target_properties(kao_flush_shim PROPERTIES PREFIX "" COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
  target_link_libraries(kao_flush_shim PRIVATE ${CMAKE_DL_LIBS})
endif()
