"""The factory report (`tlgen.py --report`): every factory's case count and the
cases of tl::TLObject::create per namespace."""

from collections import Counter

import core


def factories(m):
    """Every type with a `create`: (qualified class, accepted constructors); the
    tl/core ones first, then the schema's by class name."""
    out = [(cc.cxx, m.accepted_set(cc)) for cc in core.CORE_CLASSES.values() if cc.has_create]
    decls = list(m.types.values()) + list(m.interfaces.values())
    out += [(d.cxx, m.accepted_set(d)) for d in sorted(decls, key=lambda d: d.cxx)]
    return out


def report(m):
    lines = ["factory cases"]
    for cxx, accepted in factories(m):
        lines.append(f"{cxx}::create {len(accepted) if accepted else 'refuses'}")
    generic = m.accepted_set(core.CORE_CLASSES["tl::TLObject"])
    lines += ["", f"tl::TLObject::create by namespace ({len(generic)})"]
    per_ns = Counter("::".join(c.namespace) for c in generic)
    lines += [f"{ns} {n}" for ns, n in sorted(per_ns.items())]
    kinds = Counter(m.root_kind(c) for c in m.constructors + m.requests)
    lines += ["", "ids by kind"]
    lines += [f"{kind} {kinds[kind]}" for _, kind in m.ROOT_KINDS if kinds[kind]]
    return "\n".join(lines) + "\n"
