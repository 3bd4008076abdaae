// The message list's pointer and keyboard handling: hover, text selection,
// message selection with auto-scroll, and link clicks.

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/history/historyitem.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyview.h"
#include "gui/historylinks/historylinks.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/scrollarea.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace crv::gui {

namespace {

// Takes null as well: dynamic_cast gives null both for a null item and for an item that is not a
// base message, so callers can hand over the result of itemAt() unchecked.
base::HistoryBaseMessage* liveMessage(base::HistoryItem* item)
{
    auto* message = dynamic_cast<base::HistoryBaseMessage*>(item);
    return message && !message->isDeleted() ? message : nullptr;
}

// The document item of a message, if its media is one.
const base::HistoryDocument* documentOf(const base::HistoryItem* item)
{
    const base::HistoryMessage* message = item ? item->toHistoryMessage() : nullptr;
    const base::HistoryMedia* media = message ? message->media() : nullptr;
    // The type tag is what makes the static_cast below valid; media of another type must not get
    // past this test.
    if (!media || media->type() != base::HistoryMedia::Document)
        return nullptr;
    return static_cast<const base::HistoryDocument*>(media);
}

// The link a bot keyboard or multiple choice of the item left at its last
// release: the button pressed or the choice submitted; null when none.
QSharedPointer<base::Link> choiceLinkOf(const base::HistoryItem* item)
{
    const base::HistoryMessage* message = item ? item->toHistoryMessage() : nullptr;
    const base::HistoryMedia* media = message ? message->media() : nullptr;
    if (!media || (media->type() != base::HistoryMedia::InlineKeyboard &&
                   media->type() != base::HistoryMedia::MultiChoice))
        return {};
    return media->link();
}

}  // namespace

// Converts a widget y to the history's own coordinates, which start below the top padding: with a
// padding of 30, y 100 looks up 70. pressPos_ already has the padding taken off and goes to
// history_->itemAt() directly; sent through here it would be shifted twice.
base::HistoryItem* HistoryContent::itemAtWidgetY(int y) const
{
    return history_ ? history_->itemAt(y - topPadding_) : nullptr;
}

void HistoryContent::refreshHover()
{
    refreshHover(mapFromGlobal(QCursor::pos()));
}

// Works out the item, link and cursor shape under a widget point. During a drag, with messages
// selected or with the browser open nothing counts as hovered: the link is dropped, the item
// becomes null and the cursor returns to the arrow.
void HistoryContent::refreshHover(const QPoint& point)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    base::HistoryItem* item = nullptr;
    const bool browserShown = view_ && view_->isGiphyBrowserVisible();
    if (history_ && dragMode_ == 0 && selection_.isEmpty() && !browserShown) {
        item = itemAtWidgetY(point.y());
        if (item) {
            // Items take points relative to their own top left corner, so both the padding and the
            // item's top come off.
            const QPoint inItem(point.x(), point.y() - topPadding_ - item->top());
            bool overText = false;
            item->linkAtPoint(inItem.x(), inItem.y(), hoveredLink_, &overText);
            if (hoveredLink_) {
                const base::HistoryDocument* document = documentOf(item);
                const bool playing = hoveredLink_->type() == base::DocumentLinkType && document &&
                                     document->isVideoPlaying();
                shape = playing ? Qt::SizeAllCursor : Qt::PointingHandCursor;
            } else if (overText) {
                shape = Qt::IBeamCursor;
            }
            item->setCursorPosition(inItem);
        } else {
            hoveredLink_.reset();
        }
    } else {
        hoveredLink_.reset();
    }
    // The item being left is told with a null point, which has to happen before hoveredItem_ is
    // overwritten.
    if (hoveredItem_ && hoveredItem_ != item)
        hoveredItem_->setCursorPosition(QPoint());
    hoveredItem_ = item;
    if (shape != cursorShape_) {
        cursorShape_ = shape;
        setCursor(shape);
    }
}

QString HistoryContent::selectedText() const
{
    if (!textItem_ || textSelection_.from == textSelection_.to)
        return {};
    return textItem_->richText().toString(textSelection_.from, textSelection_.to);
}

// Makes a range the current text selection. Mode 1 takes it as given; modes 2 (double click) and 3
// (third click) first let the rich text adjust it.
void HistoryContent::applyTextSelection(TextSelection range, int mode)
{
    if (!textItem_)
        return;
    const TextSelection adjusted =
        mode == 1 ? range : textItem_->richText().adjustSelection(range, mode);
    // The comparison uses the adjusted range, so pointer moves that end in the same adjusted range
    // cause no new layout and no change of focus.
    if (adjusted.from == textSelection_.from && adjusted.to == textSelection_.to)
        return;
    textSelection_ = adjusted;
    if (history_ && textItem_->block())
        history_->itemResized(textItem_, false);
    // Ctrl+C reaches keyPressEvent only while this widget has the focus, so a selection takes it
    // and an empty range gives it back to the view.
    if (adjusted.from != adjusted.to)
        setFocus(Qt::OtherFocusReason);
    else if (view_)
        view_->setFocus(Qt::OtherFocusReason);
}

void HistoryContent::resetTextSelection()
{
    textAnchor_ = 0;
    // The empty range goes in while textItem_ is still set, because applyTextSelection does
    // nothing without an item; only then is the pointer dropped.
    if (textItem_)
        applyTextSelection(TextSelection{}, 1);
    textItem_ = nullptr;
    textSelection_ = TextSelection{};
}

// True for one and a half double-click intervals after a third click, 600 ms for an interval of
// 400. Presses in that time leave the text selection alone; without this a fourth quick click
// would clear it. A time of 0 means there has been no third click.
bool HistoryContent::tripleClickBlocks() const
{
    return lastTripleClickTime_ != 0 && appClock()->elapsedMs() - lastTripleClickTime_ <=
                                            qint64(QApplication::doubleClickInterval() * 1.5);
}

void HistoryContent::onTripleClickTimeout()
{
    // A null position means that the next press is no longer taken as a third click.
    tripleClickPos_ = QPoint();
}

void HistoryContent::setSelected(base::HistoryMessage* message, bool on)
{
    const qsizetype before = selection_.size();
    if (on)
        selection_.insert(message);
    else
        selection_.remove(message);
    // An unchanged size means the message was already in the wanted state. extendDragSelection
    // relies on this, as it calls here for the whole span on each pointer move, and only real
    // changes may emit the signal.
    if (selection_.size() == before)
        return;
    if (history_ && message->block())
        history_->itemResized(message, true);
    emit selectionChanged();
}

// Sorts a left press into one of three gestures: a link press, the third click after a double
// click, or the start of a text selection. Message selection starts later, from the moves.
void HistoryContent::mousePressEvent(QMouseEvent* event)
{
    if (!history_) {
        event->ignore();
        return;
    }
    if (contextMenu_ && contextMenu_->isVisible())
        return;
    const QPoint pos = event->position().toPoint();
    if (history_->isEmpty()) {
        if (emptyPictureRect_.contains(pos))
            mmedia::Player::instance()->play(mmedia::SoundCat, false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Kept in history coordinates until the release; a null point means that no press is being
    // followed.
    pressPos_ = QPoint(pos.x(), pos.y() - topPadding_);
    base::HistoryItem* pressed = history_->itemAt(pressPos_.y());
    if (pressed)
        pressed->mousePressed(QPoint(pressPos_.x(), pressPos_.y() - pressed->top()));
    // The link waits in pressedLink_ for the release. Clearing pressPos_ keeps the moves that
    // follow from starting a text or message selection.
    if (hoveredLink_) {
        pressedLink_ = hoveredLink_;
        pressedItem_ = hoveredItem_;
        pressPos_ = QPoint();
        return;
    }
    if (tripleClickBlocks())
        return;
    resetTextSelection();
    base::HistoryBaseMessage* message = liveMessage(pressed);
    if (!message)
        return;
    const int y = pressPos_.y() - message->top();
    if (!message->hasPointAt(pressPos_.x(), y))
        return;
    int mode = 1;
    // A third click must come before the timer started by the double click runs out, and close to
    // it: from (100, 50) to (103, 52) the distance is 3 + 2 = 5, which passes for a start distance
    // of 10.
    if (!tripleClickPos_.isNull() && std::abs(pressPos_.x() - tripleClickPos_.x()) +
                                             std::abs(pressPos_.y() - tripleClickPos_.y()) <
                                         QApplication::startDragDistance()) {
        tripleClickPos_ = QPoint();
        tripleClickTimer_.stop();
        lastTripleClickTime_ = appClock()->elapsedMs();
        mode = 3;
    }
    textSelectionMode_ = mode;
    textItem_ = message;
    textAnchor_ = quint16(message->textPositionAtPoint(pressPos_.x(), y));
    // Both ends sit at the anchor: mode 1 leaves an empty range to be extended by moves, while
    // mode 3 selects what the rich text makes of that position.
    applyTextSelection(TextSelection{textAnchor_, textAnchor_}, mode);
}

// Qt delivers this event in place of the second press, so the anchor, mode and press position are
// set here too.
void HistoryContent::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!history_) {
        event->ignore();
        return;
    }
    if (event->button() != Qt::LeftButton || tripleClickBlocks() || !selection_.isEmpty())
        return;
    resetTextSelection();
    const QPoint pos = event->position().toPoint();
    const QPoint point(pos.x(), pos.y() - topPadding_);
    base::HistoryItem* item = history_->itemAt(point.y());
    if (!item)
        return;
    const int y = point.y() - item->top();
    base::HistoryBaseMessage* message = liveMessage(item);
    if (message && message->hasPointAt(point.x(), y)) {
        // Only a word under the pointer is selected: beside the text (on
        // media or a bot's buttons) a double click selects nothing.
        QSharedPointer<base::Link> link;
        bool overText = false;
        message->linkAtPoint(point.x(), y, link, &overText);
        if (!overText)
            return;
        // Setting pressPos_ lets a move with the button still down extend the selection in mode 2;
        // tripleClickPos_ and the timer prepare for the third click.
        tripleClickPos_ = pressPos_ = point;
        tripleClickTimer_.start(int(QApplication::doubleClickInterval() * 1.5));
        textItem_ = message;
        textAnchor_ = quint16(message->textPositionAtPoint(point.x(), y));
        textSelectionMode_ = 2;
        applyTextSelection(TextSelection{textAnchor_, textAnchor_}, 2);
    } else if (item->componentAt(point.x(), y) == base::HistoryItemComponent::UnreadBar) {
        scrollArea_->scrollTo(scrollArea_->verticalScrollBar()->maximum());
        history_->updateUnreadBar();
    }
}

// Turns a held press into a message selection once the pointer has left the text it started in;
// until then the drag goes on selecting text.
void HistoryContent::tryStartDragSelection(const QPoint& point)
{
    if (pressPos_.isNull() || !history_)
        return;
    base::HistoryItem* startItem = history_->itemAt(pressPos_.y());
    base::HistoryItem* cursorItem = itemAtWidgetY(point.y());
    if (!startItem || !cursorItem)
        return;
    const int y = point.y() - topPadding_;
    if (textItem_ && textItem_->block() && textItem_->hasPointAt(point.x(), y - textItem_->top()))
        return;
    // Inside the pressed item the pointer has to travel more than 15 scaled pixels up or down,
    // sideways movement not counting; reaching another item is enough by itself.
    if (std::abs(y - pressPos_.y()) <= scaled(15, gui::style.scale) && cursorItem == startItem)
        return;
    base::HistoryMessage* start = startItem->toHistoryMessage();
    // The pressed message decides the direction for the whole drag: 2 deselects if it was already
    // selected, 1 selects otherwise.
    dragMode_ = start && selection_.contains(start) ? 2 : 1;
    hoveredLink_.reset();
    pressedLink_.reset();
    resetTextSelection();
}

// Applies the drag mode to the messages from the pressed item to the one under the pointer, in
// either direction. Items outside the current span are not touched, so moving the pointer back
// does not undo what it has passed.
void HistoryContent::extendDragSelection(const QPoint& point)
{
    if (pressPos_.isNull() || !history_ || history_->isEmpty())
        return;
    base::HistoryItem* startItem = history_->itemAt(pressPos_.y());
    base::HistoryItem* cursorItem = itemAtWidgetY(point.y());
    if (!startItem || !cursorItem)
        return;
    // The span covers both end items in full: with a start item at 200 to 260 and the pointer on
    // one at 80 to 120, it runs from 80 to 260.
    const int top = std::min(startItem->top(), cursorItem->top());
    const int bottom =
        std::max(startItem->top() + startItem->height(), cursorItem->top() + cursorItem->height());
    base::HistoryItem* item = history_->itemAt(top);
    // Accepts every item, so the walk also steps over items that are not messages; the loop body
    // skips those.
    const auto any = [](base::HistoryItem*) { return true; };
    while (item && item->top() < bottom) {
        base::HistoryMessage* message = item->toHistoryMessage();
        if (message && !message->isDeleted() && !message->isPending())
            setSelected(message, dragMode_ == 1);
        item = item->next(any);
    }
}

// Sets the scroll speed by how far the pointer is outside the viewport, one pixel per tick for
// each 4 scaled pixels. At scale 1, 40 px below the edge gives 10, and 100 px above it gives -25,
// held at -20. Back inside, scrolling stops.
void HistoryContent::updateAutoScroll(int y)
{
    const int v = y - scrollArea_->verticalScrollBar()->value();
    const int viewport = scrollArea_->viewport()->height();
    const int limit = int(20 * gui::style.scale + 0.5f);
    const int quarter = std::max(1, scaled(4, gui::style.scale));
    if (v < 0) {
        // Integer division gives 0 just past the edge, so a step of at least one pixel is forced.
        autoScrollStep_ = std::max(-limit, std::min(v / quarter, -1));
    } else if (v > viewport) {
        autoScrollStep_ = std::min(limit, std::max((v - viewport) / quarter, 1));
    } else {
        stopAutoScroll();
        return;
    }
    // Restarting a running timer on each move would keep postponing its tick.
    if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start(10);
}

void HistoryContent::stopAutoScroll()
{
    autoScrollTimer_.stop();
    autoScrollStep_ = 0;
}

// Only scrolls; the selection grows in extendDragSelection, which move and wheel events call.
void HistoryContent::onAutoScroll()
{
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    scrollArea_->scrollTo(bar->value() + autoScrollStep_);
}

void HistoryContent::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && !pressPos_.isNull() && history_) {
        // tryStartDragSelection may set dragMode_, and the test after it then extends the
        // selection within the same event.
        if (dragMode_ == 0)
            tryStartDragSelection(pos);
        if (dragMode_ != 0) {
            extendDragSelection(pos);
            updateAutoScroll(pos.y());
        } else if (textItem_ && selection_.isEmpty() && textItem_->block()) {
            const int y = pos.y() - topPadding_ - textItem_->top();
            if (textItem_->hasPointAt(pos.x(), y)) {
                // The anchor stays fixed while the pointer may be on either side of it: anchor 12
                // and position 5 give the range 5 to 12.
                const quint16 p = quint16(textItem_->textPositionAtPoint(pos.x(), y));
                if (p != textSelection_.to)
                    applyTextSelection(
                        TextSelection{std::min(textAnchor_, p), std::max(textAnchor_, p)},
                        textSelectionMode_);
            }
        }
    }
    // Comes last so that it sees a drag begun just above and drops the hovered link.
    refreshHover(pos);
}

void HistoryContent::wheelEvent(QWheelEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (dragMode_ != 0)
        extendDragSelection(pos);
    else
        tryStartDragSelection(pos);
    // Ignored so that the event travels on to the parent, which can scroll; the selection work
    // above does not consume it.
    event->ignore();
}

void HistoryContent::mouseReleaseEvent(QMouseEvent* event)
{
    if (!history_) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    base::HistoryItem* under = itemAtWidgetY(pos.y());
    if (event->button() == Qt::LeftButton) {
        base::HistoryItem* pressed = pressPos_.isNull() ? nullptr : history_->itemAt(pressPos_.y());
        // A plain click while messages are selected toggles the one clicked, if it is released on
        // the same item. After a drag dragMode_ is not 0, so the other branch runs and the pressed
        // message keeps the state the drag gave it.
        if (dragMode_ == 0 && !selection_.isEmpty() && !pressPos_.isNull()) {
            base::HistoryMessage* message = pressed ? pressed->toHistoryMessage() : nullptr;
            if (pressed == under && message && !message->isDeleted() && !message->isPending())
                setSelected(message, !selection_.contains(message));
        } else {
            dragMode_ = 0;
            if (pressed) {
                // Where the button is let go, for an item that clicks only
                // what is still under the pointer then.
                if (pressed == under)
                    pressed->setCursorPosition(
                        QPoint(pos.x(), pos.y() - topPadding_ - pressed->top()));
                pressed->mouseReleased(QPoint(pressPos_.x(), pressPos_.y() - pressed->top()));
                // Read only after mouseReleased(), since that call is what leaves the link behind,
                // and only for a release on the pressed item.
                const QSharedPointer<base::Link> choice =
                    pressed == under ? choiceLinkOf(pressed) : nullptr;
                if (choice)
                    choice->onClick();
            }
        }
        if (pressedLink_) {
            // The local pointer keeps the link alive through onClick(), and the member is cleared
            // first so that the handler finds no press pending. Releasing over a different link
            // does nothing.
            const QSharedPointer<base::Link> link = pressedLink_;
            pressedLink_.reset();
            if (link->equals(hoveredLink_.data()))
                link->onClick();
        }
        pressPos_ = QPoint();
    } else if (event->button() == Qt::RightButton && under) {
        const int y = pos.y() - topPadding_ - under->top();
        if (under->hasPointAt(pos.x(), y)) {
            QSharedPointer<base::Link> link;
            under->linkAtPoint(pos.x(), y, link, nullptr);
            base::HistoryMessage* message = under->toHistoryMessage();
            const base::HistoryDocument* document = documentOf(under);
            // On an active video the right button stops the current track instead of opening the
            // menu.
            if (document && document->isVideoActive()) {
                mmedia::Player* player = mmedia::Player::instance();
                player->stop(player->currentTrack());
            } else if (message && !message->isDeleted()) {
                showContextMenu(event->globalPosition().toPoint(), message, link);
            }
        }
    }
    if (autoScrollStep_ != 0)
        stopAutoScroll();
}

void HistoryContent::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        const QString text = selectedText();
        // The clipboard exists only with a GUI application, which the cast checks for.
        if (!text.isEmpty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        return;
    }
    event->ignore();
}

void HistoryContent::enterEvent(QEnterEvent* event)
{
    refreshHover(event->position().toPoint());
}

void HistoryContent::leaveEvent(QEvent*)
{
    dragMode_ = 0;
    pressedLink_.reset();
    hoveredLink_.reset();
    stopAutoScroll();
    // cursorShape_ must follow the real cursor, because refreshHover calls setCursor only when the
    // two shapes differ.
    if (cursorShape_ != Qt::ArrowCursor) {
        cursorShape_ = Qt::ArrowCursor;
        setCursor(Qt::ArrowCursor);
    }
}

}  // namespace crv::gui
