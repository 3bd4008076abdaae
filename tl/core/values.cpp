#include "tl/core/values.h"

#include "tl/core/hex.h"
#include "tl/core/rvexception.h"

#include <cstring>

namespace tl::core {

QString TLint::toString() const
{
    return QString::number(value);
}

QString TLint::valueString() const
{
    return hexWord(static_cast<quint32>(value));
}

quint8 hexCharToByte(char c)
{
    if (c >= '0' && c <= '9')
        return quint8(c - '0');
    if (c >= 'a' && c <= 'f')
        return quint8(c - 'a' + 10);
    throw RVException("hexCharToByte()", "bad hex char");
}

TLlong TLlong::fromHexBigEndian(const QByteArray& hex)
{
    if (hex.size() > 16) {
        const QString text = QStringLiteral("bad hex string size \"%1\"").arg(QLatin1String(hex));
        throw RVException("TLlong::fromHexBigEndian", text.toStdString());
    }
    quint64 value = 0;
    for (char c : hex)
        value = (value << 4) | hexCharToByte(c);
    return TLlong(value);
}

QString TLlong::toString() const
{
    return QString::number(value);
}

QString TLlong::valueString() const
{
    return hexWord(static_cast<quint32>(value)) + QLatin1Char(' ') +
           hexWord(static_cast<quint32>(value >> 32));
}

void TLdouble::write(TLstream& stream) const
{
    quint32 words[2];
    std::memcpy(words, &value, sizeof words);
    stream << static_cast<int>(words[0]) << static_cast<int>(words[1]);
}

void TLdouble::fromStream(TLstream& stream)
{
    int words[2];
    stream >> words[0] >> words[1];
    std::memcpy(&value, words, sizeof value);
}

QString TLdouble::toString() const
{
    return QString::number(value, 'g', 6);
}

QString TLdouble::valueString() const
{
    quint32 words[2];
    std::memcpy(words, &value, sizeof words);
    return hexWord(words[0]) + QLatin1Char(' ') + hexWord(words[1]);
}

void TLBool::fromStream(TLstream& stream)
{
    const quint32 word = static_cast<quint32>(stream.readOneUnit());
    if (word == kTrueId) {
        value = true;
    } else if (word == kFalseId) {
        value = false;
    } else {
        throw TLBadTypeIdException("TLBool::fromStream", word, 0);
    }
}

QString TLBool::toString() const
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString TLBool::valueString() const
{
    return hexWord(typeId());
}

}  // namespace tl::core
