#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace crv::base {

class HistoryItem;

// The width every item of a history of the given width is laid out at.
int historyItemWidth(int historyWidth);

// A run of consecutive items. It never deletes them: its destructor only
// detaches each one.
class HistoryBlock {
public:
    explicit HistoryBlock(int capacity);
    ~HistoryBlock();

    HistoryBlock(const HistoryBlock&) = delete;
    HistoryBlock& operator=(const HistoryBlock&) = delete;

    HistoryItem* itemAt(int index) const;
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    HistoryItem* first() const { return items_.isEmpty() ? nullptr : items_.first(); }
    HistoryItem* last() const { return items_.isEmpty() ? nullptr : items_.last(); }

    int top() const { return top_; }
    void setTop(int top) { top_ = top; }
    int height() const { return height_; }
    void setHeight(int height) { height_ = height; }
    HistoryBlock* next() const { return next_; }
    void setNext(HistoryBlock* block) { next_ = block; }
    HistoryBlock* previous() const { return previous_; }
    void setPrevious(HistoryBlock* block) { previous_ = block; }

    // Returns the new item's index.
    int append(HistoryItem* item);
    // Renumbers the items after it; height and tops wait for the next layout.
    void removeItem(HistoryItem* item);
    // Puts the item at the index (the count appends) and renumbers the rest.
    void insert(int index, HistoryItem* item);
    // Lays every item out at the item width of the history width; returns
    // and stores the block height.
    int layout(int historyWidth);
    // Lays out one item again and moves the items after it; returns the
    // change of the block height.
    int relayoutItem(HistoryItem* item, int historyWidth);

private:
    HistoryBlock* next_ = nullptr;
    HistoryBlock* previous_ = nullptr;
    QList<HistoryItem*> items_;
    qint32 height_ = 0;
    qint32 top_ = 0;
    // An item was removed since the last layout: heights and tops are old.
    bool stale_ = true;
};

// The ordered container of one history's items, in blocks of at most 50.
// Layout is lazy: adding a block or clearing marks it dirty and reports
// itemsChanged; resizeToWidth then lays everything out.
class HistoryBase {
public:
    enum ItemSearchFunctorResult { Take = 0, Continue = 1, Stop = 2 };
    using SearchFunction = std::function<ItemSearchFunctorResult(const HistoryItem*)>;

    HistoryBase() = default;
    // Deletes the blocks; the items stay alive, detached.
    virtual ~HistoryBase();

    HistoryBase(const HistoryBase&) = delete;
    HistoryBase& operator=(const HistoryBase&) = delete;

    // The total height changed.
    virtual void heightChanged() = 0;
    // Items or blocks were added, or the container was cleared.
    virtual void itemsChanged() = 0;
    // One item must be repainted.
    virtual void itemChanged(HistoryItem* item) = 0;
    // An item is being destroyed and must be forgotten.
    virtual void itemRemoved(HistoryItem* item) = 0;

    // Appends an item at the very end of the history.
    void _addItem(HistoryItem* item);
    // Link and insert a filled block; no layout, no report.
    void appendBlock(HistoryBlock* block);
    // Moves a placed item to just before `before` (null: to the end) and
    // lays the blocks out again; a block left empty goes.
    void moveItem(HistoryItem* item, HistoryItem* before);
    // Deletes an item, placed or not; a block left empty goes and the rest
    // is laid out again.
    void destroyItem(HistoryItem* item);
    void prependBlock(HistoryBlock* block);
    // Block tops and the total height from the stored block heights.
    void updateBlockTops();
    // Lays everything out unless the width is unchanged and nothing is
    // dirty; returns the total height.
    int resizeToWidth(int width);
    void markLayoutDirty();
    // Re-lays the item's block out when relayout is set, shifting the later
    // blocks; always asks for a repaint of the item.
    void itemResized(HistoryItem* item, bool relayout);
    // A placed item's date moved to another day: its date header and the
    // next item's follow, and a header it keeps reads the new day.
    void itemDayChanged(HistoryItem* item);

    int height() const { return height_; }
    int width() const { return width_; }
    bool isEmpty() const { return blocks_.isEmpty(); }
    const QList<HistoryBlock*>& blocks() const { return blocks_; }

    // The item whose range holds y, or null.
    HistoryItem* itemAt(int y) const;
    // From the newest item lying wholly above y towards the oldest.
    HistoryItem* searchAbove(int y, const SearchFunction& fn) const;
    // From the newest item towards the oldest.
    HistoryItem* searchBackward(const SearchFunction& fn) const;

    // The item and offset that the view keeps at the top of its viewport.
    void updateScrollAnchor(int y);
    HistoryItem* scrollAnchorItem() const { return scrollAnchorItem_; }
    int scrollAnchorOffset() const { return scrollAnchorOffset_; }
    void setScrollAnchor(HistoryItem* item, int offset);

    // Deletes every block, detaching the items (the model owns them).
    void clear();

private:
    // Newest first; with `above`, only the items lying wholly above that y.
    HistoryItem* searchFromNewest(const SearchFunction& fn, std::optional<int> above) const;
    // Unlinks and deletes an emptied block; returns null.
    HistoryBlock* dropEmptyBlock(HistoryBlock* block);
    // The first item of each day carries the date header.
    static void updateDateHeader(HistoryItem* item);

    QList<HistoryBlock*> blocks_;
    qint32 height_ = 0;
    qint32 width_ = 0;
    bool layoutDirty_ = false;
    HistoryItem* scrollAnchorItem_ = nullptr;
    qint32 scrollAnchorOffset_ = 0;
};

}  // namespace crv::base
