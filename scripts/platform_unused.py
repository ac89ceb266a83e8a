#!/usr/bin/env python3
"""The platform's functions that no caller reaches, read from the object files.

  scripts/platform_unused.py BUILD

BUILD is a finished build of this tree. The callers are every program and
library of the build but the platform's two libraries (libplatform_core.so
and its GUI part libplatform.so) and the platform's own tests (the targets
under tests/platform); the symbols they take from the two are the roots. Every platform source is compiled again, unoptimised and with a
section per function, into one library that exports only the roots, and the
linker drops what they do not reach: those functions are printed, by source
file. Inline and template code is left out (the callers hold their own copies
of what they use), and so are the standard library's and Qt's."""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def elf(path):
    with open(path, 'rb') as f:
        return f.read(4) == b'\x7fELF'


def platform_test_targets(build):
    """Names of the targets built from tests/platform (programs and modules)."""
    names = set()
    for root, dirs, _ in os.walk(os.path.join(build, 'tests', 'platform')):
        if os.path.basename(root) == 'CMakeFiles':
            names.update(d[:-len('.dir')] for d in dirs if d.endswith('.dir'))
    return names


def callers(build):
    skip = platform_test_targets(build)
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != 'CMakeFiles']
        for f in files:
            path = os.path.join(root, f)
            base = f[:-len('.so')] if f.endswith('.so') else f
            if f in ('libplatform.so', 'libplatform_core.so') or base in skip or f.endswith(('.o', '.a')):
                continue
            if os.path.isfile(path) and not os.path.islink(path) and elf(path):
                yield path


def dynamic_symbols(path, defined):
    flag = '--defined-only' if defined else '--undefined-only'
    out = subprocess.run(['nm', '-D', flag, '-P', path], capture_output=True, text=True).stdout
    return {line.split()[0].split('@')[0] for line in out.splitlines() if line.strip()}


def compile_flags(build, target='platform'):
    """The compile flags of a target of the build (the platform library by
    default), without optimisation, precompiled header, output and input."""
    for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
        if f'CMakeFiles/{target}.dir/' not in entry.get('output', entry['command']):
            continue
        args = shlex.split(entry['command'])[1:]
        flags, i = [], 0
        while i < len(args):
            a = args[i]
            if a in ('-o', '-c'):
                i += 2
                continue
            if a == '-Xclang' and i + 1 < len(args) and args[i + 1] in ('-include-pch', '-include'):
                i += 4
                continue
            if a == '-include':  # GCC's precompiled header
                i += 2
                continue
            if a.startswith(('-O', '-Winvalid-pch', '-Werror', '-fsanitize')):
                i += 1
                continue
            flags.append(a)
            i += 1
        return flags
    sys.exit(f'no compile command of {target} in {build}')


def dropped_functions(link_log):
    """(object file path without .o, demangled name, symbol) of the functions
    whose sections the linker's --print-gc-sections log says it removed.
    Sections of out-of-line functions only: a comdat group (inline and
    template code) is named with its group in brackets. The standard
    library's and Qt's are left out, and a lambda goes with the function
    that holds it."""
    dropped = re.findall(r"removing unused section '\.text\.([^'\[]+)' in file '(.*)\.o'", link_log)
    names = subprocess.run(['c++filt'], input='\n'.join(s for s, _ in dropped), capture_output=True,
                           text=True).stdout.splitlines()
    library = re.compile(r'(^|[\s*&])(std::|__gnu_cxx::|QtPrivate::|__clang|__gthread|__cxx)')
    return {(f, n, s) for (s, f), n in zip(dropped, names)
            if not library.search(n.replace('(anonymous namespace)', '').split('(')[0]) and '::$_' not in n}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    exported = set()
    for lib in ('libplatform_core.so', 'libplatform.so'):
        exported |= dynamic_symbols(os.path.join(build, 'lib', lib), True)
    wanted = set()
    for path in callers(build):
        wanted |= dynamic_symbols(path, False)
    roots = sorted(exported & wanted)

    # This tree's headers first: the build may be of another checkout.
    flags = ['-I' + source] + compile_flags(build) + ['-O0', '-ffunction-sections', '-fdata-sections', '-w']
    sources = sorted(f for f in os.listdir(os.path.join(source, 'platform')) if f.endswith('.cpp'))
    with tempfile.TemporaryDirectory() as work:
        jobs, objects, failed = [], [], False
        for f in sources:
            obj = os.path.join(work, f[:-len('.cpp')] + '.o')
            objects.append(obj)
            jobs.append(subprocess.Popen(['clang++', *flags, '-c', os.path.join(source, 'platform', f), '-o', obj]))
            if len(jobs) == 3:
                failed |= jobs.pop(0).wait() != 0
        failed |= any([j.wait() != 0 for j in jobs])
        if failed:
            sys.exit('compiling failed')
        script = os.path.join(work, 'roots.map')
        with open(script, 'w') as out:
            out.write('{ global:\n' + ''.join(r + ';\n' for r in roots) + 'local: *; };\n')
        libs = subprocess.run(['pkg-config', '--libs', 'Qt6Widgets', 'Qt6PrintSupport', 'Qt6Svg'],
                              capture_output=True, text=True).stdout.split() or ['-lQt6Widgets', '-lQt6Gui',
                                                                                 '-lQt6Core', '-lQt6PrintSupport',
                                                                                 '-lQt6Svg']
        link = subprocess.run(['clang++', '-shared', '-o', os.path.join(work, 'reached.so'), *objects,
                               '-Wl,--gc-sections', '-Wl,--print-gc-sections', '-Wl,--version-script=' + script,
                               *libs, '-ldl'], capture_output=True, text=True)
        if link.returncode:
            sys.exit(link.stderr)
    found = sorted((os.path.basename(f), n) for f, n, _ in dropped_functions(link.stderr))
    for f, n in found:
        print(f'platform/{f}.cpp: {n}')
    print(f'{len(found)} functions reached by no caller ({len(roots)} roots)', file=sys.stderr)


if __name__ == '__main__':
    main()
