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
    # Compiled eight sources to a unit, as the test programs are.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    kestrava_expose(${name} PUBLIC ${arg_HEADERS})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    if("${arg_PUBLIC};${arg_PRIVATE}" MATCHES "Qt6::")
      target_precompile_headers(${name} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.h>")
    endif()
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

# Test tiers, as CTest labels (ctest -L unit):
#   unit         the test binary alone: no program of this project, no X, Wayland or bus server
#                (stand-in commands such as a copy of sleep, and forks of itself, are allowed)
#   integration  runs programs of this project or a private X, Wayland or bus server
#   desktop      a user's path end to end: the real programs under Xvfb with a window manager
#   packaging    the install rules and the package
set(KESTRAVA_TEST_TIERS unit integration desktop packaging)

function(kestrava_check_tier tier what)
  if(NOT tier IN_LIST KESTRAVA_TEST_TIERS)
    message(FATAL_ERROR "${what}: unknown test tier '${tier}' (tiers: ${KESTRAVA_TEST_TIERS})")
  endif()
endfunction()

# kestrava_label_tests(TIER TESTS...)
# For tests added with add_test.
function(kestrava_label_tests tier)
  kestrava_check_tier(${tier} "kestrava_label_tests(${ARGN})")
  set_tests_properties(${ARGN} PROPERTIES LABELS ${tier})
endfunction()

# The compile flags every test program shares, its precompiled header's host included.
function(kestrava_test_flags name)
  # What the optimised build checks is the optimised product; its tests' own code compiles in
  # half the time with light optimisation and line tables only.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  target_compile_definitions(${name} PRIVATE
    KESTRAVA_BIN_DIR="${KESTRAVA_BIN_DIR}"
    KESTRAVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# kestrava_uses_qt(TARGET OUT): whether TARGET links Qt, directly or through its libraries.
function(kestrava_uses_qt target out)
  set(found FALSE)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6::")
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Parsing gtest and Qt is most of a test source's compile time. Two precompiled headers serve
# every test program: one with Qt, one without (a program without Qt cannot link Qt's headers).
# A compiler takes a precompiled header only with the same flags and Qt module macros, so each
# program with Qt is given the macros of every Qt module the header's host links. It does not
# link those modules: another Qt library changes the order in which Qt shuts down.
set(KESTRAVA_TEST_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus Qt6::Network Qt6::Test)
function(kestrava_test_share_precompiled name)
  kestrava_uses_qt(${name} qt)
  set(host kestrava_test_pch)
  set(libs "")
  set(macros "")
  if(qt)
    set(host kestrava_test_pch_qt)
    set(libs ${KESTRAVA_TEST_QT})
    foreach(module ${libs})
      list(APPEND macros "$<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>")
    endforeach()
  endif()
  if(NOT TARGET ${host})
    add_executable(${host} ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledHost.cpp)
    target_link_libraries(${host} PRIVATE ${libs} GTest::gmock GTest::gtest_main)
    kestrava_test_flags(${host})
    target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/Precompiled.h)
    set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  target_compile_definitions(${name} PRIVATE ${macros})
  target_precompile_headers(${name} REUSE_FROM ${host})
endfunction()

# kestrava_test(NAME TIER DIR [LIBS ...] [UNIT|INTEGRATION|DESKTOP PATTERN ...])
# One GoogleTest binary of every *_test.cpp in DIR, registered with CTest case by case (but see
# kestrava_discover_tests), its cases labelled TIER. A tier keyword after the libraries moves the
# cases matching its GoogleTest patterns ("Suite.*", "Suite.Case") to that tier, for a file that
# mixes kinds. A folder without test files fails the configure step, so a misspelt folder cannot
# drop its tests quietly.
# Each tier's target (tier_unit, ...) builds the binaries with cases of that tier.
set_property(GLOBAL PROPERTY KESTRAVA_TEST_FILES "")
foreach(tier IN LISTS KESTRAVA_TEST_TIERS)
  add_custom_target(tier_${tier})
endforeach()
function(kestrava_test name tier dir)
  kestrava_check_tier("${tier}" "kestrava_test(${name})")
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "UNIT;INTEGRATION;DESKTOP")
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT sources)
    message(FATAL_ERROR "kestrava_test(${name}): no *_test.cpp in ${dir}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRAVA_TEST_FILES ${sources})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${KESTRAVA_TEST_INCLUDE})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gmock GTest::gtest_main)
  kestrava_test_share_precompiled(${name})
  # Compiled eight sources to a unit: their headers and templates are compiled once, not eight
  # times. A file's helpers must then be named apart from its neighbours'.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  kestrava_test_flags(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  set(moved "")
  foreach(other unit integration desktop)
    string(TOUPPER ${other} keyword)
    if(arg_${keyword})
      list(JOIN arg_${keyword} ":" patterns)
      list(APPEND moved ${arg_${keyword}})
      kestrava_discover_tests(${name} ${other} "${patterns}")
    endif()
  endforeach()
  set(rest "")
  if(moved)
    list(JOIN moved ":" rest)
    set(rest "-${rest}")
  endif()
  kestrava_discover_tests(${name} ${tier} "${rest}")
endfunction()

# The desktop tier's virtual keyboard takes the protocol's pauses shortened tenfold, so a user's
# path does not wait out each 8 s apply; the integration tier keeps the real pauses and checks them.
# The longer tiers start first and the short cases fill the cores around them (once ctest has
# measured the tests, its measured times take over). In the sanitizer tree a program's unit cases
# run in one process: starting a sanitized process costs more than most unit cases.
function(kestrava_discover_tests name tier filter)
  add_dependencies(tier_${tier} ${name})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${tier})
  if(tier STREQUAL "desktop")
    list(APPEND properties ENVIRONMENT_MODIFICATION "KESTRAVA_SIM_PAUSE_DIVISOR=set:10" COST 20)
  elseif(tier STREQUAL "integration")
    list(APPEND properties COST 5)
  endif()
  if(KESTRAVA_SANITIZE AND tier STREQUAL "unit")
    set(only "")
    if(filter)
      set(only --gtest_filter=${filter})
    endif()
    add_test(NAME ${name}.unit COMMAND ${name} ${only})
    set_tests_properties(${name}.unit PROPERTIES ${properties} COST 5)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
      PROPERTIES ${properties})
  endif()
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
