// Starting a conference from a group chat: the menu rows by chat and role,
// and the preferences question before the call, on the real main window with
// organisation 7 signed in at the loopback test server and the real call
// manager.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/rvchat.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmodule.h"
#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/callscreens/conferencecallsmenu.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/testsupport.h"

#include <QPointer>

using crv::gui::ConferenceCallInitiationDialog;
using crv::gui::ConferenceCallsMenu;
using dialogtest::DialogRig;
using dialogtest::kWait;
namespace conf = tl::calls::conference;

namespace {

// Clicks the middle of the widget's own rectangle, like a user would, so the widget's mouse
// handling is part of the test.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Serialized server answer with exactly one running conference, whose peer is the given chat. The
// call id is derived from the chat: 4603 gives 5503, so calls of different chats do not share an
// id.
QByteArray callsAnswer(qint32 chat)
{
    using namespace tl::core;
    conf::TL_getConferenceCallsResponse answer;
    answer.calls.append(QSharedPointer<conf::TL_conferenceCall>::create(
        TLint(dialogtest::kOrganization), TLlong(quint64(900 + chat)),
        QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat)),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(5)), TLint(1700000000),
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)), TLBool(false),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
    return nettest::serializedBytes(answer);
}

// Passed through the test table as an int and cast back in menuRows(), which spares the enum a
// meta type registration.
enum Peer { SelfUser, MemberChat, CreatorChat, RunningCallChat };

}  // namespace

// One signed-in rig serves all tests, so chats added by one test are still in the model for the
// next. Calls and dialogs do not carry over, since cleanup() ends both.
class TestConferenceStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        // initiation() and closedByCall() leave a real call running. Without this, the next row
        // would begin with a call already in progress, and a call is just what closes the question
        // under test.
        QVERIFY(DialogRig::endCall());
    }

    // Rows shown by the kind of peer and the own role.
    void menuRows_data()
    {
        QTest::addColumn<int>("peer");
        // One flag per menu item in menu order: video, audio, broadcasting.
        QTest::addColumn<QList<bool>>("active");

        QTest::newRow("a user") << int(SelfUser) << QList<bool>{false, false, false};
        QTest::newRow("group member") << int(MemberChat) << QList<bool>{true, true, false};
        QTest::newRow("group creator") << int(CreatorChat) << QList<bool>{true, true, true};
        // This chat has the creator role as well, so the running conference is what makes the
        // difference from the row above.
        QTest::newRow("conference running")
            << int(RunningCallChat) << QList<bool>{false, false, false};
    }
    void menuRows()
    {
        QFETCH(int, peer);
        QFETCH(QList<bool>, active);
        crv::base::RVPeerData* target = peerOf(Peer(peer));
        // Null also when the running conference could not be loaded, so that row fails here and
        // not with a confusing list of flags.
        QVERIFY(target);
        ConferenceCallsMenu menu(rig_.window());
        // The items exist before a peer is set. setPeer() changes which are active, so the menu
        // has to be reused with its full set of rows.
        QCOMPARE(menu.items().size(), 3);
        QCOMPARE(menu.items().at(0)->text(), QStringLiteral("Video Conference"));
        QCOMPARE(menu.items().at(1)->text(), QStringLiteral("Audio Conference"));
        QCOMPARE(menu.items().at(2)->text(), QStringLiteral("Broadcasting"));
        menu.setPeer(target);
        QList<bool> seen;
        for (crv::gui::MenuToolBoxItem* item : menu.items())
            seen.append(item->isActive());
        // Comparing the whole list checks the inactive rows too, not just those that should be
        // offered.
        QCOMPARE(seen, active);
    }

    // The preferences question: camera choice by the machine, "Start" with
    // the choice, and any call state closing it.
    void initiation_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("video") << false;
        QTest::newRow("audio only") << true;
    }
    void initiation()
    {
        QFETCH(bool, audioOnly);
        crv::base::RVPeerData* chat = peerOf(MemberChat);
        QVERIFY(chat);
        auto* dialog = new ConferenceCallInitiationDialog(chat);
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<ConferenceCallInitiationDialog>());
        // Becomes null when the dialog is destroyed, which is how the test sees the question go
        // away. The plain pointer must not be used after that.
        QPointer<ConferenceCallInitiationDialog> guard(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Call initiation"));
        QCOMPARE(dialog->name(), QStringLiteral("dlg_conferencecallinit"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Start"));
        crv::gui::ConferenceCallParamsWidget* params = dialog->paramsWidget();
        // No option groups for a chat without conference options.
        QVERIFY(!params->regularButton()->isVisible());
        // The expected visibility comes from the same check of the machine's capture devices, so
        // the test passes with and without a camera. Without one, the camera must also be off in
        // the parameters.
        QCOMPARE(params->cameraOffBox()->isVisible(), crv::calls::hasVideoCaptureDevices());
        if (!crv::calls::hasVideoCaptureDevices())
            QVERIFY(!params->params().cameraOn());
        // Video is allowed unless this box is clicked, so the other row needs no click.
        if (audioOnly)
            click(params->audioOnlyBox());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("conferenceinitiation")));
        // Read before the accept click, as the widget belongs to the dialog that is about to go.
        const crv::base::ConferenceCallParams chosen = params->params();
        QCOMPARE(chosen.type().videoAllowed(), !audioOnly);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The dialog's end and the start of the call are waited for separately. The call entity is
        // read once the state is no longer 0.
        QTRY_VERIFY_WITH_TIMEOUT(DialogRig::callState() != 0, kWait);
        crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
        QCOMPARE(call->peerId(), chat->peerId());
        // The choice has to arrive in the call itself: the audio-only row expects false here, the
        // video row true.
        QCOMPARE(call->conferenceParams().type().videoAllowed(), !audioOnly);
        // The regular button is hidden for this chat and no kind is picked, so Democracy is the
        // kind a plain chat gets without asking.
        QCOMPARE(int(call->conferenceParams().type().type()),
                 int(crv::base::ConferenceCallType::Democracy));
    }

    // A call that begins meanwhile closes the question; nothing is started.
    void closedByCall()
    {
        crv::base::RVPeerData* chat = peerOf(MemberChat);
        auto* dialog = new ConferenceCallInitiationDialog(chat);
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<ConferenceCallInitiationDialog>());
        QPointer<ConferenceCallInitiationDialog> guard(dialog);
        // The call is started for chat 4602 while the question is about 4601. The different peers
        // let the last check tell the two apart: had the question started its own call on closing,
        // the peer would be 4601.
        crv::calls::CallsManager::instance()->startQuickCall(
            peerOf(CreatorChat), crv::base::ConferenceCallParams(
                                     crv::base::ConferenceCallType(
                                         crv::base::ConferenceCallType::Democracy, true, false),
                                     false));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // peerOf() is called a second time here and yields the same chat, because chatOf() looks
        // in the model before it adds one.
        QCOMPARE(crv::calls::CallsManager::instance()->callEntity()->peerId(),
                 peerOf(CreatorChat)->peerId());
    }

private:
    // Supplies the peer for a row, creating chats on first use. Each chat kind has an id of its
    // own, because the model outlives a single test and a chat's role is set when it is added.
    crv::base::RVPeerData* peerOf(Peer peer)
    {
        switch (peer) {
            case SelfUser:
                return rig_.model()->selfUser();
            case MemberChat:
                return chatOf(4601, QSharedPointer<tl::TL_roleRegular>::create());
            case CreatorChat:
                return chatOf(4602, QSharedPointer<tl::TL_roleCreator>::create());
            case RunningCallChat: {
                crv::base::RVPeerData* chat =
                    chatOf(4603, QSharedPointer<tl::TL_roleCreator>::create());
                // The answer has to be in place before the list is requested below.
                rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(4603));
                bool loaded = false;
                crv::calls::CallsController::of(rig_.context())
                    ->getConferenceCalls([&loaded] { loaded = true; }, {});
                // The list arrives through the event loop, which this wait keeps running. A null
                // result tells the caller that it did not come in time.
                if (!QTest::qWaitFor([&loaded] { return loaded; }, kWait))
                    return nullptr;
                // A loaded list is not enough: the conference must also have been attached to this
                // chat, or the row would test an ordinary creator chat.
                return chat->hasConferenceCall() ? chat : nullptr;
            }
        }
        // Reached for a value outside the enum, as each case above returns.
        return nullptr;
    }
    // Returns the known chat unchanged, in which case the role argument has no effect. To test
    // another role, use a new id.
    crv::base::RVPeerData* chatOf(qint32 id, const QSharedPointer<tl::TLRole>& role)
    {
        if (crv::base::RVChat* known = rig_.model()->chat(id))
            return known;
        return rig_.model()->addChat(DialogRig::chatRecord(id, QStringLiteral("Group"), role));
    }

    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestConferenceStart>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_conferencestart.moc"
