// The active sessions, last-seen privacy and blocked users dialogs on the
// real overlay against the loopback server: what each asks and sends, how
// the server's answers and pushed updates show, and what failures leave.

#include "tests/gui/accountdialogs/ownaccountrig.h"

#include "app/core/authkey.h"
#include "base/api/apiwrapper.h"
#include "config/globalconfig.h"
#include "gui/accountdialogs/activesessionsdialog.h"
#include "gui/accountdialogs/privacydialogs.h"
#include "gui/lists/actiondelegate.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/mainwindow.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QPointer>

using accounttest::DialogRig;
using accounttest::kOrganization;
using accounttest::kWait;
using crv::gui::ActiveSessionsDialog;
using crv::gui::BlockedUsersDialog;
using crv::gui::MainScreen;
using crv::gui::UserStatusPrivacyDialog;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace auth = tl::auth;

namespace {

// The foreign sessions are recognised by these ids alone. They have to differ from each other and
// from ownKeyId(), because rowOfKey() stops at the first match and the expected lists name the
// rows by key.
constexpr quint64 kOlderKey = 0x1111;
constexpr quint64 kNewerKey = 0x2222;

// Yields 0 while the configuration holds no key. initTestCase() rejects that case after the rig
// has started, so the answers built later carry the id of the key the client really signed in
// with.
quint64 ownKeyId()
{
    const crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
    return record.key ? record.key->keyId() : 0;
}

// Builds one entry of the server's answer. The second text is derived from the first, so "Phone"
// comes with "Phone device", and `time` is what sets the older and the newer session apart.
QSharedPointer<auth::TLAuthSession> session(quint64 key, const QString& app, qint32 time)
{
    return QSharedPointer<auth::TL_authSession>::create(TLlong(key), TLstring(app),
                                                        TLstring(app + QStringLiteral(" device")),
                                                        TLint(time), TLstring("Oslo"));
}

// The server's list: any of the own session, an older and a newer one.
QByteArray sessionsAnswer(bool own, bool older, bool newer)
{
    // The entries go in by ascending time with the own one in the middle: 1600000000, 1650000000,
    // 1700000000. sessionsShown() expects the newer key before the older one, so a dialog that
    // merely kept the order of the answer would fail there.
    auth::TL_activeSessions answer;
    if (older)
        answer.sessions.append(session(kOlderKey, QStringLiteral("Phone"), 1600000000));
    if (own)
        answer.sessions.append(session(ownKeyId(), QStringLiteral("Desktop"), 1650000000));
    if (newer)
        answer.sessions.append(session(kNewerKey, QStringLiteral("Tablet"), 1700000000));
    return nettest::serializedBytes(answer);
}

// The key ids the list shows, in its order.
QList<quint64> listedKeys(ActiveSessionsDialog* dialog)
{
    QList<quint64> keys;
    QAbstractItemModel* model = dialog->list()->model();
    // The null check sits in the loop condition, so a list without a model gives an empty result
    // instead of a crash. Role 256 is Qt::UserRole, under which the rows carry their key id.
    for (int row = 0; model && row < model->rowCount(); ++row)
        keys.append(model->index(row, 0).data(256).value<quint64>());
    return keys;
}

// Gives an invalid index when no row has the key. The callers therefore wait until two rows are
// listed before they ask for one.
QModelIndex rowOfKey(ActiveSessionsDialog* dialog, quint64 key)
{
    QAbstractItemModel* model = dialog->list()->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(256).value<quint64>() == key)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// The profile view: remembers the peer it was given.
class ProfileView : public crv::gui::AbstractView {
public:
    explicit ProfileView(MainScreen* screen) : AbstractView(screen) {}
    // Has to equal the id that initTestCase() registers the view maker under.
    int viewId() override { return 3; }
    void setPeer(crv::base::RVPeerData* peer) override { shown = peer ? peer->id() : 0; }

    // Static because the main screen creates the view through the maker and the test holds no
    // pointer to it. The value outlives the view, so a test sets it to 0 before the click it wants
    // to observe; a null peer also leaves 0.
    static inline qint64 shown = 0;
};

// The person record is made without the blocked flag, so the flag is set afterwards on the user
// inside it. asUser() is checked because the record is held by its base type.
QSharedPointer<tl::users::TLBlockedUser> blockedEntry(qint32 id, const QString& name)
{
    auto record = accounttest::personRecord(id, name, QStringLiteral("Tester"), false, false);
    if (tl::TL_user* user = record->asUser())
        user->blocked_ = tl::core::TLBool(true);
    return QSharedPointer<tl::users::TL_blockedUser>::create(record, TLint(1600000000));
}

// For checks where the order of the rows does not matter; a test that cares about order or
// duplicates compares shownIds() itself.
QSet<qint64> shownSet(crv::gui::UsersList* list)
{
    const QList<qint64> ids = accounttest::shownIds(list);
    return QSet<qint64>(ids.begin(), ids.end());
}

}  // namespace

// The slots share one signed-in rig, so pushed state such as the privacy setting lives on from one
// test to the next. Tests that depend on a starting value push it themselves, and request counts
// are mostly compared with a number taken beforehand.
class TestSecurityDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The maker is registered for the whole process, not for one screen, which is why
        // cleanupTestCase() takes it out again. With it in place, opening a profile creates the
        // recording view and not the real one.
        MainScreen::setViewMaker(3, [](MainScreen* screen) { return new ProfileView(screen); });
        QString reason;
        // A failure here makes Qt Test skip the test functions, so they can rely on a running rig.
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(ownKeyId() != 0);
    }
    void cleanupTestCase()
    {
        // The rig goes down first, so no main screen is left that could ask for view 3 once its
        // maker is gone.
        rig_.stop();
        MainScreen::setViewMaker(3, {});
    }
    void cleanup()
    {
        // Dialogs are removed before the scripted answers are reset. The list has to name the
        // methods whose answers the tests replace; one that is left out would keep its scripted
        // answer in the following tests.
        QVERIFY(rig_.clearOverlay());
        for (quint32 method :
             {auth::TLPGetActiveSessions::kTypeId, auth::TLPTerminateSession::kTypeId,
              auth::TLPResetAuthorizations::kTypeId, tl::users::TLPGetBlocked::kTypeId,
              tl::users::TLPUpdateUserStatusPrivacy::kTypeId})
            rig_.answer(method, QByteArray());
    }

    void sessionsShown_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("others");
        QTest::newRow("own and two others") << true << true;
        QTest::newRow("no other sessions") << true << false;
        QTest::newRow("no own entry") << false << true;
    }
    void sessionsShown()
    {
        QFETCH(bool, own);
        QFETCH(bool, others);
        // `others` stands for both foreign sessions, so the list is expected to hold either two
        // rows or none.
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(own, others, others));
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Active Sessions"));
        QCOMPARE(dialog->name(), QStringLiteral("dlg_active_sessions"));
        // Waiting for the load to end matters most for the rows that expect something to be
        // absent: before the answer is in, a missing own session or a hidden list would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->hasPendingRequests(), kWait);
        QCOMPARE(!dialog->currentSession().isNull(), own);
        QCOMPARE(!dialog->list()->isHidden(), others);
        QCOMPARE(!dialog->terminateAllButton()->isHidden(), others);
        if (others)
            QCOMPARE(listedKeys(dialog), (QList<quint64>{kNewerKey, kOlderKey}));
        // The top row: the own session with its accent text, or the grey
        // "Loading...".
        const QRect top(0, 0, dialog->width(), crv::gui::style.sessionList.rowHeight);
        // The text is painted, so the check looks for its colour within the top strip, which is
        // one list row high. Without an own entry the strip keeps the grey it has while loading,
        // even though the load is over.
        QVERIFY(accounttest::showsColor(
            dialog, top, own ? crv::gui::style.accent->color : QColor(153, 153, 153, 255)));
        // The flags become digits in the picture's name: own and others give "sessions_11", own
        // alone "sessions_10", others alone "sessions_01".
        QVERIFY(DialogRig::save(
            rig_.currentHolder(),
            QStringLiteral("sessions_") + QString::number(own) + QString::number(others)));
        // A second copy is refused while one is shown.
        rig_.facade()->showActiveSessionsDialog();
        QCOMPARE(rig_.current<ActiveSessionsDialog>(), dialog);
    }

    // In a window at its minimum width the card is narrower than the
    // dialog's own width: the own session's accent text stays on it.
    void currentSessionInNarrowWindow()
    {
        crv::gui::MainWindow* window = rig_.window();
        QVERIFY(window);
        const QSize before = window->size();
        window->resize(crv::gui::style.mainWindow.minWidth, before.height());
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), crv::gui::style.mainWindow.minWidth, kWait);
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, false));
        ActiveSessionsDialog* dialog = openSessions();
        // From here on the outcome is collected in flags. A failing QVERIFY returns from the
        // function at once, which would leave the shared window narrow for the tests that follow,
        // so the checks wait until the old size is set again.
        bool loaded = false;
        bool narrowed = false;
        bool accent = false;
        if (dialog) {
            loaded =
                QTest::qWaitFor([dialog] { return !dialog->currentSession().isNull(); }, kWait);
            // Guards the premise of the test: at full width the accent colour would be found as
            // well, and the check would say nothing about a narrow card.
            narrowed = dialog->width() < dialog->contentWidth();
            const QRect top(0, 0, dialog->width(), crv::gui::style.sessionList.rowHeight);
            accent = accounttest::showsColor(dialog, top, crv::gui::style.accent->color);
        }
        window->resize(before);
        QVERIFY(dialog);
        QVERIFY(loaded);
        QVERIFY2(narrowed, "the card is not narrowed");
        QVERIFY2(accent, "no \"current session\" on the card");
    }

    void terminateOne()
    {
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog).size(), 2, kWait);
        // Taken after the first load has filled the list, so that one more request can be told to
        // be the reload caused by the termination.
        const int loads = sessionRequests(auth::TLPGetActiveSessions::kTypeId);
        // The row's "Terminate" action.
        auto* delegate =
            qobject_cast<crv::gui::AbstractActionDelegate*>(dialog->list()->itemDelegate());
        QVERIFY(delegate);
        // The action is part of the row's painting and has no widget to click, so the delegate's
        // signal is emitted directly with the row's index.
        emit delegate->actionClicked(rowOfKey(dialog, kOlderKey));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Do you want to terminate this session?"), kWait);
        // The reload follows the termination without further input, so the shortened answer has to
        // be in place before the confirmation is clicked.
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, false, true));
        QVERIFY(rig_.clickBox(true));
        const auto request = arrived<auth::TLPTerminateSession>(1);
        QVERIFY(request);
        QCOMPARE(quint64(request->authKeyId.value), kOlderKey);
        QTRY_COMPARE_WITH_TIMEOUT(sessionRequests(auth::TLPGetActiveSessions::kTypeId), loads + 1,
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog), QList<quint64>{kNewerKey}, kWait);
    }

    void terminateAll()
    {
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog).size(), 2, kWait);
        // Holding the reply keeps the request in flight for as long as the test needs to look at
        // the button; with an immediate answer the inactive state could pass unseen.
        rig_.service.sessions->setRule(auth::TLPResetAuthorizations::kTypeId,
                                       {testserver::Reply::Hold});
        // Scripted while the reset is not yet sent, because the list is loaded again once the held
        // reply is released.
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, false, false));
        QTest::mouseClick(dialog->terminateAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Are you sure you want to terminate all other sessions?"), kWait);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->heldCount(), 1, kWait);
        QVERIFY(!(dialog->terminateAllButton()->state() & crv::gui::AbstractButton::Active));
        rig_.service.sessions->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(listedKeys(dialog).isEmpty(), kWait);
        QVERIFY(dialog->list()->isHidden());
        QVERIFY(dialog->terminateAllButton()->isHidden());
        // The button is hidden by now but has to be active again, otherwise it would come back
        // unusable when a later load brings other sessions.
        QVERIFY(dialog->terminateAllButton()->state() & crv::gui::AbstractButton::Active);
        QVERIFY(dialog->currentSession());
    }

    void justLoggedIn_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("code");
        // The numbers are the client's error codes. They choose the error the server sends and,
        // through codeName(), the text expected in the log.
        QTest::newRow("terminate, key probation") << false << 20;
        QTest::newRow("terminate, password probation") << false << 52;
        QTest::newRow("all, key probation") << true << 20;
        QTest::newRow("all, password probation") << true << 52;
    }
    void justLoggedIn()
    {
        QFETCH(bool, all);
        QFETCH(int, code);
        // Code 20 selects the key error and any other value the password error, so a row with a
        // third code would need a branch of its own.
        const QByteArray error =
            code == 20 ? nettest::serializedBytes(tl::TL_errorBadRequestAuthkeyProbationPeriod())
                       : nettest::serializedBytes(tl::TL_errorBadRequestPasswordProbationPeriod());
        const quint32 method =
            all ? auth::TLPResetAuthorizations::kTypeId : auth::TLPTerminateSession::kTypeId;
        rig_.answer(method, error, true);
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog).size(), 2, kWait);
        testsupport::LogRecorder log;
        const QString text =
            all ? QStringLiteral(
                      "Unable to terminate all sessions, because you just logged in. "
                      "Please repeat later.")
                : QStringLiteral(
                      "Unable to terminate session, because you just logged in. "
                      "Please repeat later.");
        const QString name = all ? QStringLiteral("dlg_unable_terminate_all_session")
                                 : QStringLiteral("dlg_unable_terminate_session");
        // Twice: the second box is refused while the first is shown.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Counted anew in each round, so the second round waits for its own request and is not
            // satisfied by that of the first.
            const int before = sessionRequests(method);
            if (all)
                dialog->onTerminateAllClicked();
            else
                dialog->askTerminateSession(rowOfKey(dialog, kNewerKey));
            // In the second round the refusal from the first is still open. Comparing the text
            // makes sure that the box about to be accepted is the new confirmation and not that
            // old refusal.
            QTRY_VERIFY_WITH_TIMEOUT(rig_.currentBox() && rig_.currentText() != text, kWait);
            QVERIFY(rig_.clickBox(true));
            QTRY_COMPARE_WITH_TIMEOUT(sessionRequests(method), before + 1, kWait);
            // In the second round this is the first refusal coming back to the front after the
            // confirmation has closed, as a box with the same name is not shown twice.
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), text, kWait);
            QCOMPARE(rig_.currentBox()->name(), name);
            QVERIFY(dialog->terminateAllButton()->state() & crv::gui::AbstractButton::Active);
        }
        const QString line = (all ? QStringLiteral("TLPResetAuthorizations ")
                                  : QStringLiteral("TLPTerminateSession ")) +
                             crv::Error::codeName(code);
        QVERIFY(accounttest::hasPlainError(log, line));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("sessions_just_logged_in")));
        // One dismissal has to lead straight back to the dialog. A second refusal stacked on the
        // first would still be in front here and fail the next check.
        QVERIFY(rig_.dismissBox());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ActiveSessionsDialog>(), dialog, kWait);
    }

    void otherFailuresOnlyLogged()
    {
        rig_.answer(auth::TLPGetActiveSessions::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        testsupport::LogRecorder log;
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(
            accounttest::hasPlainError(log, QStringLiteral("TLPGetActiveSessions Error::NotFound")),
            kWait);
        QVERIFY(dialog->list()->isHidden());
        QVERIFY(!dialog->currentSession());
        // A failed load leaves the top row as it was while loading: no own session, the grey text
        // and a hidden list.
        QVERIFY(accounttest::showsColor(
            dialog, QRect(0, 0, dialog->width(), crv::gui::style.sessionList.rowHeight),
            QColor(153, 153, 153, 255)));

        // A refused termination is logged and shows nothing.
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        // Loads again in the same dialog, which also shows that the failure before did not block
        // further loads.
        dialog->load();
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog).size(), 2, kWait);
        rig_.answer(auth::TLPTerminateSession::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        dialog->askTerminateSession(rowOfKey(dialog, kNewerKey));
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentBox(), kWait);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            accounttest::hasPlainError(log, QStringLiteral("TLPTerminateSession Error::NotFound")),
            kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ActiveSessionsDialog>(), dialog, kWait);
    }

    void confirmationWhileLoading()
    {
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        ActiveSessionsDialog* dialog = openSessions();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(listedKeys(dialog).size(), 2, kWait);
        // Both counts are taken before the held load, so the checks at the end cover everything
        // that happens from here on.
        const int terminations = sessionRequests(auth::TLPTerminateSession::kTypeId);
        const int loads = sessionRequests(auth::TLPGetActiveSessions::kTypeId);
        rig_.service.sessions->setRule(auth::TLPGetActiveSessions::kTypeId,
                                       {testserver::Reply::Hold, sessionsAnswer(true, true, true)});
        dialog->load();
        // The confirmation must be given while the load is under way, so the test goes on only
        // when the server holds the request.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->heldCount(), 1, kWait);
        dialog->askTerminateSession(rowOfKey(dialog, kNewerKey));
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentBox(), kWait);
        QVERIFY(rig_.clickBox(true));
        // The confirmation closes as usual, but it has no effect because the list it refers to is
        // just being replaced.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ActiveSessionsDialog>(), dialog, kWait);
        rig_.service.sessions->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->hasPendingRequests(), kWait);
        // One more load after it: a termination sent before would be there.
        rig_.answer(auth::TLPGetActiveSessions::kTypeId, sessionsAnswer(true, true, true));
        dialog->load();
        // Two more than at the start: the held load and the one just made. Seeing the later
        // request arrive gives meaning to the unchanged number of terminations checked next.
        QTRY_COMPARE_WITH_TIMEOUT(sessionRequests(auth::TLPGetActiveSessions::kTypeId), loads + 2,
                                  kWait);
        QCOMPARE(sessionRequests(auth::TLPTerminateSession::kTypeId), terminations);
    }

    void privacyShowsAndFollows()
    {
        pushPrivacy(QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create());
        // The model and the dialog's buttons use the same numbers: 0 for everybody, 1 for contacts
        // and 2 for nobody. Waiting for the model first means the dialog opens on the pushed
        // value.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.model()->statusPrivacy(), 2, kWait);
        rig_.facade()->showUserStatusPrivacyDialog();
        auto* dialog = rig_.waitFor<UserStatusPrivacyDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Last Seen Privacy"));
        QCOMPARE(dialog->checkedId(), 2);
        QVERIFY(dialog->button(2)->isChecked());
        QCOMPARE(dialog->button(2)->text(), QStringLiteral("Nobody"));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("privacy")));
        const int before = rig_.count(tl::users::TLPUpdateUserStatusPrivacy::kTypeId);
        pushPrivacy(QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->checkedId(), 0, kWait);
        // A selection changed by the server must not be sent back to it. The barrier comes before
        // the count, so that a request wrongly sent by the dialog would have had time to arrive.
        QVERIFY(accounttest::requestBarrier(rig_));
        QCOMPARE(rig_.count(tl::users::TLPUpdateUserStatusPrivacy::kTypeId), before);
    }

    void privacySave()
    {
        pushPrivacy(QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.model()->statusPrivacy(), 0, kWait);
        rig_.facade()->showUserStatusPrivacyDialog();
        auto* dialog = rig_.waitFor<UserStatusPrivacyDialog>();
        QVERIFY(dialog);
        // The dialog is deleted when it closes. The guard turns null then, whereas the plain
        // pointer would dangle.
        QPointer<UserStatusPrivacyDialog> guard(dialog);
        const int before = rig_.count(tl::users::TLPUpdateUserStatusPrivacy::kTypeId);
        QTest::mouseClick(dialog->button(1), Qt::LeftButton);
        QCOMPARE(dialog->checkedId(), 1);
        QVERIFY(rig_.clickBox(true));
        const auto request =
            accounttest::waitDecoded<tl::users::TLPUpdateUserStatusPrivacy>(rig_, before + 1);
        QVERIFY(request);
        // Button 1 has to arrive as the contacts variant; the cast gives null for the other two,
        // and a request without a value is caught by the same check.
        tl::TL_userStatusPrivacyForContacts* privacy =
            request->statusPrivacy ? request->statusPrivacy->asUserStatusPrivacyForContacts()
                                   : nullptr;
        QVERIFY(privacy);
        QVERIFY(privacy->except.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The model waits for the server's update.
        QCOMPARE(rig_.model()->statusPrivacy(), 0);
    }

    void privacyError()
    {
        rig_.answer(tl::users::TLPUpdateUserStatusPrivacy::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        testsupport::LogRecorder log;
        rig_.facade()->showUserStatusPrivacyDialog();
        auto* dialog = rig_.waitFor<UserStatusPrivacyDialog>();
        QVERIFY(dialog);
        const int before = rig_.count(tl::users::TLPUpdateUserStatusPrivacy::kTypeId);
        QTest::mouseClick(dialog->button(2), Qt::LeftButton);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
        // The box has no name, unlike the refusals for sessions, which carry one.
        QVERIFY(rig_.currentBox()->name().isEmpty());
        QVERIFY(accounttest::hasPlainError(
            log, QStringLiteral("TLPUpdateUserStatusPrivacy Error::NotFound")));
        QVERIFY(rig_.dismissBox());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<UserStatusPrivacyDialog>(), dialog, kWait);
        // The choice that could not be saved stays selected, so the user can try again without
        // picking it anew.
        QCOMPARE(dialog->checkedId(), 2);
        QVERIFY(rig_.settleBox());
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        // Usable: Save sends again.
        rig_.answer(tl::users::TLPUpdateUserStatusPrivacy::kTypeId, QByteArray());
        QPointer<UserStatusPrivacyDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        // Two more than before: the refused request and the repeated one. The dialog closes after
        // the second, which was not refused.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(tl::users::TLPUpdateUserStatusPrivacy::kTypeId),
                                  before + 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

    void blockedUsers()
    {
        auto answer = QSharedPointer<tl::users::TL_blocked>::create();
        // The names differ in the case of their first letter, and "Boris" and "bogdan" share just
        // the first two letters. So "bo" fits both and "bor" fits 601 alone.
        answer->users.append(blockedEntry(601, QStringLiteral("Boris")));
        answer->users.append(blockedEntry(602, QStringLiteral("bogdan")));
        answer->users.append(blockedEntry(603, QStringLiteral("Carla")));
        rig_.answer(tl::users::TLPGetBlocked::kTypeId, nettest::serializedBytes(*answer));
        const int before = rig_.count(tl::users::TLPGetBlocked::kTypeId);
        rig_.facade()->showBlockedUsersDialog();
        auto* dialog = rig_.waitFor<BlockedUsersDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Blocked Users"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QVERIFY(!rig_.waitForRequest(tl::users::TLPGetBlocked::kTypeId, before + 1).isEmpty());
        crv::gui::UsersList* list = dialog->list();
        QTRY_COMPARE_WITH_TIMEOUT(shownSet(list), (QSet<qint64>{601, 602, 603}), kWait);
        // Fewer than five rows: sized for four plus the search field.
        QCOMPARE(dialog->contentHeight(), list->heightForRows(4));
        QVERIFY(list->searchField()->isVisible());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("blocked_users")));

        // Unblocked elsewhere: the row leaves without a reload.
        rig_.updates->appendUser(
            kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateUserBlocked>::create(
                TLint(kOrganization), TLint(603), tl::core::TLBool(false), TLint(0)));
        QTRY_COMPARE_WITH_TIMEOUT(shownSet(list), (QSet<qint64>{601, 602}), kWait);
        // Still the single request made on opening, so the row was removed on account of the
        // pushed update.
        QCOMPARE(rig_.count(tl::users::TLPGetBlocked::kTypeId), before + 1);

        // The search ignores case.
        QTest::keyClicks(list->searchField()->input(), QStringLiteral("BO"));
        QTRY_COMPARE_WITH_TIMEOUT(shownSet(list), (QSet<qint64>{601, 602}), kWait);
        list->searchField()->input()->clear();
        QTest::keyClicks(list->searchField()->input(), QStringLiteral("bor"));
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::shownIds(list), QList<qint64>{601}, kWait);

        // A row opens the profile and closes the dialog.
        ProfileView::shown = 0;
        // Needed because the click on the row deletes the dialog; the list pointer must not be
        // used after it either.
        QPointer<BlockedUsersDialog> guard(dialog);
        QVERIFY(accounttest::clickRow(list, 601));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(ProfileView::shown, 601);
    }

    void blockedUsersError()
    {
        rig_.answer(tl::users::TLPGetBlocked::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        testsupport::LogRecorder log;
        rig_.facade()->showBlockedUsersDialog();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
        QVERIFY(accounttest::hasPlainError(log, QStringLiteral("TLPGetBlocked Error::NotFound")));
        QVERIFY(rig_.dismissBox());
        // The dialog stays open under the error box and comes to the front once that is dismissed;
        // no second box may follow.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.current<BlockedUsersDialog>(), kWait);
        QVERIFY(!rig_.currentBox());
    }

private:
    // Callers have to check the result, because the dialog may fail to appear within the waiting
    // time.
    ActiveSessionsDialog* openSessions()
    {
        rig_.facade()->showActiveSessionsDialog();
        return rig_.waitFor<ActiveSessionsDialog>();
    }
    int sessionRequests(quint32 method) const { return accounttest::arrivals(rig_, method); }
    template <class Request>
    QSharedPointer<Request> arrived(int n)
    {
        return accounttest::arrivedRequest<Request>(rig_, n);
    }
    // Plays a change made on another device: the server pushes it as an update, with no request
    // from this client before it.
    void pushPrivacy(const QSharedPointer<tl::TLUserStatusPrivacy>& privacy)
    {
        rig_.updates->appendUser(
            kOrganization, QSharedPointer<tl::updates::TL_userUpdateStatusPrivacyChanged>::create(
                               TLint(kOrganization), privacy, TLint(0)));
    }
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestSecurityDialogs>(argc, argv);
}

#include "tst_securitydialogs.moc"
