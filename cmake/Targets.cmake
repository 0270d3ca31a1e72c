# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers that declare our targets, so each rule about them is written once.

# A plain C++ library of the core. It never links Qt: the check at the end of the top-level
# file walks every target recorded here, and the include probe compiles with their paths.
function(torvane_core_library name kind)
  add_library(${name} ${kind} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TORVANE_CORE_TARGETS ${name})
  if(NOT kind STREQUAL "INTERFACE")
    target_link_libraries(${name} PRIVATE torvane_warnings)
  endif()
endfunction()

# A Qt library of ours (widgets, adapters); AUTOMOC and AUTORCC on.
function(torvane_qt_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE torvane_warnings)
endfunction()

# A QtTest executable run under the offscreen platform:
# torvane_qt_test(NAME SOURCES a.cpp ... LIBS lib ...)
function(torvane_qt_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test torvane_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit)
endfunction()
