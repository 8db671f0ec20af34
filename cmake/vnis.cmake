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

# vnis_add_test(NAME SOURCES... LIBS...): a GoogleTest program and its ctest
# entry. Windows test programs run under Wine (each in a fresh prefix); the
# 32-bit ones are only built.
function(vnis_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${VNIS_GTEST_MAIN})
  if(NOT WIN32 OR VNIS_RUNS_WINDOWS_CODE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  vnis_check_imports(${name})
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
