/*
 * Shows one conversation as a scrolling list: it sizes itself to the history's height, keeps a
 * scroll anchor, paints the items that meet the clip and asks for more messages near either end.
 * Histories, contexts and peers report changes through the on... callbacks, and most of these end
 * in a repaint, a new anchor or a timer start. Single-shot timers spread the work of loading,
 * reading and reaction updates. The history works in its own coordinates; widget coordinates are
 * those plus topPadding_, so code that crosses over adds or subtracts it. Raw pointers to items
 * are held for hover, press, menu and text selection and are dropped when an item goes.
 */
#include "gui/chatview/historycontent.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historyitem.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/rvmodel.h"
#include "gui/chatview/historyview.h"
#include "gui/historylinks/historylinks.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/scrollarea.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace crv::gui {

namespace {

constexpr const char* kLog = "historycontent";

int px(int base)
{
    return scaled(base, gui::style.scale);
}

// Null for a null item and for items that are not messages, so the result of findMessageAbove()
// can be passed straight in and checked once.
base::HistoryBaseMessage* asMessage(base::HistoryItem* item)
{
    return dynamic_cast<base::HistoryBaseMessage*>(item);
}

}  // namespace

// A document counts only when it is a video flagged as animated, so stopAnimations() leaves
// ordinary videos alone. The media must not be null; missing media data simply gives false.
bool isAnimationMedia(const base::HistoryMedia* media)
{
    if (media->type() == base::HistoryMedia::Giphy)
        return true;
    if (media->type() != base::HistoryMedia::Document)
        return false;
    const auto* document = dynamic_cast<const base::RVDocumentMedia*>(media->mediaData());
    return document && document->kind() == base::RVDocumentMedia::Video && document->isAnimated();
}

// One shared set for all lists, returned by reference so that it can be changed. The constructor
// copies some values into timer intervals, while calls that pass a timing to start() read it anew
// each time.
HistoryListTimings& historyListTimings()
{
    static HistoryListTimings timings;
    return timings;
}

HistoryContent::HistoryContent(HistoryView* view, ScrollArea* scrollArea)
    : QWidget(scrollArea),
      base::ContextMember(view ? view->context() : nullptr),
      view_(view),
      scrollArea_(scrollArea),
      highlightColor_([this] {
          // Each step of the flash repaints the list. Once the colour has run out the id is
          // forgotten, so paintItems() stops matching the message.
          update();
          if (highlightColor_.isFinished())
              highlightedId_ = -1;
      }),
      loadingBar_(&easeLinear, [this] { update(0, 0, width(), px(2)); })
{
    // Without tracking, Qt sends move events only while a button is down, and hovering could not
    // be followed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    const HistoryListTimings& timings = historyListTimings();
    readTimer_.setSingleShot(true);
    readTimer_.setInterval(timings.readDelay);
    reactionsTimer_.setSingleShot(true);
    reactionsTimer_.setInterval(timings.reactionsRepeat);
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(timings.loadAfterSlice);
    loadingDelayTimer_.setSingleShot(true);
    loadingDelayTimer_.setInterval(timings.loadingDelay);
    tripleClickTimer_.setSingleShot(true);
    // Half as long again as a double click: with an interval of 400 ms the third click has 600 ms.
    tripleClickTimer_.setInterval(int(QApplication::doubleClickInterval() * 1.5));
    // The only timer set up here that repeats by itself: it ticks every 10 ms until
    // stopAutoScroll().
    autoScrollTimer_.setInterval(10);

    QScrollBar* bar = scrollArea_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &HistoryContent::onScrollRangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &HistoryContent::onScroll);
    // The viewport can change size without this widget hearing of it; eventFilter() then calls
    // updateSize().
    scrollArea_->viewport()->installEventFilter(this);
    // Starting a running QTimer begins its wait again, so a burst of window state changes leads to
    // one read after the last of them.
    connect(UiFacade::instance(), &UiFacade::mainWndStateChanged, &readTimer_,
            qOverload<>(&QTimer::start));
    connect(&tripleClickTimer_, &QTimer::timeout, this, &HistoryContent::onTripleClickTimeout);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &HistoryContent::onAutoScroll);
    connect(&readTimer_, &QTimer::timeout, this, qOverload<>(&HistoryContent::readHistory));
    connect(&reactionsTimer_, &QTimer::timeout, this, &HistoryContent::updateReactions);
    connect(&loadTimer_, &QTimer::timeout, this, [this] { checkLoad(0); });
    // Runs a while after loading was reported, so that a short load shows no bar. The state is
    // asked again because the load may have ended or the history changed meanwhile. A bar already
    // running is left alone, as a restart would make it jump back to its beginning.
    connect(&loadingDelayTimer_, &QTimer::timeout, this, [this] {
        base::HistoriesManager* histories = manager();
        if (!history_ || !histories || !histories->isLoading(history_)) {
            loadingBar_.finish();
            update();
        } else if (loadingBar_.isFinished()) {
            loadingBar_.start(0, int(200 * gui::style.scale + 0.5f),
                              historyListTimings().loadingCycle, true);
        }
    });

    // Only the size matters here; resizeEvent() moves the rectangle to the centre. The size is in
    // device-independent pixels, the unit of widget coordinates.
    if (const RVPixmap* picture = gui::style.pixmap(icons::kCat); picture && !picture->isNull())
        emptyPictureRect_ = QRect(QPoint(0, 0), picture->pixmap().deviceIndependentSize().toSize());
    subscribe(context());
}

HistoryContent::~HistoryContent()
{
    // The view is being destroyed around the list: it hears nothing more.
    blockSignals(true);
    // Has to follow blockSignals(), because clear() emits selectionChanged().
    clear();
    unsubscribe(context());
}

// Null without a context. Code that goes through here checks the result before using it.
base::HistoriesManager* HistoryContent::manager() const
{
    base::Context* ctx = context();
    return ctx ? ctx->historiesManager() : nullptr;
}

void HistoryContent::subscribe(base::Context* ctx)
{
    if (ctx)
        ctx->historiesManager()->addSubscriber(this);
}

void HistoryContent::unsubscribe(base::Context* ctx)
{
    if (ctx)
        ctx->historiesManager()->removeSubscriber(this);
}

// Expects context() to return the new context already: the old one is reachable only through the
// argument. Either may be null.
void HistoryContent::onContextChanged(base::Context* previous)
{
    unsubscribe(previous);
    subscribe(context());
}

// Senders' pictures and names are painted from their peers: when one of
// them changes, what is on the screen may be stale.
void HistoryContent::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    if (peer && history_ && (flags & (base::RVPeerData::Name | base::RVPeerData::Photo)))
        update();
}

// Gates showMessage() and the loading of slices. A history that is not persistent is still laid
// out and painted, but nothing is requested for it from here.
bool HistoryContent::canRequest() const
{
    return history_ && history_->isPersistent();
}

// clear() runs first so that no selection, hover or pending jump of the old history is applied to
// the new one. A null history is allowed and leaves the list showing its placeholder.
void HistoryContent::setHistory(base::History* history)
{
    clear();
    history_ = history;
    if (history_) {
        refreshDraftHighlight();
        // Picks up a load that was already under way before this list took the history.
        onHistoryLoadingChanged(history_);
    }
    updateSize();
    update();
    // Set last on purpose: updateSize() can trigger resizeEvent() and with it checkLoad(), which
    // does nothing while this is false. Loading therefore starts only after the list is fully set
    // up.
    historySet_ = true;
}

void HistoryContent::clear()
{
    // Nulled before the rest, so that whatever the steps below trigger finds no history and
    // returns early.
    history_ = nullptr;
    historySet_ = false;
    pendingShowId_ = -1;
    highlightedId_ = -1;
    highlightColor_.finish();
    draftHighlightId_ = -1;
    resetTextSelection();
    selection_.clear();
    dragMode_ = 0;
    pressPos_ = QPoint();
    tripleClickPos_ = QPoint();
    // Emitted after the selection is emptied, and also when it was empty before, so listeners must
    // cope with a signal that brings no change.
    emit selectionChanged();
    hoveredItem_ = nullptr;
    hoveredLink_.reset();
    pressedLink_.reset();
    pressedItem_ = nullptr;
    closePopups();
    menuMessage_ = nullptr;
    menuLink_.reset();
    programmaticScroll_ = false;
    topPadding_ = 0;
    readTimer_.stop();
    reactionsTimer_.stop();
    tripleClickTimer_.stop();
    lastTripleClickTime_ = 0;
    stopAutoScroll();
    loadingDelayTimer_.stop();
    loadingBar_.finish();
    // With no history left this takes the size of the view instead of the old history's height.
    updateSize();
}

// Makes the widget at least as tall as the viewport and pushes a short history to the bottom. With
// a viewport of 600 and a history of 200 the height is 600 and topPadding_ 400; with a history of
// 1500 they are 1500 and 0.
void HistoryContent::updateSize()
{
    if (!history_) {
        topPadding_ = 0;
        if (view_)
            resize(view_->size());
        return;
    }
    const int viewport = scrollArea_->viewport()->height();
    const int h = history_->height();
    const int total = std::max(viewport, h);
    topPadding_ = h < total ? total - h : 0;
    resize(history_->width(), total);
}

// Turns the stored anchor into a scroll position; without an anchor the list goes to the bottom.
// The flag around the move makes onScroll() ignore it, since otherwise the anchor would be
// overwritten by the very position derived from it.
void HistoryContent::scrollToAnchor()
{
    programmaticScroll_ = true;
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    if (bar->maximum() != 0) {
        int target = bar->maximum();
        if (history_ && history_->scrollAnchorItem()) {
            // An anchor that lost height (deleted, edited shorter) keeps the
            // offset inside it: what followed it stays next in view.
            const base::HistoryItem* anchor = history_->scrollAnchorItem();
            // For example, an offset of 200 in an item that shrank from 300 to 80 becomes 80, the
            // item's lower edge. Negative offsets, which scrollToMessage() uses for centring, pass
            // unchanged. topPadding_ is left out because it is 0 once the history is taller than
            // the viewport.
            const int offset = std::min(history_->scrollAnchorOffset(), anchor->height());
            target = std::clamp(anchor->top() + offset, 0, bar->maximum());
        }
        scrollArea_->scrollTo(target);
        scrollArea_->overlayScrollBar()->updateHandle();
    } else {
        // Without a range the value must be 0; moving it here keeps the
        // scroll bar's own clip of a stale value from passing for the user's.
        bar->setValue(0);
    }
    programmaticScroll_ = false;
}

// The range changes when the content or the viewport changes height. Applying the anchor again
// keeps the same message in place, for instance when older messages are added above it.
void HistoryContent::onScrollRangeChanged(int, int)
{
    scrollToAnchor();
}

// Handles only moves that scrollToAnchor() did not make. The new anchor is stored before anything
// that may load messages or change the layout, so that a later range change returns to where the
// user is now.
void HistoryContent::onScroll(int value)
{
    if (!history_ || programmaticScroll_)
        return;
    if (dragMode_ != 0)
        extendDragSelection(mapFromGlobal(QCursor::pos()));
    if (value == scrollArea_->verticalScrollBar()->maximum())
        history_->setScrollAnchor(nullptr, 0);
    else
        history_->updateScrollAnchor(value - topPadding_);
    // Forced, because scrolling counts as reading without the check for foreground and visibility.
    readHistory(true);
    startReactionsSoon();
    checkLoad(0);
    AbstractPhoto::checkMemoryLimit();
    refreshHover();
}

// A running timer is not restarted: scrolling calls this at every step and would otherwise keep
// putting the update off.
void HistoryContent::startReactionsSoon()
{
    if (!reactionsTimer_.isActive())
        reactionsTimer_.start(historyListTimings().reactionsFirst);
}

// Needs a history. Without an unread bar the current anchor stays as it is.
void HistoryContent::anchorUnreadBar()
{
    if (base::HistoryItem* bar = history_->unreadBarItem()) {
        history_->setScrollAnchor(bar, 0);
        scrollToAnchor();
    }
}

// Jumps to a message, or to the newest ones for kNewest. A message that is not loaded becomes the
// history's around id; checkLoad() at the end requests the slice around it, and
// onHistoryMessagesLoaded() completes the jump through pendingShowId_.
void HistoryContent::showMessage(qint32 id)
{
    if (!canRequest())
        return;
    bool shown = false;
    if (history_->isLoadedId(id))
        shown = scrollToMessage(id, true);
    else
        history_->setAroundMessageId(id);
    // A message shown now waits for nothing: a later slice would take the
    // view back to it.
    pendingShowId_ = id == kNewest || shown ? -1 : id;
    // Only the jump to the newest messages stops at the unread bar: a loaded
    // message of the newest slice keeps the anchor it was just given.
    if (id == kNewest && history_->aroundMessageId() == kNewest) {
        history_->updateUnreadBar();
        if (base::HistoryItem* bar = history_->unreadBarItem())
            history_->setScrollAnchor(bar, 0);
        if (history_->needsBottomLoad()) {
            // Messages are still lacking at the bottom, so both marks go back to 0 before
            // checkLoad() below decides what to request.
            history_->setTopLoaded(0);
            history_->setBottomLoaded(0);
        }
        readTimer_.start(historyListTimings().readDelay);
    }
    startReactionsSoon();
    scrollToAnchor();
    checkLoad(0);
}

// False when the message cannot be shown here: the model may know a message that sits in no block
// or belongs to another history. showMessage() then keeps the id pending.
bool HistoryContent::scrollToMessage(qint32 id, bool highlight)
{
    if (!history_ || !context() || !context()->model())
        return false;
    base::HistoryBaseMessage* message =
        context()->model()->message(base::MessageKey{history_->peerId(), id});
    if (!message || !message->block() || message->history() != history_)
        return false;
    if (highlight) {
        const int viewport = scrollArea_->viewport()->height();
        // Centres a message that fits: height 100 in a viewport of 600 gives -250, so the view
        // starts 250 above it and ends 250 below. One at least as tall as the viewport gets 0 and
        // is aligned at its top.
        const int offset = message->height() >= viewport ? 0 : (message->height() - viewport) / 2;
        history_->setScrollAnchor(message, offset);
        highlightedId_ = id;
        const Color from = gui::style.accent.transparent(0.4f);
        const Color to = gui::style.accent.transparent(1.0f);
        highlightColor_.start(from, to, historyListTimings().flash);
    } else {
        history_->setScrollAnchor(message, 0);
    }
    scrollToAnchor();
    history_->itemResized(message, true);
    return true;
}

// The earlier deadline wins. With 100 ms left, a request for 500 ms changes nothing, while one for
// 50 ms restarts the timer with 50.
void HistoryContent::scheduleLoad(int ms)
{
    if (loadTimer_.isActive() && loadTimer_.remainingTime() <= ms)
        return;
    loadTimer_.start(ms);
}

// Looks for missing messages now when ms is 0, and otherwise after that delay. The timer calls it
// back with 0, so all conditions are judged at the moment of loading.
void HistoryContent::checkLoad(int ms)
{
    if (!historySet_ || !canRequest())
        return;
    if (ms != 0) {
        scheduleLoad(ms);
        return;
    }
    // This check replaces one that was still waiting.
    loadTimer_.stop();
    base::HistoriesManager* histories = manager();
    if (!histories)
        return;
    const int around = history_->aroundMessageId();
    // The slice around the wanted message comes first; the scroll position says nothing useful
    // about the ends until it is there.
    if (around != kNewest && !history_->isLoadedId(around)) {
        histories->loadAroundMessage(history_, around);
        return;
    }
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int value = bar->value();
    const int max = bar->maximum();
    const int viewport = scrollArea_->viewport()->height();
    // Asks when less than one viewport remains below. With a maximum of 2000 and a viewport of
    // 600, a value of 1500 loads and 1300 does not. A maximum of 0 means the content does not
    // overflow, so both ends count as near.
    if ((max == 0 || value > max - viewport) && history_->needsBottomLoad())
        histories->loadBottomMessages(history_);
    // Older messages are skipped only if a full viewport lies above, the list can scroll and the
    // unread messages are loaded. While unread ones are missing, it asks at any scroll position.
    if (!(value >= viewport && max != 0 && history_->isUnreadLoaded()))
        histories->loadTopMessages(history_);
}

void HistoryContent::readHistory()
{
    readHistory(false);
}

// Marks messages read up to the lowest one in view. Nothing happens until the unread messages are
// loaded, and unless forced the application must be in the foreground with the list visible.
void HistoryContent::readHistory(bool forceRead)
{
    const bool nothingToRead = !history_ || !history_->isLoaded() || history_->unreadCount() == 0 ||
                               !history_->isUnreadLoaded();
    if (nothingToRead)
        return;
    if (!forceRead && (!AppServices::instance()->isInForeground() || !isVisible()))
        return;
    // The lower edge of the view in history coordinates, plus half the gap between items: scrolled
    // to 1000 with a viewport of 600, a spacing of 8 and no padding, this gives 1604.
    const int y = scrollArea_->verticalScrollBar()->value() + scrollArea_->viewport()->height() +
                  base::historyMetrics().itemSpacing / 2 - topPadding_;
    base::HistoryBaseMessage* below = asMessage(history_->findMessageAbove(y));
    // A pending message is not used as the mark; then, as when none is found, the history's top
    // message id is taken.
    const qint32 mark = below && !below->isPending() ? below->id() : history_->topMessageId();
    if (base::HistoriesManager* histories = manager())
        histories->markRead(history_, mark);
}

// Collects the messages in and just below the view, hands them over in one call and starts its own
// timer again. The early return does not restart it; showing the list, scrolling or showMessage()
// does.
void HistoryContent::updateReactions()
{
    if (!history_ || !context() || !context()->model())
        return;
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int viewport = scrollArea_->viewport()->height();
    base::HistoryBaseMessage* top =
        asMessage(history_->findMessageAbove(bar->value() - topPadding_));
    const qint32 id = top && !top->isPending() ? top->id() : history_->minLoadedId();
    base::HistoryItem* item = context()->model()->message(base::MessageKey{history_->peerId(), id});
    // A tenth of a viewport beyond the lower edge is included: scrolled to 1000 with a viewport of
    // 600 and no padding, the limit is 1660.
    const int limit = int(viewport * 1.1 + bar->value() - topPadding_);
    QSet<base::HistoryMessage*> messages;
    const auto incoming = [](base::HistoryItem* candidate) {
        const base::HistoryBaseMessage* message = asMessage(candidate);
        return candidate->isMessage() && !candidate->isDeleted() && message &&
               !message->isOutgoing();
    };
    // Ends at the limit, after the last matching item, or at once if the starting message is
    // unknown or belongs to another history.
    while (item && item->history() == history_ && item->top() < limit) {
        if (base::HistoryMessage* message = item->toHistoryMessage())
            messages.insert(message);
        item = item->next(incoming);
    }
    if (!messages.isEmpty())
        if (base::HistoriesManager* histories = manager())
            histories->updateReactions(history_, messages);
    reactionsTimer_.start(historyListTimings().reactionsRepeat);
}

// Either the user is looking, and the messages are marked read, or the unread bar is brought up to
// date and anchored so that the view opens there later.
void HistoryContent::refreshReadState()
{
    if (!history_)
        return;
    if (AppServices::instance()->isInForeground() && isVisible()) {
        readHistory(false);
        return;
    }
    if (history_->isLoaded() && history_->isUnreadLoaded()) {
        history_->updateUnreadBar();
        anchorUnreadBar();
    }
}

void HistoryContent::placeUnreadBar()
{
    // While the user is looking the bar stays put, since anchoring it would pull the view away
    // from what is being read.
    if (!history_ || (AppServices::instance()->isInForeground() && isVisible()))
        return;
    history_->updateUnreadBar();
    anchorUnreadBar();
}

// Takes y in history coordinates and repaints the full width of that strip.
void HistoryContent::updateBand(int y, int h)
{
    update(0, y + topPadding_, width(), h);
}

bool HistoryContent::isMessageVisible(qint32 id) const
{
    if (!history_ || !context() || !context()->model())
        return false;
    // A hidden or minimised list shows nothing, and its animations stop.
    if (!isVisible() || window()->isMinimized())
        return false;
    base::HistoryBaseMessage* message =
        context()->model()->message(base::MessageKey{history_->peerId(), id});
    if (!message || !message->block() || message->history() != history_)
        return false;
    const int value = scrollArea_->verticalScrollBar()->value() - topPadding_;
    const int bottom = message->top() + message->height();
    // A partly visible message counts, one that only touches an edge does not: with the view
    // starting at 1000, a message from 900 to 1000 is out, and one pixel more brings it in.
    return bottom > value && message->top() < value + scrollArea_->viewport()->height();
}

// Finds the message the draft replies to or edits, with -1 for none. Needs a history. The cast is
// valid only because the draft's type was checked first.
void HistoryContent::refreshDraftHighlight()
{
    qint32 id = -1;
    if (const base::Draft* draft = history_->draft()) {
        if (draft->type() == base::Draft::ReplyType || draft->type() == base::Draft::EditType) {
            const auto* onMessage = static_cast<const base::DraftOnMessage*>(draft);
            if (onMessage->message())
                id = onMessage->message()->id();
        }
    }
    if (id == draftHighlightId_)
        return;
    const qint32 old = draftHighlightId_;
    // Stored before the items are touched, so that any repaint already sees the new id.
    draftHighlightId_ = id;
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!model)
        return;
    // Both are refreshed, as one loses the highlight and the other gains it. Either may be -1 or
    // have left the list.
    for (const qint32 changed : {old, id}) {
        if (changed == -1)
            continue;
        base::HistoryBaseMessage* message =
            model->message(base::MessageKey{history_->peerId(), changed});
        if (message && message->block() && message->history() == history_)
            history_->itemResized(message, true);
    }
}

void HistoryContent::onHistoryUpdated(base::History* history, int flags)
{
    if (history != history_ || !history_)
        return;
    if (flags & base::History::LocalDraftChanged)
        refreshDraftHighlight();
}

// The messages of a cleared history leave the list, though the model keeps
// them: the selection drops them also where the view does not hear of it
// (another screen is shown).
void HistoryContent::onHistoryCleared(base::History* history)
{
    if (!history || history != history_ || selection_.isEmpty())
        return;
    selection_.clear();
    emit selectionChanged();
    update();
}

void HistoryContent::onHistoryItemUpdated(base::HistoryItem* item)
{
    // The item may have a new layout under a pointer that did not move, so the link below it is
    // looked up again.
    if (item && item == hoveredItem_)
        refreshHover();
}

// An edit that took the media away or put another in its place freed what
// the links of it point to; the next hover finds the new ones.
void HistoryContent::onMessageMediaReplaced(base::HistoryMessage* message)
{
    if (!message)
        return;
    // False keeps text links of the menu, which do not depend on the replaced media.
    dropMediaLinks(message, false);
    const auto* item = static_cast<base::HistoryItem*>(message);
    const auto dropMedia = [](QSharedPointer<base::Link>& link) {
        if (dynamic_cast<const base::HistoryItemLink*>(link.data()))
            link.reset();
    };
    if (hoveredItem_ == item)
        dropMedia(hoveredLink_);
    // The pointer may have moved on to another item since the press.
    if (pressedItem_ == item)
        dropMedia(pressedLink_);
}

// The links of an item point into its media without owning it: once the
// media went (with the message, or with an edit), the menu's file entries
// may not follow them. Text links hold their own copy and stay unless the
// whole message went.
void HistoryContent::dropMediaLinks(base::HistoryItem* item, bool textLinks)
{
    if (!menuLink_ || !menuMessage_ || static_cast<base::HistoryItem*>(menuMessage_) != item)
        return;
    if (textLinks || dynamic_cast<const base::HistoryItemLink*>(menuLink_.data()))
        menuLink_.reset();
}

// Nothing keeps an item that went: the menu's queued actions, the pointer
// and the text selection let go of it, and so do the links into its media.
// The item is being destroyed and is only compared.
void HistoryContent::onHistoryItemRemoved(base::HistoryItem* item)
{
    if (!item)
        return;
    // Must come before menuMessage_ is cleared, because dropMediaLinks() uses it to tell whether
    // the menu belongs to this item.
    dropMediaLinks(item, true);
    if (menuMessage_ && static_cast<base::HistoryItem*>(menuMessage_) == item)
        menuMessage_ = nullptr;
    if (hoveredItem_ == item) {
        hoveredItem_ = nullptr;
        hoveredLink_.reset();
    }
    // Also when the pointer moved on to another item since the press.
    if (pressedItem_ == item) {
        pressedItem_ = nullptr;
        pressedLink_.reset();
    }
    if (textItem_ && static_cast<base::HistoryItem*>(textItem_) == item) {
        textItem_ = nullptr;
        textSelection_ = TextSelection{};
        textAnchor_ = 0;
    }
}

// A message deleted elsewhere leaves the selection, so that no action of
// the selection bar or the menu works on it any more.
void HistoryContent::onMessageDeleted(base::HistoryBaseMessage* message)
{
    if (!message)
        return;
    // Before the reset of menuMessage_ for the same reason as in onHistoryItemRemoved().
    dropMediaLinks(message, true);
    if (menuMessage_ && static_cast<base::HistoryBaseMessage*>(menuMessage_) == message)
        menuMessage_ = nullptr;
    for (auto it = selection_.begin(); it != selection_.end(); ++it) {
        if (static_cast<base::HistoryBaseMessage*>(*it) != message)
            continue;
        // The loop must not go on with the iterator after the erase, so the function returns right
        // after telling the listeners.
        selection_.erase(it);
        emit selectionChanged();
        update();
        return;
    }
}

void HistoryContent::onHistoryMessagesLoaded(base::History* history)
{
    if (pendingShowId_ != -1 && history_ && history_->isLoadedId(pendingShowId_)) {
        const qint32 id = pendingShowId_;
        // Cleared before the jump, so that later slices do not repeat it and take the view back.
        pendingShowId_ = -1;
        scrollToMessage(id, true);
    }
    // Each slice leads to another check, so loading goes on until checkLoad() finds nothing more
    // to ask for.
    if (history == history_ && historySet_ && canRequest())
        scheduleLoad(historyListTimings().loadAfterSlice);
}

void HistoryContent::onHistoryLoadFailed(base::History* history)
{
    if (history == history_ && historySet_ && canRequest())
        scheduleLoad(historyListTimings().loadAfterFailure);
}

void HistoryContent::onHistoryUnreadLoaded(base::History* history)
{
    if (history != history_ || !history_)
        return;
    // Anchored first and read only after the delay, which leaves the bar in place for a moment
    // before messages are marked.
    anchorUnreadBar();
    readTimer_.start(historyListTimings().readDelay);
}

void HistoryContent::onHistoryMediaLoaded(base::History*, base::MediaPreview) {}

// The start of a load only arms the delay timer, while its end removes the bar at once.
void HistoryContent::onHistoryLoadingChanged(base::History* history)
{
    if (history != history_ || !history_)
        return;
    base::HistoriesManager* histories = manager();
    if (histories && histories->isLoading(history_)) {
        loadingDelayTimer_.start(historyListTimings().loadingDelay);
        return;
    }
    loadingDelayTimer_.stop();
    loadingBar_.finish();
    update();
}

void HistoryContent::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect clip = event->rect();
    if (clip != rect())
        painter.setClipRect(clip);
    if (!loadingBar_.isFinished()) {
        painter.setOpacity(0.5);
        painter.fillRect(QRect(0, 0, int(loadingBar_.value() / 199.0 * width()), px(2)),
                         gui::style.accent->color);
        painter.setOpacity(1.0);
    }
    if (!history_) {
        paintEmptyBox(painter, tr("Please select a conversation\nto start messaging"));
        return;
    }
    if (!history_->isEmpty()) {
        // QRect::bottom() is the last row inside the rectangle; adding 1 gives the exclusive end
        // that paintItems() expects.
        paintItems(painter, clip.top(), clip.bottom() + 1);
        return;
    }
    // A history that has a last message but no items yet stays blank; the picture is only for one
    // without messages.
    if (!history_->lastMessage()) {
        const RVPixmap* picture = gui::style.pixmap(icons::kCat);
        if (picture && !picture->isNull())
            painter.drawPixmap(emptyPictureRect_.topLeft(), picture->pixmap());
    }
}

void HistoryContent::paintEmptyBox(QPainter& painter, const QString& text)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont& font = gui::style.fontRegular14->font;
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, width() - 2 * px(24), height()), flags, text);
    // Padding of 16 at each side and 8 above and below, before scaling: at scale 1 a text of 200
    // by 40 gets a box of 233 by 57.
    const qreal boxWidth = bounds.width() + 2 * px(16) + 1;
    const qreal boxHeight = bounds.height() + 2 * px(8) + 1;
    const QPointF centre((width() - 1) / 2, (height() - 1) / 2);
    const QRectF box(centre.x() - boxWidth / 2, centre.y() - boxHeight / 2, boxWidth, boxHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(125, 150, 170, 96));
    const int radius = px(12);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Skips the blocks and then the items that end above the clip, and paints from there until the
// clip ends. Both limits are in widget coordinates, hence topPadding_ in each comparison.
void HistoryContent::paintItems(QPainter& painter, int clipTop, int clipBottom)
{
    const QList<base::HistoryBlock*>& blocks = history_->blocks();
    int blockIndex = 0;
    while (blockIndex < blocks.size() &&
           blocks[blockIndex]->top() + blocks[blockIndex]->height() + topPadding_ <= clipTop)
        ++blockIndex;
    if (blockIndex == blocks.size())
        return;
    base::HistoryBlock* block = blocks[blockIndex];
    int itemIndex = 0;
    while (itemIndex < block->count() &&
           block->itemAt(itemIndex)->top() + block->itemAt(itemIndex)->height() + topPadding_ <=
               clipTop)
        ++itemIndex;
    if (itemIndex == block->count()) {
        AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                                 "drawHistory() bad item index, item not found");
        return;
    }
    base::HistoryItem* item = block->itemAt(itemIndex);
    int y = item->top() + topPadding_;
    while (y < clipBottom) {
        base::HistoryPaintArgs args;
        base::HistoryBaseMessage* message = item->isMessage() ? asMessage(item) : nullptr;
        if (message && selection_.contains(item->toHistoryMessage()))
            args.flags |= base::HistoryPaintArgs::Selected;
        if (message && message->id() == draftHighlightId_)
            args.flags |= base::HistoryPaintArgs::Highlighted;
        if (message && message == textItem_)
            args.selection = textSelection_;
        if (message && message->id() == highlightedId_ && !highlightColor_.isFinished()) {
            // The band reaches two scaled pixels beyond the bubble on both edges. At scale 1, with
            // y 100, components 20 and a bubble at 5 of height 50, the bubble covers 125 to 175
            // and the band 123 to 177. It is filled before the item is painted, so it lies behind
            // it.
            const int components = item->componentsHeight();
            const QRect bubble = message->bubbleRect();
            const int top = y + components + bubble.top() - px(2);
            const int bottom = y + components + bubble.bottom() + 1 + px(4) - px(2);
            painter.fillRect(QRect(0, top, width(), bottom - top), highlightColor_.color());
        }
        item->paintWithComponents(&painter, y, args);
        y += item->height();
        if (++itemIndex >= block->count()) {
            if (++blockIndex >= blocks.size())
                break;
            block = blocks[blockIndex];
            itemIndex = 0;
            if (block->isEmpty())
                break;
        }
        item = block->itemAt(itemIndex);
    }
}

void HistoryContent::resizeEvent(QResizeEvent*)
{
    emptyPictureRect_.moveTo((width() - emptyPictureRect_.width()) / 2,
                             (height() - emptyPictureRect_.height()) / 2);
    // A history shorter than the widget leaves space free, so more messages may be needed at once.
    if (history_ && history_->height() < height())
        checkLoad(0);
}

bool HistoryContent::eventFilter(QObject* watched, QEvent* event)
{
    // The list spans at least the viewport, also when the viewport took its
    // new size late (a hidden scroll area resizes it only when shown).
    if (event->type() == QEvent::Resize && watched == scrollArea_->viewport())
        updateSize();
    // The resize is only observed; the viewport still receives it.
    return QWidget::eventFilter(watched, event);
}

// Reading that came due while the list was hidden was skipped by readHistory(), so it is scheduled
// again here.
void HistoryContent::showEvent(QShowEvent*)
{
    readTimer_.start(historyListTimings().readDelay);
    reactionsTimer_.start(historyListTimings().reactionsFirst);
}

// Hidden with its window or for another view of the screen, which the
// view's own stop on item updates does not cover.
void HistoryContent::hideEvent(QHideEvent*)
{
    stopAnimations();
}

void HistoryContent::stopAnimations()
{
    // The preview window plays those itself.
    if (!history_ || (UiFacade::instance() && UiFacade::instance()->isMediaPreviewVisible()))
        return;
    // Goes through every loaded item, not only those in view. Items that are not messages and
    // messages without media are passed over.
    for (base::HistoryBlock* block : history_->blocks()) {
        for (int index = 0; index < block->count(); ++index) {
            base::HistoryMessage* message = block->itemAt(index)->toHistoryMessage();
            base::HistoryMedia* media = message ? message->media() : nullptr;
            if (media && isAnimationMedia(media))
                media->stopPlayback();
        }
    }
}

}  // namespace crv::gui
