// The message list's context menu and the message and link actions behind
// its entries and the view's selection bar.

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/participants.h"
#include "base/model/peerclickcallback.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/defaults.h"
#include "gui/accountdialogs/deletemessagesdialog.h"
#include "gui/accountdialogs/messagereadstatusdialog.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/historylinks/fileopening.h"
#include "gui/historylinks/historylinks.h"
#include "gui/text/textlink.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace crv::gui {

namespace {

// Feature kind of the "React" entry.
constexpr quint32 kReactFeature = 14;

// Null when no GUI application object exists. The cast also covers a missing instance, as
// qobject_cast of null gives null, so callers must test the result.
QClipboard* clipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Without a clipboard the text is dropped silently.
void putOnClipboard(const QString& text)
{
    if (QClipboard* board = clipboard())
        board->setText(text);
}

// The medium whose transfer the menu offers to cancel: that of a document,
// long-message or audio link; null for other links.
base::RVMediaData* transferMediaOf(const base::Link* link)
{
    if (!link)
        return nullptr;
    // Each static_cast relies on type() naming the link's real class, so a new case must pair the
    // type with the class that reports it.
    switch (link->type()) {
        case base::DocumentLinkType:
            return static_cast<const base::HistoryDocumentLink*>(link)->media();
        case base::LongMessageLinkType:
            return static_cast<const base::HistoryLongMessageLink*>(link)->media();
        case base::AudioLinkType:
            return static_cast<const base::HistoryAudioLink*>(link)->media();
        // Photo and text links land here too. activatePopupMenuLink() then treats the null as "no
        // transfer" and clicks the link instead.
        default:
            return nullptr;
    }
}

// The cached file of a document or long-message link; empty when it has none.
QString cachedFileOf(const base::Link* link)
{
    // Stays null for a null link or one of another type, and the context check below turns that
    // into an empty path.
    const base::RVDocumentMedia* document = nullptr;
    if (link && link->type() == base::DocumentLinkType)
        document = static_cast<const base::HistoryDocumentLink*>(link)->media();
    else if (link && link->type() == base::LongMessageLinkType)
        document = static_cast<const base::HistoryLongMessageLink*>(link)->media();
    base::Context* context = document ? document->context() : nullptr;
    if (!context || !context->dataCache())
        return {};
    // The cache is keyed by the document's id, taken as unsigned.
    return context->dataCache()->location(quint64(document->id()));
}

}  // namespace

// The member is a QPointer, so this becomes null by itself once the menu has been destroyed.
ContextMenu* HistoryContent::contextMenu() const
{
    return contextMenu_;
}

EmojiSelector* HistoryContent::reactionPicker() const
{
    return reactionPicker_;
}

// Null while no history is set, so callers test it before use.
base::RVPeerData* HistoryContent::peer() const
{
    return history_ ? history_->peer() : nullptr;
}

// Both popups are hidden at once but destroyed from the event loop, since this may run while one
// of them is still handling an event. The pointers are cleared right away, so a popup waiting for
// destruction is no longer reported as open.
void HistoryContent::closePopups()
{
    if (contextMenu_) {
        contextMenu_->hide();
        contextMenu_->deleteLater();
    }
    contextMenu_ = nullptr;
    if (reactionPicker_) {
        reactionPicker_->hide();
        reactionPicker_->deleteLater();
    }
    reactionPicker_ = nullptr;
}

// Builds a new menu for one message and the link under the cursor, which may be null. The message
// must not be null: it is read without a check.
void HistoryContent::showContextMenu(const QPoint& global, base::HistoryMessage* message,
                                     const QSharedPointer<base::Link>& link)
{
    // Done before the history test, so an earlier menu goes away even when no new one can be
    // shown.
    if (contextMenu_)
        contextMenu_->deleteLater();
    contextMenu_ = nullptr;
    if (!history_ || !history_->isLoaded())
        return;
    auto* menu = new ContextMenu(scaled(185, gui::style.scale), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13, false);
    contextMenu_ = menu;
    // The slots behind the entries take no arguments. They find their target in these two members,
    // which therefore must be set before an entry can fire.
    menuMessage_ = message;
    menuLink_ = link;
    const auto add = [this, menu](const QString& text, void (HistoryContent::*slot)()) {
        ContextMenuAction* action = menu->addAction(text);
        // Queued, so the slot runs only after the menu has finished handling the click. An action
        // may then open a dialog or replace the menu without doing so inside the menu's own event.
        // The state can change in between, which is why the slots check their members again.
        connect(action, &QAction::toggled, this, slot, Qt::QueuedConnection);
    };
    // Only a message that never reached the server can be resent; one that
    // did shows its file's failed download and keeps its usual entries.
    if (message->isFailed() && message->isOutgoing() && message->isPending()) {
        add(tr("Resend Message"), &HistoryContent::resendAction);
        add(tr("Delete Message"), &HistoryContent::deleteAction);
        menu->popup(global);
        return;
    }
    // The entries for the file come above those for the message, because entries appear in the
    // order they are added.
    addFileEntries(menu);
    addMessageEntries(menu);
    menu->popup(global);
}

// Adds what can be done with the medium behind menuLink_, and nothing when the click hit no link.
void HistoryContent::addFileEntries(ContextMenu* menu)
{
    const base::Link* link = menuLink_.data();
    if (!link)
        return;
    const auto add = [this, menu](const QString& text, void (HistoryContent::*slot)()) {
        ContextMenuAction* action = menu->addAction(text);
        connect(action, &QAction::toggled, this, slot, Qt::QueuedConnection);
    };
    // Adds the cancel entry for a running transfer and tells the caller whether to stop there. The
    // result is false only for a medium that is idle and downloaded. A document that was never
    // fetched gives true without an entry, so it gets no save or open entries either.
    const auto transfer = [&](const base::RVMediaData* media) {
        if (!media)
            return true;
        if (media->isDownloading()) {
            add(tr("Cancel Download"), &HistoryContent::activatePopupMenuLink);
            return true;
        }
        if (media->isUploading()) {
            add(tr("Cancel Upload"), &HistoryContent::activatePopupMenuLink);
            return true;
        }
        return !media->isDownloaded();
    };
    switch (link->type()) {
        case base::DocumentLinkType: {
            const base::RVDocumentMedia* document =
                static_cast<const base::HistoryDocumentLink*>(link)->media();
            if (transfer(document))
                return;
            // The kind only decides whether an open entry comes first. A document that is neither
            // video, audio nor image still gets the two entries below.
            const int kind = document->kind();
            if (kind == base::RVDocumentMedia::Video || kind == base::RVDocumentMedia::Audio)
                add(tr("Play in the Default Player"),
                    &HistoryContent::openWithDefaultAppPopupMenuLink);
            else if (kind == base::RVDocumentMedia::Image)
                add(tr("Open in the Default Viewer"),
                    &HistoryContent::openWithDefaultAppPopupMenuLink);
            add(tr("Save Document As.."), &HistoryContent::saveAsPopupMenuLink);
            add(tr("Show in Folder.."), &HistoryContent::showInFolderPopupMenuLink);
            break;
        }
        case base::LongMessageLinkType:
            if (transfer(static_cast<const base::HistoryLongMessageLink*>(link)->media()))
                return;
            add(tr("Save Story As.."), &HistoryContent::saveAsPopupMenuLink);
            add(tr("Show in Folder.."), &HistoryContent::showInFolderPopupMenuLink);
            break;
        case base::PhotoLinkType: {
            const base::RVPhotoMedia* photo =
                static_cast<const base::HistoryPhotoLink*>(link)->media();
            // Photos are offered only once a largest size is there. They get no folder entry,
            // since cachedFileOf() knows only documents and long messages.
            if (photo && photo->largestPhoto(0)) {
                add(tr("Open in the Default Viewer"),
                    &HistoryContent::openWithDefaultAppPopupMenuLink);
                add(tr("Save Photo As.."), &HistoryContent::saveAsPopupMenuLink);
            }
            break;
        }
        case base::AudioLinkType: {
            const base::RVMediaData* media =
                static_cast<const base::HistoryAudioLink*>(link)->media();
            // The result of transfer() is not needed here, because audio has no entries besides
            // the cancel ones.
            if (media && (media->isDownloading() || media->isUploading()))
                transfer(media);
            break;
        }
        default:
            break;
    }
}

// Three cases are tried in order, and the first two return: a selection exists, the message is
// still pending, or it is an ordinary message. A selection goes first because its entries act on
// the whole set and not on the clicked message.
void HistoryContent::addMessageEntries(ContextMenu* menu)
{
    const auto add = [this, menu](const QString& text, void (HistoryContent::*slot)()) {
        ContextMenuAction* action = menu->addAction(text);
        connect(action, &QAction::toggled, this, slot, Qt::QueuedConnection);
    };
    base::HistoryMessage* message = menuMessage_;
    // -1 stands for "no link" and keeps that case apart from link type 0, which is tested further
    // down.
    const int linkType = menuLink_ ? menuLink_->type() : -1;
    const bool longMessageLink = linkType == base::LongMessageLinkType;
    if (!selection_.isEmpty()) {
        // A click outside the selection offers only to add that message to it. A pending message
        // cannot be added this way, so it gets no entry here.
        if (!selection_.contains(message)) {
            if (!message->isPending())
                add(tr("Select Message"), &HistoryContent::selectAction);
            return;
        }
        if (!longMessageLink)
            add(tr("Copy Text"), &HistoryContent::copyTextAction);
        add(tr("Forward Selected"), &HistoryContent::forwardAction);
        add(tr("Delete Selected"), &HistoryContent::deleteAction);
        add(tr("Clear Selection"), &HistoryContent::deselectAction);
        return;
    }
    // A pending message can only be removed. deleteAction() handles that case locally, without
    // asking first.
    if (message->isPending()) {
        add(tr("Delete Message"), &HistoryContent::deleteAction);
        return;
    }
    base::RVPeerData* shown = peer();
    // Reacting, replying and editing all send something to the peer, so a read-only peer offers
    // none of them. Copying, forwarding and selecting remain.
    if (shown && !shown->isReadOnly()) {
        if (config::isFeatureAvailable(kReactFeature))
            add(tr("React"), &HistoryContent::reactAction);
        add(tr("Reply"), &HistoryContent::replyAction);
        if (message->canEdit())
            add(tr("Edit"), &HistoryContent::editAction);
    }
    if (linkType == 0) {
        // The lambda keeps its own reference to the link. As the call is queued, menuLink_ may
        // already hold another link or none when it runs.
        const QSharedPointer<base::Link> link = menuLink_;
        ContextMenuAction* action = menu->addAction(tr("Copy Link Address"));
        connect(
            action, &QAction::toggled, this,
            [link] {
                // A link that is not a text link makes the cast null, and the clipboard keeps its
                // content.
                if (const auto* textLink = dynamic_cast<const AbstractTextLink*>(link.data()))
                    putOnClipboard(textLink->text());
            },
            Qt::QueuedConnection);
    }
    if (!longMessageLink)
        add(tr("Copy Text"), &HistoryContent::copyTextAction);
    add(tr("Forward Message"), &HistoryContent::forwardAction);
    add(tr("Delete Message"), &HistoryContent::deleteAction);
    add(tr("Select Message"), &HistoryContent::selectAction);
    if (message->isOutgoing() && shown && shown->isChat())
        add(tr("Seen By..."), &HistoryContent::readStatusAction);
}

// What is already typed in the composer is carried into the reply draft, so starting a reply does
// not lose it. Without a view or an input the draft starts empty.
void HistoryContent::replyAction()
{
    if (!history_ || !menuMessage_)
        return;
    const QString text = view_ && view_->messageInput() ? view_->messageInput()->text() : QString();
    history_->setDraft(std::make_unique<base::DraftReply>(text, menuMessage_));
    focusComposer();
}

void HistoryContent::editAction()
{
    if (!history_ || !menuMessage_)
        return;
    // The text as written: the shown one has lost the back-quotes of its
    // code, and an edit sent from it would drop the formatting.
    const QString text =
        menuMessage_->isRichText() ? menuMessage_->text() : menuMessage_->sourceText();
    // The draft takes its text from the message and not from the composer, unlike a reply. The
    // history becomes the owner of the draft.
    history_->setDraft(std::make_unique<base::DraftEdit>(text, menuMessage_));
    focusComposer();
}

// The reply or the edit is typed next: the keys go to the composer, wherever
// the focus was.
void HistoryContent::focusComposer()
{
    if (view_ && view_->messageInput() && view_->messageInput()->isVisible())
        view_->messageInput()->setFocus(Qt::OtherFocusReason);
}

// Opens the emoji picker for menuMessage_, replacing one that is still open. The picker has no
// parent widget, so it is destroyed explicitly, here or after a choice.
void HistoryContent::reactAction()
{
    if (reactionPicker_) {
        reactionPicker_->hide();
        reactionPicker_->deleteLater();
    }
    auto* picker = new EmojiSelector(nullptr, context(), true);
    reactionPicker_ = picker;
    picker->setEmojiOnly(true);
    // Must come before the position is computed, since that uses the picker's width and height.
    picker->updateSize();
    const QPoint cursor = QCursor::pos();
    QPoint corner(cursor.x() - picker->width() / 2, cursor.y() - picker->height() / 2);
    // Centred at the cursor, but kept on its screen: a message near an edge
    // would push part of the picker out of sight.
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On a screen area from 0 to 1919 a
        // picker 300 wide may start at 1620 at most. The outer qMax is applied last, so a picker
        // wider than the area keeps its left edge in view.
        corner.setX(qMax(area.left(), qMin(corner.x(), area.right() + 1 - picker->width())));
        corner.setY(qMax(area.top(), qMin(corner.y(), area.bottom() + 1 - picker->height())));
    }
    picker->move(corner);
    // The message is read when the emoji is chosen, not when the picker opens. If menuMessage_ has
    // become null by then, the picker just closes and nothing is sent.
    connect(picker, &EmojiSelector::emojiSelected, this, [this, picker](EmojiPtr emoji) {
        picker->hide();
        picker->deleteLater();
        base::Context* ctx = context();
        if (history_ && menuMessage_ && ctx && ctx->controller())
            ctx->controller()->sendReaction(history_->peerId(), menuMessage_->id(), emoji);
        menuMessage_ = nullptr;
    });
    picker->popup(0);
}

void HistoryContent::forwardAction()
{
    // Keyed by id so that the messages are forwarded in ascending id order, while the set has no
    // order of its own: a selection iterated as 12, 7, 9 comes out as 7, 9, 12.
    QMap<qint32, base::HistoryMessage*> messages;
    if (!selection_.isEmpty()) {
        for (base::HistoryMessage* message : std::as_const(selection_))
            messages.insert(message->id(), message);
        selection_.clear();
        emit selectionChanged();
        update();
    } else if (menuMessage_) {
        messages.insert(menuMessage_->id(), menuMessage_);
        menuMessage_ = nullptr;
    }
    base::Context* ctx = context();
    if (!history_ || messages.isEmpty() || !ctx)
        return;
    // The typed text goes into the draft first: forwarding into this same
    // chat keeps it.
    if (view_)
        view_->saveDraft();
    // Nothing is sent at this point. The messages are handed to the context inside a callback,
    // which it now owns.
    ctx->setPeerClickCallback(
        std::make_unique<base::ForwardMessagesCallback>(messages.values(), ctx));
}

// A pending message from the menu is removed at once and locally. Everything else goes through a
// dialog whose answer ends up in deleteMessages().
void HistoryContent::deleteAction()
{
    if (selection_.isEmpty() && menuMessage_ && menuMessage_->isPending()) {
        base::HistoryMessage* message = menuMessage_;
        menuMessage_ = nullptr;
        message->setDeleted(true);
        // Only a message that sits in a block has a place in the layout to be updated.
        if (history_ && message->block())
            history_->itemResized(message, true);
        if (base::Context* ctx = context()) {
            // A random id of 0 means the model keeps no record of this message as being sent.
            // Otherwise the record is removed along with it.
            const base::SentMessage sent = ctx->model()->sentMessageFor(message);
            if (sent.randomId != 0)
                ctx->model()->unregisterSentMessage(sent.randomId);
        }
        return;
    }
    base::RVPeerData* shown = peer();
    // Decides whether the dialog is told that deletion for everyone is possible. It stays false
    // for external and read-only peers. A conversation that grants deletion allows it for all
    // messages; otherwise each affected message must be outgoing, so two own messages and one
    // foreign one give false.
    bool forEveryone = false;
    if (history_ && shown && !shown->isExternalUser() && !shown->isReadOnly()) {
        const base::RVConversationPeer* conversation = shown->toConversationPeer();
        if (conversation && conversation->canDeleteMessages()) {
            forEveryone = true;
        } else if (!selection_.isEmpty()) {
            forEveryone =
                std::all_of(selection_.cbegin(), selection_.cend(),
                            [](const base::HistoryMessage* m) { return m->isOutgoing(); });
        } else {
            forEveryone = menuMessage_ && menuMessage_->isOutgoing();
        }
    }
    // The selection outranks the menu's message: with three selected the count is 3 whatever was
    // clicked, with none selected it is 1 or 0.
    const int count = selection_.isEmpty() ? (menuMessage_ ? 1 : 0) : int(selection_.size());
    if (count == 0 || !shown)
        return;
    auto* dialog = new DeleteMessagesDialog(shown, forEveryone, count);
    // The answer is for what was asked about: a selection that the other
    // side has emptied meanwhile does not fall back on the menu's message.
    const bool ofSelection = !selection_.isEmpty();
    // The answer counts only if there is a selection now exactly when there was one at the start.
    // Asked about three messages and answered after the selection became empty, it compares true
    // with false and does nothing. The same holds when a selection appears after asking about the
    // menu's message.
    const auto answer = [this, ofSelection](bool forOthers) {
        if (ofSelection == !selection_.isEmpty())
            deleteMessages(forOthers);
    };
    // Both signals lead to the same call and differ only in the flag: deleting also affects the
    // other side, hiding does not.
    connect(dialog, &DeleteMessagesDialog::deleteSelected, this, [answer] { answer(true); });
    connect(dialog, &DeleteMessagesDialog::hideSelected, this, [answer] { answer(false); });
    UiFacade::instance()->showDialog(dialog, true, false);
}

// Works on the state at the time of the call, with the selection before the menu's message.
// Without a history or a manager nothing is changed, so the selection survives.
void HistoryContent::deleteMessages(bool forOthers)
{
    base::HistoriesManager* histories = manager();
    if (!history_ || !histories)
        return;
    if (!selection_.isEmpty()) {
        histories->deleteMessages(history_, selection_, forOthers);
        // Cleared only after the call above, which is given this very set.
        selection_.clear();
        emit selectionChanged();
        update();
    } else if (menuMessage_) {
        histories->deleteMessages(history_, {menuMessage_}, forOthers);
        menuMessage_ = nullptr;
    }
}

void HistoryContent::selectAction()
{
    base::HistoryMessage* message = menuMessage_;
    // A message that is already selected returns early, so selectionChanged() is emitted only for
    // a real change.
    if (!message || selection_.contains(message))
        return;
    selection_.insert(message);
    // Text marked inside a message gives way once the message as a whole is selected.
    if (message == textItem_)
        resetTextSelection();
    if (history_ && message->block())
        history_->itemResized(message, true);
    emit selectionChanged();
}

// Ends the selection of whole messages only; text marked inside a message is left alone.
void HistoryContent::deselectAction()
{
    selection_.clear();
    emit selectionChanged();
    update();
}

// Copies the selection if there is one, otherwise the menu's message. With neither, the clipboard
// is not touched.
void HistoryContent::copyTextAction()
{
    QString text;
    // A single message is copied as bare text, without the line naming author and time that
    // several messages get.
    if (selection_.size() == 1) {
        text = (*selection_.cbegin())->text();
    } else if (!selection_.isEmpty()) {
        // The map puts the messages in id order, so the copied text does not depend on the set's
        // arbitrary order.
        QMap<qint32, base::HistoryMessage*> ordered;
        for (base::HistoryMessage* message : std::as_const(selection_))
            ordered.insert(message->id(), message);
        QStringList blocks;
        for (const base::HistoryMessage* message : std::as_const(ordered)) {
            base::RVSender* sender = message->author();
            // The three values go into one arg() call, which replaces all markers in a single
            // pass. With chained calls a "%2" inside a name would itself be replaced. A block
            // reads like "Ann (05.03.24 09:07:05)" with the text on the next line, and an empty
            // line separates the blocks.
            blocks.append(
                QStringLiteral("%0 (%1)\n%2")
                    .arg(sender ? sender->name() : QString(),
                         formatDateTime(message->dateTime(), QStringLiteral("dd.MM.yy hh:mm:ss")),
                         message->text()));
        }
        text = blocks.join(QStringLiteral("\n\n"));
    } else if (menuMessage_) {
        // Marked text counts only if it lies in the clicked message; when it is empty the whole
        // message is copied.
        const QString selected = menuMessage_ == textItem_ ? selectedText() : QString();
        text = selected.isEmpty() ? menuMessage_->text() : selected;
    } else {
        return;
    }
    putOnClipboard(text);
}

void HistoryContent::readStatusAction()
{
    if (!menuMessage_)
        return;
    // The dialog asks the server for the read status as it opens.
    UiFacade::instance()->showDialog(new MessageReadStatusDialog(menuMessage_), true, false);
}

// Needs the context's controller, and does nothing without one. The message stays in menuMessage_
// afterwards.
void HistoryContent::resendAction()
{
    base::Context* ctx = context();
    if (history_ && menuMessage_ && ctx && ctx->controller())
        ctx->controller()->resendMessage(menuMessage_);
}

void HistoryContent::activatePopupMenuLink()
{
    // The entry cancels the transfer it names: a click on a long message
    // opens it and one on an uploading audio message plays it instead.
    base::RVMediaData* media = transferMediaOf(menuLink_.data());
    if (!media) {
        if (menuLink_)
            menuLink_->onClick();
        return;
    }
    // Same order as in addFileEntries(), so the transfer cancelled is the one the entry named. If
    // it has finished since the menu opened, neither branch applies and nothing happens.
    if (media->isDownloading())
        media->cancelDownload();
    else if (media->isUploading())
        media->cancelUpload();
}

void HistoryContent::saveAsPopupMenuLink()
{
    const base::Link* link = menuLink_.data();
    if (!link)
        return;
    // The link classes are cast to their own type before saveAs() is called. Audio and text links
    // have no such entry in the menu and fall through to the default.
    switch (link->type()) {
        case base::DocumentLinkType:
            static_cast<const base::HistoryDocumentLink*>(link)->saveAs();
            break;
        case base::LongMessageLinkType:
            static_cast<const base::HistoryLongMessageLink*>(link)->saveAs();
            break;
        case base::PhotoLinkType:
            static_cast<const base::HistoryPhotoLink*>(link)->saveAs();
            break;
        default:
            break;
    }
}

// A photo is opened through its context, a document through its file in the cache. Other link
// types do nothing.
void HistoryContent::openWithDefaultAppPopupMenuLink()
{
    const base::Link* link = menuLink_.data();
    if (!link)
        return;
    if (link->type() == base::PhotoLinkType) {
        base::RVPhotoMedia* photo = static_cast<const base::HistoryPhotoLink*>(link)->media();
        base::Context* ctx = photo ? photo->context() : nullptr;
        if (ctx && photo->largestPhoto(0))
            ctx->openPhoto(photo->largestPhoto(0));
    } else if (link->type() == base::DocumentLinkType) {
        openWithDefaultApplication(cachedFileOf(link));
    }
}

void HistoryContent::showInFolderPopupMenuLink()
{
    // The path is looked up at the click and not when the menu was built. It is empty for other
    // link types and for a document without a context or cache, and then no folder is opened.
    const QString path = cachedFileOf(menuLink_.data());
    if (!path.isEmpty())
        system::showInFolder(path);
}

}  // namespace crv::gui
