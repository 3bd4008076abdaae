// Starting the in-process camera pair from a Qt test.
#pragma once

#include "tests/gui/callscreens/videofeed.h"

#include <QTest>

#include <memory>

namespace callscreenstest {

// Negotiates the pair and waits, bounded, until both pictures have frames.
inline bool startFlowingPair(CameraPair& pair)
{
    pair.start();
    return QTest::qWaitFor([&] { return pair.step(); }, 20000) &&
           QTest::qWaitFor([&] { return pair.flowing(); }, 20000);
}

// The call library set up and a red/blue pair flowing; null when the pair
// does not start. cleanupLibrary ends the library after the pair is gone.
inline std::unique_ptr<CameraPair> startLibraryWithPair()
{
    if (!initializeLibrary())
        return nullptr;
    auto pair = std::make_unique<CameraPair>(Picture{}, 30);
    if (!startFlowingPair(*pair))
        return nullptr;
    return pair;
}

}  // namespace callscreenstest
