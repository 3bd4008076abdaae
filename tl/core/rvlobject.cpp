#include "tl/core/rvlobject.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"

namespace tl::core {

bool RVLObject::isModel() const
{
    return false;
}

bool RVLObject::isRequest() const
{
    return false;
}

bool RVLModel::isModel() const
{
    return true;
}

int RVLModel::byteSize() const
{
    return fieldsByteSize() + 4;
}

void RVLModel::write(TLstream& stream) const
{
    stream << static_cast<int>(typeId());
    writeFields(stream);
}

void RVLModel::fromStream(TLstream& stream)
{
    const quint32 word = static_cast<quint32>(stream.readOneUnit());
    if (word != typeId())
        throw TLBadTypeIdException("RVLModel::fromStream", word, typeId());
    readFields(stream);
}

QString RVLModel::toString() const
{
    return QString();
}

QString RVLModel::valueString() const
{
    return QString();
}

bool RVLModel::isError() const
{
    return false;
}

bool RVLModel::isAuthorizationResponse() const
{
    return false;
}

bool RVLModel::isTempAuthorizationResponse() const
{
    return false;
}

bool RVLModel::isLogoutResponse() const
{
    return false;
}

bool RVLModel::isTempPermission() const
{
    return false;
}

bool RVLModel::isTempPermissionSet() const
{
    return false;
}

bool RVLModel::isTempUserAuthorizationResponse() const
{
    return false;
}

void RVLModel::writeFields(TLstream&) const {}

void RVLModel::readFields(TLstream&) {}

int RVLModel::fieldsByteSize() const
{
    return 0;
}

bool RVLRequest::isRequest() const
{
    return true;
}

void RVLRequest::fromStream(TLstream&)
{
    throw RVException("RVLRequest::fromStream", "not implemented");
}

QString RVLRequest::toString() const
{
    return valueString();
}

}  // namespace tl::core
