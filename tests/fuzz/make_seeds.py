#!/usr/bin/env python3
"""Writes the seed corpus: one file per line of the seed lists.

    make_seeds.py OUT_DIR LIST...

A line holds the road number and then tokens: a 32-bit word in hex (8
digits), written little-endian as it stands in the stream; "x" and an even
number of hex digits, those bytes as they stand; or a double-quoted JSON
string, its UTF-8 bytes. "#" outside a string starts a comment. The files are
named after a hash of their bytes; OUT_DIR is emptied first (fuzz_samples
adds the generated samples to it afterwards).
"""

import hashlib
import json
import os
import shutil
import sys


def tokens(line):
    """The line's tokens up to a comment; a string token stays quoted."""
    decoder = json.JSONDecoder()
    at = 0
    while at < len(line):
        if line[at].isspace():
            at += 1
        elif line[at] == "#":
            return
        elif line[at] == '"':
            value, end = decoder.raw_decode(line, at)
            yield value.encode("utf-8")
            at = end
        else:
            end = at
            while end < len(line) and not line[end].isspace():
                end += 1
            yield line[at:end]
            at = end


def seeds(path):
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            try:
                text = list(tokens(line))
                if not text:
                    continue
                data = bytes([int(text[0])])
                for token in text[1:]:
                    if isinstance(token, bytes):
                        data += token
                    elif token.startswith("x"):
                        data += bytes.fromhex(token[1:])
                    elif len(token) == 8:
                        data += int(token, 16).to_bytes(4, "little")
                    else:
                        raise ValueError(token)
            except ValueError as e:
                raise SystemExit(f"{path}:{number}: bad seed ({e})")
            yield data


def main(argv):
    out = argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for path in argv[2:]:
        for data in seeds(path):
            name = hashlib.sha1(data).hexdigest()
            with open(os.path.join(out, name), "wb") as fh:
                fh.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
