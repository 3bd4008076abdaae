// A call link to a chat the user has not joined: the question, the join
// request, the history notice that opens the chat and the conference list
// that leads to the pre-join view, on the real main window with
// organisation 7 signed in at the loopback test server.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/appmanager/applink.h"
#include "base/appmanager/rvappmanager.h"
#include "base/model/rvchat.h"
#include "gui/callmeetingdialogs/joinquickcalldialog.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/widgets/dialogholder.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/overlaylayer.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/errorsnotfound.h"

using crv::AppLink;
using crv::gui::JoinQuickCallDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::LogRecorder;
namespace conf = tl::calls::conference;

using crv::gui::MainWindow;

namespace {

constexpr qint32 kChat = 55;
const QString kTitle = QStringLiteral("Daily call");

QByteArray invitationAnswer(qint32 chat)
{
    return nettest::serializedBytes(tl::conversation::TL_conferenceCallInvitationTokenInfo(
        QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(chat)),
        tl::core::TLstring(kTitle), QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()));
}

// The server's running calls: one in the chat, or none.
QByteArray callsAnswer(qint32 chat)
{
    using namespace tl::core;
    conf::TL_getConferenceCallsResponse answer;
    if (chat)
        answer.calls.append(QSharedPointer<conf::TL_conferenceCall>::create(
            TLint(dialogtest::kOrganization), TLlong(quint64(900 + chat)),
            QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat)),
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(5)), TLint(1700000000),
            QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)),
            TLBool(false), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
    return nettest::serializedBytes(answer);
}

QByteArray joinRequest(const QString& token)
{
    return nettest::serializedBytes(
        tl::conversation::TLPJoinConversation(tl::core::TLstring(token)));
}

// What happens around "Yes", by row.
enum Flow {
    Joins,            // yes, the notice, the list with a call
    OtherHistory,     // a notice of another chat first changes nothing
    JoinFails,        // an error, then yes again
    ClosedJoining,    // closed while the join is in flight
    ListFails,        // the list request fails
    NoRunningCall,    // the list has no call of the chat
    NoticeBeforeYes,  // the notice comes while the question is open
    DropsActiveCall,  // a running call ends first
};

}  // namespace

class TestJoinQuickCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new crv::gui::CallScreen(window, context);
                                   });
    }
    void cleanupTestCase()
    {
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
        rig_.stop();
    }
    void cleanup()
    {
        rig_.service.sessions->setRule(tl::conversation::TLPJoinConversation::kTypeId, {});
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(0));
        QVERIFY(rig_.clearOverlay());
        QVERIFY(DialogRig::endCall());
        rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    }

    void join_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("prejoin");

        QTest::newRow("joins") << int(Joins) << "" << true;
        QTest::newRow("another chat's history") << int(OtherHistory) << "" << true;
        QTest::newRow("join error, yes again")
            << int(JoinFails) << "Failed to join meeting" << true;
        QTest::newRow("closed while joining") << int(ClosedJoining) << "" << false;
        QTest::newRow("list error") << int(ListFails) << "Failed to join meeting call" << false;
        QTest::newRow("no running call") << int(NoRunningCall) << "" << false;
        QTest::newRow("notice before yes") << int(NoticeBeforeYes) << "" << true;
        QTest::newRow("active call dropped") << int(DropsActiveCall) << "" << true;
    }
    void join()
    {
        QFETCH(int, flow);
        QFETCH(QString, box);
        QFETCH(bool, prejoin);
        static int round = 0;
        ++round;
        // Each row joins a chat of its own (55 first), not joined yet.
        const qint32 chat = kChat + round - 1;
        rig_.model()->addChat(
            DialogRig::chatRecord(chat, kTitle, QSharedPointer<tl::TL_roleOutsider>::create()));
        QVERIFY(rig_.model()->chat(chat)->isNotJoined());
        QVERIFY(!rig_.model()->history(PeerId{PeerId::Chat, chat}, false));
        rig_.context()->setCurrentPeer(PeerId(), false);
        rig_.answer(tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId,
                    invitationAnswer(chat));
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId,
                    flow == ListFails ? nettest::serializedBytes(tl::TL_errorNotFound())
                                      : callsAnswer(flow == NoRunningCall ? 0 : chat),
                    flow == ListFails);
        // Held a moment, so that the question is seen waiting for it.
        if (flow == JoinFails)
            rig_.service.sessions->setRule(
                tl::conversation::TLPJoinConversation::kTypeId,
                {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound()), 1000,
                 1});
        // The error leaves the server after the question is closed.
        if (flow == ClosedJoining)
            rig_.service.sessions->setRule(
                tl::conversation::TLPJoinConversation::kTypeId,
                {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound()), 1500});
        if (flow == DropsActiveCall) {
            crv::calls::CallsManager::instance()->startQuickCall(
                rig_.model()->chat(chat),
                crv::base::ConferenceCallParams(
                    crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true,
                                                  false),
                    false));
            QVERIFY(DialogRig::callState() != 0);
        }
        rig_.service.sessions->clearRecords();
        LogRecorder log;

        const QString link = QStringLiteral("https://%1/7/calls/tok").arg(dialogtest::kLinkHost);
        QCOMPARE(rig_.appManager->openAppLink(AppLink::fromWebLink(link)),
                 int(crv::AppLinksListener::Handled));
        auto* dialog = rig_.waitFor<JoinQuickCallDialog>();
        QVERIFY(dialog);
        QPointer<JoinQuickCallDialog> guard(dialog);
        QCOMPARE(dialog->text().text, QStringLiteral("Do you want to join meeting 'Daily call'?"));
        QCOMPARE(dialog->invitation().token(), QStringLiteral("tok"));
        if (round == 1)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("joinquickcall")));
        const int listsBefore = rig_.count(conf::TLPGetConferenceCalls::kTypeId);

        if (flow == NoticeBeforeYes) {
            rig_.pushChatMessage(chat, 100 + round, {});
        } else {
            QVERIFY(rig_.clickBox(true));
            QCOMPARE(rig_.waitForRequest(tl::conversation::TLPJoinConversation::kTypeId),
                     joinRequest(QStringLiteral("tok")));
            if (flow == DropsActiveCall)
                QTRY_COMPARE_WITH_TIMEOUT(DialogRig::callState(), 0, kWait);
            QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
            QVERIFY(!dialog->isEnabled());
        }
        if (flow == ClosedJoining) {
            QVERIFY(rig_.clearOverlay());
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
            QVERIFY(rig_.waitAnswerTaken(tl::conversation::TLPJoinConversation::kTypeId));
            QCOMPARE(log.count(QStringLiteral("joinConversationByToken")), 0);
            QVERIFY(!rig_.currentHolder());
            QCOMPARE(rig_.context()->currentPeer(), PeerId());
            return;
        }
        if (flow == JoinFails) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
            QCOMPARE(log.count(QStringLiteral("ERROR joinConversationByToken Error::")), 1);
            QVERIFY(rig_.dismissBox());
            QTRY_COMPARE_WITH_TIMEOUT(rig_.current<JoinQuickCallDialog>(), dialog, kWait);
            QVERIFY(dialog->isEnabled());
            QVERIFY(rig_.clickBox(true));
            QCOMPARE(rig_.waitForRequest(tl::conversation::TLPJoinConversation::kTypeId, 2),
                     joinRequest(QStringLiteral("tok")));
            QVERIFY(!dialog->isEnabled());
        }
        if (flow == OtherHistory) {
            rig_.model()->addChat(DialogRig::chatRecord(
                40, QStringLiteral("Other"), QSharedPointer<tl::TL_roleRegular>::create()));
            rig_.pushChatMessage(40, 200 + round, {});
            QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->history(PeerId{PeerId::Chat, 40}, false), kWait);
            QCOMPARE(rig_.current<JoinQuickCallDialog>(), dialog);
            QCOMPARE(rig_.context()->currentPeer(), PeerId());
            QCOMPARE(rig_.count(conf::TLPGetConferenceCalls::kTypeId), listsBefore);
        }
        if (flow != NoticeBeforeYes)
            rig_.pushChatMessage(
                chat, 100 + round,
                DialogRig::chatRecord(chat, kTitle, QSharedPointer<tl::TL_roleRegular>::create()));

        // The chat opens on the chats page and the list is asked for.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), (PeerId{PeerId::Chat, chat}),
                                  kWait);
        // The main screen stays under the call screen of the pre-join view.
        const auto* main = qobject_cast<crv::gui::MainScreen*>(
            rig_.window()->existingScreen(MainWindow::ScreenMain));
        QVERIFY(main);
        QTRY_COMPARE_WITH_TIMEOUT(main->currentPageId(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPGetConferenceCalls::kTypeId), listsBefore + 1,
                                  kWait);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        if (!box.isEmpty() && flow != JoinFails)
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
        // The running call's pre-join view on the call screen.
        if (prejoin)
            QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall),
                                      kWait);
        else
            QVERIFY(rig_.window()->currentScreenId() != int(MainWindow::ScreenCall));
        if (flow == NoticeBeforeYes)
            QCOMPARE(rig_.count(tl::conversation::TLPJoinConversation::kTypeId), 0);
    }

    // The same link given again while its question is open asks nothing
    // new; another token for the same chat is a question of its own.
    void sameLinkTwiceAsksOnce()
    {
        constexpr qint32 chat = 90;
        rig_.model()->addChat(
            DialogRig::chatRecord(chat, kTitle, QSharedPointer<tl::TL_roleOutsider>::create()));
        QVERIFY(rig_.model()->chat(chat)->isNotJoined());
        rig_.answer(tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId,
                    invitationAnswer(chat));
        auto link = [](const QString& token) {
            return AppLink::fromWebLink(
                QStringLiteral("https://%1/7/calls/%2").arg(dialogtest::kLinkHost, token));
        };
        QCOMPARE(rig_.appManager->openAppLink(link(QStringLiteral("tok"))),
                 int(crv::AppLinksListener::Handled));
        QVERIFY(rig_.waitFor<JoinQuickCallDialog>());
        QCOMPARE(rig_.appManager->openAppLink(link(QStringLiteral("tok"))),
                 int(crv::AppLinksListener::Handled));
        QCOMPARE(rig_.appManager->openAppLink(link(QStringLiteral("other"))),
                 int(crv::AppLinksListener::Handled));
        // The answers come in order: once the other token's question is up,
        // the second answer for the first has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(questions(), (QStringList{"other", "tok"}), kWait);
    }

private:
    // The tokens of the join questions on the overlay, the shown one first.
    QStringList questions() const
    {
        QStringList tokens;
        const crv::gui::OverlayLayer* overlay = rig_.window()->overlay();
        if (!overlay)
            return tokens;
        QList<crv::gui::DialogHolder*> holders{overlay->currentHolder()};
        holders += overlay->suspendedHolders();
        for (const crv::gui::DialogHolder* holder : holders) {
            if (!holder || holder->isFinished())
                continue;
            if (const auto* dialog = qobject_cast<const JoinQuickCallDialog*>(holder->dialog()))
                tokens << dialog->invitation().token();
        }
        return tokens;
    }

    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestJoinQuickCall>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_joinquickcall.moc"
