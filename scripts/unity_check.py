#!/usr/bin/env python3
"""Checks the batches of a unity build before it is compiled.

A unity build compiles the files of a target together, so the names a file
keeps to itself (helpers in an anonymous namespace, static functions,
file-local types and constants) and its file-scope `using namespace` reach
the files after it. A clash of equal declarations fails to compile, but an
overload of another signature or a namespace brought in can change what a
later file calls without a word. So no two files of one target's batches may
define a file-scope name alike, and no batched file may open a namespace to
the files after it: such files are compiled alone (cmake/compile_alone.txt).

    scripts/unity_check.py BUILD_DIR

Prints each file that must be compiled alone, with the reason, and exits 1
when there is one; 0 when every batch is clean (or the build has none).
"""
import collections
import pathlib
import re
import sys

# Definitions at the start of a line (the code does not indent namespace
# contents): functions, types, constants and aliases. Member functions
# (Class::name) are not file-local and are left out.
FUNCTION = re.compile(
    r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&](\w+)\s*\((?!.*\)\s*;\s*$)")
TYPE = re.compile(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)\b(?!.*;\s*$)")
CONSTANT = re.compile(
    r"^(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+[\w:<>,\s\*&]+?[\s\*&](\w+)(?:\[[^\]]*\])?\s*[=\{]")
VARIABLE = re.compile(
    r"^(?:static\s+)?(?:thread_local\s+)?[A-Za-z_][\w:<>,\s\*&]*?[\s\*&](\w+)(?:\[[^\]]*\])?\s*(?:=[^=]|\{.*\};|;)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
SKIP = ("namespace", "TEST", "return", 'extern "C"', "INSTANTIATE", "typedef")


def file_scope_names(text):
    names = set()
    for line in text.split("\n"):
        if not line or line[0] in " \t#/}{)" or line.startswith(SKIP):
            continue
        for pattern in (TYPE, CONSTANT, ALIAS, FUNCTION, VARIABLE):
            m = pattern.match(line)
            if m:
                if m.group(1) not in ("main", "operator"):
                    names.add(m.group(1))
                break
    return names


def opens_namespace(text):
    return re.search(r"^using namespace \w", text, re.M) is not None


def batched_files(build):
    """The files of each target's batches, in batch order."""
    targets = collections.defaultdict(list)
    # The batches the build files name: a batch that a change of the lists
    # made unnecessary stays on disk.
    ninja = (build / "build.ninja").read_text(errors="replace")
    current = set(re.findall(r"[^\s$:]+/CMakeFiles/[^\s/$:]+\.dir/Unity/unity_\d+_cxx\.cxx", ninja))
    for unity in sorted({(build / u).resolve() for u in current}):
        target = unity.parent.parent
        for m in re.finditer(r'^#include "([^"]+)"', unity.read_text(), re.M):
            targets[target].append(pathlib.Path(m.group(1)))
    return targets


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1])
    problems = []
    for target, files in sorted(batched_files(build).items()):
        owner = {}
        for f in files:
            text = f.read_text(errors="replace")
            if opens_namespace(text):
                problems.append(f"{f}: a file-scope 'using namespace' ({target.name})")
            for name in sorted(file_scope_names(text)):
                if name in owner and owner[name] != f:
                    problems.append(f"{f}: '{name}' is also defined in {owner[name]} ({target.name})")
                owner.setdefault(name, f)
    for p in problems:
        print(p)
    if problems:
        print("unity_check: compile these files alone (cmake/compile_alone.txt)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
