# Precompiled headers (QV_PCH, on by default): one header of Qt and standard
# library includes compiled once for all the libraries (qv_pch_lib) and once
# more with GoogleTest for all the test programs (qv_pch_test); every
# library and test program reuses it instead of parsing those headers in each
# of its files. Two hosts because GCC takes a precompiled header only with
# the same -fPIC/-fPIE as it was made with: static libraries against
# executables. The hosts define only what every target of their kind
# defines (QT_CORE_LIB, with QT_GUI_LIB and QT_WIDGETS_LIB for the tests): a
# macro defined when the header was made must be defined where it is used,
# while a target may define more.
function(qv_precompiled_headers)
  if(NOT QV_PCH)
    return()
  endif()
  add_library(qv_pch_lib STATIC ${QV_SOURCE_DIR}/cmake/pch/pch_host.cpp)
  target_include_directories(qv_pch_lib PUBLIC ${QV_SOURCE_DIR})
  target_include_directories(qv_pch_lib PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(qv_pch_lib PRIVATE Qt6::Core qv_warnings)
  target_precompile_headers(qv_pch_lib PRIVATE ${QV_SOURCE_DIR}/cmake/pch/qv_pch.h)
  if(QV_BUILD_TESTS)
    add_executable(qv_pch_test ${QV_SOURCE_DIR}/cmake/pch/pch_host.cpp)
    target_include_directories(qv_pch_test PRIVATE ${QV_SOURCE_DIR})
    target_link_libraries(qv_pch_test PRIVATE Qt6::Widgets GTest::gtest qv_warnings)
    target_precompile_headers(qv_pch_test PRIVATE ${QV_SOURCE_DIR}/cmake/pch/qv_test_pch.h)
  endif()
endfunction()

# qv_library(<name> SOURCES ... DEPS ...): one static library per source folder.
function(qv_library name)
  cmake_parse_arguments(QL "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${QL_SOURCES})
  target_include_directories(${name} PUBLIC ${QV_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QL_DEPS} PRIVATE qv_warnings)
  if(TARGET qv_pch_lib)
    # The header pulls in Qt Widgets, also for a library that links Qt Core
    # only: its include paths go along (headers only, nothing is linked).
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(${name} REUSE_FROM qv_pch_lib)
  endif()
endfunction()

# qv_test(<name> SOURCES ... DEPS ... [FIXTURES ...] [LABELS ...] [SERIAL]):
# a GoogleTest program whose tests are registered one by one with CTest.
function(qv_test name)
  cmake_parse_arguments(QT "SERIAL" "" "SOURCES;DEPS;FIXTURES;LABELS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_DEPS} qv_testsupport GTest::gtest qv_warnings)
  if(TARGET qv_pch_test)
    target_precompile_headers(${name} REUSE_FROM qv_pch_test)
  endif()
  set(props "")
  if(QT_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${QT_FIXTURES}")
  endif()
  if(QT_LABELS)
    list(APPEND props LABELS "${QT_LABELS}")
  endif()
  if(QT_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
