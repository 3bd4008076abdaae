#pragma once

#include "gui/theme/color.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace crv {
class SingleQueuedCall;
}

namespace crv::gui {

class RVPixmap;
class TileLayout;

// One tile of a tile layout. Subclasses paint themselves; the layout places
// them and keeps their hover marks.
class TileLayoutItem {
public:
    // A negative natural width stands for the layout's available width, a
    // negative natural height for its minimum row height.
    TileLayoutItem(TileLayout* layout, int naturalWidth, int naturalHeight, bool hasFooter);
    virtual ~TileLayoutItem();

    TileLayoutItem(const TileLayoutItem&) = delete;
    TileLayoutItem& operator=(const TileLayoutItem&) = delete;

    virtual int naturalWidth() const;
    virtual int naturalHeight() const;
    virtual bool hasFooter() const { return hasFooter_; }
    virtual void click() {}
    virtual void draw(QPainter& painter) = 0;
    // The tile's row left the visible rectangle, or lies more than one
    // visible height away from it.
    virtual void hiddenFromView() {}
    virtual void farFromView() {}

    // In the host's coordinates.
    int left() const;
    int top() const;
    int width() const { return width_; }
    int height() const { return height_; }
    QRect rect() const { return QRect(left(), top(), width_, height_); }
    // Relative to the layout's geometry.
    int x() const { return x_; }
    int y() const { return y_; }
    void setX(int x) { x_ = x; }
    void setY(int y) { y_ = y; }
    void setWidth(int width) { width_ = width; }
    void setHeight(int height) { height_ = height; }

    quint64 id() const { return id_; }
    int index() const { return index_; }
    TileLayout* layout() const { return layout_; }
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered) { hovered_ = hovered; }
    bool isCloseHovered() const { return closeHovered_; }
    void setCloseHovered(bool hovered) { closeHovered_ = hovered; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Repaints the tile's rectangle grown by the frame width.
    void update();
    // Offset of the close icon from the tile's top.
    int closeIconTop() const;

private:
    friend class TileLayout;

    TileLayout* layout_;
    int naturalWidth_;
    int naturalHeight_;
    bool hasFooter_;
    quint64 id_ = 0;
    int index_ = 0;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool hovered_ = false;
    bool visible_ = true;
    bool closeHovered_ = false;
};

// One row of tiles; does not own them.
class TileLayoutRow {
public:
    TileLayoutRow(TileLayout* layout, int index, int top, int width);
    ~TileLayoutRow();

    TileLayoutRow(const TileLayoutRow&) = delete;
    TileLayoutRow& operator=(const TileLayoutRow&) = delete;

    void addItem(TileLayoutItem* item);
    void removeItem(TileLayoutItem* item);
    // Scales the row to the height; in automatic mode the tiles are placed
    // again and the last one may stretch to the row's width.
    void setHeight(float height);
    void paint(QPainter& painter);
    int contentWidth() const;

    TileLayout* layout() const { return layout_; }
    int index() const { return index_; }
    int top() const { return top_; }
    int width() const { return width_; }
    float height() const { return height_; }
    const QList<TileLayoutItem*>& items() const { return items_; }
    float aspectSum() const { return aspectSum_; }

private:
    TileLayout* layout_;
    int index_;
    int top_;
    int width_;
    float height_;
    QList<TileLayoutItem*> items_;
    float aspectSum_ = 0.0f;
};

// Merges repaint requests of single tiles into one pass per event-loop turn.
class TileLayoutItemUpdater : public QObject {
    Q_OBJECT

public:
    explicit TileLayoutItemUpdater(TileLayout* layout);
    ~TileLayoutItemUpdater() override;

    void schedule();

public slots:
    void handleItemsUpdate();

private:
    TileLayout* layout_;
    SingleQueuedCall* call_;
};

// Arranges tiles in rows and paints them: justified rows that keep every
// tile's aspect ratio (columns 0), or a fixed number of equally wide tiles
// per row. Holds its tiles; deletes them only in clear(). The host feeds the
// pointer and receives the hooks.
class TileLayout {
public:
    // The style's icon slots of the close icons.
    static constexpr int kCloseBlueSlot = 24;
    static constexpr int kCloseWhiteSlot = 25;
    // "close_small" as a cut-out: the cross shows the fill drawn under it.
    static constexpr int kCloseSmallSlot = 175;

    explicit TileLayout(int minRowHeight);
    virtual ~TileLayout();

    TileLayout(const TileLayout&) = delete;
    TileLayout& operator=(const TileLayout&) = delete;

    // Hooks for the host.
    virtual void itemSelected(quint64 id);
    virtual void itemHovered(quint64 id);
    virtual void itemClosed(quint64 id);
    virtual void repaintArea(const QRect& rect);
    virtual void setSize(const QSize& size);

    void setMinRowHeight(int height) { minRowHeight_ = height; }
    int minRowHeight() const { return minRowHeight_; }
    // Never below the minimum row height.
    void setMaxRowHeight(int height);
    int maxRowHeight() const { return maxRowHeight_; }
    void setSpacing(int spacing);
    int spacing() const { return spacing_; }
    void setFooterMargin(int margin);
    int footerMargin() const { return footerMargin_; }
    void setFrameWidth(int width);
    int frameWidth() const { return frameWidth_; }

    // Stored only: set before adding tiles, or relayout.
    void setColumns(int columns) { columns_ = columns; }
    int columns() const { return columns_; }
    void setCloseMode(int mode) { closeMode_ = mode; }
    int closeMode() const { return closeMode_; }
    void setSmallCloseIcon(bool small) { smallCloseIcon_ = small; }
    bool hasSmallCloseIcon() const { return smallCloseIcon_; }
    void setBalanceLastRows(bool on) { balanceLastRows_ = on; }
    bool balanceLastRows() const { return balanceLastRows_; }
    void setBreakBeforeLandscape(bool on) { breakBeforeLandscape_ = on; }
    bool breakBeforeLandscape() const { return breakBeforeLandscape_; }
    void setUniformHeights(bool on) { uniformHeights_ = on; }
    bool uniformHeights() const { return uniformHeights_; }

    void setWidth(int width, bool withMargins);
    int availableWidth() const { return availableWidth_; }
    bool withMargins() const { return withMargins_; }

    void setGeometry(const QRect& rect) { geometry_ = rect; }
    const QRect& geometry() const { return geometry_; }
    // A null rectangle means that everything is visible.
    void setVisibleRect(const QRect& rect) { visibleRect_ = rect; }
    const QRect& visibleRect() const { return visibleRect_; }

    void setEmptyHeight(int height);
    // A null colour gives the input hint grey.
    void setEmptyText(const QString& text, const Color& color = Color(), int flags = 0);
    const QString& emptyText() const { return emptyText_; }

    // False, changing nothing, for a null tile, a known id and, in automatic
    // mode, a tile without natural width or height. The caller keeps a
    // refused tile.
    bool addItem(quint64 id, TileLayoutItem* item);
    // Under a random id.
    bool addItem(TileLayoutItem* item);
    // Hands the tile back to the caller without deleting it.
    bool removeItem(quint64 id);

    TileLayoutItem* item(quint64 id) const { return itemsById_.value(id, nullptr); }
    TileLayoutItem* itemAt(int index) const;
    int count() const { return int(itemsById_.size()); }
    bool isEmpty() const { return itemsById_.isEmpty(); }
    TileLayoutItem* itemAtPoint(const QPoint& point) const;
    int indexAt(const QPoint& point) const;

    // Deletes every tile and row and drops the empty text.
    void clear();
    void relayout();
    void updateSize();

    int maximumHeight() const;
    int contentWidth() const;
    const QList<TileLayoutRow*>& rows() const { return rows_; }

    void paint(QPainter& painter);

    void mouseMove(const QPoint& point);
    void mouseRelease();
    void leave();
    TileLayoutItem* hoveredItem() const { return hoveredItem_; }

    // Repaints the tile once when the event loop runs, however often it is
    // asked before.
    void scheduleItemUpdate(quint64 id);
    void processPendingUpdates();

    static QSize closeIconSize();
    static int closeIconMargin();

    // The tile's rectangle grown by the frame width on every side.
    QRect grownRect(const TileLayoutItem* item) const;

private:
    friend class TileLayoutRow;

    void placeItem(TileLayoutItem* item);
    void appendItem(TileLayoutItem* item, bool forced);
    float closingHeight(const TileLayoutRow* row) const;
    // Whether the tile still fits beside the row's tiles when the row closes
    // without stretching its last tile (at the maximum height); rows of uniform
    // heights always take it.
    bool fitsUnstretched(const TileLayoutRow* row, const TileLayoutItem* item) const;
    void clearRows();
    void unhover();
    QRect closeArea(const TileLayoutItem* item) const;
    void paintCloseIcon(QPainter& painter, const TileLayoutItem* item) const;
    void paintItem(QPainter& painter, TileLayoutItem* item) const;
    // The rows' running tops and heights as painting counts them.
    void ensureRowOffsets();
    // Tells the tiles of a row that left the view, once per change.
    void tellRow(int index, quint8 state);
    void rowsChanged();

    int minRowHeight_;
    int maxRowHeight_ = 0;
    int spacing_;
    int marginReserve_;
    int footerMargin_ = 0;
    int frameWidth_;
    int columns_ = 0;
    bool withMargins_ = false;
    bool balanceLastRows_ = false;
    bool breakBeforeLandscape_ = false;
    bool uniformHeights_ = false;
    int closeMode_ = 0;
    QHash<quint64, TileLayoutItem*> itemsById_;
    QList<TileLayoutItem*> items_;
    QSet<quint64> pendingUpdates_;
    TileLayoutItemUpdater* updater_ = nullptr;
    TileLayoutItem* hoveredItem_ = nullptr;
    QList<TileLayoutRow*> rows_;
    int availableWidth_ = 0;
    int placedCount_ = 0;
    TileLayoutRow* currentRow_ = nullptr;
    QRect geometry_{0, 0, 0, 0};
    QRect visibleRect_;
    int emptyHeight_ = 0;
    QString emptyText_;
    int emptyTextFlags_ = 0;
    Color emptyTextColor_;
    bool smallCloseIcon_ = false;

    // Painting's book-keeping: offsets of the rows from the geometry's top,
    // their painted heights, what each row's tiles were last told (0 shown,
    // 1 hidden, 2 far), the rows near the view at the last paint, and
    // whether every row must be looked at again.
    QList<int> rowOffsets_;
    QList<int> rowExtents_;
    QList<quint8> rowStates_;
    int nearFirst_ = 0;
    int nearLast_ = -1;
    bool rowOffsetsDirty_ = true;
    bool untold_ = true;
};

}  // namespace crv::gui
