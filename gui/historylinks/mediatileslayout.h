#pragma once

#include "base/history/mediatiles.h"

#include <memory>

namespace crv::base {

// A media item's tiles on the widget kit's tile layout.
std::unique_ptr<MediaTiles> createTileLayoutTiles(MediaTilesHost* host,
                                                  const MediaTilesOptions& options);

}  // namespace crv::base
