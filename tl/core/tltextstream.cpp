#include "tl/core/tltextstream.h"

namespace tl::core {

QTextStream& operator<<(QTextStream& out, const TLint& v)
{
    return out << v.value;
}

QTextStream& operator<<(QTextStream& out, const TLlong& v)
{
    return out << static_cast<qulonglong>(v.value);
}

QTextStream& operator<<(QTextStream& out, const TLBool& v)
{
    return out << (v.value ? 1 : 0);
}

QTextStream& operator<<(QTextStream& out, const TLstring& v)
{
    if (!v.hasPayload())
        return out;
    const std::string& bytes = v.cdata(TLstring::kTypeId)->value;
    return out << QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tl::core
