# Precompiled headers (QV_PCH, on by default). Three headers, each compiled
# once per build in a target of its own and reused by every target of its
# kind: qv_pch_core.h for the libraries without windows (Qt Core only, so
# the engine's libraries still see no widget header), qv_pch_widgets.h for
# the libraries with windows, qv_pch_test.h (with GoogleTest) for the test
# programs. GCC takes a precompiled header only where it was made with the
# same -fPIC/-fPIE and the same macros (QT_CORE_LIB, QT_WIDGETS_LIB, ...),
# hence a static library hosts the libraries' headers and a program the
# tests'; -Winvalid-pch says when one is refused. The headers are named in
# the <...> form so that the generated cmake_pch.hxx holds no absolute path
# and ccache hits across worktrees (CMakeLists.txt sets its sloppiness).
# Called once at the top level after every folder is added: it walks the
# targets, so no folder's CMakeLists.txt has to mention it.
function(_qv_pch_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qv_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

function(_qv_pch_host name type header)
  if(type STREQUAL "EXECUTABLE")
    add_executable(${name} ${QV_SOURCE_DIR}/cmake/pch/pch_host.cpp)
    target_compile_options(${name} PRIVATE ${QV_PROGRAM_OPT})
  else()
    add_library(${name} STATIC ${QV_SOURCE_DIR}/cmake/pch/pch_host_lib.cpp)
  endif()
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  target_include_directories(${name} PRIVATE ${QV_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} qv_warnings)
  target_precompile_headers(${name} PRIVATE <${header}>)
endfunction()

function(qv_precompiled_headers)
  if(NOT QV_PCH)
    return()
  endif()
  _qv_pch_targets(${QV_SOURCE_DIR} targets)
  _qv_pch_host(qv_pch_core STATIC_LIBRARY cmake/pch/qv_pch_core.h Qt6::Core)
  _qv_pch_host(qv_pch_widgets STATIC_LIBRARY cmake/pch/qv_pch_widgets.h Qt6::Widgets)
  if(QV_BUILD_TESTS)
    _qv_pch_host(qv_pch_test EXECUTABLE cmake/pch/qv_pch_test.h Qt6::Widgets GTest::gtest)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(links "")
    _qv_collect_links(${target} links)
    set(host "")
    if(type STREQUAL "EXECUTABLE")
      if(TARGET qv_pch_test AND "GTest::gtest" IN_LIST links AND "Qt6::Widgets" IN_LIST links)
        set(host qv_pch_test)
      endif()
    elseif("Qt6::Widgets" IN_LIST links)
      set(host qv_pch_widgets)
    elseif("Qt6::Core" IN_LIST links)
      set(host qv_pch_core)
    endif()
    if(host)
      target_include_directories(${target} PRIVATE ${QV_SOURCE_DIR})
      target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)

# qv_library(<name> SOURCES ... DEPS ...): one library per source folder,
# static unless QV_SHARED_LIBS (CMakeLists.txt).
function(qv_library name)
  cmake_parse_arguments(QL "" "" "SOURCES;DEPS" ${ARGN})
  if(QV_SHARED_LIBS)
    add_library(${name} SHARED ${QL_SOURCES})
    install(TARGETS ${name} LIBRARY DESTINATION ${QV_INSTALL_LIBDIR})
  else()
    add_library(${name} STATIC ${QL_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${QV_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QL_DEPS} PRIVATE qv_warnings)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QV_UNITY})
endfunction()

# Keeps the sources named in cmake/unity_alone.cmake out of the batches of
# whichever target compiles them. Called once at the top level after every
# folder is added, as the precompiled headers are.
function(qv_unity_alone)
  if(NOT QV_UNITY)
    return()
  endif()
  _qv_pch_targets(${QV_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      if(IS_ABSOLUTE "${src}")
        set(path "${src}")
      else()
        set(path "${dir}/${src}")
      endif()
      file(RELATIVE_PATH rel ${QV_SOURCE_DIR} ${path})
      if(rel IN_LIST QV_UNITY_ALONE)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# qv_test(<name> SOURCES ... DEPS ... [FIXTURES ...] [LABELS ...] [SERIAL]
#         [LOCK <resource>] [COST <n>] [ALONE] [AUTOMOC]): GoogleTest tests,
# registered one by one with CTest. LOCK runs its tests one at a time but
# beside the others; a high COST starts them first in a fresh run.
# qv_test_defines(<name> ...) and qv_test_depends(<name> ...) give them
# compile definitions and build-order dependencies.
#
# The tests of one folder that share their fixtures and labels are linked
# into one program, compiled in unity batches as the libraries are (a test
# source's own code is small beside the inline code of the Qt and
# GoogleTest headers it instruments, which a batch compiles once); the
# names given to qv_test group sources, not programs. A program with LOCK,
# SERIAL, COST or ALONE stays one of its own.
#
# Every test is still its own CTest test, reported on its own, but a
# program's tests run together in a few processes ("<program> batch i/n",
# tests/support/run_batch.py, a fixture each test requires), about
# QV_TEST_BATCH_SIZE tests a process: starting a sanitized program with its
# libraries, the offscreen platform and the office process once a test was
# most of the suite's time. A test that passed there is reported from its
# batch; any other runs again on its own (tests/support/run_case.sh), and
# that run decides. ALONE (and SERIAL, LOCK) keeps one process a test;
# QV_TEST_BATCH=0 in the environment does the same for a whole run.
set(QV_TEST_BATCH_SIZE 16 CACHE STRING "Tests run together in one process by the batch runner")
# The system's Python (a shim of a Python version manager, first on some
# users' PATH, costs a shell start at every run).
find_program(QV_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)

function(qv_test name)
  cmake_parse_arguments(QT "SERIAL;ALONE;AUTOMOC" "LOCK;COST" "SOURCES;DEPS;FIXTURES;LABELS" ${ARGN})
  set(sources "")
  foreach(src IN LISTS QT_SOURCES)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${path}")
  endforeach()
  if(QT_LOCK OR QT_SERIAL OR QT_COST OR QT_ALONE)
    set(program ${name})
  else()
    # The folder's program for these fixtures and labels.
    file(RELATIVE_PATH rel "${QV_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" program "test_${rel}")
    foreach(part IN LISTS QT_LABELS)
      string(APPEND program "_${part}")
    endforeach()
    if(NOT QT_FIXTURES)
      string(APPEND program "_plain")
    endif()
  endif()
  get_property(known DIRECTORY PROPERTY QV_TEST_PROGRAMS)
  if(NOT program IN_LIST known)
    set_property(DIRECTORY APPEND PROPERTY QV_TEST_PROGRAMS ${program})
    set_property(GLOBAL PROPERTY QV_TEST_${program}_FIXTURES "${QT_FIXTURES}")
    set_property(GLOBAL PROPERTY QV_TEST_${program}_LABELS "${QT_LABELS}")
    set_property(GLOBAL PROPERTY QV_TEST_${program}_OPTIONS SERIAL ${QT_SERIAL} ALONE ${QT_ALONE}
                 LOCK "${QT_LOCK}" COST "${QT_COST}")
    if(NOT known)
      cmake_language(DEFER CALL _qv_test_programs)
    endif()
  endif()
  set_property(GLOBAL PROPERTY QV_TEST_NAME_${name} ${program})
  set_property(GLOBAL APPEND PROPERTY QV_TEST_${program}_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY QV_TEST_${program}_DEPS ${QT_DEPS})
  if(QT_AUTOMOC)
    set_property(GLOBAL PROPERTY QV_TEST_${program}_AUTOMOC ON)
  endif()
endfunction()

function(qv_test_defines name)
  get_property(program GLOBAL PROPERTY QV_TEST_NAME_${name})
  if(NOT program)
    message(FATAL_ERROR "qv_test_defines: no qv_test named ${name}")
  endif()
  # The sources of one program share their definitions: a name given two
  # values would change one test's meaning unseen.
  get_property(have GLOBAL PROPERTY QV_TEST_${program}_DEFINES)
  foreach(def IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" key "${def}")
    foreach(old IN LISTS have)
      string(REGEX REPLACE "=.*" "" old_key "${old}")
      if(old_key STREQUAL key AND NOT old STREQUAL def)
        message(FATAL_ERROR "qv_test_defines(${name}): ${key} already has another value in ${program}")
      endif()
    endforeach()
    if(NOT def IN_LIST have)
      list(APPEND have "${def}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QV_TEST_${program}_DEFINES "${have}")
endfunction()

function(qv_test_depends name)
  get_property(program GLOBAL PROPERTY QV_TEST_NAME_${name})
  if(NOT program)
    message(FATAL_ERROR "qv_test_depends: no qv_test named ${name}")
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_TEST_${program}_DEPENDS ${ARGN})
endfunction()

# At the end of each folder: its programs, each registered with CTest.
function(_qv_test_programs)
  get_property(programs DIRECTORY PROPERTY QV_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(sources GLOBAL PROPERTY QV_TEST_${program}_SOURCES)
    get_property(deps GLOBAL PROPERTY QV_TEST_${program}_DEPS)
    get_property(defines GLOBAL PROPERTY QV_TEST_${program}_DEFINES)
    get_property(depends GLOBAL PROPERTY QV_TEST_${program}_DEPENDS)
    get_property(automoc GLOBAL PROPERTY QV_TEST_${program}_AUTOMOC)
    get_property(fixtures GLOBAL PROPERTY QV_TEST_${program}_FIXTURES)
    get_property(labels GLOBAL PROPERTY QV_TEST_${program}_LABELS)
    get_property(options GLOBAL PROPERTY QV_TEST_${program}_OPTIONS)
    cmake_parse_arguments(QT "" "SERIAL;ALONE;LOCK;COST" "" ${options})
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES deps)
    add_executable(${program} ${sources})
    target_compile_options(${program} PRIVATE ${QV_PROGRAM_OPT})
    target_link_libraries(${program} PRIVATE ${deps} qv_testsupport GTest::gtest qv_warnings)
    set_target_properties(${program} PROPERTIES UNITY_BUILD ${QV_UNITY})
    if(defines)
      target_compile_definitions(${program} PRIVATE ${defines})
    endif()
    if(depends)
      add_dependencies(${program} ${depends})
    endif()
    if(automoc)
      set_target_properties(${program} PROPERTIES AUTOMOC ON)
    endif()
    _qv_test_register(${program} "${sources}" "${fixtures}" "${labels}" "${QT_SERIAL}" "${QT_ALONE}"
                      "${QT_LOCK}" "${QT_COST}")
  endforeach()
endfunction()

function(_qv_test_register program sources fixtures labels serial alone lock cost)
  set(props "")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(serial)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(lock)
    list(APPEND props RESOURCE_LOCK ${lock})
  endif()
  if(cost)
    list(APPEND props COST ${cost})
  endif()
  set(required ${fixtures})
  if(NOT alone AND NOT serial AND NOT lock)
    # How many shares: the tests the sources declare (a parameterised test
    # counts once; close enough to size the shares).
    set(count 0)
    foreach(path IN LISTS sources)
      file(READ "${path}" text)
      string(REGEX MATCHALL "(^|\n)[ \t]*TEST(_F|_P)?\\(" hits "${text}")
      list(LENGTH hits n)
      math(EXPR count "${count} + ${n}")
    endforeach()
    math(EXPR shares "(${count} + ${QV_TEST_BATCH_SIZE} - 1) / ${QV_TEST_BATCH_SIZE}")
    if(shares LESS 1)
      set(shares 1)
    endif()
    math(EXPR last "${shares} - 1")
    math(EXPR share_cost "100 + ${count}")
    foreach(i RANGE ${last})
      math(EXPR shown "${i} + 1")
      set(batch "${program} batch ${shown}/${shares}")
      add_test(NAME "${batch}"
               COMMAND ${QV_PYTHON} ${QV_SOURCE_DIR}/tests/support/run_batch.py
                       $<TARGET_FILE:${program}> ${i} ${shares} $<TARGET_FILE:${program}>.batch)
      set_tests_properties("${batch}" PROPERTIES FIXTURES_SETUP ${program}_batch TIMEOUT 3600 COST ${share_cost})
      if(fixtures)
        set_tests_properties("${batch}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
      endif()
      if(labels)
        set_tests_properties("${batch}" PROPERTIES LABELS "${labels}")
      endif()
    endforeach()
    # The tests require only their batch, which requires the rest: a list
    # would not survive gtest_discover_tests' property list.
    set(required ${program}_batch)
    set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR ${QV_SOURCE_DIR}/tests/support/run_case.sh)
  endif()
  if(required)
    list(APPEND props FIXTURES_REQUIRED "${required}")
  endif()
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
