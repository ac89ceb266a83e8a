#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) against the libraries of a clang sanitizer
# build (MAP_FUZZ_LIBS; else a build of its own) and runs each for a
# bounded time over seeds that it writes itself or takes from the fixtures:
# the map document reader (mapfile), the reader of "Map" clipboard data
# (mappaste), the reader of attribute-set files (attrsets) and the shapefile
# readers of the geometry file, its index and the dBase table (shapefile),
# the title box template library and its parser (titles), the XML element
# tree (xml), the KML load (kml), both GML scanners (gml), the zip
# server's unpacking (zip), the DXF reader with its object builder, the
# CSV check and rows, the world-file and GeoTIFF tag readers and the
# shapefile's .prj reader (exchange), the sport pitch
# definitions (pitches), the data link's CSV reader (datalink), the
# survey templates, tree survey files and tree legend file, its templates
# drawn on a map of the fake control (trees),
# survey templates written into the mobile GIS datastore (skw), the
# macro files' lines as the Macros tab lists them (macros), the raster
# converters' image readers (raster) and the interchange-file reader of
# "miff.cnv" (mif). Every target runs at the product's own limits; the
# files of the shared fuzz cases (../shared/data/fuzz-cases beside the
# source tree), where present, join the seeds of their readers.
#   tests/fuzz/run.sh [seconds]      (default 60, for each target)
# When all targets together would run past about 8 minutes, each gets the
# same shorter time, never below 20 seconds. The targets are built and run
# side by side, one for each processor (FUZZ_JOBS), each printing its
# output whole when it ends; the script fails when one of them failed.
set -eu
seconds=${1:-60}
targets=25
if [ $((seconds * targets)) -gt 480 ]; then
  seconds=$((480 / targets))
  [ "$seconds" -lt 20 ] && seconds=20
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
fuzz_cases="${MAP_OUTSIDE_DATA:-$src/../shared/data}/fuzz-cases"
# shared_cases <pattern> <folder>: the shared fuzz cases of the pattern into
# the folder, where they are at hand.
shared_cases() {
  local f
  for f in "$fuzz_cases"/$1; do
    [ -f "$f" ] && cp "$f" "$2"
  done
  return 0
}
build="$src/build/fuzz"
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$build"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The libraries the targets link: those of a clang sanitizer build made
# with the fuzz coverage (MAP_FUZZ_LIBS, as the test command passes its own),
# else a build of their own in the fuzz folder.
libs=${MAP_FUZZ_LIBS:-}
if [ -n "$libs" ]; then
  if ! grep -q '^MAP_FUZZ_COVERAGE:BOOL=ON' "$libs/CMakeCache.txt" 2>/dev/null; then
    echo "run.sh: $libs is not a clang sanitizer build with the fuzz coverage" >&2
    exit 1
  fi
else
  libs="$build/libs"
  # -O1 with line tables only: the libraries compile faster than with
  # -O2 -g, and the sanitizers' reports still name file and line.
  cmake -S "$src" -B "$libs" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DMAP_SANITIZE=ON -DMAP_BUILD_TESTS=OFF -DMAP_BUILD_BENCH=OFF -DMAP_WERROR=OFF >/dev/null
fi
cmake --build "$libs" --target map platform editor_exchange editor_tools module_zip_extract skw_datastore -j"$jobs"

logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
declare -A job_logs=()
failed=0
# finish_one: waits for a target under way and prints its output.
finish_one() {
  local pid=
  if ! wait -n -p pid; then
    failed=1
  fi
  [ -n "$pid" ] || return 0
  cat "${job_logs[$pid]}"
  unset "job_logs[$pid]"
}
# spawn <command...>: runs a target's build and run once a processor is free.
spawn() {
  while [ "${#job_logs[@]}" -ge "$jobs" ]; do
    finish_one
  done
  local log
  log=$(mktemp "$logs/target.XXXXXX")
  ("$@") >"$log" 2>&1 &
  job_logs[$!]=$log
}

libmap=$(find "$libs" -name 'libmap.so' | head -n 1)
libplatform=$(find "$libs" -name 'libplatform.so' | head -n 1)
# The platform's GUI part links its core, which targets call as well.
libplatform_core=$(find "$libs" -name 'libplatform_core.so' | head -n 1)

qt=$(pkg-config --cflags --libs Qt6Gui)

# fuzz <folder> <target> <seed variable> <largest input>
fuzz() {
  # shellcheck disable=SC2086 # the Qt flags are several words
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" \
    "$src/tests/fuzz/$1/$2.cpp" \
    "$libmap" "$libplatform" "$libplatform_core" $qt -Wl,-rpath,"$(dirname "$libmap")":"$(dirname "$libplatform")" \
    -o "$build/$2"
  corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  env QT_QPA_PLATFORM=offscreen "$3=$corpus" "$build/$2"
  QT_QPA_PLATFORM=offscreen "$build/$2" -max_total_time="$seconds" \
    -max_len="$4" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
}

# fuzz_shapefile <kind number> <name> <fixture extension>: a shapefile
# reader built from the editor's sources, seeded with the fixtures.
fuzz_shapefile() {
  # shellcheck disable=SC2086 # the Qt flags are several words
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" -DSHAPE_FUZZ_KIND="$1" \
    "$src/tests/fuzz/shapefile/shapefile_fuzz.cpp" \
    "$src/editor/exchange/shp_file.cpp" "$src/editor/exchange/dbase_table.cpp" \
    "$src/editor/shell/support/bin_reader.cpp" "$src/editor/shell/support/bin_writer.cpp" \
    "$src/editor/shell/support/file_progress.cpp" \
    "$src/editor/shell/support/paths.cpp" "$src/editor/shell/support/text_routines.cpp" \
    "$src/editor/shell/support/numbers.cpp" \
    "$libplatform" "$libplatform_core" $qt $(pkg-config --cflags --libs Qt6Widgets) -Wl,-rpath,"$(dirname "$libplatform")" \
    -o "$build/$2"
  corpus="$build/corpus/$2"
  mkdir -p "$corpus"
  find "$src/tests/data/shapefile" -iname "*.$3" -exec cp {} "$corpus" \;
  QT_QPA_PLATFORM=offscreen "$build/$2" -max_total_time="$seconds" \
    -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
}

spawn fuzz mapfile map_reader_fuzz MAPFILE_FUZZ_SEEDS 65536
spawn fuzz mappaste map_paste_fuzz MAPPASTE_FUZZ_SEEDS 16384
spawn fuzz attrsets attr_sets_fuzz ATTRSETS_FUZZ_SEEDS 65536
# fuzz_titles: the template library built from the editor's sources (it
# writes through the platform's whole-file helper).
fuzz_titles() {
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" \
    "$src/tests/fuzz/titles/titles_fuzz.cpp" "$src/editor/tools/title_templates.cpp" \
    "$src/editor/shell/support/numbers.cpp" "$src/editor/shell/support/text_routines.cpp" \
    "$src/editor/exchange/text_lines.cpp" "$libplatform" "$libplatform_core" $(pkg-config --cflags --libs Qt6Core) \
    -Wl,-rpath,"$(dirname "$libplatform")" -o "$build/titles_fuzz"
  corpus="$build/corpus/titles"
  mkdir -p "$corpus"
  TITLES_FUZZ_SEEDS="$corpus" "$build/titles_fuzz"
  cp "$src/resources/titles/Titles.txt" "$corpus/shipped"
  "$build/titles_fuzz" -max_total_time="$seconds" -max_len=1100000 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$corpus"
}

spawn fuzz_shapefile 0 shp_reader_fuzz shp
spawn fuzz_shapefile 1 shx_reader_fuzz shx
spawn fuzz_shapefile 2 dbf_reader_fuzz dbf
spawn fuzz_titles

# fuzz_editor <name> <source> <seed command> [flags...]: a target over the
# editor's static libraries and the zip unpacking as the fuzz build makes
# them, seeded by the command
# (given the corpus folder).
editor_libs=$(find "$libs/editor" "$libs/modules/zip" -name '*.a' | tr '\n' ' ')
fuzz_editor() {
  name=$1
  source=$2
  seeds=$3
  shift 3
  # shellcheck disable=SC2086 # the library list and the Qt flags are several words
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" "$@" "$src/tests/fuzz/$source" \
    -Wl,--start-group $editor_libs -Wl,--end-group "$libplatform" "$libplatform_core" \
    $(pkg-config --cflags --libs Qt6Widgets Qt6PrintSupport Qt6Svg libzip) \
    -Wl,-rpath,"$(dirname "$libplatform")" -o "$build/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  $seeds "$corpus"
  QT_QPA_PLATFORM=offscreen "$build/$name" -max_total_time="$seconds" \
    -max_len=262144 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
}

xml_seeds() {
  printf '<?xml version="1.0"?>\n<a k="v"><b>1 2</b><![CDATA[x]]><!-- c --></a>' >"$1/tree"
  printf '<?xml version="1.0"?>\n<kml><Placemark><LineString><coordinates>-3,43 -3.1,43</coordinates>'\
'</LineString></Placemark></kml>' >"$1/kml"
}
gml_seeds() { python3 "$src/tests/data/gml/make_fixtures.py" "$1" >/dev/null; }
zip_seeds() { python3 "$src/tests/data/zip/make_zips.py" "$1" >/dev/null; }
dxf_seeds() {
  cp "$src"/tests/data/dxf/*.dxf "$1"
  shared_cases '*.dxf' "$1"
}
prj_seeds() { cp "$src"/tests/data/shapefile/*.prj "$1"; }
csv_seeds() {
  printf 'Name,Easting,Northing,Note,Kind\r\nA,412000.5,134000,"x, y",trees\r\n' >"$1/header"
  printf '1;2;3\n4;5;6\n' >"$1/plain"
}
skw_seeds() { QT_QPA_PLATFORM=offscreen SKW_FUZZ_SEEDS="$1" "$build/skw_survey_fuzz" >/dev/null; }
world_seeds() {
  printf '0.5\n0\n0\n-0.5\n10.25\n59.75\n' >"$1/plain"
  printf '1\r\n0\r\n0\r\n-1\r\n300000.5\r\n250000.5\r\n' >"$1/irish"
  cp "$src"/tests/data/geotiff/*.tif "$1"
}

spawn fuzz_editor xml_fuzz xml/xml_fuzz.cpp xml_seeds
spawn fuzz_editor kml_fuzz kml/kml_fuzz.cpp xml_seeds
spawn fuzz_editor mastermap_fuzz gml/gml_fuzz.cpp gml_seeds -DGML_FUZZ_VECTORMAP=0
spawn fuzz_editor vectormap_fuzz gml/gml_fuzz.cpp gml_seeds -DGML_FUZZ_VECTORMAP=1
spawn fuzz_editor zip_fuzz zip/zip_fuzz.cpp zip_seeds
spawn fuzz_editor dxf_fuzz exchange/exchange_fuzz.cpp dxf_seeds -DEXCHANGE_FUZZ_KIND=0
spawn fuzz_editor csv_fuzz exchange/exchange_fuzz.cpp csv_seeds -DEXCHANGE_FUZZ_KIND=1
spawn fuzz_editor worldfile_fuzz exchange/exchange_fuzz.cpp world_seeds -DEXCHANGE_FUZZ_KIND=2
spawn fuzz_editor prj_fuzz exchange/exchange_fuzz.cpp prj_seeds -DEXCHANGE_FUZZ_KIND=3

pitch_seeds() {
  cp "$src/resources/pitches/Pitches.txt" "$1/shipped"
  printf 'Title = Loop\nx = y*2\ny = x+1\np = point(x, y\nl = line(p, q)\n' >"$1/loop"
  printf 'title=Ab\nunits = yards\nmax = (60, 45, 3)\nmin = (1,2)\nz-label = "area"\nz = 9e9' >"$1/limits"
}
datalink_seeds() {
  printf 'x,y,Name,Height\r\n412000,134000,"Oak, old",12\r\n412010,134005,Ash,7,extra\r\n' >"$1/metres"
  printf 'Lon,Lat,Name\n-3.1875,52.25,a\n-2.5,53.75,"b\n' >"$1/degrees"
}
spawn fuzz_editor pitches_fuzz pitches/pitches_fuzz.cpp pitch_seeds
spawn fuzz_editor datalink_fuzz datalink/datalink_fuzz.cpp datalink_seeds

survey_seeds() { cp "$src"/resources/surveys/*.txt "$1"; }
treefile_seeds() {
  printf 'Tree Ref,Easting,Northing,N,E,S,W,Category,Height,Diameter\r\nT1,412050,134050,6,5,6,5,A,12,600;300\r\n' >"$1/header"
  printf '1\t2\t3\t"4\t5"\r7\t8\n' >"$1/tabs"
}
legend_seeds() {
  cp "$src/resources/trees/Tree Legends.txt" "$1/shipped"
  printf 'TITLE=No size\r\nCANOPY=50|50|10|1\r\nSCALE=20\r\n' >"$1/nosize"
  printf 'TITLE=Big\nSIZE=99999|1e9\nRPA=1e9|-5|300\nTEXT=x|1|1|9|-1\nFONT=|0|7\nSHADOW=0|0|1e12\n' >"$1/big"
}
# The tree legend draws on a map of the fake control, built as a module of
# its own as the editor's tests load it.
fake_control="$build/fake_map_control.so"
# shellcheck disable=SC2046,SC2086 # the sanitizer and Qt flags are several words
clang++ -std=c++20 -g -O1 -fPIC -shared -fsanitize=fuzzer-no-link $sanitize -I"$src" \
  "$src/tests/editor/fake_control/fake_control.cpp" "$src/tests/editor/fake_control/fake_document.cpp" \
  "$libplatform" "$libplatform_core" $(pkg-config --cflags --libs Qt6Widgets) -Wl,-rpath,"$(dirname "$libplatform")" \
  -o "$fake_control"
spawn fuzz_editor survey_fuzz trees/trees_fuzz.cpp survey_seeds -DTREES_FUZZ_KIND=0
spawn fuzz_editor treefile_fuzz trees/trees_fuzz.cpp treefile_seeds -DTREES_FUZZ_KIND=1
spawn fuzz_editor treelegend_fuzz trees/trees_fuzz.cpp legend_seeds -DTREES_FUZZ_KIND=2 \
  -DTREES_FAKE_CONTROL="\"$fake_control\""
spawn fuzz_editor skw_survey_fuzz skw/survey_fuzz.cpp skw_seeds -DSKW_DATASTORE_MODULE="\"$libs/lib/modules/skw_datastore.so\""

# fuzz_macros: the macro runner's text side built from the editor's sources,
# seeded by the target itself.
fuzz_macros() {
  # shellcheck disable=SC2086 # the Qt flags are several words
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" \
    "$src/tests/fuzz/macros/macro_fuzz.cpp" "$src/editor/tools/macro_text.cpp" \
    "$src/editor/shell/support/text_routines.cpp" "$src/editor/shell/support/numbers.cpp" \
    "$libplatform_core" $(pkg-config --cflags --libs Qt6Widgets) -Wl,-rpath,"$(dirname "$libplatform_core")" \
    -o "$build/macro_fuzz"
  corpus="$build/corpus/macros"
  mkdir -p "$corpus"
  MACRO_FUZZ_SEEDS="$corpus" "$build/macro_fuzz"
  "$build/macro_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$corpus"
}
spawn fuzz_macros

# fuzz_raster: the raster converters' readers built from the modules'
# sources, at the modules' own limits, seeded by GDAL's files and the shared
# fuzz cases (the first byte of an input picks the format); inputs up to a
# megabyte, the size of the largest case.
fuzz_raster() {
  # shellcheck disable=SC2086 # the Qt flags are several words
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" \
    "$src/tests/fuzz/raster/raster_fuzz.cpp" "$src"/modules/raster_io/*.cpp \
    "$libplatform" "$libplatform_core" $qt -Wl,-rpath,"$(dirname "$libplatform")" -o "$build/raster_fuzz"
  corpus="$build/corpus/raster"
  mkdir -p "$corpus"
  local seed kind
  for seed in "$src"/tests/data/raster_seeds/*.* "$fuzz_cases"/*.*; do
    case "$seed" in
    *.png) kind='\000' ;;
    *.jpg) kind='\001' ;;
    *.tif) kind='\002' ;;
    *.gif) kind='\003' ;;
    *.bmp) kind='\004' ;;
    *) continue ;;
    esac
    [ -f "$seed" ] || continue
    { printf '%b' "$kind"; cat "$seed"; } >"$corpus/$(basename "$seed")"
  done
  QT_QPA_PLATFORM=offscreen "$build/raster_fuzz" -max_total_time="$seconds" \
    -max_len=1048576 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
}
# fuzz_mif: the interchange-file reader of "miff.cnv" built from its
# source, seeded by GDAL's files (the ".mif", a zero byte, the ".mid").
fuzz_mif() {
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize -I"$src" \
    "$src/tests/fuzz/mif/mif_fuzz.cpp" "$src/modules/miff/mif_format.cpp" -o "$build/mif_fuzz"
  corpus="$build/corpus/mif"
  mkdir -p "$corpus"
  local seed
  for seed in "$src"/tests/data/mif_seeds/*.mif; do
    { cat "$seed"; printf '\000'; cat "${seed%.mif}.mid"; } >"$corpus/$(basename "$seed")"
  done
  printf 'Version 300\nCoordSys NonEarth Units "cm"\nData\nText\n "a"\n 1 2 3 4\n Font ("Arial",1,12,255)\n Angle 30\n' \
    >"$corpus/text"
  "$build/mif_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$corpus"
}
spawn fuzz_raster
spawn fuzz_mif
while [ "${#job_logs[@]}" -gt 0 ]; do
  finish_one
done
if [ $failed -ne 0 ]; then
  echo "run.sh: a fuzz target failed (its output is above)" >&2
  exit 1
fi
