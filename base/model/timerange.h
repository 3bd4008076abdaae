#pragma once

#include <QtGlobal>

namespace crv::base {

// A time window in Unix seconds; usable only when from < to. Both ends 0
// means nothing loaded.
struct TimeRange {
    qint64 from = 0;
    qint64 to = 0;
};

}  // namespace crv::base
