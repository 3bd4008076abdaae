// The quick meeting's start and details dialogs on the real main window,
// with organisation 7 signed in at the loopback test server and the real
// call manager.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "config/runtimeconfig.h"
#include "gui/callmeetingdialogs/quickcallinfodialog.h"
#include "gui/callmeetingdialogs/startquickmeetingdialog.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputusers.h"

#include <QUrlQuery>

using crv::gui::QuickCallInfoDialog;
using crv::gui::StartQuickMeetingDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::LogRecorder;
namespace conf = tl::calls::conference;

namespace {

// The position is given in the widget's own coordinates and is its middle.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The answer carries the id of the new chat and the token; the token turns up again as the last
// part of the link in the details.
QByteArray quickCallAnswer(qint32 chatId, const QString& token)
{
    return nettest::serializedBytes(
        conf::TL_createQuickCallResponse(tl::core::TLint(chatId), tl::core::TLstring(token)));
}

// The words the server must receive for a topic and a choice.
QByteArray expectedRequest(const QString& topic,
                           const QSharedPointer<conf::TLInputConferenceCallParameters>& parameters)
{
    // The tests compare whole requests byte for byte, so the fixed parts count too: an empty list
    // of users and a final flag that is true.
    return nettest::serializedBytes(conf::TLPCreateQuickCall(
        tl::core::TLstring(topic), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>(),
        parameters, tl::core::TLBool(true)));
}

// Serves the regular and the audio-only choice, which differ in the video flag alone.
QSharedPointer<conf::TLInputConferenceCallParameters> democracy(bool video)
{
    return QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
        tl::core::TLBool(video));
}

// With speak false this is the choice "moderated, all muted".
QSharedPointer<conf::TLInputConferenceCallParameters> moderated(bool video, bool speak)
{
    return QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
        tl::core::TLBool(video), tl::core::TLBool(speak));
}

// The data table carries the choice as an int and start() casts it back; choose() turns it into
// clicks on the preferences.
enum Choice { Regular, AudioOnly, Moderated, ModeratedAllMuted };

}  // namespace

// The tests share one rig, and chats added to its model stay there for later tests, so most cases
// use chat ids of their own. What a test changes in the server's rules, the overlay or the call
// manager is undone in cleanup(); recorded requests and opened addresses are cleared in init().
class TestQuickMeetingDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void init()
    {
        rig_.service.sessions->clearRecords();
        rig_.urls.urls.clear();
        // Takes back the refusal that the "share refused" row of details() leaves behind.
        rig_.urls.accept(QStringLiteral("mailto"));
    }
    void cleanup()
    {
        // An empty rule replaces the answer set by the test, so that a delayed answer or an error
        // does not carry over into the next one.
        rig_.service.sessions->setRule(conf::TLPCreateQuickCall::kTypeId, {});
        // The overlay is emptied before the call is ended, so no details dialog is left to react
        // to the end of the call.
        QVERIFY(rig_.clearOverlay());
        QVERIFY(DialogRig::endCall());
    }

    // The topic step: the preset topic, what "Next" allows, the length cap.
    void topicStep_data()
    {
        // "typed" goes in after the optional clearing, "shown" is the text expected in the field.
        // The value "<preset>" stands for the text that topicStep() builds from the name of the
        // signed-in user.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("next");

        QTest::newRow("preset") << "" << false << "<preset>" << true;
        QTest::newRow("cleared") << "" << true << "" << false;
        // A single blank is enough for "Next", which is refused for the empty text only.
        QTest::newRow("one blank") << " " << true << " " << true;
        // Of 1005 typed letters the field keeps the first 1000 and drops five, and "Next" stays
        // allowed.
        QTest::newRow("beyond the limit")
            << QString(1005, QLatin1Char('a')) << true << QString(1000, QLatin1Char('a')) << true;
    }
    void topicStep()
    {
        QFETCH(QString, typed);
        QFETCH(bool, clear);
        QFETCH(QString, shown);
        QFETCH(bool, next);
        // The last row of the table is built on this limit, so another configured value fails here
        // with a clear cause.
        QCOMPARE(crv::config::runtimeConfig().chatMaxTitleLength, 1000);

        rig_.facade()->showStartQuickMeetingDialog();
        auto* dialog = rig_.waitFor<StartQuickMeetingDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Start a quick meeting"));
        QCOMPARE(dialog->step(), int(StartQuickMeetingDialog::Topic));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        crv::gui::LineInput* input = dialog->topicInput();
        QVERIFY(input->isVisible());
        QVERIFY(!dialog->paramsWidget()->isVisible());
        const QString preset =
            QStringLiteral("Quick meeting with ") + rig_.model()->selfUser()->name();
        QCOMPARE(input->text(), preset);
        if (shown == QLatin1String("<preset>"))
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("quickmeeting-start")));
        click(input);
        if (clear) {
            // The preset text is selected and deleted by keys, as a user would do it, so the
            // field's own change handling runs before the button is checked.
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(input, Qt::Key_Backspace);
        }
        QTest::keyClicks(input, typed);
        // In the preset row nothing is cleared and an empty string is typed, so the text must
        // still be the preset.
        QCOMPARE(input->text(), shown == QLatin1String("<preset>") ? preset : shown);
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), next);
        // The row with the empty topic ends here, because an inactive "Next" leaves no way to the
        // second step.
        if (!next)
            return;
        // "Next" moves to the preferences and asks the server nothing.
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(StartQuickMeetingDialog::Parameters), kWait);
        QCOMPARE(dialog->acceptText(), QStringLiteral("Start"));
        // The change of step has to settle before the visibility of the two pages is checked.
        QVERIFY(rig_.settleBox());
        QVERIFY(dialog->paramsWidget()->isVisible());
        QVERIFY(!input->isVisible());
        // Both steps live in one dialog object; "Next" must not have replaced it.
        QCOMPARE(rig_.current<StartQuickMeetingDialog>(), dialog);
        QCOMPARE(rig_.count(conf::TLPCreateQuickCall::kTypeId), 0);
    }

    // "Start" drops a running call, sends the topic with the choice, and the
    // answer's chat holds the started call; the details replace the dialog.
    void start_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<qint32>("chatId");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("earlierCall");

        // The ampersand must come through unchanged in the request, the name of the chat and the
        // title in the details.
        const QString topic = QStringLiteral("Plan & review");
        // This row has to run before "a call still ending": it leaves chat 4242 in the model, and
        // startCallIn(4242) gives false when that chat is missing.
        QTest::newRow("regular") << int(Regular) << qint32(4242)
                                 << expectedRequest(topic, democracy(true)) << false;
        QTest::newRow("audio only")
            << int(AudioOnly) << qint32(4243) << expectedRequest(topic, democracy(false)) << false;
        QTest::newRow("moderated") << int(Moderated) << qint32(4244)
                                   << expectedRequest(topic, moderated(true, true)) << false;
        QTest::newRow("moderated, all muted")
            << int(ModeratedAllMuted) << qint32(4245)
            << expectedRequest(topic, moderated(true, false)) << false;
        // The dropped call is still ending when the new one would start.
        QTest::newRow("a call still ending")
            << int(Regular) << qint32(4246) << expectedRequest(topic, democracy(true)) << true;
    }
    void start()
    {
        QFETCH(int, choice);
        QFETCH(qint32, chatId);
        QFETCH(QByteArray, expected);
        QFETCH(bool, earlierCall);
        // Set before the dialog is opened, so that the answer is ready when the request arrives.
        rig_.answer(conf::TLPCreateQuickCall::kTypeId,
                    quickCallAnswer(chatId, QStringLiteral("tk")));
        // A call of an earlier meeting is still running.
        if (earlierCall)
            QVERIFY(startCallIn(4242));
        // In the row with an earlier call this is the state of the running call; the check further
        // down needs it to see that "Start" has changed it.
        const qint32 stateBefore = DialogRig::callState();
        LogRecorder log;

        StartQuickMeetingDialog* dialog = openParameters(QStringLiteral("Plan & review"));
        QVERIFY(dialog);
        choose(dialog->paramsWidget(), Choice(choice));
        QVERIFY(rig_.clickBox(true));
        // The recorded request is compared as raw bytes, which covers the topic and the chosen
        // parameters at once.
        QCOMPARE(rig_.waitForRequest(conf::TLPCreateQuickCall::kTypeId), expected);

        auto* details = rig_.waitFor<QuickCallInfoDialog>();
        QVERIFY(details);
        QVERIFY(!rig_.current<StartQuickMeetingDialog>());
        QCOMPARE(details->title(), QStringLiteral("Quick meeting details"));
        QCOMPARE(details->linkLabel()->text(),
                 QStringLiteral("https://links.example.test/7/calls/tk"));
        QCOMPARE(details->meetingTitle(), QStringLiteral("Plan & review"));

        crv::base::RVChat* chat = rig_.model()->chat(chatId);
        QVERIFY(chat);
        QCOMPARE(chat->name(), QStringLiteral("Plan & review"));
        QCOMPARE(chat->role(), 6);
        // The request named no users, hence a single member.
        QCOMPARE(chat->membersCount(), 1);
        QVERIFY(!chat->photoMedia());
        QCOMPARE(chat->callInvitationToken(), QStringLiteral("tk"));
        // State 0 means that there is no call. This check comes before callEntity() is asked,
        // whose result is used without a test for null.
        QVERIFY(DialogRig::callState() != 0);
        const PeerId callChat = crv::calls::CallsManager::instance()->callEntity()->peerId();
        if (earlierCall) {
            // Dropped at "Start"; the call manager refuses the new call.
            QVERIFY(DialogRig::callState() != stateBefore);
            // The new meeting's chat 4246 exists by now, but the call manager still holds the
            // earlier call in 4242.
            QCOMPARE(callChat, (PeerId{PeerId::Chat, 4242}));
            QCOMPARE(log.count(QStringLiteral("startQuickCall() failed, the call state is active")),
                     1);
        } else {
            QCOMPARE(callChat, (PeerId{PeerId::Chat, chatId}));
        }
        // The picture is saved for one row only, the regular one.
        if (chatId == 4242)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("quickmeeting-details")));
    }

    // An error keeps the preferences; a second "Start" sends the choice of
    // that moment.
    void startError()
    {
        // The last argument marks the bytes as an error and not as a result.
        rig_.answer(conf::TLPCreateQuickCall::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        LogRecorder log;
        StartQuickMeetingDialog* dialog = openParameters(QStringLiteral("Retro"));
        QVERIFY(dialog);
        QVERIFY(rig_.clickBox(true));
        // Nothing has been clicked on the preferences yet, so the request must carry the choice
        // the page opens with: regular, with video.
        QCOMPARE(rig_.waitForRequest(conf::TLPCreateQuickCall::kTypeId),
                 expectedRequest(QStringLiteral("Retro"), democracy(true)));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to setup a meeting."),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("ERROR TLPCreateQuickCall Error::")), 1,
                                  kWait);
        QVERIFY(rig_.dismissBox());
        // The message box lay over the start dialog; after it is dismissed the same object must be
        // on top again, not a new one.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<StartQuickMeetingDialog>(), dialog, kWait);
        QCOMPARE(dialog->step(), int(StartQuickMeetingDialog::Parameters));
        // The dialog has to take input again, or the second "Start" below could not be pressed.
        QVERIFY(dialog->isEnabled());

        // Replaces the error rule before the second attempt; the chat id 4250 is not used by any
        // other test here.
        rig_.answer(conf::TLPCreateQuickCall::kTypeId,
                    quickCallAnswer(4250, QStringLiteral("tk2")));
        QVERIFY(rig_.settleBox());
        choose(dialog->paramsWidget(), ModeratedAllMuted);
        QVERIFY(rig_.clickBox(true));
        // The 2 asks for the second request, since the failed one is still in the records. It must
        // have the new choice and the topic typed before the error.
        QCOMPARE(rig_.waitForRequest(conf::TLPCreateQuickCall::kTypeId, 2),
                 expectedRequest(QStringLiteral("Retro"), moderated(true, false)));
        QVERIFY(rig_.waitFor<QuickCallInfoDialog>());
    }

    // Closed while the server thinks: its late answer changes nothing.
    void closedWhilePending()
    {
        // The answer leaves the server after the dialog is closed.
        rig_.service.sessions->setRule(
            conf::TLPCreateQuickCall::kTypeId,
            {testserver::Reply::Answer, quickCallAnswer(4260, QStringLiteral("late")), 1500});
        StartQuickMeetingDialog* dialog = openParameters(QStringLiteral("Late"));
        QVERIFY(dialog);
        QPointer<StartQuickMeetingDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        // Makes sure that the request has reached the server before the dialog is closed;
        // otherwise the test might close it with nothing pending.
        QVERIFY(!rig_.waitForRequest(conf::TLPCreateQuickCall::kTypeId).isEmpty());
        QVERIFY(rig_.clearOverlay());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The answer reaches the client, and nothing happens.
        QVERIFY(rig_.waitAnswerTaken(conf::TLPCreateQuickCall::kTypeId));
        // These checks count only after waitAnswerTaken(): before it they would hold simply
        // because no answer had come. A handled answer would have added chat 4260, shown the
        // details and started a call.
        QVERIFY(!rig_.model()->chat(4260));
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(DialogRig::callState(), 0);
    }

    // The details of a chat the model does not hold, and their buttons.
    void details_data()
    {
        // "button" is 0 for copy and 1 for share. "box" is the text expected on top afterwards; an
        // empty one skips that check.
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("box");

        QTest::newRow("copy, unknown chat")
            << false << 0 << false << "Call invite link has been copied to clipboard";
        QTest::newRow("share, unknown chat") << false << 1 << false << "";
        QTest::newRow("share, known chat") << true << 1 << false << "";
        QTest::newRow("share refused") << true << 1 << true << "Unable to share meeting link";
    }
    void details()
    {
        QFETCH(bool, known);
        QFETCH(int, button);
        QFETCH(bool, refused);
        QFETCH(QString, box);
        // Each special character would break a link put together without escaping: "#3" would
        // start a fragment and "&cc=x@y" would add a further field to the mail.
        const QString title = QStringLiteral("Board #3 &cc=x@y");
        if (known)
            rig_.model()->addChat(
                DialogRig::chatRecord(4300, title, QSharedPointer<tl::TL_roleCreator>::create()));
        if (refused)
            rig_.urls.refuse(QStringLiteral("mailto"));
        // Emptied first, so that the copy row sees a fresh text and the share rows can show that
        // sharing leaves the clipboard alone.
        QGuiApplication::clipboard()->clear();

        // No test adds 4399 to the model, so the details have to manage without a chat and show
        // "Untitled".
        rig_.facade()->showQuickCallInfo(known ? 4300 : 4399, QStringLiteral("tok-9"));
        auto* details = rig_.waitFor<QuickCallInfoDialog>();
        QVERIFY(details);
        const QString shownTitle = known ? title : QStringLiteral("Untitled");
        QCOMPARE(details->titleLabel()->text(), shownTitle);
        const QString link = QStringLiteral("https://links.example.test/7/calls/tok-9");
        QCOMPARE(details->linkLabel()->text(), link);
        click(button == 0 ? details->copyButton() : details->shareButton());
        if (!box.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
        if (button == 0) {
            QCOMPARE(DialogRig::clipboardText(), link);
            return;
        }
        QCOMPARE(DialogRig::clipboardText(), QString());
        if (refused) {
            // The refused address must not have been recorded as opened; the user is told by the
            // message box instead.
            QVERIFY(rig_.urls.urls.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.urls.urls.size(), 1, kWait);
        // The title's "&" and "#" stay inside the subject.
        const QUrl mail = rig_.urls.urls.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // An empty path means that no recipient is filled in.
        QCOMPARE(mail.path(), QString());
        QVERIFY(!mail.hasFragment());
        const QUrlQuery query(mail);
        // Exactly subject and body. An unescaped "&" in the title would split the subject and make
        // a third item.
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Meeting invitation (%1)").arg(shownTitle));
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        QVERIFY(body.startsWith(QStringLiteral("Dear meeting participant, you are invited")));
        // The link stands alone on the last line, with nothing after it.
        QVERIFY(body.endsWith(QLatin1Char('\n') + link));
        QVERIFY(!body.contains(QStringLiteral("scheduled")));
    }

    // The details go when the meeting's call ends, not when another call
    // does.
    void detailsCallEnd_data()
    {
        QTest::addColumn<bool>("ownCall");
        QTest::newRow("the meeting's call") << true;
        QTest::newRow("another chat's call") << false;
    }
    void detailsCallEnd()
    {
        QFETCH(bool, ownCall);
        // Both rows need both chats and the model keeps them from one row to the next, so each is
        // added only once.
        for (qint32 id : {4310, 4311})
            if (!rig_.model()->chat(id))
                rig_.model()->addChat(DialogRig::chatRecord(
                    id, QStringLiteral("Stand-up"), QSharedPointer<tl::TL_roleCreator>::create()));
        // The call runs in 4310 in both rows; only the chat whose details are shown differs.
        QVERIFY(startCallIn(4310));
        rig_.facade()->showQuickCallInfo(ownCall ? 4310 : 4311, QStringLiteral("tok-end"));
        // Held as a QPointer because in one row the dialog is destroyed by the end of the call,
        // not by the test.
        QPointer<QuickCallInfoDialog> details(rig_.waitFor<QuickCallInfoDialog>());
        QVERIFY(details);
        QVERIFY(rig_.settleBox());

        QVERIFY(DialogRig::endCall());
        if (ownCall) {
            QTRY_VERIFY_WITH_TIMEOUT(details.isNull(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
            return;
        }
        // Lets events already posted by the end of the call be delivered, so that a closing
        // triggered by the wrong call would have its chance before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!details.isNull());
        QCOMPARE(rig_.current<QuickCallInfoDialog>(), details.data());
    }

    // A long title wraps within the dialog, which grows with it.
    void detailsWrap()
    {
        rig_.model()->addChat(DialogRig::chatRecord(4301, QStringLiteral("Short"),
                                                    QSharedPointer<tl::TL_roleCreator>::create()));
        // Twelve blanks are each replaced by "agenda ", seven characters, so the title is 84
        // characters long and has blanks at which it can wrap.
        rig_.model()->addChat(DialogRig::chatRecord(
            4302,
            QString(12, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("agenda ")),
            QSharedPointer<tl::TL_roleCreator>::create()));
        int heights[2] = {0, 0};
        int titleHeights[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            // The index picks the short title first (4301) and the long one next (4302). The token
            // is the same for both, so the link takes the same room.
            rig_.facade()->showQuickCallInfo(4301 + i, QStringLiteral("tok"));
            auto* details = rig_.waitFor<QuickCallInfoDialog>();
            QVERIFY(details);
            QVERIFY(details->titleLabel()->width() <= details->contentWidth());
            titleHeights[i] = details->titleLabel()->height();
            heights[i] = rig_.currentHolder()->height();
            // The dialog's real height must be the one it reports for its content width; otherwise
            // wrapped lines would be cut off or leave a gap.
            QCOMPARE(details->contentHeightForWidth(details->contentWidth()), details->height());
            QVERIFY(rig_.clearOverlay());
        }
        // At least twice the height of the one-word title, so the long title has really wrapped.
        QVERIFY(titleHeights[1] >= 2 * titleHeights[0]);
        // The holder grows by exactly what the title gains: if the title goes from 20 to 60
        // pixels, the holder must be 40 higher, with everything else unchanged.
        QCOMPARE(heights[1] - heights[0], titleHeights[1] - titleHeights[0]);
    }

private:
    // The start dialog on its preferences step with the topic typed in.
    StartQuickMeetingDialog* openParameters(const QString& topic)
    {
        // Returns null as soon as one step fails, so callers check the result before they use it.
        // On success the preferences are still as the dialog opened them, which choose() relies
        // on.
        rig_.facade()->showStartQuickMeetingDialog();
        auto* dialog = rig_.waitFor<StartQuickMeetingDialog>();
        if (!dialog)
            return nullptr;
        click(dialog->topicInput());
        // Typing replaces the selected preset, so no separate deletion is needed. An empty topic
        // would leave "Next" inactive and the result null.
        QTest::keyClick(dialog->topicInput(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->topicInput(), topic);
        // The three steps depend on this order: press "Next", wait for step 1, the preferences,
        // then let the box settle so that later clicks hit the controls where they finally are.
        if (!rig_.clickBox(true) ||
            !QTest::qWaitFor([dialog] { return dialog->step() == 1; }, kWait) || !rig_.settleBox())
            return nullptr;
        return dialog;
    }
    // Regular clicks nothing and so needs untouched preferences. A failed check in here marks the
    // test as failed but returns only from this helper.
    static void choose(crv::gui::ConferenceCallParamsWidget* widget, Choice choice)
    {
        if (choice == Moderated || choice == ModeratedAllMuted)
            click(widget->moderatedButton());
        if (choice == AudioOnly)
            click(widget->audioOnlyBox());
        if (choice == ModeratedAllMuted) {
            // The box for muting all is usable only once "moderated" is chosen, which is why that
            // button is clicked first.
            QVERIFY(widget->allMutedBox()->isVisible());
            click(widget->allMutedBox());
        }
    }
    // A call running in a chat of the model, as the start dialog leaves one.
    bool startCallIn(qint32 chatId)
    {
        // The chat must already be in the model; an unknown id gives false and starts nothing.
        crv::base::RVChat* chat = rig_.model()->chat(chatId);
        if (!chat)
            return false;
        crv::calls::CallsManager::instance()->startQuickCall(
            chat, crv::base::ConferenceCallParams(
                      crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true,
                                                    false),
                      false));
        // Success is read from the state of the call manager, where 0 means no call. The result
        // therefore tells something only if no call was running before, which cleanup() sees to
        // between tests.
        return DialogRig::callState() != 0;
    }

    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestQuickMeetingDialogs>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_quickmeetingdialogs.moc"
