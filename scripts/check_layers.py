#!/usr/bin/env python3
"""Checks that the libraries form a stack: a folder includes only headers of its
own folder or of folders below it, and a library links only libraries below it.

Prints one line per finding and exits 1 if there is any, else prints
"layers: ok" and exits 0.
"""

import argparse
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The stack, bottom first: (folder, library targets). A target may be a
# pattern; a brivola_* library not named here maps by its name
# (brivola_gui_widgets -> gui/widgets -> the rank of "gui").
LAYERS = [
    # The call library; it includes nothing else of the project.
    ("voxalin", ["voxalin*"]),
    # Protocol core.
    ("tl/core", ["brivola_tl_core"]),
    # Protocol factories.
    ("tl/factories", ["brivola_tl_factories"]),
    # Protocol types.
    ("tl/schema", ["brivola_tl_schema", "brivola_tl_testsupport"]),
    # Base services: log, clock, hashing, crypto helpers, the seams to the interface and app.
    ("app/core", ["brivola_app_core"]),
    # Update dispatchers, generated.
    (None, ["brivola_tl_dispatchers"]),
    # Desktop platform layer.
    ("app/platform", ["brivola_app_platform"]),
    # Configuration.
    ("config", ["brivola_config"]),
    # Network.
    ("net", ["brivola_net"]),
    # Media probing and playback.
    ("mmedia", ["brivola_mmedia"]),
    # The model's plain values.
    ("base/values", ["brivola_base_values"]),
    # File tasks.
    ("filetasks", ["brivola_filetasks"]),
    # Theme.
    ("gui/theme", ["brivola_gui_theme"]),
    # Emoji table.
    ("gui/text/emoji", ["brivola_gui_text_emoji"]),
    # Interface values the model uses: animation clock, duration texts, image functions.
    ("gui/core", ["brivola_gui_core"]),
    # Rich text: text commands, entity detection.
    ("gui/text", ["brivola_gui_text"]),
    # The core: contexts, accounts, model, updates, histories, request API.
    ("base", ["brivola_base"]),
    # Call control.
    ("calls", ["brivola_calls"]),
    # Widget kit and interface: every other gui/ folder.
    ("gui", ["brivola_gui_lists"]),
    # The program.
    ("app", ["brivola_app"]),
]

# The headers the generator writes for the dispatchers (in the build tree).
GENERATED_HEADERS = {
    "tl/schema/updates/dispatchers.h": "brivola_tl_dispatchers",
    "tl/schema/updates/dispatchers_recording.h": "brivola_tl_dispatchers",
}

# First path components that name the project's headers.
TOP_FOLDERS = {"tl", "app", "config", "net", "mmedia", "filetasks", "base", "gui", "calls",
               "voxalin", "tests"}

TEST_PREFIXES = ("tst_", "bench_", "fuzz_")
TEST_TARGETS = {"brivola_testserver", "brivola_testserver_app", "brivola_tl_testschema"}

# Graphviz shapes CMake gives targets that are not libraries.
NON_LIBRARY_SHAPES = {"egg", "box"}

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
NODE_RE = re.compile(r'^\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]*)"\s*,\s*shape\s*=\s*"?(\w+)"?')
EDGE_RE = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')


def layer_name(rank):
    folder = LAYERS[rank - 1][0]
    return folder if folder else "update dispatchers"


def folder_rank(path):
    """The rank of the longest table folder that prefixes path, or None."""
    best = None
    best_len = -1
    for rank, (folder, _) in enumerate(LAYERS, start=1):
        if folder and (path == folder or path.startswith(folder + "/")):
            if len(folder) > best_len:
                best, best_len = rank, len(folder)
    return best


def header_rank(include):
    target = GENERATED_HEADERS.get(include)
    if target:
        return target_rank(target)
    return folder_rank(include)


def target_rank(name):
    """The rank of a library target, or None when the table has none for it."""
    for rank, (_, targets) in enumerate(LAYERS, start=1):
        if any(fnmatch.fnmatchcase(name, t) for t in targets):
            return rank
    if name.startswith("brivola_"):
        return folder_rank(name[len("brivola_"):].replace("_", "/"))
    return None


def is_test_target(name):
    return name.startswith(TEST_PREFIXES) or name in TEST_TARGETS


def is_project_target(name):
    return name.startswith("brivola_") or fnmatch.fnmatchcase(name, "voxalin*")


# ---------------------------------------------------------------------------
# Include scan


def source_files(source):
    for dirpath, dirnames, filenames in os.walk(source):
        rel_dir = os.path.relpath(dirpath, source).replace(os.sep, "/")
        if rel_dir == ".":
            rel_dir = ""
            dirnames[:] = [d for d in dirnames
                           if not d.startswith("build") and d not in (".git", "tests", "tools")]
        dirnames[:] = [d for d in dirnames
                       if not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt"))]
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith((".cpp", ".h")):
                rel = f"{rel_dir}/{name}" if rel_dir else name
                rank = folder_rank(rel)
                if rank is not None:
                    yield rel, rank


def scan_includes(source):
    findings = []
    count = 0
    for rel, rank in source_files(source):
        count += 1
        with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as fh:
            lines = fh.read().splitlines()
        for number, line in enumerate(lines, start=1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            include = m.group(1)
            top = include.split("/", 1)[0]
            if "/" not in include or top not in TOP_FOLDERS:
                continue
            where = f'{rel}:{number}: includes "{include}"'
            if top == "tests":
                findings.append(f"{where} (test code, from {layer_name(rank)})")
                continue
            inc_rank = header_rank(include)
            if inc_rank is None:
                findings.append(f"{where} (no layer in the table)")
            elif inc_rank > rank:
                findings.append(f"{where} ({layer_name(inc_rank)}, above {layer_name(rank)})")
    if count == 0:
        findings.append(f"{source}: no sources under the table's folders")
    return findings


# ---------------------------------------------------------------------------
# Link scan


def configure_graph(source, workdir):
    """Configures the project into workdir and returns the graph's path, or None."""
    dot = os.path.join(workdir, "targets.dot")
    cmd = ["cmake", "-S", source, "-B", workdir, "-G", "Ninja", f"--graphviz={dot}"]
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, errors="replace")
    except OSError as e:
        print(f"layers: cannot run cmake: {e}")
        return None
    if proc.returncode != 0 or not os.path.isfile(dot):
        print(proc.stdout, end="")
        print(f"layers: cmake configure failed (exit {proc.returncode})")
        return None
    return dot


def read_graph(path):
    """Returns ({id: (name, shape)}, [(from id, to id)])."""
    nodes = {}
    edges = []
    with open(path, encoding="utf-8", errors="replace") as fh:
        for line in fh:
            m = EDGE_RE.match(line)
            if m:
                edges.append((m.group(1), m.group(2)))
                continue
            m = NODE_RE.match(line)
            if m:
                nodes[m.group(1)] = (m.group(2), m.group(3))
    return nodes, edges


def find_cycles(graph):
    """One cycle (a list of names, first repeated last) per strongly connected
    component that has one."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = [0]

    def connect(v):
        # Iterative Tarjan, so deep graphs do not hit the recursion limit.
        work = [(v, iter(sorted(graph[v])))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                components.append(comp)

    for v in sorted(graph):
        if v not in index:
            connect(v)

    cycles = []
    for comp in components:
        members = set(comp)
        start = min(comp)
        if len(comp) == 1 and start not in graph[start]:
            continue
        # Shortest way back to start inside the component.
        prev = {start: None}
        queue = [start]
        end = None
        while queue and end is None:
            nxt = []
            for v in queue:
                for w in sorted(graph[v]):
                    if w == start:
                        end = v
                        break
                    if w in members and w not in prev:
                        prev[w] = v
                        nxt.append(w)
                if end is not None:
                    break
            queue = nxt
        path = []
        v = end
        while v is not None:
            path.append(v)
            v = prev[v]
        path.reverse()
        cycles.append(path + [start])
    return sorted(cycles)


def scan_links(dot):
    nodes, edges = read_graph(dot)
    libraries = {}  # id -> name, for the project's libraries
    tests = {}  # id -> name, for the test-only targets
    for node_id, (name, shape) in nodes.items():
        if is_test_target(name):
            tests[node_id] = name
        elif is_project_target(name) and shape not in NON_LIBRARY_SHAPES:
            libraries[node_id] = name

    findings = []
    if not libraries:
        return [f"{dot}: no project libraries in the graph"]
    for name in sorted(set(libraries.values())):
        if target_rank(name) is None:
            findings.append(f"{name}: no layer in the table")

    graph = {name: set() for name in libraries.values()}
    for a, b in edges:
        if a not in libraries:
            continue
        src = libraries[a]
        if b in tests:
            findings.append(f"{src} links {tests[b]} (a test target)")
            continue
        if b not in libraries:
            continue
        dst = libraries[b]
        graph[src].add(dst)
        src_rank, dst_rank = target_rank(src), target_rank(dst)
        if src_rank is not None and dst_rank is not None and dst_rank > src_rank:
            findings.append(
                f"{src} links {dst} ({layer_name(dst_rank)}, above {layer_name(src_rank)})")
    for cycle in find_cycles(graph):
        findings.append("cycle: " + " -> ".join(cycle))
    return list(dict.fromkeys(findings))


def main(argv=None):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=repo, help="the source tree (default: %(default)s)")
    parser.add_argument("--dot", help="an existing CMake target graph instead of configuring")
    parser.add_argument("--no-links", action="store_true", help="skip the link scan")
    parser.add_argument("--no-includes", action="store_true", help="skip the include scan")
    args = parser.parse_args(argv)
    source = os.path.abspath(args.source)

    if args.dot and not os.path.isfile(args.dot):
        print(f"layers: no such graph: {args.dot}")
        return 1
    if not os.path.isdir(source):
        print(f"layers: no such folder: {source}")
        return 1

    findings = []
    if not args.no_includes:
        findings += scan_includes(source)
    if not args.no_links:
        if args.dot:
            findings += scan_links(args.dot)
        else:
            workdir = tempfile.mkdtemp(prefix="layers-")
            try:
                dot = configure_graph(source, workdir)
                if dot is None:
                    return 1
                findings += scan_links(dot)
            finally:
                shutil.rmtree(workdir, ignore_errors=True)

    for finding in findings:
        print(finding)
    if findings:
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
