#include "tl/core/shareddata.h"

#include "tl/core/rvexception.h"

#include <utility>

namespace tl::core {

TLAbstractTypeData::~TLAbstractTypeData() = default;

TLSharedDataType::TLSharedDataType(const TLSharedDataType& other) : RVLObject(other), d_(other.d_)
{
    if (d_)
        ++d_->ref_;
}

TLSharedDataType::TLSharedDataType(TLSharedDataType&& other) noexcept
    : RVLObject(std::move(other)), d_(std::exchange(other.d_, nullptr))
{
}

TLSharedDataType& TLSharedDataType::operator=(const TLSharedDataType& other)
{
    if (d_ != other.d_) {
        if (other.d_)
            ++other.d_->ref_;
        release();
        d_ = other.d_;
    }
    return *this;
}

TLSharedDataType& TLSharedDataType::operator=(TLSharedDataType&& other) noexcept
{
    if (this != &other) {
        release();
        d_ = std::exchange(other.d_, nullptr);
    }
    return *this;
}

TLSharedDataType::~TLSharedDataType()
{
    release();
}

void TLSharedDataType::release() noexcept
{
    if (d_ && --d_->ref_ == 0)
        delete d_;
    d_ = nullptr;
}

const TLAbstractTypeData* TLSharedDataType::cdata(quint32 expectedTypeId) const
{
    if (expectedTypeId != typeId())
        throw TLBadTypeIdException("TLSharedDataType::cdata", expectedTypeId, typeId());
    if (!d_)
        throw RVException("TLSharedDataType::cdata", "data == nullptr");
    return d_;
}

TLAbstractTypeData* TLSharedDataType::data(quint32 expectedTypeId)
{
    if (expectedTypeId != typeId())
        throw TLBadTypeIdException("TLSharedDataType::data", expectedTypeId, typeId());
    if (!d_)
        throw RVException("TLSharedDataType::data", "data == nullptr");
    if (d_->ref_ != 1) {
        TLAbstractTypeData* copy = d_->clone();
        --d_->ref_;
        d_ = copy;
    }
    return d_;
}

int TLSharedDataType::byteSize() const
{
    return d_ ? d_->byteSize() : 0;
}

void TLSharedDataType::write(TLstream& stream) const
{
    if (d_)
        d_->write(stream);
}

void TLSharedDataType::fromStream(TLstream& stream)
{
    data(typeId())->read(stream);
}

QString TLSharedDataType::toString() const
{
    return d_ ? d_->toString() : QString();
}

QString TLSharedDataType::valueString() const
{
    return d_ ? d_->valueString() : QString();
}

}  // namespace tl::core
