"""Parser, model and build-time checks of tools/tlgen."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("BRIVOLA_SOURCE_DIR",
                            os.path.abspath(os.path.join(HERE, "..", "..", "..")))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "tlgen"))

import model  # noqa: E402
import tlgen  # noqa: E402
from schema import SchemaErrors  # noqa: E402

ROOT = "namespace tl\n"


def read(path):
    with open(path, encoding="utf-8") as fh:
        return fh.read()


def load(*texts):
    """Loads schema texts as files a.tl, b.tl, ... (namespace line included)."""
    sources = []
    for i, text in enumerate(texts):
        name = chr(ord("a") + i)
        sources.append((f"{name}.tl", name, text, True))
    return model.load_model(sources)


def errors_of(*texts):
    try:
        load(*texts)
    except SchemaErrors as e:
        return [str(x) for x in e.errors]
    return []


class ParseTest(unittest.TestCase):
    SCHEMA = ROOT + """
// comment
interface NonEmpty { stamp:int64 };
interface Marker;
type Thing nohoist : Marker;
type Base extends(tl::core::RVLModel);
thing#00000011 stamp:int64 name:string = Thing : NonEmpty;
thingEmpty#00000012 = Thing;
base#00000013 a:int32
    b:double c:Bool d:vector<int32> e:vector<Base> f:map<string, string>
    g:map<int64, Base> h:Thing = Base;
signIn#00000014 email:string password:string@secret => vector<Thing> : AuthorizationRequest;
wrap#00000015 q:request x:any => ? : OrganizationRequest UnauthorizedRequest;
"""

    def test_declarations(self):
        m = load(self.SCHEMA)
        thing = m.types[(("tl",), "Thing")]
        self.assertEqual([c.cls for c in thing.constructors], ["TL_thing", "TL_thingEmpty"])
        self.assertTrue(thing.nohoist)
        self.assertEqual(thing.cxx, "tl::TLThing")
        base = m.types[(("tl",), "Base")]
        self.assertEqual([a.cxx for a in m.direct_bases(base)], ["tl::core::RVLModel"])
        b = base.constructors[0]
        self.assertEqual([f.type.canonical() for f in b.fields],
                         ["int32", "double", "Bool", "vector<int32>", "vector<object:tl::TLBase>",
                          "map<string,string>", "map<int64,object:tl::TLBase>",
                          "object:tl::TLThing"])
        sign_in = m.requests[0]
        self.assertEqual(sign_in.cls, "TLPSignIn")
        self.assertEqual([(f.name, f.secret) for f in sign_in.fields],
                         [("email", False), ("password", True)])
        self.assertEqual(sign_in.answer.canonical(), "vector<object:tl::TLThing>")
        self.assertEqual([r.target.cxx for r in sign_in.bases], ["tl::TLAuthorizationRequest"])
        wrap = m.requests[1]
        self.assertIsNone(wrap.answer)
        self.assertEqual([r.target.cxx for r in wrap.bases],
                         ["tl::TLOrganizationRequest", "tl::TLUnauthorizedRequest"])
        self.assertEqual(b.fields[0].line, 10)
        self.assertEqual(b.fields[1].line, 11)

    def test_names(self):
        m = load("namespace tl::calls::conference\nprefix MT\n"
                 "pong#00000021 msgId:int64 = Pong;\nping#00000022 id:int64 => Pong;\n")
        c, r = m.constructors[0], m.requests[0]
        self.assertEqual(c.cxx, "tl::calls::conference::MT_pong")
        self.assertEqual(c.result.target.cxx, "tl::calls::conference::MTPong")
        self.assertEqual(r.cxx, "tl::calls::conference::MTPPing")
        self.assertEqual([b.cxx for b in m.direct_bases(r)], ["tl::MTRequest"])
        self.assertEqual([b.cxx for b in m.direct_bases(c.result.target)], ["tl::MTModel"])
        self.assertEqual(model.accessor_name("dateTimeEmpty"), "asDateTimeEmpty")

    def test_acronym_constructors(self):
        m = load("namespace tl::push\nAPNSTopicBeta#00000061 = APNSTopic;\n"
                 "APNSPing#00000062 => ?;\n")
        c, r = m.constructors[0], m.requests[0]
        self.assertEqual(c.cxx, "tl::push::TL_APNSTopicBeta")
        self.assertEqual(model.accessor_name(c.name), "asAPNSTopicBeta")
        self.assertEqual(r.cxx, "tl::push::TLPAPNSPing")

    def test_core_model_interface_as_field(self):
        m = load(ROOT + "type Oops extends(tl::TLError);\noops#00000071 = Oops;\n"
                        "echo#00000072 error:tl::TLError => ?;\n"
                        "held#00000073 error:tl::RVLError = Held;\n")
        echo = m.requests[0]
        self.assertEqual(echo.fields[0].type.canonical(), "object:tl::TLError")
        self.assertEqual([c.name for c in m.accepted_set(echo.fields[0].type.ref.target)],
                         ["oops"])

    def test_resolution_own_namespace_then_root(self):
        m = load(ROOT + "time#00000031 h:int32 = Time;\n",
                 "namespace tl::calls\ntime#00000032 h:int32 = Time;\n"
                 "call#00000033 at:Time root:calls::Time = Call;\n",
                 "namespace tl::other\nuse#00000034 t:Time c:calls::Time = Use;\n")
        call = next(c for c in m.constructors if c.name == "call")
        self.assertEqual([f.type.ref.target.cxx for f in call.fields],
                         ["tl::calls::TLTime", "tl::calls::TLTime"])
        use = next(c for c in m.constructors if c.name == "use")
        self.assertEqual([f.type.ref.target.cxx for f in use.fields],
                         ["tl::TLTime", "tl::calls::TLTime"])

    def test_hoisting(self):
        m = load(ROOT + """
a#00000041 seq:int32 x:string org:int32 = Upd;
b#00000042 org:int32 y:Bool seq:int32 = Upd;
c#00000043 org:int64 seq:int32 = Upd;
type Kept nohoist;
k1#00000044 n:int32 = Kept;
k2#00000045 n:int32 = Kept;
one#00000046 n:int32 = One;
""")
        self.assertEqual([f.name for f in m.types[(("tl",), "Upd")].hoisted], ["seq"])
        self.assertEqual(m.types[(("tl",), "Kept")].hoisted, [])
        self.assertEqual(m.types[(("tl",), "One")].hoisted, [])

    def test_member_names(self):
        m = load(ROOT + """
interface HasId { id:int32 };
u#00000051 id:int32 text:string = User : HasId;
v#00000052 id:int32 class:int32 signals:Bool isRequest:Bool write:int32 = User;
w#00000053 id:int32 = Other;
""")
        u, v, w = m.constructors
        self.assertEqual([f.member for f in u.fields], ["id_", "text"])
        # One rule per type: v does not implement HasId but shares its type with u.
        self.assertEqual([f.member for f in v.fields],
                         ["id_", "class_", "signals_", "isRequest_", "write_"])
        self.assertEqual([f.member for f in w.fields], ["id"])

    def test_getters_and_mappings(self):
        m = load(ROOT + """
interface ConvRequest extends(OrganizationRequest) { conversationPeer:Peer };
peer#00000061 id:int32 = Peer;
get#00000062 offset:int32 peer:Peer => ? : ConvRequest @conversationPeer=peer;
""")
        r = m.requests[0]
        self.assertEqual(list(r.getter_impl), ["conversationPeer"])
        self.assertEqual(r.getter_impl["conversationPeer"][1].name, "peer")
        iface = m.interfaces[(("tl",), "ConvRequest")]
        self.assertTrue(m.is_request(iface))
        self.assertEqual(m.accepted_set(iface), [])

    def test_accepted_sets(self):
        m = load(ROOT + """
interface NonEmptyDate { timestamp:int64 };
date#00000071 timestamp:int64 = Date : NonEmptyDate;
dateEmpty#00000072 = Date;
type RealDate : NonEmptyDate;
realDate#00000073 timestamp:int64 = RealDate;
""")
        iface = m.interfaces[(("tl",), "NonEmptyDate")]
        self.assertEqual([c.name for c in m.accepted_set(iface)], ["date", "realDate"])
        date = m.types[(("tl",), "Date")]
        self.assertEqual([c.name for c in m.accepted_set(date)], ["date", "dateEmpty"])

    def test_explicit_order_across_files(self):
        m = load(ROOT + "type Act order(actC actA actB);\nactA#00000081 = Act;\n",
                 ROOT + "actB#00000082 = Act;\nactC#00000083 = Act;\n")
        act = m.types[(("tl",), "Act")]
        self.assertEqual([c.name for c in act.constructors], ["actC", "actA", "actB"])
        self.assertEqual(m.hard_deps["b.tl"][0].path, "a.tl")

    def test_real_schema_loads(self):
        root = os.path.join(SOURCE_DIR, "tl", "schema")
        sources = [(p, r, read(p), True)
                   for p, r in model.find_schema_files(root)]
        m = model.load_model(sources)
        ids = {c.cxx: c.id for c in m.constructors}
        self.assertEqual(ids["tl::TL_dateTime"], 0xa73f9ba1)
        self.assertEqual(ids["tl::TL_compositeUserIdEmail"], 0x68f08a4c)


class CheckTest(unittest.TestCase):
    """Each bad schema fails with "file:line: reason"."""

    CASES = [
        # (name, files, expected "file:line:" and a part of the reason)
        ("duplicate constructor id", [ROOT + "a#00000001 = A;\nb#00000001 = A;\n"],
         "a.tl:3:", "duplicate id 0x00000001: 'b' and 'a'"),
        ("duplicate id of a request", [ROOT + "a#0000000a = A;\nr#0000000A => A;\n"],
         "a.tl:3:", "duplicate id 0x0000000a"),
        ("duplicate id across files", [ROOT + "a#00000002 = A;\n", ROOT + "b#00000002 = B;\n"],
         "b.tl:2:", "duplicate id"),
        ("vector id reserved", [ROOT + "a#1cb5c415 = A;\n"], "a.tl:2:", "the vector id"),
        ("map id reserved", [ROOT + "a#2dc6d526 = A;\n"], "a.tl:2:", "the map id"),
        ("Bool true reserved", [ROOT + "a#997275b5 = A;\n"], "a.tl:2:", "the Bool true id"),
        ("Bool false reserved", [ROOT + "\n\na#bc799737 = A;\n"], "a.tl:4:", "Bool false"),
        ("duplicate constructor name", [ROOT + "a#00000003 = A;\na#00000004 = B;\n"],
         "a.tl:3:", "duplicate name: constructor 'a' makes the class 'tl::TL_a'"),
        ("duplicate request name", [ROOT + "r#00000005 => ?;\n", ROOT + "r#00000006 => ?;\n"],
         "b.tl:2:", "duplicate name: request 'r'"),
        ("duplicate type", [ROOT + "type A;\ntype A;\na#00000007 = A;\n"],
         "a.tl:3:", "duplicate type 'A'"),
        ("type and interface share a class", [ROOT + "interface A;\na#00000008 = B;\ntype A;\n"],
         "a.tl:4:", "duplicate name"),
        ("class of tl/core", [ROOT + "interface Request;\n"], "a.tl:2:", "class of tl/core"),
        ("unknown field type", [ROOT + "a#00000009 x:Nope = A;\n"],
         "a.tl:2:", "unknown type 'Nope'"),
        ("unknown qualified type", [ROOT + "a#00000009 x:calls::Time = A;\n"],
         "a.tl:2:", "unknown type 'calls::Time'"),
        ("unknown interface", [ROOT + "a#0000000b = A : Nope;\n"],
         "a.tl:2:", "unknown interface 'Nope'"),
        ("unknown core class", [ROOT + "a#0000000b = A : tl::RVLNope;\n"],
         "a.tl:2:", "unknown interface 'tl::RVLNope' (not a class of tl/core)"),
        ("unknown request base", [ROOT + "r#0000000c => ? : Nope;\n"],
         "a.tl:2:", "unknown request base 'Nope'"),
        ("unknown answer", [ROOT + "r#0000000d => Nope;\n"], "a.tl:2:", "unknown type 'Nope'"),
        ("unknown base of a type", [ROOT + "type A extends(Nope);\na#0000000e = A;\n"],
         "a.tl:2:", "unknown base 'Nope'"),
        ("missing semicolon", [ROOT + "a#0000000f x:int32 = A\nb#00000010 = A;\n"],
         "a.tl:3:", "missing ';' after the declaration of line 2"),
        ("missing semicolon at the end", [ROOT + "a#0000000f x:int32 = A\n"],
         "a.tl:2:", "missing ';'"),
        ("short id", [ROOT + "a#1234567 = A;\n"], "a.tl:2:", "malformed id '#1234567'"),
        ("field without a type", [ROOT + "a#00000011 x int32 = A;\n"],
         "a.tl:2:", "expected ':' after field 'x'"),
        ("upper-case constructor", [ROOT + "Abc#00000012 = A;\n"],
         "a.tl:2:", "malformed name 'Abc'"),
        ("capital then lower case", [ROOT + "ABc#00000012 = A;\n", ROOT + "Ab1#00000013 = B;\n"],
         "b.tl:2:", "malformed name 'Ab1'"),
        ("core class without a factory as a field", [ROOT + "a#00000012 x:tl::RVLUser = A;\n"],
         "a.tl:2:", "not the class 'tl::RVLUser'"),
        ("core request base as a field", [ROOT + "a#00000012 x:tl::TLRequest = A;\n"],
         "a.tl:2:", "not the class 'tl::TLRequest'"),
        ("bare core name as a field", [ROOT + "a#00000012 x:Error = A;\n"],
         "a.tl:2:", "'Error' is a class of tl/core, not a schema type"),
        ("core interface nobody implements", [ROOT + "a#00000012 x:tl::RVLLogoutResponse = A;\n"],
         "a.tl:2:", "'tl::RVLLogoutResponse' has no constructors to read"),
        ("schema type named by its class", [ROOT + "b#00000013 = B;\na#00000012 x:tl::TLB = A;\n"],
         "a.tl:3:", "names a schema type by its class: write 'B'"),
        ("field name with a trailing underscore", [ROOT + "a#00000012 x_:int32 = A;\n"],
         "a.tl:2:", "malformed field name 'x_'"),
        ("unknown field kind", [ROOT + "a#00000013 x:int = A;\n"],
         "a.tl:2:", "unknown field type 'int'"),
        ("no namespace", ["a#00000014 = A;\n"], "a.tl:1:", "starts with 'namespace tl'"),
        ("bad namespace", ["namespace calls\n"], "a.tl:1:", "bad namespace 'calls'"),
        ("namespace twice", [ROOT + "namespace tl\n"], "a.tl:2:", "top of the file"),
        ("bad character", [ROOT + "a#00000015 x:int32 = A; $\n"],
         "a.tl:2:", "unexpected character '$'"),
        ("stray word", [ROOT + "hello world;\n"], "a.tl:2:", "expected 'type', 'interface'"),
        ("getter named like a method", [ROOT + "interface I { write:int32 };\n"],
         "a.tl:2:", "getter 'write' collides with a generated method"),
        ("getter named like an accessor", [ROOT + "interface I { asFoo:int32 };\n"],
         "a.tl:2:", "getter 'asFoo' collides with a generated method"),
        ("getter named like a keyword", [ROOT + "interface I { class:int32 };\n"],
         "a.tl:2:", "getter 'class' collides with a C++ keyword or macro"),
        ("getter named like a Qt macro", [ROOT + "interface I { emit:int32 };\n"],
         "a.tl:2:", "getter 'emit' collides"),
        ("getter without its field", [ROOT + "interface I { stamp:int64 };\na#00000016 = A : I;\n"],
         "a.tl:3:", "'a' has no field for the getter 'stamp' of 'I'"),
        ("getter of another type", [ROOT + "interface I { stamp:int64 };\n"
                                           "a#00000017 stamp:int32 = A : I;\n"],
         "a.tl:3:", "field 'stamp' of 'a' is int32, but the getter 'stamp' of 'I' returns int64"),
        ("mapping to a missing field", [ROOT + "interface I { p:int32 };\n"
                                               "a#00000018 q:int32 = A : I @p=r;\n"],
         "a.tl:3:", "'a' has no field 'r'"),
        ("mapping of a missing getter", [ROOT + "a#00000019 q:int32 = A @p=q;\n"],
         "a.tl:2:", "'a' has no getter 'p'"),
        ("duplicate field", [ROOT + "a#0000001a x:int32 x:int64 = A;\n"],
         "a.tl:2:", "duplicate field 'x'"),
        ("spread without order", [ROOT + "a#0000001b = A;\n", ROOT + "b#0000001c = A;\n"],
         "a.tl:2:", "spread over a.tl, b.tl"),
        ("order lacks a constructor", [ROOT + "type A order(a);\na#0000001d = A;\nb#0000001e = A;\n"],
         "a.tl:2:", "order(...) of 'A' lacks its constructor 'b'"),
        ("order names a stranger", [ROOT + "type A order(a z);\na#0000001f = A;\n"],
         "a.tl:2:", "names 'z', which is not a constructor of 'A'"),
        ("type without constructors as a field", [ROOT + "type E;\na#00000020 e:E = A;\n"],
         "a.tl:3:", "type 'E' has no constructors to read"),
        ("any in a model", [ROOT + "a#00000021 x:any = A;\n"], "a.tl:2:", "'any' is a request"),
        ("any in a transport file", ["namespace tl\nprefix MT\nr#00000031 x:any => ?;\n"],
         "a.tl:3:", "not available in a 'prefix MT' file"),
        ("vector of vectors", [ROOT + "a#00000022 x:vector<vector<int32>> = A;\n"],
         "a.tl:2:", "cannot hold another vector"),
        ("map with a double key", [ROOT + "a#00000023 x:map<double, int32> = A;\n"],
         "a.tl:2:", "a key is int32, int64 or string"),
        ("types deriving in a cycle", [ROOT + "type A extends(B);\ntype B extends(A);\n"
                                              "a#00000024 = A;\nb#00000025 = B;\n"],
         "a.tl:2:", "derives from itself"),
        ("files deriving from each other", [ROOT + "interface IA;\nx#00000032 = X : IB;\n",
                                            ROOT + "interface IB;\ny#00000033 = Y : IA;\n"],
         "a.tl:1:", "derive from each other in a cycle: a.tl -> b.tl -> a.tl"),
        ("constructor of an interface", [ROOT + "interface I;\na#00000026 = I;\n"],
         "a.tl:3:", "'I' is an interface"),
        ("type named as a base of a constructor", [ROOT + "b#00000027 = B;\na#00000028 = A : B;\n"],
         "a.tl:3:", "'B' is a type"),
        ("request base on a constructor", [ROOT + "a#00000029 = A : OrganizationRequest;\n"],
         "a.tl:2:", "':' lists interfaces"),
        ("model base on a request", [ROOT + "r#0000002a => ? : Model;\n"],
         "a.tl:2:", "'Model' is not a request base"),
        ("type that is no model", [ROOT + "type A extends(tl::RVLUser);\na#0000002b = A;\n"],
         "a.tl:2:", "type 'A' is no model"),
        ("constructor of a type in another namespace", [ROOT + "a#0000002c = calls::A;\n"],
         "a.tl:2:", "in the constructor's own namespace"),
        ("plain interface as a field", [ROOT + "interface I;\na#0000002d x:I = A;\n"],
         "a.tl:3:", "has no object operations"),
        ("type and request share a class", [ROOT + "a#0000002e = PFoo;\nfoo#0000002f => ?;\n"],
         "a.tl:3:", "duplicate name: request 'foo' makes the class 'tl::TLPFoo'"),
    ]

    def test_bad_schemas(self):
        for name, files, where, reason in self.CASES:
            with self.subTest(name):
                errors = errors_of(*files)
                self.assertTrue(errors, "no error")
                self.assertTrue(any(e.startswith(where) and reason in e for e in errors),
                                f"expected {where} ... {reason!r}, got {errors}")

    def test_every_error_is_reported(self):
        errors = errors_of(ROOT + "a#00000001 = A;\nb#00000001 = A;\nc#00000001 = A;\n")
        self.assertEqual([e.split(" ")[0] for e in errors], ["a.tl:3:", "a.tl:4:"])

    def test_keyword_fields_are_renamed(self):
        m = load(ROOT + "a#00000030 default:int32 foreach:int32 typeId:int32 = A;\n")
        self.assertEqual([f.member for f in m.constructors[0].fields],
                         ["default_", "foreach_", "typeId_"])


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.src = self.enterContext(tempfile.TemporaryDirectory())
        self.out = self.enterContext(tempfile.TemporaryDirectory())

    def write(self, files):
        for rel, text in files.items():
            path = os.path.join(self.src, "schema", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)

    def run_tool(self):
        err = io.StringIO()
        with redirect_stderr(err):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--all-header", "schema/all.h"])
        written = sorted(os.path.relpath(os.path.join(d, f), self.out)
                         for d, _, fs in os.walk(self.out) for f in fs)
        return rc, err.getvalue(), written

    def test_failure_writes_nothing(self):
        self.write({"root/good.tl": ROOT + "a#00000001 = A;\n",
                    "root/bad.tl": ROOT + "b#00000001 = B;\n"})
        rc, err, written = self.run_tool()
        self.assertEqual(rc, 1)
        self.assertEqual(err, "schema/root/good.tl:2: duplicate id 0x00000001: 'a' and 'b' at "
                              "schema/root/bad.tl:2\n")
        self.assertEqual(written, [])

    def test_success_writes_one_header_and_source_per_file(self):
        self.write({"root/a.tl": ROOT + "a#00000001 x:int32 = A;\n",
                    "calls/b.tl": "namespace tl::calls\nb#00000002 a:A = B;\n"})
        rc, err, written = self.run_tool()
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(written, ["schema/all.h", "schema/calls/b.cpp", "schema/calls/b.h",
                                   "schema/root/a.cpp", "schema/root/a.h"])
        header = read(os.path.join(self.out, "schema/calls/b.h"))
        self.assertIn("class TL_b final : public ::tl::calls::TLB {", header)
        self.assertIn("QSharedPointer<::tl::TLA> a;", header)
        # Field types are forward-declared, not included.
        self.assertNotIn('#include "schema/root/a.h"', header)
        self.assertIn('#include "schema/root/a.h"', read(os.path.join(self.out,
                                                                     "schema/calls/b.cpp")))

    def test_fixed_size_of_a_sole_constructor(self):
        self.write({"root/a.tl": ROOT + "a#00000001 x:int32 y:int64 z:Bool = A;\n"
                                        "b#00000002 x:int32 s:string = B;\n"
                                        "c#00000003 x:int32 = C;\n"
                                        "d#00000004 x:int32 y:int32 = C;\n"
                                        "e#00000005 = E;\n"})
        rc, err, _ = self.run_tool()
        self.assertEqual((rc, err), (0, ""))
        header = read(os.path.join(self.out, "schema/root/a.h"))
        self.assertIn("    using FixedSizeClass = ::tl::TL_a;\n"
                      "    static constexpr int kFixedByteSize = 20;\n", header)
        self.assertIn("    using FixedSizeClass = ::tl::TL_e;\n"
                      "    static constexpr int kFixedByteSize = 4;\n", header)
        # A string field, or two constructors: no fixed size.
        self.assertEqual(header.count("FixedSizeClass"), 2)

    def test_request_names_its_class(self):
        self.write({"account/r.tl": "namespace tl::account\n"
                                    "block#f13c3406 userId:int32 => ?;\n"})
        rc, err, _ = self.run_tool()
        self.assertEqual((rc, err), (0, ""))
        header = read(os.path.join(self.out, "schema/account/r.h"))
        self.assertIn("    static constexpr quint32 kTypeId = 0xf13c3406u;\n"
                      "    static constexpr const char kClassName[] = \"TLPBlock\";\n"
                      "    using Answer = void;\n", header)

    def test_failed_run_keeps_earlier_output_and_unchanged_files_are_not_rewritten(self):
        self.write({"root/a.tl": ROOT + "a#00000001 x:int32 = A;\n"})
        self.assertEqual(self.run_tool()[0], 0)
        path = os.path.join(self.out, "schema/root/a.h")
        os.utime(path, (1, 1))
        self.write({"root/b.tl": ROOT + "b#00000002 = B;\n"})
        rc, _, written = self.run_tool()
        self.assertEqual(rc, 0)
        self.assertIn("schema/root/b.h", written)
        self.assertEqual(os.stat(path).st_mtime, 1)
        self.write({"root/b.tl": ROOT + "b#00000001 = B;\n"})
        before = read(os.path.join(self.out, "schema/root/b.h"))
        self.assertEqual(self.run_tool()[0], 1)
        self.assertEqual(read(os.path.join(self.out, "schema/root/b.h")), before)

    def test_error_family_and_the_core_readers(self):
        self.write({"root/e.tl": ROOT + "type Oops extends(tl::TLError);\n"
                                        "oopsA#00000031 = Oops;\noopsB#00000032 n:int32 = Oops;\n"
                                        "plain#00000033 = Plain;\n"})
        with redirect_stderr(io.StringIO()):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--core-factories", "schema/core.cpp"])
        self.assertEqual(rc, 0)
        header = read(os.path.join(self.out, "schema/root/e.h"))
        # A family on the error base, not on tl::TLModel; its constructors not virtual.
        self.assertIn("class TLOops : public virtual ::tl::TLError {", header)
        self.assertIn("class TL_oopsB final : public ::tl::TLOops {", header)
        core_cpp = read(os.path.join(self.out, "schema/core.cpp"))
        self.assertIn("QSharedPointer<TLError> TLError::create(::tl::core::TLstream& stream)",
                      core_cpp)
        self.assertIn("readObject<::tl::TL_oopsB, ::tl::TLError>(stream)", core_cpp)
        # A model is no error: the generic factories alone read it.
        self.assertNotIn("readObject<::tl::TL_plain, ::tl::RVLError>", core_cpp)
        self.assertNotIn("readObject<::tl::TL_plain, ::tl::TLError>", core_cpp)
        self.assertIn("readObject<::tl::TL_plain, ::tl::TLObject>(stream)", core_cpp)
        # The core factories call the readers instantiated beside the classes.
        for cls in ("TL_oopsA", "TL_oopsB"):
            for base in ("TLError", "RVLError"):
                line = (f"QSharedPointer<::tl::{base}>\n    tl::factories::readObject<::tl::{cls}, "
                        f"::tl::{base}>(::tl::core::TLstream&);")
                self.assertIn("extern template " + line, core_cpp)
                self.assertIn("\ntemplate " + line,
                              read(os.path.join(self.out, "schema/root/e.cpp")))

    def test_fuzz_dictionary_alone(self):
        self.write({"root/a.tl": ROOT + "a#0a0b0c0d x:int32 = A;\nget#00000002 => A;\n",
                    "calls/b.tl": "namespace tl::calls\nb#f0000001 = B;\n"})
        err = io.StringIO()
        with redirect_stderr(err):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--fuzz-dict", "fuzz/ids.dict", "--no-sources"])
        self.assertEqual((rc, err.getvalue()), (0, ""))
        written = sorted(os.path.relpath(os.path.join(d, f), self.out)
                         for d, _, fs in os.walk(self.out) for f in fs)
        self.assertEqual(written, ["fuzz/ids.dict"])
        lines = read(os.path.join(self.out, "fuzz/ids.dict")).splitlines()
        self.assertTrue(lines[0].startswith("# "))
        # The ids as they stand in the stream: little-endian; requests are left out.
        self.assertEqual(lines[1:], [
            'core_vector="\\x15\\xc4\\xb5\\x1c"',
            'core_map="\\x26\\xd5\\xc6\\x2d"',
            'core_Bool_true="\\xb5\\x75\\x72\\x99"',
            'core_Bool_false="\\x37\\x97\\x79\\xbc"',
            'tl_TL_a="\\x0d\\x0c\\x0b\\x0a"',
            'tl_calls_TL_b="\\x01\\x00\\x00\\xf0"',
        ])

    def test_fuzz_dictionary_beside_sources(self):
        self.write({"root/a.tl": ROOT + "a#00000001 = A;\n"})
        with redirect_stderr(io.StringIO()):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--fuzz-dict", "ids.dict"])
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(os.path.join(self.out, "schema/root/a.h")))
        self.assertIn('tl_TL_a="\\x01\\x00\\x00\\x00"', read(os.path.join(self.out, "ids.dict")))


class GenericFactoryTest(unittest.TestCase):
    """The generic factories by the one rule, the root kinds, the report and the manifest."""

    FILES = {
        "root/a.tl": ROOT + """
type Plain;
plain#00000001 n:int32 = Plain;
plainEmpty#00000002 = Plain;
type Day extends(tl::core::RVLModel);
monday#00000003 = Day;
type Bye extends(tl::RVLLogoutResponse tl::TLObject);
bye#00000004 = Bye;
type Oops extends(tl::TLError);
oops#00000005 = Oops;
get#00000006 => Plain;
""",
        "calls/b.tl": "namespace tl::calls\ncall#00000007 p:Plain = Call;\n",
        "transport/t.tl": "namespace tl\nprefix MT\npong#00000008 = Pong;\nping#00000009 => Pong;\n",
    }

    def setUp(self):
        self.src = self.enterContext(tempfile.TemporaryDirectory())
        self.out = self.enterContext(tempfile.TemporaryDirectory())
        for rel, text in self.FILES.items():
            path = os.path.join(self.src, "schema", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)

    def model(self):
        return load(*[self.FILES[k] for k in sorted(self.FILES)])

    def test_sets_and_kinds(self):
        m = self.model()
        core_classes = model.core.CORE_CLASSES

        def names(cxx):
            return sorted(c.cls for c in m.accepted_set(core_classes[cxx]))

        self.assertEqual(names("tl::TLObject"),
                         ["TL_bye", "TL_call", "TL_plain", "TL_plainEmpty"])
        self.assertEqual(names("tl::TLModel"), ["TL_call", "TL_plain", "TL_plainEmpty"])
        self.assertEqual(names("tl::MTObject"), ["MT_pong"])
        self.assertEqual(names("tl::TLRequest"), [])
        kinds = {c.cls: m.root_kind(c) for c in m.constructors + m.requests}
        self.assertEqual(kinds, {
            "TL_plain": "model", "TL_plainEmpty": "model", "TL_call": "model",
            "TL_monday": "model only", "TL_bye": "object", "TL_oops": "error",
            "TLPGet": "request", "MT_pong": "transport", "MTPPing": "transport request"})

    def test_report(self):
        out = io.StringIO()
        with redirect_stdout(out), redirect_stderr(io.StringIO()):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--no-sources", "--report"])
        self.assertEqual(rc, 0)
        lines = out.getvalue().splitlines()
        for line in ["tl::TLObject::create 4", "tl::TLModel::create 3",
                     "tl::TLRequest::create refuses", "tl::MTObject::create 1",
                     "tl::MTModel::create 1", "tl::MTRequest::create refuses",
                     "tl::TLError::create 1", "tl::TLPlain::create 2", "tl::TLDay::create 1",
                     "tl::calls::TLCall::create 1"]:
            self.assertIn(line, lines)
        at = lines.index("tl::TLObject::create by namespace (4)")
        self.assertEqual(lines[at + 1:at + 4], ["tl 3", "tl::calls 1", ""])
        self.assertEqual(lines[lines.index("ids by kind") + 1:],
                         ["model 3", "transport request 1", "request 1", "object 1", "error 1",
                          "transport 1", "model only 1"])
        self.assertEqual(os.listdir(self.out), [])

    def test_generic_factories_and_manifest(self):
        with redirect_stderr(io.StringIO()):
            rc = tlgen.main(["--source-root", self.src, "--out", self.out, "--schema", "schema",
                             "--core-factories", "schema/core.cpp", "--support", "schema/ts"])
        self.assertEqual(rc, 0)
        core_cpp = read(os.path.join(self.out, "schema/core.cpp"))
        body = core_cpp[core_cpp.index("TLObject::create(::tl::core::TLstream& stream)"):
                        core_cpp.index("TLModel::create(::tl::core::TLstream& stream)")]
        for cls in ("TL_bye", "TL_call", "TL_plain", "TL_plainEmpty"):
            self.assertIn(f"readObject<::tl::{'calls::' if cls == 'TL_call' else ''}{cls}, "
                          "::tl::TLObject>(stream)", body)
        self.assertNotIn("TL_monday", body)
        self.assertNotIn("TL_oops", body)
        self.assertNotIn("MT_pong", body)
        self.assertIn('badTypeId("TLObject::create", id);', body)
        self.assertIn('refuse("TLRequest::create");', core_cpp)
        # The readers are instantiated beside the classes.
        self.assertIn("\ntemplate QSharedPointer<::tl::TLObject>\n    tl::factories::readObject<"
                      "::tl::TL_bye, ::tl::TLObject>(::tl::core::TLstream&);",
                      read(os.path.join(self.out, "schema/root/a.cpp")))
        cases = read(os.path.join(self.out, "schema/ts_cases.cpp"))
        manifest = cases[cases.index("manifest()"):]
        for row in ['{0x00000004u, "tl::TL_bye", IdKind::Object}',
                    '{0x00000003u, "tl::TL_monday", IdKind::ModelOnly}',
                    '{0x00000005u, "tl::TL_oops", IdKind::Error}',
                    '{0x00000006u, "tl::TLPGet", IdKind::Request}',
                    '{0x00000008u, "tl::MT_pong", IdKind::Transport}',
                    '{0x00000009u, "tl::MTPPing", IdKind::TransportRequest}',
                    '{0x00000007u, "tl::calls::TL_call", IdKind::Model}',
                    '{0x1cb5c415u, "tl::core (the vector id)", IdKind::Reserved}']:
            self.assertIn(row, manifest)

    def test_real_schema_counts(self):
        root = os.path.join(SOURCE_DIR, "tl", "schema")
        m = model.load_model([(p, r, read(p), True) for p, r in model.find_schema_files(root)])
        core_classes = model.core.CORE_CLASSES

        def count(ns, name):
            key = (tuple(ns.split("::")), name)
            return len(m.accepted_set(core_classes.get(f"{ns}::{name}") or
                                      m.types.get(key) or m.interfaces[key]))

        self.assertEqual(count("tl", "TLObject"), 735)
        self.assertEqual(count("tl", "TLModel"), 734)
        self.assertEqual(count("tl", "MTObject"), 27)
        self.assertEqual(count("tl", "MTModel"), 27)
        self.assertEqual(count("tl", "RVLInstantUpdate"), 26)
        self.assertEqual(count("tl::updates", "Update"), 119)
        self.assertEqual(count("tl::updates", "PersistUpdate"), 82)
        self.assertEqual(count("tl::updates", "OrganizationUpdate"), 100)
        self.assertEqual(count("tl::updates", "Updates"), 4)
        self.assertEqual(count("tl::storage", "StorageRequest"), 0)


class UpdateTreeTest(unittest.TestCase):
    """Virtual bases per type and per constructor, getters implemented from the field of
    their name wherever it stands, members renamed beside them, a string map, and the
    accessor order of order(...) within one file."""

    SCHEMA = """namespace tl::updates
interface Update extends(Model);
interface PersistUpdate extends(Update) { seq:int32 };
interface OrganizationUpdate extends(Update) { organizationId:int32 };
type UserUpdate nohoist extends(OrganizationUpdate PersistUpdate) order(second first third);
first#00000101 organizationId:int32 meta:map<string, string> seq:int32
    = UserUpdate : tl::RVLInstantUpdate;
second#00000102 organizationId:int32 seq:int32 botId:int32 = UserUpdate;
third#00000103 organizationId:int32 seq:int32 = UserUpdate;
"""

    def test_model(self):
        m = load(self.SCHEMA)
        ns = ("tl", "updates")
        user = m.types[(ns, "UserUpdate")]
        self.assertEqual([b.cxx for b in m.direct_bases(user)],
                         ["tl::updates::TLOrganizationUpdate", "tl::updates::TLPersistUpdate"])
        self.assertEqual([c.name for c in user.constructors], ["second", "first", "third"])
        self.assertEqual(user.hoisted, [])
        instant = model.core.CORE_CLASSES["tl::RVLInstantUpdate"]
        self.assertEqual([c.name for c in m.accepted_set(instant)], ["first"])
        organization = m.interfaces[(ns, "OrganizationUpdate")]
        self.assertEqual([c.name for c in m.accepted_set(organization)],
                         ["first", "second", "third"])
        for c in user.constructors:
            self.assertEqual(list(c.getter_impl), ["organizationId", "seq"])
            self.assertEqual(c.getter_impl["seq"][1].name, "seq")
        first, second = user.constructors[1], user.constructors[0]
        self.assertEqual([f.member for f in first.fields], ["organizationId_", "meta", "seq_"])
        self.assertEqual([f.member for f in second.fields], ["organizationId_", "seq_", "botId"])

    def test_output(self):
        src = self.enterContext(tempfile.TemporaryDirectory())
        out = self.enterContext(tempfile.TemporaryDirectory())
        path = os.path.join(src, "schema", "updates", "u.tl")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(self.SCHEMA)
        with redirect_stderr(io.StringIO()):
            rc = tlgen.main(["--source-root", src, "--out", out, "--schema", "schema",
                             "--core-factories", "schema/core.cpp"])
        self.assertEqual(rc, 0)
        header = read(os.path.join(out, "schema/updates/u.h"))
        self.assertIn("class TLUpdate : public virtual ::tl::TLModel {", header)
        self.assertIn("class TLUserUpdate : public virtual ::tl::updates::TLOrganizationUpdate, "
                      "public virtual ::tl::updates::TLPersistUpdate {", header)
        self.assertIn("class TL_first final : public ::tl::updates::TLUserUpdate, "
                      "public virtual ::tl::RVLInstantUpdate {", header)
        self.assertIn("class TL_second final : public ::tl::updates::TLUserUpdate {", header)
        self.assertIn("::tl::core::TLTypeBoxed<::tl::core::TLmap<::tl::core::TLstring, "
                      "::tl::core::TLstring>> meta;", header)
        self.assertIn("    ::tl::core::TLint seq() const override;\n\n"
                      "    ::tl::core::TLint organizationId_;\n"
                      "    ::tl::core::TLint seq_;\n"
                      "    ::tl::core::TLint botId;", header)
        accessors = [header.index(f"virtual ::tl::updates::TL_{n}* as{n.capitalize()}();")
                     for n in ("second", "first", "third")]
        self.assertEqual(accessors, sorted(accessors))
        # Abstract constructors and destructors in the class, always inlined.
        self.assertIn("    [[gnu::always_inline]] TLUpdate() = default;\n"
                      "    [[gnu::always_inline]] ~TLUpdate() override = default;", header)
        self.assertIn("    [[gnu::always_inline]] ~TLUserUpdate() override = default;", header)
        self.assertIn("    ~TL_second() override;", header)
        source = read(os.path.join(out, "schema/updates/u.cpp"))
        self.assertNotIn("TLUserUpdate::~TLUserUpdate", source)
        self.assertIn("TL_second::~TL_second() = default;", source)
        self.assertIn("::tl::core::TLint TL_second::seq() const\n{\n    return seq_;\n}",
                      source)
        self.assertIn("    this->organizationId_.write(stream);\n"
                      "    this->seq_.write(stream);\n"
                      "    this->botId.write(stream);", source)
        core_cpp = read(os.path.join(out, "schema/core.cpp"))
        start = core_cpp.index("RVLInstantUpdate::create(::tl::core::TLstream& stream)")
        body = core_cpp[start:core_cpp.index("\n}\n", start)]
        self.assertIn("readObject<::tl::updates::TL_first, ::tl::RVLInstantUpdate>", body)
        self.assertNotIn("TL_second", body)


class DispatcherTest(unittest.TestCase):
    """`dispatcher ns::Name = Type log(category);`: the handlers in byte order of the
    class names, the switch over the type's factory set, the log line, the checks."""

    SCHEMA = """namespace tl::updates
interface Update extends(Model);
type Upd extends(Update);
zeta#00000201 n:int32 = Upd;
alpha#00000202 = Upd;
ABeta#00000203 n:int32 = Upd;
dispatcher crv::AbstractUpdHandler = Upd log(updates::api);
"""

    def generate(self, schema):
        src = self.enterContext(tempfile.TemporaryDirectory())
        out = self.enterContext(tempfile.TemporaryDirectory())
        path = os.path.join(src, "schema", "updates", "u.tl")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(schema)
        err = io.StringIO()
        with redirect_stderr(err):
            rc = tlgen.main(["--source-root", src, "--out", out, "--schema", "schema",
                             "--dispatchers", "schema/updates/dispatchers"])
        return rc, err.getvalue(), out

    def test_model(self):
        m = load(self.SCHEMA)
        d = m.dispatchers[0]
        self.assertEqual((d.cxx, d.cls, d.cxx_namespace, d.category),
                         ("crv::AbstractUpdHandler", "AbstractUpdHandler", ("crv",),
                          "updates::api"))
        self.assertEqual(d.target.cxx, "tl::updates::TLUpd")

    def test_output(self):
        rc, err, out = self.generate(self.SCHEMA)
        self.assertEqual((rc, err), (0, ""))
        header = read(os.path.join(out, "schema/updates/dispatchers.h"))
        self.assertIn("class AbstractUpdHandler {\npublic:\n    virtual ~AbstractUpdHandler() {}",
                      header)
        # Byte order of the class names: capitals first.
        handlers = [header.index(f"virtual void handler(const ::tl::updates::TL_{n}* update) "
                                 "const = 0;") for n in ("ABeta", "alpha", "zeta")]
        self.assertEqual(handlers, sorted(handlers))
        self.assertIn("    void process(::tl::updates::TLUpd* update) const;", header)
        self.assertNotIn("#include", header)
        self.assertIn("class TL_zeta;", header)
        source = read(os.path.join(out, "schema/updates/dispatchers.cpp"))
        self.assertIn('#include "app/core/applog.h"', source)
        self.assertIn('#include "schema/updates/u.h"', source)
        for n in ("zeta", "alpha", "ABeta"):
            cap = n[0].upper() + n[1:]
            self.assertIn(f"case ::tl::updates::TL_{n}::kTypeId:\n"
                          f"        return handler(update->as{cap}());", source)
        self.assertIn('msgv("updates::api", ::crv::AppLog::Error, true, ::crv::LogNormal,',
                      source)
        self.assertIn('QStringLiteral("AbstractUpdHandler::process() unknown tid(0x%1)")'
                      ".arg(id, 0, 16)", source)
        recording = read(os.path.join(out, "schema/updates/dispatchers_recording.h"))
        self.assertIn("namespace crv::testsupport {", recording)
        self.assertIn("class RecordingUpdHandler final : public ::crv::AbstractUpdHandler {",
                      recording)
        self.assertIn("inline QList<DispatchInstance<::tl::updates::TLUpd>> updHandlerInstances()",
                      recording)
        instances = [recording.index(f'{{"tl::updates::TL_{n}", '
                                     f"QSharedPointer<::tl::updates::TL_{n}>::create()}}")
                     for n in ("ABeta", "alpha", "zeta")]
        self.assertEqual(instances, sorted(instances))

    def test_many_constructors_switch_on_a_hash(self):
        ctors = "".join(f"c{i}#{0x300 + i * 0x01010101:08x} = Upd;\n" for i in range(12))
        rc, _, out = self.generate("namespace tl::updates\n" + ctors +
                                   "dispatcher crv::UpdHandler = Upd log(x);\n")
        self.assertEqual(rc, 0)
        source = read(os.path.join(out, "schema/updates/dispatchers.cpp"))
        self.assertIn("switch ((id * 0x", source)
        for i in range(12):
            self.assertEqual(source.count(f"if (id == ::tl::updates::TL_c{i}::kTypeId) "
                                          f"return handler(update->asC{i}());"), 1)
        recording = read(os.path.join(out, "schema/updates/dispatchers_recording.h"))
        self.assertIn("class RecordingUpdHandler final", recording)

    def test_nothing_without_the_option(self):
        src = self.enterContext(tempfile.TemporaryDirectory())
        out = self.enterContext(tempfile.TemporaryDirectory())
        path = os.path.join(src, "schema", "u.tl")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(self.SCHEMA)
        with redirect_stderr(io.StringIO()):
            self.assertEqual(tlgen.main(["--source-root", src, "--out", out, "--schema",
                                         "schema"]), 0)
        written = sorted(f for _, _, fs in os.walk(out) for f in fs)
        self.assertEqual(written, ["u.cpp", "u.h"])

    UP = "namespace tl::updates\n"
    CASES = [
        ("duplicate id of a routed constructor",
         [UP + "a#00000001 = Upd;\nb#00000001 = Upd;\ndispatcher crv::H = Upd log(x);\n"],
         "a.tl:3:", "duplicate id 0x00000001: 'b' and 'a' at a.tl:2 (classes "
                    "'tl::updates::TL_a' and 'tl::updates::TL_b', routed by 'crv::H')"),
        ("unknown type", [UP + "a#00000002 = Upd;\ndispatcher crv::H = Nope log(x);\n"],
         "a.tl:3:", "unknown type 'Nope' of dispatcher 'crv::H'"),
        ("interface", [UP + "interface I extends(Model);\na#00000003 = Upd : I;\n"
                            "dispatcher crv::H = I log(x);\n"],
         "a.tl:4:", "'I' is an interface"),
        ("type without constructors", [UP + "type E;\ndispatcher crv::H = E log(x);\n"],
         "a.tl:3:", "type 'E' of dispatcher 'crv::H' has no constructors"),
        ("duplicate dispatcher", [UP + "a#00000004 = Upd;\ndispatcher crv::H = Upd log(x);\n"
                                       "dispatcher crv::H = Upd log(y);\n"],
         "a.tl:4:", "duplicate dispatcher 'crv::H' (first declared at a.tl:3)"),
        ("class without a namespace", [UP + "a#00000005 = Upd;\ndispatcher H = Upd log(x);\n"],
         "a.tl:3:", "expected the dispatcher's class 'ns::Name'"),
        ("class in tl", [UP + "a#00000006 = Upd;\ndispatcher tl::H = Upd log(x);\n"],
         "a.tl:3:", "a namespace other than tl"),
        ("no log", [UP + "a#00000007 = Upd;\ndispatcher crv::H = Upd;\n"],
         "a.tl:3:", "expected 'log(<category>)'"),
        ("bad category", [UP + "a#00000008 = Upd;\ndispatcher crv::H = Upd log(Api);\n"],
         "a.tl:3:", "expected a log category"),
    ]

    def test_bad_schemas(self):
        for name, files, where, reason in self.CASES:
            with self.subTest(name):
                errors = errors_of(*files)
                self.assertTrue(any(e.startswith(where) and reason in e for e in errors),
                                f"expected {where} ... {reason!r}, got {errors}")

    def test_real_schema_dispatchers(self):
        root = os.path.join(SOURCE_DIR, "tl", "schema")
        m = model.load_model([(p, r, read(p), True) for p, r in model.find_schema_files(root)])
        counts = {d.cxx: len(m.accepted_set(d.target)) for d in m.dispatchers}
        self.assertEqual(counts, {"crv::AbstractAccountUpdatesHandler": 19,
                                  "crv::AbstractTransientUpdatesHandler": 37,
                                  "crv::AbstractUserUpdatesHandler": 63})


if __name__ == "__main__":
    unittest.main()
