# The build keeps the layers apart: a target can include only the headers of the targets it links.
# Every header is included by its path from the top of the tree ("settings/IniFile.h"), so each
# library puts links to its own headers under a folder of its own in the build tree and offers
# that folder, and nothing else, to itself and its users.

# kestrava_expose(TARGET SCOPE HEADERS...)
# Headers are given relative to the current source folder.
function(kestrava_expose target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header ${ARGN})
    get_filename_component(absolute ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${absolute} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# kestrava_library(NAME SOURCES ... HEADERS ... [PUBLIC libs...] [PRIVATE libs...])
# A static library of the listed sources; without sources a header-only (interface) library.
# PUBLIC: libraries whose headers this library's headers include; PRIVATE: used by its sources only.
function(kestrava_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS;PUBLIC;PRIVATE")
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES} ${arg_HEADERS})
    kestrava_expose(${name} PUBLIC ${arg_HEADERS})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    kestrava_expose(${name} INTERFACE ${arg_HEADERS})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  endif()
endfunction()

# kestrava_program(NAME SOURCE [LIBS ...])
function(kestrava_program name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# The test folders' own headers ("tests/support/DesktopSession.h") for test targets only.
set(KESTRAVA_TEST_INCLUDE ${CMAKE_BINARY_DIR}/include/tests_only)
file(MAKE_DIRECTORY ${KESTRAVA_TEST_INCLUDE})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/tests ${KESTRAVA_TEST_INCLUDE}/tests SYMBOLIC)

# kestrava_test(NAME DIR [LIBS ...])
# One GoogleTest binary of every *_test.cpp in DIR, registered with CTest case by case. A folder
# without test files fails the configure step, so a misspelt folder cannot drop its tests quietly.
set_property(GLOBAL PROPERTY KESTRAVA_TEST_FILES "")
function(kestrava_test name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT sources)
    message(FATAL_ERROR "kestrava_test(${name}): no *_test.cpp in ${dir}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRAVA_TEST_FILES ${sources})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${KESTRAVA_TEST_INCLUDE})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KESTRAVA_BIN_DIR="${KESTRAVA_BIN_DIR}"
    KESTRAVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kestrava_check_tests_registered(ROOT)
# Fails the configure step when a *_test.cpp under ROOT belongs to no test binary.
function(kestrava_check_tests_registered root)
  file(GLOB_RECURSE present CONFIGURE_DEPENDS ${root}/*_test.cpp)
  get_property(registered GLOBAL PROPERTY KESTRAVA_TEST_FILES)
  list(REMOVE_ITEM present ${registered})
  if(present)
    string(REPLACE ";" "\n  " present "${present}")
    message(FATAL_ERROR "test files in no test binary:\n  ${present}")
  endif()
endfunction()
