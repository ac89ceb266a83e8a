#!/usr/bin/env python3
"""The calls between the engine's folders, read from the object files.

  scripts/floor_calls.py BUILD [FROM TO]

BUILD is a build configured with -DMAP_UNITY=OFF (one object per source).
Without FROM and TO: each pair of floors (a library, or a folder of
map_upper, the floor of several) with the number of distinct symbols the first takes
from the second. With them: those symbols, each with the objects that call
it. A symbol counts where it is defined strongly; inline and template code,
defined in every object that uses it, calls nothing across."""
import collections
import os
import subprocess
import sys


def folder(rel):
    parts = rel.split('/')
    i = parts.index('CMakeFiles')
    target = parts[i + 1][:-len('.dir')]
    sub = parts[i + 2:-1]
    if not sub or target != 'map_upper':
        return target
    return '/'.join(sub[:2] if sub[0] in ('polygon', 'view') else sub[:1])


def main():
    build = sys.argv[1]
    engine = os.path.join(build, 'engine')
    defined, used = {}, collections.defaultdict(lambda: collections.defaultdict(set))
    for root, _, files in os.walk(engine):
        for f in files:
            if not f.endswith('.o') or '_link_check.dir' in root:
                continue
            path = os.path.join(root, f)
            where = folder(os.path.relpath(path, engine))
            nm = subprocess.run(['nm', '-P', path], capture_output=True, text=True, check=True)
            for line in nm.stdout.splitlines():
                name, kind = (line.split() + ['', ''])[:2]
                if kind == 'U':
                    used[where][name].add(f[:-2])
                elif kind in 'TDBR':
                    defined.setdefault(name, where)
    pairs = collections.defaultdict(dict)
    for caller, names in used.items():
        for name, objects in names.items():
            callee = defined.get(name)
            if callee and callee != caller:
                pairs[(caller, callee)][name] = objects
    if len(sys.argv) == 4:
        calls = pairs.get((sys.argv[2], sys.argv[3]), {})
        names = sorted(calls)
        readable = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True,
                                  text=True).stdout.splitlines()
        for name, text in zip(names, readable):
            print(f'{text}  <- {", ".join(sorted(calls[name]))}')
    else:
        for (caller, callee), calls in sorted(pairs.items()):
            print(f'{caller:24} -> {callee:24} {len(calls):4}')


if __name__ == '__main__':
    main()
