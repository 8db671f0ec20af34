# vnis.cmake -- helpers shared by the build files: tests and the import check

if(WIN32)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(VNIS_GTEST_MAIN gtest_main)
else()
  find_package(GTest REQUIRED)
  set(VNIS_GTEST_MAIN GTest::gtest_main)
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)

# vnis_add_test(NAME [PER_FILE] SOURCES... LIBS...): a GoogleTest program and
# its ctest entry. Windows test programs run under Wine (each in a fresh
# prefix); the 32-bit ones are only built. PER_FILE gives each source file
# with tests a ctest entry of its own, NAME.<file> (without "_test"), which
# runs the suites that file defines: a program whose tests start many
# processes then stays far from its timeout, and the slow part is named.
function(vnis_add_test name)
  cmake_parse_arguments(T "PER_FILE" "" "SOURCES;LIBS" ${ARGN})
  # every test shows the WString values of a failed check as text
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/text_string_print.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${VNIS_GTEST_MAIN})
  if(NOT WIN32 OR VNIS_RUNS_WINDOWS_CODE)
    if(T_PER_FILE)
      vnis_add_tests_per_file(${name} ${T_SOURCES})
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
  endif()
  vnis_check_imports(${name})
endfunction()

# The suites are read from the sources at configure time (a changed source
# configures again), so a new test or suite always lands in some entry; a
# suite defined in two files would run twice and is refused, and so are
# parameterised and typed tests, whose names the filter would not match.
function(vnis_add_tests_per_file name)
  set(seen "")
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} other REGEX "^[ \t]*(TEST_P|TYPED_TEST)")
    if(other)
      message(FATAL_ERROR "${source}: PER_FILE reads TEST and TEST_F suites only")
    endif()
    file(STRINGS ${path} lines REGEX "^[ \t]*TEST(_F)?[ \t]*\\(")
    set(suites "")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      continue()
    endif()
    set(filter "")
    foreach(suite ${suites})
      if(suite IN_LIST seen)
        message(FATAL_ERROR "${name}: suite ${suite} is defined in more than one file; it would run twice")
      endif()
      list(APPEND seen ${suite})
      list(APPEND filter "${suite}.*")
    endforeach()
    list(JOIN filter ":" filter)
    get_filename_component(part ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" part ${part})
    add_test(NAME ${name}.${part} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}.${part} PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# vnis_check_imports(TARGET): a test that the Windows executable imports
# system DLLs only (a setup needing libstdc++-6.dll does not start on a clean
# Windows).
function(vnis_check_imports target)
  if(WIN32)
    add_test(NAME imports.${target}
             COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-imports.sh ${VNIS_OBJDUMP} $<TARGET_FILE:${target}>)
  endif()
endfunction()
