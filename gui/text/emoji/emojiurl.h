#pragma once

#include <QString>

namespace crv::emoji {
struct One;
}

namespace crv::gui {

// The emoji of an "emoji://i<index>" address; null for any other address
// or an index outside the table. A tail that is not a decimal int counts
// as index 0.
const emoji::One* emojiFromUrl(const QString& url);

}  // namespace crv::gui
