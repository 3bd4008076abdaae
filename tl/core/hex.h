#pragma once

#include <QString>
#include <QtGlobal>

namespace tl::core {

// A 32-bit value as 8 lower-case hexadecimal digits, zero-filled
// (0x1CB5C415 -> "1cb5c415"). The form of every id and raw word in texts.
inline QString hexWord(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// The value of one lower-case hex digit ('0'-'9', 'a'-'f'); anything else
// throws RVException("hexCharToByte()", "bad hex char").
quint8 hexCharToByte(char c);

}  // namespace tl::core
