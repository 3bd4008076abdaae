// Group creation on the real overlay of the signed-in main window: the
// public-link field with its checker and state line, the three steps, and
// the creation request as the loopback server sees it.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/context/aliaschecker.h"
#include "base/model/rvchat.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/createchatdialog.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QElapsedTimer>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::AliasChecker;
using crv::gui::CreateChatDialog;
using testsupport::LogRecorder;
namespace conv = tl::conversation;

namespace {

// Walks the group creation dialog through its steps, with the server's answers prepared as rules
// before the dialog opens. Most tests start from openDialog, which types a title and moves on to
// the link or the members step, while steps goes through the dialog by hand. The link tests follow
// a typed link from the field through the checker to its request, the accept button and the
// painted state line. The creation tests check that the dialog closes ahead of the answer and that
// the model gains the chat from it. The rules live in the shared rig, so cleanup removes them
// after every row.
const QList<qint64> kPeople = {501, 502, 503, 504};

// Builds the server's reply to a link check. Callers pass the link as the field holds it after
// filtering, for example "myteam1" and not the "my-team 1!" that was typed.
QByteArray aliasAnswer(const QString& alias, bool available)
{
    return nettest::serializedBytes(
        tl::alias::TL_checkAliasResponse(tl::core::TLstring(alias), tl::core::TLBool(available)));
}

// Builds the reply to a creation: a chat in which the own role is creator, with an empty
// participant list. The id chosen here is the one create later looks up in the model.
QByteArray createdAnswer(qint32 id, const QString& title)
{
    return nettest::serializedBytes(conv::TL_createChatResponse(
        DialogRig::chatRecord(id, title, QSharedPointer<tl::TL_roleCreator>::create()),
        tl::core::TLptrVector<tl::TLChatParticipant>()));
}

// What the server does with a link check. NoReply also stands for the expectation that no check is
// sent at all.
enum AliasReply { NoReply, Free, Taken, Fails };

}  // namespace

class TestCreateChatDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        const QStringList names = {"Anna", "Boris", "Carla", "Dmitri"};
        // Names and ids are paired by position, so both lists must keep the same length.
        for (int i = 0; i < kPeople.size(); ++i)
            QVERIFY(accounttest::addPerson(rig_, qint32(kPeople[i]), names[i]));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        // Both rules are taken back even when a row has failed, so a prepared answer does not
        // reach the next test.
        rig_.service.sessions->setRule(tl::alias::TLPCheckAlias::kTypeId, {});
        rig_.service.sessions->setRule(conv::TLPCreateChat::kTypeId, {});
        QVERIFY(rig_.clearOverlay());
    }

    // `alias` is what the field must hold after filtering and also what the request must carry.
    // `next` tells whether the accept button ends up active.
    void linkField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("next");

        // An empty link does not block the step; a public group can go on without one.
        QTest::newRow("untouched") << "" << int(NoReply) << "" << int(AliasChecker::Empty) << true;
        QTest::newRow("too short, nothing asked")
            << "abc" << int(NoReply) << "abc" << int(AliasChecker::TooShort) << false;
        QTest::newRow("free") << "team_2024" << int(Free) << "team_2024"
                              << int(AliasChecker::Available) << true;
        QTest::newRow("taken") << "taken" << int(Taken) << "taken" << int(AliasChecker::Occupied)
                               << false;
        // A failed check is not treated as an answer: the state stays at Checking and the step
        // remains blocked.
        QTest::newRow("check fails")
            << "broken" << int(Fails) << "broken" << int(AliasChecker::Checking) << false;
        // The hyphen, the blank and the exclamation mark are dropped, which leaves "myteam1". The
        // underscore in the row for a free link shows that this character is kept.
        QTest::newRow("other characters dropped")
            << "my-team 1!" << int(Free) << "myteam1" << int(AliasChecker::Available) << true;
        // Of 40 typed characters the first 32 are kept, and the link that is checked is the
        // shortened one.
        QTest::newRow("capped at the maximum")
            << QString(40, QLatin1Char('x')) << int(Free) << QString(32, QLatin1Char('x'))
            << int(AliasChecker::Available) << true;
    }
    void linkField()
    {
        QFETCH(QString, typed);
        QFETCH(int, reply);
        QFETCH(QString, alias);
        QFETCH(int, state);
        QFETCH(bool, next);
        // The capped row is written for this limit. Checking it first makes a changed
        // configuration fail here and not in a confusing text comparison.
        QCOMPARE(crv::config::runtimeConfig().maxAliasLength, 32);
        if (reply == Fails)
            rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                        nettest::serializedBytes(tl::TL_errorNotFound()), true);
        else if (reply != NoReply)
            rig_.answer(tl::alias::TLPCheckAlias::kTypeId, aliasAnswer(alias, reply == Free));
        // Cleared before the dialog opens, so the count further down covers every check the dialog
        // makes.
        rig_.service.sessions->clearRecords();

        CreateChatDialog* dialog = openDialog(QStringLiteral("Team"), true);
        QVERIFY(dialog);
        QCOMPARE(dialog->step(), int(CreateChatDialog::LinkStep));
        QCOMPARE(dialog->title(), QStringLiteral("Group Link"));
        QCOMPARE(dialog->linkInput()->prefix(),
                 QStringLiteral("https://%1/7/").arg(dialogtest::kLinkHost));

        // Started before the typing: the check waits from the last key,
        // which the test thread may be slow to come back from.
        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(dialog->linkInput(), typed);
        // Filtering and capping happen while typing, so no wait is needed. The prefix is not part
        // of the text.
        QCOMPARE(dialog->linkInput()->text(), alias);
        // Right after typing the button is off even in rows that end with it on, because the state
        // is not settled yet. The untouched row is left out, as its button is active from the
        // start.
        if (!typed.isEmpty())
            QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        if (reply == NoReply) {
            // These states are reached without the server, so there is no request to wait for.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), state, kWait);
        } else {
            const auto request = accounttest::waitDecoded<tl::alias::TLPCheckAlias>(rig_);
            QVERIFY(request);
            // The clock started before the first key, so the time measured is at least the
            // checker's delay. The 10 ms of slack allow for a timer that fires slightly early.
            QVERIFY(clock.elapsed() >= AliasChecker::kDebounceMs - 10);
            QCOMPARE(crv::base::fromTLstring(request->alias), alias);
            auto* type = request->aliasType ? request->aliasType->asAliasTypeChat() : nullptr;
            QVERIFY(type);
            // The chat does not exist yet, so the check carries 0 as its id.
            QCOMPARE(type->chatId.value, 0);
            // Matters most for the failing check: its state is Checking before the answer as well
            // as after it, so without this wait the comparison could pass before the error had
            // been handled.
            QVERIFY(rig_.waitAnswerTaken(tl::alias::TLPCheckAlias::kTypeId));
            QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), state, kWait);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), next, kWait);
        // Keys arrive one at a time, but the delay merges them: the nine characters of "team_2024"
        // lead to one request.
        QCOMPARE(rig_.count(tl::alias::TLPCheckAlias::kTypeId), reply == NoReply ? 0 : 1);

        // The state line under the field, in its colour, or nothing.
        const QString line = crv::gui::linkStateText(state);
        const QRect input = dialog->linkInput()->geometry();
        // A strip as wide as the field and 40 pixels high, right below it. QRect::bottom() is the
        // last row inside the rectangle, so a field at y 100 with height 30 ends at 129 and the
        // strip begins at 130.
        const QRect below(input.left(), input.bottom() + 1, input.width(), 40);
        const QColor green(0, 183, 0), red(192, 47, 29);
        // Waits because the text is painted after the state has changed. Red is then checked once,
        // for the two states that block the link.
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::showsColor(dialog, below, green),
                                  state == AliasChecker::Available, kWait);
        QCOMPARE(accounttest::showsColor(dialog, below, red),
                 state == AliasChecker::Occupied || state == AliasChecker::TooShort);
        // The text has to be empty in exactly the states that show no colour, which ties the
        // wording to what is painted.
        QCOMPARE(line.isEmpty(), state != AliasChecker::Available &&
                                     state != AliasChecker::Occupied &&
                                     state != AliasChecker::TooShort);
        // Makes a file name of the row's tag: "too short, nothing asked" becomes
        // "createchat_link_too_short_nothing_asked".
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), QStringLiteral("createchat_link_%1")
                                                      .arg(QTest::currentDataTag())
                                                      .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                      .remove(QLatin1Char(','))));
    }

    void stateTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("available") << int(AliasChecker::Available) << "Available";
        QTest::newRow("occupied") << int(AliasChecker::Occupied) << "Occupied";
        QTest::newRow("too short") << int(AliasChecker::TooShort) << "Too short";
        QTest::newRow("checking") << int(AliasChecker::Checking) << "";
        QTest::newRow("empty") << int(AliasChecker::Empty) << "";
        // The rows of linkField do not reach this state, so its text is checked here alone.
        QTest::newRow("unchanged") << int(AliasChecker::Unchanged) << "";
    }
    void stateTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QCOMPARE(crv::gui::linkStateText(state), text);
    }

    void steps()
    {
        // With an empty title the helper returns at the first step, before anything is typed.
        CreateChatDialog* dialog = openDialog(QString(), false);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Create Group"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // Blanks count as a title.
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("   "));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("createchat_title")));
        // Without "Public Group" the link step is skipped.
        QVERIFY(rig_.clickBox(true));
        // The public box was never clicked, so the step goes from the title straight to the
        // members.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(CreateChatDialog::MembersStep), kWait);
        QCOMPARE(dialog->title(), QStringLiteral("Group Members"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        QCOMPARE(dialog->membersLabel()->text(), QStringLiteral("ADD MEMBERS"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // Enter does nothing while no one is picked.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        // The same dialog must still be current, since Return is tied to the inactive button.
        QCOMPARE(rig_.current<CreateChatDialog>(), dialog);
        for (qint64 id : {501, 502, 503})
            QVERIFY(accounttest::clickRow(dialog->usersList(), id));
        QCOMPARE(dialog->usersList()->selection(), (QSet<qint64>{501, 502, 503}));
        QCOMPARE(dialog->membersLabel()->text(), QStringLiteral("ADD MEMBERS (3)"));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("createchat_members")));
        // A second click takes the person out again, and the number in the label follows the
        // selection down from 3 to 2.
        QVERIFY(accounttest::clickRow(dialog->usersList(), 502));
        QCOMPARE(dialog->membersLabel()->text(), QStringLiteral("ADD MEMBERS (2)"));
        // Escape closes in any step without a request.
        QPointer<CreateChatDialog> guard(dialog);
        // Cleared while people are still picked, so the count after Escape shows that closing
        // discards them.
        rig_.service.sessions->clearRecords();
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(rig_.count(conv::TLPCreateChat::kTypeId), 0);
    }

    // Each row has a chat id of its own. The model is shared between rows, and a repeated id would
    // already be there when create checks that the chat has not arrived yet.
    void create_data()
    {
        QTest::addColumn<bool>("publicGroup");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<qint32>("chatId");

        QTest::newRow("private") << false << "Crew"
                                 << "" << 601;
        // The two blanks must reach the server as typed, without trimming.
        QTest::newRow("private, blank title") << false << "  "
                                              << "" << 602;
        QTest::newRow("public with a link") << true << "Open crew"
                                            << "open_crew" << 603;
        QTest::newRow("public, empty link") << true << "Open"
                                            << "" << 604;
    }
    void create()
    {
        QFETCH(bool, publicGroup);
        QFETCH(QString, title);
        QFETCH(QString, alias);
        QFETCH(qint32, chatId);
        // Prepared for all rows, but private ones skip the link step and do not use it.
        rig_.answer(tl::alias::TLPCheckAlias::kTypeId, aliasAnswer(alias, true));
        rig_.service.sessions->setRule(
            conv::TLPCreateChat::kTypeId,
            {testserver::Reply::Answer, createdAnswer(chatId, title), 1000});
        rig_.service.sessions->clearRecords();
        LogRecorder log;

        CreateChatDialog* dialog = openDialog(title, publicGroup);
        QVERIFY(dialog);
        // The helper stops at the link step for a public group. A private one is already at the
        // members step.
        if (publicGroup) {
            QTest::keyClicks(dialog->linkInput(), alias);
            // Waits just when a link was typed: with an empty one the checker does not become
            // Available, and the wait would time out.
            if (!alias.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), int(AliasChecker::Available),
                                          kWait);
            QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
            QVERIFY(rig_.clickBox(true));
            QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(CreateChatDialog::MembersStep), kWait);
        }
        // 502 is left unpicked, so a request that sent the whole list would fail the comparison
        // below.
        for (qint64 id : {501, 503, 504})
            QVERIFY(accounttest::clickRow(dialog->usersList(), id));
        QPointer<CreateChatDialog> guard(dialog);
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        // Closed at once, before the answer.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The chat enters the model with the server's answer. Its absence here shows that the
        // dialog closed without waiting for it.
        QVERIFY(!rig_.model()->chat(chatId));

        const auto request = accounttest::waitDecoded<conv::TLPCreateChat>(rig_);
        QVERIFY(request && request->chat);
        if (publicGroup) {
            // Public and private groups are different types on the wire. The cast gives null for
            // the wrong one, which fails the test before any field is read.
            conv::TL_inputChatPublic* chat = request->chat->asInputChatPublic();
            QVERIFY(chat);
            QCOMPARE(accounttest::inputUserIds(chat->users), (QSet<qint64>{501, 503, 504}));
            QCOMPARE(crv::base::fromTLstring(chat->title), title);
            // The link goes out bare, without the prefix shown in the field.
            QCOMPARE(crv::base::fromTLstring(chat->alias), alias);
        } else {
            conv::TL_inputChatPrivate* chat = request->chat->asInputChatPrivate();
            QVERIFY(chat);
            QCOMPARE(accounttest::inputUserIds(chat->users), (QSet<qint64>{501, 503, 504}));
            QCOMPARE(crv::base::fromTLstring(chat->title), title);
            // A private group is created with democracy on, although the dialog was given no
            // choice about it here.
            QVERIFY(chat->democracy.value);
        }
        // The wait ends when the prepared answer has been turned into a chat under the id of this
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->chat(chatId), kWait);
        QCOMPARE(rig_.count(conv::TLPCreateChat::kTypeId), 1);
        QCOMPARE(log.count(QStringLiteral("TLPCreateChat Error::")), 0);
    }

    // A refused creation is only logged by the request API; nothing is shown.
    void createFails()
    {
        rig_.answer(conv::TLPCreateChat::kTypeId, nettest::serializedBytes(tl::TL_errorNotFound()),
                    true);
        rig_.service.sessions->clearRecords();
        LogRecorder log;
        CreateChatDialog* dialog = openDialog(QStringLiteral("Refused"), false);
        QVERIFY(dialog);
        // At least one person has to be picked, or the accept button would stay inactive and no
        // creation would be sent.
        QVERIFY(accounttest::clickRow(dialog->usersList(), 502));
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(conv::TLPCreateChat::kTypeId).isEmpty());
        // The whole list is compared, so a second logged error would fail as well.
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::apiErrors(log),
                                  QStringList{QStringLiteral("TLPCreateChat Error::NotFound")},
                                  kWait);
        QVERIFY(rig_.waitAnswerTaken(conv::TLPCreateChat::kTypeId));
        // Checked after the answer has been taken. Earlier, an empty overlay would show no more
        // than that the dialog had closed.
        QVERIFY(!rig_.currentHolder());
    }

private:
    // Opens the dialog through the facade; with a title, types it and goes
    // on to the link step (public) or the members step.
    CreateChatDialog* openDialog(const QString& title, bool publicGroup)
    {
        rig_.facade()->showCreateChatDialog();
        CreateChatDialog* dialog = rig_.waitFor<CreateChatDialog>();
        // Returns the dialog at its first step, or null when it did not appear. Every failure in
        // this helper comes back as null, since QVERIFY cannot be used in a function that returns
        // a value.
        if (!dialog || title.isEmpty())
            return dialog;
        QTest::keyClicks(dialog->titleInput(), title);
        if (publicGroup)
            QTest::mouseClick(dialog->publicBox(), Qt::LeftButton);
        // Relies on the box starting unchecked: a click on a checked one would clear it, and the
        // comparison would catch that. The dialog is not moved on while the box is wrong.
        if (dialog->publicBox()->isChecked() != publicGroup || !rig_.clickBox(true))
            return nullptr;
        const int step = publicGroup ? CreateChatDialog::LinkStep : CreateChatDialog::MembersStep;
        // Runs the event loop until the step has changed, then lets the box settle, so callers can
        // click in the new step right away.
        if (!QTest::qWaitFor([&] { return dialog->step() == step; }, kWait) || !rig_.settleBox())
            return nullptr;
        return dialog;
    }

    // One rig serves all tests of the class, because Qt Test runs them on a single object. The
    // people added in initTestCase and the chats made by earlier rows therefore stay in the model.
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCreateChatDialog>(argc, argv);
}

#include "tst_createchatdialog.moc"
