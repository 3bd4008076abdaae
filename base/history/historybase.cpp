/*
 * Keeps the items of one history in a linked chain of blocks and works out where each stands
 * vertically. Positions have two levels: an item stores its top within its block, and a block its
 * top within the history, so a height change moves the later items of one block and then shifts
 * whole blocks. _addItem adjusts heights in place while the last block has room and otherwise
 * marks the layout dirty for resizeToWidth. Lookups by y and the scroll anchor read these stored
 * positions, so they need a finished layout. Blocks are deleted with the container, while items
 * outlive it.
 */
#include "base/history/historybase.h"

#include "base/history/historyitem.h"

#include <algorithm>

namespace crv::base {

namespace {

// Items per block filled by _addItem.
constexpr int kBlockSize = 50;

// How many items ahead of the one being laid out the walk prefetches.
constexpr int kPrefetchDepth = 4;

// The lines of an item object that a layout reads: a message object spans
// up to seven.
void prefetchObject(const HistoryItem* item)
{
    // Covers 7 * 64 = 448 bytes from the start of the object. A prefetch is a hint that cannot
    // fault, so running past the end of a smaller object does no harm.
    const char* p = reinterpret_cast<const char*>(item);
    for (int line = 0; line < 7; ++line)
        __builtin_prefetch(p + 64 * line);
}

}  // namespace

int historyItemWidth(int historyWidth)
{
    const HistoryMetrics& metrics = historyMetrics();
    // The minimum is applied last, so in a narrow history it wins over the three quarters: with a
    // minimum of 200, a history of 240 gives 180 and then 200.
    const int wide = int(double(historyWidth) * 0.75);
    return std::max(std::min(wide, metrics.maxMessageWidth), metrics.minMessageWidth);
}

HistoryBlock::HistoryBlock(int capacity)
{
    items_.reserve(std::max(capacity, 0));
}

HistoryBlock::~HistoryBlock()
{
    for (HistoryItem* item : std::as_const(items_))
        item->detachFromBlock(false);
}

HistoryItem* HistoryBlock::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

int HistoryBlock::append(HistoryItem* item)
{
    // No index or top of an earlier item changes here, so stale_ stays as it is, unlike in insert.
    items_.append(item);
    return int(items_.size()) - 1;
}

void HistoryBlock::removeItem(HistoryItem* item)
{
    const qsizetype index = items_.indexOf(item);
    if (index < 0)
        return;
    items_.removeAt(index);
    // The stored tops still describe the old order. The flag makes relayoutItem lay out the whole
    // block instead of adding a difference to outdated values.
    stale_ = true;
    for (qsizetype i = index; i < items_.size(); ++i)
        items_.at(i)->setIndexInBlock(int(i));
}

void HistoryBlock::insert(int index, HistoryItem* item)
{
    index = std::clamp(index, 0, int(items_.size()));
    items_.insert(index, item);
    stale_ = true;
    for (qsizetype i = index; i < items_.size(); ++i)
        items_.at(i)->setIndexInBlock(int(i));
}

int HistoryBlock::layout(int historyWidth)
{
    const int itemWidth = historyItemWidth(historyWidth);
    const qsizetype count = items_.size();
    int y = 0;
    // Laying out is bound by memory latency: an item's object and the parts
    // of its text are asked for a few steps before the item is laid out.
    for (qsizetype i = -kPrefetchDepth; i < count; ++i) {
        // The negative start gives the first items their full lead. At i = -4 object 0 is fetched,
        // at -3, -2 and -1 item 0 gets prefetchLayout(3), (2) and (1), and at 0 it is laid out.
        // Since i is at least -kPrefetchDepth, this index needs no lower bound.
        if (i + kPrefetchDepth < count)
            prefetchObject(items_.at(i + kPrefetchDepth));
        for (int ahead = kPrefetchDepth - 1; ahead >= 1; --ahead) {
            if (i + ahead >= 0 && i + ahead < count)
                items_.at(i + ahead)->prefetchLayout(ahead);
        }
        if (i < 0)
            continue;
        HistoryItem* item = items_.at(i);
        item->setTopInBlock(y);
        y += item->resize(itemWidth);
    }
    height_ = y;
    stale_ = false;
    return height_;
}

int HistoryBlock::relayoutItem(HistoryItem* item, int historyWidth)
{
    // Read before layout overwrites it. On the full path the returned difference also includes
    // removals and insertions that were still waiting for a layout.
    const int oldBlockHeight = height_;
    const int index = item->indexInBlock();
    // The short path needs current tops and an index that leads back to this very item; without
    // them the whole block is laid out.
    if (stale_ || index < 0 || index >= items_.size() || items_.at(index) != item)
        return layout(historyWidth) - oldBlockHeight;
    const int oldHeight = item->height();
    const int diff = item->resize(historyItemWidth(historyWidth)) - oldHeight;
    if (diff != 0) {
        // With heights 40, 60 and 50 the tops are 0, 40 and 100. If the second item grows to 75,
        // diff is 15: the third top becomes 115 and the block height 165.
        for (qsizetype i = index + 1; i < items_.size(); ++i)
            items_.at(i)->setTopInBlock(items_.at(i)->topInBlock() + diff);
        height_ += diff;
    }
    return diff;
}

HistoryBase::~HistoryBase()
{
    qDeleteAll(blocks_);
}

void HistoryBase::_addItem(HistoryItem* item)
{
    HistoryBlock* block = blocks_.isEmpty() ? nullptr : blocks_.last();
    const bool newBlock = !block || block->count() >= kBlockSize;
    if (newBlock) {
        block = new HistoryBlock(kBlockSize);
        appendBlock(block);
        // Nothing is added to the heights for a new block; resizeToWidth redoes them because of
        // this flag. The report goes out before the item is attached, so a handler called here
        // sees the new block empty.
        layoutDirty_ = true;
        itemsChanged();
    }
    item->attachToBlock(block);

    const QDate day = item->day();
    // Looks back through the same day for an item that already carries the header; the second test
    // ends the walk at another day. A deleted item gets no header, so the next item of that day
    // that is not deleted takes it.
    const HistoryItem* dayStart = item->previous(
        [day](HistoryItem* c) {
            return c->day() == day && c->hasComponent(HistoryItemComponent::DateHeader);
        },
        [day](HistoryItem* c) { return c->day() != day; });
    if (!dayStart && !item->isDeleted())
        item->setComponent(HistoryItemComponent::DateHeader, true, false);

    const int itemWidth = historyItemWidth(width_);
    // The new item added nothing to the block before, so its whole height counts. The header is
    // set earlier so that this height includes it.
    int delta = item->resize(itemWidth);

    int top = 0;
    if (HistoryItem* p = item->previous()) {
        // The earlier item has a new follower and is laid out again. If it shrinks from 48 to 44
        // while the new item is 60 high, delta is 60 - 4 = 56.
        const int oldHeight = p->height();
        if (p->block() == block) {
            delta += p->resize(itemWidth) - oldHeight;
            top = p->topInBlock() + p->height();
        } else if (newBlock) {
            // The whole layout is redone before the next paint.
            p->resize(itemWidth);
        } else {
            // Only deleted items lie before this one in its block: the earlier
            // item's change belongs to its own block.
            itemResized(p, true);
        }
        const auto isDeleted = [](HistoryItem* c) { return c->isDeleted(); };
        // Deleted items between the two must follow the earlier item's new bottom, or start at 0
        // in a later block, so that tops keep growing within each block.
        const int pBottom = p->topInBlock() + p->height();
        for (HistoryItem* d = p->next(isDeleted); d; d = d->next(isDeleted))
            d->setTopInBlock(d->block() == p->block() ? pBottom : 0);
    }
    item->setTopInBlock(top);

    // This is the last block, so no later block has to shift and adding delta to both heights is
    // enough.
    if (!newBlock) {
        block->setHeight(block->height() + delta);
        height_ += delta;
        heightChanged();
    }
}

void HistoryBase::appendBlock(HistoryBlock* block)
{
    // The old last block is read before the list grows; afterwards last() would be the new block,
    // linked to itself.
    HistoryBlock* last = blocks_.isEmpty() ? nullptr : blocks_.last();
    block->setPrevious(last);
    block->setNext(nullptr);
    if (last)
        last->setNext(block);
    blocks_.append(block);
}

void HistoryBase::moveItem(HistoryItem* item, HistoryItem* before)
{
    HistoryBlock* from = item ? item->block() : nullptr;
    if (!from || item == before || (before && !before->block()) || blocks_.isEmpty())
        return;
    // Taken while the item is still in place, since its neighbour may gain or lose the date header
    // once it leaves.
    HistoryItem* oldNext = item->next();
    from->removeItem(item);
    // The index of `before` is read after the removal. Moving item 2 before item 5 of the same
    // block finds that item at 4 by then, and inserting at 4 lands just in front of it.
    if (before)
        item->attachToBlockAt(before->block(), before->indexInBlock());
    else
        item->attachToBlockAt(blocks_.last(), blocks_.last()->count());
    HistoryItem* newNext = item->next();
    // Dropping waits until the item is placed again: a lone item of the last block moved to the
    // end goes back into the same block, which must still exist.
    if (from->isEmpty())
        from = dropEmptyBlock(from);
    // The first item of each day carries the date header.
    for (HistoryItem* changed : {item, oldNext, newNext})
        updateDateHeader(changed);
    if (from)
        from->layout(width_);
    if (item->block() != from)
        item->block()->layout(width_);
    // Sums the stored block heights, so the changed blocks are laid out before it.
    updateBlockTops();
    heightChanged();
    itemsChanged();
}

void HistoryBase::destroyItem(HistoryItem* item)
{
    if (!item)
        return;
    HistoryBlock* from = item->block();
    if (!from) {
        delete item;
        return;
    }
    // Neighbour and block are both read before the delete, as the item can't be asked afterwards.
    HistoryItem* oldNext = item->next();
    // The destructor takes the item out of its block and tells the history.
    delete item;
    if (from->isEmpty())
        from = dropEmptyBlock(from);
    updateDateHeader(oldNext);
    if (from)
        from->layout(width_);
    updateBlockTops();
    heightChanged();
    itemsChanged();
}

HistoryBlock* HistoryBase::dropEmptyBlock(HistoryBlock* block)
{
    if (HistoryBlock* previous = block->previous())
        previous->setNext(block->next());
    if (HistoryBlock* next = block->next())
        next->setPrevious(block->previous());
    // The links and the list describe the same order and must change together, since some walks
    // follow one and some the other.
    blocks_.removeOne(block);
    delete block;
    return nullptr;
}

void HistoryBase::updateDateHeader(HistoryItem* item)
{
    if (!item || item->isDeleted())
        return;
    const HistoryItem* previous = item->previous();
    item->setComponent(HistoryItemComponent::DateHeader,
                       !previous || previous->day() != item->day(), false);
}

void HistoryBase::prependBlock(HistoryBlock* block)
{
    HistoryBlock* first = blocks_.isEmpty() ? nullptr : blocks_.first();
    block->setNext(first);
    block->setPrevious(nullptr);
    if (first)
        first->setPrevious(block);
    blocks_.prepend(block);
}

void HistoryBase::updateBlockTops()
{
    const int margin = historyMetrics().margin;
    // With a margin of 10 and blocks of 300 and 200, the tops are 10 and 310 and the total height
    // is 520.
    int y = margin;
    for (HistoryBlock* block : std::as_const(blocks_)) {
        block->setTop(y);
        y += block->height();
    }
    height_ = y + margin;
}

int HistoryBase::resizeToWidth(int width)
{
    // The height is returned, not reported: heightChanged is not called from here.
    if (width == width_ && !layoutDirty_)
        return height_;
    width_ = width;
    const int margin = historyMetrics().margin;
    int y = margin;
    for (HistoryBlock* block : std::as_const(blocks_)) {
        block->setTop(y);
        y += block->layout(width);
    }
    height_ = y + margin;
    layoutDirty_ = false;
    return height_;
}

void HistoryBase::markLayoutDirty()
{
    layoutDirty_ = true;
    itemsChanged();
}

void HistoryBase::itemDayChanged(HistoryItem* item)
{
    if (!item || !item->block())
        return;
    // A header made for the old day reads that day: it is made again.
    item->setComponent(HistoryItemComponent::DateHeader, false, false);
    HistoryItem* following = item->next();
    updateDateHeader(item);
    updateDateHeader(following);
    itemResized(item, true);
    if (following)
        itemResized(following, true);
}

void HistoryBase::itemResized(HistoryItem* item, bool relayout)
{
    HistoryBlock* block = item->block();
    if (relayout && block) {
        const int diff = block->relayoutItem(item, width_);
        if (diff != 0) {
            for (HistoryBlock* b = block->next(); b; b = b->next())
                b->setTop(b->top() + diff);
            height_ += diff;
            heightChanged();
        }
    }
    itemChanged(item);
}

HistoryItem* HistoryBase::itemAt(int y) const
{
    if (y < 0 || y >= height_ || blocks_.isEmpty())
        return nullptr;
    // Block tops grow with the index: the first block reaching below y.
    const auto blockIt =
        std::partition_point(blocks_.cbegin(), blocks_.cend(),
                             [y](HistoryBlock* b) { return b->top() + b->height() <= y; });
    if (blockIt == blocks_.cend())
        return nullptr;
    const HistoryBlock* block = *blockIt;
    const int inBlock = y - block->top();
    for (int i = 0; i < block->count(); ++i) {
        HistoryItem* item = block->itemAt(i);
        if (item->topInBlock() + item->height() > inBlock)
            return item;
    }
    return nullptr;
}

HistoryItem* HistoryBase::searchAbove(int y, const SearchFunction& fn) const
{
    if (y < 0)
        return nullptr;
    return searchFromNewest(fn, y);
}

HistoryItem* HistoryBase::searchBackward(const SearchFunction& fn) const
{
    return searchFromNewest(fn, std::nullopt);
}

HistoryItem* HistoryBase::searchFromNewest(const SearchFunction& fn, std::optional<int> above) const
{
    if (!fn || blocks_.isEmpty())
        return nullptr;
    for (auto b = blocks_.crbegin(); b != blocks_.crend(); ++b) {
        const HistoryBlock* block = *b;
        // Blocks starting below the limit are skipped whole, and items that cross it are not shown
        // to fn; a bottom exactly at the limit still counts as above. Without a limit no position
        // is read, so the order alone matters.
        if (above && block->top() > *above)
            continue;
        for (int i = block->count() - 1; i >= 0; --i) {
            HistoryItem* item = block->itemAt(i);
            if (above && block->top() + item->topInBlock() + item->height() > *above)
                continue;
            switch (fn(item)) {
                case Take:
                    return item;
                case Stop:
                    return nullptr;
                case Continue:
                    break;
            }
        }
    }
    return nullptr;
}

void HistoryBase::updateScrollAnchor(int y)
{
    if (blocks_.isEmpty()) {
        scrollAnchorItem_ = nullptr;
        scrollAnchorOffset_ = 0;
        return;
    }
    HistoryBlock* block = blocks_.last();
    bool towardsOlder = true;
    // Scrolling usually moves a little, so the walk starts at the current anchor's block and goes
    // towards y. Without a placed anchor it starts at the newest block.
    if (scrollAnchorItem_ && scrollAnchorItem_->block()) {
        block = scrollAnchorItem_->block();
        towardsOlder = y < scrollAnchorItem_->top();
    }
    for (; block; block = towardsOlder ? block->previous() : block->next()) {
        if (y < block->top() || y >= block->top() + block->height())
            continue;
        const int count = block->count();
        for (int n = 0; n < count; ++n) {
            HistoryItem* item = block->itemAt(towardsOlder ? count - 1 - n : n);
            const int top = item->top();
            if (y >= top && y < top + item->height()) {
                scrollAnchorItem_ = item;
                break;
            }
        }
        break;
    }
    // Above the first item with no anchor yet (a jump from the bottom to the
    // top): without one, older items loaded above would not keep the view.
    if (!scrollAnchorItem_ && y < blocks_.first()->top() && blocks_.first()->count() > 0)
        scrollAnchorItem_ = blocks_.first()->itemAt(0);
    // If y lies in no block, the old anchor stays and the offset is measured from it, negative
    // when y is above its top.
    scrollAnchorOffset_ = scrollAnchorItem_ ? y - scrollAnchorItem_->top() : 0;
}

void HistoryBase::setScrollAnchor(HistoryItem* item, int offset)
{
    scrollAnchorItem_ = item;
    scrollAnchorOffset_ = offset;
}

void HistoryBase::clear()
{
    qDeleteAll(blocks_);
    blocks_.clear();
    scrollAnchorItem_ = nullptr;
    scrollAnchorOffset_ = 0;
    height_ = 0;
    // A width of 0 together with the dirty flag makes the next resizeToWidth do a full pass.
    width_ = 0;
    layoutDirty_ = true;
    itemsChanged();
}

}  // namespace crv::base
