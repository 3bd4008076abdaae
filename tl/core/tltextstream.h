#pragma once

#include "tl/core/tlstring.h"
#include "tl/core/values.h"

#include <QTextStream>

// Plain values of the value types in text streams (log lines).
namespace tl::core {

// Signed decimal.
QTextStream& operator<<(QTextStream& out, const TLint& v);
// Unsigned decimal.
QTextStream& operator<<(QTextStream& out, const TLlong& v);
// 1 or 0.
QTextStream& operator<<(QTextStream& out, const TLBool& v);
// The text (UTF-8 decoded, no quotes); nothing without a payload.
QTextStream& operator<<(QTextStream& out, const TLstring& v);

}  // namespace tl::core
