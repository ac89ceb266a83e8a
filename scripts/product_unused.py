#!/usr/bin/env python3
"""The product's functions that no program, library or module reaches.

  scripts/product_unused.py [--tests] BUILD

BUILD is a finished build of this tree (its generated sources and the
tests' objects are linked as it made them). Every library, program and
module of the build is linked again from its sources under engine/,
control/, editor/ and modules/, compiled unoptimised with a section per
function, and the linker drops what its roots do not reach. The roots: a program's main; a library's or module's exports that another one
imports (repeated until the imports settle), all exports of a module that
hides its symbols, and the exports with C names of a library no other one
links (the entry points looked up by name, as the map control's). The
engine's libmap.so also exports the functions declared in the headers
engine/map.h includes: those stay roots, and the ones nothing else reaches
are listed apart. The engine's floor link checks and the tests are no
callers. A function is printed when every link that holds its source drops
it; inline and template code is left out (as in platform_unused.py).

With --tests the test programs and their modules join as callers too (their
own objects as the build made them), and each function is marked when a test
reaches it. The compiled objects are kept in BUILD/product_unused/ and
compiled through ccache when it is there."""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from platform_unused import compile_flags, dropped_functions  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT = ('engine/', 'control/', 'editor/', 'modules/')
JOBS = 3


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def compile_entries(build):
    """Object path (relative to the build) -> the sources compiled into it."""
    objects = {}
    for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
        args = shlex.split(entry['command'])
        obj = args[args.index('-o') + 1]
        src = entry['file']
        if '/Unity/' in src:
            srcs = re.findall(r'#include "([^"]+)"', open(src).read())
        else:
            srcs = [src]
        objects[obj] = [os.path.relpath(s, SOURCE) for s in srcs]
    return objects


def target_of(obj):
    m = re.search(r'CMakeFiles/([^/]+)\.dir/', obj)
    return m.group(1) if m else None


class Unit:
    """One link of the build: a program, a shared library or a module."""

    def __init__(self, output, kind, inputs, own):
        self.output, self.kind, self.inputs, self.own = output, kind, inputs, own
        self.product = any(o.startswith(PRODUCT) for o, _ in own)
        self.imports, self.exports, self.dropped = set(), set(), set()
        self.hidden = False


def units(build, objects):
    """The links of the build, with each input as (object to link, source or
    None) and the objects of its own CMake targets."""
    by_target = {}
    for obj, srcs in objects.items():
        by_target.setdefault(target_of(obj), []).append(obj)
    found = []
    for line in run(['ninja', '-C', build, '-t', 'targets', 'all']).stdout.splitlines():
        output, _, rule = line.rpartition(': ')
        if 'LINKER' not in rule or 'STATIC' in rule:
            continue
        name = os.path.basename(output)
        if name.endswith('_link_check') or name.startswith('map_pch_'):
            continue
        command = run(['ninja', '-C', build, '-t', 'commands', output]).stdout.strip().splitlines()[-1]
        inputs, own, linked = [], [], []
        for arg in shlex.split(command):
            if arg.endswith('.o'):
                objs = [arg]
            elif arg.endswith('.a') and not os.path.isabs(arg):
                lib = os.path.basename(arg)[len('lib'):-len('.a')]
                objs = by_target.get(lib)
                if objs is None:
                    inputs.append((os.path.join(build, arg), None))
                    continue
            elif arg.endswith('.a'):
                inputs.append((arg, None))
                continue
            else:
                if arg.endswith('.so') and not arg.startswith('-') and arg != output:
                    linked.append(os.path.basename(arg))
                continue
            for o in objs:
                # An object that mixes product and other sources (a test's
                # batch) is linked as the build made it, for no source.
                srcs = objects.get(o, [None])
                if not all(s and s.startswith(PRODUCT) for s in srcs):
                    srcs = [None]
                for s in srcs:
                    inputs.append((o, s))
                    if arg.endswith('.o'):
                        own.append((o, s))
        kind = 'program' if 'EXECUTABLE' in rule else 'library'
        unit = Unit(output, kind, inputs, own)
        unit.linked = linked
        found.append(unit)
    return found


class Objects:
    """Product sources compiled one by one, unoptimised, a section per
    function, with their target's flags."""

    def __init__(self, build):
        self.build, self.dir = build, os.path.join(build, 'product_unused')
        self.flags, self.done = {}, {}
        self.compiler = ['ccache', 'clang++'] if shutil.which('ccache') else ['clang++']

    def path(self, obj, src):
        return os.path.join(self.dir, target_of(obj), src + '.o')

    def compile(self, obj, src):
        target = target_of(obj)
        if target not in self.flags:
            self.flags[target] = compile_flags(self.build, target)
        out = self.path(obj, src)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        # This tree's headers first: the build may be of another checkout.
        args = [*self.compiler, '-I' + SOURCE, *self.flags[target], '-O0', '-ffunction-sections',
                '-fdata-sections', '-w', '-c', os.path.join(SOURCE, src), '-o', out]
        r = run(args)
        if r.returncode:
            sys.exit(f'compiling {src} failed:\n{r.stderr}')

    def all(self, units):
        wanted = {(target_of(o), s): (o, s) for u in units for o, s in u.inputs if s and s.startswith(PRODUCT)}
        for key in wanted:
            self.flags.setdefault(key[0], compile_flags(self.build, key[0]))
        with ThreadPoolExecutor(JOBS) as pool:
            list(pool.map(lambda a: self.compile(*a), wanted.values()))

    def inputs(self, unit):
        """What to link for a unit, and which object is which source."""
        files, sources = [], {}
        for o, s in unit.inputs:
            if s and s.startswith(PRODUCT):
                p = self.path(o, s)
                files.append(p)
                sources[p[:-len('.o')]] = s
            elif o not in files:
                files.append(o if os.path.isabs(o) else os.path.join(self.build, o))
        return list(dict.fromkeys(files)), sources


def dynamic(path, defined):
    flag = '--defined-only' if defined else '--undefined-only'
    out = run(['nm', '-D', flag, '-P', path]).stdout
    return {line.split()[0].split('@')[0] for line in out.splitlines() if line.strip()}


def link(objects, unit, roots, work, gc):
    files, sources = objects.inputs(unit)
    out = os.path.join(work, os.path.basename(unit.output) + ('.gc' if gc else '.all'))
    args = ['clang++', '-o', out, *files, '-Wl,--unresolved-symbols=ignore-all']
    if unit.kind == 'library':
        script = out + '.map'
        with open(script, 'w') as f:
            f.write('{ global:\n' + ''.join(r + ';\n' for r in sorted(roots)) + 'local: *; };\n'
                    if gc else '{ global: *; };\n')
        args += ['-shared', '-Wl,--version-script=' + script]
    if gc:
        args += ['-Wl,--gc-sections', '-Wl,--print-gc-sections']
    r = run(args)
    if r.returncode:
        errors = [line for line in r.stderr.splitlines() if 'removing unused section' not in line]
        sys.exit(f'linking {unit.output} failed:\n' + '\n'.join(errors[-40:]))
    return out, r.stderr, sources


def interface_headers():
    text = open(os.path.join(SOURCE, 'engine', 'map.h')).read()
    return [open(os.path.join(SOURCE, h)).read() for h in re.findall(r'#include "([^"]+)"', text)]


def in_interface(name, headers):
    """Whether a function's name is declared in a header engine/map.h
    includes (by its name and its class's, read from the text)."""
    qualified = re.sub(r'\[abi:[^\]]*\]', '', name).split('(')[0]
    if 'anonymous namespace' in qualified:
        return False
    parts = qualified.split('::')
    func, owner = parts[-1], parts[-2] if len(parts) > 1 else None
    call = re.compile(r'\b' + re.escape(func) + r'\s*\(')
    return any(call.search(h) and (owner is None or re.search(r'\b' + re.escape(owner) + r'\b', h))
               for h in headers)


def reach(objects, all_units, work, extra_roots):
    """Links every unit with its roots until the imports settle; sets each
    unit's dropped functions (source, name, symbol)."""
    product_links = {n for u in all_units if u.product for n in u.linked}
    for u in all_units:
        if u.kind == 'library':
            out, _, _ = link(objects, u, None, work, False)
            u.exports = dynamic(out, True)
            u.imports = dynamic(out, False)
            u.entries = {s for s in u.exports if not s.startswith('_Z')}
            u.loaded_by_name = os.path.basename(u.output) not in product_links
        else:
            u.imports = {'*'}
    for _ in range(6):
        wanted = set().union(*(u.imports for u in all_units))
        changed = False

        def one(u):
            if u.kind == 'program':
                roots = set()
            elif u.hidden:
                roots = u.exports
            else:
                roots = (u.exports & wanted) | extra_roots.get(u.output, set())
                if u.loaded_by_name:
                    roots |= u.entries
            out, log, sources = link(objects, u, roots, work, True)
            return out, {(sources.get(f), n, s) for f, n, s in dropped_functions(log)}
        with ThreadPoolExecutor(JOBS) as pool:
            results = list(pool.map(one, all_units))
        for u, (out, dropped) in zip(all_units, results):
            u.dropped = dropped
            imports = dynamic(out, False)
            if imports != u.imports:
                u.imports, changed = imports, True
        if not changed:
            break


def unreached(all_units):
    """(source, name, symbol) dropped by every unit that holds the source."""
    holders, dropped = {}, {}
    for u in all_units:
        for _, s in u.inputs:
            if s:
                holders.setdefault(s, set()).add(u.output)
        for d in u.dropped:
            if d[0]:
                dropped.setdefault(d, set()).add(u.output)
    return {d for d, outs in dropped.items() if outs >= holders[d[0]]}


def main():
    args = [a for a in sys.argv[1:] if a != '--tests']
    if len(args) != 1:
        sys.exit(__doc__)
    with_tests = '--tests' in sys.argv
    build = os.path.abspath(args[0])
    objects_of = compile_entries(build)
    everything = [u for u in units(build, objects_of) if u.own]
    product = [u for u in everything if u.product]
    callers = product
    if with_tests:
        # Test programs the build did not make (built on demand) are left out.
        callers = [u for u in everything if u.product or
                   all(s and s.startswith(PRODUCT) or os.path.exists(os.path.join(build, o)) for o, s in u.own)]
    objects = Objects(build)
    objects.all(callers)
    for u in callers:
        u.hidden = any('-fvisibility=hidden' in objects.flags.get(target_of(o), []) for o, _ in u.own)
    work = os.path.join(build, 'product_unused', 'links')
    os.makedirs(work, exist_ok=True)

    libmap = next(u.output for u in product if os.path.basename(u.output) == 'libmap.so')
    reach(objects, product, work, {})
    first = unreached(product)
    headers = interface_headers()
    interface = {d for d in first if d[0].startswith('engine/') and not d[2].startswith(('_ZN12_GLOBAL__N', '_ZL'))
                 and in_interface(d[1], headers)}
    reach(objects, product, work, {libmap: {s for _, _, s in interface}})
    found = unreached(product)
    tested = set()
    if with_tests:
        reach(objects, callers, work, {libmap: {s for _, _, s in interface}})
        tested = (found | interface) - unreached(callers)
    for title, rows in (('reached by nothing', found), ('exported through engine/map.h only', interface)):
        print(f'# {len(rows)} {title}')
        for src, name, sym in sorted(rows):
            print(f'{src}: {name}' + ('  [tests]' if (src, name, sym) in tested else ''))
    if with_tests:
        print(f'# {len(tested)} of them reached by tests only', file=sys.stderr)


if __name__ == '__main__':
    main()
