"""Test-only C++: sample makers, the server-side request reader and the tables
of the generated round-trip test.

Outputs <support>.h, <support>_samples.cpp, <support>_reader.cpp and
<support>_cases.cpp. They cover the classes of the emitted schema files; the
classes of the other (context) files are reached through the support of the
run that emitted them (namespace CONTEXT_NAMESPACE, header given by the caller).
"""

import core
from emit_cpp import header_path, id_switch, q, str_lit
from model import accessor_name
from schema import SchemaError, SchemaErrors

INF = float("inf")


class SupportEmitter:
    def __init__(self, model, emitter, path, namespace, context_namespace="tl::testsupport",
                 context_header=None, core_factories=False):
        self.m = model
        self.em = emitter
        self.path = path
        self.ns = namespace
        self.ctx_ns = context_namespace
        self.ctx_header = context_header
        self.core_factories = core_factories
        self.ctors = [c for c in model.constructors if c.file.emit]
        self.requests = [r for r in model.requests if r.file.emit]
        self.seed = 0
        self.depths()

    # -- sample planning --------------------------------------------------
    def tl_models(self):
        """Constructors an 'any' field may hold: every model below tl::TLModel."""
        return [c for c in self.m.constructors
                if any(getattr(a, "cxx", None) == "tl::TLModel" for a in self.m.ancestors(c))]

    def choices(self, t, prefix):
        """Candidates for a field of type t: (kind, [combinators])."""
        if t.kind == "object":
            return self.m.accepted_set(t.ref.target)
        if t.kind == "any":
            return self.tl_models()
        if t.kind == "request":
            root = core.CORE_CLASSES[core.FAMILY_REQUEST[prefix]]
            return [r for r in self.m.requests if any(a is root for a in self.m.ancestors(r))]
        if t.kind in ("vector", "map") and t.item.kind == "object":
            return self.m.accepted_set(t.item.ref.target)
        return None

    def depths(self):
        """Nesting depth of each class's smallest sample; infinite when none is finite."""
        combs = self.m.constructors + self.m.requests
        d = {id(c): INF for c in combs}
        holds = {id(c): any(f.type.kind == "request" for f in c.fields) for c in combs}
        changed = True
        while changed:
            changed = False
            for c in combs:
                worst = 0
                for f in c.fields:
                    cand = self.choices(f.type, c.prefix)
                    if cand is None:
                        continue
                    worst = max(worst, min((d[id(x)] for x in cand if x is not c), default=INF))
                if worst + 1 < d[id(c)]:
                    d[id(c)] = worst + 1
                    changed = True
        self.depth = d
        # Whether a sample holds a request somewhere (requests cannot be read back).
        self.holds = holds
        changed = True
        while changed:
            changed = False
            for c in combs:
                if self.holds[id(c)]:
                    continue
                for f in c.fields:
                    cand = self.choices(f.type, c.prefix)
                    if cand and f.type.kind != "request":
                        picks = self.pick(c, f.type, 1)
                        if picks and any(self.holds[id(p)] for p in picks):
                            self.holds[id(c)] = True
                            changed = True
        errors = []
        for c in self.ctors + self.requests:
            if d[id(c)] == INF:
                errors.append(SchemaError(c.file.path, c.line,
                                          f"'{c.name}' has no finite value: every choice for its "
                                          "object fields leads back to itself"))
        if errors:
            raise SchemaErrors(errors)

    def pick(self, owner, t, count):
        """Up to `count` distinct candidates of smaller depth, smallest first, those
        holding no request before the others."""
        cand = self.choices(t, owner.prefix)
        limit = self.depth[id(owner)]
        ok = [x for x in cand if x is not owner and self.depth[id(x)] < limit]
        ok.sort(key=lambda x: (self.holds.get(id(x), False), self.depth[id(x)]))
        return ok[:count]

    # -- values -----------------------------------------------------------
    def next_seed(self):
        self.seed += 1
        return self.seed

    def value_literal(self, kind, name, secret=False):
        s = self.next_seed()
        if kind == "int32":
            v = 1000 + s if s % 2 == 0 else -(1000 + s)
            return f"::tl::core::TLint({v})"
        if kind == "int64":
            v = ((s + 1) << 32) | (0xF0000000 + s)
            return f"::tl::core::TLlong(Q_UINT64_C(0x{v:016x}))"
        if kind == "double":
            return f"::tl::core::TLdouble({s}.25)"
        if kind == "Bool":
            return "::tl::core::TLBool(true)"
        if kind == "string":
            text = f"{'secret' if secret else name}-{s}"
            return f"::tl::core::TLstring({str_lit(text)})"
        if kind in ("int128", "int256"):
            n = 4 if kind == "int128" else 8
            words = ", ".join(f"0x{(0x9E3779B9 * (s * 8 + i + 1)) & 0xFFFFFFFF:08x}u"
                              for i in range(n))
            return f"::tl::core::TL{kind}({{{words}}})"
        raise ValueError(kind)

    def sample_call(self, c):
        ns = self.ns if c.file.emit else self.ctx_ns
        return f"::{ns}::sample<{q(c.cxx)}>()"

    def field_value(self, owner, f):
        t = f.type
        k = t.kind
        cxx = self.em.cxx_type(t, owner.prefix)
        if k in core.VALUE_CXX:
            return self.value_literal(k, f.name, f.secret)
        if k in ("object", "any", "request"):
            p = self.pick(owner, t, 1)[0]
            return f"{cxx}({self.sample_call(p)})"
        if k == "vector":
            if t.item.kind == "object":
                picks = self.pick(owner, t, 2)
                if len(picks) == 1:
                    picks = picks * 2
                items = [self.sample_call(p) for p in picks]
            else:
                items = [self.value_literal(t.item.kind, f.name, f.secret) for _ in range(2)]
            body = "".join(f"        v.append({i});\n" for i in items)
            return f"[] {{\n        {cxx} v;\n{body}        return v;\n    }}()"
        if k == "map":
            keys = [self.value_literal(t.key.kind, "key") for _ in range(2)]
            if t.item.kind == "object":
                picks = self.pick(owner, t, 2)
                if len(picks) == 1:
                    picks = picks * 2
                values = [self.sample_call(p) for p in picks]
            else:
                values = [self.value_literal(t.item.kind, f.name, f.secret) for _ in range(2)]
            body = "".join(f"        m.insert({k_}, {v_});\n" for k_, v_ in zip(keys, values))
            return f"[] {{\n        {cxx} m;\n{body}        return m;\n    }}()"
        raise ValueError(k)

    # -- files ------------------------------------------------------------
    def files(self):
        return {
            self.path + ".h": self.header(),
            self.path + "_samples.cpp": self.samples(),
            self.path + "_reader.cpp": self.reader(),
            self.path + "_cases.cpp": self.cases(),
        }

    def emitted_headers(self):
        return [header_path(f) for f in self.m.files if f.emit]

    def header(self):
        out = ["// Generated by tools/tlgen: test support. Do not edit.", "#pragma once", "",
               '#include "tl/core/tlcore.h"']
        if self.ctx_header:
            out.append(f'#include "{self.ctx_header}"')
        out += [f'#include "{h}"' for h in self.emitted_headers()]
        out += ["", "#include <QList>", "#include <QSharedPointer>", "#include <QString>", "",
                f"namespace {self.ns} {{", "",
                "// A filled instance: every field holds a value other than its default, object",
                "// fields and vector items hold filled objects in turn.",
                "template <class T>", "QSharedPointer<T> sample();"]
        for c in self.ctors + self.requests:
            out.append(f"template <>\nQSharedPointer<{q(c.cxx)}> sample<{q(c.cxx)}>();")
        out += [
            "",
            "// The server side of requests: reads a method id and its parameters and builds",
            "// the request with its value constructor. An unknown id throws",
            '// TLBadTypeIdException("readRequest", id, 0).',
            "QSharedPointer<::tl::core::RVLRequest> readRequest(::tl::core::TLstream& stream);",
            "",
            "// Reads an object of any model constructor below tl::TLModel (what an 'any'",
            "// parameter holds).",
            "QSharedPointer<::tl::TLModel> readAnyModel(::tl::core::TLstream& stream);",
            "",
            "// Reads a model whose fields hold requests, the requests with readRequest.",
            "QSharedPointer<::tl::core::RVLModel> readModelWithRequests(::tl::core::TLstream& "
            "stream);",
            "",
            "// How a written sample is read back.",
            "enum class ReadBack {",
            "    Create,  // through its abstract type's create",
            "    Reader,  // it holds a request, which create refuses: through readModelWithRequests",
            "    Refused  // a nested object holds a request: create throws \"not implemented\"",
            "};",
            "",
            "struct ModelCase {",
            "    const char* name;",
            "    quint32 id;",
            "    QSharedPointer<::tl::core::RVLModel> (*make)();",
            "    // Its abstract type's create.",
            "    QSharedPointer<::tl::core::RVLModel> (*create)(::tl::core::TLstream& stream);",
            "    const char* createLocation;",
            "    // Empty when the own accessor gives the object and every other gives null.",
            "    QString (*checkAccessors)(::tl::core::RVLModel* object);",
            "    ReadBack readBack;",
            "};",
            "",
            "struct RequestCase {",
            "    const char* name;",
            "    quint32 id;",
            "    QSharedPointer<::tl::core::RVLRequest> (*make)();",
            "};",
            "",
            "struct FactoryCase {",
            "    const char* location;",
            "    // Calls the factory; returns the typeId of the object it built.",
            "    quint32 (*read)(::tl::core::TLstream& stream);",
            "    // The ids it reads; empty when it refuses.",
            "    QList<quint32> accepted;",
            "};",
            "",
            "// How the root classes take an id: what the generic factories make of it.",
            "enum class IdKind {",
            "    Model,             // below tl::TLModel",
            "    Object,            // a tl::TLObject model that is no tl::TLModel",
            "    Error,             // below tl::RVLError",
            "    Transport,         // below tl::MTModel",
            "    ModelOnly,         // below tl::core::RVLModel alone",
            "    Request,           // a request below tl::TLRequest",
            "    TransportRequest,  // a request below tl::MTRequest",
            "    Reserved           // an id of tl/core (vector, map, Bool, values)",
            "};",
            "",
            "struct ManifestEntry {",
            "    quint32 id;",
            "    const char* name;",
            "    IdKind kind;",
            "};",
            "",
            "const QList<ModelCase>& modelCases();",
            "const QList<RequestCase>& requestCases();",
            "const QList<FactoryCase>& factoryCases();",
            "// Every constructor and request id of the emitted files, by class name"
            + ("." if self.ctx_header else ", and the reserved ids."),
            "const QList<ManifestEntry>& manifest();",
            "",
            f"}}  // namespace {self.ns}",
        ]
        return "\n".join(out) + "\n"

    def samples(self):
        out = ["// Generated by tools/tlgen: sample makers. Do not edit.",
               f'#include "{self.path}.h"', "", f"namespace {self.ns} {{"]
        for c in self.ctors + self.requests:
            out.append("")
            out.append(f"template <>\nQSharedPointer<{q(c.cxx)}> sample<{q(c.cxx)}>()")
            out.append("{")
            args = [self.field_value(c, f) for f in c.fields]
            if args:
                out.append(f"    return QSharedPointer<{q(c.cxx)}>::create(\n        "
                           + ",\n        ".join(a.replace("\n", "\n    ") for a in args) + ");")
            else:
                out.append(f"    return QSharedPointer<{q(c.cxx)}>::create();")
            out.append("}")
        out += ["", f"}}  // namespace {self.ns}"]
        return "\n".join(out) + "\n"

    def read_param(self, owner, f, var):
        t = f.type
        cxx = self.em.cxx_type(t, owner.prefix)
        k = t.kind
        if k == "object":
            return [f"    {cxx} {var} = {q(t.ref.target.cxx)}::create(stream);"]
        if k == "any":
            return [f"    {cxx} {var} = readAnyModel(stream);"]
        if k == "request":
            root = self.em.family_request(owner.prefix)
            return [f"    {cxx} {var} = asRequest<{root}>(readRequest(stream));"]
        return [f"    {cxx} {var};", f"    {var}.fromStream(stream);"]

    def dispatch(self, result, function, cases):
        """A reader that switches on the peeked id; other ids go to the context's
        reader of the same name or fail with the function's name as location."""
        out = [f"{result} {function}(::tl::core::TLstream& stream)", "{"]
        if cases:
            out.append("    const quint32 id = ::tl::factories::peekId(stream);")
            out += id_switch([(cid, cls, call) for cid, cls, call in cases])
        if self.ctx_header:
            out.append(f"    return ::{self.ctx_ns}::{function}(stream);")
        elif cases:
            out.append(f"    ::tl::factories::badTypeId({str_lit(function)}, id);")
        else:
            out.append(f"    ::tl::factories::badTypeId({str_lit(function)}, "
                       "::tl::factories::peekId(stream));")
        out += ["}", ""]
        return out

    def reader(self):
        out = ["// Generated by tools/tlgen: server-side readers. Do not edit.",
               f'#include "{self.path}.h"', '#include "tl/factories/frame.h"', "",
               f"namespace {self.ns} {{", "", "namespace {", "",
               "template <class R>",
               "QSharedPointer<R> asRequest(const QSharedPointer<::tl::core::RVLRequest>& request)",
               "{",
               "    QSharedPointer<R> typed = request.template dynamicCast<R>();",
               '    if (!typed) throw RVException("readRequest", "request of another family");',
               "    return typed;",
               "}", ""]
        for i, r in enumerate(self.requests):
            out.append(f"QSharedPointer<::tl::core::RVLRequest> readRequest{i}("
                       "::tl::core::TLstream& stream)")
            out += ["{", "    stream.readOneUnit();"]
            names = []
            for j, f in enumerate(r.fields):
                var = f"p{j}"
                out += self.read_param(r, f, var)
                names.append(var)
            out.append(f"    return QSharedPointer<{q(r.cxx)}>::create({', '.join(names)});")
            out += ["}", ""]
        direct = [c for c in self.ctors if any(f.type.kind == "request" for f in c.fields)]
        for i, c in enumerate(direct):
            out.append(f"QSharedPointer<::tl::core::RVLModel> readModel{i}(::tl::core::TLstream& "
                       "stream)")
            out += ["{", f"    QSharedPointer<{q(c.cxx)}> object = "
                         f"QSharedPointer<{q(c.cxx)}>::create();",
                    "    stream.readOneUnit();"]
            for j, f in enumerate(c.fields):
                var = f"p{j}"
                out += self.read_param(c, f, var)
                out.append(f"    object->{f.member} = {var};")
            out += ["    return object;", "}", ""]
        out += ["}  // namespace", ""]

        cases = []
        for i, r in enumerate(self.requests):
            cases.append((r.id, q(r.cxx), f"readRequest{i}(stream)"))
        out += self.dispatch("QSharedPointer<::tl::core::RVLRequest>", "readRequest", cases)
        cases = []
        for c in self.tl_models():
            if not c.file.emit:
                continue
            if c in direct:
                cases.append((c.id, q(c.cxx), f"readModel{direct.index(c)}(stream)"
                                              ".dynamicCast<::tl::TLModel>()"))
            else:
                cases.append((c.id, q(c.cxx), f"::tl::factories::readObject<{q(c.cxx)}>(stream)"))
        out += self.dispatch("QSharedPointer<::tl::TLModel>", "readAnyModel", cases)
        cases = [(c.id, q(c.cxx), f"readModel{i}(stream)") for i, c in enumerate(direct)]
        out += self.dispatch("QSharedPointer<::tl::core::RVLModel>", "readModelWithRequests",
                             cases)
        out.append(f"}}  // namespace {self.ns}")
        return "\n".join(out) + "\n"

    def cases(self):
        out = ["// Generated by tools/tlgen: tables of the round-trip test. Do not edit.",
               f'#include "{self.path}.h"', "", f"namespace {self.ns} {{", "", "namespace {", ""]
        for i, c in enumerate(self.ctors):
            t = c.result.target
            if isinstance(t, core.CoreClass):
                # The tl/core interface declares no accessors: only the own one.
                a = accessor_name(c.name)
                out += [f"QString accessors{i}(::tl::core::RVLModel* object)", "{",
                        f"    auto* own = dynamic_cast<{q(c.cxx)}*>(object);",
                        f'    if (!own || own->{a}() != own) return QStringLiteral("{a}");',
                        "    return QString();", "}", ""]
                continue
            out += [f"QString accessors{i}(::tl::core::RVLModel* object)", "{",
                    f"    auto* type = dynamic_cast<{q(t.cxx)}*>(object);",
                    f'    if (!type) return QStringLiteral("not a {t.cls}");',
                    f"    auto* own = dynamic_cast<{q(c.cxx)}*>(object);"]
            for other in t.constructors:
                a = accessor_name(other.name)
                want = "own" if other is c else "nullptr"
                out.append(f'    if (type->{a}() != {want}) return QStringLiteral("{a}");')
            out += ["    return QString();", "}", ""]
        out += ["}  // namespace", ""]

        out += ["const QList<ModelCase>& modelCases()", "{",
                "    static const QList<ModelCase> cases = {"]
        for i, c in enumerate(self.ctors):
            t = c.result.target
            read = (f"[](::tl::core::TLstream& s) -> QSharedPointer<::tl::core::RVLModel> "
                    f"{{ return {q(t.cxx)}::create(s); }}")
            if any(f.type.kind == "request" for f in c.fields):
                back = "ReadBack::Reader"
            else:
                back = "ReadBack::Refused" if self.holds[id(c)] else "ReadBack::Create"
            out.append(f"        {{{str_lit(c.cxx)}, {q(c.cxx)}::kTypeId,")
            out.append(f"         []() -> QSharedPointer<::tl::core::RVLModel> "
                       f"{{ return sample<{q(c.cxx)}>(); }},")
            out.append(f"         {read},")
            out.append(f"         {str_lit(t.cls + '::create')}, &accessors{i}, {back}}},")
        out += ["    };", "    return cases;", "}", ""]

        out += ["const QList<RequestCase>& requestCases()", "{",
                "    static const QList<RequestCase> cases = {"]
        for r in self.requests:
            out.append(f"        {{{str_lit(r.cxx)}, {q(r.cxx)}::kTypeId,")
            out.append(f"         []() -> QSharedPointer<::tl::core::RVLRequest> "
                       f"{{ return sample<{q(r.cxx)}>(); }}}},")
        out += ["    };", "    return cases;", "}", ""]

        factories = [d for d in list(self.m.types.values()) + list(self.m.interfaces.values())
                     if d.file.emit]
        if self.core_factories:
            factories += [c for c in core.CORE_CLASSES.values() if c.has_create]
        out += ["const QList<FactoryCase>& factoryCases()", "{",
                "    static const QList<FactoryCase> cases = {"]
        for d in factories:
            accepted = self.m.accepted_set(d)
            ids = ", ".join(f"{q(c.cxx)}::kTypeId" for c in accepted)
            out.append(f"        {{{str_lit(d.cls + '::create')},")
            out.append(f"         [](::tl::core::TLstream& s) -> quint32 {{")
            out.append(f"             const auto object = {q(d.cxx)}::create(s);")
            out.append("             return dynamic_cast<const ::tl::core::RVLObject&>"
                       "(*object).typeId();")
            out.append("         },")
            out.append(f"         {{{ids}}}}},")
        out += ["    };", "    return cases;", "}", ""]
        out += self.manifest()
        out.append(f"}}  // namespace {self.ns}")
        return "\n".join(out) + "\n"

    KIND_ENUM = {"model": "Model", "object": "Object", "error": "Error",
                 "transport": "Transport", "model only": "ModelOnly", "request": "Request",
                 "transport request": "TransportRequest"}

    def manifest(self):
        rows = [(c.id, c.cxx, self.KIND_ENUM[self.m.root_kind(c)])
                for c in self.ctors + self.requests]
        rows.sort(key=lambda r: r[1])
        if not self.ctx_header:
            rows += [(i, "tl::core (" + what + ")", "Reserved")
                     for i, what in sorted(core.RESERVED_IDS.items())]
        out = ["const QList<ManifestEntry>& manifest()", "{",
               "    static const QList<ManifestEntry> entries = {"]
        out += [f"        {{0x{i:08x}u, {str_lit(name)}, IdKind::{kind}}},"
                for i, name, kind in rows]
        out += ["    };", "    return entries;", "}", ""]
        return out
