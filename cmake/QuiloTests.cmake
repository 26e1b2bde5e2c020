# quilo_test_folder(name): every *_test.cpp of the calling folder becomes one
# GoogleTest program `name`, linked with every library of the game.
function(quilo_test_folder name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY QUILO_LIBRARIES)
  quilo_test(${name} SOURCES ${srcs} LINKS ${libs})
endfunction()
