#pragma once

#include "tl/core/shareddata.h"

#include <QTypeInfo>

#include <compare>
#include <string>

namespace tl::core {

// Payload of a TLstring: raw bytes (UTF-8 text by convention, not validated).
class TLstringData final : public TLAbstractTypeData {
public:
    TLstringData() = default;
    explicit TLstringData(std::string bytes) : value(std::move(bytes)) {}

    TLstringData* clone() const override;
    ~TLstringData() override;

    // Blocks come from a per-thread cache of freed payloads before the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // The byte string encoding of the stream.
    void write(TLstream& stream) const override;
    void read(TLstream& stream) override;
    int byteSize() const override;
    // The pretty hex dump of the encoding.
    QString valueString() const override;
    // The text in double quotes; 256 UTF-16 units or more: the first 255
    // followed by " ..." inside the quotes.
    QString toString() const override;

    std::string value;
};

// Byte string with a shared, copy-on-write payload. Read it with
// `s.cdata(TLstring::kTypeId)->value`; change it through data(), which
// detaches first.
class TLstring final : public TLSharedDataType {
public:
    static constexpr quint32 kTypeId = 0xB5286E24;

    // An empty string with a payload of its own.
    TLstring();
    // Its UTF-8 bytes.
    TLstring(const QString& text);
    // A copy of the bytes before the first NUL.
    TLstring(const char* bytes);
    // A copy of the bytes.
    explicit TLstring(const std::string& bytes);
    ~TLstring() override;

    TLstring(const TLstring&) = default;
    TLstring(TLstring&&) noexcept = default;
    TLstring& operator=(const TLstring&) = default;
    TLstring& operator=(TLstring&&) noexcept = default;

    quint32 typeId() const override { return kTypeId; }

    const TLstringData* cdata(quint32 expectedTypeId) const
    {
        return static_cast<const TLstringData*>(TLSharedDataType::cdata(expectedTypeId));
    }
    TLstringData* data(quint32 expectedTypeId)
    {
        // The common case inline: the right id and a payload of its own.
        TLAbstractTypeData* own = payload();
        if (expectedTypeId == kTypeId && own && own->refCount() == 1)
            return static_cast<TLstringData*>(own);
        return static_cast<TLstringData*>(TLSharedDataType::data(expectedTypeId));
    }

    // data(kTypeId), then the bytes are read into it.
    void fromStream(TLstream& stream) override;

    // Bytewise order as unsigned bytes, a prefix first. Both operands are read
    // through cdata(kTypeId), so a string without a payload throws.
    friend bool operator==(const TLstring& a, const TLstring& b);
    friend std::strong_ordering operator<=>(const TLstring& a, const TLstring& b);
};

}  // namespace tl::core

Q_DECLARE_TYPEINFO(tl::core::TLstring, Q_RELOCATABLE_TYPE);
