#pragma once

#include "tl/core/rvlobject.h"

namespace tl::core {

// A reference-counted payload of a value type. The count is a plain int: a
// payload and every holder sharing it stay on one thread at a time.
class TLAbstractTypeData {
public:
    TLAbstractTypeData() = default;
    TLAbstractTypeData(const TLAbstractTypeData&) = delete;
    TLAbstractTypeData& operator=(const TLAbstractTypeData&) = delete;

    // A new payload with count 1 holding a copy of the value.
    virtual TLAbstractTypeData* clone() const = 0;
    virtual ~TLAbstractTypeData();
    virtual void write(TLstream& stream) const = 0;
    virtual void read(TLstream& stream) = 0;
    virtual int byteSize() const = 0;
    virtual QString valueString() const = 0;
    virtual QString toString() const = 0;

    // Holders sharing this payload.
    int refCount() const { return ref_; }

private:
    friend class TLSharedDataType;
    int ref_ = 1;
};

// Copy-on-write holder of a TLAbstractTypeData payload. Copies share the
// payload; data() detaches a shared one. Only a moved-from holder has no
// payload.
class TLSharedDataType : public RVLObject {
public:
    TLSharedDataType() = default;
    // Takes over `payload` with its count.
    explicit TLSharedDataType(TLAbstractTypeData* payload) : d_(payload) {}
    TLSharedDataType(const TLSharedDataType& other);
    TLSharedDataType(TLSharedDataType&& other) noexcept;
    TLSharedDataType& operator=(const TLSharedDataType& other);
    TLSharedDataType& operator=(TLSharedDataType&& other) noexcept;
    ~TLSharedDataType() override;

    // The payload, read-only. `expectedTypeId` other than typeId() throws
    // TLBadTypeIdException("TLSharedDataType::cdata", expectedTypeId,
    // typeId()); no payload throws RVException("TLSharedDataType::cdata",
    // "data == nullptr").
    const TLAbstractTypeData* cdata(quint32 expectedTypeId) const;
    // The same checks (location "TLSharedDataType::data"), then a payload of
    // this holder's own: a shared one is cloned first.
    TLAbstractTypeData* data(quint32 expectedTypeId);
    // False only after the holder was moved from.
    bool hasPayload() const { return d_ != nullptr; }

    // Payload's size; 0 without a payload.
    int byteSize() const override;
    // Payload's write; nothing without a payload.
    void write(TLstream& stream) const override;
    // data(typeId()), then the payload reads itself (bare, no id).
    void fromStream(TLstream& stream) override;
    // Payload's texts; empty without a payload.
    QString toString() const override;
    QString valueString() const override;

protected:
    TLAbstractTypeData* payload() const { return d_; }

private:
    void release() noexcept;

    TLAbstractTypeData* d_ = nullptr;
};

}  // namespace tl::core
