#pragma once

#include <QtGlobal>

namespace crv::gui {

// The request limits of the main screen's pages. Each is read when its
// request is sent; tests may shrink them before.
struct PagesTimings {
    quint32 listedChannelsTimeout = 5000;  // ms, one send of the listed channels request
    qint32 listedChannelsSends = 3;        // sends before that request times out
};

// The process-wide record.
PagesTimings& pagesTimings();

}  // namespace crv::gui
