#!/usr/bin/env python3
"""Generates the C++ protocol types from the schema files.

    tlgen.py --source-root SRC --out DIR --schema tl/schema [--schema DIR ...]
             [--emit DIR ...] [--all-header PATH] [--core-factories PATH]
             [--support PATH [--support-namespace NS] [--context-support HEADER]]
             [--dispatchers PATH] [--fuzz-dict PATH] [--no-sources] [--report]

Every .tl file below the --schema folders is read and checked; the files
below the --emit folders (default: all) get a header and a source
DIR/<path>.h and DIR/<path>.cpp, <path> being the schema file's path relative
to SRC without ".tl". The others only give names to refer to. Any problem is
printed as "file:line: reason" and nothing is written. Files whose content
is unchanged are not touched.

--dispatchers writes the dispatchers the emitted files declare to DIR/PATH.h,
DIR/PATH.cpp and the test-only DIR/PATH_recording.h.

--fuzz-dict writes a libFuzzer dictionary of every constructor id of the
schema to DIR/PATH; with --no-sources nothing else is written.

--report prints every factory's case count ("refuses" for a factory that
reads nothing), the cases of tl::TLObject::create per namespace and the
constructors and requests by root kind.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit_cpp  # noqa: E402
import emit_dict  # noqa: E402
import emit_dispatch  # noqa: E402
import emit_support  # noqa: E402
import model  # noqa: E402
import report  # noqa: E402
from schema import SchemaErrors  # noqa: E402


def read_sources(source_root, schema_dirs, emit_dirs):
    sources = []
    seen = set()
    emit_abs = [os.path.abspath(os.path.join(source_root, d)) for d in emit_dirs]
    for d in schema_dirs:
        root = os.path.abspath(os.path.join(source_root, d))
        if not os.path.isdir(root):
            raise SystemExit(f"tlgen: no schema folder {d}")
        for full, _ in model.find_schema_files(root):
            if full in seen:
                continue
            seen.add(full)
            rel = os.path.relpath(full, source_root).replace(os.sep, "/")
            emit = not emit_dirs or any(
                full.startswith(e + os.sep) for e in emit_abs)
            with open(full, encoding="utf-8") as fh:
                text = fh.read()
            sources.append((rel, rel[:-3], text, emit))
    return sources


def generate(sources, all_header=None, core_factories=None, support=None,
             support_namespace="tl::testsupport", context_support=None, fuzz_dict=None,
             emit_sources=True, dispatchers=None, report_to=None):
    """Returns {relative output path: content}; raises SchemaErrors. With
    report_to, the factory report is written to that stream."""
    m = model.load_model(sources)
    if report_to is not None:
        report_to.write(report.report(m))
    em = emit_cpp.Emitter(m)
    out = {}
    if fuzz_dict:
        out[fuzz_dict] = emit_dict.dictionary(m)
    if not emit_sources:
        return out
    emitted = [f for f in m.files if f.emit]
    for f in emitted:
        out[emit_cpp.header_path(f)] = em.header(f)
        out[emit_cpp.source_path(f)] = em.source(f)
    if all_header:
        out[all_header] = em.all_header(emitted, all_header)
    if core_factories:
        out[core_factories] = em.core_factories()
    if dispatchers:
        out.update(emit_dispatch.DispatchEmitter(m, dispatchers).files())
    if support:
        out.update(emit_support.SupportEmitter(
            m, em, support, support_namespace, context_header=context_support,
            core_factories=bool(core_factories)).files())
    return out


def write_outputs(out_dir, outputs):
    for rel, content in sorted(outputs.items()):
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as fh:
                if fh.read() == content:
                    continue
        except OSError:
            pass
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as fh:
            fh.write(content)
        os.replace(tmp, path)


def main(argv=None):
    p = argparse.ArgumentParser(description="Generates the C++ protocol types.")
    p.add_argument("--source-root", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--schema", action="append", required=True)
    p.add_argument("--emit", action="append", default=[])
    p.add_argument("--all-header")
    p.add_argument("--core-factories")
    p.add_argument("--support")
    p.add_argument("--support-namespace", default="tl::testsupport")
    p.add_argument("--context-support",
                   help="header of the support of the files not emitted here")
    p.add_argument("--dispatchers", help="path (without extension) of the dispatchers")
    p.add_argument("--fuzz-dict", help="libFuzzer dictionary of the constructor ids")
    p.add_argument("--no-sources", action="store_true",
                   help="write only the dictionary, no C++")
    p.add_argument("--report", action="store_true",
                   help="print the case count of every factory")
    args = p.parse_args(argv)

    try:
        sources = read_sources(args.source_root, args.schema, args.emit)
        outputs = generate(sources, args.all_header, args.core_factories, args.support,
                           args.support_namespace, args.context_support, args.fuzz_dict,
                           emit_sources=not args.no_sources, dispatchers=args.dispatchers,
                           report_to=sys.stdout if args.report else None)
    except SchemaErrors as e:
        for err in e.errors:
            print(str(err), file=sys.stderr)
        return 1
    write_outputs(args.out, outputs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
