#pragma once

#include <QChar>

namespace crv::emoji {

// Index + 1 of the table entry whose emoji sequence starts at begin, 0 when
// none does. Reads nothing at or past end, nothing before begin. On a match
// and with a non-null length, writes the number of code units matched, every
// skipped U+FE0F included; otherwise leaves it untouched. Generated from the
// table's data (tools/emojigen).
int matchSequence(const QChar* begin, const QChar* end, int* length);

}  // namespace crv::emoji
