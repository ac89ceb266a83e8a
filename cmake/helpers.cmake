# Adds every direct subfolder of DIR that has a CMakeLists.txt of its own.
function(map_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# map_add_test(NAME name LIBS lib... [QT] [SHARDS n]): one GoogleTest program
# made of every .cpp of the calling folder. With QT the program's main
# creates a QApplication first (offscreen under CTest). With SHARDS its
# tests are spread over n CTest entries "name.k" (k = 1..n, GoogleTest's own
# sharding: every n-th test), so that CTest runs a long program's tests side
# by side instead of one processor carrying them all; the entries of larger
# programs start first. Every entry runs in a home and a temporary folder
# of its own (run_test.sh), so entries of one program share no file.
function(map_add_test)
  cmake_parse_arguments(T "QT" "NAME;SHARDS" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return() # a folder whose tests are not written yet
  endif()
  add_executable(${T_NAME} ${srcs} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE test_main_qt)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # Paths of this build come from a generated header, not from compile
  # definitions, so that a clone in another folder still hits the compiler
  # cache for every file that does not ask for them.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  set(environment
    "QT_QPA_PLATFORM=offscreen;MAP_SYSTEM_PRINTERS=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1")
  set(command ${CMAKE_SOURCE_DIR}/tests/support/run_test.sh $<TARGET_FILE:${T_NAME}>)
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${T_NAME} COMMAND ${command})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  foreach(k RANGE 1 ${T_SHARDS})
    math(EXPR index "${k} - 1")
    add_test(NAME ${T_NAME}.${k} COMMAND ${command})
    set_tests_properties(${T_NAME}.${k} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}"
      COST ${T_SHARDS})
  endforeach()
endfunction()

# map_add_bench(NAME name LIBS lib...): a Google Benchmark program made of
# every .cpp of the calling folder, written to <build>/bench/<name>/<name>
# (<build>/bench/<name> is the folder's own build folder).
function(map_add_bench)
  cmake_parse_arguments(B "" "NAME" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${B_NAME} ${srcs})
  set_target_properties(bench_${B_NAME} PROPERTIES
    OUTPUT_NAME ${B_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(bench_${B_NAME} PRIVATE ${B_LIBS})
endfunction()

# map_engine_subsystem(name [CORE] DEPS lib...): a static library map_<name>
# of the .cpp files of the calling folder (not its subfolders), for a folder
# whose code calls only the libraries it names. CORE: it links the platform
# layer's core alone, no widgets. libmap.so is made of all of them.
function(map_engine_subsystem name)
  cmake_parse_arguments(S "CORE" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(map_${name} STATIC ${srcs})
  target_include_directories(map_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(S_CORE)
    target_link_libraries(map_${name} PUBLIC platform_core ${S_DEPS})
  else()
    target_link_libraries(map_${name} PUBLIC platform ${S_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY MAP_ENGINE_PARTS map_${name})
endfunction()

# map_engine_floor_folder(floor): the .cpp files of the calling folder join
# the library map_<floor> of the engine, one of the floors made of several
# folders (view: view records, texts, clipping, bitmaps, rasters; editing:
# editing, its operations, tools and window-level functions; the polygon
# operations; the presentations, their grids and legends; upper: the
# window's folders), or of one (view_dialogs).
# engine/CMakeLists.txt makes each library once every folder has joined.
function(map_engine_floor_folder floor)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set_property(GLOBAL APPEND PROPERTY MAP_FLOOR_SOURCES_${floor} ${srcs})
endfunction()

# map_raster_converter(name [sources...]): the raster converter module
# "<name>.cnv" in the modules folder, made of <name>_module.cpp of the
# calling folder and the sources given, over the shared module_raster_io
# (modules/raster_io).
function(map_raster_converter name)
  add_library(${name}_cnv MODULE ${CMAKE_CURRENT_SOURCE_DIR}/${name}_module.cpp ${ARGN})
  set_target_properties(${name}_cnv PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".cnv"
                        LIBRARY_OUTPUT_DIRECTORY ${MAP_MODULES_DIR} CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name}_cnv PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_cnv PRIVATE module_raster_io)
endfunction()

# map_document_converter(name [sources...]): the import or export converter
# module "<name>.cnv" in the modules folder, made of <name>_module.cpp of the
# calling folder and the sources given. It works on the open map through the
# engine library's functions, so it links libmap.so.
function(map_document_converter name)
  add_library(${name}_cnv MODULE ${CMAKE_CURRENT_SOURCE_DIR}/${name}_module.cpp ${ARGN})
  set_target_properties(${name}_cnv PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".cnv"
                        LIBRARY_OUTPUT_DIRECTORY ${MAP_MODULES_DIR} CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name}_cnv PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_cnv PRIVATE map)
endfunction()

# An editor test that runs on the fake map control always and on the real
# one where the build has it; the automation layer loads both from the
# tests' own registry.
function(map_test_uses_map_controls target)
  if(NOT TARGET ${target})
    return()
  endif()
  add_dependencies(${target} fake_map_control)
  target_compile_definitions(${target}
    PRIVATE MAP_FAKE_CONTROL="${CMAKE_BINARY_DIR}/test_modules/fake_map_control.so")
  if(TARGET KrtMap)
    # The real control copies and pastes map data through "mpd5.cnv".
    add_dependencies(${target} KrtMap mpd5_cnv)
    target_compile_definitions(${target} PRIVATE MAP_REAL_CONTROL="$<TARGET_FILE:KrtMap>")
  endif()
endfunction()
