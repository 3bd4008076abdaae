#include "net/error.h"

#include "net/errorcodes.h"
#include "tl/core/interfaces.h"

#include <set>

namespace crv {

Error::Error() = default;

Error::Error(int code) : code_(code) {}

Error::Error(const QSharedPointer<tl::TLError>& error)
    : code_(error ? errorCodeForId(error->typeId()) : 0), tlError_(error)
{
}

const QString& Error::toString() const
{
    return codeName(code_);
}

bool Error::isTemporary() const
{
    static const std::set<int> temporary = {RequestTimeout, SessionCleanup, 34};
    return temporary.count(code_) != 0;
}

}  // namespace crv
