#include "tl/core/tlstring.h"

#include "tl/core/tlstream.h"

#include <cstring>

namespace tl::core {

TLstringData* TLstringData::clone() const
{
    return new TLstringData(value);
}

TLstringData::~TLstringData() = default;

void TLstringData::write(TLstream& stream) const
{
    stream << value;
}

void TLstringData::read(TLstream& stream)
{
    stream >> value;
}

int TLstringData::byteSize() const
{
    return TLstream::stringByteSize(static_cast<qsizetype>(value.size()));
}

QString TLstringData::valueString() const
{
    TLstream stream;
    stream << value;
    return stream.toHexString(true);
}

QString TLstringData::toString() const
{
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (text.size() < 256)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return QLatin1Char('"') + text.left(255) + QLatin1String(" ...\"");
}

TLstring::TLstring(const QString& text) : TLSharedDataType(new TLstringData(text.toStdString())) {}

TLstring::TLstring(const char* bytes)
    : TLSharedDataType(new TLstringData(bytes ? std::string(bytes) : std::string()))
{
}

TLstring::TLstring(const std::string& bytes) : TLSharedDataType(new TLstringData(bytes)) {}

TLstring::~TLstring() = default;

void TLstring::fromStream(TLstream& stream)
{
    stream >> data(kTypeId)->value;
}

std::strong_ordering operator<=>(const TLstring& a, const TLstring& b)
{
    const std::string& x = a.cdata(TLstring::kTypeId)->value;
    const std::string& y = b.cdata(TLstring::kTypeId)->value;
    const std::size_t common = std::min(x.size(), y.size());
    // memcmp compares as unsigned char.
    const int c = common ? std::memcmp(x.data(), y.data(), common) : 0;
    if (c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return x.size() <=> y.size();
}

bool operator==(const TLstring& a, const TLstring& b)
{
    return a.cdata(TLstring::kTypeId)->value == b.cdata(TLstring::kTypeId)->value;
}

}  // namespace tl::core
