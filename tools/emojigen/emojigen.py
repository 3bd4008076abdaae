#!/usr/bin/env python3
"""Generates the emoji table and the emoji sequence matcher.

    emojigen.py --emoji-test FILE --layout FILE --out DIR

emoji-test.txt of the Unicode emoji data gives the set (fully-qualified
sequences of Emoji 12.1 and lower); the layout gives the entries in table
order, their picker categories and markers (its header describes the lines).
Writes into DIR:

    tabledata.h, tabledata.cpp  text block, descriptor words, category indices
    matcher.cpp                 crv::emoji::matchSequence as nested switches
    emoji-order.txt             the entries in table order, for the sprite sheets

Any problem is printed as "file:line: reason" and nothing is written.
"""

import argparse
import os
import re
import sys

MAX_EMOJI_VERSION = (12, 1)
SELECTOR = 0xFE0F
ZWJ = 0x200D
HANDSHAKE = 0x1F91D
TONES = tuple(range(0x1F3FB, 0x1F400))
# Couples holding hands: (first person, second person) of the mixed-tone forms.
COUPLES = {
    0x1F46B: (0x1F469, 0x1F468),
    0x1F46D: (0x1F469, 0x1F469),
    0x1F46C: (0x1F468, 0x1F468),
}
CATEGORY_COUNT = 7
MARKERS = ("+tones", "+25", "+selector", "+strict", "+plain")
# Descriptor word: bits 0-11 tone base index + 1, 12-17 length, 18 needsSelector,
# 19 hasToneVariants.
MAX_ENTRIES = 0xFFF - 1
MAX_LENGTH = 0x3F
# First units closer than this share one range of the matcher's quick test;
# below U+2000, where the letters of most scripts lie, ranges stay tight.
QUICK_REJECT_GAP = 0x800
QUICK_REJECT_LETTERS_GAP = 0x10
LETTERS_END = 0x2000
NEEDS_SELECTOR_BIT = 1 << 18
HAS_TONES_BIT = 1 << 19

INSTALL_HINT = "install Debian package unicode-data"


class GenError(Exception):
    def __init__(self, messages):
        super().__init__("\n".join(messages))
        self.messages = messages


def hexes(cps):
    return " ".join("%04X" % c for c in cps)


def key_of(cps):
    return tuple(c for c in cps if c != SELECTOR)


def utf16(cps):
    units = []
    for c in cps:
        if c > 0xFFFF:
            c -= 0x10000
            units += [0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)]
        else:
            units.append(c)
    return units


# --- emoji-test.txt -----------------------------------------------------------

LINE_RE = re.compile(
    r"^([0-9A-Fa-f]+(?: +[0-9A-Fa-f]+)*)\s*;\s*([a-z-]+)\s*#\s*\S+\s+E(\d+)\.(\d+)\s")


class Sequence:
    def __init__(self, cps, status, version, line):
        self.cps = cps
        self.status = status
        self.version = version
        self.line = line


def read_emoji_test(path):
    """{code points: Sequence} of every sequence line."""
    try:
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
    except OSError as e:
        raise GenError([f"{path}: cannot read ({e.strerror}); {INSTALL_HINT}"])
    sequences = {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = LINE_RE.match(line)
        if not m:
            raise GenError([f"{path}:{number}: sequence line without an E annotation; "
                            f"{INSTALL_HINT}"])
        cps = tuple(int(x, 16) for x in m.group(1).split())
        version = (int(m.group(3)), int(m.group(4)))
        sequences[cps] = Sequence(cps, m.group(2), version, number)
    if not sequences:
        raise GenError([f"{path}: no emoji sequences; {INSTALL_HINT}"])
    return sequences


# --- layout ------------------------------------------------------------------

class Entry:
    def __init__(self, text, line, category=None, tone_base=None, needs_selector=False,
                 has_tones=False, strict=False):
        self.text = text
        self.line = line
        self.category = category
        self.tone_base = tone_base
        self.needs_selector = needs_selector
        self.has_tones = has_tones
        self.strict = strict


def toned_text(text, tone):
    rest = list(text[1:])
    if rest and rest[0] == SELECTOR:
        rest = rest[1:]
    return (text[0], tone) + tuple(rest)


def couple_texts(couple):
    first, second = COUPLES[couple]
    for t1 in TONES:
        for t2 in TONES:
            if t1 == t2:
                yield (couple, t1)
            else:
                yield (first, t1, ZWJ, HANDSHAKE, ZWJ, second, t2)


def qualified(sequences, cps):
    s = sequences.get(cps)
    return s is not None and s.status == "fully-qualified" and s.version <= MAX_EMOJI_VERSION


def why_not_qualified(sequences, cps):
    s = sequences.get(cps)
    if s is None:
        return f"{hexes(cps)} is no sequence of emoji-test.txt"
    if s.status != "fully-qualified":
        return f"{hexes(cps)} is {s.status}, not fully-qualified"
    return f"{hexes(cps)} is Emoji {s.version[0]}.{s.version[1]}, above " \
           f"{MAX_EMOJI_VERSION[0]}.{MAX_EMOJI_VERSION[1]}"


def read_layout(path, sequences):
    """The table entries in order; raises GenError with every problem found."""
    try:
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().splitlines()
    except OSError as e:
        raise GenError([f"{path}: cannot read ({e.strerror})"])

    errors = []
    entries = []
    first_line = {}  # key -> layout line that gave it
    category = None
    next_category = 0
    closed = False  # after "uncategorised"

    def add(entry, number, what):
        key = key_of(entry.text)
        if key in first_line:
            errors.append(f"{path}:{number}: {what} {hexes(key)} given twice "
                          f"(first at line {first_line[key]})")
            return False
        first_line[key] = number
        entries.append(entry)
        return True

    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "category":
            if len(words) != 2 or not words[1].isdigit():
                errors.append(f"{path}:{number}: malformed category line")
                continue
            n = int(words[1])
            if closed or n != next_category or n >= CATEGORY_COUNT:
                errors.append(f"{path}:{number}: category {n} out of order "
                              f"(expected {next_category if not closed else 'none'})")
                continue
            category = n
            next_category += 1
            continue
        if words[0] == "uncategorised":
            if len(words) != 1 or closed or next_category != CATEGORY_COUNT:
                errors.append(f"{path}:{number}: uncategorised block out of place")
                continue
            closed = True
            category = None
            continue
        if category is None and not closed:
            errors.append(f"{path}:{number}: entry before the first category line")
            continue

        split = next((i for i, w in enumerate(words) if w.startswith("+")), len(words))
        codes, markers = words[:split], words[split:]
        if not codes or not all(m.startswith("+") for m in markers):
            errors.append(f"{path}:{number}: markers must follow the code points")
            continue
        if not all(re.fullmatch(r"[0-9A-Fa-f]{1,6}", c) for c in codes):
            errors.append(f"{path}:{number}: malformed code point in '{line}'")
            continue
        unknown = [m for m in markers if m not in MARKERS]
        if unknown:
            errors.append(f"{path}:{number}: unknown marker {unknown[0]}")
            continue
        if len(set(markers)) != len(markers):
            errors.append(f"{path}:{number}: marker given twice")
            continue

        cps = tuple(int(c, 16) for c in codes)
        if not qualified(sequences, cps):
            errors.append(f"{path}:{number}: {why_not_qualified(sequences, cps)}")
            continue
        key = key_of(cps)
        single = len(key) == 1

        def misfit(marker, reason):
            errors.append(f"{path}:{number}: {marker} does not fit {hexes(cps)}: {reason}")

        bad = False
        if "+selector" in markers and not single:
            misfit("+selector", "not a single code point")
            bad = True
        if "+strict" in markers and not single:
            misfit("+strict", "not a single code point")
            bad = True
        if "+plain" in markers and (single or SELECTOR not in cps):
            misfit("+plain", "no U+FE0F to leave out")
            bad = True
        if "+tones" in markers and "+25" in markers:
            misfit("+25", "+tones given too")
            bad = True
        if "+tones" in markers and any(c in TONES for c in key):
            misfit("+tones", "already toned")
            bad = True
        if "+25" in markers and not (single and key[0] in COUPLES):
            misfit("+25", "not a couple holding hands")
            bad = True
        if bad:
            continue

        text = key if single or "+plain" in markers else cps
        if "+tones" in markers:
            missing = [toned_text(text, t) for t in TONES]
            missing = [t for t in missing if not qualified(sequences, t)]
            if missing:
                misfit("+tones", why_not_qualified(sequences, missing[0]))
                continue
        if "+25" in markers:
            missing = [t for t in couple_texts(key[0]) if not qualified(sequences, t)]
            if missing:
                misfit("+25", why_not_qualified(sequences, missing[0]))
                continue

        base = Entry(text, number, category=category,
                     needs_selector="+selector" in markers,
                     has_tones="+tones" in markers, strict="+strict" in markers)
        base_index = len(entries)
        if not add(base, number, "key"):
            continue
        if "+tones" in markers:
            for t in TONES:
                add(Entry(toned_text(text, t), number, tone_base=base_index), number,
                    "toned form")
        if "+25" in markers:
            for t in couple_texts(key[0]):
                add(Entry(t, number), number, "couple form")

    if not errors and next_category != CATEGORY_COUNT:
        errors.append(f"{path}: categories 0 to {CATEGORY_COUNT - 1} are needed, "
                      f"{next_category} given")
    if not errors and len(entries) > MAX_ENTRIES:
        errors.append(f"{path}: {len(entries)} entries, at most {MAX_ENTRIES} fit")
    for e in entries:
        if len(utf16(e.text)) > MAX_LENGTH:
            errors.append(f"{path}:{e.line}: {hexes(e.text)} is longer than "
                          f"{MAX_LENGTH} code units")
    if errors:
        raise GenError(errors)
    return entries


# --- prefix tree --------------------------------------------------------------

class Node:
    def __init__(self):
        self.children = {}
        self.result = 0
        self.strict = False


def build_tree(entries, layout_path):
    root = Node()
    for index, e in enumerate(entries):
        node = root
        for unit in utf16(key_of(e.text)):
            node = node.children.setdefault(unit, Node())
        node.result = index + 1
        node.strict = e.strict
    errors = []
    for index, e in enumerate(entries):
        if e.strict:
            node = root
            for unit in utf16(key_of(e.text)):
                node = node.children[unit]
            if node.children:
                errors.append(f"{layout_path}:{e.line}: +strict does not fit "
                              f"{hexes(e.text)}: a longer key starts with it")
    if errors:
        raise GenError(errors)
    return root


# --- output ------------------------------------------------------------------

HEADER_NOTE = "// Generated by tools/emojigen from emoji-test.txt and the picker layout; do not edit.\n"


def number_rows(values, fmt, per_row):
    rows = []
    for i in range(0, len(values), per_row):
        rows.append("    " + ", ".join(fmt % v for v in values[i:i + per_row]) + ",")
    return "\n".join(rows)


def table_files(entries):
    text = []
    descriptors = []
    for e in entries:
        units = utf16(e.text)
        text += units
        word = (e.tone_base + 1 if e.tone_base is not None else 0) | (len(units) << 12)
        if e.needs_selector:
            word |= NEEDS_SELECTOR_BIT
        if e.has_tones:
            word |= HAS_TONES_BIT
        descriptors.append(word)
    runs = [[i for i, e in enumerate(entries) if e.category == k] for k in range(CATEGORY_COUNT)]
    indices = [i for run in runs for i in run]

    header = HEADER_NOTE + f"""#pragma once

#include <QtGlobal>

namespace crv::emoji::data {{

inline constexpr int kEntryCount = {len(entries)};
inline constexpr int kTextLength = {len(text)};
inline constexpr int kCategoryCount = {CATEGORY_COUNT};
inline constexpr int kCategoryIndexCount = {len(indices)};

// Texts of all entries back to back, in index order.
extern const char16_t kText[kTextLength];
// Per entry: bits 0-11 tone base index + 1 (0: none), 12-17 text length,
// 18 needsSelector, 19 hasToneVariants.
extern const quint32 kDescriptors[kEntryCount];
// Entry indices of the picker categories, one run per category in order.
extern const quint16 kCategoryIndices[kCategoryIndexCount];
extern const int kCategorySizes[kCategoryCount];

}}  // namespace crv::emoji::data
"""
    source = HEADER_NOTE + f"""#include "gui/text/emoji/tabledata.h"

namespace crv::emoji::data {{

const char16_t kText[kTextLength] = {{
{number_rows(text, "0x%04X", 12)}
}};

const quint32 kDescriptors[kEntryCount] = {{
{number_rows(descriptors, "0x%08X", 8)}
}};

const quint16 kCategoryIndices[kCategoryIndexCount] = {{
{number_rows(indices, "%d", 16)}
}};

const int kCategorySizes[kCategoryCount] = {{{", ".join(str(len(r)) for r in runs)}}};

}}  // namespace crv::emoji::data
"""
    return header, source


def matcher_file(root):
    # Every depth has its own position (p1, p2, ...), set once: a key's node
    # falls back to its own position when no longer key continues.
    out = []

    def emit(line, depth):
        out.append("    " * depth + line)

    def found(result, where, depth):
        emit(f"*matched = int({where} - begin);", depth)
        emit(f"return {result};", depth)

    def switch(node, at, depth, level):
        emit(f"switch ({'first' if level == 0 else at + '->unicode()'}) {{", depth)
        for unit in sorted(node.children):
            child = node.children[unit]
            if child.strict:
                emit(f"case 0x{unit:04X}:", depth)
                emit(f"if ({at} + 1 != end && {at}[1].unicode() == 0xFE0F) {{", depth + 1)
                found(child.result, f"{at} + 2", depth + 2)
                emit("}", depth + 1)
                emit("break;", depth + 1)
                continue
            emit(f"case 0x{unit:04X}: {{", depth)
            body(child, at, depth + 1, level + 1)
            emit("}", depth)
        emit("default:", depth)
        emit("    break;", depth)
        emit("}", depth)

    def body(node, parent, depth, level):
        at = f"p{level}"
        emit(f"const QChar* {at} = {parent} + 1;", depth)
        if node.children:
            emit(f"if ({at} != end) {{", depth)
            emit(f"{at} += {at}->unicode() == 0xFE0F;", depth + 1)
            emit(f"if ({at} != end) {{", depth + 1)
            switch(node, at, depth + 2, level)
            emit("}", depth + 1)
            emit("}", depth)
        else:
            emit(f"if ({at} != end)", depth)
            emit(f"    {at} += {at}->unicode() == 0xFE0F;", depth)
        if node.result:
            found(node.result, at, depth)
        else:
            emit("break;", depth)

    # Most text is no emoji: one test over the ranges of the first units
    # sends it back before the switch.
    ranges = []
    for unit in sorted(root.children):
        gap = QUICK_REJECT_GAP if unit >= LETTERS_END else QUICK_REJECT_LETTERS_GAP
        if ranges and unit - ranges[-1][1] <= gap:
            ranges[-1][1] = unit
        else:
            ranges.append([unit, unit])
    def reject(ranges, depth):
        if len(ranges) == 1:
            lo, hi = ranges[0]
            emit(f"if (char16_t(first - 0x{lo:04X}) > 0x{hi - lo:X})", depth)
            emit("    return 0;", depth)
            return
        half = len(ranges) // 2
        emit(f"if (first < 0x{ranges[half][0]:04X}) {{", depth)
        reject(ranges[:half], depth + 1)
        emit("} else {", depth)
        reject(ranges[half:], depth + 1)
        emit("}", depth)

    emit("const char16_t first = begin->unicode();", 1)
    reject(ranges, 1)
    switch(root, "begin", 1, 0)
    code = "\n".join(out)
    return HEADER_NOTE + f"""// Each case follows one code unit of a key; a U+FE0F after any unit is
// skipped. A node that ends a key returns it when no longer key continues.
#include "gui/text/emoji/matcher.h"

namespace crv::emoji {{

int matchSequence(const QChar* begin, const QChar* end, int* length)
{{
    if (begin >= end)
        return 0;
    int unused;
    int* const matched = length ? length : &unused;
{code}
    return 0;
}}

}}  // namespace crv::emoji
"""


def order_file(entries):
    rows = ["# index\tcode points\ttext\tselector"]
    for i, e in enumerate(entries):
        rows.append(f"{i}\t{hexes(e.text)}\t{''.join(chr(c) for c in e.text)}\t"
                    f"{'yes' if e.needs_selector else 'no'}")
    return "\n".join(rows) + "\n"


def generate(emoji_test, layout):
    """{file name: content}; raises GenError."""
    sequences = read_emoji_test(emoji_test)
    entries = read_layout(layout, sequences)
    root = build_tree(entries, layout)
    header, source = table_files(entries)
    return {
        "tabledata.h": header,
        "tabledata.cpp": source,
        "matcher.cpp": matcher_file(root),
        "emoji-order.txt": order_file(entries),
    }


def write_outputs(out_dir, outputs):
    os.makedirs(out_dir, exist_ok=True)
    for name, content in sorted(outputs.items()):
        path = os.path.join(out_dir, name)
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8", newline="\n") as fh:
            fh.write(content)
        os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emoji-test", required=True)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    try:
        outputs = generate(args.emoji_test, args.layout)
    except GenError as err:
        for message in err.messages:
            print(message, file=sys.stderr)
        return 1
    write_outputs(args.out, outputs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
