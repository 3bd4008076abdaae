#pragma once

#include <QString>
#include <QtGlobal>

namespace crv::gui {

// "mm:ss" below an hour, "h:mm:ss" from an hour on.
QString formatDuration(int seconds);
// "done / total" in bytes, whole Kb or MB with one decimal, the unit chosen by
// the total alone.
QString formatBytesProgress(qint64 done, qint64 total);

}  // namespace crv::gui
