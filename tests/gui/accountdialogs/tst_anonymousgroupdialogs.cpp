// Creating and joining anonymous groups on the real overlay of the signed-in
// main window, with every request read back as the loopback server saw it.

#include "tests/gui/accountdialogs/grouprecords.h"

#include "base/api/apiwrapper.h"
#include "base/context/aliaschecker.h"
#include "base/model/anonymouschat.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/senders.h"

#include <QPointer>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::AliasChecker;
using crv::gui::CreateAnonymousChatDialog;
using crv::gui::JoinAnonymousChatDialog;
using crv::gui::MainScreen;
using testsupport::LogRecorder;
namespace an = tl::anonymous;

namespace {

// Runs the create and join dialogs for anonymous groups end to end. A test usually sets a server
// reply for a request type, opens a dialog through the rig's facade, drives it with key presses
// and clicks, then checks the decoded request, the model, the log and which view opened. The rig
// is started once and shared by the tests, so init() resets the recorded state before each row and
// cleanup() removes reply rules and open boxes after it. Views 2 and 3 are replaced by recorders
// that write the shown id to historyShown_ and profileShown_. Replies set to Hold stay pending
// until releaseHeld(), which lets tests look at a dialog in the middle of a request.
QByteArray createdAnswer(const QSharedPointer<an::TLAnonymousChat>& chat)
{
    using namespace tl::core;
    // The creating user comes back as a participant with the creator role. No test compares the
    // participant id 77.
    auto owner = QSharedPointer<an::TL_anonymousConversationParticipant>::create(
        QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(77)),
        QSharedPointer<tl::TL_roleCreator>::create());
    return nettest::serializedBytes(an::TL_createGroupAnonymousChatResponse(chat, owner));
}

// Body for refused requests. It is passed to rig_.answer() with true as the last argument, which
// marks the reply as an error and not a result.
QByteArray notFound()
{
    return nettest::serializedBytes(tl::TL_errorNotFound());
}

// Turns a wire string into a QString, because QCOMPARE needs both sides to have the same type.
QString textOf(const tl::core::TLstring& text)
{
    return crv::base::fromTLstring(text);
}

}  // namespace

// Nothing here removes groups from the shared model, so each test uses group ids of its own.
// Reusing one could break checks such as the one in closedWhilePending(), which expects its id to
// be absent from the model.
class TestAnonymousGroupDialogs : public QObject {
    Q_OBJECT

private slots:
    // The view makers are set before the rig starts, so the recorders are already in place for any
    // view the main window makes.
    void initTestCase()
    {
        // The lambdas capture nothing and still reach the counters, because those are static
        // members. The number given to setViewMaker() is repeated in the RecordingView and has to
        // match it.
        MainScreen::setViewMaker(2, [](MainScreen* screen) {
            return new accounttest::RecordingView(screen, 2, &historyShown_);
        });
        MainScreen::setViewMaker(3, [](MainScreen* screen) {
            return new accounttest::RecordingView(screen, 3, &profileShown_);
        });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    // Stops the rig first and only then clears the two makers, so the window is not left running
    // without its recorders.
    void cleanupTestCase()
    {
        rig_.stop();
        MainScreen::setViewMaker(2, {});
        MainScreen::setViewMaker(3, {});
    }
    // Qt Test calls this before each data row, not just before each test function. Request counts
    // such as "exactly 1" or "0" hold only because the records start empty for the row.
    void init()
    {
        historyShown_ = 0;
        profileShown_ = 0;
        rig_.service.sessions->clearRecords();
    }
    // Also runs after a failed row, so a rule or an open dialog does not leak into the next one.
    void cleanup()
    {
        // The list covers each request type that a test here gives a rule. A test that sets a rule
        // for another type must add it, or its reply will still be in force for later tests.
        for (quint32 id :
             {an::TLPCreateGroupAnonymousChat::kTypeId,
              an::TLPJoinPublicAnonymousConversation::kTypeId,
              an::TLPJoinAnonymousConversationByToken::kTypeId, tl::alias::TLPCheckAlias::kTypeId,
              tl::conversation::TLPGetInvitationInfo::kTypeId})
            rig_.service.sessions->setRule(id, {});
        QVERIFY(rig_.clearOverlay());
    }

    // Next must be inactive until both fields hold text. Blanks are text here: two spaces and one
    // space enable the button, so the rule is about length and not about trimmed content.
    void nextNeedsBothTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("active");
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("title only") << "Club"
                                    << "" << false;
        QTest::newRow("owner only") << ""
                                    << "Host" << false;
        QTest::newRow("blanks count") << "  "
                                      << " " << true;
        QTest::newRow("both set") << "Club"
                                  << "Host" << true;
    }
    // Types the two texts into a fresh dialog and compares the state of Next with the row's
    // expected value.
    void nextNeedsBothTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, owner);
        QFETCH(bool, active);
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Create Anonymous Group"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        // Checked before typing, so the later check proves that the typing enabled the button and
        // that it was not active from the start.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QTest::keyClicks(dialog->titleInput(), title);
        QTest::keyClicks(dialog->ownerNameInput(), owner);
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), active);
        // Enter does nothing while inactive.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        // Only the inactive rows can expect the same dialog and no request, since Return on an
        // active button accepts the dialog.
        if (!active) {
            QCOMPARE(rig_.current<CreateAnonymousChatDialog>(), dialog);
            QCOMPARE(rig_.count(an::TLPCreateGroupAnonymousChat::kTypeId), 0);
        }
        // Data tags become part of the picture's name, with blanks turned into underscores: "title
        // only" gives anongroup_details_title_only.
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("anongroup_details_%1")
                                    .arg(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    // The title is cut at the configured maximum, while the owner name is not bound by that limit.
    void lengthCaps()
    {
        const int cap = crv::config::runtimeConfig().chatMaxTitleLength;
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        // Five characters over the limit: with a cap of 50, 55 are set and 50 remain.
        dialog->titleInput()->setText(QString(cap + 5, QLatin1Char('t')));
        QCOMPARE(dialog->titleInput()->text().size(), cap);
        // The same excess is kept whole here, so with a cap of 50 all 55 characters stay.
        dialog->ownerNameInput()->setText(QString(cap + 5, QLatin1Char('o')));
        QCOMPARE(dialog->ownerNameInput()->text().size(), cap + 5);
    }

    // Covers both kinds of group, with the link step left alone, filled in, or filled in and then
    // cleared. The ids are larger than 32 bits can hold: 9000000001 cut to 32 bits would become
    // 410065409, so a narrowing anywhere on the way would fail the id checks.
    void create_data()
    {
        QTest::addColumn<bool>("publicGroup");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("alias");  // typed in the link step
        // When set, the alias is typed and then removed again, so the request must carry an empty
        // alias although the alias column is not empty.
        QTest::addColumn<bool>("clearLink");
        QTest::addColumn<qint64>("groupId");

        QTest::newRow("private") << false << false << "Quiet club"
                                 << "" << false << qint64(9000000001LL);
        // Three blanks are accepted as a title and must reach both the request and the model
        // untrimmed.
        QTest::newRow("private, temporary users, blank title")
            << false << true << "   "
            << "" << false << qint64(9000000002LL);
        QTest::newRow("public with a free link") << true << false << "Open club"
                                                 << "open_club" << false << qint64(9000000003LL);
        QTest::newRow("public, untouched link") << true << true << "Open"
                                                << "" << false << qint64(9000000004LL);
        QTest::newRow("public, cleared link") << true << false << "Open again"
                                              << "abcdef" << true << qint64(9000000005LL);
    }
    // Follows a group from the first step to its open profile. A private group is sent from the
    // details step, while a public one passes through the link step first.
    void create()
    {
        QFETCH(bool, publicGroup);
        QFETCH(bool, temporary);
        QFETCH(QString, title);
        QFETCH(QString, alias);
        QFETCH(bool, clearLink);
        QFETCH(qint64, groupId);
        const QString owner = QStringLiteral("Group Host");
        // Answers any alias check with "free". Rows that type no alias leave this rule unused.
        rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                    nettest::serializedBytes(tl::alias::TL_checkAliasResponse(
                        tl::core::TLstring(alias), tl::core::TLBool(true))));
        // The server's answer repeats the row's id and title, so finding them in the model later
        // shows that the answer was stored.
        const auto record =
            publicGroup ? accounttest::publicGroupRecord(
                              groupId, title, alias, QSharedPointer<tl::TL_roleCreator>::create())
                        : accounttest::privateGroupRecord(
                              groupId, title, QStringLiteral("tok%1").arg(groupId),
                              QSharedPointer<tl::TL_roleCreator>::create());
        rig_.answer(an::TLPCreateGroupAnonymousChat::kTypeId, createdAnswer(record));
        LogRecorder log;

        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), title);
        QTest::keyClicks(dialog->ownerNameInput(), owner);
        if (publicGroup)
            QTest::mouseClick(dialog->publicBox(), Qt::LeftButton);
        if (temporary)
            QTest::mouseClick(dialog->temporaryUsersBox(), Qt::LeftButton);
        // Both boxes are compared, including the ones not clicked, so a click that toggled the
        // wrong box or a box ticked by default is caught.
        QCOMPARE(dialog->publicBox()->isChecked(), publicGroup);
        QCOMPARE(dialog->temporaryUsersBox()->isChecked(), temporary);
        // Commas are dropped as well as blanks replaced: "private, temporary users, blank title"
        // gives anongroup_create_private_temporary_users_blank_title_details.
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), QStringLiteral("anongroup_create_%1_details")
                                                      .arg(QTest::currentDataTag())
                                                      .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                      .remove(QLatin1Char(','))));
        // The dialog deletes itself on success, which turns this pointer null. The raw pointer
        // must not be used after that.
        QPointer<CreateAnonymousChatDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        if (publicGroup) {
            // The first Next only moves on.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(CreateAnonymousChatDialog::LinkStep),
                                      kWait);
            QCOMPARE(dialog->title(), QStringLiteral("Group Link"));
            QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
            // The fixed part of the link is built from the server's link host, so the user types
            // only the alias.
            QCOMPARE(dialog->linkInput()->prefix(),
                     QStringLiteral("https://%1/7/").arg(dialogtest::kLinkHost));
            // Moving to the link step must not create anything yet.
            QCOMPARE(rig_.count(an::TLPCreateGroupAnonymousChat::kTypeId), 0);
            // An untouched link counts as Empty, and Next is active with it: a public group may be
            // created without an alias.
            QCOMPARE(dialog->checker().state(), int(AliasChecker::Empty));
            QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
            // Kept as an int because checker().state() is compared as one, and both sides of
            // QTRY_COMPARE must have the same type.
            int expected = AliasChecker::Empty;
            if (!alias.isEmpty()) {
                QTest::keyClicks(dialog->linkInput(), alias);
                expected = AliasChecker::Available;
                if (clearLink) {
                    // Cleared straight after typing, so a check for the typed text may still be on
                    // its way. The final state must be Unchanged, which differs from the Empty of
                    // a field that was never edited.
                    dialog->linkInput()->clear();
                    expected = AliasChecker::Unchanged;
                }
                QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), expected, kWait);
            }
            // Next may be inactive while an alias is being checked, so wait for it. Clicking too
            // early would send nothing.
            QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
            QVERIFY(DialogRig::save(rig_.currentHolder(),
                                    QStringLiteral("anongroup_create_%1_link")
                                        .arg(QTest::currentDataTag())
                                        .replace(QLatin1Char(' '), QLatin1Char('_'))
                                        .remove(QLatin1Char(','))));
            QVERIFY(rig_.clickBox(true));
        }
        // Decodes the request as the server received it, so the checks below test what was sent
        // and not only what the fields show.
        const auto request = accounttest::waitDecoded<an::TLPCreateGroupAnonymousChat>(rig_);
        QVERIFY(request && request->chat);
        QCOMPARE(request->allowTemporaryUsers.value, temporary);
        // Public and private groups use different input types. Reading the chat as the expected
        // type also proves that the public box decided which one was sent.
        if (publicGroup) {
            an::TL_inputGroupAnonymousChatPublic* input =
                request->chat->asInputGroupAnonymousChatPublic();
            QVERIFY(input);
            QCOMPARE(textOf(input->title), title);
            // For the cleared row this expects "" and not "abcdef", so the last text of the field
            // counts, not the last one checked.
            QCOMPARE(textOf(input->alias), clearLink ? QString() : alias);
            QCOMPARE(textOf(input->ownerName), owner);
        } else {
            an::TL_inputGroupAnonymousChatPrivate* input =
                request->chat->asInputGroupAnonymousChatPrivate();
            QVERIFY(input);
            QCOMPARE(textOf(input->title), title);
            QCOMPARE(textOf(input->ownerName), owner);
        }
        // The answered group enters the model, its profile opens, the dialog
        // closes.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Looked up only after the dialog has closed, since the answer has been handled by then.
        crv::base::anonymous::RVAnonymousChat* chat = rig_.model()->anonymousChat(groupId);
        QVERIFY(chat);
        QCOMPARE(chat->title(), title);
        // Opening the profile may come after the dialog is gone, so this waits too. The recorder
        // writes the id of the group shown.
        QTRY_COMPARE_WITH_TIMEOUT(profileShown_, groupId, kWait);
        // One request in all, also for public groups, where Next is clicked twice.
        QCOMPARE(rig_.count(an::TLPCreateGroupAnonymousChat::kTypeId), 1);
        // A successful run must not log anything that names this request.
        QCOMPARE(log.count(QStringLiteral("TLPCreateGroupAnonymousChat")), 0);
    }

    // The link step's checker uses the anonymous-chat alias type with id 0
    // and draws its states as the other link fields do.
    void linkCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reply");  // 0 none, 1 free, 2 taken, 3 error
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("next");
        // Three characters are refused by the dialog itself, so no reply is set and no request is
        // expected.
        QTest::newRow("too short") << "abc" << 0 << int(AliasChecker::TooShort) << false;
        QTest::newRow("free") << "free_name" << 1 << int(AliasChecker::Available) << true;
        QTest::newRow("taken") << "taken_name" << 2 << int(AliasChecker::Occupied) << false;
        // A failed check leaves the state at Checking, so Next stays inactive just as if no answer
        // had come.
        QTest::newRow("check fails") << "broken_name" << 3 << int(AliasChecker::Checking) << false;
    }
    // Brings a public group to the link step, types one alias and checks the request, the state,
    // the drawn colour and the Next button against the row.
    void linkCheck()
    {
        QFETCH(QString, typed);
        QFETCH(int, reply);
        QFETCH(int, state);
        QFETCH(bool, next);
        // 1 and 2 differ only in the boolean sent back: reply == 1 gives true for a free name,
        // while 2 gives false for a taken one.
        if (reply == 3)
            rig_.answer(tl::alias::TLPCheckAlias::kTypeId, notFound(), true);
        else if (reply != 0)
            rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                        nettest::serializedBytes(tl::alias::TL_checkAliasResponse(
                            tl::core::TLstring(typed), tl::core::TLBool(reply == 1))));
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Club"));
        QTest::keyClicks(dialog->ownerNameInput(), QStringLiteral("Host"));
        QTest::mouseClick(dialog->publicBox(), Qt::LeftButton);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(CreateAnonymousChatDialog::LinkStep), kWait);
        QVERIFY(rig_.settleBox());
        QTest::keyClicks(dialog->linkInput(), typed);
        if (reply != 0) {
            const auto request = accounttest::waitDecoded<tl::alias::TLPCheckAlias>(rig_);
            QVERIFY(request && request->aliasType);
            auto* type = request->aliasType->asAliasTypeAnonymousChat();
            QVERIFY(type);
            // The group does not exist yet, so the check has no real id to send.
            QCOMPARE(type->anonChatId.value, quint64(0));
            QCOMPARE(textOf(request->alias), typed);
            // Needed above all for the failing row: the state is already Checking while the
            // request runs, so without this wait the next check could pass before the error
            // arrives.
            QVERIFY(rig_.waitAnswerTaken(tl::alias::TLPCheckAlias::kTypeId));
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), state, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), next, kWait);
        const QRect input = dialog->linkInput()->geometry();
        // A strip 40 pixels high directly under the field. QRect::bottom() is the last row inside
        // the rectangle, hence the + 1: a field with top 100 and height 30 has bottom 129, and the
        // strip covers rows 130 to 169.
        const QRect below(input.left(), input.bottom() + 1, input.width(), 40);
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::showsColor(dialog, below, QColor(0, 183, 0)),
                                  state == AliasChecker::Available, kWait);
        // Red stands for both refusals, taken and too short. The Checking row must show neither
        // red nor green.
        QCOMPARE(accounttest::showsColor(dialog, below, QColor(192, 47, 29)),
                 state == AliasChecker::Occupied || state == AliasChecker::TooShort);
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("anongroup_link_%1")
                                    .arg(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('_'))));
        if (!next) {
            // Enter does nothing until the text changes.
            QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
            QCOMPARE(rig_.current<CreateAnonymousChatDialog>(), dialog);
            QCOMPARE(rig_.count(an::TLPCreateGroupAnonymousChat::kTypeId), 0);
        }
    }

    // An error is only logged; the inputs stay and Next works again.
    void createFails()
    {
        rig_.answer(an::TLPCreateGroupAnonymousChat::kTypeId, notFound(), true);
        LogRecorder log;
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Refused"));
        QTest::keyClicks(dialog->ownerNameInput(), QStringLiteral("Host"));
        QVERIFY(rig_.clickBox(true));
        // Proves that the first click sent a request, so the log line checked next belongs to it.
        QVERIFY(!rig_.waitForRequest(an::TLPCreateGroupAnonymousChat::kTypeId).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            accounttest::uncategorizedLines(
                log, "ERROR", QStringLiteral("TLPCreateGroupAnonymousChat Error::NotFound")),
            1, kWait);
        // Wait until the error has been taken in. Before that, the dialog would still be open
        // whatever it does with an error.
        QVERIFY(rig_.waitAnswerTaken(an::TLPCreateGroupAnonymousChat::kTypeId));
        QCOMPARE(rig_.current<CreateAnonymousChatDialog>(), dialog);
        // Unlike a failed join, a failed create shows no message box.
        QVERIFY(!rig_.currentBox());
        QCOMPARE(dialog->titleInput()->text(), QStringLiteral("Refused"));
        QCOMPARE(dialog->ownerNameInput()->text(), QStringLiteral("Host"));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("anongroup_create_error")));
        // A click while the request still counts as pending would be ignored, as
        // secondClickWhilePending() shows, so the retry must wait for this.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->hasPendingRequests(), kWait);
        QVERIFY(rig_.clickBox(true));
        // The 2 asks for a second request of this type, which proves that the retry was really
        // sent.
        QVERIFY(!rig_.waitForRequest(an::TLPCreateGroupAnonymousChat::kTypeId, 2).isEmpty());
    }

    // Two quick clicks while the request runs: one request, one WARN line.
    void secondClickWhilePending()
    {
        const qint64 groupId = 9000000010LL;
        // Hold keeps the request open, so the second click is certain to fall inside the pending
        // time.
        rig_.service.sessions->setRule(
            an::TLPCreateGroupAnonymousChat::kTypeId,
            {testserver::Reply::Hold, createdAnswer(accounttest::privateGroupRecord(
                                          groupId, QStringLiteral("Once"), QStringLiteral("tok"),
                                          QSharedPointer<tl::TL_roleCreator>::create()))});
        LogRecorder log;
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Once"));
        QTest::keyClicks(dialog->ownerNameInput(), QStringLiteral("Host"));
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(an::TLPCreateGroupAnonymousChat::kTypeId).isEmpty());
        // Not busy: the button stays active.
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(dialog->isEnabled());
        // The click goes through because the button is active, and the dialog itself must turn it
        // down with the warning.
        QVERIFY(rig_.clickBox(true));
        QCOMPARE(accounttest::uncategorizedLines(
                     log, "WARN", QStringLiteral("TLPCreateGroupAnonymousChat already pending")),
                 1);
        QPointer<CreateAnonymousChatDialog> guard(dialog);
        rig_.service.sessions->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Counted after the held reply was released and the dialog closed, so a late second
        // request would show up here as well.
        QCOMPARE(rig_.count(an::TLPCreateGroupAnonymousChat::kTypeId), 1);
        QVERIFY(rig_.model()->anonymousChat(groupId));
    }

    // Closing with the request pending drops its reply.
    void closedWhilePending()
    {
        const qint64 groupId = 9000000011LL;
        rig_.service.sessions->setRule(
            an::TLPCreateGroupAnonymousChat::kTypeId,
            {testserver::Reply::Hold, createdAnswer(accounttest::privateGroupRecord(
                                          groupId, QStringLiteral("Dropped"), QStringLiteral("tok"),
                                          QSharedPointer<tl::TL_roleCreator>::create()))});
        CreateAnonymousChatDialog* dialog = openCreate();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Dropped"));
        QTest::keyClicks(dialog->ownerNameInput(), QStringLiteral("Host"));
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(an::TLPCreateGroupAnonymousChat::kTypeId).isEmpty());
        QPointer<CreateAnonymousChatDialog> guard(dialog);
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Started after the dialog has closed, so it records only what happens when the late reply
        // arrives.
        LogRecorder log;
        rig_.service.sessions->releaseHeld();
        // The checks below expect that nothing happens. They mean something only once the reply
        // has arrived, so this wait must come first.
        QVERIFY(rig_.waitAnswerTaken(an::TLPCreateGroupAnonymousChat::kTypeId));
        QVERIFY(!rig_.model()->anonymousChat(groupId));
        QCOMPARE(profileShown_, qint64(0));
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(log.count(QStringLiteral("TLPCreateGroupAnonymousChat")), 0);
    }

    // The name field starts with the user's first and last name. A single space joins them only
    // when both are set, so "last only" has no leading blank.
    void joinName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("name");
        QTest::newRow("first and last") << "Ada"
                                        << "Lovelace"
                                        << "Ada Lovelace";
        QTest::newRow("first only") << "Ada"
                                    << ""
                                    << "Ada";
        QTest::newRow("last only") << ""
                                   << "Lovelace"
                                   << "Lovelace";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    // Gives the signed-in user the row's name, opens the join dialog and checks the name it
    // suggests, then the limits of the field.
    void joinName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, name);
        crv::base::RVModel* model = rig_.model();
        const qint64 selfId = model->selfUserId();
        // Read before the user is overwritten, because the end of the test puts these names back.
        const QString oldFirst = model->selfUser()->toUser()->firstName();
        const QString oldLast = model->selfUser()->toUser()->lastName();
        // Must happen before the dialog opens, since the suggested name is compared right after
        // opening.
        QVERIFY(model->addUser(accounttest::personRecord(qint32(selfId), first, last, false, false),
                               true));
        crv::base::RVChatPeer* chat = model->addAnonymousChat(accounttest::privateGroupRecord(
            9000000020LL, QStringLiteral("Named"), QStringLiteral("hash20")));
        rig_.facade()->showJoinAnonymousChatDialog(chat->toAnonymousChat());
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Join the anonymous group"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Join"));
        QCOMPARE(dialog->nameInput()->text(), name);
        // With no name to suggest, Join starts inactive. In the other rows it can be pressed at
        // once.
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), !name.isEmpty());
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("anongroup_join_%1")
                                    .arg(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('_'))));
        // Capped at the first-name length; blanks count.
        const int cap = crv::config::runtimeConfig().maxFirstNameLength;
        // Three over the limit: with a cap of 64, 67 characters are set and 64 remain.
        dialog->nameInput()->setText(QString(cap + 3, QLatin1Char('n')));
        QCOMPARE(dialog->nameInput()->text().size(), cap);
        dialog->nameInput()->setText(QStringLiteral("  "));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        // The model is shared, so the user gets the old names back for the tests that follow.
        QVERIFY(model->addUser(
            accounttest::personRecord(qint32(selfId), oldFirst, oldLast, false, false), true));
    }

    // A public group is joined by its id and a private one by its hash. The last row has both, and
    // the id must win.
    void join_data()
    {
        QTest::addColumn<bool>("publicGroup");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<qint64>("groupId");
        QTest::newRow("private by its hash") << false << "hash31" << qint64(9000000031LL);
        QTest::newRow("public by id") << true << "" << qint64(9000000032LL);
        QTest::newRow("public by id, with a hash") << true << "hash33" << qint64(9000000033LL);
    }
    // Joins under a typed name and checks the busy state, the request that was chosen and the
    // history opened afterwards.
    void join()
    {
        QFETCH(bool, publicGroup);
        QFETCH(QString, hash);
        QFETCH(qint64, groupId);
        const quint32 method = publicGroup ? an::TLPJoinPublicAnonymousConversation::kTypeId
                                           : an::TLPJoinAnonymousConversationByToken::kTypeId;
        // Held so that the busy state can be seen and saved as a picture before the reply closes
        // the dialog.
        rig_.service.sessions->setRule(method,
                                       {testserver::Reply::Hold, accounttest::voidAnswer()});
        crv::base::RVChatPeer* chat = rig_.model()->addAnonymousChat(
            publicGroup ? accounttest::publicGroupRecord(groupId, QStringLiteral("Pub"),
                                                         QStringLiteral("pubalias"))
                        : accounttest::privateGroupRecord(groupId, QStringLiteral("Priv"), hash));
        QVERIFY(chat);
        // The public records are built without a hash, so the row's hash is set here. For the
        // private row it repeats the value already in the record.
        chat->setInviteHash(hash);
        rig_.facade()->showJoinAnonymousChatDialog(chat->toAnonymousChat());
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        // Removes the suggested name, so that the request must carry exactly "Guest One".
        dialog->nameInput()->clear();
        QTest::keyClicks(dialog->nameInput(), QStringLiteral("Guest One"));
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(method).isEmpty());
        // Busy while pending.
        QVERIFY(!dialog->isEnabled());
        // Join locks the dialog while it waits. Create does not, and relies on turning down the
        // second click instead.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), QStringLiteral("anongroup_join_busy_%1")
                                                      .arg(QTest::currentDataTag())
                                                      .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                      .remove(QLatin1Char(','))));
        if (publicGroup) {
            const auto request =
                accounttest::decodedRequest<an::TLPJoinPublicAnonymousConversation>(rig_);
            QVERIFY(request);
            QCOMPARE(qint64(request->anonChatId.value), groupId);
            QCOMPARE(textOf(request->name), QStringLiteral("Guest One"));
        } else {
            const auto request =
                accounttest::decodedRequest<an::TLPJoinAnonymousConversationByToken>(rig_);
            QVERIFY(request);
            QCOMPARE(textOf(request->token), hash);
            QCOMPARE(textOf(request->name), QStringLiteral("Guest One"));
        }
        // The condition is the reverse of the one used for method, so this counts the request type
        // that must not be sent.
        QCOMPARE(rig_.count(publicGroup ? an::TLPJoinAnonymousConversationByToken::kTypeId
                                        : an::TLPJoinPublicAnonymousConversation::kTypeId),
                 0);
        QPointer<JoinAnonymousChatDialog> guard(dialog);
        rig_.service.sessions->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Joining opens the history of the group, whereas creating opens its profile.
        QTRY_COMPARE_WITH_TIMEOUT(historyShown_, groupId, kWait);
    }

    // A refused join shows a message box over the dialog. After it is dismissed, the same dialog
    // must be usable again with the typed name kept.
    void joinFails()
    {
        rig_.answer(an::TLPJoinAnonymousConversationByToken::kTypeId, notFound(), true);
        crv::base::RVChatPeer* chat =
            rig_.model()->addAnonymousChat(accounttest::privateGroupRecord(
                9000000040LL, QStringLiteral("Refusing"), QStringLiteral("hash40")));
        rig_.facade()->showJoinAnonymousChatDialog(chat->toAnonymousChat());
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        dialog->nameInput()->clear();
        QTest::keyClicks(dialog->nameInput(), QStringLiteral("Kept name"));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("An error occured. Please try again."), kWait);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("anongroup_join_error")));
        QVERIFY(rig_.dismissBox());
        // Compared with the original pointer, so a newly opened dialog would not pass.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<JoinAnonymousChatDialog>(), dialog, kWait);
        QVERIFY(dialog->isEnabled());
        QCOMPARE(dialog->nameInput()->text(), QStringLiteral("Kept name"));
        // A refused join must not open the history. The qint64 cast gives QCOMPARE two equal
        // types.
        QCOMPARE(historyShown_, qint64(0));
    }

    // Two reasons why canJoin() is false: the user already has a role in the group, or the group
    // is private and there is no hash to join with.
    void cannotJoin_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("hash");
        QTest::newRow("already a member") << true << "hash50";
        QTest::newRow("private without a hash") << false << "";
    }
    // The dialog still opens for such a group. It is the click on Join that is stopped, with a
    // message and without a request.
    void cannotJoin()
    {
        QFETCH(bool, member);
        QFETCH(QString, hash);
        const qint64 id = member ? 9000000050LL : 9000000051LL;
        // A null role marks a user who is not a member. Both branches are converted to the base
        // pointer type, because the conditional operator needs a common type.
        crv::base::RVChatPeer* chat =
            rig_.model()->addAnonymousChat(accounttest::privateGroupRecord(
                id, QStringLiteral("Closed"), hash,
                member ? QSharedPointer<tl::TLRole>(QSharedPointer<tl::TL_roleRegular>::create())
                       : QSharedPointer<tl::TLRole>()));
        QVERIFY(chat && !chat->canJoin());
        rig_.facade()->showJoinAnonymousChatDialog(chat->toAnonymousChat());
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        // The name may already be filled in from the user's profile. Text is added only when it is
        // empty, as Join is inactive without a name.
        if (dialog->nameInput()->text().isEmpty())
            QTest::keyClicks(dialog->nameInput(), QStringLiteral("Someone"));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Unable to join this group"),
                                  kWait);
        QVERIFY(rig_.dismissBox());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<JoinAnonymousChatDialog>(), dialog, kWait);
        QVERIFY(dialog->isEnabled());
        // Neither of the two join requests may have reached the server, so the refusal came from
        // the client alone.
        QCOMPARE(rig_.service.sessions->arrivals(an::TLPJoinAnonymousConversationByToken::kTypeId)
                     .size(),
                 0);
        QCOMPARE(
            rig_.service.sessions->arrivals(an::TLPJoinPublicAnonymousConversation::kTypeId).size(),
            0);
    }

    // A group of organisation 3 while 7 is current: the dialog and its
    // request belong to organisation 3.
    void joinInGroupsContext()
    {
        crv::base::Context* other = rig_.appManager->findContext(3);
        QVERIFY(other && other != crv::base::Context::current());
        rig_.service.sessions->setRule(an::TLPJoinAnonymousConversationByToken::kTypeId,
                                       {testserver::Reply::Hold, accounttest::voidAnswer()});
        // Added to the other organisation's model, which is what ties the group and its dialog to
        // organisation 3.
        crv::base::RVChatPeer* chat =
            other->model()->addAnonymousChat(accounttest::privateGroupRecord(
                9000000060LL, QStringLiteral("Elsewhere"), QStringLiteral("hash60")));
        rig_.facade()->showJoinAnonymousChatDialog(chat->toAnonymousChat());
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        // The dialog takes its context from the group and not from the organisation that is
        // current.
        QCOMPARE(dialog->context(), other);
        if (dialog->nameInput()->text().isEmpty())
            QTest::keyClicks(dialog->nameInput(), QStringLiteral("Visitor"));
        QVERIFY(rig_.clickBox(true));
        // Polls the server's arrivals, whose items also tell which organisation a request came in
        // for.
        QVERIFY(QTest::qWaitFor(
            [this] {
                return !rig_.service.sessions
                            ->arrivals(an::TLPJoinAnonymousConversationByToken::kTypeId)
                            .isEmpty();
            },
            kWait));
        const testserver::ClientItem item =
            rig_.service.sessions->arrivals(an::TLPJoinAnonymousConversationByToken::kTypeId)
                .first();
        // The number and the token must both be those of organisation 3, so the request was not
        // sent with the current organisation's credentials.
        QVERIFY(item.inOrganization);
        QCOMPARE(item.organizationId, 3);
        QCOMPARE(item.organizationToken, rig_.signIn->organizationToken(3));
        // Closed while pending: the reply is dropped.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<JoinAnonymousChatDialog>(), kWait);
        rig_.service.sessions->releaseHeld();
        // As in closedWhilePending(), wait until the reply has been taken before checking that it
        // opened no box and no history.
        QVERIFY(rig_.waitAnswerTaken(an::TLPJoinAnonymousConversationByToken::kTypeId));
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(historyShown_, qint64(0));
    }

    // An invitation link of a group the user has not joined opens the dialog.
    void invitationOpensJoin()
    {
        const qint64 groupId = 9000000070LL;
        // The record is sent with an empty hash, so the hash checked at the end cannot have come
        // from the server.
        rig_.answer(
            tl::conversation::TLPGetInvitationInfo::kTypeId,
            nettest::serializedBytes(tl::conversation::TL_invitationInfoAnonymousChat(
                accounttest::privateGroupRecord(groupId, QStringLiteral("Invited"), QString()))));
        rig_.context()->apiWrapper()->getInvitationInfo(QStringLiteral("invitetoken70"));
        JoinAnonymousChatDialog* dialog = rig_.waitFor<JoinAnonymousChatDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->peer());
        QCOMPARE(dialog->peer()->id(), groupId);
        // The token the link was looked up with has become the group's invite hash. A private
        // group needs it, since joining sends the hash as the token.
        QCOMPARE(dialog->peer()->inviteHash(), QStringLiteral("invitetoken70"));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("anongroup_join_by_link")));
    }

private:
    // Callers test the result with QVERIFY before using it. That macro leaves only the function it
    // stands in, with a plain return, so it could not be used in here, where a pointer is
    // returned.
    CreateAnonymousChatDialog* openCreate()
    {
        rig_.facade()->showCreateAnonymousChatDialog();
        return rig_.waitFor<CreateAnonymousChatDialog>();
    }

    // One signed-in window and server for the whole run. Users, groups and names put into its
    // model stay there from test to test.
    accounttest::AccountRig rig_;
    // Id last written by the history recorder, or 0 if none was shown since init(). Static so that
    // the view makers can take its address without a test object.
    static inline qint64 historyShown_ = 0;
    static inline qint64 profileShown_ = 0;
};

// Takes the place of QTEST_MAIN: the helper gets the test class as its template argument, and its
// result becomes the exit code.
int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestAnonymousGroupDialogs>(argc, argv);
}

#include "tst_anonymousgroupdialogs.moc"
