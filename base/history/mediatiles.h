#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>

class QPainter;

namespace crv::base {

// What a media item gives the justified-rows tile layout that places its
// tiles. Tiles are known by the index the item added them with.
class MediaTilesHost {
public:
    virtual ~MediaTilesHost() = default;

    virtual int tileNaturalWidth(int index) const = 0;
    virtual int tileNaturalHeight(int index) const = 0;
    virtual void drawTile(QPainter& painter, int index, const QRect& rect, bool hovered) = 0;
    virtual void tileClicked(int) {}
    // A tile or the whole layout wants a repaint.
    virtual void tilesRepaint() {}
    // The laid-out size changed.
    virtual void tilesResized() {}
};

struct MediaTilesOptions {
    int minRowHeight = 0;
    int spacing = 0;
    int footerMargin = 0;
    bool uniformHeights = false;
    bool balanceLastRows = false;
    bool breakBeforeLandscape = false;
};

// The interface's tile layout run for a media item, in the item's own
// coordinates.
class MediaTiles {
public:
    virtual ~MediaTiles() = default;

    // False for a refused tile (no natural size, a known key).
    virtual bool addTile(quint64 key, int index, bool rowStart) = 0;
    virtual bool isEmpty() const = 0;
    virtual void setMinRowHeight(int height) = 0;
    virtual int minRowHeight() const = 0;
    // Rows are never laid out taller; a value below the minimum row height
    // stands for that minimum.
    virtual void setMaxRowHeight(int height) = 0;
    // Lays the tiles out again for the width; no margins.
    virtual void setWidth(int width) = 0;
    virtual int availableWidth() const = 0;
    virtual int contentWidth() const = 0;
    virtual QRect geometry() const = 0;
    virtual void setGeometry(const QRect& rect) = 0;
    // Null for a key without a tile.
    virtual QRect tileRect(quint64 key) const = 0;
    virtual void paint(QPainter& painter) = 0;
    virtual void mouseMove(const QPoint& point) = 0;
    // Clicks the hovered tile.
    virtual void mouseRelease() = 0;
    virtual void relayout() = 0;
    virtual void updateTile(quint64 key) = 0;
};

}  // namespace crv::base
