#include "tl/schema/transport/wideint.h"

#include "tl/core/hex.h"

#include <cstring>

namespace tl::core {

namespace {

template <std::size_t N>
void fillFromBytes(std::array<quint32, N>& words, const QByteArray& bytes)
{
    const qsizetype n = qMin<qsizetype>(bytes.size(), qsizetype(N * 4));
    std::memcpy(words.data(), bytes.constData(), size_t(n));
}

template <std::size_t N>
QByteArray bytesOf(const std::array<quint32, N>& words)
{
    return QByteArray(reinterpret_cast<const char*>(words.data()), qsizetype(N * 4));
}

template <std::size_t N>
void writeWords(const std::array<quint32, N>& words, TLstream& stream)
{
    for (quint32 word : words)
        stream << static_cast<int>(word);
}

template <std::size_t N>
void readWords(std::array<quint32, N>& words, TLstream& stream)
{
    for (quint32& word : words)
        word = static_cast<quint32>(stream.readOneUnit());
}

template <std::size_t N>
QString hexWords(const std::array<quint32, N>& words)
{
    QString out;
    out.reserve(int(N * 9));
    for (std::size_t i = 0; i < N; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += hexWord(words[i]);
    }
    return out;
}

}  // namespace

TLint128 TLint128::fromBytes(const QByteArray& bytes)
{
    TLint128 value;
    fillFromBytes(value.words, bytes);
    return value;
}

QByteArray TLint128::toBytes() const
{
    return bytesOf(words);
}

void TLint128::write(TLstream& stream) const
{
    writeWords(words, stream);
}

void TLint128::fromStream(TLstream& stream)
{
    readWords(words, stream);
}

QString TLint128::toString() const
{
    return valueString();
}

QString TLint128::valueString() const
{
    return hexWords(words);
}

TLint256 TLint256::fromBytes(const QByteArray& bytes)
{
    TLint256 value;
    fillFromBytes(value.words, bytes);
    return value;
}

QByteArray TLint256::toBytes() const
{
    return bytesOf(words);
}

void TLint256::write(TLstream& stream) const
{
    writeWords(words, stream);
}

void TLint256::fromStream(TLstream& stream)
{
    readWords(words, stream);
}

QString TLint256::toString() const
{
    return QStringLiteral("0x") + valueString();
}

QString TLint256::valueString() const
{
    return hexWords(words);
}

}  // namespace tl::core
