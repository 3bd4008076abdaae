// Library log lines, sent to the host's log callback.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "voxalin/voxalin.h"

namespace crv::voxalin {

void setLogCallback(LogCallback callback);
LogCallback logCallback();

// Adds or removes the sink that passes WebRTC's own lines to the callback.
void enableWebRtcLog(bool enable);

void logText(int level, const std::string& text);

// Joins the items with one blank each; nothing is formatted without a callback.
template <typename... Items>
void log(int level, Items&&... items)
{
    if (!logCallback())
        return;
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : " ") << std::forward<Items>(items), first = false), ...);
    logText(level, out.str());
}

template <typename... Items>
void logInfo(Items&&... items)
{
    log(0, std::forward<Items>(items)...);
}

template <typename... Items>
void logWarning(Items&&... items)
{
    log(1, std::forward<Items>(items)...);
}

template <typename... Items>
void logError(Items&&... items)
{
    log(2, std::forward<Items>(items)...);
}

}  // namespace crv::voxalin
