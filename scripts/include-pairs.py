#!/usr/bin/env python3
"""Lists the pairs of folders that include each other both ways.

    scripts/include-pairs.py [ROOT] [DEPTH]

ROOT is a folder under src/ (default src/game/gamemod/simulation); DEPTH is how many folder
levels below it name a module (default 1: `simbase/pathfinding` counts as `simbase`; files of
ROOT itself count as "."). Prints the number of pairs, then one pair a line. Run it from the
repository's root.
"""
import collections
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else 'src/game/gamemod/simulation'
depth = int(sys.argv[2]) if len(sys.argv) > 2 else 1
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module(path):
    rel = os.path.relpath(os.path.dirname(path), root)
    parts = [] if rel == '.' else rel.split('/')
    return '/'.join(parts[:depth]) or '.'


edges = collections.defaultdict(set)
for folder, _, files in os.walk(root):
    for name in sorted(files):
        if not name.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(folder, name)
        with open(path, errors='replace') as source:
            for line in source:
                match = include.match(line)
                if not match:
                    continue
                target = os.path.join('src', match.group(1))
                if target.startswith(root + '/') and module(path) != module(target):
                    edges[module(path)].add(module(target))

pairs = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, ())})
print(len(pairs))
for a, b in pairs:
    print(a, b)
