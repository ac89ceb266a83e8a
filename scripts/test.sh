#!/usr/bin/env bash
# The test command: installs what is missing, configures and builds
# everything twice (the benchmarks, timed only optimised, in the optimised
# build alone), and runs every test with CTest on both builds:
#   - the sanitizer build (clang): AddressSanitizer and UndefinedBehaviorSanitizer,
#     which catch memory faults, leaks and undefined behaviour;
#   - the optimised build: clang's Release flags, without sanitizers, as
#     scripts/run.sh gives it to users. Optimisers act on
#     undefined or unsequenced code in ways the sanitizer build hides, so a
#     test that passes only there proves nothing about the program users run.
#     The user scenarios (tests/editor/scenarios) run on this build.
# Both builds treat warnings as errors. The fuzz targets run once, afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

# The floors of the includes, numbers that do not depend on the locale and
# the code format, before anything is built.
scripts/check_layers.sh
scripts/check_locale.py
scripts/format.sh --check
echo "test.sh: set-up and checks took $SECONDS s"

sanitized=${MAP_BUILD_DIR:-$root/build/test}
optimised=${MAP_RELEASE_BUILD_DIR:-$root/build/test-release}
# ccache hits across clones in other folders: paths under the source tree
# are hashed relative to it, and the working folder is left out.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

started=$SECONDS
# Both builds are clang's: it compiles in about half of GCC's time. The
# sanitizer build's product code carries the coverage the fuzz targets need,
# so they link against it (tests/fuzz/run.sh) instead of a third build of
# the libraries.
cmake -S . -B "$sanitized" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DMAP_SANITIZE=ON -DMAP_WERROR=ON -DMAP_BUILD_BENCH=OFF
scripts/unity_check.py "$sanitized"
cmake --build "$sanitized"
cmake -S . -B "$optimised" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release \
  -DMAP_SANITIZE=OFF -DMAP_WERROR=ON
scripts/unity_check.py "$optimised"
cmake --build "$optimised"
echo "test.sh: both builds took $((SECONDS - started)) s"

export QT_QPA_PLATFORM=offscreen
# Two entries more than processors: about half of the tests' time is spent
# waiting (for X servers, child programs, files read back by other
# programs), which the extra entries fill on a machine of two processors.
jobs=$(($(nproc 2>/dev/null || echo 2) + 2))
status=0
for build in "$sanitized" "$optimised"; do
  started=$SECONDS
  echo "test.sh: tests of $build"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
  echo "test.sh: tests of $build took $((SECONDS - started)) s"
  # The tests that read outside data (tests/support/outside_data.h prints a
  # marker for each ask), and those that found none and checked nothing
  # of it.
  awk '/^\[ OUTSIDE DATA \] / { if ($6 == "read") r[$5] = 1; else a[$5] = 1 }
       END { n = 0; for (t in r) n++; m = 0; for (t in a) if (!(t in r)) m++
             printf "test.sh: %d tests read outside data, %d found it absent\n", n, m }' \
    "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true
done
[ $status -eq 0 ] || exit $status

# The fuzz targets, linked against the sanitizer build, each for a bounded
# time.
started=$SECONDS
MAP_FUZZ_LIBS="$sanitized" tests/fuzz/run.sh "${MAP_FUZZ_SECONDS:-60}"
echo "test.sh: the fuzz targets took $((SECONDS - started)) s; the whole command $SECONDS s"
