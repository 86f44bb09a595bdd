# kestrava_library(NAME DIR [LIBS ...])
# A static library of every .cpp in DIR (not below it) but main.cpp, which is the folder's program.
# While DIR has no sources it is an interface library, so a folder can exist before its code does.
function(kestrava_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(ARGC GREATER 2)
    set(libs ${ARGN})
  endif()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${libs})
    return()
  endif()
  # Headers are listed so moc sees a Q_OBJECT class added to an existing build.
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_link_libraries(${name} PUBLIC ${libs})
endfunction()

# kestrava_test(NAME DIR [LIBS ...])
# One GoogleTest binary of every *_test.cpp in DIR, registered with CTest case by case.
function(kestrava_test name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KESTRAVA_BIN_DIR="${KESTRAVA_BIN_DIR}"
    KESTRAVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kestrava_program(NAME DIR [LIBS ...])
# The thin program DIR/main.cpp, when it exists.
function(kestrava_program name dir)
  if(EXISTS ${dir}/main.cpp)
    add_executable(${name} ${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()
