"""scripts/check_layers.py on a tiny fixture tree and hand-written target graphs."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("BRIVOLA_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "..", "..")))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "check_layers.py")

FILES = {
    "app/core/a.h": "#pragma once\nint a();\n",
    "net/n.h": "#pragma once\n#include <QString>\nint n();\n",
    "net/n.cpp": '#include "net/n.h"\n\n#include "app/core/a.h"\n\nint n() { return a(); }\n',
    "base/b.h": "#pragma once\nint b();\n",
    "base/b.cpp": '#include "base/b.h"\n#include "net/n.h"\n\nint b() { return n(); }\n',
}

NODES = [
    ("node0", "brivola", "egg"),
    ("node1", "brivola_app_core", "octagon"),
    ("node2", "brivola_net", "octagon"),
    ("node3", "brivola_base", "octagon"),
    ("node4", "Qt6::Core", "doubleoctagon"),
    ("node5", "tst_net", "egg"),
    ("node6", "brivola_tl_schema", "octagon"),
    ("node7", "brivola_tl_testsupport", "octagon"),
]

CLEAN_EDGES = [
    ("node0", "node3"),
    ("node3", "node2"),
    ("node3", "node1"),
    ("node2", "node1"),
    ("node1", "node4"),
    ("node2", "node6"),
    ("node7", "node6"),
    ("node5", "node2"),
]


def write_dot(path, edges):
    lines = ['digraph "brivola" {', 'node [', '  fontsize = "12"', '];']
    names = {n: label for n, label, _ in NODES}
    for node, label, shape in NODES:
        lines.append(f'    "{node}" [ label = "{label}", shape = {shape} ];')
    for a, b in edges:
        lines.append(f'    "{a}" -> "{b}"  // {names[a]} -> {names[b]}')
    lines.append("}")
    with open(path, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="layers-fixture-")
        self.addCleanup(shutil.rmtree, self.tmp)
        self.source = os.path.join(self.tmp, "fixture")
        for rel, text in FILES.items():
            self.write(rel, text)
        self.dot = os.path.join(self.tmp, "fixture.dot")
        write_dot(self.dot, CLEAN_EDGES)

    def write(self, rel, text):
        path = os.path.join(self.source, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)

    def run_script(self):
        proc = subprocess.run(
            [sys.executable, "-B", SCRIPT, "--source", self.source, "--dot", self.dot],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        return proc.returncode, proc.stdout

    def test_clean_fixture_passes(self):
        code, out = self.run_script()
        self.assertEqual(code, 0, out)
        self.assertEqual(out.strip(), "layers: ok")

    def test_upward_include_fails(self):
        self.write("app/core/a.cpp", '#include "app/core/a.h"\n#include "base/b.h"\n')
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn('app/core/a.cpp:2: includes "base/b.h" (base, above app/core)', out)
        self.assertNotIn("net/n.cpp", out)

    def test_upward_link_fails(self):
        write_dot(self.dot, CLEAN_EDGES + [("node1", "node2")])
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("brivola_app_core links brivola_net (net, above app/core)", out)

    def test_cycle_fails(self):
        # Two libraries of the same layer, so the cycle is the only finding.
        write_dot(self.dot, CLEAN_EDGES + [("node6", "node7")])
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertEqual(
            out.strip(), "cycle: brivola_tl_schema -> brivola_tl_testsupport -> brivola_tl_schema")


if __name__ == "__main__":
    unittest.main()
