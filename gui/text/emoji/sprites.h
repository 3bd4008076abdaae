#pragma once

#include <QByteArray>
#include <QList>

#include "gui/text/emoji/emoji.h"
#include "gui/theme/rvpixmap.h"

class QPainter;

namespace crv::emoji {

// Size indexes of the drawing requests: 0 text, 1 large, 2 picker, 3 small.
inline constexpr int kSizeCount = 4;
inline constexpr int kSheetCount = 7;
inline constexpr int kSheetColumns = 32;
inline constexpr int kSheetRows = 16;
inline constexpr int kPerSheet = kSheetColumns * kSheetRows;
inline constexpr int kRecentCount = 42;

// Builds the table, loads the sheets ":/images/emoji_<n>.webp" cut to the
// four device-pixel sizes and restores the recent list from the settings.
// Does nothing at all when size0 or size2 is 0. Called once at GUI start.
void loadSprites(int size0, int size1, int size2, int size3);

// Draws one emoji with its top-left corner at (x, y), logical coordinates.
// Nothing is drawn without a loaded sheet.
void draw(QPainter* painter, const One* emoji, int x, int y, int sizeIndex);
// One emoji's cell; null when it cannot be had.
gui::RVPixmap pixmap(const One* emoji, int sizeIndex);
// The loaded sheet of a size index, null when it did not load.
const gui::RVPixmap& sheet(int sizeIndex, int sheetIndex);
// The device-pixel size of a size index, 0 before loadSprites.
int spriteSize(int sizeIndex);

// The recent list for -1, else the list of picker category `category`.
const QList<const One*>* recentOrCategory(int category);
// The use counts, entry by entry with recentOrCategory(-1).
const QList<qint16>& recentCounts();
// Counts one use of an emoji.
void addRecent(const One* emoji);
// One pass that restores the order by use count after an addRecent.
void sortRecent();
// Sorts, then writes the list for AppSettings::setRecentEmoji.
QByteArray serializeRecent();
// Replaces the list from serialized data; anything but exactly 42 known
// emoji gives the default list.
void loadRecent(const QByteArray& data);

}  // namespace crv::emoji
