#pragma once

#include "tl/core/tlstring.h"

#include <QString>

namespace crv::base {

// The text of a protocol string (UTF-8 bytes).
inline QString fromTLstring(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

}  // namespace crv::base
