#pragma once

// A media item of no size that paints nothing, for tests that need an item
// of a kind without its layout (tracks, click targets, the message's kinds).

#include "base/history/historymedia.h"

namespace testsupport {

class ZeroSizeMedia : public crv::base::HistoryMedia {
public:
    int layout(int) override
    {
        setSize(0, 0);
        return 0;
    }
    void paint(QPainter*, int, int) override {}

protected:
    using HistoryMedia::HistoryMedia;
};

}  // namespace testsupport
