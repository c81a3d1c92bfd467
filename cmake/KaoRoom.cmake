# A room is a folder of src/ made one library, kao_<room>. It exports its own headers and no
# others: its include directory in the build tree holds a single link, <room> -> src/<room>, so
# "<room>/x.h" is found only by targets that link the room. What a room may use is what it links.
#
# kao_room(<room> [NO_QT] [SOURCES ...] [LINKS ...])
#   no SOURCES makes a header-only room; NO_QT turns Qt's code generators off for it.
function(kao_room room)
  cmake_parse_arguments(R "NO_QT" "" "SOURCES;LINKS" ${ARGN})
  set(include_dir "${CMAKE_BINARY_DIR}/rooms/${room}")
  file(MAKE_DIRECTORY "${include_dir}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${include_dir}/${room}" SYMBOLIC)
  set(target kao_${room})
  if(R_SOURCES)
    add_library(${target} STATIC ${R_SOURCES})
    target_include_directories(${target} PUBLIC "${include_dir}")
    target_link_libraries(${target} PUBLIC ${R_LINKS})
    if(R_NO_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${include_dir}")
    target_link_libraries(${target} INTERFACE ${R_LINKS})
  endif()
endfunction()
