# Helpers that give every layer the same shape: one static library from the folder's sources
# (sub-folders included, tests excluded) and one test program from <folder>/tests.

function(morlenta_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(morlenta_tests library)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  # tests/helpers/ holds small programs that tests start; tests/data/ holds inputs.
  list(FILTER sources EXCLUDE REGEX "/tests/(helpers|data)/")
  if(NOT sources)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${library}_tests ${sources})
  # Every test program links the core test support; those of the ui layer and above name
  # test_support_ui (the form fixture, skins written in the test) among their DEPS.
  target_link_libraries(${library}_tests PRIVATE ${library} ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${library}_tests PRIVATE
    MORLENTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MORLENTA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${library}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
