#pragma once

#include "gui/text/richtext.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QPainter;

namespace crv::base {

class HistoryBase;
class HistoryBlock;
class HistoryMessage;
class HistoryServiceMessage;
class Link;

// Lengths the history items are laid out with, the theme's scaled values.
struct HistoryMetrics {
    qint32 itemSpacing = 16;  // below each component
    qint32 margin = 7;        // above the first and below the last block
    qint32 maxMessageWidth = 450;
    qint32 minMessageWidth = 200;
    qint32 dateHeaderHeight = 25;
    qint32 unreadBarHeight = 25;
    qint32 dateHeaderWidth = 110;
    // The message bubble.
    qint32 groupGap = 4;       // between attached messages
    qint32 bubbleMargin = 10;  // bubble to the history edge
    qint32 paddingX = 10;
    qint32 paddingY = 7;
    qint32 bubbleRadius = 9;
    qint32 skipWidth = 15;  // before the info label in the text's last line
    qint32 infoInset = 3;   // label to the bubble's right edge
    qint32 avatarGap = 9;
    qint32 avatarSize = 36;
    qint32 statusWidth = 18;
    qint32 replyThumbnail = 40;
    qint32 blockGap = 5;  // around headers and the reply block
    // Service items.
    qint32 servicePadding = 40;
    qint32 serviceNarrowPadding = 10;
    qint32 serviceRadius = 11;
    qint32 servicePhoto = 90;
};

// The metrics of the current theme; GUI thread only.
const HistoryMetrics& historyMetrics();

// What the view passes on to an item's painting.
struct HistoryPaintArgs {
    enum Flag : quint32 { Selected = 0x1, Highlighted = 0x2 };
    quint32 flags = 0;
    gui::TextSelection selection;
};

// A decoration drawn above an item's body.
class HistoryItemComponent {
public:
    enum Kind { UnreadBar = 0, DateHeader = 1 };

    virtual ~HistoryItemComponent() = default;

    virtual int type() const = 0;
    virtual int height() const = 0;
    virtual void paint(QPainter* painter, int top, int width) const = 0;
};

// The day header: the item's date as "MMMM d" in the interface locale,
// formatted when first read.
class HistoryDateComponent final : public HistoryItemComponent {
public:
    explicit HistoryDateComponent(qint32 date) : date_(date) {}

    int type() const override { return DateHeader; }
    int height() const override;
    // A dark rounded box of at most the header width, centred, with the
    // date in white.
    void paint(QPainter* painter, int top, int width) const override;

    const QString& text() const;

private:
    qint32 date_;
    mutable QString text_;
    mutable bool formatted_ = false;
};

// The "Unread Messages" bar.
class HistoryUnreadBarComponent final : public HistoryItemComponent {
public:
    int type() const override { return UnreadBar; }
    int height() const override;
    // A translucent white band with separator lines and the label.
    void paint(QPainter* painter, int top, int width) const override;
};

// The base of every history item. The container places items in its blocks
// but does not own them.
class HistoryItem {
public:
    using ItemPredicate = std::function<bool(HistoryItem*)>;

    explicit HistoryItem(HistoryBase* history);
    virtual ~HistoryItem();

    HistoryItem(const HistoryItem&) = delete;
    HistoryItem& operator=(const HistoryItem&) = delete;

    // Tracked items repaint at most every 100 ms while the cursor moves;
    // others only when the cursor enters (non-null point) or leaves (null).
    virtual void setCursorPosition(const QPoint& point);
    virtual void mousePressed(const QPoint& point);
    virtual void mouseReleased(const QPoint& point);

    virtual HistoryMessage* toHistoryMessage();
    virtual const HistoryMessage* toHistoryMessage() const;
    virtual HistoryServiceMessage* toHistoryServiceMessage();
    virtual const HistoryServiceMessage* toHistoryServiceMessage() const;
    virtual bool isMessage() const;
    virtual bool isServiceMessage() const;
    virtual bool isSelectable() const;
    // Deleted items are skipped by previous()/next() by default, get no day
    // header and never carry the unread bar.
    virtual bool isDeleted() const;

    // Lays the body out for an item width, stores the body size and returns
    // the body height.
    virtual int layout(int width) = 0;
    // Paints the body with its top at the given y, from the sizes of the
    // last layout.
    virtual void paint(QPainter* painter, int top, const HistoryPaintArgs& args) = 0;

    // Body coordinates; the *AtPoint twins take a y relative to the item top.
    virtual void linkAt(int x, int y, QSharedPointer<Link>& link, bool* overText) const;
    virtual int textPositionAt(int x, int y) const;
    virtual bool hasPoint(int x, int y) const;

    // Refreshes whatever text the item derives from its date.
    virtual void updateDateText();

    HistoryBase* history() const { return history_; }
    HistoryBlock* block() const { return block_; }
    int indexInBlock() const { return indexInBlock_; }
    void setIndexInBlock(int index) { indexInBlock_ = index; }
    int topInBlock() const { return topInBlock_; }
    void setTopInBlock(int top) { topInBlock_ = top; }
    // Block top plus top in block; 0 outside any block.
    int top() const;
    // Full row height: components and body.
    int height() const { return height_; }
    int bodyHeight() const { return bodyHeight_; }
    // Body (bubble) width.
    int width() const { return bodyWidth_; }

    qint32 date() const { return date_; }
    void setDate(qint32 date);
    QDateTime dateTime() const;
    QDate day() const;
    // The local time of day of date(), without a local-time conversion of
    // its own where the day's bounds are known.
    QTime timeOfDay() const;

    void attachToBlock(HistoryBlock* block);
    // The same at an index of the block's list.
    void attachToBlockAt(HistoryBlock* block, int index);
    // Leaves the block (optionally taking the item out of its list) and drops
    // both components.
    void detachFromBlock(bool removeFromList);

    // Adds or removes a component of a kind; a change with relayout set
    // re-lays the item's block out.
    void setComponent(int kind, bool on, bool relayout);
    bool hasComponent(int kind) const;
    const HistoryItemComponent* component(int kind) const;
    int componentsHeight() const;
    // The component kind under a y relative to the item top, or -1.
    int componentAt(int x, int y) const;

    // Lays components and body out; stores and returns the full height.
    int resize(int itemWidth);
    // A block's layout walk calls this 3, 2 and 1 items before it lays the
    // item out, after prefetching the object itself: each step prefetches
    // what layout() reads next, reading only memory the step before asked
    // for. Changes nothing.
    virtual void prefetchLayout(int ahead) const;
    void repaint(bool relayout);

    // Paints the components over the history width, then the body below.
    void paintWithComponents(QPainter* painter, int top, const HistoryPaintArgs& args = {});

    void linkAtPoint(int x, int y, QSharedPointer<Link>& link, bool* overText) const;
    int textPositionAtPoint(int x, int y) const;
    bool hasPointAt(int x, int y) const;

    void setCursorTracking(bool on) { cursorTracking_ = on; }
    qint64 lastCursorUpdate() const { return lastCursorUpdate_; }
    const QPoint& cursorPosition() const { return cursorPosition_; }

    // The nearest earlier (later) item for which match holds, or null when a
    // candidate that does not match makes stop hold, or at the start (end).
    // An empty match takes any item that is not deleted.
    HistoryItem* previous(const ItemPredicate& match = {}, const ItemPredicate& stop = {}) const;
    HistoryItem* next(const ItemPredicate& match = {}, const ItemPredicate& stop = {}) const;

protected:
    void setBodySize(int height, int width)
    {
        bodyHeight_ = height;
        bodyWidth_ = width;
    }

private:
    // step -1 towards older items, 1 towards newer ones.
    HistoryItem* walk(int step, const ItemPredicate& match, const ItemPredicate& stop) const;
    std::unique_ptr<HistoryItemComponent>& componentSlot(int kind);
    const std::unique_ptr<HistoryItemComponent>& componentSlot(int kind) const;

    qint32 bodyHeight_ = 0;
    qint32 bodyWidth_ = 0;
    HistoryBase* history_;
    HistoryBlock* block_ = nullptr;
    qint32 indexInBlock_ = -1;
    qint32 topInBlock_ = 0;
    qint32 height_ = 0;
    qint32 date_ = 0;
    bool cursorTracking_ = false;
    qint64 lastCursorUpdate_ = 0;
    QPoint cursorPosition_;
    std::unique_ptr<HistoryItemComponent> unreadBar_;
    std::unique_ptr<HistoryItemComponent> dateHeader_;
};

}  // namespace crv::base
