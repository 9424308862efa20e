# vestan_folder_library(<name> <folder> [DEPENDS <lib>...])
# One static library per source folder, named vestan_<name>, built from every
# .cpp in src/<folder> but main.cpp (subfolders such as qt/ are separate libraries). A
# folder with headers only gives an interface library.
function(vestan_folder_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  # An entry point is the executable's, not the library's.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(vestan_${name} STATIC ${sources})
    target_include_directories(vestan_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vestan_${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(vestan_${name} INTERFACE)
    target_include_directories(vestan_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vestan_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# vestan_test_program(<target> <name> <sources>...)
# A test program over the folder library vestan_<name>. Tests find their
# fixtures and the shipped data through VESTAN_FIXTURES_DIR and
# VESTAN_DATA_DIR. The tests' own code is compiled with VESTAN_TEST_FLAGS
# after the build type's flags (default -O1 in the optimised builds): the code
# it tests keeps the build's optimisation, and the test bodies, most of the
# build's time, compile in two thirds of it (at -O0 in half, under the
# sanitizers).
function(vestan_test_program target name)
  target_sources(${target} PRIVATE ${ARGN})
  target_link_libraries(${target} PRIVATE vestan_${name} GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    VESTAN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VESTAN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  separate_arguments(flags UNIX_COMMAND "${VESTAN_TEST_FLAGS}")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:${flags}>)
endfunction()

# vestan_folder_tests(<name> <folder>)
# One test program per test folder, from every *_test.cpp in tests/<folder>,
# linked with vestan_<name>.
function(vestan_folder_tests name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target})
  vestan_test_program(${target} ${name} ${sources})
  # Under the sanitizers, leaks inside Mesa's software driver are not ours
  # (see the suppressions file); other builds ignore the variable.
  # The leak check's options are VESTAN_LSAN_OPTIONS (tests/CMakeLists.txt).
  # They run in a folder of their own: the build's folder holds the
  # program's data (settings, message file), which a test must not pick up.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/test-work)
  gtest_discover_tests(${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/test-work
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT
                       "LSAN_OPTIONS=${VESTAN_LSAN_OPTIONS}")
endfunction()

# vestan_thread_tests(<name> <file>...)
# The files of tests/<folder of name> that hold the tests of threaded code,
# as a program of their own, <name>_thread_tests, which only the
# thread-sanitizer build of CI makes (the target "thread_tests") and runs: it
# builds these files alone rather than the whole folder's tests.
function(vestan_thread_tests name)
  set(target ${name}_thread_tests)
  add_executable(${target} EXCLUDE_FROM_ALL)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  vestan_test_program(${target} ${name} ${ARGN})
  if(NOT TARGET thread_tests)
    add_custom_target(thread_tests)
  endif()
  add_dependencies(thread_tests ${target})
endfunction()

# vestan_tests_of(<variable> <name>)
# The test programs over vestan_<name>: the folder's and its thread tests'.
function(vestan_tests_of variable name)
  set(targets)
  foreach(t ${name}_tests ${name}_thread_tests)
    if(TARGET ${t})
      list(APPEND targets ${t})
    endif()
  endforeach()
  set(${variable} ${targets} PARENT_SCOPE)
endfunction()
