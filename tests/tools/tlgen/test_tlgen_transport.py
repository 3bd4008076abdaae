"""The generator's transport additions: wide integer fields and constructors of
tl/core interfaces ("prefix RVL")."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("BRIVOLA_SOURCE_DIR",
                            os.path.abspath(os.path.join(HERE, "..", "..", "..")))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "tlgen"))

import core  # noqa: E402
import model  # noqa: E402
import tlgen  # noqa: E402
from schema import SchemaErrors  # noqa: E402

ROOT = "namespace tl\n"
MT = "namespace tl\nprefix MT\n"
RVL = "namespace tl\nprefix RVL\n"


def read(path):
    with open(path, encoding="utf-8") as fh:
        return fh.read()


def load(*texts):
    sources = [(f"{chr(ord('a') + i)}.tl", chr(ord("a") + i), t, True)
               for i, t in enumerate(texts)]
    return model.load_model(sources)


def errors_of(*texts):
    try:
        load(*texts)
    except SchemaErrors as e:
        return [str(x) for x in e.errors]
    return []


class ModelTest(unittest.TestCase):
    def test_wide_integer_fields(self):
        m = load(MT + "k#00000001 n:int128 h:int256 v:vector<int128> = K;\n")
        self.assertEqual([f.type.kind for f in m.constructors[0].fields],
                         ["int128", "int256", "vector"])

    def test_constructor_of_a_core_interface(self):
        m = load(RVL + "void#00000002 = tl::RVLVoid;\n")
        c = m.constructors[0]
        self.assertEqual(c.cxx, "tl::RVL_void")
        self.assertEqual(c.result.target.cxx, "tl::RVLVoid")
        # The interface's factory reads it.
        self.assertEqual(m.accepted_set(core.CORE_CLASSES["tl::RVLVoid"]), [c])
        self.assertEqual(m.constructors_of(c.result.target), [c])

    def test_rvl_types_default_to_rvlmodel(self):
        m = load(RVL + "x#00000003 = X;\n")
        t = m.constructors[0].result.target
        self.assertEqual(t.cxx, "tl::RVLX")
        self.assertEqual([b.cxx for b in m.direct_bases(t)], ["tl::core::RVLModel"])

    CASES = [
        ("unknown core class", [RVL + "v#00000004 = tl::RVLNope;\n"],
         "a.tl:3:", "unknown type 'tl::RVLNope' (not a class of tl/core)"),
        ("core interface without model", [RVL + "v#00000005 = tl::RVLUser;\n"],
         "a.tl:3:", "'tl::RVLUser' cannot be the type of constructor 'v'"),
        ("core root", [ROOT + "v#00000006 = tl::TLModel;\n"],
         "a.tl:2:", "'tl::TLModel' cannot be the type"),
        ("request base", [ROOT + "v#00000007 = tl::RVLAuthorizedRequest;\n"],
         "a.tl:2:", "cannot be the type"),
        ("typeId of TLint128", [MT + "a#4bb5362b = A;\n"], "a.tl:3:", "the typeId of TLint128"),
        ("typeId of TLint256", [MT + "a#0929c32f = A;\n"], "a.tl:3:", "the typeId of TLint256"),
        ("wide key", [ROOT + "a#00000008 m:map<int128, int32> = A;\n"],
         "a.tl:2:", "a key is int32, int64 or string"),
        ("unknown prefix", ["namespace tl\nprefix XY\n"], "a.tl:2:",
         "expected 'prefix TL', 'prefix MT' or 'prefix RVL'"),
        ("old wide names", [ROOT + "a#00000009 x:long = A;\n"],
         "a.tl:2:", "int128, int256"),
    ]

    def test_bad_schemas(self):
        for name, files, where, reason in self.CASES:
            with self.subTest(name):
                errors = errors_of(*files)
                self.assertTrue(any(e.startswith(where) and reason in e for e in errors),
                                f"expected {where} ... {reason!r}, got {errors}")


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.src = self.enterContext(tempfile.TemporaryDirectory())
        self.out = self.enterContext(tempfile.TemporaryDirectory())

    def run_tool(self, files, *extra):
        for rel, text in files.items():
            path = os.path.join(self.src, "schema", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)
        err = io.StringIO()
        with redirect_stderr(err):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             *extra])
        self.assertEqual((rc, err.getvalue()), (0, ""))

    def test_wide_fields_include_their_header_and_count_fixed_sizes(self):
        self.run_tool({"transport/k.tl": MT + "k#00000001 n:int128 h:int256 = K;\n",
                       "transport/p.tl": MT + "p#00000002 x:int32 = P;\n"})
        header = read(os.path.join(self.out, "schema/transport/k.h"))
        self.assertIn('#include "tl/schema/transport/wideint.h"', header)
        self.assertIn("::tl::core::TLint128 n;", header)
        self.assertIn("::tl::core::TLint256 h;", header)
        self.assertNotIn("wideint.h", read(os.path.join(self.out, "schema/transport/p.h")))
        source = read(os.path.join(self.out, "schema/transport/k.cpp"))
        self.assertIn("return 48;", source)

    def test_hoisted_wide_field_includes_the_header(self):
        self.run_tool({"transport/t.tl": MT + "type G order(gA gB);\n",
                       "transport/a.tl": MT + "gA#00000003 n:int128 = G;\n",
                       "transport/b.tl": MT + "gB#00000004 n:int128 = G;\n"})
        self.assertIn('#include "tl/schema/transport/wideint.h"',
                      read(os.path.join(self.out, "schema/transport/t.h")))

    def test_core_interface_constructor(self):
        self.run_tool({"transport/v.tl": RVL + "void#00000005 = tl::RVLVoid;\n"},
                      "--core-factories", "schema/core.cpp")
        header = read(os.path.join(self.out, "schema/transport/v.h"))
        self.assertIn("class RVL_void final : public ::tl::RVLVoid {", header)
        # tl/core declares no accessor to override.
        self.assertIn("    ::tl::RVL_void* asVoid();\n", header)
        core_cpp = read(os.path.join(self.out, "schema/core.cpp"))
        self.assertIn("case ::tl::RVL_void::kTypeId:\n"
                      "        return ::tl::factories::readObject<::tl::RVL_void, "
                      "::tl::RVLVoid>(stream);", core_cpp)
        self.assertIn('::tl::factories::badTypeId("RVLVoid::create", id);', core_cpp)

    def test_support_samples_wide_values(self):
        self.run_tool({"transport/k.tl": MT + "k#00000006 n:int128 h:int256 = K;\n",
                       "transport/v.tl": RVL + "void#00000007 = tl::RVLVoid;\n"},
                      "--support", "schema/support")
        samples = read(os.path.join(self.out, "schema/support_samples.cpp"))
        self.assertRegex(samples, r"::tl::core::TLint128\(\{(0x[0-9a-f]{8}u, ){3}0x[0-9a-f]{8}u\}\)")
        self.assertRegex(samples, r"::tl::core::TLint256\(\{(0x[0-9a-f]{8}u, ){7}0x[0-9a-f]{8}u\}\)")
        cases = read(os.path.join(self.out, "schema/support_cases.cpp"))
        self.assertIn("if (!own || own->asVoid() != own)", cases)


if __name__ == "__main__":
    unittest.main()
