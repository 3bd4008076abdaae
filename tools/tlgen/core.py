"""What the generator knows of tl/core: its classes, value types and ids."""

from dataclasses import dataclass, field
from typing import Tuple


@dataclass
class CoreClass:
    cxx: str  # qualified C++ name without the leading "::"
    header: str
    bases: Tuple[str, ...] = ()
    # "object": one of the roots (RVLObject, RVLModel, RVLRequest and the
    # TL/MT bases); "interface": a result or marker interface; "request": a
    # request kind.
    role: str = "interface"
    getters: tuple = ()
    has_create: bool = False
    kind = "core"
    # A tl/core class hoists no fields into itself.
    hoisted = ()

    @property
    def cls(self):
        return self.cxx.rsplit("::", 1)[1]

    def where(self):
        return self.header


_OBJ = "tl/core/rvlobject.h"
_TL = "tl/core/tlobject.h"
_IF = "tl/core/interfaces.h"
_RQ = "tl/core/requests.h"

_CLASSES = [
    CoreClass("tl::core::RVLObject", _OBJ, (), "object"),
    CoreClass("tl::core::RVLModel", _OBJ, ("tl::core::RVLObject",), "object"),
    CoreClass("tl::core::RVLRequest", _OBJ, ("tl::core::RVLObject",), "object"),
    # The generic factories: every model constructor below tl::TLObject (the
    # logout response included) and below tl::TLModel; requests refuse.
    CoreClass("tl::TLObject", _TL, ("tl::core::RVLObject",), "object", has_create=True),
    CoreClass("tl::TLModel", _TL, ("tl::TLObject", "tl::core::RVLModel"), "object",
              has_create=True),
    CoreClass("tl::TLRequest", _TL, ("tl::TLObject", "tl::core::RVLRequest"), "object",
              has_create=True),
    CoreClass("tl::MTObject", _TL, ("tl::core::RVLObject",), "object", has_create=True),
    CoreClass("tl::MTModel", _TL, ("tl::MTObject", "tl::core::RVLModel"), "object",
              has_create=True),
    CoreClass("tl::MTRequest", _TL, ("tl::MTObject", "tl::core::RVLRequest"), "object",
              has_create=True),
    CoreClass("tl::RVLError", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::TLError", _IF, ("tl::RVLError",), has_create=True),
    CoreClass("tl::RVLAuthorizationResponse", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::RVLTempAuthorizationResponse", _IF, ("tl::core::RVLModel",),
              has_create=True),
    CoreClass("tl::RVLLogoutResponse", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::RVLTempPermission", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::RVLTempPermissionSet", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::RVLTempUserAuthorizationResponse", _IF, ("tl::core::RVLModel",),
              has_create=True),
    CoreClass("tl::RVLVoid", _IF, ("tl::core::RVLModel",), has_create=True),
    CoreClass("tl::RVLAccount", _IF, (), has_create=True),
    CoreClass("tl::RVLUser", _IF, (), has_create=True),
    CoreClass("tl::RVLInstantUpdate", _IF, (), has_create=True),
]

for _name, _base in [
    ("RVLAuthorizedRequest", "tl::core::RVLRequest"),
    ("RVLUnauthorizedRequest", "tl::core::RVLRequest"),
    ("RVLAuthorizationRequest", "tl::core::RVLRequest"),
    ("RVLTempAuthorizationRequest", "tl::core::RVLRequest"),
    ("RVLSomehowAuthorizedRequest", "tl::core::RVLRequest"),
    ("RVLTempAuthorizedRequest", "tl::core::RVLRequest"),
    ("RVLOrganizationRequest", "tl::RVLAuthorizedRequest"),
    ("RVLLogoutRequest", "tl::RVLAuthorizedRequest"),
    ("RVLAnyAuthOrganizationRequest", "tl::RVLSomehowAuthorizedRequest"),
    ("RVLTempAuthOrganizationRequest", "tl::RVLTempAuthorizedRequest"),
]:
    _CLASSES.append(CoreClass("tl::" + _name, _RQ, (_base,), "request"))

for _name, _bases in [
    ("TLAuthorizedRequest", ("tl::RVLAuthorizedRequest", "tl::TLRequest")),
    ("TLOrganizationRequest", ("tl::RVLOrganizationRequest", "tl::TLAuthorizedRequest")),
    ("TLUnauthorizedRequest", ("tl::RVLUnauthorizedRequest", "tl::TLRequest")),
    ("TLLogoutRequest", ("tl::RVLLogoutRequest", "tl::TLAuthorizedRequest")),
    ("TLAuthorizationRequest", ("tl::RVLAuthorizationRequest", "tl::TLRequest")),
    ("TLTempAuthorizationRequest", ("tl::RVLTempAuthorizationRequest", "tl::TLRequest")),
    ("TLSomehowAuthorizedRequest", ("tl::RVLSomehowAuthorizedRequest", "tl::TLRequest")),
    ("TLAnyAuthOrganizationRequest",
     ("tl::RVLAnyAuthOrganizationRequest", "tl::TLSomehowAuthorizedRequest")),
    ("TLTempAuthorizedRequest", ("tl::RVLTempAuthorizedRequest", "tl::TLRequest")),
    ("TLTempAuthOrganizationRequest",
     ("tl::RVLTempAuthOrganizationRequest", "tl::TLTempAuthorizedRequest")),
]:
    _CLASSES.append(CoreClass("tl::" + _name, _RQ, _bases, "request"))

CORE_CLASSES = {c.cxx: c for c in _CLASSES}

MODEL_ROOT = "tl::core::RVLModel"
REQUEST_ROOT = "tl::core::RVLRequest"

# Per class prefix: the default base of abstract types and of requests.
# "RVL" files hold the constructors of tl/core interfaces (tl::RVL_void).
FAMILY_MODEL = {"TL": "tl::TLModel", "MT": "tl::MTModel", "RVL": "tl::core::RVLModel"}
FAMILY_REQUEST = {"TL": "tl::TLRequest", "MT": "tl::MTRequest", "RVL": "tl::core::RVLRequest"}

# Ids the core types use on the wire or as their typeId.
RESERVED_IDS = {
    0x1CB5C415: "the vector id",
    0x2DC6D526: "the map id",
    0x997275B5: "the Bool true id",
    0xBC799737: "the Bool false id",
    0xA8509BDA: "the typeId of TLint",
    0x22076CBA: "the typeId of TLlong",
    0x2210C154: "the typeId of TLdouble",
    0xB5286E24: "the typeId of TLstring",
    0x4BB5362B: "the typeId of TLint128",
    0x0929C32F: "the typeId of TLint256",
}

# C++ value types of the schema's value kinds.
VALUE_CXX = {
    "int32": "::tl::core::TLint",
    "int64": "::tl::core::TLlong",
    "double": "::tl::core::TLdouble",
    "Bool": "::tl::core::TLBool",
    "string": "::tl::core::TLstring",
    "int128": "::tl::core::TLint128",
    "int256": "::tl::core::TLint256",
}
# Fixed encoded sizes.
VALUE_SIZE = {"int32": 4, "int64": 8, "double": 8, "Bool": 4, "int128": 16, "int256": 32}
# Value types declared outside tl/core/tlcore.h: the header a generated header
# includes when one of its fields has that kind.
VALUE_HEADER = {
    "int128": "tl/schema/transport/wideint.h",
    "int256": "tl/schema/transport/wideint.h",
}

# Member functions of the core bases: a field of one of these names gets a
# data member "<name>_".
CORE_METHODS = {
    "isModel", "isRequest", "typeId", "byteSize", "write", "fromStream", "toString",
    "valueString", "isError", "isAuthorizationResponse", "isTempAuthorizationResponse",
    "isLogoutResponse", "isTempPermission", "isTempPermissionSet",
    "isTempUserAuthorizationResponse", "writeFields", "readFields", "fieldsByteSize",
    "create", "cdata", "data", "hasPayload", "payload",
}
# Names the generator gives to members of generated classes.
GENERATED_MEMBERS = {"kTypeId", "kClassName", "Answer"}

CXX_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override import module
""".split())

# Macros of Qt and of the C library that a member name must not meet, and
# type names that a member would hide inside its class.
MACRO_NAMES = set("""
signals slots emit foreach forever Q_SIGNALS Q_SLOTS Q_EMIT Q_FOREACH Q_FOREVER SIGNAL SLOT
assert errno major minor unix linux stdin stdout stderr NULL EOF offsetof setjmp va_arg
qint8 qint16 qint32 qint64 quint8 quint16 quint32 quint64 qreal qsizetype uint ushort ulong uchar
""".split())
