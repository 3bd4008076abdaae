"""The whole schema: name resolution, class names and the build-time checks.

load_model() reads every schema file, resolves every name and checks the
schema as a whole. Any problem raises SchemaErrors (every "file:line: reason"
of the failing pass); nothing is written then.
"""

import os
from collections import OrderedDict

import core
from schema import (Combinator, Dispatcher, Interface, SchemaError, SchemaErrors, SchemaType,
                    KEY_KINDS, parse_file)


def cap(name):
    return name[:1].upper() + name[1:]


def accessor_name(ctor_name):
    """The downcast accessor of a constructor: "as" + its name, first letter upper case."""
    return "as" + cap(ctor_name)


class Model:
    def __init__(self, files):
        self.files = files
        self.types = OrderedDict()  # (ns, name) -> SchemaType
        self.interfaces = OrderedDict()  # (ns, name) -> Interface
        self.constructors = []
        self.requests = []
        self.by_cxx = {}  # qualified C++ name -> declaration
        self.dispatchers = []
        self.errors = []

    # -- helpers ----------------------------------------------------------
    def err(self, decl_or_file, line, reason):
        path = decl_or_file.path if hasattr(decl_or_file, "path") else decl_or_file.file.path
        self.errors.append(SchemaError(path, line, reason))

    def flush(self):
        if self.errors:
            raise SchemaErrors(self.errors)

    @staticmethod
    def qualified(ns, cls):
        return "::".join(ns) + "::" + cls

    # -- passes -----------------------------------------------------------
    def build(self):
        self.collect()
        self.flush()
        self.resolve()
        self.flush()
        self.classify()
        self.flush()
        self.check_types()
        self.check_members()
        self.flush()
        self.hoist()
        self.name_members()
        self.flush()
        self.plan_files()
        self.flush()
        return self

    def collect(self):
        """Declarations, class names, duplicate names and ids."""
        for f in self.files:
            for d in f.decls:
                if isinstance(d, SchemaType):
                    key = (f.namespace, d.name)
                    if key in self.types:
                        first = self.types[key]
                        self.err(d, d.line, f"duplicate type '{d.name}' (first declared at "
                                            f"{first.where()})")
                        continue
                    self.types[key] = d
                elif isinstance(d, Interface):
                    key = (f.namespace, d.name)
                    if key in self.interfaces:
                        first = self.interfaces[key]
                        self.err(d, d.line, f"duplicate interface '{d.name}' (first declared "
                                            f"at {first.where()})")
                        continue
                    self.interfaces[key] = d
        # Abstract types named only by their constructors.
        for f in self.files:
            for d in f.decls:
                if not isinstance(d, Combinator):
                    continue
                if d.is_request:
                    self.requests.append(d)
                    continue
                self.constructors.append(d)
                if d.result.text.startswith("tl::"):
                    self.core_result(d)
                    continue
                if "::" in d.result.text:
                    self.err(d, d.result.line,
                             f"the type of a constructor is in the constructor's own namespace: "
                             f"write '{d.result.text.rsplit('::', 1)[1]}', not "
                             f"'{d.result.text}'")
                    continue
                key = (f.namespace, d.result.text)
                if key in self.interfaces:
                    self.err(d, d.result.line, f"'{d.result.text}' is an interface; a constructor "
                                               "belongs to a type")
                    continue
                t = self.types.get(key)
                if t is None:
                    t = SchemaType(d.result.text, f, d.line, explicit=False)
                    self.types[key] = t
                d.result.target = t
                t.constructors.append(d)

        # Class names.
        for t in self.types.values():
            t.cls = t.prefix + t.name
            t.cxx = self.qualified(t.namespace, t.cls)
        for i in self.interfaces.values():
            i.cls = i.prefix + i.name
            i.cxx = self.qualified(i.namespace, i.cls)
        for c in self.constructors:
            c.cls = c.prefix + "_" + c.name
            c.cxx = self.qualified(c.namespace, c.cls)
        for r in self.requests:
            r.cls = r.prefix + "P" + cap(r.name)
            r.cxx = self.qualified(r.namespace, r.cls)

        decls = list(self.types.values()) + list(self.interfaces.values()) + \
            self.constructors + self.requests
        for d in sorted(decls, key=lambda d: (d.file.path, d.line)):
            if d.cxx in core.CORE_CLASSES:
                self.err(d, d.line, f"'{d.cxx}' is a class of tl/core")
                continue
            first = self.by_cxx.get(d.cxx)
            if first is not None and first is not d:
                self.err(d, d.line, f"duplicate name: {d.kind} '{d.name}' makes the class "
                                    f"'{d.cxx}', as the {first.kind} at {first.where()} does")
                continue
            self.by_cxx[d.cxx] = d

        # Dispatchers, and the types they route (for the duplicate-id message).
        seen = {}
        for f in self.files:
            for d in f.decls:
                if not isinstance(d, Dispatcher):
                    continue
                first = seen.get(d.cxx)
                if first is not None:
                    self.err(d, d.line, f"duplicate dispatcher '{d.cxx}' (first declared at "
                                        f"{first.where()})")
                    continue
                seen[d.cxx] = d
                self.dispatchers.append(d)
        routed = {}
        for d in self.dispatchers:
            t = self.lookup(d.type_ref, d.namespace, allow_core=False)
            if isinstance(t, SchemaType):
                routed.setdefault(id(t), d)

        ids = {}
        for c in sorted(self.constructors + self.requests, key=lambda d: (d.file.path, d.line)):
            if c.id in core.RESERVED_IDS:
                self.err(c, c.id_line, f"id 0x{c.id:08x} of '{c.name}' is reserved: it is "
                                       f"{core.RESERVED_IDS[c.id]}")
                continue
            first = ids.get(c.id)
            if first is not None:
                reason = (f"duplicate id 0x{c.id:08x}: '{c.name}' and '{first.name}' at "
                          f"{first.where()}")
                via = [routed[id(x.result.target)] for x in (c, first)
                       if not x.is_request and id(x.result.target) in routed]
                if via:
                    # The dispatcher's switch would route both classes by that id.
                    reason += (f" (classes '{first.cxx}' and '{c.cxx}', routed by "
                               f"'{via[0].cxx}')")
                self.err(c, c.id_line, reason)
                continue
            ids[c.id] = c

    def core_result(self, c):
        """A constructor of a tl/core interface (`= tl::RVLVoid`): the interface must be
        a model with a factory of its own, which then reads the constructor."""
        text = c.result.text
        cc = core.CORE_CLASSES.get(text)
        if cc is None:
            self.err(c, c.result.line, f"unknown type '{text}' (not a class of tl/core)")
            return
        if cc.role != "interface" or not cc.has_create or \
                not core_reaches(cc, core.MODEL_ROOT):
            self.err(c, c.result.line, f"'{text}' cannot be the type of constructor '{c.name}': "
                                       "a constructor belongs to a schema type or to a model "
                                       "interface of tl/core with a factory")
            return
        c.result.target = cc

    def constructors_of(self, t):
        """The constructors of a schema type or of a tl/core interface, in accessor order."""
        if isinstance(t, core.CoreClass):
            return [c for c in self.constructors if c.result.target is t]
        return t.constructors

    def lookup(self, ref, ns, allow_core=True, prefix="TL"):
        """Resolves a name: bare in `ns` and then in tl; a::B as tl::a::B; tl::... in tl/core."""
        text = ref.text
        if text.startswith("tl::"):
            if allow_core and text in core.CORE_CLASSES:
                return core.CORE_CLASSES[text]
            d = self.by_cxx.get(text)
            return d
        parts = text.split("::")
        name = parts[-1]
        if len(parts) > 1:
            spaces = [("tl",) + tuple(parts[:-1])]
        else:
            spaces = [ns] if ns == ("tl",) else [ns, ("tl",)]
        for space in spaces:
            key = (space, name)
            if key in self.types:
                return self.types[key]
            if key in self.interfaces:
                return self.interfaces[key]
        if allow_core and len(parts) == 1:
            # A bare name of a tl/core base: Request, OrganizationRequest, Model ...
            return core.CORE_CLASSES.get("tl::" + prefix + name)
        return None

    def resolve_ref(self, ref, owner, what):
        target = self.lookup(ref, owner.namespace, prefix=owner.prefix)
        if target is None:
            hint = ""
            if ref.text.startswith("tl::"):
                hint = " (not a class of tl/core)"
            self.err(owner, ref.line, f"unknown {what} '{ref.text}'{hint}")
        ref.target = target
        return target

    def resolve_type_expr(self, texpr, owner):
        if texpr is None:
            return
        if texpr.kind == "object":
            self.resolve_ref(texpr.ref, owner, "type")
        if texpr.item is not None:
            self.resolve_type_expr(texpr.item, owner)
        if texpr.key is not None:
            self.resolve_type_expr(texpr.key, owner)

    def resolve(self):
        for t in self.types.values():
            for r in t.extends + t.interfaces:
                self.resolve_ref(r, t, "base")
            for g in t.getters:
                g.owner = t
                self.resolve_type_expr(g.type, t)
        for i in self.interfaces.values():
            for r in i.extends:
                self.resolve_ref(r, i, "base")
            for g in i.getters:
                g.owner = i
                self.resolve_type_expr(g.type, i)
        for c in self.constructors + self.requests:
            for r in c.bases:
                self.resolve_ref(r, c, "interface" if not c.is_request else "request base")
            for f in c.fields:
                self.resolve_type_expr(f.type, c)
            if c.is_request:
                self.resolve_type_expr(c.answer, c)
        for d in self.dispatchers:
            t = self.lookup(d.type_ref, d.namespace, allow_core=False)
            if t is None:
                self.err(d, d.type_ref.line, f"unknown type '{d.type_ref.text}' of dispatcher "
                                             f"'{d.cxx}'")
            elif not isinstance(t, SchemaType):
                self.err(d, d.type_ref.line, f"dispatcher '{d.cxx}' routes the constructors of a "
                                             f"type; '{d.type_ref.text}' is an interface")
            elif not t.constructors:
                self.err(d, d.type_ref.line, f"type '{d.type_ref.text}' of dispatcher '{d.cxx}' "
                                             "has no constructors")
            else:
                d.type_ref.target = t
                d.target = t

    # -- class tree -------------------------------------------------------
    def direct_bases(self, d):
        """Targets of the direct bases, defaults included."""
        if isinstance(d, core.CoreClass):
            return [core.CORE_CLASSES[b] for b in d.bases]
        if isinstance(d, SchemaType):
            if d.extends:
                bases = [r.target for r in d.extends]
            else:
                bases = [core.CORE_CLASSES[core.FAMILY_MODEL[d.prefix]]]
            return bases + [r.target for r in d.interfaces]
        if isinstance(d, Interface):
            return [r.target for r in d.extends]
        if isinstance(d, Combinator):
            if d.is_request:
                if d.bases:
                    return [r.target for r in d.bases]
                return [core.CORE_CLASSES[core.FAMILY_REQUEST[d.prefix]]]
            return [d.result.target] + [r.target for r in d.bases]
        raise TypeError(d)

    def ancestors(self, d):
        """Every class d derives from, directly or not (d itself excluded)."""
        cache = self._anc
        if id(d) in cache:
            result = cache[id(d)]
            if result is None:
                raise _Cycle(d)
            return result
        cache[id(d)] = None
        out = []
        seen = set()
        for b in self.direct_bases(d):
            for a in [b] + self.ancestors(b):
                if id(a) not in seen:
                    seen.add(id(a))
                    out.append(a)
        cache[id(d)] = out
        return out

    def is_model(self, d):
        return any(getattr(a, "cxx", None) == core.MODEL_ROOT for a in self.ancestors(d))

    def is_request(self, d):
        return any(getattr(a, "cxx", None) == core.REQUEST_ROOT for a in self.ancestors(d))

    def classify(self):
        self._anc = {}
        decls = list(self.types.values()) + list(self.interfaces.values()) + \
            self.constructors + self.requests
        for d in decls:
            try:
                self.ancestors(d)
            except _Cycle:
                self.err(d, d.line, f"'{d.name}' derives from itself")
                self._anc[id(d)] = []
        if self.errors:
            return
        for t in self.types.values():
            for r in t.extends + t.interfaces:
                b = r.target
                if isinstance(b, core.CoreClass) and b.role == "request" or \
                        not isinstance(b, core.CoreClass) and self.is_request(b):
                    self.err(t, r.line, f"'{r.text}' is a request base; type '{t.name}' is a model")
            if not self.is_model(t):
                self.err(t, t.line, f"type '{t.name}' is no model: its bases reach neither "
                                    "tl::core::RVLModel nor a model root")
            elif self.is_request(t):
                self.err(t, t.line, f"type '{t.name}' is both a model and a request")
        for i in self.interfaces.values():
            for r in i.extends:
                if isinstance(r.target, SchemaType):
                    self.err(i, r.line, f"interface '{i.name}' cannot extend the type "
                                        f"'{r.text}'")
            if self.is_model(i) and self.is_request(i):
                self.err(i, i.line, f"interface '{i.name}' is both a model and a request")
        for c in self.constructors:
            for r in c.bases:
                b = r.target
                if isinstance(b, SchemaType):
                    self.err(c, r.line, f"'{r.text}' is a type: a constructor belongs to one "
                                        "type (after '='); ':' lists interfaces")
                elif isinstance(b, core.CoreClass) and b.role != "interface" or \
                        self.is_request(b):
                    self.err(c, r.line, f"'{r.text}' cannot be a base of constructor "
                                        f"'{c.name}': ':' lists interfaces")
        for r in self.requests:
            for b in r.bases:
                if not self.is_request(b.target) and not (
                        isinstance(b.target, core.CoreClass) and
                        b.target.cxx == core.REQUEST_ROOT):
                    self.err(r, b.line, f"'{b.text}' is not a request base")

    # -- per-class checks -------------------------------------------------
    def check_types(self):
        for t in self.types.values():
            files = []
            for c in t.constructors:
                if c.file not in files:
                    files.append(c.file)
            if t.explicit and t.file not in files:
                files.insert(0, t.file)
            if not t.explicit:
                t.file = t.constructors[0].file
            for c in t.constructors:
                if c.prefix != t.prefix:
                    self.err(c, c.line, f"constructor '{c.name}' is in a 'prefix {c.prefix}' file "
                                        f"and its type '{t.name}' in a 'prefix {t.prefix}' one")
            if len(files) > 1 and not t.order:
                where = ", ".join(f.path for f in files)
                self.err(t, t.line if t.explicit else t.constructors[0].line,
                         f"the constructors of type '{t.name}' are spread over {where}: give their "
                         f"accessor order with 'type {t.name} order(...);'")
            if t.order:
                by_name = {c.name: c for c in t.constructors}
                seen = set()
                ordered = []
                for name, line in t.order:
                    if name in seen:
                        self.err(t, line, f"'{name}' is listed twice in order(...) of '{t.name}'")
                    elif name not in by_name:
                        self.err(t, line, f"order(...) of '{t.name}' names '{name}', which is not "
                                          f"a constructor of '{t.name}'")
                    else:
                        seen.add(name)
                        ordered.append(by_name[name])
                for c in t.constructors:
                    if c.name not in seen:
                        self.err(t, t.line, f"order(...) of '{t.name}' lacks its constructor "
                                            f"'{c.name}' ({c.where()})")
                if len(ordered) == len(t.constructors):
                    t.constructors = ordered
            accessors = {}
            for c in t.constructors:
                a = accessor_name(c.name)
                if a in accessors:
                    self.err(c, c.line, f"constructors '{c.name}' and '{accessors[a].name}' of "
                                        f"'{t.name}' have the same accessor '{a}'")
                accessors[a] = c

        for c in self.constructors + self.requests:
            names = {}
            for f in c.fields:
                if f.name in names:
                    self.err(c, f.line, f"duplicate field '{f.name}' in '{c.name}'")
                names[f.name] = f
                self.check_field_type(c, f.type, f.line, top=True)
            if c.is_request and c.answer is not None:
                self.check_answer(c, c.answer)
        for d in list(self.types.values()) + list(self.interfaces.values()):
            seen = set()
            for g in d.getters:
                if g.name in seen:
                    self.err(d, g.line, f"duplicate getter '{g.name}' in '{d.name}'")
                seen.add(g.name)
                self.check_field_type(d, g.type, g.line, top=True, getter=True)

    def check_object_ref(self, owner, texpr, line):
        t = texpr.ref.target
        if isinstance(t, core.CoreClass):
            if not texpr.ref.text.startswith("tl::"):
                self.err(owner, line, f"'{texpr.ref.text}' is a class of tl/core, not a schema "
                                      "type")
            elif t.role != "interface" or not t.has_create or \
                    not core_reaches(t, core.MODEL_ROOT):
                self.err(owner, line, f"a field's type is a schema type or a model interface of "
                                      f"tl/core with a factory, not the class '{texpr.ref.text}'")
            elif not self.accepted_set(t):
                self.err(owner, line, f"'{texpr.ref.text}' has no constructors to read")
            return
        if texpr.ref.text.startswith("tl::"):
            self.err(owner, line, f"'{texpr.ref.text}' names a schema type by its class: write "
                                  f"'{t.name}' or '<namespace>::{t.name}'")
            return
        if isinstance(t, Interface) and not self.is_model(t):
            self.err(owner, line, f"interface '{texpr.ref.text}' has no object operations "
                                  "(it does not reach tl::core::RVLModel) and cannot be a field "
                                  "type")
            return
        if isinstance(t, Interface) and self.is_request(t):
            self.err(owner, line, f"'{texpr.ref.text}' is a request interface; use 'request'")
            return
        if not self.accepted_set(t):
            self.err(owner, line, f"type '{texpr.ref.text}' has no constructors to read")

    def check_field_type(self, owner, texpr, line, top=False, getter=False):
        k = texpr.kind
        is_req = isinstance(owner, Combinator) and owner.is_request
        if k == "object":
            self.check_object_ref(owner, texpr, line)
        elif k == "any":
            if owner.prefix != "TL":
                self.err(owner, line, "'any' holds a tl::TLModel: it is not available in a "
                                      f"'prefix {owner.prefix}' file")
            elif not is_req and not getter:
                self.err(owner, line, "'any' is a request parameter kind: a model reads its "
                                      "fields, and no generic model factory exists")
            if not top:
                self.err(owner, line, "'any' stands only on its own, not inside vector<> or map<>")
        elif k == "request":
            if not top:
                self.err(owner, line, "'request' stands only on its own, not inside a "
                                      "vector<> or map<>")
        elif k == "vector":
            if not top:
                self.err(owner, line, "a vector<> or map<> cannot hold another vector<> or map<>")
                return
            self.check_field_type(owner, texpr.item, line)
        elif k == "map":
            if not top:
                self.err(owner, line, "a vector<> or map<> cannot hold another vector<> or map<>")
                return
            if texpr.key.kind not in KEY_KINDS:
                self.err(owner, line, f"map key '{texpr.key.text()}': a key is int32, int64 "
                                      "or string")
            self.check_field_type(owner, texpr.item, line)

    def check_answer(self, r, texpr):
        if texpr.kind == "object":
            t = texpr.ref.target
            if isinstance(t, core.CoreClass):
                if not self.is_model(t) and t.role != "interface":
                    self.err(r, texpr.line, f"answer '{texpr.ref.text}' is not a model class")
                return
            if isinstance(t, Interface) and self.is_request(t):
                self.err(r, texpr.line, f"answer '{texpr.ref.text}' is a request interface")
            return
        if texpr.kind in ("any", "request"):
            self.err(r, texpr.line, f"'{texpr.kind}' cannot be an answer; write '=> ?' for an "
                                    "answer of no fixed type")
            return
        self.check_field_type(r, texpr, texpr.line, top=True, getter=True)

    # -- accepted sets, getters and members ------------------------------
    def accepted_set(self, x):
        """The concrete model constructors deriving from x (requests never)."""
        return [c for c in self.constructors if x is c.result.target or
                any(a is x for a in self.ancestors(c))]

    # What the root classes make of a constructor or request, most specific first.
    ROOT_KINDS = (
        ("tl::TLModel", "model"),
        ("tl::MTRequest", "transport request"),
        ("tl::core::RVLRequest", "request"),
        ("tl::TLObject", "object"),  # a TLObject model that is no TLModel
        ("tl::RVLError", "error"),
        ("tl::MTModel", "transport"),
        ("tl::core::RVLModel", "model only"),  # no TLObject: read by its own type alone
    )

    def root_kind(self, c):
        """The kind of a constructor or request by the root classes it derives from."""
        roots = {getattr(a, "cxx", None) for a in self.ancestors(c)}
        for root, kind in self.ROOT_KINDS:
            if root in roots:
                return kind
        raise AssertionError(c.cxx)

    def getters_of(self, d):
        """Getters that d must implement or inherits: name -> Getter."""
        out = OrderedDict()
        for a in [d] + self.ancestors(d):
            for g in getattr(a, "getters", ()):
                if isinstance(a, Combinator):
                    continue
                prev = out.get(g.name)
                if prev is None:
                    out[g.name] = g
                elif prev.type.canonical() != g.type.canonical():
                    raise _GetterClash(prev, g)
        return out

    def check_members(self):
        reserved = core.CORE_METHODS | core.GENERATED_MEMBERS
        for d in list(self.types.values()) + list(self.interfaces.values()):
            for g in d.getters:
                if g.name in core.CXX_KEYWORDS or g.name in core.MACRO_NAMES:
                    self.err(d, g.line, f"getter '{g.name}' collides with a C++ keyword or "
                                        "macro")
                elif g.name in reserved or g.name.startswith("as") and g.name[2:3].isupper():
                    self.err(d, g.line, f"getter '{g.name}' collides with a generated method")
            try:
                self.getters_of(d)
            except _GetterClash as e:
                self.err(d, d.line, f"'{d.name}' inherits getter '{e.a.name}' twice with "
                                    f"different types ({e.a.owner.name}: {e.a.type.text()}, "
                                    f"{e.b.owner.name}: {e.b.type.text()})")
        for c in self.constructors + self.requests:
            try:
                getters = self.getters_of(c)
            except _GetterClash as e:
                self.err(c, c.line, f"'{c.name}' inherits getter '{e.a.name}' twice with "
                                    f"different types ({e.a.owner.name}: {e.a.type.text()}, "
                                    f"{e.b.owner.name}: {e.b.type.text()})")
                continue
            fields = {f.name: f for f in c.fields}
            mapped = {}
            for m in c.mappings:
                if m.getter not in getters:
                    self.err(c, m.line, f"'@{m.getter}={m.field}': '{c.name}' has no getter "
                                        f"'{m.getter}'")
                elif m.field not in fields:
                    self.err(c, m.line, f"'@{m.getter}={m.field}': '{c.name}' has no field "
                                        f"'{m.field}'")
                elif m.getter in mapped:
                    self.err(c, m.line, f"getter '{m.getter}' is mapped twice")
                else:
                    mapped[m.getter] = fields[m.field]
            impl = OrderedDict()
            for name, g in getters.items():
                f = mapped.get(name) or fields.get(name)
                if f is None:
                    self.err(c, c.line, f"'{c.name}' has no field for the getter '{name}' of "
                                        f"'{g.owner.name}' (add a field {name}:{g.type.text()} or "
                                        f"'@{name}=<field>')")
                    continue
                if f.type.canonical() != g.type.canonical():
                    self.err(c, f.line, f"field '{f.name}' of '{c.name}' is "
                                        f"{f.type.text()}, but the getter '{name}' of "
                                        f"'{g.owner.name}' returns {g.type.text()}")
                    continue
                impl[name] = (g, f)
            c.getter_impl = impl

    def hoist(self):
        for t in self.types.values():
            t.hoisted = []
            if t.nohoist or len(t.constructors) < 2 and not t.hoist:
                continue
            first = t.constructors[0]
            for f in first.fields:
                if all(any(g.name == f.name and g.type.canonical() == f.type.canonical()
                           for g in c.fields) for c in t.constructors[1:]):
                    t.hoisted.append(f)

    def name_members(self):
        """The C++ data member of every field: the field's name, or name + "_" where
        the name is a member function of the class or its bases, a keyword or a macro."""
        base = core.CORE_METHODS | core.GENERATED_MEMBERS
        bad = core.CXX_KEYWORDS | core.MACRO_NAMES
        for t in self.types.values():
            funcs = set(base)
            for d in [t] + list(t.constructors):
                funcs |= set(self.getters_of(d))
                for a in self.ancestors(d):
                    if isinstance(a, SchemaType):
                        funcs |= {accessor_name(c.name) for c in a.constructors}
            funcs |= {accessor_name(c.name) for c in t.constructors}
            for c in t.constructors:
                for f in c.fields:
                    f.member = f.name + "_" if f.name in funcs or f.name in bad else f.name
            for f in t.hoisted:
                f.member = f.name + "_" if f.name in funcs or f.name in bad else f.name
        for c in self.constructors:
            t = c.result.target
            if not isinstance(t, core.CoreClass):
                continue
            funcs = set(base) | set(self.getters_of(c))
            funcs |= {accessor_name(x.name) for x in self.constructors_of(t)}
            for f in c.fields:
                f.member = f.name + "_" if f.name in funcs or f.name in bad else f.name
        for r in self.requests:
            funcs = set(base) | set(self.getters_of(r))
            for f in r.fields:
                f.member = f.name + "_" if f.name in funcs or f.name in bad else f.name
        # Hoisted fields share one member; a constructor's own copy of a hoisted
        # field takes the same member name.
        for t in self.types.values():
            names = {f.name: f.member for f in t.hoisted}
            for c in t.constructors:
                for f in c.fields:
                    if f.name in names:
                        f.member = names[f.name]

    # -- files ------------------------------------------------------------
    def home_file(self, d):
        """The schema file whose header declares d."""
        if isinstance(d, core.CoreClass):
            return None
        return d.file

    def plan_files(self):
        """Per file: its declarations and the files whose headers it needs first."""
        self.file_types = OrderedDict((f.path, []) for f in self.files)
        for t in self.types.values():
            self.file_types[t.file.path].append(t)
        self.hard_deps = OrderedDict()
        for f in self.files:
            deps = []

            def need(target):
                home = self.home_file(target)
                if home is not None and home is not f and home not in deps:
                    deps.append(home)

            for d in f.decls:
                if isinstance(d, (SchemaType, Interface)):
                    for b in self.direct_bases(d):
                        need(b)
                elif isinstance(d, Combinator):
                    for b in self.direct_bases(d):
                        need(b)
            self.hard_deps[f.path] = deps
        # A header that includes itself through its bases cannot compile.
        state = {}

        def visit(f, stack):
            if state.get(f.path) == 2:
                return
            if state.get(f.path) == 1:
                cycle = stack[stack.index(f):] + [f]
                self.err(f, 1, "the files' classes derive from each other in a cycle: " +
                         " -> ".join(x.path for x in cycle))
                return
            state[f.path] = 1
            for d in self.hard_deps[f.path]:
                visit(d, stack + [f])
            state[f.path] = 2

        for f in self.files:
            visit(f, [])


def core_reaches(cc, root):
    """Whether the tl/core class cc is root or derives from it."""
    if cc.cxx == root:
        return True
    return any(core_reaches(core.CORE_CLASSES[b], root) for b in cc.bases)


class _Cycle(Exception):
    pass


class _GetterClash(Exception):
    def __init__(self, a, b):
        super().__init__()
        self.a = a
        self.b = b


def find_schema_files(root):
    """Every .tl file below root, as (absolute path, relative path without .tl), sorted."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(".tl"):
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)[:-3].replace(os.sep, "/")
                found.append((full, rel))
    return found


def load_model(sources):
    """sources: list of (display path, relative name, text, emit).

    Returns the checked Model; raises SchemaErrors."""
    files = []
    errors = []
    for path, rel, text, emit in sources:
        f, errs = parse_file(path, rel, text)
        f.emit = emit
        files.append(f)
        errors.extend(errs)
    if errors:
        raise SchemaErrors(errors)
    return Model(files).build()
