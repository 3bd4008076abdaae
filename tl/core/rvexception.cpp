#include "tl/core/rvexception.h"

#include <cstdio>

namespace {

constexpr std::size_t kMaxWhatBytes = 511;

std::string hex8(quint32 value)
{
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(value));
    return std::string(buf, 8);
}

std::string badTypeIdMessage(quint32 badId, quint32 validId)
{
    if (validId == 0)
        return "bad type id : 0x" + hex8(badId);
    return "bad type id (valid id: 0x" + hex8(validId) + ", bad id: 0x" + hex8(badId) + ")";
}

}  // namespace

RVException::RVException(std::string location, std::string message)
    : location_(std::move(location)), message_(std::move(message))
{
    what_ = location_ + " : [" + message_ + "]";
    if (what_.size() > kMaxWhatBytes)
        what_.resize(kMaxWhatBytes);
}

RVException::~RVException() = default;

const char* RVException::what() const noexcept
{
    return what_.c_str();
}

namespace tl::core {

TLBadTypeIdException::TLBadTypeIdException(std::string location, quint32 badId, quint32 validId)
    : RVException(std::move(location), badTypeIdMessage(badId, validId)),
      badId_(badId),
      validId_(validId)
{
}

}  // namespace tl::core
