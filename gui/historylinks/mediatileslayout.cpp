/*
 * Puts a media item's tiles on the widget kit's tile layout while the host decides their sizes,
 * drawing and clicks. Calls on the MediaTiles interface go down to TileLayout; the layout's
 * questions come back through a HostedTile to the host, which knows the tile by its index. Lookups
 * from outside go by key instead, so addTile() is where key and index are tied together. Repaints
 * and size changes of the layout also end at the host, but only while hostReady_ is set.
 */
#include "gui/historylinks/mediatileslayout.h"

#include "gui/widgets/tilelayout.h"

#include <QPainter>

namespace crv::base {

namespace {

class HostedTiles;

// One tile that asks the host for its size, drawing and clicks.
class HostedTile final : public gui::TileLayoutItem {
public:
    HostedTile(gui::TileLayout* layout, MediaTilesHost* host, int index, bool rowStart)
        : TileLayoutItem(layout, -1, -1, rowStart), host_(host), index_(index)
    {
    }

    // As for a tile's own size, a negative one stands for the layout's
    // available width or minimum row height.
    int naturalWidth() const override
    {
        const int width = host_->tileNaturalWidth(index_);
        // With an available width of 320, a host answer of -1 becomes 320; a tile that has no
        // layout passes the -1 on.
        return width < 0 && layout() ? layout()->availableWidth() : width;
    }
    int naturalHeight() const override
    {
        const int height = host_->tileNaturalHeight(index_);
        return height < 0 && layout() ? layout()->minRowHeight() : height;
    }
    void click() override { host_->tileClicked(index_); }
    void draw(QPainter& painter) override { host_->drawTile(painter, index_, rect(), isHovered()); }

private:
    MediaTilesHost* host_;
    int index_;
};

class HostedTiles final : public MediaTiles, public gui::TileLayout {
public:
    HostedTiles(MediaTilesHost* host, const MediaTilesOptions& options)
        : TileLayout(options.minRowHeight), host_(host)
    {
        setSpacing(options.spacing);
        setFooterMargin(options.footerMargin);
        setUniformHeights(options.uniformHeights);
        setBalanceLastRows(options.balanceLastRows);
        setBreakBeforeLandscape(options.breakBeforeLandscape);
        // The caller has no pointer to these tiles until construction ends, so a hook set off by
        // the setters above must not reach the host.
        hostReady_ = true;
    }
    ~HostedTiles() override
    {
        // Cleared first, so that a repaint or resize set off by clear() no longer calls the host.
        hostReady_ = false;
        clear();
    }

    bool addTile(quint64 key, int index, bool rowStart) override
    {
        auto* tile = new HostedTile(this, host_, index, rowStart);
        // After a refusal the tile still belongs to this method, which deletes it; an accepted one
        // is left to the layout.
        if (addItem(key, tile))
            return true;
        delete tile;
        return false;
    }
    // The forwards name TileLayout because an unqualified call would find this override again and
    // recurse without end.
    bool isEmpty() const override { return TileLayout::isEmpty(); }
    void setMinRowHeight(int height) override { TileLayout::setMinRowHeight(height); }
    int minRowHeight() const override { return TileLayout::minRowHeight(); }
    void setMaxRowHeight(int height) override { TileLayout::setMaxRowHeight(height); }
    void setWidth(int width) override
    {
        // Setting 300 again on a layout 300 wide without margins goes straight to relayout(); a
        // new width, or margins in force, takes the layout's own setter.
        if (width == availableWidth() && !withMargins())
            TileLayout::relayout();
        else
            TileLayout::setWidth(width, false);
    }
    int availableWidth() const override { return TileLayout::availableWidth(); }
    int contentWidth() const override { return TileLayout::contentWidth(); }
    QRect geometry() const override { return TileLayout::geometry(); }
    void setGeometry(const QRect& rect) override { TileLayout::setGeometry(rect); }
    QRect tileRect(quint64 key) const override
    {
        const gui::TileLayoutItem* tile = item(key);
        // An unknown key gives a null rectangle.
        return tile ? tile->rect() : QRect();
    }
    void paint(QPainter& painter) override { TileLayout::paint(painter); }
    void mouseMove(const QPoint& point) override { TileLayout::mouseMove(point); }
    void mouseRelease() override { TileLayout::mouseRelease(); }
    void relayout() override { TileLayout::relayout(); }
    void updateTile(quint64 key) override
    {
        if (gui::TileLayoutItem* tile = item(key))
            tile->update();
    }

    void repaintArea(const QRect&) override
    {
        // The area is dropped, as the host's repaint call takes none.
        if (hostReady_)
            host_->tilesRepaint();
    }
    void setSize(const QSize& size) override
    {
        // The base takes the size first, so a host that asks for it inside tilesResized() gets the
        // new one.
        TileLayout::setSize(size);
        if (hostReady_)
            host_->tilesResized();
    }

private:
    MediaTilesHost* host_;
    // The hooks reach the host only between construction and destruction.
    bool hostReady_ = false;
};

}  // namespace

std::unique_ptr<MediaTiles> createTileLayoutTiles(MediaTilesHost* host,
                                                  const MediaTilesOptions& options)
{
    return std::make_unique<HostedTiles>(host, options);
}

}  // namespace crv::base
