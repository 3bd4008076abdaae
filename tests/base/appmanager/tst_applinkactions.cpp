/*
 * Runs links through a real application manager and checks three outcomes: the requests that reach
 * the loopback server, the calls made on a recording interface, and the log. A test usually sets
 * the server's replies first, connects, signs in through one of the private helpers, clears the
 * recorder and then opens a link. Calling openAppLink on the manager shows its answer, while
 * AppLink::open goes through the listener set and shows whether the link stays pending. The
 * pending link, the app lock and the registered call controllers are shared by the process, so
 * tests that change them have to put them back.
 */
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/context/tempcontextimpl.h"
#include "base/context/tempmeetingmanager.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "calls/callscontroller.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/account/account.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/difference.h"

using crv::AppLink;
using crv::base::RVAppManager;
using crv::base::RVOrganization;
using testsupport::LogRecorder;

namespace {

// Long and distinctive, so that a search of log lines or request bytes for it cannot match by
// chance. Its length, 14, is what the log may show in its place.
const QString kToken = QStringLiteral("SecretToken123");

// The path has no leading slash, for example org/3/someone. Building on AppLink::prefix() keeps
// these tests independent of the scheme's spelling.
QString link(const QString& path)
{
    return AppLink::prefix() + path;
}

// The name is derived from the id, so organisation 7 is called "Org 7", which is the text the
// "invitation, invited only" row expects in its message.
tl::organization::TL_organization organizationRecord(
    qint32 id, QSharedPointer<tl::organization::TLRegistrationState> state)
{
    tl::organization::TL_organization record;
    record.id = tl::core::TLint(id);
    record.name = tl::core::TLstring(QStringLiteral("Org %1").arg(id));
    record.registrationState = std::move(state);
    return record;
}

}  // namespace

// The application manager as the receiver of organisation, chat, call and
// meeting links, against the loopback server.
class TestAppLinkActions : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startCase(&ui_);
        // No passcode in the fresh storage folder: unlocked.
        QVERIFY(crv::rvApp()->unlock(QString()));
    }
    void cleanupTestCase() { endCase(); }

    // Each test and each data row gets its own AccountManager, so a sign-in does not carry over to
    // the next. The recorder is cleared last to drop whatever the set-up itself caused.
    void init()
    {
        startTest();
        refuseAccountRequests();
        AppLink::setPending(AppLink());
        accounts_ = std::make_unique<crv::base::AccountManager>();
        ui_.clear();
    }
    // The pending link goes first, so that nothing waits while the account manager is torn down.
    // The account manager was created after startTest and is destroyed before endTest.
    void cleanup()
    {
        AppLink::setPending(AppLink());
        accounts_.reset();
        endTest();
    }

    // Not connected: later, without a log line.
    void laterWhileDisconnected()
    {
        LogRecorder log;
        const AppLink meeting(link(QStringLiteral("org/3/joinmeeting/") + kToken));
        // Called on the manager directly, so the link set is not involved and nothing becomes
        // pending yet. The AppLink::open below is what stores the link.
        QCOMPARE(manager_->openAppLink(meeting), int(crv::AppLinksListener::Later));
        QVERIFY(log.lines().filter(QStringLiteral("Open app link")).isEmpty());
        // Offered through the link set, it stays pending.
        AppLink::open(meeting);
        QCOMPARE(AppLink::pending().type(), qint32(AppLink::JoinMeeting));

        // Connected without a sign-in, it starts the sign-in by link and
        // stays pending; once the account is active it is offered again and
        // asked about in its organisation.
        QVERIFY(manager_->start());
        // Waits for the server to see the sign-in request. connectWithoutSignIn() is not used
        // because it waits for a screen other than the empty one, and a waiting meeting link keeps
        // the empty screen up.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId).size(), 1, 30000);
        QCOMPARE(AppLink::pending().type(), qint32(AppLink::JoinMeeting));
        // The record this helper applies names no organisations; 3 is added afterwards. The link
        // therefore still waits here, and it is activateAccount() that gets it opened.
        signInWithOrganizations();
        const quint32 request = tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId;
        QVERIFY(rig_.sessions->arrivals(request).isEmpty());
        manager_->activateAccount();
        // The pending link is cleared within the activateAccount() call, as soon as the manager
        // has answered. The request itself goes out asynchronously, hence the timed wait on the
        // next line.
        QVERIFY(AppLink::pending().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(request).size(), 1, 10000);
        QCOMPARE(rig_.sessions->arrivals(request).first().organizationId, 3);
    }

    // Locked: later, without a log line, even when connected.
    void laterWhileLocked()
    {
        // Connected and registered in organisation 3, the manager has no reason but the lock to
        // put the link off. The same link is answered Handled at the end, once the lock is gone.
        connectWithoutSignIn();
        signInWithOrganizations();
        crv::rvApp()->setPasscode(QStringLiteral("1234"));
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());
        LogRecorder log;
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/3/someone")))),
                 int(crv::AppLinksListener::Later));
        QVERIFY(log.lines().filter(QStringLiteral("Open app link")).isEmpty());
        // Removing the passcode also unlocks. This matters beyond this test: the app is unlocked
        // only once, in initTestCase(), so a lock left on would turn the answers of later tests
        // into Later.
        crv::rvApp()->removePasscode();
        QVERIFY(!crv::rvApp()->isLocked());
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/3/someone")))),
                 int(crv::AppLinksListener::Handled));
    }

    void results_data()
    {
        QTest::addColumn<QString>("account");  // none, persistent, temporary
        QTest::addColumn<QString>("path");
        // The listener's answer as a number: 0 not mine, 1 handled, 2 later, 3 failed. The rows of
        // pendingAfterResult show the effect of each on the waiting link.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        // The sign-in helpers leave no organisation active, so -1 means the link did not switch to
        // one by the time openAppLink returned.
        QTest::addColumn<int>("active");  // organisation active afterwards, -1 none

        const QString t = QStringLiteral("/") + kToken;
        QTest::newRow("unknown path") << "persistent"
                                      << "somewhere/else" << 0 << ""
                                      << ""
                                      << "" << -1;
        // Both mail links have a known type, 5 and 6, and yet the manager declines them without a
        // message or log line: knowing the type does not make a link its own.
        QTest::newRow("confirm mail") << "persistent" << ("confirm-auth-email" + t) << 0 << ""
                                      << ""
                                      << "" << -1;
        QTest::newRow("password recovery")
            << "persistent" << ("auth-email-password-recovery" + t) << 0 << ""
            << ""
            << "" << -1;
        QTest::newRow("alias, registered") << "persistent"
                                           << "org/3/someone" << 1 << ""
                                           << ""
                                           << "" << 3;
        QTest::newRow("invitation, registered") << "persistent" << ("org/3/joinchat" + t) << 1 << ""
                                                << ""
                                                << "" << 3;
        // The account has no organisation 99, so waiting would not help: the answer is failed and
        // the link is dropped. Compare the next row, where the user can still register in 7 and
        // the link is kept.
        QTest::newRow("invitation, unknown community")
            << "persistent" << ("org/99/joinchat" + t) << 3 << "Community not found."
            << ""
            << "" << -1;
        QTest::newRow("invitation, invited only") << "persistent" << ("org/7/joinchat" + t) << 2
                                                  << "Please register in the community 'Org 7'"
                                                  << ""
                                                  << "" << -1;
        // The account counts as registered in 9, but signInWithOrganizations() has removed that
        // context. The box shows a general text and the detail goes to the log.
        QTest::newRow("alias, registered without context")
            << "persistent"
            << "org/9/someone" << 3 << ""
            << "Error happened"
            << "ERROR - app::manager - context for community not found" << -1;
        // Without an account the alias is put off silently, as a later sign-in can still make it
        // work. With a temporary account, in the next row, it fails instead.
        QTest::newRow("alias, no account") << "none"
                                           << "org/3/someone" << 2 << ""
                                           << ""
                                           << "" << -1;
        QTest::newRow("alias, temporary account")
            << "temporary"
            << "org/3/someone" << 3 << ""
            << "Error happened. Account not authorized."
            << "ERROR - app::manager - account not authorized" << -1;
        // Handled, yet nothing is active: for call and meeting links the switch waits for the
        // server's answer, which meetingAnswers() checks. Alias and chat invitation links switch
        // at once, hence the 3 in their rows.
        QTest::newRow("meeting, registered") << "persistent" << ("org/3/joinmeeting" + t) << 1 << ""
                                             << ""
                                             << "" << -1;
        QTest::newRow("call, registered without context")
            << "persistent" << ("org/9/calls" + t) << 3 << ""
            << "Error happened"
            << "ERROR - app::manager - context for community not found" << -1;
        // No message for a call link into 7, unlike the chat invitation above: the manager starts
        // a temporary sign-in, and the link waits for it with answer 2.
        QTest::newRow("call, invited only") << "persistent" << ("org/7/calls" + t) << 2 << ""
                                            << ""
                                            << "" << -1;
        QTest::newRow("call, no account") << "none" << ("org/7/calls" + t) << 2 << ""
                                          << ""
                                          << "" << -1;
    }
    void results()
    {
        QFETCH(QString, account);
        QFETCH(QString, path);
        QFETCH(int, result);
        QFETCH(QString, info);
        QFETCH(QString, error);
        QFETCH(QString, line);
        QFETCH(int, active);
        connectWithoutSignIn();
        if (account == QLatin1String("persistent"))
            signInWithOrganizations();
        else if (account == QLatin1String("temporary"))
            signInTemporarily();
        // Drops the screens and messages recorded while connecting and signing in, so the counts
        // below belong to the link alone.
        ui_.clear();

        LogRecorder log;
        const AppLink target(link(path));
        QCOMPARE(manager_->openAppLink(target), result);
        // The count is compared even when no text is expected, so an unexpected message box fails
        // the row too.
        QCOMPARE(ui_.infos.size(), info.isEmpty() ? 0 : 1);
        if (!info.isEmpty())
            QCOMPARE(ui_.infos.first().first, info);
        QCOMPARE(ui_.errors.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(ui_.errors.first().first, error);
        if (!line.isEmpty())
            QCOMPARE(log.count(line), 1);
        if (active < 0)
            QCOMPARE(manager_->activeContext(), nullptr);
        else
            QCOMPARE(manager_->activeContext(), manager_->findContext(active));

        // Ours: the line names the type and organisation and only the
        // token's length.
        if (result != 0) {
            // For org/3/joinchat with the token this gives type=2, org=3, token length=14; for
            // org/3/someone it gives type=1, org=3, token length=7.
            const QString opened =
                QStringLiteral(
                    "INFO - app::manager - Open app link [ type=%1, org=%2, token length=%3")
                    .arg(target.type())
                    .arg(target.organizationId())
                    .arg(target.token().size());
            QCOMPARE(log.count(opened), 1);
        }
        // Looks at the lines recorded up to this point, for declined links as well. Any new log
        // statement on this path that prints the token makes the row fail with the offending line.
        for (const QString& written : log.lines())
            QVERIFY2(!written.contains(kToken), qPrintable(written));
    }

    // Through the link set: handled and failed links are dropped, later ones
    // stay pending.
    void pendingAfterResult_data()
    {
        // The same four answers as in results(), seen from the other side: 1 and 3 clear the
        // pending link, 2 and 0 leave it. For instance org/7/joinchat/abc is answered 2 because
        // the user is only invited, and it stays.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");
        QTest::newRow("handled") << "org/3/someone" << false;
        QTest::newRow("failed") << "org/99/joinchat/abc" << false;
        QTest::newRow("later") << "org/7/joinchat/abc" << true;
        QTest::newRow("not mine") << "somewhere/else" << true;
    }
    void pendingAfterResult()
    {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        connectWithoutSignIn();
        signInWithOrganizations();
        // Goes through the listener set because only AppLink::open stores and clears the pending
        // link; the manager's own openAppLink just returns an answer.
        AppLink::open(AppLink(link(path)));
        QCOMPARE(!AppLink::pending().isEmpty(), kept);
    }

    // An alias link makes its organisation active before the alias is
    // resolved in it.
    void aliasResolvedInItsOrganization()
    {
        connectWithoutSignIn();
        signInWithOrganizations();
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/3/someone")))), 1);
        // Checked without waiting: the context is switched inside openAppLink, before the resolve
        // request can reach the server. Resolving first would send the alias in the wrong
        // organisation.
        QCOMPARE(manager_->activeContext(), manager_->findContext(3));
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig_.sessions->arrivals(tl::alias::TLPResolveAlias::kTypeId).isEmpty(), 10000);
        const testserver::ClientItem item =
            rig_.sessions->arrivals(tl::alias::TLPResolveAlias::kTypeId).first();
        // The alias alone does not say where it belongs. Only the organisation around the request
        // ties someone to 3, so both the wrapper and its id are checked.
        QVERIFY(item.inOrganization);
        QCOMPARE(item.organizationId, 3);
        QVERIFY(item.method.contains("someone"));
    }

    // A link that waited for the sign-in is offered once the authorisation
    // is applied, and the organisation it opened stays the active one.
    void pendingLinkOpensAfterSignIn_data()
    {
        QTest::addColumn<QString>("path");
        // The request that opening the link has to cause, used both to silence the server and to
        // count arrivals.
        QTest::addColumn<quint32>("request");
        QTest::newRow("alias") << "org/3/someone" << tl::alias::TLPResolveAlias::kTypeId;
        QTest::newRow("chat invitation") << QStringLiteral("org/3/joinchat/") + kToken
                                         << tl::conversation::TLPGetInvitationInfo::kTypeId;
    }
    void pendingLinkOpensAfterSignIn()
    {
        QFETCH(QString, path);
        QFETCH(quint32, request);
        // The server never answers, so the active context and the last screen checked below are
        // the work of the sign-in and the link, not of a reply.
        rig_.sessions->setRule(request, {testserver::Reply::Silence, QByteArray()});
        connectWithoutSignIn();
        AppLink::open(AppLink(link(path)));
        QVERIFY(!AppLink::pending().isEmpty());

        // Unlike signInWithOrganizations(), this record already contains organisation 3. Its
        // context therefore exists once the authorisation is applied, and the waiting link can be
        // opened in the same step.
        auto record = QSharedPointer<tl::TL_account>::create();
        record->id = tl::core::TLint(42);
        record->joinedOrganizations.append(
            QSharedPointer<tl::organization::TL_organization>::create(organizationRecord(
                3, QSharedPointer<tl::organization::TL_registrationStateRegistered>::create())));
        // Removes the screens shown while connecting, so that a screen found below must come from
        // the sign-in or the link.
        ui_.clear();
        accounts_->applyAuthorization(record);

        QVERIFY(manager_->findContext(3));
        // No waiting up to the screen checks: creating the context, opening the link and
        // activating 3 happen inside applyAuthorization(). If the sign-in activated another
        // context or showed the start screen after the link, these lines would catch it.
        QVERIFY(AppLink::pending().isEmpty());
        QCOMPARE(manager_->activeContext(), manager_->findContext(3));
        QVERIFY(!ui_.screens.isEmpty());
        QVERIFY(ui_.screens.last() != RVAppManager::ScreenStartup);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(request).size(), 1, 10000);
        QCOMPARE(rig_.sessions->arrivals(request).first().organizationId, 3);
    }

    // A chat invitation asks the server in the link's organisation; its
    // answer opens the conversation in the now current context.
    void invitationAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("histories");
        QTest::addColumn<int>("profiles");
        QTest::addColumn<int>("joinDialogs");
        // Type part of the PeerId expected to be current: 1 for the chat rows and 5 for the
        // anonymous chat. It is not used in rows where nothing is opened.
        QTest::addColumn<int>("peerType");

        // Builds chat 55 and varies only the role, because the role decides what opens: a member
        // gets the history, an outsider gets the profile.
        const auto chat = [](QSharedPointer<tl::TLRole> role) {
            return QSharedPointer<tl::TL_chatPublic>::create(
                tl::core::TLint(55), tl::core::TLstring("Room"), tl::core::TLstring("room"),
                std::move(role), tl::core::TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(),
                tl::core::TLint(2), tl::core::TLint(1), tl::core::TLint(0),
                QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(),
                tl::core::TLstring(""),
                QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create());
        };
        using tl::conversation::TL_invitationInfoChat;
        QTest::newRow("member") << nettest::serializedBytes(TL_invitationInfoChat(
                                       chat(QSharedPointer<tl::TL_roleRegular>::create())))
                                << false << "" << 1 << 0 << 0 << 1;
        QTest::newRow("not a member") << nettest::serializedBytes(TL_invitationInfoChat(
                                             chat(QSharedPointer<tl::TL_roleOutsider>::create())))
                                      << false << "" << 0 << 1 << 0 << 1;
        // An outsider to an anonymous chat gets the join dialog instead of the profile. The id is
        // the same 55, so only the peer type tells this conversation from the ordinary chat.
        QTest::newRow("anonymous chat, not a member")
            << nettest::serializedBytes(tl::conversation::TL_invitationInfoAnonymousChat(
                   QSharedPointer<tl::anonymous::TL_anonymousChatGroupPublic>::create(
                       tl::core::TLlong(55), tl::core::TLstring("Visitors"),
                       QSharedPointer<tl::TL_photoEmpty>::create(),
                       QSharedPointer<tl::TL_roleOutsider>::create(),
                       QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(),
                       tl::core::TLint(0), tl::core::TLint(0), tl::core::TLstring(""),
                       QSharedPointer<tl::messages::TL_writePolicyAllowedWhileCall>::create(),
                       tl::core::TLstring(""),
                       tl::core::TLTypeBoxed<
                           tl::core::TLmap<tl::core::TLstring, tl::core::TLstring>>())))
            << false << "" << 0 << 0 << 1 << 5;
        // The server does answer here, but with an empty chat record: a message appears and
        // nothing opens. The row below reaches a different message through an error reply.
        QTest::newRow("deleted") << nettest::serializedBytes(TL_invitationInfoChat(
                                        QSharedPointer<tl::TL_chatEmpty>::create()))
                                 << false << "Chat has been deleted" << 0 << 0 << 0 << 1;
        QTest::newRow("not found")
            << nettest::serializedBytes(tl::TL_errorNotFound()) << true
            << "Link isn't available or access to this group has been revoked" << 0 << 0 << 0 << 1;
    }
    void invitationAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, error);
        QFETCH(QString, info);
        QFETCH(int, histories);
        QFETCH(int, profiles);
        QFETCH(int, joinDialogs);
        QFETCH(int, peerType);
        // Set before connecting so that the rule is in place when the request arrives; the link is
        // answered from the loopback server without further steps.
        rig_.sessions->setRule(
            tl::conversation::TLPGetInvitationInfo::kTypeId,
            {error ? testserver::Reply::Error : testserver::Reply::Answer, answer});
        connectWithoutSignIn();
        signInWithOrganizations();
        ui_.clear();
        // The platform layer sees the manager's active context.
        rig_.environment.context = manager_->findContext(3);
        LogRecorder log;
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/3/joinchat/") + kToken))),
                 1);
        // The organisation is active before the answer is in. Whatever the answer opens then lands
        // in this context.
        QCOMPARE(manager_->activeContext(), manager_->findContext(3));
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.sessions->arrivals(tl::conversation::TLPGetInvitationInfo::kTypeId).size(), 1,
            10000);
        const testserver::ClientItem item =
            rig_.sessions->arrivals(tl::conversation::TLPGetInvitationInfo::kTypeId).first();
        QCOMPARE(item.organizationId, 3);
        QVERIFY(item.method.contains(kToken.toUtf8()));
        // The rows end in different effects, so this waits for whichever comes first. The exact
        // counts below then make sure that it was the right one and the only one.
        QTRY_VERIFY_WITH_TIMEOUT(!ui_.infos.isEmpty() || !ui_.histories.isEmpty() ||
                                     ui_.profiles > 0 || ui_.joinDialogs > 0,
                                 10000);
        QCOMPARE(ui_.infos.size(), info.isEmpty() ? 0 : 1);
        if (!info.isEmpty())
            QCOMPARE(ui_.infos.first().first, info);
        QCOMPARE(ui_.histories.size(), histories);
        QCOMPARE(ui_.profiles, profiles);
        QCOMPARE(ui_.joinDialogs, joinDialogs);
        crv::base::Context* context = manager_->findContext(3);
        // True only where something was opened. The message rows have no current peer to compare.
        if (histories + profiles + joinDialogs > 0) {
            const ::PeerId opened{qint8(peerType), 55};
            QCOMPARE(context->currentPeer(), opened);
            auto* chat = static_cast<crv::base::RVChatPeer*>(
                context->model()->findPeer(opened.type, opened.id));
            QVERIFY(chat);
            // The chat has to remember the token from the link, because the server's answer does
            // not contain it.
            QCOMPARE(chat->inviteHash(), kToken);
        }
        if (error)
            QCOMPARE(log.count("ERROR - api - TLPGetInvitationInfo Error::NotFound"), 1);
        // Takes back the pointer set above, so the environment does not go on referring to this
        // test's context.
        rig_.environment.context = nullptr;
    }

    // A call or meeting link asks the server in the link's organisation and
    // opens what the answer names.
    void meetingAnswers_data()
    {
        namespace conf = tl::calls::conference;
        namespace meeting = tl::calls::scheduled::meeting;
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("histories");
        QTest::addColumn<int>("waitingRooms");

        // Wraps a conference peer in an answer titled "Daily call". If the chat is unknown to the
        // model, that title becomes the name of its placeholder.
        const auto callAnswer = [](QSharedPointer<conf::TLConferencePeer> peer) {
            return nettest::serializedBytes(tl::conversation::TL_conferenceCallInvitationTokenInfo(
                std::move(peer), tl::core::TLstring("Daily call"),
                QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()));
        };
        // A chat id of 0 stands for a meeting without a chat. With the joined flag it decides the
        // outcome: joined with chat 55 opens the history, joined with 0 opens the waiting room,
        // and not joined leads to a join attempt.
        const auto meetingAnswer = [](bool joined, qint32 chatId) {
            return nettest::serializedBytes(meeting::TL_invitationInfo(
                tl::core::TLlong(900), tl::core::TLstring("Planning"), tl::core::TLBool(joined),
                QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(1700000000)),
                tl::core::TLint(chatId),
                QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()));
        };
        const QString call = QStringLiteral("org/3/calls/") + kToken;
        const QString meet = QStringLiteral("org/3/joinmeeting/") + kToken;
        // Chats 55 and 56 are put into the model by the test, as member and outsider; 57 and the
        // anonymous 66 are left out on purpose. The id therefore selects the case.
        QTest::newRow("call, member")
            << call
            << callAnswer(QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(55)))
            << false << ""
            << "" << 1 << 0;
        // The recording interface has no entry for the join dialogs, so the warning in the log is
        // the evidence that the code got as far as asking for one.
        QTest::newRow("call, not a member")
            << call
            << callAnswer(QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(56)))
            << false << ""
            << "WARN - ui - UiFacade::showJoinQuickCallDialog: no interface registered" << 0 << 0;
        QTest::newRow("call, unknown anonymous chat")
            << call
            << callAnswer(QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
                   tl::core::TLlong(66)))
            << false << ""
            << "WARN - ui - UiFacade::showJoinAnonymousCallDialog: no interface registered" << 0
            << 0;
        QTest::newRow("call, unknown chat")
            << call
            << callAnswer(QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(57)))
            << false << ""
            << "WARN - ui - UiFacade::showJoinQuickCallDialog: no interface registered" << 0 << 0;
        // Id 0 names no conversation. Organisation 3 still becomes active, but nothing opens, and
        // the test also checks that no placeholder chat 0 was created.
        QTest::newRow("call, no conversation")
            << call
            << callAnswer(QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(0)))
            << false << ""
            << "" << 0 << 0;
        QTest::newRow("meeting joined, no chat") << meet << meetingAnswer(true, 0) << false << ""
                                                 << "" << 0 << 1;
        // The chat id is 55, yet no history opens, because joining comes first. No call
        // controllers are registered in this test, so the join ends in the warning;
        // linksReachTheCallsController() covers the registered case.
        QTest::newRow("meeting not joined")
            << meet << meetingAnswer(false, 55) << false << ""
            << "WARN - app::manager - joinScheduledMeeting not handled" << 0 << 0;
        QTest::newRow("meeting joined, its chat") << meet << meetingAnswer(true, 55) << false << ""
                                                  << "" << 1 << 0;
        // A missing meeting and an expired token share one text. A plain not-found error, in the
        // last row, falls through to the general "Failed to open meeting link".
        QTest::newRow("meeting gone")
            << meet << nettest::serializedBytes(tl::TL_errorNotFoundMeeting()) << true
            << "Meeting link isn't available or access to this meeting has been revoked"
            << "" << 0 << 0;
        QTest::newRow("token expired")
            << call << nettest::serializedBytes(tl::TL_errorBadRequestTokenExpired()) << true
            << "Meeting link isn't available or access to this meeting has been revoked"
            << "" << 0 << 0;
        QTest::newRow("other error") << call << nettest::serializedBytes(tl::TL_errorNotFound())
                                     << true << "Failed to open meeting link"
                                     << "" << 0 << 0;
    }
    void meetingAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(bool, error);
        QFETCH(QString, info);
        QFETCH(QString, line);
        QFETCH(int, histories);
        QFETCH(int, waitingRooms);
        const AppLink target(link(path));
        // The two link types use different requests, so the same rule and checks serve both tables
        // of answers. For org/3/calls the type is not JoinMeeting and the conference call request
        // is chosen.
        const quint32 method =
            target.type() == AppLink::JoinMeeting
                ? tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId
                : tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
        rig_.sessions->setRule(
            method, {error ? testserver::Reply::Error : testserver::Reply::Answer, answer});
        connectWithoutSignIn();
        signInWithOrganizations();
        crv::base::RVModel* model = manager_->findContext(3)->model();
        // Added before the link is opened, because the answer's chat id is looked up in this
        // model. The role separates an opened history (55) from a join dialog (56).
        model->addChat(chatRecord(55, QSharedPointer<tl::TL_roleRegular>::create()));
        model->addChat(chatRecord(56, QSharedPointer<tl::TL_roleOutsider>::create()));
        ui_.clear();
        LogRecorder log;
        QCOMPARE(manager_->openAppLink(target), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(method).size(), 1, 10000);
        QCOMPARE(rig_.sessions->arrivals(method).first().organizationId, 3);
        QVERIFY(rig_.sessions->arrivals(method).first().method.contains(kToken.toUtf8()));
        // Every answer makes the organisation active; an error shows a box.
        QTRY_VERIFY_WITH_TIMEOUT(
            error ? !ui_.infos.isEmpty() : manager_->activeContext() == manager_->findContext(3),
            10000);
        // The context may become active before the rest of the answer's effects are recorded. The
        // short pause lets them arrive, so the zero counts below mean something.
        QTest::qWait(50);
        QCOMPARE(ui_.infos.size(), info.isEmpty() ? 0 : 1);
        if (!info.isEmpty())
            QCOMPARE(ui_.infos.first().first, info);
        if (!line.isEmpty())
            QCOMPARE(log.count(line), 1);
        QCOMPARE(ui_.histories.size(), histories);
        // Opening the history also brings up main page 0, exactly once. In rows without a history
        // the list has to stay empty.
        QCOMPARE(ui_.mainPages, histories > 0 ? QList<int>{0} : QList<int>{});
        if (histories)
            QCOMPARE(ui_.histories.first(), model->findPeer(::PeerId::Chat, 55));
        QCOMPARE(ui_.waitingRooms.size(), waitingRooms);
        if (waitingRooms) {
            // The waiting room has to carry what the answer gave (title Planning, id 900, joined)
            // and also the token, which comes from the link.
            const crv::base::MeetingInvitationInfo& room = ui_.waitingRooms.first();
            QVERIFY(room.isMeeting());
            QVERIFY(room.isJoined());
            QCOMPARE(room.title(), QStringLiteral("Planning"));
            QCOMPARE(room.meetingId(), qint64(900));
            QCOMPARE(room.token(), kToken);
        }
        if (QByteArray(QTest::currentDataTag()) == "call, unknown chat") {
            // The placeholder of the group the user is not in.
            crv::base::RVChat* placeholder = model->chat(57);
            QVERIFY(placeholder);
            QCOMPARE(placeholder->name(), QStringLiteral("Daily call"));
            // The placeholder keeps the token because the user is not a member: the link is the
            // only thing that gives access to the call.
            QCOMPARE(placeholder->callInvitationToken(), kToken);
            QVERIFY(placeholder->isNotJoined());
        }
        if (QByteArray(QTest::currentDataTag()) == "call, no conversation")
            QVERIFY(!model->chat(0));
        // Only the row for anonymous chat 66 has "Anonymous" in its expected log line, so this
        // condition picks that row.
        if (path.contains(QLatin1String("calls")) && line.contains(QLatin1String("Anonymous"))) {
            // The placeholder of the unknown anonymous chat.
            crv::base::anonymous::RVAnonymousChat* placeholder = model->anonymousChat(66);
            QVERIFY(placeholder);
            QCOMPARE(placeholder->callInvitationToken(), kToken);
            QVERIFY(placeholder->isNotJoined());
        }
    }

    // With the call controllers registered, a meeting link not yet joined is
    // joined through the calls controller, and a call link to a running
    // conference opens its pre-join view.
    void linksReachTheCallsController_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("meeting not joined") << true;
        QTest::newRow("call, running conference") << false;
    }
    void linksReachTheCallsController()
    {
        namespace conf = tl::calls::conference;
        namespace mt = tl::calls::scheduled::meeting;
        QFETCH(bool, meeting);
        // Has to come before the contexts are created by connecting and signing in. The check on
        // CallsController::of below confirms that context 3 got its controller.
        crv::calls::registerContextMembers();
        // A guard, because a failed QCOMPARE returns from the function early. Controllers left
        // registered would break the "meeting not joined" row of meetingAnswers(), which relies on
        // nobody handling the join.
        auto unregister = qScopeGuard([] { crv::calls::unregisterContextMembers(); });
        // Both answers name chat 55. The difference lies in the model: the call case adds a
        // conference to that chat further down, the meeting case does not.
        const QByteArray answer =
            meeting
                ? nettest::serializedBytes(mt::TL_invitationInfo(
                      tl::core::TLlong(900), tl::core::TLstring("Planning"),
                      tl::core::TLBool(false),
                      QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(1700000000)),
                      tl::core::TLint(55),
                      QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()))
                : nettest::serializedBytes(tl::conversation::TL_conferenceCallInvitationTokenInfo(
                      QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(55)),
                      tl::core::TLstring("Daily call"),
                      QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()));
        const quint32 method =
            meeting ? mt::TLPGetInvitationInfo::kTypeId
                    : tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
        rig_.sessions->setRule(method, {testserver::Reply::Answer, answer});
        rig_.sessions->setRule(mt::TLPJoinScheduledMeeting::kTypeId,
                               {testserver::Reply::Answer, QByteArray()});
        // Left unanswered, so no list of conferences from the server alters the ones in the model;
        // the conference added by hand is the only one.
        rig_.sessions->setRule(conf::TLPGetConferenceCalls::kTypeId,
                               {testserver::Reply::Silence, QByteArray()});
        connectWithoutSignIn();
        signInWithOrganizations();
        crv::base::Context* context = manager_->findContext(3);
        QVERIFY(crv::calls::CallsController::of(context));
        crv::base::RVModel* model = context->model();
        model->addChat(chatRecord(55, QSharedPointer<tl::TL_roleRegular>::create()));
        // Makes conference 901 run in chat 55, so the call link finds one to enter. Without it the
        // chat would have no conference, which is what the meeting case needs.
        if (!meeting)
            model->addConferenceCall(::PeerId{::PeerId::Chat, 55}, 901,
                                     crv::base::CallParticipantId(qint64(42)),
                                     crv::base::ConferenceCallType(
                                         crv::base::ConferenceCallType::Democracy, true, true));
        ui_.clear();
        const QString path = meeting ? QStringLiteral("org/3/joinmeeting/") + kToken
                                     : QStringLiteral("org/3/calls/") + kToken;
        QCOMPARE(manager_->openAppLink(AppLink(link(path))), 1);
        if (meeting) {
            QTRY_COMPARE_WITH_TIMEOUT(
                rig_.sessions->arrivals(mt::TLPJoinScheduledMeeting::kTypeId).size(), 1, 10000);
            QVERIFY(rig_.sessions->arrivals(mt::TLPJoinScheduledMeeting::kTypeId)
                        .first()
                        .method.contains(kToken.toUtf8()));
            // Joined: the chat has no conference, so the waiting room follows.
            QTRY_COMPARE_WITH_TIMEOUT(ui_.waitingRooms.size(), 1, 10000);
            QCOMPARE(ui_.waitingRooms.first().token(), kToken);
            // No conference runs in chat 55, so joining the meeting must not open a pre-join view
            // in addition to the waiting room.
            QVERIFY(ui_.conferenceJoins.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ui_.conferenceJoins.size(), 1, 10000);
            QCOMPARE(ui_.conferenceJoins.first(),
                     model->conferenceCall(::PeerId{::PeerId::Chat, 55}));
            // The chat's history opens beneath the pre-join view, with main page 0 as in
            // meetingAnswers().
            QCOMPARE(ui_.histories.size(), 1);
            QCOMPARE(ui_.mainPages, QList<int>{0});
            // A call link has no meeting to join, so the join request must stay away although the
            // server is ready to answer it.
            QVERIFY(rig_.sessions->arrivals(mt::TLPJoinScheduledMeeting::kTypeId).isEmpty());
        }
    }

    // No account: the token goes to the temporary sign-in; its failure
    // brings back the sign-in screen with a hint.
    void callWithoutAccountSignsInByLink()
    {
        // The refusal is set up before connecting, so the sign-in started by the link is certain
        // to fail.
        rig_.sessions->setRule(
            tl::auth::TLPAuthorizeTempAccount::kTypeId,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        connectWithoutSignIn();
        ui_.clear();
        // Answer 2: the link has to wait for the sign-in that it has just started.
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/7/calls/") + kToken))), 2);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId).size(), 1, 10000);
        QVERIFY(rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId)
                    .first()
                    .method.contains(kToken.toUtf8()));
        QTRY_COMPARE_WITH_TIMEOUT(ui_.infos.size(), 1, 10000);
        QCOMPARE(ui_.infos.first().first,
                 QStringLiteral("Please login or register to join meeting"));
        // The recorder was cleared before the link was opened, so exactly one screen, the start
        // screen, has been shown since.
        QCOMPARE(ui_.screens, QList<int>{RVAppManager::ScreenStartup});
    }

    // Invited only and no temporary context: a temporary user of that
    // organisation is signed in.
    void callIntoInvitedOrganizationSignsInTemporaryUser()
    {
        connectWithoutSignIn();
        signInWithOrganizations();
        QCOMPARE(manager_->openAppLink(AppLink(link(QStringLiteral("org/7/calls/") + kToken))), 2);
        // The persistent account already exists, so a temporary user for organisation 7 is
        // requested. The last check rules out the request for a whole temporary account, which
        // belongs to the case without a sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempUser::kTypeId).size(), 1, 10000);
        QVERIFY(rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempUser::kTypeId)
                    .first()
                    .method.contains(kToken.toUtf8()));
        QVERIFY(rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId).isEmpty());
    }

    // A refused sign-in by link has been reported: the link no longer waits,
    // so the next connect or unlock does not start it and show the hint
    // again. A link opened in the meantime stays.
    void failedSignInByLinkDropsTheLink_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("newerLink");
        QTest::newRow("no account") << false << false;
        QTest::newRow("invited organisation") << true << false;
        QTest::newRow("newer link waits") << false << true;
    }
    void failedSignInByLinkDropsTheLink()
    {
        QFETCH(bool, account);
        QFETCH(bool, newerLink);
        // The request depends on the starting point: with an account a temporary user is asked
        // for, without one a temporary account. The table runs the refusal through both.
        const quint32 method = account ? tl::auth::TLPAuthorizeTempUser::kTypeId
                                       : tl::auth::TLPAuthorizeTempAccount::kTypeId;
        rig_.sessions->setRule(method, {testserver::Reply::Error,
                                        nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        connectWithoutSignIn();
        if (account)
            signInWithOrganizations();
        ui_.clear();
        // Opened through the link set, because the test is about the pending link. A direct call
        // on the manager would leave nothing to drop.
        AppLink::open(AppLink(link(QStringLiteral("org/7/calls/") + kToken)));
        const AppLink newer(link(QStringLiteral("org/3/someone")));
        // No event loop runs between opening the call link and this line, so the refusal cannot
        // have been processed yet. When it is, the link waiting is no longer the one that failed.
        if (newerLink)
            AppLink::setPending(newer);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.infos.size(), 1, 10000);
        QCOMPARE(ui_.infos.first().first,
                 QStringLiteral("Please login or register to join meeting"));
        QCOMPARE(rig_.sessions->arrivals(method).size(), 1);
        // Compares the parts to make sure the newer link itself is still there. Clearing the
        // pending link without looking at which one it is would lose it.
        if (newerLink)
            QCOMPARE(AppLink::pending().parts(), newer.parts());
        else
            QVERIFY(AppLink::pending().isEmpty());
    }

    // Connected without a sign-in and a call link pending: the sign-in by
    // link starts and the empty screen shows instead of the sign-in one.
    void pendingCallLinkAtConnect()
    {
        // Set before the manager starts, so the link is already waiting when the connection comes
        // up.
        AppLink::setPending(AppLink(link(QStringLiteral("org/7/calls/") + kToken)));
        // Started directly, as connectWithoutSignIn() would wait for a screen other than
        // ScreenEmpty, and ScreenEmpty is the one expected to stay.
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.sessions->arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId).size(), 1, 30000);
        QVERIFY(!ui_.screens.contains(RVAppManager::ScreenStartup));
        QCOMPARE(ui_.screens.last(), int(RVAppManager::ScreenEmpty));
    }

    // A call or meeting link of a temporary context goes to that context's
    // meeting manager, which asks about the token in the organisation.
    void linkInTemporaryContextStartsManager_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("meeting");
        QTest::newRow("call") << "org/7/calls/" << false;
        QTest::newRow("meeting") << "org/7/joinmeeting/" << true;
    }
    void linkInTemporaryContextStartsManager()
    {
        QFETCH(QString, path);
        QFETCH(bool, meeting);
        const quint32 method =
            meeting ? tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId
                    : tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
        // Without an answer the meeting manager stays at its first step, so the checks below see
        // the state right after its start.
        rig_.sessions->setRule(method, {testserver::Reply::Silence, QByteArray()});
        connectWithoutSignIn();
        signInTemporarily();
        // Signing in temporarily does not create a context for organisation 7, so it is made here.
        // Its meeting manager is still missing, and the link is what brings it into being.
        manager_->createTempContext(7, QStringLiteral("org-token"));
        auto* context = qobject_cast<crv::base::TempContextImpl*>(manager_->findContext(7));
        QVERIFY(context);
        QVERIFY(!context->meetingManager());
        ui_.clear();
        LogRecorder log;
        QCOMPARE(manager_->openAppLink(AppLink(link(path + kToken))),
                 int(crv::AppLinksListener::Handled));
        QVERIFY(context->meetingManager());
        // The link type is carried over to the manager: joinmeeting makes it a meeting, calls does
        // not. That also decides which of the two requests is sent.
        QCOMPARE(context->meetingManager()->isMeeting(), meeting);
        QCOMPARE(ui_.screens, QList<int>{RVAppManager::ScreenEmpty});
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(method).size(), 1, 10000);
        QCOMPARE(rig_.sessions->arrivals(method).first().organizationId, 7);
        QVERIFY(rig_.sessions->arrivals(method).first().method.contains(kToken.toUtf8()));
        // The log must not contain a "not handled" warning, which would mean that the link took
        // the path through the call controllers.
        QCOMPARE(log.count(QStringLiteral("not handled")), 0);
    }

    // The first two rows are refused for their type, since neither an alias nor a chat invitation
    // can sign in by link. The third has a suitable call link but already has a context for
    // organisation 3.
    void tryAuthorizationRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withContext");
        QTest::newRow("alias") << "org/3/someone" << false;
        QTest::newRow("invitation") << "org/3/joinchat/abc" << false;
        QTest::newRow("signed in with a context") << "org/3/calls/abc" << true;
    }
    void tryAuthorizationRefused()
    {
        QFETCH(QString, path);
        QFETCH(bool, withContext);
        if (withContext) {
            // Sets the expiry one hour ahead of the server's time, so the key has not run out and
            // the refusal cannot be put down to an expired sign-in.
            crv::config::authKeyRecord().expiry = crv::appClock()->serverTime() + 3600;
            manager_->createTempContext(3, QStringLiteral("org-token"));
        }
        QVERIFY(!manager_->tryAuthorizationByLink(AppLink(link(path))));
    }

private:
    // Leaves the manager connected and past its empty screen. The second wait is needed because
    // the connected state can be reached before the screen changes. Not for tests with a call or
    // meeting link pending, where the empty screen stays. Callers clear the recorder afterwards.
    void connectWithoutSignIn()
    {
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !ui_.screens.isEmpty() && ui_.screens.last() != RVAppManager::ScreenEmpty, 30000);
    }

    // Account 42: registered in 3 (with its context) and 9 (without one),
    // invited to 7.
    void signInWithOrganizations()
    {
        namespace org = tl::organization;
        // Carries no organisations on purpose; they are added one by one below, each with its own
        // registration state.
        auto record = QSharedPointer<tl::TL_account>::create();
        record->id = tl::core::TLint(42);
        accounts_->applyAuthorization(record);
        crv::base::PersistentAccount* account = accounts_->account()->asPersistent();
        QVERIFY(account);
        QCOMPARE(account->id(), qint64(42));
        // Adding the registered organisation 3 also brings its context into being, whereas the
        // invited organisation 7 gets none. The checks at the end of this helper hold both facts.
        account->addOrganization(
            organizationRecord(3, QSharedPointer<org::TL_registrationStateRegistered>::create()));
        account->addOrganization(organizationRecord(
            7, QSharedPointer<org::TL_registrationStateRegistrationInvited>::create()));
        account->addOrganization(organizationRecord(
            9, QSharedPointer<org::TL_registrationStateRegistrationOpen>::create()));
        // Organisation 9 is added as open and then marked registered, and its context is removed
        // after that. The result is registered but without a context, the state behind the
        // "context for community not found" rows.
        account->setOrganizationRegistrationState(9, RVOrganization::Registered);
        manager_->removeContext(9, false);
        manager_->findContext(3)->setOrganizationToken(QStringLiteral("org-token-3"));
        QVERIFY(manager_->findContext(3));
        QVERIFY(!manager_->findContext(7));
        QVERIFY(!manager_->findContext(9));
        // Id 0 leaves no organisation active. The rows that expect -1 and the tests that watch for
        // a switch to 3 depend on this starting point.
        manager_->activateContext(0, ::PeerId(), false);
    }

    // Writes a concrete chat record to a stream and reads it back through the base type, so the
    // model gets the same kind of object as one parsed from the server's bytes. Only the id and
    // the role vary.
    static QSharedPointer<tl::TLChat> chatRecord(qint32 id, QSharedPointer<tl::TLRole> role)
    {
        tl::core::TLstream stream;
        tl::TL_chatPublic(
            tl::core::TLint(id), tl::core::TLstring("Room"), tl::core::TLstring(""),
            std::move(role), tl::core::TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(),
            tl::core::TLint(2), tl::core::TLint(1), tl::core::TLint(0),
            QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), tl::core::TLstring(""),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create())
            .write(stream);
        return tl::TLChat::create(stream);
    }

    // Signs in a temporary account that expires one hour after the current server time and has an
    // empty list of permission sets. It creates no organisation context; tests that need one call
    // createTempContext() afterwards.
    void signInTemporarily()
    {
        accounts_->updateAuthorization(QSharedPointer<tl::auth::TL_tempAuthorization>::create(
            tl::core::TLint(crv::appClock()->serverTime() + 3600), tl::core::TLlong(5),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermissionSet>>()));
        QVERIFY(accounts_->account()->isTemp());
        // A temporary account still counts as an account, which sets the "temporary" rows apart
        // from the "none" rows.
        QVERIFY(!accounts_->account()->isNull());
    }

    // Handed to startCase() by pointer, so it has to live for the whole run and is only cleared
    // between tests. The account manager below is replaced for each test.
    appmanagertest::RecordingUi ui_;
    std::unique_ptr<crv::base::AccountManager> accounts_;
};

// The data folder is redirected before the app object exists, so the app starts on empty storage
// without a passcode. The folder is declared first and therefore removed last, after the app is
// gone.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // The app sees only the program name. The real arguments go to qExec, so test options such as
    // a function name are not taken for options of the app.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestAppLinkActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_recordingui.cpp"
#include "tst_applinkactions.moc"
