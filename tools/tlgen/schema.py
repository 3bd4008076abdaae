"""Schema files: tokenizer, parser and the declarations they hold.

A schema file holds one namespace. Its declarations are abstract types,
interfaces, constructors and requests; tl/schema/README.md describes the
syntax. Every problem is reported as a SchemaError with the file and line it
belongs to.
"""

import re
from dataclasses import dataclass, field as dc_field
from typing import List, Optional, Tuple


class SchemaError(Exception):
    """One problem in the schema, printed as "file:line: reason"."""

    def __init__(self, path, line, reason):
        super().__init__(f"{path}:{line}: {reason}")
        self.path = path
        self.line = line
        self.reason = reason


class SchemaErrors(Exception):
    """Every problem found in one pass, in file and line order."""

    def __init__(self, errors):
        self.errors = sorted(errors, key=lambda e: (e.path, e.line, e.reason))
        super().__init__("\n".join(str(e) for e in self.errors))


# ---------------------------------------------------------------------------
# Declarations


VALUE_KINDS = ("int32", "int64", "double", "Bool", "string", "int128", "int256")
KEY_KINDS = ("int32", "int64", "string")


@dataclass
class Ref:
    """A name as written in the schema, resolved by the model."""
    text: str
    line: int
    target: object = None  # SchemaType, Interface or core.CoreClass


@dataclass
class TypeExpr:
    """The type of a field, getter or answer."""
    kind: str  # one of VALUE_KINDS, "object", "vector", "map", "any", "request"
    line: int
    ref: Optional[Ref] = None  # object
    item: Optional["TypeExpr"] = None  # vector item, map value
    key: Optional["TypeExpr"] = None  # map key

    def is_value(self):
        return self.kind in VALUE_KINDS

    def canonical(self):
        """A text that is equal for equal types (after resolution)."""
        if self.kind == "object":
            target = self.ref.target
            return "object:" + (target.cxx if target is not None else self.ref.text)
        if self.kind == "vector":
            return f"vector<{self.item.canonical()}>"
        if self.kind == "map":
            return f"map<{self.key.canonical()},{self.item.canonical()}>"
        return self.kind

    def text(self):
        """The type as the schema writes it."""
        if self.kind == "object":
            return self.ref.text
        if self.kind == "vector":
            return f"vector<{self.item.text()}>"
        if self.kind == "map":
            return f"map<{self.key.text()}, {self.item.text()}>"
        return self.kind


@dataclass
class Field:
    name: str
    type: TypeExpr
    secret: bool
    line: int
    member: str = ""  # the C++ data member, set by the model


@dataclass
class Getter:
    name: str
    type: TypeExpr
    line: int
    owner: object = None


@dataclass
class Mapping:
    getter: str
    field: str
    line: int


@dataclass
class Decl:
    name: str
    file: "SchemaFile"
    line: int

    @property
    def namespace(self):
        return self.file.namespace

    @property
    def prefix(self):
        return self.file.prefix

    def where(self):
        return f"{self.file.path}:{self.line}"


@dataclass
class SchemaType(Decl):
    """An abstract type: `type Name ...;` or named by a constructor's `= Name`."""
    explicit: bool = False
    nohoist: bool = False
    # Hoist the fields even of a single constructor into the abstract type.
    hoist: bool = False
    extends: List[Ref] = dc_field(default_factory=list)
    interfaces: List[Ref] = dc_field(default_factory=list)
    order: List[Tuple[str, int]] = dc_field(default_factory=list)
    getters: List[Getter] = dc_field(default_factory=list)
    # Set by the model.
    constructors: list = dc_field(default_factory=list)
    hoisted: list = dc_field(default_factory=list)
    cxx: str = ""
    cls: str = ""

    kind = "type"


@dataclass
class Interface(Decl):
    """`interface Name [extends(...)] [{ getters }];`"""
    extends: List[Ref] = dc_field(default_factory=list)
    getters: List[Getter] = dc_field(default_factory=list)
    cxx: str = ""
    cls: str = ""

    kind = "interface"


@dataclass
class Combinator(Decl):
    """A constructor (`= Type`) or a request (`=> Answer`)."""
    id: int = 0
    id_line: int = 0
    fields: List[Field] = dc_field(default_factory=list)
    result: Optional[Ref] = None  # constructor: its abstract type
    answer: Optional[TypeExpr] = None  # request: None for `?`
    is_request: bool = False
    bases: List[Ref] = dc_field(default_factory=list)
    mappings: List[Mapping] = dc_field(default_factory=list)
    cxx: str = ""
    cls: str = ""

    @property
    def kind(self):
        return "request" if self.is_request else "constructor"


@dataclass
class Dispatcher(Decl):
    """`dispatcher ns::ClassName = Type log(category);`: an interface with one pure
    handler per constructor of Type and a process() that routes by typeId."""
    type_ref: Optional[Ref] = None
    category: str = ""
    cxx: str = ""  # the qualified class name, without the leading "::"
    target: object = None  # the SchemaType, set by the model

    kind = "dispatcher"

    @property
    def cls(self):
        return self.cxx.rsplit("::", 1)[1]

    @property
    def cxx_namespace(self):
        return tuple(self.cxx.split("::")[:-1])


@dataclass
class SchemaFile:
    path: str  # as reported in messages, e.g. tl/schema/root/dates.tl
    rel: str  # below the schema root, without ".tl", e.g. root/dates
    namespace: Tuple[str, ...] = ("tl",)
    prefix: str = "TL"
    decls: list = dc_field(default_factory=list)
    emit: bool = True


# ---------------------------------------------------------------------------
# Tokenizer


_TOKEN = re.compile(
    r"""
    (?P<space>[ \t\r]+)
  | (?P<newline>\n)
  | (?P<comment>//[^\n]*)
  | (?P<id>\#[0-9A-Za-z_]*)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)
  | (?P<punct>=>|[=:;(){}<>,@?])
    """,
    re.VERBOSE,
)


@dataclass
class Token:
    kind: str  # "name", "id", "punct", "end"
    text: str
    line: int


def tokenize(path, text):
    tokens = []
    line = 1
    pos = 0
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if m is None:
            raise SchemaError(path, line, f"unexpected character {text[pos]!r}")
        kind = m.lastgroup
        if kind == "newline":
            line += 1
        elif kind in ("name", "id", "punct"):
            tokens.append(Token(kind, m.group(), line))
        pos = m.end()
    tokens.append(Token("end", "", line))
    return tokens


# ---------------------------------------------------------------------------
# Parser

_LOWER_NAME = re.compile(r"^[a-z][A-Za-z0-9]*$")
_UPPER_NAME = re.compile(r"^[A-Z][A-Za-z0-9]*$")
# Constructors and requests: lower-case first letter, or an opening acronym of
# two or more capitals (APNSTopicBeta).
_COMB_NAME = re.compile(r"^(?:[a-z]|[A-Z][A-Z0-9]*[A-Z])[A-Za-z0-9]*$")
_NS_PART = re.compile(r"^[a-z][A-Za-z0-9]*$")
_REF = re.compile(r"^(?:[a-z][A-Za-z0-9]*::)*[A-Z][A-Za-z0-9]*$")
_DISPATCHER = re.compile(r"^[a-z][a-z0-9]*(?:::[a-z][a-z0-9]*)*::[A-Z][A-Za-z0-9]*$")
_CATEGORY = re.compile(r"^[a-z][a-z0-9]*(?:::[a-z][a-z0-9]*)*$")
_CXX_REF = re.compile(r"^tl::(?:[A-Za-z][A-Za-z0-9]*::)*[A-Z][A-Za-z0-9_]*$")
PREFIXES = ("TL", "MT", "RVL")


class _Parser:
    def __init__(self, sfile, tokens):
        self.f = sfile
        self.toks = tokens
        self.i = 0

    # token helpers
    def peek(self, k=0):
        return self.toks[min(self.i + k, len(self.toks) - 1)]

    def next(self):
        t = self.toks[self.i]
        if t.kind != "end":
            self.i += 1
        return t

    def error(self, tok, reason):
        return SchemaError(self.f.path, tok.line, reason)

    def describe(self, tok):
        return "end of file" if tok.kind == "end" else f"'{tok.text}'"

    def expect(self, text, what=None):
        t = self.next()
        if t.text != text or t.kind not in ("punct", "name"):
            raise self.error(t, f"expected '{text}'{' ' + what if what else ''}, "
                                f"found {self.describe(t)}")
        return t

    def is_punct(self, text, k=0):
        t = self.peek(k)
        return t.kind == "punct" and t.text == text

    # file
    def parse(self):
        self.parse_header()
        errors = []
        while self.peek().kind != "end":
            start = self.i
            try:
                self.parse_decl()
            except SchemaError as e:
                errors.append(e)
                self.skip_statement(start)
        return errors

    def skip_statement(self, start):
        # Continue after the next ';' so that one bad line reports once.
        self.i = max(self.i, start + 1)
        while self.peek().kind != "end":
            t = self.next()
            if t.kind == "punct" and t.text == ";":
                return

    def parse_header(self):
        t = self.next()
        if t.text != "namespace" or t.kind != "name":
            raise self.error(t, "a schema file starts with 'namespace tl' or "
                                "'namespace tl::<name>'")
        ns = self.next()
        if ns.kind != "name" or ns.line != t.line:
            raise self.error(t, "expected a namespace name after 'namespace'")
        parts = ns.text.split("::")
        if parts[0] != "tl" or not all(_NS_PART.match(p) for p in parts[1:]) \
                or "tl" in parts[1:]:
            raise self.error(ns, f"bad namespace '{ns.text}': expected 'tl' or "
                                 "'tl::<lower-case name>[::...]'")
        self.f.namespace = tuple(parts)
        if self.peek().line == t.line and self.peek().kind != "end":
            raise self.error(self.peek(), f"unexpected {self.describe(self.peek())} "
                                          "after the namespace")
        if self.peek().kind == "name" and self.peek().text == "prefix":
            p = self.next()
            v = self.next()
            if v.line != p.line or v.text not in PREFIXES:
                raise self.error(p, "expected 'prefix TL', 'prefix MT' or 'prefix RVL'")
            self.f.prefix = v.text
            if self.peek().line == p.line and self.peek().kind != "end":
                raise self.error(self.peek(), f"unexpected {self.describe(self.peek())} "
                                              "after the prefix")

    def parse_decl(self):
        t = self.peek()
        if t.kind == "name" and t.text in ("namespace", "prefix"):
            raise self.error(t, f"'{t.text}' may only stand at the top of the file")
        if t.kind == "name" and t.text == "type":
            self.parse_type()
        elif t.kind == "name" and t.text == "interface":
            self.parse_interface()
        elif t.kind == "name" and t.text == "dispatcher":
            self.parse_dispatcher()
        elif t.kind == "name" and self.peek(1).kind == "id":
            self.parse_combinator()
        elif t.kind == "name":
            raise self.error(t, f"expected 'type', 'interface', 'dispatcher' or a declaration "
                                f"'name#<id> ...;', found '{t.text}'")
        else:
            raise self.error(t, f"unexpected {self.describe(t)}")

    def end_statement(self, start):
        t = self.peek()
        if t.kind == "punct" and t.text == ";":
            self.next()
            return
        if t.kind == "end":
            raise self.error(start, "missing ';' at the end of the declaration")
        raise self.error(t, f"unexpected {self.describe(t)}"
                            + (f" (missing ';' after the declaration of line {start.line}?)"
                               if t.line != start.line else ""))

    def parse_upper_name(self, what):
        t = self.next()
        if t.kind != "name" or not _UPPER_NAME.match(t.text):
            raise self.error(t, f"expected the {what} name (upper-case first letter, "
                                f"letters and digits), found {self.describe(t)}")
        return t

    def parse_ref(self):
        t = self.next()
        if t.kind != "name":
            raise self.error(t, f"expected a type name, found {self.describe(t)}")
        if t.text.startswith("tl::"):
            if not _CXX_REF.match(t.text):
                raise self.error(t, f"malformed class name '{t.text}'")
        elif not _REF.match(t.text):
            raise self.error(t, f"malformed type name '{t.text}': expected Name or "
                                "ns::Name (upper-case first letter)")
        return Ref(t.text, t.line)

    def parse_ref_list(self, stop):
        refs = []
        while True:
            t = self.peek()
            if t.kind == "name" and t.text not in ("nohoist", "hoist", "extends", "order"):
                refs.append(self.parse_ref())
            else:
                break
            if stop(self.peek()):
                break
        return refs

    def parse_paren_refs(self, keyword):
        self.expect("(", f"after '{keyword}'")
        refs = []
        while not self.is_punct(")"):
            if self.peek().kind == "end":
                raise self.error(self.peek(), f"missing ')' after '{keyword}('")
            refs.append(self.parse_ref())
        close = self.next()
        if not refs:
            raise self.error(close, f"'{keyword}()' names nothing")
        return refs

    def parse_getters(self):
        open_tok = self.expect("{")
        getters = []
        while not self.is_punct("}"):
            t = self.next()
            if t.kind == "end":
                raise self.error(open_tok, "missing '}'")
            if t.kind != "name" or not _LOWER_NAME.match(t.text):
                raise self.error(t, f"expected a getter 'name:type', found {self.describe(t)}")
            self.expect(":", f"after getter '{t.text}'")
            getters.append(Getter(t.text, self.parse_type_expr(), t.line))
        self.next()
        return getters

    def parse_type(self):
        kw = self.next()
        name = self.parse_upper_name("type")
        decl = SchemaType(name.text, self.f, kw.line, explicit=True)
        seen = set()
        while True:
            t = self.peek()
            if t.kind == "name" and t.text in ("nohoist", "hoist", "extends", "order"):
                if t.text in seen:
                    raise self.error(t, f"option '{t.text}' given twice")
                seen.add(t.text)
                self.next()
                if t.text == "nohoist":
                    decl.nohoist = True
                elif t.text == "hoist":
                    decl.hoist = True
                elif t.text == "extends":
                    decl.extends = self.parse_paren_refs("extends")
                else:
                    self.expect("(", "after 'order'")
                    while not self.is_punct(")"):
                        c = self.next()
                        if c.kind != "name" or not _LOWER_NAME.match(c.text):
                            raise self.error(c, f"expected a constructor name in 'order(...)', "
                                                f"found {self.describe(c)}")
                        decl.order.append((c.text, c.line))
                    close = self.next()
                    if not decl.order:
                        raise self.error(close, "'order()' names nothing")
            else:
                break
        if decl.hoist and decl.nohoist:
            raise self.error(kw, f"type '{name.text}' takes 'hoist' or 'nohoist', not both")
        if self.is_punct(":"):
            colon = self.next()
            while self.peek().kind == "name":
                decl.interfaces.append(self.parse_ref())
            if not decl.interfaces:
                raise self.error(colon, "expected interface names after ':'")
        if self.is_punct("{"):
            decl.getters = self.parse_getters()
        self.end_statement(kw)
        self.f.decls.append(decl)

    def parse_interface(self):
        kw = self.next()
        name = self.parse_upper_name("interface")
        decl = Interface(name.text, self.f, kw.line)
        if self.peek().kind == "name" and self.peek().text == "extends":
            self.next()
            decl.extends = self.parse_paren_refs("extends")
        if self.is_punct("{"):
            decl.getters = self.parse_getters()
        self.end_statement(kw)
        self.f.decls.append(decl)

    def parse_dispatcher(self):
        kw = self.next()
        name = self.next()
        if name.kind != "name" or not _DISPATCHER.match(name.text) or \
                name.text.startswith("tl::"):
            raise self.error(name, f"expected the dispatcher's class 'ns::Name' (a namespace "
                                   f"other than tl), found {self.describe(name)}")
        self.expect("=", "after the dispatcher's class")
        ref = self.parse_ref()
        t = self.next()
        if t.kind != "name" or t.text != "log":
            raise self.error(t, f"expected 'log(<category>)' after the dispatcher's type, "
                                f"found {self.describe(t)}")
        self.expect("(", "after 'log'")
        cat = self.next()
        if cat.kind != "name" or not _CATEGORY.match(cat.text):
            raise self.error(cat, f"expected a log category (lower-case words joined by '::'), "
                                  f"found {self.describe(cat)}")
        self.expect(")", "after the log category")
        decl = Dispatcher(name.text.rsplit("::", 1)[1], self.f, kw.line, type_ref=ref,
                          category=cat.text, cxx=name.text)
        self.end_statement(kw)
        self.f.decls.append(decl)

    def parse_type_expr(self):
        t = self.next()
        if t.kind != "name":
            raise self.error(t, f"expected a type, found {self.describe(t)}")
        if t.text in VALUE_KINDS or t.text in ("any", "request"):
            return TypeExpr(t.text, t.line)
        if t.text == "vector":
            self.expect("<", "after 'vector'")
            item = self.parse_type_expr()
            self.expect(">", "to close 'vector<'")
            return TypeExpr("vector", t.line, item=item)
        if t.text == "map":
            self.expect("<", "after 'map'")
            key = self.parse_type_expr()
            self.expect(",", "between the key and the value type of a map")
            value = self.parse_type_expr()
            self.expect(">", "to close 'map<'")
            return TypeExpr("map", t.line, key=key, item=value)
        if t.text in ("bool", "int", "long", "bytes", "Vector", "Map"):
            raise self.error(t, f"unknown field type '{t.text}' (field types: int32, int64, "
                                "double, Bool, string, int128, int256, vector<...>, map<...>, "
                                "any, request or a type name)")
        self.i -= 1
        ref = self.parse_ref()
        # A tl::... class is checked by the model: only a model interface of
        # tl/core with a factory of its own (tl::TLError) can be a field type.
        return TypeExpr("object", t.line, ref=ref)

    def parse_combinator(self):
        name = self.next()
        idtok = self.next()
        if not _COMB_NAME.match(name.text):
            raise self.error(name, f"malformed name '{name.text}': constructors and requests "
                                   "start with a lower-case letter or an acronym in capitals "
                                   "(letters and digits)")
        if not re.match(r"^#[0-9a-fA-F]{8}$", idtok.text):
            raise self.error(idtok, f"malformed id '{idtok.text}': expected '#' and "
                                    "8 hexadecimal digits")
        decl = Combinator(name.text, self.f, name.line, id=int(idtok.text[1:], 16),
                          id_line=idtok.line)
        while True:
            t = self.peek()
            if t.kind == "punct" and t.text in ("=", "=>"):
                break
            if t.kind != "name":
                raise self.error(t, f"expected a field 'name:type' or '= Type' / '=> Answer', "
                                    f"found {self.describe(t)}")
            if not _LOWER_NAME.match(t.text):
                raise self.error(t, f"malformed field name '{t.text}': lower-case first "
                                    "letter, letters and digits")
            self.next()
            self.expect(":", f"after field '{t.text}'")
            ftype = self.parse_type_expr()
            secret = False
            if self.is_punct("@") and self.peek(1).text == "secret":
                self.next()
                self.next()
                secret = True
            decl.fields.append(Field(t.text, ftype, secret, t.line))
        arrow = self.next()
        if arrow.text == "=":
            # A schema type, or a tl/core interface with a factory of its own
            # (checked by the model).
            decl.result = self.parse_ref()
        else:
            decl.is_request = True
            if self.is_punct("?"):
                self.next()
                decl.answer = None
            else:
                decl.answer = self.parse_answer()
        if self.is_punct(":"):
            colon = self.next()
            while self.peek().kind == "name":
                decl.bases.append(self.parse_ref())
            if not decl.bases:
                raise self.error(colon, "expected base names after ':'")
        while self.is_punct("@"):
            at = self.next()
            g = self.next()
            if g.kind != "name" or not _LOWER_NAME.match(g.text):
                raise self.error(at, "expected '@getter=field'")
            self.expect("=", f"after '@{g.text}'")
            fl = self.next()
            if fl.kind != "name" or not _LOWER_NAME.match(fl.text):
                raise self.error(fl, f"expected a field name after '@{g.text}='")
            decl.mappings.append(Mapping(g.text, fl.text, at.line))
        self.end_statement(name)
        self.f.decls.append(decl)

    def parse_answer(self):
        t = self.peek()
        if t.kind == "name" and t.text.startswith("tl::"):
            ref = self.parse_ref()
            return TypeExpr("object", t.line, ref=ref)
        return self.parse_type_expr()


def parse_file(path, rel, text):
    """Parses one schema file. Returns (SchemaFile, [SchemaError])."""
    sfile = SchemaFile(path, rel)
    try:
        tokens = tokenize(path, text)
        parser = _Parser(sfile, tokens)
        errors = parser.parse()
    except SchemaError as e:
        errors = [e]
    return sfile, errors
