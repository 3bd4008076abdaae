// The conference participants panel and the moderator's menu over the real
// facade and main window, with a moderated conference of the model in a
// group chat and the call manager's record active: layout by height, title,
// search order, the invite buttons, mute all, and the menu's actions as the
// loopback server receives them.

#include "tests/gui/callscreens/callviewrig.h"

#include "base/appmanager/applink.h"
#include "base/model/rvchat.h"
#include "gui/callscreens/callinvitationdialog.h"
#include "gui/callscreens/callparticipantmenu.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/callscreens/callscreenaccess.h"
#include "gui/lists/callparticipantdelegate.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "tl/schema/calls/conference/conference.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>

using callviewtest::BodyHost;
using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallParticipantMenu;
using crv::gui::CallParticipantsList;
using dialogtest::kWait;
using P = crv::base::ConferenceCallParticipant;
namespace conf = tl::calls::conference;

namespace {

// The call screen's side of the panel, as the call screen gives it: the
// video questions answered by the real call screen body.
class BodyScreen : public crv::gui::CallScreenAccess {
public:
    // Both pointers are borrowed. The body belongs to the BodyHost and the context to the rig, so
    // this object has to go before the body does; cleanup() resets it ahead of view_.
    BodyScreen(crv::gui::CallWidget* body, crv::base::Context* context)
        : body_(body), context_(context)
    {
    }
    QWidget* callScreenWidget() override { return body_; }
    crv::base::Context* callScreenContext() const override { return context_; }
    tsubscriptionid centralSubscriptionId() const override
    {
        return body_->centralSubscriptionId();
    }
    tsubscriptionid subscriptionForParticipant(const CallParticipantId& id) const override
    {
        return body_->subscriptionForParticipant(id);
    }
    void showParticipantVideo(const CallParticipantId& id) override
    {
        body_->showParticipantVideo(id);
    }

private:
    crv::gui::CallWidget* body_;
    crv::base::Context* context_;
};

// Used for the peer as well as for the PeerId its conference is filed under in shareInvite(). The
// two have to agree, or the token would be set on a peer that is not the one whose call is shown.
constexpr qint64 kAnonymousChatId = 62;

// Turns a length at scale 1 into the pixels of the current style scale, so that the expected
// positions hold at other scales too.
int px(int base)
{
    return crv::gui::scaled(base, crv::gui::style.scale);
}

}  // namespace

class TestCallParticipantsList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QVERIFY2 returns at the first failure, and a failed initTestCase() makes Qt Test skip
        // the test functions, so none of them has to check the rig again.
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    // Runs before each test function and again before each data row, so a row starts with a newly
    // entered moderated conference and a new panel.
    void init()
    {
        Situation s;
        s.conference = ConferenceCallType::Moderated;
        s.own = true;
        s.allowedToSpeak = true;
        rig_.enter(s);
        // The chat is put back to a known state here because tests change it: menuEdges() lowers
        // the role and shareInvite() sets a token. Role 6 is what lets the menu offer Remove; with
        // role 1 menuEdges() expects no item.
        chat()->setRole(6);
        chat()->setCallInvitationToken(QString());
        view_ = std::make_unique<BodyHost>(crv::gui::InMainWindow, QSize(1000, 700));
        screen_ = std::make_unique<BodyScreen>(view_->body, rig_.context());
        // The panel gets the body as its first argument and the screen adapter as its second. Both
        // have to exist before it and outlive it, which fixes the order here and the reverse order
        // in cleanup().
        list_ = new CallParticipantsList(view_->body, screen_.get());
        list_->setGeometry(700, 0, 300, 700);
        view_->host->show();
        list_->show();
        list_->setConferenceCall(call());
    }
    void cleanup()
    {
        // The widgets go before the checks below. A failed QVERIFY returns at once, and a panel
        // deleted after it would stay alive into the next row.
        delete list_;
        list_ = nullptr;
        screen_.reset();
        view_.reset();
        // Takes away notices and dialogs a test left open, such as the invitation dialog at the
        // end of shareInvite(), before the conference is left.
        QVERIFY(rig_.clearOverlay());
        QVERIFY(rig_.leave());
    }

    void layoutByHeight_data()
    {
        // Heights are lengths at scale 1, scaled in the test. 150 and 151 stand on the two sides
        // of the switch: the list layout needs more than 150, so 150 itself still gives the small
        // one.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("big");
        QTest::newRow("150 px") << 150 << false;
        QTest::newRow("151 px") << 151 << true;
        QTest::newRow("700 px") << 700 << true;
    }
    void layoutByHeight()
    {
        QFETCH(int, height);
        QFETCH(bool, big);
        // Just the height is scaled, since the layout is chosen by it; the width stays at the 300
        // pixels of init().
        list_->resize(300, px(height));
        QCOMPARE(list_->delegate()->isListLayout(), big);
        QCOMPARE(list_->searchField()->isVisible(), big);
        QCOMPARE(list_->inviteButton()->isVisible(), big);
        QCOMPARE(list_->muteAllButton()->isVisible(), big);
        // No call token: neither share nor guest invite.
        QVERIFY(!list_->shareInviteButton()->isVisible());
        QVERIFY(!list_->guestInviteButton()->isVisible());
        // The large layout keeps two strips above the rows, at scale 1 85 + 45 = 130 pixels. They
        // are scaled one by one and then added, because scaling 130 in one go could round
        // differently. In the small layout the rows start at the very top.
        QCOMPARE(list_->listView()->y(), big ? px(85) + px(45) : 0);
        QVERIFY(list_->closeButton()->isVisible());
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. At scale 1 a
        // panel 300 wide gives 300 - 10 - 1 = 289.
        QCOMPARE(list_->closeButton()->geometry().right(), list_->width() - px(10) - 1);
        // The count includes the own user: the two are the own user and kOther.
        QCOMPARE(list_->titleText(), QStringLiteral("Participants (2)"));
        QVERIFY(guitestSave(QStringLiteral("participants-%1").arg(height)));
    }

    void searchPutsMatchesFirst()
    {
        QAbstractItemModel* rows = list_->listView()->model();
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 2, kWait);
        // The role hands out the participant as a void pointer, so it has to be cast back to
        // exactly the participant type. A row without one yields -1, which fails the comparison
        // instead of dereferencing null.
        const auto firstId = [rows] {
            auto* p = static_cast<P*>(rows->index(0, 0)
                                          .data(crv::ModelConferenceParticipants::ParticipantRole)
                                          .value<void*>());
            return p ? p->id().id() : qint64(-1);
        };
        // Establishes the order before the search. Without it the test would also pass if kOther
        // had been in the first row from the start.
        QCOMPARE(firstId(), rig_.selfId());
        // Typed as key events into the inner line input, so the search runs the way a user's
        // typing starts it. The result is polled because the reordering need not be done when the
        // last key returns.
        QTest::keyClicks(list_->searchField()->input(), QStringLiteral("rob"));
        QTRY_COMPARE_WITH_TIMEOUT(firstId(), callviewtest::kOther, kWait);
    }

    // A search typed while the long list is scrolled down shows its matches,
    // which sort first, at the top.
    void searchShowsMatchesOfScrolledList()
    {
        // Ids 5000 to 5059 are 60 participants; with the two already in the call the model must
        // reach 62 rows, enough to make the list scroll.
        for (qint64 user = 5000; user < 5060; ++user)
            call()->addParticipant(callviewtest::participantOf(user));
        crv::gui::ListView* view = list_->listView();
        QAbstractItemModel* rows = view->model();
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 62, kWait);
        view->scrollToBottom();
        // The premise of the test. In a list that is not scrolled the first row is in view anyway,
        // and the last check would prove nothing.
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QTest::keyClicks(list_->searchField()->input(), QStringLiteral("rob"));
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(callviewtest::kOther).row(), 0, kWait);
        // visualRect() is in viewport coordinates, and contains() asks for the whole rectangle, so
        // a first row that is partly cut off fails as well.
        QVERIFY(view->viewport()->rect().contains(view->visualRect(rows->index(0, 0))));
    }

    // Someone joining, leaving or starting to speak above the rows in view
    // leaves the scrolled list showing the same people.
    void scrolledListKeepsItsRows()
    {
        for (qint64 user = 5000; user < 5060; ++user)
            call()->addParticipant(callviewtest::participantOf(user));
        crv::gui::ListView* view = list_->listView();
        QAbstractItemModel* rows = view->model();
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 62, kWait);
        // The scroll range may be updated later than the row count, so it is waited for; half of a
        // maximum of 0 would not scroll at all.
        QTRY_VERIFY_WITH_TIMEOUT(view->verticalScrollBar()->maximum() > 0, kWait);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2 + 7);
        // Pairs the id of the topmost visible row with the offset of that row's top edge. A result
        // of (5020, -9) would mean that row 5020 begins 9 pixels above the viewport. Comparing
        // both parts catches a jump to another person and also a shift by a few pixels.
        const auto topOf = [view] {
            const QModelIndex top = view->indexAt(QPoint(1, 0));
            auto* p = static_cast<P*>(
                top.data(crv::ModelConferenceParticipants::ParticipantRole).value<void*>());
            return qMakePair(p ? p->id().id() : qint64(-1), view->visualRect(top).top());
        };
        const auto before = topOf();
        // The top row must be one of the added people. Then 4999, which sorts before them, is
        // inserted above the view and not inside it. This also rules out the -1 for an empty spot.
        QVERIFY(before.first >= 5000);
        // Sorts before everybody listed.
        call()->addParticipant(callviewtest::participantOf(4999));
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 63, kWait);
        QCOMPARE(topOf(), before);
        call()->removeParticipant(CallParticipantId(4999));
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 62, kWait);
        QCOMPARE(topOf(), before);
        // A speaker moves up to the initiator.
        call()->participant(CallParticipantId(5059))->setState(P::IsConnected | P::IsSpeaking);
        QCOMPARE(topOf(), before);
    }

    // Crosses the kind of group with the presence of a token. The expected visibility of the link
    // and guest buttons follows the token alone; the kind of group decides about the Invite
    // button, which is checked apart from this column.
    void shareInvite_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("shown");
        QTest::newRow("group with a call token") << false << "tok-61" << true;
        QTest::newRow("group without") << false << "" << false;
        QTest::newRow("anonymous group with a call token") << true << "tok-a62" << true;
        QTest::newRow("anonymous group without") << true << "" << false;
    }
    void shareInvite()
    {
        QFETCH(bool, anonymous);
        QFETCH(QString, token);
        QFETCH(bool, shown);
        // Replaces whatever an earlier row copied, so the link found later must come from this
        // row's click.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // An anonymous group's conference in the list's place; the group's
        // own comes back afterwards.
        const PeerId anonymousPeer{PeerId::AnonymousChat, kAnonymousChatId};
        // The guard also runs when a failed check returns early. It gives the panel the group's
        // call first and removes the anonymous conference second, so the panel does not go on
        // showing a call that has left the model.
        const auto restore = qScopeGuard([this, anonymous, anonymousPeer] {
            if (!anonymous)
                return;
            list_->setConferenceCall(call());
            rig_.model()->removeConferenceCall(anonymousPeer);
        });
        crv::base::RVChatPeer* peer = chat();
        if (anonymous) {
            peer = static_cast<crv::base::RVChatPeer*>(rig_.model()->findOrCreatePeer(
                crv::base::RVPeerData::AnonymousChatType, kAnonymousChatId));
            crv::base::ConferenceCall* running = rig_.model()->addConferenceCall(
                anonymousPeer, callviewtest::kCallId + 1, CallParticipantId(0, rig_.selfId()),
                ConferenceCallType(ConferenceCallType::Moderated, true, false));
            // A conference added by hand starts without the own user here, so it is put in before
            // the panel gets the call.
            running->addParticipant(callviewtest::participantOf(rig_.selfId()));
            list_->setConferenceCall(running);
        }
        peer->setCallInvitationToken(token);
        // Announces the change with the call token named as the changed part. The button's
        // visibility is then polled, since the panel may react later.
        rig_.context()->peerUpdated(peer, crv::base::RVPeerData::CallToken);
        QTRY_COMPARE_WITH_TIMEOUT(list_->shareInviteButton()->isVisible(), shown, kWait);
        QCOMPARE(list_->guestInviteButton()->isVisible(), shown);
        // An anonymous group offers no Invite.
        QCOMPARE(list_->inviteButton()->isVisible(), !anonymous);
        // Rows with hidden buttons end here, as there is nothing to click; the guard above still
        // runs.
        if (!shown)
            return;
        QTest::mouseClick(list_->shareInviteButton(), Qt::LeftButton, {},
                          list_->shareInviteButton()->rect().center());
        // The clipboard is compared directly after the click, so the link must be copied within
        // the click itself. The notice may take longer and is polled.
        QCOMPARE(dialogtest::DialogRig::clipboardText(),
                 crv::AppLink::callLink(dialogtest::kOrganization, token));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Call invite link has been copied to clipboard"),
                                  kWait);
        // The notice has to be gone before the next click, so that what waitFor() finds afterwards
        // comes from Guest Invite.
        QVERIFY(rig_.clearOverlay());
        // Guest Invite opens the invitation dialog for the call.
        QTest::mouseClick(list_->guestInviteButton(), Qt::LeftButton, {},
                          list_->guestInviteButton()->rect().center());
        QVERIFY(rig_.waitFor<crv::gui::CallInvitationDialog>());
    }

    void muteAll()
    {
        // In a moderated call the button follows who may speak.
        const auto other = call()->participant(CallParticipantId(callviewtest::kOther));
        // Changes the one flag and keeps the rest of the participant's state. The button text is
        // expected to follow this other participant's right to speak.
        other->setState(other->state() | P::IsAllowedToSpeak);
        QTRY_COMPARE_WITH_TIMEOUT(list_->muteAllButton()->text(), QStringLiteral("MUTE ALL"),
                                  kWait);
        // The server's count runs on over the tests, so the requests are measured against the
        // count taken just before the click.
        const int before = rig_.count(conf::TLPSetParticipantsMuted::kTypeId);
        QTest::mouseClick(list_->muteAllButton(), Qt::LeftButton, {},
                          list_->muteAllButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSetParticipantsMuted::kTypeId), before + 1,
                                  kWait);
        // A serialized TLBool is four bytes and stands last in this request, so the final four
        // bytes show which way it goes: true mutes, false below lifts it.
        QCOMPARE(rig_.requests(conf::TLPSetParticipantsMuted::kTypeId)->last().method.right(4),
                 nettest::serializedBytes(tl::core::TLBool(true)));
        // Nobody may speak: the button lifts it.
        other->setState(other->state() & ~P::IsAllowedToSpeak);
        QTRY_COMPARE_WITH_TIMEOUT(list_->muteAllButton()->text(), QStringLiteral("UNMUTE ALL"),
                                  kWait);
        QTest::mouseClick(list_->muteAllButton(), Qt::LeftButton, {},
                          list_->muteAllButton()->rect().center());
        // Still counted from the first reading, so 2 means one request per click and no additional
        // one from the change of state in between.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSetParticipantsMuted::kTypeId), before + 2,
                                  kWait);
        QCOMPARE(rig_.requests(conf::TLPSetParticipantsMuted::kTypeId)->last().method.right(4),
                 nettest::serializedBytes(tl::core::TLBool(false)));
    }

    // The menu of a requesting participant and what each item sends.
    void menu_data()
    {
        // Allow and decline send the same method and differ in its final flag, which menu() checks
        // separately. Remove has a method of its own.
        QTest::addColumn<int>("item");
        QTest::addColumn<quint32>("method");
        QTest::newRow("allow") << int(CallParticipantMenu::AllowToSpeak)
                               << conf::TLPSetAllowedToSpeak::kTypeId;
        QTest::newRow("decline") << int(CallParticipantMenu::DeclineRequest)
                                 << conf::TLPSetAllowedToSpeak::kTypeId;
        QTest::newRow("remove") << int(CallParticipantMenu::Remove)
                                << conf::TLPDeleteParticipant::kTypeId;
    }
    void menu()
    {
        QFETCH(int, item);
        QFETCH(quint32, method);
        call()
            ->participant(CallParticipantId(callviewtest::kOther))
            ->setFlag(P::IsRequestedToSpeak, true);
        // Looked up after the flag has been set: a plain QModelIndex is not kept up to date when
        // the model reorders its rows.
        const QModelIndex row = rowOf(callviewtest::kOther);
        QVERIFY(row.isValid());
        QTest::mouseClick(list_->listView()->viewport(), Qt::LeftButton, {},
                          list_->listView()->visualRect(row).center());
        CallParticipantMenu* menu = list_->menu();
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
        // The request to speak brings items 0 and 1; item 4 comes from the role, as menuEdges()
        // shows, where it is the single item without a request.
        QCOMPARE(menu->activeItems(), (QList<int>{0, 1, 4}));
        QCOMPARE(menu->participantId(), CallParticipantId(callviewtest::kOther));
        // Beside the row, ending 3 px into it.
        const QRect r = list_->listView()->visualRect(row);
        // The row's left edge is in viewport coordinates, so the view's x is added and the sum
        // mapped into the body, where the menu is placed. With the panel at x 700 and view and row
        // at 0 inside it, the menu ends at 703 at scale 1.
        QCOMPARE(menu->x() + menu->width() - px(3),
                 list_->mapTo(view_->body, QPoint(r.left() + list_->listView()->x(), 0)).x());
        // A moving menu would give a changing screenshot, and the item to click would not yet be
        // at its final place.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
        QVERIFY(dialogtest::DialogRig::save(view_->host.get(), QStringLiteral("participant-menu")));
        const int before = rig_.count(method);
        // Stays null when the menu has no item with this id; the check after the loop catches that
        // before the pointer is used.
        crv::gui::MenuToolBoxItem* chosen = nullptr;
        for (crv::gui::MenuToolBoxItem* i : menu->items()) {
            if (i->id() == item)
                chosen = i;
        }
        QVERIFY(chosen && chosen->isVisible());
        QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(method), before + 1, kWait);
        const auto sent = rig_.requests(method);
        QVERIFY(sent);
        // The remove request carries no such flag, so for that row the count of requests is the
        // whole check.
        if (method == conf::TLPSetAllowedToSpeak::kTypeId) {
            // The flag is the request's last word.
            const QByteArray words = sent->last().method;
            QCOMPARE(words.right(4), nettest::serializedBytes(tl::core::TLBool(
                                         item == CallParticipantMenu::AllowToSpeak)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
        // A closed menu must forget its participant; a default id stands for nobody.
        QCOMPARE(menu->participantId(), CallParticipantId());
    }

    // A press on the own row does nothing; the participant leaving closes
    // the menu; a participant with nothing to offer gets none.
    void menuEdges()
    {
        // The menu object is there even when nothing is offered, so the checks look at its
        // visibility and its participant, not at its existence.
        QTest::mouseClick(list_->listView()->viewport(), Qt::LeftButton, {},
                          list_->listView()->visualRect(rowOf(rig_.selfId())).center());
        QVERIFY(list_->menu());
        QVERIFY(!list_->menu()->isVisible());
        QCOMPARE(list_->menu()->participantId(), CallParticipantId());

        // Without rights to remove and without a request: no menu.
        chat()->setRole(1);
        QTest::mouseClick(list_->listView()->viewport(), Qt::LeftButton, {},
                          list_->listView()->visualRect(rowOf(callviewtest::kOther)).center());
        QVERIFY(list_->menu()->hasNoActiveItem());
        QVERIFY(!list_->menu()->isVisible());

        chat()->setRole(6);
        // Drops the participant the refused press may have left in the menu, so that the next
        // press on the same row starts afresh under the restored role.
        list_->menu()->setParticipant(nullptr);
        QTest::mouseClick(list_->listView()->viewport(), Qt::LeftButton, {},
                          list_->listView()->visualRect(rowOf(callviewtest::kOther)).center());
        QTRY_VERIFY_WITH_TIMEOUT(list_->menu()->isVisible(), kWait);
        QCOMPARE(list_->menu()->activeItems(), QList<int>{4});
        // The participant must be forgotten within this call, which is why the id is compared at
        // once; the menu itself may fade out, so its hiding is polled.
        call()->participant(CallParticipantId(callviewtest::kOther))->setFlag(P::IsLeaving, true);
        QCOMPARE(list_->menu()->participantId(), CallParticipantId());
        QTRY_VERIFY_WITH_TIMEOUT(!list_->menu()->isVisible(), kWait);

        // A chosen action whose condition no longer holds only closes.
        QTest::mouseClick(list_->listView()->viewport(), Qt::LeftButton, {},
                          list_->listView()->visualRect(rowOf(callviewtest::kOther)).center());
        QTRY_VERIFY_WITH_TIMEOUT(list_->menu()->isVisible(), kWait);
        const int before = rig_.count(conf::TLPSetAllowedToSpeak::kTypeId);
        // Called directly because the menu does not offer this item: kOther has not asked to
        // speak. The handler has to test the condition again when the choice arrives, hide the
        // menu and send nothing.
        list_->onParticipantMenuItemSelected(CallParticipantMenu::AllowToSpeak);
        QVERIFY(!list_->menu()->isVisible());
        QCOMPARE(rig_.count(conf::TLPSetAllowedToSpeak::kTypeId), before);
    }

    // The call changes kind while the panel shows it (its moderator left it
    // to the others as a regular call): the rows and Mute All follow.
    void kindChangeFollowed()
    {
        const ConferenceCallType moderated = call()->callType();
        // Puts the old kind back even when a check below fails and returns, so that cleanup()
        // leaves the call as init() set it up.
        const auto restore = qScopeGuard([this, moderated] { call()->setCallType(moderated); });
        QVERIFY(list_->delegate()->isModerated());
        QVERIFY(list_->muteAllButton()->isVisible());
        // The checks follow without waiting, so the panel has to update its rows and the button
        // within setCallType().
        call()->setCallType(ConferenceCallType(ConferenceCallType::Democracy, true, true));
        QVERIFY(!list_->delegate()->isModerated());
        QVERIFY(!list_->muteAllButton()->isVisible());
        // The way back is tested too: a panel that could just switch the moderated view off would
        // fail here.
        call()->setCallType(moderated);
        QVERIFY(list_->delegate()->isModerated());
        QVERIFY(list_->muteAllButton()->isVisible());
    }

    void closeButton()
    {
        // The panel reports the click as a signal, which is delivered directly; the count can be
        // read as soon as the click returns.
        QSignalSpy closed(list_, &CallParticipantsList::closeClicked);
        QTest::mouseClick(list_->closeButton(), Qt::LeftButton, {},
                          list_->closeButton()->rect().center());
        QCOMPARE(closed.size(), 1);
    }

private:
    // The chat and the call are looked up in the model on each use and not stored, because init()
    // enters a conference anew and a kept pointer could refer to the previous one.
    crv::base::RVChat* chat() const { return rig_.model()->chat(callviewtest::kChatId); }
    crv::base::ConferenceCall* call() const
    {
        return rig_.model()->conferenceCall(callviewtest::kChat);
    }
    // The index is valid for the current order of rows, so callers ask again after a change that
    // may sort them differently.
    QModelIndex rowOf(qint64 user) const { return callviewtest::participantRow(list_, user); }
    bool guitestSave(const QString& name)
    {
        return dialogtest::DialogRig::save(view_->host.get(), name);
    }

    // Members are destroyed in reverse order, so the rig outlasts the view and the adapter. list_
    // is a plain pointer that init() fills and cleanup() deletes and sets back to null.
    CallViewRig rig_;
    std::unique_ptr<BodyHost> view_;
    std::unique_ptr<BodyScreen> screen_;
    CallParticipantsList* list_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallParticipantsList>(argc, argv);
}

#include "tst_callparticipantslist.moc"
