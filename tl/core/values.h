#pragma once

#include "tl/core/rvlobject.h"
#include "tl/core/tlstream.h"

#include <QByteArray>

#include <QTypeInfo>

#include <compare>

// Scalar value types. Written bare (no constructor id), except TLBool whose
// value is itself a constructor id. Each converts from its value implicitly;
// the value is the public member `value`.

namespace tl::core {

// Signed 32-bit integer: one word.
class TLint final : public RVLObject {
public:
    static constexpr quint32 kTypeId = 0xA8509BDA;

    TLint() = default;
    TLint(qint32 v) : value(v) {}
    ~TLint() override = default;

    quint32 typeId() const override { return kTypeId; }
    int byteSize() const override { return 4; }
    void write(TLstream& stream) const override { stream << value; }
    // One word with operator>>.
    void fromStream(TLstream& stream) override { stream >> value; }
    // Signed decimal.
    QString toString() const override;
    // The word as 8 hex digits.
    QString valueString() const override;

    friend bool operator==(const TLint& a, const TLint& b) { return a.value == b.value; }
    friend std::strong_ordering operator<=>(const TLint& a, const TLint& b)
    {
        return a.value <=> b.value;
    }

    qint32 value = 0;
};

// Unsigned 64-bit integer: two words, low word first.
class TLlong final : public RVLObject {
public:
    static constexpr quint32 kTypeId = 0x22076CBA;

    TLlong() = default;
    TLlong(quint64 v) : value(v) {}
    ~TLlong() override = default;

    quint32 typeId() const override { return kTypeId; }
    int byteSize() const override { return 8; }
    void write(TLstream& stream) const override
    {
        stream << static_cast<int>(static_cast<quint32>(value))
               << static_cast<int>(static_cast<quint32>(value >> 32));
    }
    // Two words with readOneUnit(); the low half is stored before the high
    // word is read.
    void fromStream(TLstream& stream) override
    {
        value = static_cast<quint32>(stream.readOneUnit());
        value |= quint64(static_cast<quint32>(stream.readOneUnit())) << 32;
    }
    // Unsigned decimal.
    QString toString() const override;
    // Low word and high word as 8 hex digits each, joined by one blank.
    QString valueString() const override;

    // A text of up to 16 lower-case hex digits, most significant first; empty
    // gives 0. Longer texts and other characters throw RVException.
    static TLlong fromHexBigEndian(const QByteArray& hex);

    friend bool operator==(const TLlong& a, const TLlong& b) { return a.value == b.value; }
    friend std::strong_ordering operator<=>(const TLlong& a, const TLlong& b)
    {
        return a.value <=> b.value;
    }

    quint64 value = 0;
};

// IEEE 754 double: its 8 bytes as two words, bytes 0-3 first.
class TLdouble final : public RVLObject {
public:
    static constexpr quint32 kTypeId = 0x2210C154;

    TLdouble() = default;
    TLdouble(double v) : value(v) {}
    ~TLdouble() override = default;

    quint32 typeId() const override { return kTypeId; }
    int byteSize() const override { return 8; }
    void write(TLstream& stream) const override;
    // Two words with operator>>, low word first.
    void fromStream(TLstream& stream) override;
    // 'g' format, precision 6.
    QString toString() const override;
    // Low word and high word as 8 hex digits each, joined by one blank.
    QString valueString() const override;

    friend bool operator==(const TLdouble& a, const TLdouble& b) { return a.value == b.value; }

    double value = 0.0;
};

// Boolean: one word, 0x997275B5 for true, 0xBC799737 for false.
class TLBool final : public RVLObject {
public:
    static constexpr quint32 kTrueId = 0x997275B5;
    static constexpr quint32 kFalseId = 0xBC799737;

    TLBool() = default;
    TLBool(bool v) : value(v) {}
    ~TLBool() override = default;

    quint32 typeId() const override { return value ? kTrueId : kFalseId; }
    int byteSize() const override { return 4; }
    void write(TLstream& stream) const override { stream << static_cast<int>(typeId()); }
    // One word with readOneUnit(); any other word than the two ids throws
    // TLBadTypeIdException("TLBool::fromStream", word, 0).
    void fromStream(TLstream& stream) override;
    // "true" or "false".
    QString toString() const override;
    // typeId() as 8 hex digits.
    QString valueString() const override;

    friend bool operator==(const TLBool& a, const TLBool& b) { return a.value == b.value; }

    bool value = false;
};

}  // namespace tl::core

Q_DECLARE_TYPEINFO(tl::core::TLint, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tl::core::TLlong, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tl::core::TLdouble, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tl::core::TLBool, Q_RELOCATABLE_TYPE);
