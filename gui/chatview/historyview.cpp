/*
 * Shows one conversation inside a main screen or a call screen and lets the user write, call and
 * send files in it. The constructor builds the title bar, list, composer, bars and popups once and
 * wires their signals to slots here; setPeer() then switches them between conversations. peer_,
 * history_ and readOnly_ are the state the slots test first, and a history is held only together
 * with its peer. Model updates arrive through the on...Updated() handlers, which ignore other
 * conversations. Geometry flows one way: adjustLayout() sizes the scroll area, layoutHistory()
 * fits the items to its width, and the content then takes its new size.
 */
#include "gui/chatview/historyview.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/history/historyitem.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/conferencecall.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/accountdialogs/photosourcedialogs.h"
#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/callmeetingdialogs/photogalleryuploaddialog.h"
#include "gui/callscreens/conferencecallsmenu.h"
#include "gui/callscreens/screensharingdialog.h"
#include "gui/chatview/attachmentsmenu.h"
#include "gui/chatview/chatmembersselector.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/giphybrowser.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyoverlay.h"
#include "gui/chatview/historyselectionbar.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/messageinput.h"
#include "gui/chatview/screenshottimerpopup.h"
#include "gui/chatview/spambar.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textinput.h"
#include "gui/windows/mainwindow.h"
#include "mmedia/player.h"
#include "tl/schema/account/account.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <initializer_list>
#include <optional>

namespace crv::gui {

namespace {

// The height of the conversation's title area and the inset of the view's
// children from its left border.
int titleHeight()
{
    return scaled(56, gui::style.scale);
}

int borderWidth()
{
    return gui::style.px1;
}

// The jump button keeps this distance from the right and bottom edges of the scroll area, not of
// the whole view.
int jumpButtonMargin()
{
    return scaled(10, gui::style.scale);
}

// The gap between the title bar and the members popup.
int popupGap()
{
    return scaled(4, gui::style.scale);
}

// Who may be offered the report-spam bar.
constexpr qint32 kSpamReportPermission = 13;

// Popups over the composer overlap it by twice this.
int popupOverlap()
{
    return scaled(2, gui::style.scale);
}

// The join bar lies over the top of the list. adjustLayout() reserves no room for it, so showing
// or hiding it does not shift the messages.
int joinBarHeight()
{
    return scaled(36, gui::style.scale);
}

const Color& broadcastRed()
{
    // Built on the first call and kept, so the reference handed out stays valid for the callers.
    static const Color red(QColor(228, 67, 71, 255));
    return red;
}

// The local files that dropped URLs name, in their order.
QStringList localFiles(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // A URL that names no local file gives an empty path and is skipped: two files with a web
        // link between them give two paths, so the result may be shorter than the input.
        const QString path = localFilePath(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

}  // namespace

// The main screen serves both as parent widget and as screen; there is no call screen in this
// form.
HistoryView::HistoryView(MainScreen* mainScreen) : HistoryView(mainScreen, mainScreen, nullptr) {}

// The parent may be some other widget than the call screen itself, which is why the two are passed
// separately.
HistoryView::HistoryView(QWidget* parent, CallScreen* callScreen)
    : HistoryView(parent, nullptr, callScreen)
{
}

// Both public constructors end here. The order matters: the context comes first because children
// take it while they are built, the composer precedes the completions that work on its text field,
// and the content precedes the selection bar that is given it. What depends on a peer starts
// hidden and is decided by setPeer().
HistoryView::HistoryView(QWidget* parent, MainScreen* mainScreen, CallScreen* callScreen)
    : AbstractView(parent, mainScreen), callScreen_(callScreen)
{
    // Has to run before the first child is made: the title bar, the emoji picker, the GIF browser
    // and the members popup take their context from this view.
    if (callScreen_)
        setContext(callScreen_->callScreenContext());
    titleBar_ = new HistoryTitleBar(this);
    scrollArea_ = new ScrollArea(this, ScrollArea::ScrollBarOnHoverOnly);
    content_ = new HistoryContent(this, scrollArea_);
    spamBar_ = new ReportSpamBar(this);
    spamBar_->hide();
    connect(spamBar_, &ReportSpamBar::clicked, this, [this] { onSpamBarClicked(); });
    connect(spamBar_, &ReportSpamBar::closed, this, [this] { onSpamBarClosed(); });
    scrollArea_->setWidget(content_);
    // Bottom alignment makes a conversation shorter than the viewport sit just above the composer
    // instead of under the title.
    scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    connect(titleBar_, &HistoryTitleBar::backClicked, this, &HistoryView::backClicked);
    connect(titleBar_, &HistoryTitleBar::searchClicked, this, &HistoryView::onSearch);
    connect(titleBar_, &HistoryTitleBar::scheduledCallClicked, this, &HistoryView::onScheduledCall);
    connect(titleBar_, &HistoryTitleBar::videoCallClicked, this, &HistoryView::onVideoCall);
    connect(titleBar_, &HistoryTitleBar::audioCallClicked, this, &HistoryView::onAudioCall);
    connect(titleBar_, &HistoryTitleBar::conferenceCallClicked, this,
            &HistoryView::onConferenceCall);
    connect(titleBar_, &HistoryTitleBar::conferenceCallEntered, this,
            &HistoryView::showConferenceCallsMenu);
    connect(titleBar_, &HistoryTitleBar::conferenceCallLeaved, this,
            &HistoryView::hideConferenceCallsMenu);
    connect(titleBar_, &HistoryTitleBar::screenCallClicked, this,
            &HistoryView::onScreenCallClicked);
    titleBar_->hide();
    // The search button mirrors the chats page's search mode, whoever switches it. The cast guards
    // against page 0 being of another type.
    if (mainScreen) {
        if (auto* chats = qobject_cast<PageChats*>(mainScreen->page(0)))
            connect(chats, &PageChats::messagesSearchModeChanged, titleBar_,
                    &HistoryTitleBar::setSearchChecked);
    }
    toBottomButton_ = new JumpToBottomButton(this);
    connect(toBottomButton_, &JumpToBottomButton::clicked, this, &HistoryView::scrollToBottom);
    toBottomButton_->hide();
    input_ = new MessageInput(this);
    conferenceMenu_ = new ConferenceCallsMenu(this);
    conferenceMenu_->hide();
    connect(conferenceMenu_, &MenuToolBox::itemSelected, this,
            &HistoryView::onMenuConferenceCallsItemSelected);
    // Floats over the whole screen, placed in its coordinates.
    QWidget* screen = screenWidget() ? screenWidget() : this;
    // Its parent is the screen, not this view, so it may reach beyond the view's borders. The
    // price is that adjustLayout() has to translate its position, and event() has to raise it
    // again after the view was raised.
    attachmentsMenu_ = new AttachmentsMenu(screen);
    attachmentsMenu_->hide();
    emojiSelector_ = new EmojiSelector(screen, context(), false);
    giphyBrowser_ = new GiphyBrowser(screen, context());
    giphyBrowser_->setHideOnLeave(false);
    giphyBrowser_->hide();
    // A child of the view, unlike the three popups before it, so showPeerDetails() can place it
    // straight from the title bar's geometry.
    membersSelector_ = new ChatMembersSelector(this, context());
    membersSelector_->setHideOnLeave(false);
    membersSelector_->hide();
    // Works on the composer's own text field, hence after input_ has been created.
    autocomplete_ = new AutocompleteList(input_->textField(), this);
    autocomplete_->hide();
    connect(input_, &MessageInput::heightChanged, this, &HistoryView::adjustLayout);
    connect(input_, &MessageInput::cursorPositionChanged, this,
            &HistoryView::onInputAreaCursorPositionChanged);
    connect(input_, &MessageInput::attachmentButtonClicked, this,
            &HistoryView::sendDefaultAttachment);
    connect(input_, &MessageInput::attachmentButtonEnter, this, &HistoryView::showAttachments);
    connect(input_, &MessageInput::attachmentButtonLeave, this, &HistoryView::hideAttachments);
    connect(input_, &MessageInput::unhandledNavigationKey, this,
            &HistoryView::navigationKeyHandler);
    connect(input_, &MessageInput::emojiButtonEnter, this, &HistoryView::showEmojis);
    connect(input_, &MessageInput::emojiButtonLeave, this, &HistoryView::hideEmojis);
    connect(input_, &MessageInput::giphyBrowserCalled, this,
            [this](int type, const QString& query) { showGiphyBrowser(type, query); });
    connect(input_, &MessageInput::giphyBrowserReleased, this, &HistoryView::hideGiphyBrowser);
    connect(emojiSelector_, &EmojiSelector::emojiSelected, input_, &MessageInput::insertEmoji);
    connect(emojiSelector_, &EmojiSelector::giphySelected, this, &HistoryView::onGiphyItemSelected);
    connect(giphyBrowser_, &GiphyBrowser::itemSelected, this, &HistoryView::onGiphyItemSelected);
    connect(attachmentsMenu_, &MenuToolBox::itemSelected, this,
            &HistoryView::onMenuAttachmentsItemSelected);
    // Once the menu has faded out, the history is fitted to the list's width and the content
    // resized again.
    connect(attachmentsMenu_, &ToolBox::fadedOut, this, [this] {
        layoutHistory();
        content_->updateSize();
    });
    connect(autocomplete_, &AutocompleteList::heightChanged, this, &HistoryView::adjustLayout);
    connect(autocomplete_, &AutocompleteList::selected, this, &HistoryView::onAutocompleteSelected);
    conferenceMenu_->updateSize();
    attachmentsMenu_->updateSize();
    emojiSelector_->updateSize();
    giphyBrowser_->updateSize();
    emojiSelector_->hide();
    input_->hide();
    joinCallButton_ =
        new FlatButton(this, QString(), gui::style.accent, gui::style.common.buttonPaddingX,
                       gui::style.common.buttonPaddingY, gui::style.fontSemibold13);
    joinCallButton_->setTextColor(gui::style.white);
    joinCallButton_->setRadius(0);
    connect(joinCallButton_, &FlatButton::clicked, this, &HistoryView::onJoinCall);
    joinCallButton_->hide();
    selectionBar_ = new HistorySelectionBar(this, content_);
    // The content reports changes of its selection, and onSelectionChanged() answers by exchanging
    // the title bar and the selection bar.
    connect(content_, &HistoryContent::selectionChanged, this, &HistoryView::onSelectionChanged);
    // Going to the composer drops the text marked in the messages.
    connect(input_, &MessageInput::messageAreaFocusIn, content_,
            &HistoryContent::resetTextSelection);
    actionButton_ =
        new FlatButton(this, QString(), gui::style.white, gui::style.common.buttonPaddingX,
                       gui::style.common.buttonPaddingY, gui::style.fontSemibold13, true);
    actionButton_->setTextColor(gui::style.accent);
    actionButton_->setRadius(0);
    connect(actionButton_, &FlatButton::clicked, this, [this] { onActionButtonClicked(); });
    actionButton_->hide();
    setAcceptDrops(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    // Together with the proxy on the view itself this hands keyboard focus to the composer,
    // whether the view or its scroll area is asked to take it.
    scrollArea_->setFocusProxy(input_);
    setFocusProxy(input_);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // The distance to the bottom depends on the bar's value and on its maximum, so both signals
    // are needed: messages appended below change the range while the value stays.
    connect(bar, &QScrollBar::valueChanged, this, &HistoryView::updateToBottomButton);
    connect(bar, &QScrollBar::rangeChanged, this, &HistoryView::updateToBottomButton);
    if (mainScreen)
        connect(this, &HistoryView::backClicked, mainScreen, &MainScreen::undoView);
    // The remaining difference between the two hosts. This runs last because it needs the title
    // bar's buttons.
    if (callScreen_) {
        // The call's chat: no search, a close button.
        titleBar_->setButtonVisible(HistoryTitleBar::SearchButton, false);
        titleBar_->setButtonVisible(HistoryTitleBar::CloseButton, true);
    }
}

HistoryView::~HistoryView() = default;

// Null when the view has neither screen. Callers have to test for it; the constructor falls back
// to the view itself as the popups' parent.
QWidget* HistoryView::screenWidget() const
{
    if (MainScreen* screen = mainScreen())
        return screen;
    return callScreen_ ? callScreen_->callScreenWidget() : nullptr;
}

// In a call the call screen knows which of its views is current, so it is asked instead of the
// base class.
bool HistoryView::isShownView()
{
    if (callScreen_)
        return callScreen_->currentView() == kViewId;
    return isCurrentView();
}

// Climbs from the screen to the nearest main window and compares the window's current screen with
// this one. A screen outside a main window counts as not current. resizeEvent() and the histories
// subscription depend on the answer.
bool HistoryView::isOnCurrentScreen() const
{
    const QWidget* screen = screenWidget();
    if (!screen)
        return false;
    for (const QWidget* up = screen->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* window = qobject_cast<const MainWindow*>(up))
            return window->currentScreen() == screen;
    }
    return false;
}

// Switches the whole view to another conversation, or to none for null. The old text is saved
// while history_ still names the old conversation, then the state is replaced, then the children
// are told, and the layout comes before the content gets the history. The same peer again is a
// no-op, so a caller wanting a refresh cannot get it this way.
void HistoryView::setPeer(base::RVPeerData* peer)
{
    if (peer == peer_)
        return;
    peer_ = peer;
    // The keyboard in this view (or nowhere) goes back to the composer once
    // a read-only peer becomes writable.
    const QWidget* focused = QApplication::focusWidget();
    // Taken before the composer is hidden or shown below, since hiding a focused widget moves the
    // focus and the answer would be lost. No focus widget at all counts as having had it.
    const bool hadFocus = !focused || focused == this || isAncestorOf(focused);
    // A read-only conversation has no composer text of its own, and saving then would replace its
    // draft with an empty one.
    if (history_ && !readOnly_)
        input_->saveDraft();
    {
        // Emptying the composer here is not an edit by the user. With its signals blocked, the
        // slots for height, cursor and inline queries do not run while the view is between two
        // conversations.
        const QSignalBlocker blocker(input_);
        input_->clear();
    }
    // The inline query went with the text, unheard: its results must not
    // stay over the next conversation.
    if (!giphyBrowser_->isHidden()) {
        giphyBrowser_->stopAnimation();
        giphyBrowser_->hide();
    }
    // Animations and a video of the conversation left stop with it.
    if (mmedia::Player::exists()) {
        mmedia::Player* player = mmedia::Player::instance();
        player->stopGif();
        // The current track is stopped only if it is a video; a voice message or other sound plays
        // on into the next conversation.
        if (player->isPlayingVideo())
            player->stop(player->currentTrack());
    }
    base::Context* ctx = context();
    // Without a peer, a context or a model the view becomes an empty read-only one, the same state
    // that reset() leaves.
    if (peer_ && ctx && ctx->model()) {
        readOnly_ = peer_->isReadOnly();
        history_ = ctx->model()->history(peer_->peerId(), true);
        // A draft already held in memory wins; restoring happens just for a history that has none,
        // so newer text is not replaced.
        if (history_ && !history_->draft())
            history_->restoreDraft();
    } else {
        readOnly_ = true;
        history_ = nullptr;
    }
    // Remembered for focusComposerIfAsked(): the keyboard was here, but a hidden composer cannot
    // take it. For a writable peer this clears a wish left over from the previous conversation.
    focusWhenWritable_ = readOnly_ && hadFocus;
    input_->setVisible(!readOnly_);
    spamBar_->setVisible(offersSpamReport());
    updateActionButton();
    updateJoinCallButton();
    if (parentMainScreen() || callScreen_)
        titleBar_->refresh();
    // The composer was emptied above while it still belonged to the old history; from here on its
    // text belongs to the new one.
    input_->setHistory(history_);
    conferenceMenu_->setPeer(peer_);
    conferenceMenu_->hide();
    attachmentsMenu_->hide();
    emojiSelector_->hide();
    membersSelector_->hide();
    autocomplete_->hide();
    // An empty filter of type NoText drops the completions of the previous peer before the new
    // peer is set.
    autocomplete_->setFilter(QString(), AutocompleteList::NoText);
    autocomplete_->setPeer(peer_);
    // A history that is not persistent causes no requests here. peer_ needs no test of its own,
    // because a history exists only with a peer.
    if (history_ && history_->isPersistent() && ctx) {
        const base::RVConversationPeer* conversation = peer_->toConversationPeer();
        // Members alone ask for the full info, as in showPeerDetails(), which lists it for members
        // only.
        if ((peer_->isChat() || peer_->isAnonymousChat()) && conversation &&
            conversation->isMember())
            ctx->apiWrapper()->requestFullConversationInfo(conversation);
        sendNavigationState(false);
    }
    // Geometry first: layoutHistory() reads the scroll area's width, and the content should
    // receive a history that is already fitted to it. In another order the items would be laid out
    // for the old width.
    adjustLayout();
    updateToBottomButton();
    layoutHistory();
    content_->setHistory(history_);
    emojiSelector_->setHistory(history_);
    // A peer given back after a reset leaves the keyboard where it is.
    const MainScreen* screen = parentMainScreen();
    if (!screen || !screen->keepsFocus())
        input_->setFocus(Qt::OtherFocusReason);
}

// The draft belongs to the conversation and is saved if it can be written to. The kept text is
// saved in either case, even with no conversation open.
void HistoryView::saveDraft()
{
    if (history_ && !readOnly_)
        input_->saveDraft();
    input_->saveKeptText();
}

// Tells the server what the user is looking at: the list of conversations, or the open one. A peer
// without an input peer cannot be named in the request, so nothing is sent for it.
void HistoryView::sendNavigationState(bool conversationList)
{
    base::Context* ctx = context();
    if (!ctx || !ctx->apiWrapper())
        return;
    if (conversationList) {
        ctx->apiWrapper()->updateNavigationState(
            QSharedPointer<tl::account::TL_navigationStateConversations>::create());
        return;
    }
    if (peer_ && peer_->inputPeer())
        ctx->apiWrapper()->updateNavigationState(
            QSharedPointer<tl::account::TL_navigationStateConversation>::create(
                peer_->inputPeer()));
}

// Brings the view up to date when it is shown again. Resizes that came while its screen was not
// current were skipped by resizeEvent(), and relayout() catches up with them here.
void HistoryView::activate()
{
    conferenceMenu_->hide();
    attachmentsMenu_->hide();
    emojiSelector_->hide();
    membersSelector_->hide();
    updateJoinCallButton();
    // A history that is not persistent is reported as the conversation list, so the server is not
    // told of that conversation.
    if (history_)
        sendNavigationState(!history_->isPersistent());
    relayout();
}

// Drops the conversation without saving the composer's text, unlike setPeer(nullptr); call
// saveDraft() first where the text matters. The three fields are cleared before the children are
// told, because the title bar takes its content from the view again.
void HistoryView::reset()
{
    history_ = nullptr;
    peer_ = nullptr;
    readOnly_ = true;
    autocomplete_->reset();
    if (parentMainScreen() || callScreen_)
        titleBar_->refresh();
    input_->reset();
    content_->clear();
    // The picker's GIF page lists the history's GIFs when it loads again.
    emojiSelector_->hide();
    emojiSelector_->setHistory(nullptr);
    membersSelector_->hide();
    adjustLayout();
}

// In the compact layout the title bar also carries the back button, which leads to the main
// screen's undoView().
void HistoryView::setLayoutMode(bool compact)
{
    titleBar_->setBackVisible(compact);
    titleBar_->setCompact(compact);
}

void HistoryView::layoutHistory()
{
    // The scroll area's own width: it has no frame and no scroll bar beside
    // its viewport, and a hidden viewport keeps its old size until the area
    // is shown.
    if (history_)
        history_->resizeToWidth(scrollArea_->width());
}

// The full chain after a change of size. The composer's limit comes first, since adjustLayout()
// places everything above it by its height; the items are then fitted to the new width, and the
// content takes the resulting height.
void HistoryView::relayout()
{
    // The composer may grow to two fifths of the view: 320 pixels in a view 800 high.
    input_->setMaximumInputHeight(int(0.4 * height()));
    adjustLayout();
    layoutHistory();
    content_->updateSize();
}

// Places the children from both ends: the title and the spam bar from the top down, the composer
// and the action button from the bottom up, and the scroll area gets what remains. It moves and
// raises but, apart from the title bar, decides no visibility, so the callers settle readOnly_ and
// actionActive_ beforehand.
void HistoryView::adjustLayout()
{
    const int border = borderWidth();
    // With no conversation the scroll area fills the view and the other children keep their old
    // places.
    if (!history_) {
        scrollArea_->setGeometry(border, 0, width() - border, height());
        return;
    }
    if (parentMainScreen() || callScreen_) {
        // Set only where the view has a title. Elsewhere the rectangle stays null, which
        // paintEvent() and showChildren() take as "no title".
        titleRect_ = QRect(border, 0, width() - border, titleHeight());
        titleBar_->setGeometry(titleRect_);
        // The title bar and the selection bar share one rectangle, so the title gives way while
        // messages are selected.
        titleBar_->setVisible(content_->selection().isEmpty());
        selectionBar_->setGeometry(titleRect_);
    }
    conferenceMenu_->move(width() - popupGap() - conferenceMenu_->width(), titleRect_.bottom() + 1);
    // QRect::bottom() is the last row inside, hence the +1. A title 56 high at y 0 has bottom 55,
    // so with a border of 1 the list starts at 57, leaving row 56 for the separator. A null
    // rectangle has bottom -1, and the list then starts right after the border.
    int top = titleRect_.bottom() + 1 + border;
    const int barHeight = gui::style.common.barHeight;
    spamBar_->setGeometry(border, top, width() - border, barHeight);
    spamBar_->raise();
    // Room for the report-spam bar only while it can be shown (a bar hidden
    // for lack of the permission would leave an empty strip).
    if (offersSpamReport())
        top += barHeight;
    // An inactive action button takes no room, although it keeps its own height and is still given
    // a place.
    const int actionHeight = actionActive_ ? actionButton_->height() : 0;
    const int inner = width() - border;
    // The same row as the spam bar. Being raised later, the join button covers it when both are
    // shown.
    joinCallButton_->setGeometry(border, titleRect_.bottom() + 1 + border, inner, joinBarHeight());
    joinCallButton_->raise();
    // Read-only: the action button at the very bottom. Writable: the
    // composer there, the action button right above it.
    int bottom = height();
    // The composer keeps its own height and is pushed up from the bottom edge. From here on bottom
    // is its upper edge, or the view's lower edge when read-only.
    if (!readOnly_) {
        const int inputHeight = input_->height();
        bottom -= inputHeight;
        input_->setGeometry(border, bottom, inner, inputHeight);
        // The extra pixel keeps free the separator that paintEvent() draws right above the
        // composer.
        autocomplete_->setGeometry(border, bottom - 1 - autocomplete_->height(), inner,
                                   autocomplete_->height());
    }
    actionButton_->setGeometry(border, bottom - actionHeight, inner, actionButton_->height());
    actionButton_->raise();
    // The remainder: with a view 600 high, top 57, a composer of 50 and an action button of 40,
    // bottom is 550 and the list gets 550 - 40 - 57 = 453 pixels.
    scrollArea_->setGeometry(border, top, inner, bottom - actionHeight - top);
    // A composer or bar that changed its height changes the viewport: a
    // short history keeps sitting at its bottom.
    content_->updateSize();
    if (!readOnly_) {
        // Over the whole screen, overlapping the composer.
        QWidget* screen = attachmentsMenu_->parentWidget();
        // The popups live in the screen's coordinates, so the view's corner is translated first.
        // When the view is its own popup parent there is nothing to translate.
        const QPoint origin = screen == this ? QPoint() : mapTo(screen, QPoint(0, 0));
        // Aligned by its lower edge. At scale 1 that edge lies 4 pixels below the composer's top:
        // with bottom 550 and a menu 200 high the menu starts at 354.
        attachmentsMenu_->move(origin.x() + popupGap(), origin.y() + bottom + 2 * popupOverlap() -
                                                            attachmentsMenu_->height());
        const int popupBottom = origin.y() + bottom + 2 * popupOverlap();
        // The picker opens upwards from the composer and no higher than the
        // screen's top.
        emojiSelector_->setHeightLimit(popupBottom);
        // Moved after the limit above was set, because the limit may change the height used here.
        emojiSelector_->move(origin.x() + width() - emojiSelector_->width(),
                             popupBottom - emojiSelector_->height());
        giphyBrowser_->move(origin.x() + popupGap(), popupBottom - giphyBrowser_->height());
    }
    // Read back after the scroll area got its final place; the button hangs in its lower right
    // corner.
    const QRect list = scrollArea_->geometry();
    toBottomButton_->move(list.right() + 1 - jumpButtonMargin() - toBottomButton_->width(),
                          list.bottom() + 1 - jumpButtonMargin() - toBottomButton_->height());
    toBottomButton_->raise();
    // The completions and the popups under the title stay over the bars and
    // the jump button.
    autocomplete_->raise();
    conferenceMenu_->raise();
    membersSelector_->raise();
}

// Shows the jump button once the list is far enough from its end, and hides it near the end.
// Called for each scroll step and range change, so it acts only when the button's state has to
// change.
void HistoryView::updateToBottomButton()
{
    const int counter = history_ ? history_->unreadCount() : 0;
    toBottomButton_->setCount(counter);
    // With unread messages a twentieth of the viewport is enough, otherwise it takes a full
    // viewport: in a list 600 high the button appears beyond 30 pixels with unread messages and
    // beyond 600 without.
    const int threshold = counter > 0 ? int(scrollArea_->height() * 0.05) : scrollArea_->height();
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int distance = bar->maximum() - bar->value();
    const int state = toBottomButton_->animationState();
    if (history_ && distance > threshold) {
        // A button that is fading out is still visible, so its animation state is tested too;
        // otherwise scrolling up during the fade would leave it to vanish.
        if (!toBottomButton_->isVisible() || state == RVAnimatedWidget::Hiding) {
            // Places the button before its animation starts.
            relayout();
            toBottomButton_->showAnimated(QPixmap(), 250);
        }
    } else if (toBottomButton_->isVisible() && state != RVAnimatedWidget::Hiding) {
        relayout();
        toBottomButton_->hideAnimated(200);
    }
}

// The one test for both showing the spam bar and keeping room for it; using it in both places is
// what keeps the two in step. Without a context or an organisation the answer is no.
bool HistoryView::offersSpamReport() const
{
    if (!history_ || !history_->canOfferContact())
        return false;
    const base::Context* ctx = context();
    const base::RVOrganization* organization = ctx ? ctx->organization() : nullptr;
    return organization && organization->hasPermission(kSpamReportPermission);
}

// Opens the members popup under the title. It needs a loaded group chat the user belongs to; for
// other peers the call does nothing.
void HistoryView::showPeerDetails()
{
    if (!history_ || !history_->isLoaded() || !peer_ || !peer_->isChat())
        return;
    base::RVConversationPeer* conversation = peer_->toConversationPeer();
    if (!conversation || !conversation->isMember())
        return;
    const QRect title = titleBar_->geometry();
    membersSelector_->move(title.left() + popupGap(), title.bottom() + 1 + popupGap());
    membersSelector_->setConversation(conversation);
    membersSelector_->popup(0);
    membersSelector_->raise();
}

// Hides with a delay rather than at once. An already hidden popup is left alone.
void HistoryView::hidePeerDetails()
{
    if (membersSelector_->isVisible())
        membersSelector_->hideDelayed(150);
}

// Brings back the children that belong to the current state, as the view may have changed while
// they were hidden. The selection bar is refreshed first, since the title bar is shown only if
// that bar is not.
void HistoryView::showChildren()
{
    // A selection kept while the view was away shows its bar again, in
    // place of the title bar.
    selectionBar_->refresh(int(content_->selection().size()), history_ && history_->isLoaded());
    if (history_ && !titleRect_.isNull() && !selectionBar_->isShown())
        titleBar_->show();
    // As after a peer change: never without the permission, for which no
    // room is kept.
    spamBar_->setVisible(offersSpamReport());
    input_->setVisible(!readOnly_);
    autocomplete_->setVisible(history_ && !autocomplete_->isEmpty());
    actionButton_->setVisible(history_ && actionActive_);
    updateJoinCallButton();
    scrollArea_->show();
    updateToBottomButton();
}

// The screen raises the view it shows, also after a popup of the view
// opened (an inline query of a loaded draft opens the GIF browser): the
// popups float over the screen and go back above the view.
bool HistoryView::event(QEvent* event)
{
    // The base class handles the event first, and its answer is passed on unchanged: raising the
    // popups is a side effect.
    const bool handled = AbstractView::event(event);
    // Needed only where the view is a direct child of the screen, that is, a sibling of the popups
    // and stacked among them.
    if (event->type() == QEvent::ZOrderChange && parentWidget() &&
        parentWidget() == screenWidget()) {
        // Pointers are tested because the event may arrive while the constructor is still creating
        // children. Raising a popup sends its event to the popup, not to this view, so this does
        // not call itself again.
        for (QWidget* popup :
             std::initializer_list<QWidget*>{emojiSelector_, giphyBrowser_, attachmentsMenu_}) {
            if (popup && !popup->isHidden())
                popup->raise();
        }
    }
    return handled;
}

void HistoryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With no conversation or no title area the background is the whole picture.
    if (!paintBackground(painter) || !history_ || titleRect_.isNull())
        return;
    // Painted under the title and selection bars. The line below it falls into the row
    // adjustLayout() leaves between the title and the list.
    painter.fillRect(titleRect_, gui::style.white->color);
    painter.fillRect(QRect(titleRect_.left(), titleRect_.bottom() + 1, titleRect_.width(), 1),
                     gui::style.separator->color);
    // Drawn in the row above the composer, the one the completions list leaves free; a read-only
    // conversation gets no line.
    if (input_->isVisible())
        painter.fillRect(QRect(titleRect_.left(), input_->y() - 1, titleRect_.width(), 1),
                         gui::style.separator->color);
    // In layout mode 0 the left edge, which adjustLayout() keeps clear of children, gets a
    // vertical line along the full height.
    const MainScreen* screen = mainScreen();
    if (screen && screen->layoutMode() == 0)
        painter.fillRect(QRect(0, 0, 1, height()), gui::style.separator->color);
}

// A view on a screen that is not current skips the costly layout; activate() does it when the view
// comes up.
void HistoryView::resizeEvent(QResizeEvent*)
{
    if (isOnCurrentScreen())
        relayout();
}

void HistoryView::showMessage(qint32 id)
{
    content_->showMessage(id);
}

void HistoryView::showLastMessage()
{
    content_->showMessage(HistoryContent::kNewest);
}

void HistoryView::scrollToMessage(qint32 id)
{
    content_->scrollToMessage(id, true);
}

// Goes to the newest message in one of two ways, depending on where the reader stands relative to
// the unread bar. Where there is no stored anchor or no unread bar with a place in a block, it
// goes straight to the newest message.
void HistoryView::scrollToBottom()
{
    if (!history_)
        return;
    base::HistoryItem* anchor = history_->scrollAnchorItem();
    base::HistoryItem* unread = history_->unreadBarItem();
    if (anchor && unread && unread->block()) {
        // Compared before the anchor is dropped. An anchor at 400 with the unread bar at 900 means
        // the reader is still above the unread messages, and the newest one is shown directly;
        // from the bar on, the list scrolls and the history is marked as read.
        const bool aboveUnread = anchor->top() < unread->top();
        history_->setScrollAnchor(nullptr, 0);
        if (aboveUnread) {
            content_->showMessage(HistoryContent::kNewest);
        } else {
            content_->scrollToAnchor();
            content_->readHistory(true);
            // The programmatic scroll asks for nothing: the newer slice, when
            // the bottom is not loaded yet, is asked for here.
            content_->checkLoad(0);
        }
        return;
    }
    history_->setScrollAnchor(nullptr, 0);
    content_->showMessage(HistoryContent::kNewest);
}

// Sending to a conversation other than the context's current one, by forwarding for example,
// leaves this list where it is.
void HistoryView::onMessageSent(base::RVPeerData* peer)
{
    base::Context* ctx = context();
    if (peer && ctx && ctx->currentPeer() == peer->peerId())
        scrollToBottom();
}

// A view whose screen is not current does not subscribe to history changes.
bool HistoryView::isHistoriesSubscriber() const
{
    return isOnCurrentScreen();
}

// Each bit is handled on its own and several may be set at once. Bit 0x2 needs the full chain of
// layout, size and repaint, 0x1 leaves the layout out, 0x4 just repaints, 0x8 follows the read
// state, and 0x10 places the unread bar again.
void HistoryView::onHistoryUpdated(base::History* history, int flags)
{
    if (!history || history != history_)
        return;
    if (flags & 0x2) {
        layoutHistory();
        content_->updateSize();
        // New items may replace what was painted (the empty-chat picture
        // before a chat's first message) without changing the size.
        content_->update();
    }
    if (flags & 0x1) {
        content_->updateSize();
        content_->update();
    }
    if (flags & 0x4)
        content_->update();
    if (flags & 0x8) {
        content_->refreshReadState();
        updateToBottomButton();
        // The conference call is looked up again along with the unread count.
        updateJoinCallButton();
    }
    if (flags & 0x10) {
        content_->placeUnreadBar();
        updateToBottomButton();
    }
}

// Tells a conversation that is gone from one that was merely emptied. The first closes the view's
// conversation, the second hands the same, now empty, history to the content again.
void HistoryView::onHistoryCleared(base::History* history)
{
    if (!history || history != history_)
        return;
    // A conversation that was left or deleted is dropped rather than shown
    // again, so that nothing asks the server for it; its text is not kept as
    // a draft. The main screen has closed it already; elsewhere (the call
    // screen's chat) the history says so while it is reset. A history being
    // destroyed with the model is gone wherever the view is.
    base::Context* ctx = context();
    const bool gone = history->isDestroying() ||
                      (parentMainScreen() ? ctx && peer_ && ctx->currentPeer() != peer_->peerId()
                                          : history->isResetting());
    if (gone) {
        // Set before setPeer(), which saves the composer's text for a writable conversation.
        // Without this line a draft would be written to the history that is going away.
        readOnly_ = true;
        setPeer(nullptr);
        return;
    }
    content_->setHistory(history_);
}

// Starts or stops an item's media to match what is on screen, then repaints the item. Items
// without a block have no place in the list and are ignored.
void HistoryView::onHistoryItemUpdated(base::HistoryItem* item)
{
    if (!isShownView() || !item || item->history() != history_ || !item->block())
        return;
    const base::HistoryMessage* message = item->toHistoryMessage();
    base::HistoryMedia* media = message ? message->media() : nullptr;
    const base::RVMediaData* data = media ? media->mediaData() : nullptr;
    // Media that carries data waits until the data is downloaded; until then only the repaint
    // below happens. Media without data passes.
    if (media && (!data || data->isDownloaded())) {
        const auto* document = media->type() == base::HistoryMedia::Document
                                   ? dynamic_cast<const base::RVDocumentMedia*>(data)
                                   : nullptr;
        // -1 stands for "not a document", so the comparisons with document kinds below fail for
        // it.
        const int kind = document ? document->kind() : -1;
        const bool animation = isAnimationMedia(media);
        // The preview window plays those itself.
        const bool previewing =
            (media->type() == base::HistoryMedia::Giphy || kind == base::RVDocumentMedia::Video) &&
            UiFacade::instance() && UiFacade::instance()->isMediaPreviewVisible();
        const bool visible = content_->isMessageVisible(message->id());
        if (!previewing) {
            // Animations start when visible. What is out of sight stops, except audio, which goes
            // on while the user scrolls away from it. Visible media that is not an animation is
            // left as it is.
            if (animation && visible)
                media->startPlayback();
            else if (!visible && media->type() != base::HistoryMedia::Audio &&
                     kind != base::RVDocumentMedia::Audio)
                media->stopPlayback();
        }
    }
    // Repaints just the strip the item occupies instead of the whole list.
    content_->updateBand(item->top(), item->height());
}

// Reacts to changes of the open peer. A switch between read-only and writable is found by
// comparing with the stored readOnly_, not from the flags, so it is noticed whatever flag the
// update carries.
void HistoryView::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    if (!peer || peer != peer_)
        return;
    const bool readOnly = peer_->isReadOnly();
    const bool readOnlyChanged = readOnly != readOnly_;
    // Stored before the branches below, which read it as the new state.
    readOnly_ = readOnly;
    if (readOnlyChanged) {
        // A role that no longer lets the user post takes the draft along:
        // nothing could send or clear it, yet the list would keep showing it.
        const base::RVConversationPeer* conversation = peer_->toConversationPeer();
        // Separates the lasting loss, a channel or a conversation no longer joined, from a passing
        // one such as a blocked user. It decides whether the draft is dropped or kept.
        const bool byRole = peer_->isChannel() || (conversation && conversation->isNotJoined());
        if (readOnly_ && history_ && byRole) {
            if (history_->draft()) {
                history_->setDraft(nullptr);
                // The server may hold it although its copy has not come back
                // yet.
                if (base::Context* ctx = context())
                    ctx->historiesManager()->saveDraft(history_);
            }
        } else if (readOnly_ && history_) {
            // A stopped bot or a blocked user may take messages again: what
            // was typed stays the draft, as the list shows it.
            history_->setDraftText(input_->text());
        }
        // Emptied in both directions, after the text was taken into the draft above. In the other
        // order the draft would come out empty.
        input_->clear();
        // Writable again: the composer shows the draft it kept.
        if (!readOnly_ && history_ && history_->draft())
            input_->setText(history_->draft()->text());
        input_->setVisible(!readOnly_);
        // Joined (by an invitation link, say): the newest page the history
        // got as an outsider is asked for again.
        if (!readOnly_ && history_ && history_->needsBottomLoad())
            content_->showMessage(HistoryContent::kNewest);
    }
    // The bar waits for a loaded history: a stranger's first message, say.
    const bool spamState =
        flags & (base::RVPeerData::ReportSpamBar | base::RVPeerData::HistoryLoaded);
    // The bar may appear or go, so its visibility is settled first and the list then gets or gives
    // up the bar's height.
    if (spamState) {
        spamBar_->setVisible(offersSpamReport());
        relayout();
    }
    if (flags & (base::RVPeerData::CallState | base::RVPeerData::Role))
        updateJoinCallButton();
    conferenceMenu_->setPeer(peer_);
    updateActionButton();
    if (readOnlyChanged || spamState)
        adjustLayout();
    // After the other members heard of the change: the composer enables
    // itself only then.
    if (readOnlyChanged && !readOnly_) {
        // Runs from the event loop, after this update has been delivered. readOnly_ is tested
        // again because a further update may have come in between, and with the view as context
        // the call is dropped if the view is destroyed.
        QTimer::singleShot(0, this, [this] {
            if (!readOnly_)
                focusComposerIfAsked();
        });
    }
}

void HistoryView::focusComposerIfAsked()
{
    // The wish is used up by this call, even if the view turns out to be hidden, so it cannot pull
    // the focus over later.
    const bool asked = focusWhenWritable_;
    focusWhenWritable_ = false;
    if (!isVisible())
        return;
    // The hidden composer passed the keyboard on while the peer was
    // read-only; it takes it back when it had it, when the user asked to
    // start or join here, or when nothing of this screen holds it (a dialog
    // over the window hands it on when it goes).
    const QWidget* focused = QApplication::focusWidget();
    const QWidget* screen = screenWidget();
    // A focus in another part of the same screen, such as a search field, is respected unless the
    // user asked for this conversation; so is a focus in another window.
    const bool screenHasIt = focused && screen && screen->isAncestorOf(focused);
    const bool otherWindow = focused && focused->window() != window();
    if (asked || (!screenHasIt && !otherWindow))
        input_->setFocus(Qt::OtherFocusReason);
}

// A changed permission moves the list, so the layout follows, but only if the bar's state really
// differs.
void HistoryView::onRolesChanged()
{
    // Asked of the bar itself: the view may be away or its window hidden.
    const bool offered = offersSpamReport();
    if (offered == !spamBar_->isHidden())
        return;
    spamBar_->setVisible(offered);
    adjustLayout();
}

// Acts when a call has ended. If the call entity still has its peer, that peer's conversation is
// opened, and the join button is decided anew because having a call of one's own had kept it
// hidden.
void HistoryView::callStateChanged(CallStates state)
{
    if (state != INACTIVE)
        return;
    const CallEntity* call = callEntity();
    base::RVPeerData* callPeer = call ? call->peer() : nullptr;
    if (callPeer && UiFacade::instance())
        UiFacade::instance()->showPeerHistory(callPeer);
    updateJoinCallButton();
}

// The text decides everything: a conversation that can be joined or a bot not yet started gives
// one, and anything else leaves it empty and the button inactive. actionActive_ is what
// adjustLayout() and showChildren() read later; this method does not lay out itself.
void HistoryView::updateActionButton()
{
    QString text;
    const base::RVConversationPeer* conversation = peer_ ? peer_->toConversationPeer() : nullptr;
    if (conversation && conversation->canJoin()) {
        text = tr("JOIN CONVERSATION");
    } else if (peer_ && peer_->isBot()) {
        const base::RVUser* user = peer_->toUser();
        const base::RVBotInfo* bot = user ? user->botInfo() : nullptr;
        if (bot && !bot->isStarted())
            text = tr("START");
    }
    actionActive_ = !text.isEmpty();
    actionButton_->setText(text, true, true);
    actionButton_->setVisible(actionActive_);
}

// Offers the peer's running conference or broadcast. The button shows when the peer allows
// joining, the user is in no call and no invitation is open, so that it does not compete with
// either.
void HistoryView::updateJoinCallButton()
{
    base::Context* ctx = context();
    base::ConferenceCall* call = history_ && peer_ && ctx && ctx->model()
                                     ? ctx->model()->conferenceCall(peer_->peerId())
                                     : nullptr;
    // This path also covers a view without history, peer or model, so the code below may use peer_
    // freely.
    if (!call) {
        joinCallButton_->hide();
        return;
    }
    const CallEntity* current = callEntity();
    // A call entity may outlive its call; in state INACTIVE it does not stand in the way of
    // joining.
    const bool idle = !current || current->state() == INACTIVE;
    UiFacade* facade = UiFacade::instance();
    const bool invited = facade && facade->hasConferenceCallInvitation();
    const bool broadcast = call->isBroadcast();
    // Passing the same colour twice gives the button one colour for both of its backgrounds.
    joinCallButton_->setBackgroundColors(broadcast ? broadcastRed() : gui::style.accent,
                                         broadcast ? broadcastRed() : gui::style.accent);
    joinCallButton_->setText(broadcast ? tr("Click to join broadcasting")
                                       : tr("Click to join conference"));
    joinCallButton_->setVisible((peer_->canJoinConferenceCall() || peer_->canJoinBroadcast()) &&
                                idle && !invited);
    adjustLayout();
}

void HistoryView::onActionButtonClicked()
{
    base::Context* ctx = context();
    if (!history_ || !peer_ || !ctx)
        return;
    // Set before the request goes out. The answer arrives later as a peer update, and
    // focusComposerIfAsked() then gives the keyboard to the composer.
    focusWhenWritable_ = true;
    // Tested first because an anonymous chat can be a conversation peer too; in the other order it
    // would be joined without its dialog.
    if (peer_->isAnonymousChat()) {
        if (UiFacade::instance())
            UiFacade::instance()->showJoinAnonymousChatDialog(peer_->toAnonymousChat());
    } else if (const base::RVConversationPeer* conversation = peer_->toConversationPeer()) {
        ctx->apiWrapper()->joinConversation(conversation);
    } else if (peer_->isBot()) {
        ctx->apiWrapper()->startBot(peer_->peerId().id);
    }
}

void HistoryView::onSpamBarClicked()
{
    if (!history_ || !UiFacade::instance())
        return;
    auto* box =
        new MessageBox(tr("Are you sure, you want to delete conversation and report the content as "
                          "inappropriate?"),
                       MessageBox::YesNo, 0);
    // The question may be answered after the view or its account context is gone, so both are held
    // weakly and tested on confirmation.
    QPointer<HistoryView> self(this);
    QPointer<base::Context> ctx(context());
    // Copied now: by the time the user confirms, the view may show another conversation, and the
    // report has to concern the one the question was asked about.
    const PeerId peer = peer_->peerId();
    connect(box, &MessageBox::confirmed, this, [self, ctx, peer] {
        if (self && ctx && peer.type == PeerId::User)
            ctx->apiWrapper()->reportSpam(peer.id);
    });
    UiFacade::instance()->showDialog(box, true, false);
}

void HistoryView::onSpamBarClosed()
{
    base::Context* ctx = context();
    base::RVUser* user = peer_ ? peer_->toUser() : nullptr;
    if (!history_ || !user || !ctx)
        return;
    // The bar is not hidden here. The mark is put on the user, and the update sent after it makes
    // onPeerUpdated() ask offersSpamReport() again, so other listeners learn of it in the same
    // way.
    user->setReportSpamBarHidden(true);
    ctx->peerUpdated(user, base::RVPeerData::ReportSpamBar);
}

// Works as a toggle: a search running within a peer is ended, otherwise one starts for this peer.
// The call screen has no chats page, and the method returns early there.
void HistoryView::onSearch()
{
    MainScreen* screen = parentMainScreen();
    if (!screen)
        return;
    screen->setCurrentPage(0);
    auto* chats = qobject_cast<PageChats*>(screen->page(0));
    if (!chats)
        return;
    if (chats->isPeerMessagesSearch()) {
        chats->searchPeerMessages(nullptr);
    } else if (peer_) {
        chats->searchPeerMessages(peer_);
        // In layout mode 1 the screen is also switched to its view 1 when the search starts.
        if (screen->layoutMode() == 1)
            screen->showView(1, false, true);
    }
}

void HistoryView::onScheduledCall()
{
    if (history_ && peer_ && peer_->isUser())
        UiFacade::instance()->showDialog(new CreateScheduledCallDialog(peer_), true, false);
}

void HistoryView::onVideoCall()
{
    // Asked again at the click, since the permission may have changed after the buttons were last
    // refreshed.
    if (history_ && peer_ && peer_->canCall())
        calls::CallsManager::instance()->startCallP2P(peer_, CallTypes::Video);
}

void HistoryView::onAudioCall()
{
    if (history_ && peer_ && peer_->canCall())
        calls::CallsManager::instance()->startCallP2P(peer_, CallTypes::Audio);
}

// The first of two steps: the dialog has the user pick a source, and onScreenSharingCall() starts
// the call with it.
void HistoryView::onScreenCallClicked()
{
    if (!history_ || !UiFacade::instance())
        return;
    auto* dialog = new ScreenSharingDialog;
    connect(dialog, &ScreenSharingDialog::sourceSelected, this, &HistoryView::onScreenSharingCall);
    UiFacade::instance()->showDialog(dialog, true, false);
}

void HistoryView::onScreenSharingCall(voxalin::DesktopCaptureSourceId sourceId)
{
    // The conditions are tested once more because the conversation may have changed while the
    // dialog was open.
    if (history_ && peer_ && peer_->canCall())
        calls::CallsManager::instance()->startCallP2P(peer_, CallTypes::Screen, sourceId);
}

void HistoryView::onConferenceCall()
{
    // A click opens the same menu as hovering over the button, so both ways run the same
    // permission test.
    showConferenceCallsMenu();
}

void HistoryView::showConferenceCallsMenu()
{
    if (!history_ || !peer_ || !peer_->canStartConferenceCall())
        return;
    conferenceMenu_->raise();
    conferenceMenu_->popup(0);
}

void HistoryView::hideConferenceCallsMenu()
{
    conferenceMenu_->hideDelayed(50);
}

// Turns the chosen entry into call parameters and starts the call, except for a video conference,
// which usually goes through a dialog of its own. Permission is tested again, as it may have gone
// while the menu was open.
void HistoryView::onMenuConferenceCallsItemSelected(qint32 id)
{
    if (!history_ || !peer_ || !peer_->canStartConferenceCall())
        return;
    using Type = base::ConferenceCallType;
    const bool camera = calls::hasVideoCaptureDevices();
    std::optional<base::ConferenceCallParams> params;
    switch (id) {
        case ConferenceCallsMenu::VideoConference:
            // Either the right to initiate a conference or a camera is enough for the dialog. With
            // neither, the conference starts directly with the parameters below.
            if (peer_->canInitiateConference() || camera) {
                if (UiFacade::instance())
                    UiFacade::instance()->showDialog(new ConferenceCallInitiationDialog(peer_),
                                                     true, false);
                return;
            }
            params.emplace(Type(Type::Democracy, true, true), false);
            break;
        case ConferenceCallsMenu::AudioConference:
            params.emplace(Type(Type::Democracy, false, true), false);
            break;
        case ConferenceCallsMenu::Broadcasting:
            // The second parameter follows the camera here, while the conferences above pass
            // false.
            params.emplace(Type(Type::Broadcast, true, false), camera);
            break;
        default:
            return;
    }
    calls::CallsManager::instance()->startConferenceCall(peer_, *params);
}

void HistoryView::onJoinCall()
{
    base::Context* ctx = context();
    if (!history_ || !peer_ || !ctx || !ctx->model())
        return;
    base::ConferenceCall* call = ctx->model()->conferenceCall(peer_->peerId());
    // The button may still be on screen after the call ended or the permission changed, so both
    // are looked up at the click.
    if (!call || !(peer_->canJoinConferenceCall() || peer_->canJoinBroadcast()))
        return;
    call->requestFullInfo();
    base::JoinableConferenceCall joinable;
    joinable.call = call;
    // A broadcast is joined at once and the button goes; a conference first goes through the
    // facade's join step, which keeps the button until the state changes.
    if (call->isBroadcast()) {
        calls::CallsManager::instance()->joinConferenceCall(joinable, false);
        joinCallButton_->hide();
    } else if (UiFacade::instance()) {
        UiFacade::instance()->showConferenceCallJoin(joinable);
    }
}

void HistoryView::showAttachments()
{
    if (!history_)
        return;
    attachmentsMenu_->raise();
    attachmentsMenu_->popup(0);
}

void HistoryView::hideAttachments()
{
    attachmentsMenu_->hideDelayed(50);
}

void HistoryView::showEmojis()
{
    if (!history_)
        return;
    // The popup's place depends on the composer's current height and on the screen, so it is
    // worked out right before opening.
    adjustLayout();
    emojiSelector_->raise();
    emojiSelector_->popup(0);
}

void HistoryView::hideEmojis()
{
    emojiSelector_->hideDelayed(50);
}

void HistoryView::showGiphyBrowser(int searchType, QString query)
{
    if (!history_)
        return;
    // Called again as the inline query changes: a browser that is already open keeps its place and
    // just searches anew.
    if (giphyBrowser_->isHidden()) {
        adjustLayout();
        giphyBrowser_->popup(0);
    }
    giphyBrowser_->search(searchType, query);
}

void HistoryView::hideGiphyBrowser()
{
    giphyBrowser_->hideDelayed(50);
}

bool HistoryView::isGiphyBrowserVisible() const
{
    return giphyBrowser_->isVisible();
}

// Returns whether something was closed, so the caller can tell if the request was used up. Popups
// already fading out do not count, and a second call right after the first returns false.
bool HistoryView::closePopups()
{
    bool closed = false;
    for (ToolBox* popup : std::initializer_list<ToolBox*>{
             emojiSelector_, giphyBrowser_, attachmentsMenu_, conferenceMenu_, membersSelector_}) {
        if (popup->isHidden() || popup->animationState() == RVAnimatedWidget::Hiding)
            continue;
        popup->hideDelayed(0);
        closed = true;
    }
    return closed;
}

// Returns false when nothing was selected, in the manner of closePopups().
bool HistoryView::cancelSelection()
{
    if (content_->selection().isEmpty())
        return false;
    content_->deselectAction();
    return true;
}

// Sends the chosen GIF from whichever picker is open, the emoji picker being asked first. The id
// has a meaning only within that picker.
void HistoryView::onGiphyItemSelected(tuint64 id)
{
    base::Context* ctx = context();
    if (!history_ || !peer_ || !ctx || !ctx->controller())
        return;
    base::RVGiphyMedia* media = nullptr;
    ToolBox* from = nullptr;
    if (emojiSelector_->isVisible()) {
        media = emojiSelector_->gifMedia(id);
        from = emojiSelector_;
    } else if (giphyBrowser_->isVisible()) {
        media = giphyBrowser_->itemMedia(id);
        from = giphyBrowser_;
        // The browser's query stands in the composer as text; it has served its purpose and must
        // not remain as a message.
        input_->clear();
    }
    if (!media)
        return;
    // Both forms first: the reset below deletes the tile's media.
    const QSharedPointer<tl::TLMessageMedia> messageMedia = media->toMessageMedia();
    const QSharedPointer<tl::TLInputMedia> inputMedia = media->toInputMedia();
    if (from == emojiSelector_)
        emojiSelector_->resetGifs();
    else
        giphyBrowser_->reset();
    from->hideDelayed(50);
    if (!inputMedia)
        return;
    base::ContextController* controller = ctx->controller();
    // The pending message appears with the display form of the media, while the input form is what
    // gets sent. If no message could be created, nothing is sent.
    if (base::HistoryBaseMessage* message =
            controller->createPendingMessage(peer_, QString(), messageMedia))
        controller->sendMediaMessage(message, inputMedia);
}

// Receives the keys the composer had no use for and scrolls the list with them, so the keyboard
// focus can stay in the composer.
void HistoryView::navigationKeyHandler(int key)
{
    // Shows the overlay bar too: a key press may scroll with the pointer
    // elsewhere.
    const auto act = [this](QAbstractSlider::SliderAction action) {
        scrollArea_->triggerScrollAction(action);
    };
    switch (key) {
        case Qt::Key_Home:
            act(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            act(QAbstractSlider::SliderToMaximum);
            break;
        case Qt::Key_Down:
            act(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            act(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            act(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Up: {
            // Up starts editing the last editable message, but only in an empty composer, so typed
            // text is not lost. Setting the edit as the history's draft is enough to start it;
            // otherwise the key scrolls.
            base::HistoryMessage* last =
                history_ && input_->isEmpty() ? history_->lastEditableMessage() : nullptr;
            // As written, back-quotes included (the shown text drops them).
            if (last)
                history_->setDraft(std::make_unique<base::DraftEdit>(
                    last->isRichText() ? last->text() : last->sourceText(), last));
            else
                act(QAbstractSlider::SliderSingleStepSub);
            break;
        }
        default:
            break;
    }
}

// Chooses the completions from the word at the cursor: "/he" with a bot lists commands, "@an" in a
// chat lists members, and "@an" with a bot lists nothing.
void HistoryView::onInputAreaCursorPositionChanged()
{
    const bool bot = peer_ && peer_->isBot();
    const bool chat = peer_ && peer_->isChat();
    QString text;
    AutocompleteList::TextType type = AutocompleteList::NoText;
    if (bot || chat) {
        const QString query = input_->autocompleteQuery();
        if (bot && query.startsWith(QLatin1Char('/'))) {
            text = query;
            type = AutocompleteList::BotCommand;
        } else if (chat && query.startsWith(QLatin1Char('@'))) {
            text = query;
            type = AutocompleteList::Mention;
        }
    }
    // Reached in every case, so that an empty text closes a list left from the previous cursor
    // position.
    autocomplete_->setFilter(text, type);
}

// Puts the completion in place of the word under the cursor. With "@jo|hn there" and the cursor at
// the bar, "hn" is removed, the completion goes in without a blank of its own, and the cursor
// steps over the blank that was there.
void HistoryView::onAutocompleteSelected(QString text, AutocompleteList::TextType)
{
    autocomplete_->setFilter(QString(), AutocompleteList::NoText);
    // Chosen with the cursor inside a word: the completion replaces the rest
    // of the word, which would otherwise follow it.
    TextInput* field = input_->textField();
    QTextCursor cursor = field->textCursor();
    const QTextDocument* document = field->document();
    int end = cursor.position();
    // Plain ASCII letters, digits and the underscore; another character, such as a dot or an
    // accented letter, ends the word.
    const auto aliasCharacter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == '_';
    };
    // Stops at the end of the text too: characterAt() gives a null character beyond it.
    while (aliasCharacter(document->characterAt(end)))
        ++end;
    if (end > cursor.position()) {
        // Moving with the anchor kept selects from the cursor to the word's end, which is then
        // removed.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // textCursor() returned a copy, so the field has to be given the changed cursor back.
        field->setTextCursor(cursor);
    }
    // A blank already after the word is kept rather than doubled.
    const bool blankFollows = document->characterAt(cursor.position()) == QLatin1Char(' ');
    input_->insertCompletion(text, !blankFollows);
    if (blankFollows)
        field->moveCursor(QTextCursor::NextCharacter);
}

// -1 means no document type, which makes sendFiles() use the general upload with the mode passed
// here.
void HistoryView::sendDefaultAttachment()
{
    selectAndSend(QStringLiteral("All files (*.*);;Photos (*.jpg *.jpeg *.png *.bmp)"), QString(),
                  -1, FilesUploadTask::Files);
}

void HistoryView::onMenuAttachmentsItemSelected(qint32 id)
{
    const QString allFiles = QStringLiteral("All files (*.*)");
    // The menu's ids do not match the document types: 3 stands for type 4, and 4 to 7 stand for
    // types 0 to 3, so id 6 sends type 2.
    switch (id) {
        case 0:
            ScreenshotTimerPopup::open(this);
            break;
        case 1:
            if (peer_)
                UiFacade::instance()->showDialog(
                    new TakePhotoDialog(peer_->peerId().type, peer_->peerId().id, 0), true, false);
            break;
        case 2:
            // One photo goes through the photo dialog, several through the gallery.
            selectAndSend(QStringLiteral("Photos (*.jpg *.jpeg *.png *.bmp)"), tr("Select photos"),
                          -1, FilesUploadTask::Photo);
            break;
        case 3:
            selectAndSend(allFiles, QString(), 4, 0);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            selectAndSend(allFiles, QString(), id - 4, 0);
            break;
        default:
            break;
    }
}

void HistoryView::selectAndSend(const QString& filter, const QString& title, qint32 documentType,
                                qint32 mode)
{
    if (!history_)
        return;
    // The file dialog answers through a callback, possibly after the view was destroyed or its
    // conversation closed, so both are tested there before anything is sent.
    QPointer<HistoryView> self(this);
    AppServices::instance()->selectFiles(
        filter,
        [self, documentType, mode](const QStringList& paths) {
            if (!self || !self->history_ || paths.isEmpty())
                return;
            // Only for photos chosen in photo mode. A single one falls through to sendFiles().
            if (mode == FilesUploadTask::Photo && documentType < 0 && paths.size() > 1) {
                if (self->peer_)
                    UiFacade::instance()->showDialog(
                        new PhotoGalleryUploadDialog(paths, self->peer_->peerId()), true, false);
                return;
            }
            self->sendFiles(paths, documentType, mode);
        },
        title);
}

// The common end of the file choosers and of dropping files. A document type of 0 or more takes
// the documents task and ignores the mode; a negative one takes the files task with the mode.
void HistoryView::sendFiles(const QStringList& paths, qint32 documentType, qint32 mode)
{
    base::Context* ctx = context();
    if (!history_ || !ctx || !peer_ || paths.isEmpty())
        return;
    FileTaskPtr task;
    if (documentType >= 0)
        task = FileTaskPtr(new DocumentsUploadTask(ctx, peer_->peerId(), paths, documentType));
    else
        task = FileTaskPtr(new FilesUploadTask(ctx, peer_->peerId(), paths, mode));
    FileTasksManager::instance()->addTask(task);
}

void HistoryView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!history_ || !history_->isLoaded())
        return;
    // Files are sent from where they are: a drop never moves them away
    // from their owner.
    if (!(event->possibleActions() & Qt::CopyAction))
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is tested, enough to tell the user whether a drop will be taken. It has
    // to be an existing file; a folder is refused.
    const QString first = urls.isEmpty() ? QString() : localFilePath(urls.first());
    if (!first.isEmpty() && QFileInfo(first).isFile()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void HistoryView::dropEvent(QDropEvent* event)
{
    if (!history_ || !history_->isLoaded())
        return;
    if (!(event->possibleActions() & Qt::CopyAction))
        return;
    // Here the whole list is read. Entries without a local path drop out, and if none is left the
    // event stays unaccepted.
    const QStringList paths = localFiles(event->mimeData()->urls());
    if (paths.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    sendFiles(paths, -1, FilesUploadTask::Files);
}

// Swaps the two bars that share the title's place. The selection bar decides first whether it is
// shown; the title comes back only where the view has a title and a conversation.
void HistoryView::onSelectionChanged()
{
    const int selected = int(content_->selection().size());
    selectionBar_->refresh(selected, history_ && history_->isLoaded());
    if (selectionBar_->isShown())
        titleBar_->hide();
    else if ((parentMainScreen() || callScreen_) && history_)
        titleBar_->show();
}

}  // namespace crv::gui
