#!/usr/bin/env python3
"""Checks the layers where the include check cannot see: in the built objects.

    scripts/check-link-layers.py OBJECT_DIR...
    scripts/check-link-layers.py --ninja BUILD_DIR TARGET...

The first form reads every object under the folders; the second the objects
the build's targets are made of now (a moved file's old object left in the
build folder is not read).

Reads every object file under the given folders with `nm -l`, which names the
source file and line of each symbol an object defines and of each use of a
symbol it leaves undefined (from the objects' line tables: build with at least
-g1). A use is upward when the symbol is defined only in folders on a higher
layer than the folder of the file that uses it (the layers of
scripts/layers.txt). A declaration in a low header with its body in a high
folder passes the include check and fails here.

Prints each upward use as "src/file:line: folder uses SYMBOL, defined only in
higher-folder (src/file)" and exits 1 when there is one; exits 0 when the
layers hold. Symbols defined nowhere among the objects (the C++ library, the
toolkit, GL) are not ours and are skipped.
"""

import os
import re
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))


def read_layers():
    layers = {}
    with open(os.path.join(HERE, "layers.txt")) as table:
        for line in table:
            line = line.split("#", 1)[0].split()
            if len(line) == 2:
                layers[line[0]] = int(line[1])
    return layers


LAYERS = read_layers()


def source_of(path):
    """The path under src/ of a source or header, or None when it is not ours.
    Objects out of the compiler cache may name another checkout's src/, so the
    last src/ whose next folder the table knows is taken."""
    parts = path.split("/")
    for at in range(len(parts) - 2, -1, -1):
        if parts[at] == "src" and folder_of("/".join(parts[at + 1:])):
            return "/".join(parts[at + 1:])
    return None


def folder_of(rel):
    best = None
    for folder in LAYERS:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def object_sources(obj):
    """The sources an object was compiled from: its own name, or for a batch of
    files compiled together, the files its batch source includes."""
    batch = obj[:-2] if obj.endswith(".o") else obj
    if os.path.basename(batch).startswith("unity_") and os.path.exists(batch):
        with open(batch) as text:
            found = re.findall(r'#include\s+"([^"]+)"', text.read())
        return [s for s in (source_of(f) for f in found) if s]
    rel = source_of(batch)
    return [rel] if rel else []


NM_LINE = re.compile(r"^([0-9a-fA-F]*)\s+([A-Za-z])\s+(\S+)(?:\t(.*):(\d+))?$")
DEFINED = set("TDBRWVGSiu")


def read_object(obj):
    out = subprocess.run(["nm", "-l", obj], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        _, kind, name, path, lineno = m.groups()
        yield kind, name, (source_of(path) if path else None), lineno


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    return dict(zip(names, out.splitlines()))


def objects_of_targets(build, targets):
    """The object files the targets are made of, from the ninja build's graph."""
    objects = []
    for target in targets:
        out = subprocess.run(["ninja", "-C", build, "-t", "query", target],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            line = line.strip()
            if line.endswith(".o"):
                objects.append(os.path.join(build, line))
    return objects


def main(args):
    objects = []
    if args[0] == "--ninja":
        objects = objects_of_targets(args[1], args[2:])
    else:
        for top in args:
            for root, _, files in os.walk(top):
                objects += [os.path.join(root, f) for f in files if f.endswith(".o")]
    if not objects:
        print("no objects in " + " ".join(args))
        return 2

    defined = defaultdict(dict)   # symbol -> {layer: a file defining it there}
    uses = []                     # (symbol, using file, line, layer)
    # nm reads one object at a time; a few at once keep a large build's check
    # to seconds.
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        symbols = dict(zip(sorted(objects), pool.map(lambda o: list(read_object(o)), sorted(objects))))
    for obj in sorted(objects):
        sources = object_sources(obj)
        # Without line information a symbol is put in the object's highest
        # folder when it is used and its lowest when it is defined: what the
        # check cannot place it never reports.
        ranks = [(LAYERS[folder_of(s)], s) for s in sources]
        high = max(ranks) if ranks else None
        low = min(ranks) if ranks else None
        for kind, name, rel, lineno in symbols[obj]:
            if kind == "U":
                place = (LAYERS[folder_of(rel)], rel) if rel else high
                if place:
                    uses.append((name, place[1], lineno if rel else "", place[0]))
            elif kind in DEFINED:
                place = (LAYERS[folder_of(rel)], rel) if rel else low
                if place:
                    defined[name].setdefault(place[0], place[1])

    bad = []
    for name, rel, lineno, layer in uses:
        where = defined.get(name)
        if where and min(where) > layer:
            bad.append((rel, lineno, name, where[min(where)]))
    if not bad:
        return 0
    readable = demangle(sorted({b[2] for b in bad}))
    for rel, lineno, name, there in sorted(set(bad)):
        at = "src/%s:%s" % (rel, lineno) if lineno else "src/" + rel
        print("%s: %s uses %s, defined only in %s (src/%s)"
              % (at, folder_of(rel), readable.get(name, name), folder_of(there), there))
    print("%d upward use(s); the layers are in scripts/layers.txt and docs/architecture.md" % len(set(bad)))
    return 1


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
