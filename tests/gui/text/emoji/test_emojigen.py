"""Build-time checks of tools/emojigen: layout errors and the Unicode input."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("BRIVOLA_SOURCE_DIR",
                            os.path.abspath(os.path.join(HERE, "..", "..", "..", "..")))
EMOJI_TEST = os.environ.get("BRIVOLA_EMOJI_TEST_FILE",
                            "/usr/share/unicode/emoji/emoji-test.txt")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "emojigen"))

import emojigen  # noqa: E402

# A small emoji-test.txt in the file's own format.
SMALL_TEST = """\
# group: Smileys & Emotion
1F600                                  ; fully-qualified     # 😀 E1.0 grinning face
263A FE0F                              ; fully-qualified     # ☺️ E0.6 smiling face
263A                                   ; unqualified         # ☺ E0.6 smiling face
1F971                                  ; fully-qualified     # 🥱 E12.0 yawning face
1FAE0                                  ; fully-qualified     # 🫠 E14.0 melting face
1F44D                                  ; fully-qualified     # 👍 E0.6 thumbs up
1F44D 1F3FB                            ; fully-qualified     # 👍🏻 E1.0 thumbs up: light skin tone
1F44D 1F3FC                            ; fully-qualified     # 👍🏼 E1.0 thumbs up: medium-light skin tone
1F44D 1F3FD                            ; fully-qualified     # 👍🏽 E1.0 thumbs up: medium skin tone
1F44D 1F3FE                            ; fully-qualified     # 👍🏾 E1.0 thumbs up: medium-dark skin tone
1F44D 1F3FF                            ; fully-qualified     # 👍🏿 E1.0 thumbs up: dark skin tone
00A9 FE0F                              ; fully-qualified     # ©️ E0.6 copyright
1F441 FE0F 200D 1F5E8 FE0F             ; fully-qualified     # 👁️‍🗨️ E2.0 eye in speech bubble
"""

CATEGORIES = "".join(f"category {k}\n" for k in range(1, 7))


class EmojigenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.emoji_test = self.write("emoji-test.txt", SMALL_TEST)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)
        return path

    def errors(self, layout_text, emoji_test=None):
        layout = self.write("layout.txt", layout_text)
        with self.assertRaises(emojigen.GenError) as caught:
            emojigen.generate(emoji_test or self.emoji_test, layout)
        return caught.exception.messages

    def generate(self, layout_text):
        return emojigen.generate(self.emoji_test, self.write("layout.txt", layout_text))

    def test_small_layout(self):
        out = self.generate("category 0\n1F600\n263A FE0F +selector\n1F44D +tones\n"
                            "00A9 FE0F +selector +strict\n" + CATEGORIES +
                            "uncategorised\n1F441 FE0F 200D 1F5E8 FE0F +plain\n")
        order = out["emoji-order.txt"].splitlines()[1:]
        self.assertEqual([row.split("\t")[1] for row in order],
                         ["1F600", "263A", "1F44D", "1F44D 1F3FB", "1F44D 1F3FC",
                          "1F44D 1F3FD", "1F44D 1F3FE", "1F44D 1F3FF", "00A9",
                          "1F441 200D 1F5E8"])
        self.assertIn("kEntryCount = 10;", out["tabledata.h"])
        # Bits: tone base + 1, length << 12, needsSelector 1 << 18, tones 1 << 19.
        self.assertIn("0x00002000, 0x00041000, 0x00082000, 0x00004003", out["tabledata.cpp"])
        self.assertIn("kCategorySizes[kCategoryCount] = {4, 0, 0, 0, 0, 0, 0};",
                      out["tabledata.cpp"])
        matcher = out["matcher.cpp"]
        self.assertEqual(matcher.count("return 1;"), 1)
        self.assertEqual(matcher.count("return 9;"), 1)

    def assertOneError(self, layout_text, line, reason):
        messages = self.errors(layout_text)
        self.assertEqual(len(messages), 1, messages)
        self.assertTrue(messages[0].startswith(f"{self.dir.name}/layout.txt:{line}: "),
                        messages[0])
        self.assertIn(reason, messages[0])

    def test_layout_errors(self):
        cases = [
            ("category 0\n263A\n", 2, "is unqualified, not fully-qualified"),
            ("category 0\n1FAE0\n", 2, "is Emoji 14.0, above 12.1"),
            ("category 0\n1F601\n", 2, "is no sequence of emoji-test.txt"),
            ("category 0\n1F600\n# note\n1F600\n", 4, "given twice (first at line 2)"),
            ("category 0\n1F44D +tones\n1F44D 1F3FB\n", 3, "given twice (first at line 2)"),
            ("category 0\n1F600 +tones\n", 2, "+tones does not fit 1F600"),
            ("category 0\n1F44D +25\n", 2, "+25 does not fit 1F44D"),
            ("category 0\n1F441 FE0F 200D 1F5E8 FE0F +selector\n", 2, "+selector does not fit"),
            ("category 0\n1F600 +plain\n", 2, "+plain does not fit"),
            ("category 0\n1F600 +sparkle\n", 2, "unknown marker +sparkle"),
            ("category 0\n1F600 +tones 1F44D\n", 2, "markers must follow the code points"),
            ("category 0\n1F60G\n", 2, "malformed code point"),
            ("category 0\n1F44D +tones +strict\n", 2,
             "+strict does not fit 1F44D: a longer key starts with it"),
        ]
        for text, line, reason in cases:
            with self.subTest(text=text):
                self.assertOneError(text + CATEGORIES, line, reason)

    def test_layout_structure_errors(self):
        cases = [
            ("1F600\ncategory 0\n" + CATEGORIES, 1, "entry before the first category line"),
            ("category 1\n", 1, "category 1 out of order"),
            ("category 0\nuncategorised\n" + CATEGORIES, 2, "uncategorised block out of place"),
        ]
        for text, line, reason in cases:
            with self.subTest(text=text):
                self.assertOneError(text, line, reason)

    def test_missing_categories(self):
        messages = self.errors("category 0\n1F600\n")
        self.assertEqual(len(messages), 1)
        self.assertIn("categories 0 to 6 are needed", messages[0])

    def test_missing_emoji_test(self):
        messages = self.errors("category 0\n", os.path.join(self.dir.name, "none.txt"))
        self.assertIn("install Debian package unicode-data", messages[0])

    def test_emoji_test_without_versions(self):
        old = self.write("old.txt", "1F600 ; fully-qualified # 😀 grinning face\n")
        messages = self.errors("category 0\n", old)
        self.assertTrue(messages[0].startswith(f"{old}:1: "), messages[0])
        self.assertIn("install Debian package unicode-data", messages[0])

    def test_command_line_writes_nothing_on_error(self):
        layout = self.write("layout.txt", "category 0\n1F601\n")
        out_dir = os.path.join(self.dir.name, "out")
        stderr = io.StringIO()
        with redirect_stderr(stderr):
            status = emojigen.main(["--emoji-test", self.emoji_test, "--layout", layout,
                                    "--out", out_dir])
        self.assertEqual(status, 1)
        self.assertIn("layout.txt:2: ", stderr.getvalue())
        self.assertFalse(os.path.exists(out_dir))

    @unittest.skipUnless(os.path.exists(EMOJI_TEST), "unicode-data not installed")
    def test_project_layout(self):
        out = emojigen.generate(EMOJI_TEST, os.path.join(SOURCE_DIR, "gui", "text", "emoji",
                                                         "layout.txt"))
        self.assertIn("kEntryCount = 3129;", out["tabledata.h"])
        self.assertIn("kTextLength = 12965;", out["tabledata.h"])
        self.assertIn("kCategorySizes[kCategoryCount] = {435, 184, 115, 113, 125, 202, 546};",
                      out["tabledata.cpp"])
        # One constant return per key.
        matcher = out["matcher.cpp"]
        for result in (1, 2580, 3129):
            self.assertEqual(matcher.count(f"return {result};"), 1)


if __name__ == "__main__":
    unittest.main()
