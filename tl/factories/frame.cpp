#include "tl/factories/frame.h"

#include <string>

namespace tl::factories {

void wrongId(quint32 word, quint32 id)
{
    throw core::TLBadTypeIdException("RVLModel::fromStream", word, id);
}

void badTypeId(const char* location, quint32 id)
{
    throw core::TLBadTypeIdException(location, id, 0);
}

void refuse(const char* location)
{
    throw RVException(location, "not implemented");
}

void nullField(const char* location, const char* field)
{
    throw RVException(location, std::string("null field ") + field);
}

}  // namespace tl::factories
