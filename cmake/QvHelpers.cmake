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
endfunction()

# qv_test(<name> SOURCES ... DEPS ... [FIXTURES ...] [LABELS ...] [SERIAL]):
# a GoogleTest program whose tests are registered one by one with CTest.
function(qv_test name)
  cmake_parse_arguments(QT "SERIAL" "" "SOURCES;DEPS;FIXTURES;LABELS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_PROGRAM_OPT})
  target_link_libraries(${name} PRIVATE ${QT_DEPS} qv_testsupport GTest::gtest qv_warnings)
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
