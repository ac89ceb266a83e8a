#!/usr/bin/env python3
"""Plans and checks the batches of a unity build.

A unity build compiles the files of a target together, so the names a file
keeps to itself (helpers in an anonymous namespace, static functions,
file-local types and constants) and its file-scope `using namespace` reach
the files after it. A clash of equal declarations fails to compile, but an
overload of another signature or a namespace brought in can change what a
later file calls without a word. So no two files of one batch may define a
file-scope name alike, and a file that opens a namespace must be the last of
its batch.

    scripts/unity_check.py --plan SOURCES BATCH OUT
        SOURCES has one line "target<TAB>absolute path[<TAB>size]" for each
        file of a target built in batches, in the target's order. Writes to
        OUT the CMake commands that put each file in a batch (UNITY_GROUP) of
        at most BATCH files (or the size its line gives) where none of its
        names meets another's; the configure step runs this.
    scripts/unity_check.py BUILD_DIR
        Checks the batches a configured build holds. Prints each file that
        breaks the rule, with the reason, and exits 1 when there is one; 0
        when every batch is clean (or the build has none).

A clash the names at the start of a line do not show (a file-local name of
one file that a header included by another declares) is settled by hand:
such files are listed in cmake/compile_alone.txt and compiled alone.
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
    """The files of each batch, in their order."""
    targets = collections.defaultdict(list)
    # The batches the build files name: a batch that a change of the lists
    # made unnecessary stays on disk.
    ninja = (build / "build.ninja").read_text(errors="replace")
    current = set(re.findall(r"[^\s$:]+/CMakeFiles/[^\s/$:]+\.dir/Unity/unity_[^\s/$:]+_cxx\.cxx", ninja))
    for unity in sorted({(build / u).resolve() for u in current}):
        for m in re.finditer(r'^#include "([^"]+)"', unity.read_text(), re.M):
            targets[unity].append(pathlib.Path(m.group(1)))
    return targets


def plan(sources, batch, out):
    """Puts each file in the first open batch of its target that it does not
    clash with. A batch closes when it is full or when a file that opens a
    namespace joins it: batches are filled in source order, so that file
    stays the last one."""
    targets = collections.defaultdict(list)
    sizes = {}
    for line in pathlib.Path(sources).read_text().splitlines():
        if line:
            target, path, *size = line.split("\t")
            targets[target].append(path)
            sizes[target] = int(size[0]) if size else batch
    lines = []
    for target, files in targets.items():
        batch = sizes[target]
        batches = []  # [names, members, open]
        for path in files:
            if not pathlib.Path(path).is_file():
                continue  # made by the build: compiled alone
            text = pathlib.Path(path).read_text(errors="replace")
            names = file_scope_names(text)
            home = next((b for b in batches if b[2] and not (b[0] & names)), None)
            if home is None:
                home = [set(), [], True]
                batches.append(home)
            home[0] |= names
            home[1].append(path)
            if len(home[1]) >= batch or opens_namespace(text):
                home[2] = False
        for number, (_, members, _) in enumerate(batches):
            if len(members) < 2:
                continue  # a batch of one gains nothing
            quoted = " ".join(f'"{m}"' for m in members)
            lines.append(f"set_source_files_properties({quoted} TARGET_DIRECTORY {target}"
                         f" PROPERTIES UNITY_GROUP {target}_{number})")
    text = "\n".join(lines) + "\n"
    out = pathlib.Path(out)
    if not out.exists() or out.read_text() != text:
        out.write_text(text)
    return 0


def check(build):
    problems = []
    for unity, files in sorted(batched_files(build).items()):
        target = unity.parent.parent
        owner = {}
        for i, f in enumerate(files):
            text = f.read_text(errors="replace")
            if opens_namespace(text) and i != len(files) - 1:
                problems.append(f"{f}: a file-scope 'using namespace' before the end of its batch ({target.name})")
            for name in sorted(file_scope_names(text)):
                if name in owner and owner[name] != f:
                    problems.append(f"{f}: '{name}' is also defined in {owner[name]} ({target.name})")
                owner.setdefault(name, f)
    for p in problems:
        print(p)
    if problems:
        print("unity_check: the batches are out of date; configure the build again", file=sys.stderr)
        return 1
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--plan":
        return plan(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    if len(sys.argv) == 2:
        return check(pathlib.Path(sys.argv[1]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
