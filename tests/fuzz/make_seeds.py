#!/usr/bin/env python3
"""Writes the seed corpus: one file per line of the seed lists.

    make_seeds.py OUT_DIR LIST...

A line holds the road number and then 32-bit words in hex, each written
little-endian as it stands in the stream; "#" starts a comment. The files are
named after a hash of their bytes; OUT_DIR is emptied first.
"""

import hashlib
import os
import shutil
import sys


def seeds(path):
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            text = line.split("#", 1)[0].split()
            if not text:
                continue
            try:
                data = bytes([int(text[0])])
                for word in text[1:]:
                    if len(word) != 8:
                        raise ValueError(word)
                    data += int(word, 16).to_bytes(4, "little")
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
