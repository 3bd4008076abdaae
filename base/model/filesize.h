#pragma once

#include <QString>
#include <QtGlobal>

namespace crv::base {

// "N bytes" up to 1023, "N Kb" (whole kilobytes) below one megabyte, else
// "N.N MB". Not translated.
QString formatFileSize(qint64 bytes);

}  // namespace crv::base
