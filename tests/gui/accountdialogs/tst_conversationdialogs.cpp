// The administrators and members dialogs of group chats and channels on the
// real overlay, their requests as the loopback server sees them, and the
// profile a member click opens.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/api/apiwrapper.h"
#include "base/model/participants.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "gui/accountdialogs/conversationadminsdialog.h"
#include "gui/accountdialogs/conversationmembersdialog.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/checkbox.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/editing.h"

using accounttest::DialogRig;
using accounttest::kWait;
using crv::base::RVChatParticipant;
using crv::gui::ConversationAdminsDialog;
using crv::gui::ConversationMembersDialog;
using crv::gui::MainScreen;
using testsupport::LogRecorder;
namespace conv = tl::conversation;

namespace {

// Drives the conversation dialogs with synthetic clicks and keys on one signed-in rig, then
// decodes what the server recorded. The tests get a fresh conversation from addConversation, open
// a dialog through the facade, act on its rows and read the outcome from the recorded requests,
// the model or the static in ProfileView. The rig and its people outlive a single test, so tests
// that count requests clear the records first, and the overlay is emptied after every data row.
// Role lists in the tests are positional: entry i belongs to entry i of this list, and 504 and 505
// exist as people but never join a conversation.
const QList<qint64> kMembers = {501, 502, 503};

// Picks the record that addConversation builds: the first two values become chats with different
// records, and any other value becomes a channel. Data rows store it as int because their column
// has that type.
enum Kind { PrivateChat, PublicChat, Channel };

// The profile view: remembers the peer it was given.
class ProfileView : public crv::gui::AbstractView {
public:
    explicit ProfileView(MainScreen* screen) : AbstractView(screen) {}
    // Has to equal the number given to setViewMaker in initTestCase, since the view is registered
    // under it.
    int viewId() override { return 3; }
    // A null peer is recorded as 0, the same value viewMembers resets to, so it reads as "no
    // profile shown".
    void setPeer(crv::base::RVPeerData* peer) override { shown = peer ? peer->id() : 0; }

    // Static because the main screen creates the view through the maker and the test holds no
    // pointer to it. The value therefore survives from one data row to the next and has to be
    // reset by the test that reads it.
    static inline qint64 shown = 0;
};

// Widens the ids of a data row to the type used in decoded requests and drops their order, so a
// comparison does not depend on how the dialog orders users inside a request.
QSet<qint64> idSet(const QList<int>& ids)
{
    return QSet<qint64>(ids.begin(), ids.end());
}

}  // namespace

class TestConversationDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before the rig starts, so the maker is in place whenever the main screen asks
        // for this view.
        MainScreen::setViewMaker(3, [](MainScreen* screen) { return new ProfileView(screen); });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        const QStringList names = {"Anna", "Boris", "Carla", "Dmitri", "Elena"};
        // Gives ids 501 to 505, the last being i = 4, Elena. The first three can be made members
        // by a role list; the others stay outside, which lets addMembers pick a person who is in
        // no conversation.
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(accounttest::addPerson(rig_, 501 + i, names[i]));
    }
    void cleanupTestCase()
    {
        // The rig goes down first, so the maker stays registered for as long as the rig runs. The
        // empty maker then replaces the one for view 3.
        rig_.stop();
        MainScreen::setViewMaker(3, {});
    }
    // Qt Test runs this after each data row and also after a failed one, so a dialog left open by
    // an early return does not cover the next row's dialog.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // A row holds the starting state, the clicks in the order they are made, and what must be
    // sent. A click is either a user id or "box" for the democracy check box. The expected grants
    // and revocations are differences from the starting roles, except where the democracy flag
    // changes.
    void admins_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("democracy");
        QTest::addColumn<int>("ownRole");
        QTest::addColumn<QList<int>>("roles");  // of 501, 502, 503
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("boxActive");
        QTest::addColumn<int>("democracySent");  // -1 none, else the flag
        QTest::addColumn<QList<int>>("grant");
        QTest::addColumn<QList<int>>("revoke");

        const int r = RVChatParticipant::Regular, a = RVChatParticipant::Admin,
                  c = RVChatParticipant::Creator;
        // 503 is clicked twice and ends where it began. The administrators go from {501} to {502},
        // so 502 is granted, 501 is revoked and 503 is not mentioned.
        QTest::newRow("public chat: no box, flips")
            << int(PublicChat) << false << c << QList<int>{a, r, r}
            << QStringList{"501", "502", "503", "503"} << false << false << -1 << QList<int>{502}
            << QList<int>{501};
        QTest::newRow("channel: no box, flips")
            << int(Channel) << false << c << QList<int>{r, a, r} << QStringList{"502", "503"}
            << false << false << -1 << QList<int>{503} << QList<int>{502};
        QTest::newRow("private chat, creator flips rows")
            << int(PrivateChat) << false << c << QList<int>{a, r, r} << QStringList{"501", "503"}
            << true << true << -1 << QList<int>{503} << QList<int>{501};
        // The own user is a regular member here, which disables the box but not the rows: 502 can
        // still be granted. 503 is an administrator already and untouched, so it is not sent.
        QTest::newRow("private chat, box inactive for a member")
            << int(PrivateChat) << false << r << QList<int>{r, r, a} << QStringList{"502"} << true
            << false << -1 << QList<int>{502} << QList<int>{};
        // While democracy is on, the click on 502 changes nothing. Nothing is left to save, so the
        // button stays inactive and the dialog is closed with Escape.
        QTest::newRow("democracy on: rows fixed")
            << int(PrivateChat) << true << c << QList<int>{a, a, a} << QStringList{"502"} << true
            << true << -1 << QList<int>{} << QList<int>{};
        // Clearing the box leaves all three rows checked and makes them clickable; the click then
        // unchecks 502. The rows still checked, 501 and 503, are granted although the model has
        // them as administrators already, and 502 is not revoked.
        QTest::newRow("democracy on, admins: cleared, one row cleared")
            << int(PrivateChat) << true << c << QList<int>{a, a, a} << QStringList{"box", "502"}
            << true << true << 0 << QList<int>{501, 503} << QList<int>{};
        // Under democracy the rows show as checked even for regular members. After the box is
        // cleared and 503 unchecked, 501 and 502 remain checked and are granted.
        QTest::newRow("democracy on, regular members: cleared grants the checked rows")
            << int(PrivateChat) << true << c << QList<int>{r, r, r} << QStringList{"box", "503"}
            << true << true << 0 << QList<int>{501, 502} << QList<int>{};
        // 501 is an administrator and stays out of the request: turning democracy on sends the
        // flag without any staff change.
        QTest::newRow("box checked: only the flag")
            << int(PrivateChat) << false << c << QList<int>{a, r, r} << QStringList{"box"} << true
            << true << 1 << QList<int>{} << QList<int>{};
        // The flag ends at its starting value and is not sent, yet the second box click still has
        // an effect on the staff: 501 and 502, administrators in the model, are revoked, while 503
        // was a regular member and is left out.
        QTest::newRow("cleared and checked again revokes the admins")
            << int(PrivateChat) << true << c << QList<int>{a, a, r} << QStringList{"box", "box"}
            << true << true << -1 << QList<int>{} << QList<int>{501, 502};
        // The own user is an administrator and 501 is the creator. The click on 501 adds nothing
        // to either list, while 502 is granted and 503 revoked as usual.
        QTest::newRow("the creator is never sent")
            << int(PublicChat) << false << a << QList<int>{c, r, a}
            << QStringList{"501", "502", "503"} << false << false << -1 << QList<int>{502}
            << QList<int>{503};
    }
    void admins()
    {
        QFETCH(int, kind);
        QFETCH(bool, democracy);
        QFETCH(int, ownRole);
        QFETCH(QList<int>, roles);
        QFETCH(QStringList, clicks);
        QFETCH(bool, boxShown);
        QFETCH(bool, boxActive);
        QFETCH(int, democracySent);
        QFETCH(QList<int>, grant);
        QFETCH(QList<int>, revoke);

        crv::base::RVConversationPeer* conversation =
            addConversation(kind, democracy, ownRole, roles);
        QVERIFY(conversation);
        // Cleared after the conversation is set up and before the dialog opens, so the counts
        // below cover this row alone.
        rig_.service.sessions->clearRecords();
        // Created before the dialog so that it also catches errors logged while the dialog opens;
        // it is read at the very end.
        LogRecorder log;
        rig_.facade()->showDialog(new ConversationAdminsDialog(conversation), true, false);
        auto* dialog = rig_.waitFor<ConversationAdminsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Administrators"));
        QCOMPARE(dialog->democracyBox()->isVisible(), boxShown);
        // A hidden box has no meaningful enabled or checked state, so the expected values are
        // compared just for the rows that show it.
        if (boxShown) {
            QCOMPARE(dialog->democracyBox()->isEnabled(), boxActive);
            QCOMPARE(dialog->democracyBox()->isChecked(), democracy);
        }
        const QList<qint64> shown = accounttest::shownIds(dialog->usersList());
        // The position in kMembers selects the role. A role of 0 means no membership, and such a
        // person must have no row.
        for (qint64 id : kMembers)
            QCOMPARE(shown.contains(id), roles[kMembers.indexOf(id)] != 0);
        // Holds for every row, whatever the roles: before a click there is no difference to save.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // The tag is a C string; comparing it with a QByteArray compares the text instead of the
        // pointers.
        if (QTest::currentDataTag() == QByteArray("private chat, creator flips rows"))
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("admins_private")));

        // The order matters, because a box click decides whether later row clicks have an effect.
        for (const QString& click : clicks) {
            if (click == QLatin1String("box"))
                QTest::mouseClick(dialog->democracyBox(), Qt::LeftButton);
            else
                QVERIFY(accounttest::clickRow(dialog->usersList(), click.toLongLong()));
        }
        if (clicks.contains(QStringLiteral("box")))
            QVERIFY(DialogRig::save(rig_.currentHolder(),
                                    QStringLiteral("admins_box_%1").arg(clicks.size())));
        // The button must be active exactly when something is expected to go out. A democracySent
        // of 0 is a real request that turns the flag off, so the test is for >= 0 and not for a
        // positive value.
        const bool sends = democracySent >= 0 || !grant.isEmpty() || !revoke.isEmpty();
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), sends);
        // Becomes null when the dialog is destroyed, which is how the test sees that it has
        // closed. The raw pointer must not be used after that.
        QPointer<ConversationAdminsDialog> guard(dialog);
        if (sends)
            QVERIFY(rig_.clickBox(true));
        else
            QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);

        // A title edit sent afterwards fences what the dialog sent.
        rig_.context()->apiWrapper()->editConversationTitle(conversation, QStringLiteral("fence"));
        // With the title edit recorded, a count of zero below means that the request was not sent,
        // not that it is still on its way.
        QVERIFY(!rig_.waitForRequest(conv::TLPEditConversationTitle::kTypeId).isEmpty());
        if (democracySent < 0) {
            QCOMPARE(rig_.count(conv::TLPEditChatDemocracy::kTypeId), 0);
        } else {
            QCOMPARE(rig_.count(conv::TLPEditChatDemocracy::kTypeId), 1);
            const auto request = accounttest::decodedRequest<conv::TLPEditChatDemocracy>(rig_);
            QVERIFY(request);
            // Translates the expected 1 or 0 into the flag on the wire; -1 was handled by the
            // branch above.
            QCOMPARE(request->democracy.value, democracySent == 1);
        }
        QSet<qint64> granted, revoked;
        QList<bool> order;
        const int staff = rig_.count(conv::TLPUpdateConversationStaff::kTypeId);
        // Recorded requests are numbered from 1 here, so the loop runs up to and including the
        // count.
        for (int n = 1; n <= staff; ++n) {
            const auto request =
                accounttest::decodedRequest<conv::TLPUpdateConversationStaff>(rig_, n);
            QVERIFY(request && request->role);
            // The cast gives null for another role type. The next check then accepts just the
            // regular role, so a third kind of role fails the test instead of being counted as a
            // revocation.
            const bool admin = request->role->asInputRoleAdmin() != nullptr;
            QVERIFY(admin || request->role->asInputRoleRegular());
            // Uniting an empty set changes nothing, so a request without users would go unnoticed
            // by the set comparisons below.
            QVERIFY(!accounttest::inputUserIds(request->users).isEmpty());
            (admin ? granted : revoked).unite(accounttest::inputUserIds(request->users));
            order.append(admin);
        }
        QCOMPARE(granted, idSet(grant));
        QCOMPARE(revoked, idSet(revoke));
        // Each non-empty list adds one: grant {502} with revoke {501} needs exactly two requests.
        // This catches users of one role being spread over several requests, which the united sets
        // would hide.
        QCOMPARE(staff, int(!grant.isEmpty()) + int(!revoke.isEmpty()));
        // When both kinds are sent, the grants must come before the revocations.
        if (staff == 2)
            QCOMPARE(order, (QList<bool>{true, false}));
        QCOMPARE(accounttest::apiErrors(log), QStringList());
    }

    // A channel's staff reaches the model only with its full information:
    // the dialog asks for it, its rows take the roles of the answer and
    // "Save" compares with them.
    void channelAdminsFollowFullInfo()
    {
        using namespace tl::core;
        const int r = RVChatParticipant::Regular, a = RVChatParticipant::Admin;
        // The model starts out disagreeing with the server: here 501 is the administrator, in the
        // answer it is 502. A checked 502 can therefore come from nothing but the answer.
        crv::base::RVConversationPeer* conversation =
            addConversation(Channel, false, RVChatParticipant::Creator, {a, r, r});
        QVERIFY(conversation);
        const qint32 self = qint32(rig_.model()->selfUserId());
        // As the server holds it: 501 back to a member, 502 an administrator.
        TLptrVector<tl::TLChatParticipant> staff, members;
        staff.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(self)));
        staff.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(TLint(502), TLint(self),
                                                                         TLint(1600000000)));
        for (qint32 id : {501, 503})
            members.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(self),
                                                                          TLint(1600000000)));
        // The record carries the id of the conversation just created, so that the answer updates
        // that channel and not another one.
        const QByteArray full = nettest::serializedBytes(conv::TL_conversationFullChannel(
            accounttest::channelRecord(qint32(conversation->id()), QStringLiteral("News"),
                                       QString(), 2),
            staff, members, TLptrVector<tl::TLUser>()));
        rig_.service.sessions->clearRecords();
        // Set before the dialog opens, because opening it is what triggers the request.
        rig_.service.sessions->setRule(
            conv::TLPGetFullConversation::kTypeId,
            testserver::RequestRule(testserver::Reply::Answer, full, 0, 1));
        rig_.facade()->showDialog(new ConversationAdminsDialog(conversation), true, false);
        auto* dialog = rig_.waitFor<ConversationAdminsDialog>();
        QVERIFY(dialog);
        QVERIFY(!rig_.waitForRequest(conv::TLPGetFullConversation::kTypeId).isEmpty());
        crv::gui::UsersList* list = dialog->usersList();
        // Looks the row up again on every call. The answer may change the list's model, and a
        // QModelIndex kept across such a change could be stale.
        const auto checked = [list](qint64 id) {
            return accounttest::rowOf(list, id).data(crv::ModelUsers::CheckedRole).toBool();
        };
        // The wait is for 502, the row that has to turn checked. Once it has, the answer is
        // applied and the other two rows can be checked without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(checked(502), kWait);
        QVERIFY(!checked(501));
        QVERIFY(!checked(503));

        // Separates the two possible baselines. Against the answer, unchecking 502 revokes 502;
        // against the roles the model had at first, the same click would leave {501} as the one to
        // revoke.
        QVERIFY(accounttest::clickRow(list, 502));
        QPointer<ConversationAdminsDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        const auto request = accounttest::waitDecoded<conv::TLPUpdateConversationStaff>(rig_);
        QVERIFY(request && request->role);
        QVERIFY(request->role->asInputRoleRegular());
        QCOMPARE(accounttest::inputUserIds(request->users), (QSet<qint64>{502}));
    }

    void addMembers()
    {
        // One regular member and one administrator, to show that both roles are fixed in the list,
        // plus 503 as a person who can still be added.
        crv::base::RVConversationPeer* conversation =
            addConversation(PrivateChat, false, RVChatParticipant::Creator,
                            {RVChatParticipant::Regular, RVChatParticipant::Admin, 0});
        QVERIFY(conversation);
        rig_.service.sessions->clearRecords();
        // Through the facade, as the request API opens it after a channel
        // creation.
        rig_.facade()->showConversationMembersDialog(conversation, 1, true, false);
        auto* dialog = rig_.waitFor<ConversationMembersDialog>();
        QVERIFY(dialog);
        // The 1 passed to the facade selects this mode; viewMembers passes 0 and expects the
        // opposite.
        QVERIFY(dialog->isAddMode());
        QCOMPARE(dialog->title(), QStringLiteral("Add Members"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Save"));
        crv::gui::UsersList* list = dialog->usersList();
        // Members are checked and fixed.
        for (qint64 id : {501, 502}) {
            const QModelIndex row = accounttest::rowOf(list, id);
            QVERIFY(row.isValid());
            QVERIFY(row.data(crv::ModelUsers::CheckedRole).toBool());
            QVERIFY(!(row.flags() & Qt::ItemIsEnabled));
            // Clicking a fixed row still reports success, so whether it had an effect is judged by
            // the selection after the loop.
            QVERIFY(accounttest::clickRow(list, id));
        }
        // The selection holds newly picked people, not checked rows: 501 and 502 are checked and
        // the selection is still empty.
        QVERIFY(list->selection().isEmpty());
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        // Return on an inactive button must leave the same dialog open.
        QCOMPARE(rig_.current<ConversationMembersDialog>(), dialog);
        for (qint64 id : {503, 505})
            QVERIFY(accounttest::clickRow(list, id));
        QCOMPARE(list->selection(), (QSet<qint64>{503, 505}));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("members_add")));
        QPointer<ConversationMembersDialog> guard(dialog);
        // The same key that did nothing before now saves and closes, since two people are picked.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Waits for the request, because the dialog can be gone before the server has recorded it.
        const auto request = accounttest::waitDecoded<conv::TLPAddConversationUsers>(rig_);
        QVERIFY(request);
        QCOMPARE(accounttest::inputUserIds(request->users), (QSet<qint64>{503, 505}));
        // Both people travel in one request, and the earlier Return with nobody picked has not
        // sent one of its own.
        QCOMPARE(rig_.count(conv::TLPAddConversationUsers::kTypeId), 1);
    }

    void viewMembers_data()
    {
        QTest::addColumn<qint64>("clicked");
        QTest::addColumn<bool>("known");
        QTest::newRow("a member opens its profile") << qint64(502) << true;
        QTest::newRow("a member the model lacks only closes") << qint64(502) << false;
    }
    void viewMembers()
    {
        QFETCH(qint64, clicked);
        QFETCH(bool, known);
        crv::base::RVConversationPeer* conversation =
            addConversation(Channel, false, RVChatParticipant::Creator,
                            {RVChatParticipant::Regular, RVChatParticipant::Regular, 0});
        QVERIFY(conversation);
        // The first row leaves 502 here. Without the reset, the second row, which expects 0, would
        // read that leftover.
        ProfileView::shown = 0;
        rig_.facade()->showConversationMembersDialog(conversation, 0, true, false);
        auto* dialog = rig_.waitFor<ConversationMembersDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isAddMode());
        QCOMPARE(dialog->title(), QStringLiteral("Members"));
        // There is nothing to confirm in this mode, and the Return below must not close the dialog
        // either.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isVisible());
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QCOMPARE(rig_.current<ConversationMembersDialog>(), dialog);
        if (known)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("members_view")));
        QPointer<ConversationMembersDialog> guard(dialog);
        // A user missing from the model has no row to click, so the list's signal is emitted
        // directly.
        if (!known) {
            // The click reports a peer the model does not hold.
            emit dialog->usersList()->peerClicked(PeerId{PeerId::User, 999});
        } else {
            QVERIFY(accounttest::clickRow(dialog->usersList(), clicked));
        }
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Compared once without a retry, so the profile must have been opened by the time the
        // dialog is destroyed.
        QCOMPARE(ProfileView::shown, known ? clicked : 0);
    }

    void viewMembersLoading()
    {
        crv::base::RVConversationPeer* conversation =
            addConversation(Channel, false, RVChatParticipant::Creator, {0, 0, 0});
        QVERIFY(conversation);
        // Needed even though all roles are 0: addConversation adds the own user as well, and that
        // row would end the loading state this test looks at.
        conversation->clearParticipants();
        rig_.facade()->showConversationMembersDialog(conversation, 0, true, false);
        auto* dialog = rig_.waitFor<ConversationMembersDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->usersList()->listView()->model()->rowCount(), 0);
        QCOMPARE(dialog->usersList()->listView()->emptyText(), QStringLiteral("Loading..."));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("members_loading")));
    }

    // A context reset (as after missed updates) frees the conversation: the
    // open dialogs (the administrators and, over it, add members) go without
    // a request, and the users the context gets again are not measured
    // against the freed conversation.
    void contextResetClosesDialogs()
    {
        crv::base::RVConversationPeer* conversation = addConversation(
            PrivateChat, false, RVChatParticipant::Creator, {RVChatParticipant::Regular, 0, 0});
        QVERIFY(conversation);
        rig_.facade()->showDialog(new ConversationAdminsDialog(conversation), true, false);
        QPointer<ConversationAdminsDialog> admins(rig_.waitFor<ConversationAdminsDialog>());
        QVERIFY(admins);
        // Leaves an unsaved grant in this dialog, as the click on 503 leaves a pick in the one
        // above it. Without pending changes, the zero counts at the end would prove nothing.
        QVERIFY(accounttest::clickRow(admins->usersList(), 501));
        rig_.facade()->showConversationMembersDialog(conversation, 1, true, false);
        QPointer<ConversationMembersDialog> members(rig_.waitFor<ConversationMembersDialog>());
        QVERIFY(members);
        QVERIFY(accounttest::clickRow(members->usersList(), 503));
        rig_.service.sessions->clearRecords();
        // Frees the object behind `conversation`, so the pointer must not be used from here on.
        rig_.context()->reset();
        rig_.context()->initialize();
        rig_.context()->start();
        const QStringList names = {"Anna", "Boris", "Carla", "Dmitri", "Elena"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(accounttest::addPerson(rig_, 501 + i, names[i]));
        for (crv::gui::ContextDialog* dialog :
             {static_cast<crv::gui::ContextDialog*>(members.data()),
              static_cast<crv::gui::ContextDialog*>(admins.data())}) {
            // Paints at once instead of queueing it, so a dialog that is still alive and reads the
            // freed conversation while drawing is exposed here.
            if (dialog)
                dialog->repaint();
            // Return is the key that saves. If a holder is still up, this is where it would send
            // its pending change and spoil the counts below.
            if (crv::gui::DialogHolder* holder = rig_.currentHolder())
                QTest::keyClick(holder, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(members.isNull() && admins.isNull(), kWait);
        QCOMPARE(rig_.count(conv::TLPAddConversationUsers::kTypeId), 0);
        QCOMPARE(rig_.count(conv::TLPUpdateConversationStaff::kTypeId), 0);
    }

private:
    // A conversation of its own per call with the own user in `ownRole` and
    // 501 to 503 in `roles` (0: not a member).
    crv::base::RVConversationPeer* addConversation(int kind, bool democracy, int ownRole,
                                                   const QList<int>& roles)
    {
        // Static, so ids continue over all tests from 701. The model is shared, and a reused id
        // would bring along the participants and role of an earlier row.
        static qint32 next = 700;
        const qint32 id = ++next;
        crv::base::RVConversationPeer* conversation = nullptr;
        if (kind == PrivateChat) {
            conversation = rig_.model()->addChat(
                accounttest::privateChatRecord(id, QStringLiteral("Board"), democracy));
        } else if (kind == PublicChat) {
            conversation = rig_.model()->addChat(DialogRig::chatRecord(
                id, QStringLiteral("Open board"), QSharedPointer<tl::TL_roleRegular>::create()));
        } else {
            conversation = rig_.model()->addChannel(
                accounttest::channelRecord(id, QStringLiteral("News"), QString()));
        }
        // Failures come back as null for the caller's QVERIFY. The macro returns without a value,
        // so it cannot be used in this function.
        if (!conversation)
            return nullptr;
        conversation->setRole(ownRole);
        crv::base::RVUser* self = rig_.model()->user(rig_.model()->selfUserId());
        if (!self)
            return nullptr;
        conversation->addParticipant(self, ownRole, true);
        // The index runs over both lists, so `roles` may have at most as many entries as kMembers.
        // {Regular, Admin, 0} adds 501 and 502 and skips 503.
        for (int i = 0; i < roles.size(); ++i) {
            if (roles[i])
                conversation->addParticipant(rig_.model()->user(kMembers[i]), roles[i], true);
        }
        return conversation;
    }

    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestConversationDialogs>(argc, argv);
}

#include "tst_conversationdialogs.moc"
