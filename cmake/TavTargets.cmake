# tav_library(<name> [DEPS <targets>...])
# One library per subsystem folder: every .cpp of the folder (not of tests/),
# and a test executable of every .cpp in tests/ when there are any.
function(tav_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                    ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(tsrcs)
    add_executable(${name}_tests ${tsrcs})
    target_link_libraries(${name}_tests PRIVATE ${name} tavtestsupport ${ARG_TEST_DEPS} Qt6::Test GTest::gtest)
    # The folders of the build reach the tests as compiled-in values.
    target_compile_definitions(${name}_tests PRIVATE TAV_BUILD_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                                     TAV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()

# tav_program(<CODE> [DEPS <targets>...]): one executable of the program folder.
function(tav_program code)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${code} ${srcs})
  target_link_libraries(${code} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAV_PROGRAMS ${code})
endfunction()
