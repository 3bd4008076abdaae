#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"
#include "gui/widgets/rvwidget.h"

#include <QModelIndex>
#include <QString>

namespace crv::base {
class RVConversationPeer;
}

namespace crv {
class ModelConferenceParticipants;
class ModelOrderedConferenceParticipants;
}  // namespace crv

namespace crv::gui {

class CallParticipantDelegate;
class CallParticipantMenu;
class CallScreenAccess;
class FlatButton;
class IconButton;
class ListView;
class SearchField;

// The participants panel of a conference: header with the count, search,
// the invite and mute-all buttons and the rows. A press on a row opens the
// moderator's menu beside it, or brings the participant's video to the
// centre when the menu has nothing to offer.
class CallParticipantsList : public RVWidget,
                             public calls::CallWatcher,
                             public base::ContextMember,
                             public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    // Up to this height only the rows show, in the tile layout.
    static constexpr int kSmallHeight = 150;

    CallParticipantsList(QWidget* parent, CallScreenAccess* screen);
    ~CallParticipantsList() override;

    void setConferenceCall(base::ConferenceCall* call);
    void updateLayout();
    void updateMuteAllButton();

    // The header's text.
    QString titleText() const;
    CallParticipantMenu* menu() const { return menu_; }
    ListView* listView() const { return listView_; }
    SearchField* searchField() const { return searchField_; }
    IconButton* closeButton() const { return closeButton_; }
    FlatButton* inviteButton() const { return inviteButton_; }
    FlatButton* shareInviteButton() const { return shareInviteButton_; }
    FlatButton* guestInviteButton() const { return guestInviteButton_; }
    FlatButton* muteAllButton() const { return muteAllButton_; }
    CallParticipantDelegate* delegate() const { return delegate_; }

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onParticipantConnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAllowedToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantStateChanged(const base::ConferenceCallParticipantPtr& participant) override;
    // The call's kind may have changed (a moderated call made regular).
    void onParticipantsChanged() override;

signals:
    void closeClicked();

public slots:
    void onParticipantClicked(QModelIndex index);
    void onParticipantMenuItemSelected(tint32 id);
    void onMuteAllParticipantsClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onInviteClicked();
    void onShareInviteClicked();
    void onGuestInviteClicked();
    base::RVConversationPeer* conversation() const;
    // The row at the top of a scrolled list, kept there while rows come,
    // go or move.
    void rememberTopRow();
    void restoreTopRow();

    int headerHeight_;
    CallScreenAccess* screen_;
    ModelConferenceParticipants* model_;
    CallParticipantDelegate* delegate_;
    QString title_;
    ListView* listView_;
    ModelOrderedConferenceParticipants* ordered_;
    IconButton* closeButton_;
    FlatButton* inviteButton_;
    FlatButton* shareInviteButton_;
    FlatButton* guestInviteButton_;
    FlatButton* muteAllButton_;
    SearchField* searchField_;
    CallParticipantMenu* menu_ = nullptr;
    bool anchored_ = false;
    base::CallParticipantId anchor_;
    int anchorTop_ = 0;
};

}  // namespace crv::gui
