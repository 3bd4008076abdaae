/*
 * Extends the chat-view rig so that tests can open the profile panel and the media overview on a
 * real main screen and fill the model with peers to show there. Call startPanel() first, since it
 * registers the view makers and then signs in, and end with stopPanel(), which takes them out
 * again. In between, a test makes a user, chat, channel or anonymous chat directly in the model,
 * hands it to showInfo(), and reads the settled panel. Requests that reach the test server
 * meanwhile can be counted by method. The peer helpers draw their ids from running counters, so
 * repeated calls give separate peers.
 */
#pragma once

// The profile panel (view 3) and the shared-media overview (view 4) on the
// real main screen beside the conversation view, signed in at the loopback
// test server, whose sessions record every request.

#include "base/model/anonymouschat.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/profiles/infosections.h"
#include "gui/profiles/panel/mediaoverview.h"
#include "gui/profiles/panel/profilecontent.h"
#include "gui/profiles/panel/profilecontents.h"
#include "gui/profiles/panel/profileview.h"
#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/chatview/chatviewrig.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/roles.h"

namespace paneltest {

using chatviewtest::kOrganization;
using chatviewtest::kWait;
using crv::gui::MainScreen;
using crv::gui::MediaOverviewView;
using crv::gui::ProfileContent;
using crv::gui::ProfileView;

// Turns the numeric role into its schema record: 6 gives the creator, 2 the admin. Any other
// number, 0 included, falls back to a regular member, so the result is not null.
inline QSharedPointer<tl::TLRole> roleRecord(qint32 role)
{
    switch (role) {
        case 6:
            return QSharedPointer<tl::TL_roleCreator>::create();
        case 2:
            return QSharedPointer<tl::TL_roleAdmin>::create();
        default:
            return QSharedPointer<tl::TL_roleRegular>::create();
    }
}

class Rig : public chatviewtest::Rig {
public:
    // The makers and the dialog hook are set before startAll(), so whatever the start-up creates
    // finds them in place. On failure `reason` is what startAll() left there.
    bool startPanel(QString* reason)
    {
        MainScreen::setViewMaker(ProfileView::kViewId,
                                 [](MainScreen* screen) { return new ProfileView(screen); });
        MainScreen::setViewMaker(MediaOverviewView::kViewId,
                                 [](MainScreen* screen) { return new MediaOverviewView(screen); });
        // As the program's start-up: history items hand out the interface's
        // click targets, and the link rows open the link dialogs.
        crv::base::installHistoryItemServices();
        crv::gui::InfoSection::setLinkDialogMaker(&crv::gui::makeConversationLinkDialog);
        return startAll(reason);
    }
    // The makers and the link hook are static and would outlive this rig, so empty ones replace
    // them. That happens after stopAll(), when the session no longer needs them.
    void stopPanel()
    {
        stopAll();
        crv::gui::InfoSection::setLinkDialogMaker({});
        MainScreen::setViewMaker(ProfileView::kViewId, {});
        MainScreen::setViewMaker(MediaOverviewView::kViewId, {});
    }

    // The cast gives null while the main screen has no such view, so callers test the result
    // first.
    ProfileView* profile() const
    {
        return qobject_cast<ProfileView*>(mainScreen()->view(ProfileView::kViewId));
    }
    // Needs an existing panel, so call it after showInfo() has returned true.
    ProfileContent* profileContent() const { return profile()->content(); }
    // The panel on the peer through the facade, at rest.
    bool showInfo(crv::base::RVPeerData* peer)
    {
        facade()->showPeerInfo(peer, true);
        return QTest::qWaitFor(
            [this, peer] {
                // The null check comes first because the view may not exist yet. The animation
                // check comes last: while the panel still slides, positions read from it would
                // keep changing. False after kWait means it did not settle on this peer.
                return profile() && profile()->peer() == peer && profile()->isVisible() &&
                       profile()->isAnimationStopped();
            },
            kWait);
    }
    int arrivals(quint32 method) const { return int(service.sessions->arrivals(method).size()); }

    crv::base::RVUser* person(const QString& name = QStringLiteral("Friend"))
    {
        const qint32 id = nextPerson_++;
        model()->addUser(msgrig::userRecord(id, kOrganization, name), true);
        return model()->findPeer(PeerId::User, id)->toUser();
    }
    // Role and visibility are set on the finished object and the number goes to setRole()
    // unchanged, whereas channel() sends it through roleRecord(). With role 5, a chat gets 5 and a
    // channel gets the regular role.
    crv::base::RVChat* chat(qint32 role, bool isPublic)
    {
        crv::base::RVChat* made = model()->addChat(chatrecord::privateChat(nextChat_++, 3, 1));
        made->setRole(role);
        made->setPublic(isPublic);
        return made;
    }
    crv::base::RVChannel* channel(qint32 role)
    {
        using namespace tl::core;
        auto record = QSharedPointer<tl::TL_channel>::create();
        record->id = TLint(nextChat_++);
        record->title = TLstring(QStringLiteral("News"));
        record->alias = TLstring(QStringLiteral("news"));
        record->role = roleRecord(role);
        record->signatures = TLBool(false);
        record->verified = TLBool(false);
        record->restricted = TLBool(false);
        record->accessHash = TLlong(0x1122334455667788ull);
        record->pinnedMsgId = TLint(0);
        record->photo = QSharedPointer<tl::TL_photoEmpty>::create();
        record->participantsCount = TLint(30);
        record->version = TLint(1);
        record->about = TLstring(QStringLiteral("Daily news"));
        record->createdAt = TLint(1600000200);
        record->isListed = TLBool(false);
        return model()->addChannel(record);
    }
    // The counter is static, so it runs on across rigs in one process, unlike the members below.
    // It starts above the 32-bit range and therefore has to be a qint64.
    crv::base::anonymous::RVAnonymousChat* anonymousChat(qint32 role)
    {
        static qint64 next = 0x600000100;
        return model()->addAnonymousChat(msgrig::decoded<tl::anonymous::TLAnonymousChat>(
            tl::anonymous::TL_anonymousChatInPrivate(
                tl::core::TLlong(quint64(next++)), tl::core::TLstring("Guests"),
                QSharedPointer<tl::TL_photoEmpty>::create(),
                role == 0 ? QSharedPointer<tl::TLRole>(QSharedPointer<tl::TL_roleRegular>::create())
                          : roleRecord(role),
                QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(),
                tl::core::TLint(2), tl::core::TLint(1))));
    }

private:
    qint32 nextPerson_ = 900;
    // Shared by chat() and channel(), so their ids cannot coincide: a chat made first gets 4000
    // and a channel made next gets 4001.
    qint32 nextChat_ = 4000;
};

using windowstest::runWithWindowManager;

}  // namespace paneltest
