"""C++ for the schema: one header and one source per schema file.

Headers hold the class definitions and forward-declare every other class
they name (the namespaces refer to each other in cycles); they include only
tl/core and the headers of their base classes. Every method body is in the
source, which includes what the bodies use.
"""

from collections import OrderedDict

import core
from model import accessor_name
from schema import Combinator, Interface, VALUE_KINDS


def q(cxx):
    """A qualified name for use in generated code."""
    return "::" + cxx


def header_path(f):
    return f.rel + ".h"


def source_path(f):
    return f.rel + ".cpp"


def ns_open(ns):
    return f"namespace {'::'.join(ns)} {{"


def ns_close(ns):
    return f"}}  // namespace {'::'.join(ns)}"


def signature(head, params, tail, indent="    "):
    """A declaration or definition line, its parameters one per line when long."""
    line = f"{indent}{head}(" + ", ".join(params) + f"){tail}"
    if len(line) <= 100 or not params:
        return [line]
    pad = indent + " " * 4
    return [f"{indent}{head}("] + [pad + p + ("," if i + 1 < len(params) else f"){tail}")
                                   for i, p in enumerate(params)]


def str_lit(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# The reader of Bool fields in the sources that have them: TLBool::fromStream
# inlined, with no branch on the value read (Bools in a row mispredict).
BOOL_READER = [
    "namespace {",
    "",
    "// Accepts the two Bool ids alone and throws as TLBool::fromStream does, the",
    "// field unchanged. The product of the two differences (each below 2^32) is",
    "// 0 only for one of the ids: one branch, taken for a bad word alone.",
    "inline void readBoolField(::tl::core::TLstream& stream, ::tl::core::TLBool& field)",
    "{",
    "    const quint32 word = static_cast<quint32>(stream.readOneUnit());",
    "    const quint64 miss = quint64(word ^ ::tl::core::TLBool::kTrueId) *",
    "                         quint64(word ^ ::tl::core::TLBool::kFalseId);",
    "    if (Q_UNLIKELY(miss != 0))",
    "        ::tl::factories::badTypeId(\"TLBool::fromStream\", word);",
    "    field.value = word == ::tl::core::TLBool::kTrueId;",
    "}",
    "",
    "}  // namespace",
    "",
]

# Up to this many ids a switch on the id itself is cheap; above, its binary
# search mispredicts on mixed ids, and the switch goes on a hash of the id.
PLAIN_SWITCH_MAX = 8


def find_hash(ids):
    """(multiplier, shift) of a hash (id * multiplier) >> shift that puts at most
    two of the ids into one of 2^(32 - shift) buckets, the buckets about twice the
    ids in number; deterministic."""
    bits = max(1, (len(ids) - 1).bit_length()) + 1
    state = 0x2545F491
    while True:
        for _ in range(4000):
            state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
            mult = ((state >> 32) | 1) & 0xFFFFFFFF
            shift = 32 - bits
            seen = {}
            for i in ids:
                h = ((i * mult) & 0xFFFFFFFF) >> shift
                seen[h] = seen.get(h, 0) + 1
                if seen[h] > 2:
                    break
            else:
                return mult, shift
        bits += 1


def id_switch(cases, indent="    "):
    """A switch that returns `expr` for the case whose id the local `id` holds and
    falls through for any other id. cases: (id, class, expr)."""
    out = []
    if len(cases) <= PLAIN_SWITCH_MAX:
        out.append(f"{indent}switch (id) {{")
        for _, cls, expr in cases:
            out += [f"{indent}case {cls}::kTypeId:", f"{indent}    return {expr};"]
        out += [f"{indent}default:", f"{indent}    break;", f"{indent}}}"]
        return out
    mult, shift = find_hash([c[0] for c in cases])
    buckets = {}
    for case in cases:
        h = ((case[0] * mult) & 0xFFFFFFFF) >> shift
        buckets.setdefault(h, []).append(case)
    out.append(f"{indent}switch ((id * 0x{mult:08x}u) >> {shift}) {{")
    for h in sorted(buckets):
        out.append(f"{indent}case {h}:")
        for _, cls, expr in buckets[h]:
            out.append(f"{indent}    if (id == {cls}::kTypeId) return {expr};")
        out.append(f"{indent}    break;")
    out += [f"{indent}default:", f"{indent}    break;", f"{indent}}}"]
    return out


class Emitter:
    def __init__(self, model):
        self.m = model
        # Constructors that the factories of tl/core dispatch to. Those live in
        # another translation unit than the classes; each class's own unit
        # instantiates its reader (with the constructor and fromStream inlined
        # there) and the core factories call that instance.
        self.core_read = []  # (constructor, tl/core class)
        for cc in core.CORE_CLASSES.values():
            if cc.has_create:
                self.core_read += [(c, cc) for c in model.accepted_set(cc)]

    # -- types ------------------------------------------------------------
    def family_model(self, prefix):
        return q(core.FAMILY_MODEL[prefix])

    def family_request(self, prefix):
        return q(core.FAMILY_REQUEST[prefix])

    def cxx_type(self, t, prefix):
        """The member type of a field of type t."""
        k = t.kind
        if k in VALUE_KINDS:
            return core.VALUE_CXX[k]
        if k == "object":
            return f"QSharedPointer<{q(t.ref.target.cxx)}>"
        if k == "any":
            return f"QSharedPointer<{self.family_model(prefix)}>"
        if k == "request":
            return f"QSharedPointer<{self.family_request(prefix)}>"
        if k == "vector":
            item = t.item
            if item.kind == "object":
                return f"::tl::core::TLTypeBoxed<::tl::core::TLptrVector<{q(item.ref.target.cxx)}>>"
            return f"::tl::core::TLTypeBoxed<::tl::core::TLvector<{core.VALUE_CXX[item.kind]}>>"
        if k == "map":
            key = core.VALUE_CXX[t.key.kind]
            if t.item.kind == "object":
                return (f"::tl::core::TLTypeBoxed<::tl::core::TLptrMap<{key}, "
                        f"{q(t.item.ref.target.cxx)}>>")
            return (f"::tl::core::TLTypeBoxed<::tl::core::TLmap<{key}, "
                    f"{core.VALUE_CXX[t.item.kind]}>>")
        raise ValueError(k)

    def answer_type(self, r):
        if r.answer is None:
            return "void"
        if r.answer.kind == "object":
            return q(r.answer.ref.target.cxx)
        return self.cxx_type(r.answer, r.prefix)

    @staticmethod
    def is_pointer(t):
        return t.kind in ("object", "any", "request")

    def referenced(self, t, out):
        """Schema classes a type expression names."""
        if t is None:
            return
        if t.kind == "object" and not isinstance(t.ref.target, core.CoreClass):
            out.append(t.ref.target)
        self.referenced(t.item, out)
        self.referenced(t.key, out)

    # -- field code -------------------------------------------------------
    def write_stmt(self, f, location):
        m = "this->" + f.member
        if self.is_pointer(f.type):
            return (f"::tl::factories::nonNull({m}, {str_lit(location)}, "
                    f"{str_lit(f.name)})->write(stream);")
        return f"{m}.write(stream);"

    def read_stmt(self, f, prefix):
        m = "this->" + f.member
        k = f.type.kind
        if k == "object":
            return f"{m} = {q(f.type.ref.target.cxx)}::create(stream);"
        if k == "request":
            # Requests are never read: the request base's factory refuses.
            base = core.FAMILY_REQUEST[prefix].rsplit("::", 1)[1]
            return f"::tl::factories::refuse({str_lit(base + '::create')});"
        if k == "any":
            raise AssertionError("'any' fields are request parameters")
        if k == "Bool":
            return f"::readBoolField(stream, {m});"
        return f"{m}.fromStream(stream);"

    def size_expr(self, f, location):
        k = f.type.kind
        if k in core.VALUE_SIZE:
            return None
        m = "this->" + f.member
        if self.is_pointer(f.type):
            return (f"::tl::factories::nonNull({m}, {str_lit(location)}, "
                    f"{str_lit(f.name)})->byteSize()")
        return f"{m}.byteSize()"

    def sum_size(self, fields, location, base):
        const = base + sum(core.VALUE_SIZE.get(f.type.kind, 0) for f in fields)
        parts = [e for e in (self.size_expr(f, location) for f in fields) if e]
        if not parts:
            return str(const)
        if const:
            parts.insert(0, str(const))
        return " +\n           ".join(parts)

    def text_expr(self, f):
        m = "this->" + f.member
        if self.is_pointer(f.type):
            return f"::tl::factories::text({m})"
        return f"{m}.toString()"

    def value_expr(self, f):
        m = "this->" + f.member
        if f.secret:
            return 'QStringLiteral("<redacted>")'
        if self.is_pointer(f.type):
            return f"::tl::factories::valueText({m})"
        return f"{m}.valueString()"

    def to_string_body(self, fields):
        parts = []
        for i, f in enumerate(fields):
            label = ("\\n" if i else "") + f"\\t[{f.name}] = "
            if f.secret:
                parts.append(f'QStringLiteral("{label}<redacted>")')
            else:
                parts.append(f'QStringLiteral("{label}")')
                parts.append(self.text_expr(f))
        return " +\n           ".join(parts)

    def value_string_body(self, items):
        """items: C++ expressions of QString, joined by one blank."""
        out = []
        for i, e in enumerate(items):
            if i:
                out.append("QLatin1Char(' ')")
            out.append(e)
        return " +\n           ".join(out)

    # -- declarations per file -------------------------------------------
    def file_decls(self, f):
        ifaces = [d for d in f.decls if isinstance(d, Interface)]
        types = self.m.file_types[f.path]
        combs = [d for d in f.decls if isinstance(d, Combinator)]
        return self.topo(ifaces), self.topo(types), combs

    def topo(self, decls):
        """Bases defined in the same list come first."""
        out = []
        placed = set()
        ids = {id(d) for d in decls}

        def place(d):
            if id(d) in placed:
                return
            placed.add(id(d))
            for b in self.m.direct_bases(d):
                if id(b) in ids:
                    place(b)
            out.append(d)

        for d in sorted(decls, key=lambda d: d.line):
            place(d)
        return out

    def bases_of(self, d):
        """Base specifiers of a class."""
        if isinstance(d, Combinator) and not d.is_request:
            specs = [f"public {q(d.result.target.cxx)}"]
            specs += [f"public virtual {q(r.target.cxx)}" for r in d.bases]
            return specs
        return [f"public virtual {q(b.cxx)}" for b in self.m.direct_bases(d)]

    def value_ctor_params(self, c):
        params = []
        for f in c.fields:
            params.append(f"const {self.cxx_type(f.type, c.prefix)}& {self.param(f)}")
        return params

    @staticmethod
    def param(f):
        bad = core.CXX_KEYWORDS | core.MACRO_NAMES
        return f.name + "_" if f.name in bad else f.name

    # -- header -----------------------------------------------------------
    def header(self, f):
        ifaces, types, combs = self.file_decls(f)
        lines = [f"// Generated by tools/tlgen from {f.path}. Do not edit.", "#pragma once", ""]
        includes = ["tl/core/tlcore.h"] + self.value_headers(f)
        for dep in self.m.hard_deps[f.path]:
            includes.append(header_path(dep))
        for inc in includes:
            lines.append(f'#include "{inc}"')
        lines += ["", "#include <QSharedPointer>", "#include <QString>", ""]

        # Forward declarations of every schema class the header names.
        named = []
        for d in ifaces + types:
            named.append(d)
            for g in d.getters:
                self.referenced(g.type, named)
        for t in types:
            named += t.constructors
            for h in t.hoisted:
                self.referenced(h.type, named)
        for c in combs:
            named.append(c)
            for fl in c.fields:
                self.referenced(fl.type, named)
            if c.is_request:
                self.referenced(c.answer, named)
        by_ns = OrderedDict()
        for d in named:
            by_ns.setdefault(d.namespace, [])
            if d.cls not in by_ns[d.namespace]:
                by_ns[d.namespace].append(d.cls)
        for ns, classes in by_ns.items():
            lines.append(ns_open(ns))
            for cls in classes:
                lines.append(f"class {cls};")
            lines.append(ns_close(ns))
        lines.append("")

        if ifaces or types or combs:
            lines.append(ns_open(f.namespace))
            for d in ifaces:
                lines += [""] + self.interface_decl(d)
            for t in types:
                lines += [""] + self.type_decl(t)
            for c in combs:
                lines += [""] + (self.request_decl(c) if c.is_request else self.ctor_decl(c))
            lines += ["", ns_close(f.namespace)]
        return "\n".join(lines) + "\n"

    def value_headers(self, f):
        """Headers of the value kinds outside tl/core that the file's members use."""
        kinds = []

        def visit(t):
            if t is not None:
                kinds.append(t.kind)
                visit(t.item)
                visit(t.key)

        for d in f.decls:
            for fl in getattr(d, "fields", ()):
                visit(fl.type)
            for g in getattr(d, "getters", ()):
                visit(g.type)
            visit(getattr(d, "answer", None))
        for t in self.m.file_types[f.path]:
            for h in t.hoisted:
                visit(h.type)
        out = []
        for k in kinds:
            h = core.VALUE_HEADER.get(k)
            if h and h not in out:
                out.append(h)
        return out

    def class_head(self, d, final=False):
        bases = self.bases_of(d)
        head = f"class {d.cls}" + (" final" if final else "")
        if bases:
            head += " : " + ", ".join(bases)
        return [head + " {", "public:"]

    def getter_decls(self, d):
        return [f"    virtual {self.cxx_type(g.type, d.prefix)} {g.name}() const = 0;"
                for g in d.getters]

    def inline_special_members(self, cls, derived=True, default_ctor=True):
        """The default constructor and destructor of an abstract class, defined
        in the class and always inlined into those of each constructor class:
        the vptr stores of the virtual bases then become a few constant stores
        instead of one call per base that reloads the base offsets from the
        vtable (the compiler leaves these calls out of line on its own)."""
        out = []
        if default_ctor:
            out.append(f"    [[gnu::always_inline]] {cls}() = default;")
        if derived:
            out.append(f"    [[gnu::always_inline]] ~{cls}() override = default;")
        else:
            out.append(f"    [[gnu::always_inline]] virtual ~{cls}() = default;")
        return out

    def interface_decl(self, d):
        out = self.class_head(d)
        out += self.inline_special_members(d.cls, bool(self.m.direct_bases(d)))
        out += self.getter_decls(d)
        out.append(f"    static QSharedPointer<{d.cls}> create(::tl::core::TLstream& stream);")
        out.append("};")
        return out

    def type_decl(self, t):
        out = self.class_head(t)
        # With fields, the default constructor is protected (below).
        out += self.inline_special_members(t.cls, default_ctor=not t.hoisted)
        out.append("")
        for c in t.constructors:
            out.append(f"    virtual {q(c.cxx)}* {accessor_name(c.name)}();")
        out += self.getter_decls(t)
        out.append(f"    static QSharedPointer<{t.cls}> create(::tl::core::TLstream& stream);")
        sole = self.sole_fixed_constructor(t)
        if sole is not None:
            c, size = sole
            out += ["", f"    // What each {c.cls} writes: its id and fields of fixed sizes.",
                    f"    using FixedSizeClass = {q(c.cxx)};",
                    f"    static constexpr int kFixedByteSize = {size};"]
        if t.hoisted:
            out.append("")
            for h in t.hoisted:
                out.append(f"    {self.cxx_type(h.type, t.prefix)} {h.member};")
            out += ["", "protected:", f"    [[gnu::always_inline]] {t.cls}() = default;"]
            params = [f"const {self.cxx_type(h.type, t.prefix)}& {self.param(h)}"
                      for h in t.hoisted]
            out += signature(("explicit " if len(params) == 1 else "") + t.cls, params, ";")
        out.append("};")
        return out

    @staticmethod
    def fixed_size(c):
        """The bytes a constructor writes when all its fields have fixed sizes."""
        if any(f.type.kind not in core.VALUE_SIZE for f in c.fields):
            return None
        return 4 + sum(core.VALUE_SIZE[f.type.kind] for f in c.fields)

    def sole_fixed_constructor(self, t):
        """(constructor, size) when t has one constructor, in t's file, of a fixed size."""
        accepted = self.m.accepted_set(t)
        if len(accepted) != 1 or accepted[0].file is not t.file:
            return None
        size = self.fixed_size(accepted[0])
        return None if size is None else (accepted[0], size)

    def own_fields(self, c):
        """Fields the class itself holds (hoisted ones live in the abstract type)."""
        hoisted = set()
        if not c.is_request:
            hoisted = {h.name for h in c.result.target.hoisted}
        return [f for f in c.fields if f.name not in hoisted]

    def getter_impl_decls(self, c):
        return [f"    {self.cxx_type(g.type, c.prefix)} {name}() const override;"
                for name, (g, fl) in c.getter_impl.items()]

    def ctor_decl(self, c):
        out = self.class_head(c, final=True)
        out.append(f"    static constexpr quint32 kTypeId = 0x{c.id:08x}u;")
        out.append("")
        if c.fields:
            out.append(f"    {c.cls}();")
            params = self.value_ctor_params(c)
            out += signature(("explicit " if len(params) == 1 else "") + c.cls, params, ";")
        out.append(f"    ~{c.cls}() override;")
        out.append("")
        out.append("    quint32 typeId() const override;")
        if c.fields:
            out.append("    int byteSize() const override;")
            out.append("    void fromStream(::tl::core::TLstream& stream) override;")
            out.append("    QString toString() const override;")
            out.append("    QString valueString() const override;")
        # A tl/core interface declares no accessors: the class's own stands alone.
        own = "" if isinstance(c.result.target, core.CoreClass) else " override"
        out.append(f"    {q(c.cxx)}* {accessor_name(c.name)}(){own};")
        if c.fields:
            out.append("    void writeFields(::tl::core::TLstream& stream) const override;")
            out.append("    void readFields(::tl::core::TLstream& stream) override;")
            out.append("    int fieldsByteSize() const override;")
        out += self.getter_impl_decls(c)
        own = self.own_fields(c)
        if own:
            out.append("")
            for fl in own:
                out.append(f"    {self.cxx_type(fl.type, c.prefix)} {fl.member};")
        out.append("};")
        return out

    def request_decl(self, r):
        out = self.class_head(r, final=True)
        out.append(f"    static constexpr quint32 kTypeId = 0x{r.id:08x}u;")
        out.append(f"    static constexpr const char kClassName[] = \"{r.cls}\";")
        out.append(f"    using Answer = {self.answer_type(r)};")
        out.append("")
        if r.fields:
            out.append(f"    {r.cls}();")
            params = self.value_ctor_params(r)
            out += signature(("explicit " if len(params) == 1 else "") + r.cls, params, ";")
        out.append(f"    ~{r.cls}() override;")
        out.append("")
        out.append("    quint32 typeId() const override;")
        out.append("    int byteSize() const override;")
        out.append("    void write(::tl::core::TLstream& stream) const override;")
        out.append("    QString valueString() const override;")
        out += self.getter_impl_decls(r)
        if r.fields:
            out.append("")
            for fl in r.fields:
                out.append(f"    {self.cxx_type(fl.type, r.prefix)} {fl.member};")
        out.append("};")
        return out

    # -- source -----------------------------------------------------------
    def source_includes(self, f, extra_targets):
        ifaces, types, combs = self.file_decls(f)
        targets = list(extra_targets)
        for d in ifaces + types:
            for g in d.getters:
                self.referenced(g.type, targets)
            targets += self.m.accepted_set(d)
        for t in types:
            for h in t.hoisted:
                self.referenced(h.type, targets)
        for c in combs:
            for fl in c.fields:
                self.referenced(fl.type, targets)
        files = []
        for d in targets:
            if d.file is not f and d.file not in files:
                files.append(d.file)
        return [header_path(x) for x in sorted(files, key=lambda x: x.rel)]

    def source(self, f):
        ifaces, types, combs = self.file_decls(f)
        lines = [f"// Generated by tools/tlgen from {f.path}. Do not edit.",
                 f'#include "{header_path(f)}"', ""]
        for inc in ["tl/factories/frame.h"] + self.source_includes(f, []):
            lines.append(f'#include "{inc}"')
        lines.append("")
        if not (ifaces or types or combs):
            return "\n".join(lines) + "\n"
        if any(fl.type.kind == "Bool" for c in combs if not c.is_request for fl in c.fields):
            lines += BOOL_READER
        lines.append(ns_open(f.namespace))
        for d in ifaces:
            lines += [""] + self.interface_def(d)
        for t in types:
            lines += [""] + self.type_def(t)
        for c in combs:
            lines += [""] + (self.request_def(c) if c.is_request else self.ctor_def(c))
        lines += ["", ns_close(f.namespace)]
        shared = [(c, cc) for c, cc in self.core_read if c.file is f]
        if shared:
            lines += ["", "// Readers that the factories of tl/core call."]
            lines += [self.reader_instance(c, cc, "template") for c, cc in shared]
        return "\n".join(lines) + "\n"

    @staticmethod
    def reader_instance(c, cc, keyword):
        return (f"{keyword} QSharedPointer<{q(cc.cxx)}>\n    tl::factories::readObject<"
                f"{q(c.cxx)}, {q(cc.cxx)}>(::tl::core::TLstream&);")

    def factory_body(self, owner_cls, location, accepted, owner_cxx=None):
        """The body of a `create`: a switch over the accepted ids, or a refusal."""
        if not accepted:
            return [f"QSharedPointer<{owner_cls}> {owner_cls}::create(::tl::core::TLstream&)",
                    "{", f"    ::tl::factories::refuse({str_lit(location)});", "}"]
        out = [f"QSharedPointer<{owner_cls}> {owner_cls}::create(::tl::core::TLstream& stream)",
               "{", "    const quint32 id = ::tl::factories::peekId(stream);"]
        result = owner_cxx or owner_cls
        cases = [(c.id, q(c.cxx), f"::tl::factories::readObject<{q(c.cxx)}, {result}>(stream)")
                 for c in accepted]
        out += id_switch(cases)
        out += [f"    ::tl::factories::badTypeId({str_lit(location)}, id);", "}"]
        return out

    def interface_def(self, d):
        out = self.factory_body(d.cls, d.cls + "::create", self.m.accepted_set(d), q(d.cxx))
        return out

    def type_def(self, t):
        out = []
        if t.hoisted:
            params = [f"const {self.cxx_type(h.type, t.prefix)}& {self.param(h)}"
                      for h in t.hoisted]
            inits = [f"{h.member}({self.param(h)})" for h in t.hoisted]
            out += signature(f"{t.cls}::{t.cls}", params, "", indent="")
            out += ["    : " + ",\n      ".join(inits), "{", "}", ""]
        for c in t.constructors:
            out += [f"{q(c.cxx)}* {t.cls}::{accessor_name(c.name)}()", "{",
                    "    return nullptr;", "}", ""]
        out += self.factory_body(t.cls, t.cls + "::create", self.m.accepted_set(t), q(t.cxx))
        return out

    def ctor_inits(self, c):
        inits = []
        if not c.is_request:
            t = c.result.target
            if t.hoisted:
                by_name = {fl.name: fl for fl in c.fields}
                args = ", ".join(self.param(by_name[h.name]) for h in t.hoisted)
                inits.append(f"{q(t.cxx)}({args})")
        for fl in self.own_fields(c):
            inits.append(f"{fl.member}({self.param(fl)})")
        return inits

    def ctor_common(self, c):
        out = []
        if c.fields:
            out += [f"{c.cls}::{c.cls}() = default;", ""]
            out += signature(f"{c.cls}::{c.cls}", self.value_ctor_params(c), "", indent="")
            inits = self.ctor_inits(c)
            if inits:
                out.append("    : " + ",\n      ".join(inits))
            out += ["{", "}", ""]
        out += [f"{c.cls}::~{c.cls}() = default;", "",
                f"quint32 {c.cls}::typeId() const", "{", "    return kTypeId;", "}", ""]
        return out

    def getter_defs(self, c):
        out = []
        for name, (g, fl) in c.getter_impl.items():
            out += [f"{self.cxx_type(g.type, c.prefix)} {c.cls}::{name}() const", "{",
                    f"    return {fl.member};", "}", ""]
        return out

    def ctor_def(self, c):
        out = self.ctor_common(c)
        if c.fields:
            out += [f"int {c.cls}::byteSize() const", "{",
                    f"    return {c.cls}::fieldsByteSize() + 4;", "}", "",
                    f"void {c.cls}::fromStream(::tl::core::TLstream& stream)", "{",
                    "    ::tl::factories::checkId(stream, kTypeId);",
                    f"    {c.cls}::readFields(stream);", "}", ""]
            out += [f"QString {c.cls}::toString() const", "{",
                    "    return " + self.to_string_body(c.fields) + ";", "}", ""]
            out += [f"QString {c.cls}::valueString() const", "{",
                    "    return " + self.value_string_body([self.value_expr(fl)
                                                             for fl in c.fields]) + ";",
                    "}", ""]
        out += [f"{q(c.cxx)}* {c.cls}::{accessor_name(c.name)}()", "{", "    return this;",
                "}", ""]
        if c.fields:
            loc = c.cls + "::writeFields"
            out += [f"void {c.cls}::writeFields(::tl::core::TLstream& stream) const", "{"]
            out += ["    " + self.write_stmt(fl, loc) for fl in c.fields]
            out += ["}", "", f"void {c.cls}::readFields(::tl::core::TLstream& stream)", "{"]
            out += ["    " + self.read_stmt(fl, c.prefix) for fl in c.fields]
            out += ["}", "", f"int {c.cls}::fieldsByteSize() const", "{",
                    "    return " + self.sum_size(c.fields, c.cls + "::fieldsByteSize", 0) + ";",
                    "}", ""]
        out += self.getter_defs(c)
        while out and out[-1] == "":
            out.pop()
        return out

    def request_def(self, r):
        out = self.ctor_common(r)
        out += [f"int {r.cls}::byteSize() const", "{",
                "    return " + self.sum_size(r.fields, r.cls + "::byteSize", 4) + ";", "}", ""]
        loc = r.cls + "::write"
        out += [f"void {r.cls}::write(::tl::core::TLstream& stream) const", "{",
                "    stream << static_cast<int>(kTypeId);"]
        out += ["    " + self.write_stmt(fl, loc) for fl in r.fields]
        out += ["}", ""]
        items = ["::tl::core::hexWord(kTypeId)"] + [self.value_expr(fl) for fl in r.fields]
        out += [f"QString {r.cls}::valueString() const", "{",
                "    return " + self.value_string_body(items) + ";", "}", ""]
        out += self.getter_defs(r)
        while out and out[-1] == "":
            out.pop()
        return out

    # -- whole-schema files -----------------------------------------------
    def all_header(self, files, path):
        lines = ["// Generated by tools/tlgen: every generated header. Do not edit.", "#pragma once",
                 ""]
        lines += [f'#include "{header_path(f)}"' for f in files]
        return "\n".join(lines) + "\n"

    def core_factories(self):
        """The `create` of the tl/core classes that declare one, by the same rule."""
        lines = ["// Generated by tools/tlgen: factories of the tl/core interfaces. Do not edit.",
                 '#include "tl/core/tlcore.h"', '#include "tl/factories/frame.h"', ""]
        bodies = []
        files = []
        for cc in core.CORE_CLASSES.values():
            if not cc.has_create:
                continue
            accepted = self.m.accepted_set(cc)
            for c in accepted:
                if c.file not in files:
                    files.append(c.file)
            bodies.append((cc, accepted))
        for x in sorted(files, key=lambda x: x.rel):
            lines.append(f'#include "{header_path(x)}"')
        shared = [(c, cc) for c, cc in self.core_read if c.file.emit]
        if shared:
            lines += ["", "// Instantiated beside each class, where its constructor and fromStream can",
                      "// be inlined."]
            lines += [self.reader_instance(c, cc, "extern template") for c, cc in shared]
        lines += ["", "namespace tl {"]
        for cc, accepted in bodies:
            cls = cc.cxx[len("tl::"):]
            lines.append("")
            lines += self.factory_body(cls, cc.cls + "::create", accepted, q(cc.cxx))
        lines += ["", "}  // namespace tl"]
        return "\n".join(lines) + "\n"
