#!/usr/bin/env python3
"""Checks the hand-written C++ sources against the root .clang-format.

Prints clang-format's messages for every file that differs and exits 1 if any
does, else prints "format: ok" and exits 0.
"""

import argparse
import concurrent.futures
import functools
import os
import re
import shutil
import subprocess
import sys

CLANG_FORMAT = "clang-format-14"
BATCH = 50
EXTENSIONS = (".cpp", ".h")
VIOLATION_RE = re.compile(r"^(.+?):\d+:\d+: (?:error|warning): code should be clang-formatted")


@functools.lru_cache(maxsize=None)
def is_build_dir(root, rel):
    """Build trees: the build* folders at the top, or any folder CMake configured."""
    top = rel.split("/", 1)[0]
    return top.startswith("build") or os.path.isfile(os.path.join(root, rel, "CMakeCache.txt"))


def git_files(root):
    """The tracked sources, or None when root is not a git checkout."""
    try:
        proc = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "*.cpp", "*.h"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    except OSError:
        return None
    if proc.returncode != 0:
        return None
    files = []
    for rel in proc.stdout.decode("utf-8", "replace").split("\0"):
        if not rel.endswith(EXTENSIONS):
            continue
        parts = rel.split("/")[:-1]
        if any(is_build_dir(root, "/".join(parts[:i + 1])) for i in range(len(parts))):
            continue
        # A tracked file deleted in the work tree has nothing to check.
        if os.path.isfile(os.path.join(root, rel)):
            files.append(rel)
    return files


def walked_files(root):
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        rel_dir = "" if rel_dir == "." else rel_dir
        dirnames[:] = sorted(
            d for d in dirnames
            if not d.startswith(".") and not is_build_dir(root, f"{rel_dir}/{d}".lstrip("/")))
        for name in filenames:
            if name.endswith(EXTENSIONS):
                files.append(f"{rel_dir}/{name}" if rel_dir else name)
    return files


def check_batch(exe, root, batch):
    proc = subprocess.run([exe, "--dry-run", "-Werror", "--style=file", *batch], cwd=root,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    return proc.returncode, proc.stdout


def main(argv=None):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=repo, help="the source tree (default: %(default)s)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)

    exe = shutil.which(CLANG_FORMAT)
    if exe is None:
        print(f"format: {CLANG_FORMAT} not found; install it (apt-get install {CLANG_FORMAT})")
        return 1
    if not os.path.isfile(os.path.join(root, ".clang-format")):
        print(f"format: no .clang-format in {root}")
        return 1

    files = git_files(root)
    if files is None:
        files = walked_files(root)
    files.sort()
    if not files:
        print(f"format: no C++ sources found in {root}")
        return 1

    batches = [files[i:i + BATCH] for i in range(0, len(files), BATCH)]
    failed = False
    differing = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for code, out in pool.map(lambda b: check_batch(exe, root, b), batches):
            failed = failed or code != 0
            # One line per file that differs; anything else clang-format says
            # (a bad style file, an unreadable source) as it said it.
            lines = out.splitlines()
            if code != 0 and not any(VIOLATION_RE.match(line) for line in lines):
                print(out, end="" if out.endswith("\n") else "\n")
                continue
            for line in lines:
                m = VIOLATION_RE.match(line)
                if m:
                    if m.group(1) not in differing:
                        differing.append(m.group(1))
                        print(f"{m.group(1)}: not formatted")
                elif line.startswith(("error:", "warning:")) or ": error:" in line:
                    print(line)
    if failed:
        print(f"format: {len(differing)} of {len(files)} files differ "
              f"(clang-format -i with {CLANG_FORMAT} fixes them)")
        return 1
    print("format: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
