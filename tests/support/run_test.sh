#!/usr/bin/env bash
# Runs one test program (or one shard of it) for CTest.
#
# Each run gets a home of its own, removed afterwards: CTest runs the
# shards of one program side by side, and the settings that a program keeps
# under the home (its registry and profiles where a test does not name
# folders of its own) must not be shared between them. The temporary
# folder stays /tmp: the tests make their own folders in it, and their
# paths must stay within what the programs' fixed name fields hold.
#
# The leak checker that runs at the exit of every sanitized program now and
# then crashes by itself on a loaded machine ("Tracer caught signal 11",
# "LeakSanitizer has encountered a fatal error") after every test has
# passed: that one failure of the tool, and no other, runs the program once
# more. Test failures and leaks are reported as they are.
set -uo pipefail
own=$(mktemp -d "${TMPDIR:-/tmp}/home-XXXXXX")
trap 'rm -rf "$own"' EXIT
export HOME="$own"
out=$(mktemp "$own/output-XXXXXX")
"$@" >"$out" 2>&1
rc=$?
if [ $rc -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$out" &&
  ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$out" &&
  ! grep -q '^\[  FAILED  \]' "$out"; then
  cat "$out"
  echo "run_test.sh: the leak checker itself failed; running the program again"
  "$@" >"$out" 2>&1
  rc=$?
fi
cat "$out"
exit $rc
