# fw_module(<target> LIBS <deps...>): a static library of every .cpp in the calling
# folder (and the extra folders given in DIRS), with src/ as its include root.
function(fw_module target)
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d ${ARG_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    # A module that holds only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# fw_test(<name> LIBS <deps...>): one GoogleTest binary of every .cpp in the calling
# folder. Each of its cases is a CTest test of its own, "<name>/<Suite>.<Case>", labelled
# after the folder above (unit or integration), so a skipped case shows as skipped. The
# cases of one binary run one at a time, as they share fixtures (a scratch database, a
# private X server); binaries run side by side. The cases are listed when ctest runs,
# so listing never runs a sanitized binary during the build.
# Their main() is the test support's, which prepares the process as the program does.
include(GoogleTest)
function(fw_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "fw_test(${name}): no .cpp files in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  get_filename_component(kind_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(label ${kind_dir} NAME)
  if(NOT label MATCHES "^(unit|integration)$")
    message(FATAL_ERROR "fw_test(${name}): test folders live under tests/unit or tests/integration")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fw_test_support GTest::gtest)
  gtest_discover_tests(${name}
    EXTRA_ARGS --gtest_color=no
    TEST_PREFIX "${name}/"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES
      LABELS ${label}
      TIMEOUT 600
      RESOURCE_LOCK ${name}
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
