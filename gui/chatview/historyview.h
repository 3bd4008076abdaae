#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "gui/chatview/autocompletelist.h"
#include "gui/mainscreen/abstractview.h"
#include "voxalin/voxalin.h"

#include <QRect>
#include <QtGlobal>

namespace crv::base {
class History;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class AttachmentsMenu;
class CallScreen;
class ChatMembersSelector;
class ConferenceCallsMenu;
class EmojiSelector;
class GiphyBrowser;
class FlatButton;
class HistoryContent;
class HistorySelectionBar;
class HistoryTitleBar;
class JumpToBottomButton;
class MainScreen;
class MessageInput;
class ReportSpamBar;
class ScrollArea;

// The conversation view: view 2 of the main screen. Shows one peer's history
// in its scroll area and tells the server which conversation is open. The
// peer and history belong to the model.
class HistoryView : public AbstractView, public calls::CallWatcher {
    Q_OBJECT

public:
    static constexpr int kViewId = 2;

    explicit HistoryView(MainScreen* mainScreen);
    // The call chat's view inside a panel of the call screen, with the call
    // screen's context; its popups float over the call screen.
    HistoryView(QWidget* parent, CallScreen* callScreen);
    ~HistoryView() override;

    int viewId() override { return kViewId; }
    void activate() override;
    void reset() override;
    void setPeer(base::RVPeerData* peer) override;
    void setLayoutMode(bool compact) override;

    base::RVPeerData* peer() const { return peer_; }
    base::History* history() const { return history_; }
    bool isReadOnly() const { return readOnly_; }
    HistoryTitleBar* titleBar() const { return titleBar_; }
    ScrollArea* messageList() const { return scrollArea_; }
    HistoryContent* content() const { return content_; }
    JumpToBottomButton* toBottomButton() const { return toBottomButton_; }
    ReportSpamBar* spamBar() const { return spamBar_; }
    ChatMembersSelector* membersSelector() const { return membersSelector_; }
    MessageInput* messageInput() const { return input_; }
    AutocompleteList* autocomplete() const { return autocomplete_; }
    AttachmentsMenu* attachmentsMenu() const { return attachmentsMenu_; }
    ConferenceCallsMenu* conferenceMenu() const { return conferenceMenu_; }
    EmojiSelector* emojiSelector() const { return emojiSelector_; }
    GiphyBrowser* giphyBrowser() const { return giphyBrowser_; }
    bool isGiphyBrowserVisible() const;
    // Fades out the popups open over the view (emoji picker, GIF browser,
    // attachments, conference calls and members); false when none was open.
    bool closePopups();
    // Drops the selected messages, as the selection bar's "Cancel"; false
    // when none was selected.
    bool cancelSelection();
    // "JOIN CONVERSATION" or "START" at the bottom; active only then.
    FlatButton* actionButton() const { return actionButton_; }
    bool isActionButtonActive() const { return actionActive_; }
    FlatButton* joinCallButton() const { return joinCallButton_; }
    HistorySelectionBar* selectionBar() const { return selectionBar_; }
    QRect titleRect() const { return titleRect_; }

    void showMessage(qint32 id) override;
    void showLastMessage() override;
    void scrollToMessage(qint32 id);
    void relayout();
    // The composer's text becomes the history's draft, unless the peer is
    // read-only.
    void saveDraft() override;
    void updateActionButton();
    // Offered while a conference the own user may join runs in the peer and
    // there is neither a call nor a pending invitation.
    void updateJoinCallButton() override;

    // ContextMember.
    void onMessageSent(base::RVPeerData* peer) override;
    bool isHistoriesSubscriber() const override;
    void onHistoryUpdated(base::History* history, int flags) override;
    void onHistoryCleared(base::History* history) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onRolesChanged() override;

    // CallWatcher.
    void callStateChanged(CallStates state) override;

signals:
    void backClicked();

public slots:
    void adjustLayout();
    // The members popup under the title, for a joined chat's loaded history;
    // the title bar asks for them while its status line is hovered.
    void showPeerDetails();
    void hidePeerDetails();
    void showAttachments();
    void hideAttachments();
    void sendDefaultAttachment();
    void showEmojis();
    void hideEmojis();
    // Pops the GIF browser up when hidden, then searches.
    void showGiphyBrowser(int searchType, QString query);
    void hideGiphyBrowser();
    // Sends the GIF or sticker chosen in the emoji picker or the GIF browser.
    void onGiphyItemSelected(tuint64 id);
    // Keys the composer left: they scroll the list, or Up edits the last
    // own message.
    void navigationKeyHandler(int key);
    void onSearch();
    // Scheduling a call is offered for a user peer only.
    void onScheduledCall();
    void onVideoCall();
    void onAudioCall();
    // A one-to-one call sharing the chosen screen or window.
    void onScreenSharingCall(voxalin::DesktopCaptureSourceId sourceId);
    // The conference calls menu, for a peer that may start a conference.
    void onConferenceCall();
    void showConferenceCallsMenu();
    void hideConferenceCallsMenu();
    void onJoinCall();
    void onMenuAttachmentsItemSelected(qint32 id);
    // Video, audio or broadcast conference from the conference calls menu.
    void onMenuConferenceCallsItemSelected(qint32 id);
    void scrollToBottom();
    void updateToBottomButton();
    void onInputAreaCursorPositionChanged();
    void onAutocompleteSelected(QString text, AutocompleteList::TextType type);
    // The selection bar in place of the title bar while messages are
    // selected.
    void onSelectionChanged();

protected:
    bool event(QEvent* event) override;
    void showChildren() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    HistoryView(QWidget* parent, MainScreen* mainScreen, CallScreen* callScreen);
    // The main screen, else the call screen.
    QWidget* screenWidget() const;
    // The screen's current view is this one.
    bool isShownView();
    // The conversation the user looks at, told to the server.
    void sendNavigationState(bool conversationList);
    void layoutHistory();
    bool isOnCurrentScreen() const;
    // The report-spam bar is offered for this history and the own role may
    // report spam.
    bool offersSpamReport() const;
    void onActionButtonClicked();
    void focusComposerIfAsked();
    void onSpamBarClicked();
    void onSpamBarClosed();
    // The source dialog of the title bar's screen-sharing button.
    void onScreenCallClicked();
    // The files chosen in a dialog, as one task of the shown history's
    // context; `documentType` below 0 makes a files task in `mode`.
    void selectAndSend(const QString& filter, const QString& title, qint32 documentType,
                       qint32 mode);
    void sendFiles(const QStringList& paths, qint32 documentType, qint32 mode);

    base::RVPeerData* peer_ = nullptr;
    base::History* history_ = nullptr;
    bool readOnly_ = true;
    QRect titleRect_;
    HistoryTitleBar* titleBar_;
    CallScreen* const callScreen_;
    ScrollArea* scrollArea_;
    HistoryContent* content_;
    JumpToBottomButton* toBottomButton_;
    ReportSpamBar* spamBar_;
    ChatMembersSelector* membersSelector_;
    MessageInput* input_;
    ConferenceCallsMenu* conferenceMenu_;
    AttachmentsMenu* attachmentsMenu_ = nullptr;
    EmojiSelector* emojiSelector_ = nullptr;
    GiphyBrowser* giphyBrowser_ = nullptr;
    AutocompleteList* autocomplete_;
    FlatButton* actionButton_;
    FlatButton* joinCallButton_;
    HistorySelectionBar* selectionBar_;
    bool actionActive_ = false;
    // The shown read-only peer was opened from this view, or START or JOIN
    // was clicked for it: the composer takes the keyboard once the peer is
    // writable.
    bool focusWhenWritable_ = false;
};

}  // namespace crv::gui
