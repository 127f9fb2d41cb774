# Small helpers shared by every folder.

# voz_test(NAME [GUI] SOURCES a.cpp b.cpp LIBS x y [LABELS l] [LONG Suite.Test ...])
# A GoogleTest executable (kept out of the program folder) registered with CTest.
# Tests run with the program folder as working directory's neighbour and with
# QT_QPA_PLATFORM=offscreen. GUI tests get a main that creates the application
# object (platform/vcl), the scripted dialogs and screenshots of failures.
# LONG names the tests whose fault sweeps sample the writes: each runs again, striking every
# write, in the long run only (`ctest -C Long -L long`).
# SHARED_INI: the forms under test keep their places in the program's INI, which is the test
# program's own file: its tests run one at a time, or one would read what another just wrote.
function(voz_test name)
  cmake_parse_arguments(T "GUI;SHARED_INI" "TIMEOUT" "SOURCES;LIBS;LABELS;LONG" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           BUILD_RPATH "${VOZ_BIN_DIR};${VOZ_TEST_LIB_DIR}"
                                           INSTALL_RPATH "${VOZ_BIN_DIR};${VOZ_TEST_LIB_DIR}")
  if(T_GUI)
    set(_main voz_gui_test_main)
  else()
    set(_main GTest::gtest_main)
  endif()
  # Every test program gets the engine's crash switches (platform/paradox/tests/crashtest.h) and
  # the fault sweeps over them.
  target_link_libraries(${name} PRIVATE vozparadox_crashtest vozparadox_testing ${T_LIBS} GTest::gtest ${_main} Threads::Threads)
  target_compile_definitions(${name} PRIVATE VOZ_BIN_DIR="${VOZ_BIN_DIR}"
                             VOZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The sanitizers' build runs the same tests several times slower (forks of its large shadow
  # memory above all).
  if(VOZ_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
  endif()
  # Every test is labelled with its folder, so a run can pick modules (scripts/test --sanitize).
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(APPEND T_LABELS ${_folder})
  set(_lock)
  if(T_SHARED_INI)
    set(_lock RESOURCE_LOCK ${name}.ini)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ${_lock})
  foreach(_t ${T_LONG})
    add_test(NAME ${_t}.whole COMMAND ${name} --gtest_filter=${_t} CONFIGURATIONS Long)
    set_tests_properties(${_t}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VOZ_SWEEP_WHOLE=1"
                                               TIMEOUT 7200 LABELS "long;${_folder}")
  endforeach()
endfunction()

# voz_library(NAME SHARED|STATIC|OBJECT SOURCES ... LIBS ... [MOC]): a library of ours,
# with its folder's parent on the include path so code says #include "platform/rtl/x.h".
# MOC: some of its classes declare Q_OBJECT.
function(voz_library name kind)
  cmake_parse_arguments(L "MOC" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${L_LIBS} PUBLIC ${L_PUBLIC_LIBS})
  if(L_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# voz_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench,
# run by scripts/bench, finding the program folder's libraries.
function(voz_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE vozparadox_crashtest ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE VOZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                           BUILD_RPATH "${VOZ_BIN_DIR};${VOZ_TEST_LIB_DIR}"
                                           INSTALL_RPATH "${VOZ_BIN_DIR};${VOZ_TEST_LIB_DIR}")
endfunction()
