#pragma once

#include "tl/core/rvlobject.h"
#include "tl/core/tlstream.h"

#include <QByteArray>
#include <QTypeInfo>

#include <array>

// The transport's 128- and 256-bit values (nonces and nonce hashes). Bare
// values like TLint and TLlong: written without a constructor id, word 0
// first. No arithmetic: they are compared word by word and copied whole; the
// bytes keep their order from generation to the wire.

namespace tl::core {

class TLint128 final : public RVLObject {
public:
    static constexpr quint32 kTypeId = 0x4BB5362B;
    static constexpr int kWords = 4;

    TLint128() = default;
    explicit TLint128(const std::array<quint32, kWords>& w) : words(w) {}
    ~TLint128() override = default;

    // The first 16 bytes of `bytes` (zeros for the missing ones).
    static TLint128 fromBytes(const QByteArray& bytes);
    // The 16 bytes in their held order.
    QByteArray toBytes() const;

    quint32 typeId() const override { return kTypeId; }
    int byteSize() const override { return 4 * kWords; }
    // Words 0 to 3, one word write each.
    void write(TLstream& stream) const override;
    // Four words with readOneUnit(), each stored before the next is read.
    void fromStream(TLstream& stream) override;
    // The same text as valueString().
    QString toString() const override;
    // The words as 8 hex digits each, joined by single blanks.
    QString valueString() const override;

    friend bool operator==(const TLint128& a, const TLint128& b) { return a.words == b.words; }

    std::array<quint32, kWords> words{};
};

class TLint256 final : public RVLObject {
public:
    static constexpr quint32 kTypeId = 0x0929C32F;
    static constexpr int kWords = 8;

    TLint256() = default;
    explicit TLint256(const std::array<quint32, kWords>& w) : words(w) {}
    ~TLint256() override = default;

    // The first 32 bytes of `bytes` (zeros for the missing ones).
    static TLint256 fromBytes(const QByteArray& bytes);
    // The 32 bytes in their held order.
    QByteArray toBytes() const;

    quint32 typeId() const override { return kTypeId; }
    int byteSize() const override { return 4 * kWords; }
    // Words 0 to 7, one word write each.
    void write(TLstream& stream) const override;
    // Eight words with readOneUnit(), each stored before the next is read.
    void fromStream(TLstream& stream) override;
    // "0x" followed by valueString().
    QString toString() const override;
    // The words as 8 hex digits each, joined by single blanks.
    QString valueString() const override;

    friend bool operator==(const TLint256& a, const TLint256& b) { return a.words == b.words; }

    std::array<quint32, kWords> words{};
};

}  // namespace tl::core

Q_DECLARE_TYPEINFO(tl::core::TLint128, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tl::core::TLint256, Q_RELOCATABLE_TYPE);
