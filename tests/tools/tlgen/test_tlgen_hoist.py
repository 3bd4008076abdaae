"""The `hoist` option of abstract types."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("BRIVOLA_SOURCE_DIR",
                            os.path.abspath(os.path.join(HERE, "..", "..", "..")))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "tlgen"))

import model  # noqa: E402
from schema import SchemaErrors  # noqa: E402


def load(text):
    return model.load_model([("a.tl", "a", "namespace tl\n" + text, True)])


class HoistTest(unittest.TestCase):
    def test_single_constructor_hoists_every_field(self):
        m = load("""
type Size hoist;
size#00000071 type:string width:int32 = Size;
one#00000072 n:int32 = One;
""")
        self.assertEqual([f.name for f in m.types[(("tl",), "Size")].hoisted],
                         ["type", "width"])
        self.assertEqual(m.types[(("tl",), "One")].hoisted, [])

    def test_hoist_and_nohoist_together_fail(self):
        with self.assertRaises(SchemaErrors) as ctx:
            load("type Size hoist nohoist;\nsize#00000071 n:int32 = Size;\n")
        self.assertTrue(any("a.tl:2:" in str(e) and "not both" in str(e)
                            for e in ctx.exception.errors), ctx.exception.errors)


if __name__ == "__main__":
    unittest.main()
