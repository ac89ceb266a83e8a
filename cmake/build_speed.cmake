# What makes the build cheaper without changing what is built.
#
# Precompiled headers: the standard library, Qt and (in the tests)
# GoogleTest are parsed once for each kind of target instead of once for
# every file. GCC takes a precompiled header only when it was made with the
# same code generation flags (position-independent code for libraries,
# position-independent executables for programs, the sanitizers), so each
# kind of target reuses the header of a donor target of its own kind.
# Clang also checks that donor and user agree on the optimisation level
# and the sanitizers, which the donors of each kind do.
#
# Unity builds compile the files of a target in batches, so that the headers
# and the templates the files share are compiled once a batch. The batches
# are planned when the build is configured (scripts/unity_check.py --plan):
# files whose file-local names meet go to different batches, and a file that
# opens a namespace ends its batch.
option(MAP_PCH "Precompile the headers of the standard library, Qt and GoogleTest" ON)
# The batches are planned by a Python script; without Python every file is
# compiled alone.
find_program(MAP_PYTHON NAMES python3)
if(MAP_PYTHON)
  set(map_unity_default ON)
else()
  set(map_unity_default OFF)
endif()
option(MAP_UNITY "Compile the files of each target in batches" ${map_unity_default})
set(MAP_UNITY_BATCH 8 CACHE STRING "Files in one batch of a unity build")
# The test programs' files share more per batch: their templates
# (GoogleTest's assertions and printers of each compared type) are
# instantiated and compiled again in every batch, and the tests are most
# of the build's time. Two batches of eight test files compiled as one
# took a quarter less processor time than apart.
set(MAP_UNITY_TEST_BATCH 16 CACHE STRING "Files in one batch of a test program in a unity build")

# The test programs' own code is compiled with flags of its own, placed
# after the build type's: it is most of the source and, with the sanitizers
# and full debug information, most of the build's time. The product code the
# tests run keeps the build's flags (-O3 in Release, as users get it). With
# the sanitizers, test code at -O0 still has every access checked; line
# tables are enough for the sanitizers to name file and line.
if(MAP_SANITIZE AND MAP_FUZZ_COVERAGE)
  # The tests' own code is not fuzzed: no coverage calls at its comparisons.
  set(map_test_code_default
    "-O0;-g1;-fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table")
elseif(MAP_SANITIZE)
  set(map_test_code_default "-O0;-g1")
elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(map_test_code_default "-O1")
else()
  set(map_test_code_default "")
endif()
set(MAP_TEST_CODE_FLAGS "${map_test_code_default}" CACHE STRING
  "Compile options of the test programs' own code, after the build type's")

# Qt's keywords (signals, slots, emit) are macros; the code uses none of
# them and has identifiers of those names, and a precompiled Qt header
# brings Qt's macros into every file.
add_compile_definitions(QT_NO_KEYWORDS)

set(map_pch_std
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <unordered_map> <utility> <vector>)
set(map_pch_qt
  <QApplication> <QByteArray> <QCheckBox> <QColor> <QComboBox> <QCoreApplication> <QDialog>
  <QDir> <QFile> <QFileInfo> <QGroupBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit>
  <QList> <QListWidget> <QPainter> <QPointer> <QProcess> <QPushButton> <QRadioButton>
  <QString> <QTemporaryDir> <QVBoxLayout> <QWidget>)

# Files compiled alone in a unity build (cmake/compile_alone.txt, paths
# from the top folder): those whose clash the planner cannot see.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/compile_alone.txt map_compile_alone REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/compile_alone.txt)

function(map_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    map_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether the target links Qt's widgets, directly or through the libraries
# it links: only those compile with the macros the precompiled header was
# made with (QT_WIDGETS_LIB and the others).
function(map_links_widgets target out)
  set(${out} OFF PARENT_SCOPE)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(alias ${t} ALIASED_TARGET)
    if(alias)
      list(APPEND pending ${alias})
      continue()
    endif()
    if(t STREQUAL "Qt6::Widgets")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${t} IMPORTED)
    set(links)
    if(NOT imported)
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l ${links})
      # $<LINK_LIBRARY:WHOLE_ARCHIVE,x> and the like name their library last.
      string(REGEX REPLACE "^\\$<[A-Z_]+:[A-Z_]+,([^>]+)>$" "\\1" l "${l}")
      list(APPEND pending ${l})
    endforeach()
  endwhile()
endfunction()

# The donor of a kind: a target of that kind made of one empty file, which
# only makes the precompiled header.
function(map_pch_donor name type headers)
  set(empty ${CMAKE_BINARY_DIR}/generated/pch_donor.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Makes the precompiled header of its target.\n")
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(main ${CMAKE_BINARY_DIR}/generated/pch_donor_main.cpp)
    if(NOT EXISTS ${main})
      file(WRITE ${main} "int main() { return 0; }\n")
    endif()
    add_executable(${name} EXCLUDE_FROM_ALL ${main})
  else()
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${empty})
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
  if("<gtest/gtest.h>" IN_LIST headers)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Gives every target of the build its batches and its precompiled header.
# Called once, at the end of the top folder's list.
function(map_speed_up_build)
  map_collect_targets(${CMAKE_SOURCE_DIR} targets)
  if(MAP_PCH)
    map_pch_donor(map_pch_library STATIC_LIBRARY "${map_pch_std};${map_pch_qt}")
    # The engine's libraries compile with hidden visibility (engine/map_export.h).
    map_pch_donor(map_pch_hidden_library STATIC_LIBRARY "${map_pch_std};${map_pch_qt}")
    set_target_properties(map_pch_hidden_library PROPERTIES CXX_VISIBILITY_PRESET hidden
                          VISIBILITY_INLINES_HIDDEN ON)
    map_pch_donor(map_pch_program EXECUTABLE "${map_pch_std};${map_pch_qt}")
    if(MAP_BUILD_TESTS)
      map_pch_donor(map_pch_test EXECUTABLE "${map_pch_std};${map_pch_qt};<gtest/gtest.h>")
      # GCC takes a precompiled header only at the optimisation level it
      # was made with.
      target_compile_options(map_pch_test PRIVATE ${MAP_TEST_CODE_FLAGS})
    endif()
  endif()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    if(type STREQUAL "EXECUTABLE" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      target_compile_options(${t} PRIVATE ${MAP_TEST_CODE_FLAGS})
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
      continue() # a module or program of a file or two gains nothing
    endif()
    set(batch ${MAP_UNITY_BATCH})
    if(type STREQUAL "EXECUTABLE" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      set(batch ${MAP_UNITY_TEST_BATCH})
    endif()
    if(MAP_UNITY)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A batch includes its files, so GCC takes them for headers and
        # warns of a type with a member of a file-local type, which only
        # matters in a header that several files include.
        target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
      endif()
      # Files left out of every planned batch are compiled alone.
      set_target_properties(${t} PROPERTIES UNITY_BUILD_MODE GROUP)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        if(path MATCHES "^${CMAKE_BINARY_DIR}/")
          # Made by the build (resources, generated code): compiled alone.
        elseif(relative IN_LIST map_compile_alone)
          set_source_files_properties(${source} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        else()
          string(APPEND unity_sources "${t}\t${path}\t${batch}\n")
        endif()
      endforeach()
    endif()
    if(MAP_PCH)
      map_links_widgets(${t} widgets)
      # Clang refuses a header precompiled with other default visibility:
      # the modules that hide their symbols compile without one, the engine's
      # libraries (which hide inline functions too) with a donor of their own.
      get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
      get_target_property(inlines_hidden ${t} VISIBILITY_INLINES_HIDDEN)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND visibility AND NOT inlines_hidden)
        set(widgets OFF)
      endif()
    endif()
    if(MAP_PCH AND widgets)
      if(type STREQUAL "EXECUTABLE" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
        if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests")
          set(donor map_pch_test)
        else()
          set(donor map_pch_program)
        endif()
      elseif(type STREQUAL "EXECUTABLE")
        set(donor map_pch_program)
      elseif(visibility AND inlines_hidden)
        set(donor map_pch_hidden_library)
      else()
        set(donor map_pch_library)
      endif()
      target_precompile_headers(${t} REUSE_FROM ${donor})
    endif()
  endforeach()
  if(MAP_UNITY)
    set(listing ${CMAKE_BINARY_DIR}/generated/unity_sources.txt)
    set(plan ${CMAKE_BINARY_DIR}/generated/unity_batches.cmake)
    file(WRITE ${listing} "${unity_sources}")
    execute_process(
      COMMAND ${MAP_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/unity_check.py --plan ${listing} ${MAP_UNITY_BATCH} ${plan}
      RESULT_VARIABLE planned)
    if(NOT planned EQUAL 0)
      message(FATAL_ERROR "scripts/unity_check.py could not plan the unity batches")
    endif()
    include(${plan})
  endif()
endfunction()
