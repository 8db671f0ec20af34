# setup-program.cmake -- the setup program vnsetup.exe: a static GUI executable
# that imports system DLLs only, with its manifest, icon and dialogs.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VNIS_MANIFEST_ARCH amd64)
else()
  set(VNIS_MANIFEST_ARCH x86)
endif()

set(resources ${CMAKE_SOURCE_DIR}/app/resources)
set(VNIS_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/setup.manifest)
set(VNIS_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/setup.ico)
set(VNIS_DIALOG_INCLUDES "")
if(EXISTS ${CMAKE_SOURCE_DIR}/ui/resources/dialogs.rc)
  set(VNIS_DIALOG_INCLUDES "#include \"${CMAKE_SOURCE_DIR}/ui/resources/dialogs.rc\"")
endif()
# the manifest goes in without the indentation that keeps its source readable;
# its source has no XML declaration either: UTF-8 and version 1.0 are what
# an XML reader assumes without one. Nor does it hold what only restates a
# default: an identity of the program's own (an application's manifest needs
# none; only its dependencies are looked up by identity) or uiAccess="false".
file(READ ${resources}/setup.manifest.in manifest)
string(REGEX REPLACE "[ \t\r\n]+" " " manifest "${manifest}")
string(REPLACE "> <" "><" manifest "${manifest}")
string(STRIP "${manifest}" manifest)
file(CONFIGURE OUTPUT ${VNIS_MANIFEST_FILE} CONTENT "${manifest}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resources}/setup.manifest.in)
configure_file(${resources}/setup.rc.in ${CMAKE_CURRENT_BINARY_DIR}/setup.rc @ONLY)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${VNIS_ICON_FILE}
  COMMAND Python3::Interpreter ${resources}/make-icon.py ${VNIS_ICON_FILE}
  DEPENDS ${resources}/make-icon.py
  COMMENT "Drawing the setup icon")
# windres reports no included files to the build: name them, so that an
# edited dialog template rebuilds the setup program.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/setup.rc PROPERTIES
  OBJECT_DEPENDS "${VNIS_ICON_FILE};${VNIS_MANIFEST_FILE};${CMAKE_SOURCE_DIR}/ui/resources/dialogs.rc;${CMAKE_SOURCE_DIR}/ui/resources/resource_ids.h")

# The objects of the executable, linked twice: vnsetup.exe, and
# vnsetup-plain.exe (built on demand by `make size`), whose map keeps each
# function in the object it came from. Both write a map for the size report
# (bench/size_report.py).
add_library(vnsetup_objects OBJECT
  main_win32.cpp
  paths_win32.cpp
  launcher_win32.cpp
  self_removal_win32.cpp
  run_sequence_win32.cpp
  unattended_run_win32.cpp
  no_throw_runtime.cpp
  static_destructors.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/setup.rc)
target_include_directories(vnsetup_objects PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/ui/resources)
target_link_libraries(vnsetup_objects PUBLIC vn_app_core vn_engine_setup vn_ui vn_texts
  comctl32 shlwapi shell32 ole32 uuid)
add_executable(vnsetup WIN32)
add_executable(vnsetup-plain WIN32 EXCLUDE_FROM_ALL)
foreach(program vnsetup vnsetup-plain)
  set_target_properties(${program} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${program} PRIVATE vnsetup_objects)
  target_link_options(${program} PRIVATE -s -Wl,--no-insert-timestamp
    -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${program}.map)
endforeach()
# The process starts in process_entry_win32.cpp, without the C runtime's
# start-up files (crt2, crtbegin, crtend) and what they link. GNU ld 2.40
# crashes on this link under LTO (signal 11) unless the entry's object is
# compiled without LTO and comes after the system libraries: it is the last
# of the standard libraries, which this folder's programs alone link.
add_library(vnsetup_entry OBJECT process_entry_win32.cpp)
target_include_directories(vnsetup_entry PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vnsetup_entry PRIVATE -fno-exceptions -fno-rtti -fno-lto)
set(VNIS_ENTRY_OBJECT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/vnsetup_entry.dir/process_entry_win32.cpp.obj)
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " ${VNIS_ENTRY_OBJECT}")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VNIS_SETUP_ENTRY SetupProcessEntry)
else()
  set(VNIS_SETUP_ENTRY _SetupProcessEntry@0)  # the decorated name of a 32-bit WINAPI function
endif()
foreach(program vnsetup vnsetup-plain)
  add_dependencies(${program} vnsetup_entry)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${VNIS_ENTRY_OBJECT})
  # without the start-up nothing applies the runtime fix-ups that an import
  # of data needs: such an import fails the link instead
  target_link_options(${program} PRIVATE -nostartfiles -Wl,-e,${VNIS_SETUP_ENTRY} -Wl,--disable-auto-import)
endforeach()
add_test(NAME imports.vnsetup
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-imports.sh ${VNIS_OBJDUMP} $<TARGET_FILE:vnsetup> known)
add_test(NAME image.vnsetup
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-pe.sh ${VNIS_OBJDUMP} $<TARGET_FILE:vnsetup> ${CMAKE_SYSTEM_PROCESSOR})
# every build checks the size against its budget, so that growth shows at once
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VNIS_SIZE_ARCH x86_64)
else()
  set(VNIS_SIZE_ARCH i686)
endif()
add_test(NAME size.vnsetup
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/size_report.py check
                 --budget ${CMAKE_SOURCE_DIR}/bench/size-budget ${VNIS_SIZE_ARCH}:$<TARGET_FILE:vnsetup>)

# The setup program's own code throws nothing and asks no type at run time:
# without exception and type tables it links none of the runtime behind them
# (no_throw_runtime.cpp ends the process where the library would throw).
set(VNIS_SETUP_CODE_FLAGS -fno-exceptions -fno-rtti -Oz)
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  # 32-bit Windows walks stacks by its own frame chain; the DWARF tables would
  # serve C++ exceptions only, so none are made, and the libraries' are
  # dropped at the link. On x86_64 the unwind data is part of the ABI (crash
  # dumps, exceptions crossing callbacks) and stays.
  list(APPEND VNIS_SETUP_CODE_FLAGS -fno-asynchronous-unwind-tables)
  # the 32-bit system keeps the stack aligned to 4 bytes only, and no i686
  # code of ours uses SSE (check-pe.sh fails on an xmm register): realigning
  # every frame to 16 bytes bought nothing
  list(APPEND VNIS_SETUP_CODE_FLAGS -mpreferred-stack-boundary=2)
  target_link_options(vnsetup PRIVATE -mpreferred-stack-boundary=2)
  foreach(program vnsetup vnsetup-plain)
    target_link_options(${program} PRIVATE -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/no-eh-frame.ld)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/no-eh-frame.ld)
  endforeach()
endif()
# vnsetup.exe is optimised as a whole at its link (LTO): functions of one
# module inline into another, and code that no path reaches goes. The objects
# carry machine code beside the compiler's intermediate code (fat objects),
# so that every other program linking these libraries (tests, tools,
# vnsetup-plain) links them without LTO, as compiled. One partition: mingw's
# GCC 12 fails an internal check (binds_to_current_def_p) when it splits this
# program into several, and one gives the smallest code.
list(APPEND VNIS_SETUP_CODE_FLAGS -flto -ffat-lto-objects)
foreach(lib vn_tree vn_texts vn_engine vn_engine_setup vn_app_core vn_ui vn_ui_model vn_ui_sizes vnsetup_objects)
  target_compile_options(${lib} PRIVATE ${VNIS_SETUP_CODE_FLAGS})
  target_link_options(${lib} INTERFACE $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,vnsetup>>:-fno-lto>)
endforeach()
target_link_options(vnsetup PRIVATE -Oz -flto -flto-partition=one)
# The deflate decoder and the checksum run for every byte extracted: they
# keep -Os. GCC carries each function's options into the link-time
# optimisation, so their code in vnsetup.exe is that of an -Os build.
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/crc32.cpp ${CMAKE_SOURCE_DIR}/engine/inflater.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/engine PROPERTIES COMPILE_OPTIONS -Os)
