// The notification settings dialog over both settings sets, the notifier
// following the account-wide mutes, and the account upgrade dialog, on the
// real overlay against the loopback server and its update streams.

#include "tests/gui/accountdialogs/ownaccountrig.h"

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/history/desktopnotifier.h"
#include "config/appsettings.h"
#include "gui/accountdialogs/accountupgradedialog.h"
#include "gui/accountdialogs/notificationsdialog.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/account/account.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QPointer>

using accounttest::DialogRig;
using accounttest::kOrganization;
using accounttest::kWait;
using crv::gui::AccountUpgradeDialog;
using crv::gui::NotificationsSettingsDialog;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
namespace account = tl::account;

namespace {

// The largest qint32 serves as the mute time of a kind that is switched off for good. stateOf()
// and muteUntilOf() turn it into the disabled state and back.
constexpr qint32 kDisabled = 2147483647;
// The same id is used for the known person, for the author of incoming messages and for the
// conversation in which they are looked up.
constexpr qint32 kSender = 5;

// Turns a mute time into the state the server would send: 0 is enabled, kDisabled is disabled,
// anything else is muted until that time. A time in the past also gives the muted state, which is
// how the "muted until before" rows get an expired mute.
QSharedPointer<tl::TLNotifySettingState> stateOf(qint32 muteUntil, bool previews)
{
    if (muteUntil == 0)
        return QSharedPointer<tl::TL_notifySettingStateEnabled>::create(TLBool(previews));
    if (muteUntil == kDisabled)
        return QSharedPointer<tl::TL_notifySettingStateDisabled>::create(TLBool(previews));
    return QSharedPointer<tl::TL_notifySettingStateMuted>::create(TLint(muteUntil),
                                                                  TLBool(previews));
}

// mute-until of a sent state: 0, 2147483647 or the time; -1 for none.
qint32 muteUntilOf(const QSharedPointer<tl::TLNotifySettingState>& state)
{
    // The value -1 stands apart from 0, from kDisabled and from the mute times used here, so a
    // missing state cannot pass as an expected one.
    if (!state)
        return -1;
    if (state->asNotifySettingStateEnabled())
        return 0;
    if (state->asNotifySettingStateDisabled())
        return kDisabled;
    tl::TL_notifySettingStateMuted* muted = state->asNotifySettingStateMuted();
    return muted ? muted->muteUntil.value : -1;
}

// Looks the account up at each call and returns null when there is no manager, no account or no
// persistent account. Callers that go on to change the account keep the result in a local pointer.
crv::base::PersistentAccount* persistentAccount()
{
    crv::base::AccountManager* accounts = crv::base::AccountManager::instance();
    crv::base::Account* account = accounts ? accounts->account() : nullptr;
    return account ? account->asPersistent() : nullptr;
}

qint32 now()
{
    // Mute times are absolute and are built from the server's time, so that they do not depend on
    // the clock of the machine running the test.
    return crv::appClock()->serverTime();
}

}  // namespace

// The cases work on two separate sets of settings, picked by accountWide: that of the account and
// that of the organisation's user. State comes in through the update streams, and a click in the
// dialog goes out as a request. The loopback server does not turn the request into an update by
// itself, so each test pushes the update that a real server would send.
class TestNotificationsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // settings() dereferences the account without a check, so its presence is settled here
        // once for all cases.
        QVERIFY(persistentAccount());
        // The sender of the incoming messages.
        QVERIFY(accounttest::addPerson(rig_, kSender, QStringLiteral("Host")));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        // toggle() may have left an error as the answer to these methods; an empty one replaces it
        // before the next row.
        for (quint32 method : {account::TLPUpdateAccountNotifySettings::kTypeId,
                               tl::users::TLPUpdateUserNotifySettings::kTypeId})
            rig_.answer(method, QByteArray());
        // Both sets back to their start values.
        pushReset(true);
        pushReset(false);
        // The resets arrive through the streams some time later. Without this wait a late reset
        // could wipe out the state that the next row has just pushed.
        QTRY_VERIFY_WITH_TIMEOUT(allEnabled(true) && allEnabled(false), kWait);
        crv::base::PersistentAccount* own = persistentAccount();
        // upgradeClosesOnBusiness() turns the account into a business one, while upgrade()
        // requires one that is not. The flag is taken back, and the notice tells those who listen
        // to the account.
        if (own && own->isBusiness()) {
            own->setBusiness(false);
            own->notifyUpdated();
        }
    }

    void toggle_data()
    {
        QTest::addColumn<bool>("accountWide");
        QTest::addColumn<int>("muteIn");  // seconds from now; 0: enabled
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("fails");
        // A mute that lasts until now + 3600 is in force, so the switch is off and a click asks
        // for enabled, which is sent as 0.
        QTest::newRow("account, muted until later") << true << 3600 << false << 0 << false;
        // A mute that ended at now - 3600 no longer counts, so the switch is on although the state
        // is still of the muted kind. A click then asks for disabled, sent as 2147483647.
        QTest::newRow("account, muted until before") << true << -3600 << true << kDisabled << false;
        // The refused rows start from on and expect the same request; what differs is that the
        // switch must then stay as it was.
        QTest::newRow("account, enabled, refused") << true << 0 << true << kDisabled << true;
        QTest::newRow("organisation, muted until later") << false << 3600 << false << 0 << false;
        QTest::newRow("organisation, muted until before")
            << false << -3600 << true << kDisabled << false;
        QTest::newRow("organisation, enabled, refused") << false << 0 << true << kDisabled << true;
    }
    void toggle()
    {
        QFETCH(bool, accountWide);
        QFETCH(int, muteIn);
        QFETCH(bool, checked);
        QFETCH(int, sent);
        QFETCH(bool, fails);
        // The offset becomes an absolute time when the row runs, not when the table is built. Zero
        // is kept as it is, because now() + 0 would give a muted state and not the enabled one.
        const qint32 muteUntil = muteIn == 0 ? 0 : now() + muteIn;
        // The group kind muted (or not), without previews.
        pushState(accountWide, 1, muteUntil, false);
        // The model must hold the pushed state before the dialog opens, so that the switches can
        // be checked straight away without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(settings(accountWide)->state(1).muteUntil(), muteUntil, kWait);
        NotificationsSettingsDialog* dialog = open(accountWide);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Notifications"));
        const QStringList texts = {
            QStringLiteral("Message Notifications"), QStringLiteral("Group Notifications"),
            QStringLiteral("Channel Notifications"), QStringLiteral("Email Notifications")};
        for (int kind = 0; kind < 4; ++kind) {
            // One kind was changed, so the other three must still be on. This catches a dialog
            // that mixes up the kinds.
            QCOMPARE(dialog->switchOf(kind)->text(), texts[kind]);
            QCOMPARE(dialog->switchOf(kind)->isChecked(), kind == 1 ? checked : true);
        }
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("notifications_") + QString::number(accountWide)));
        const quint32 method = accountWide ? account::TLPUpdateAccountNotifySettings::kTypeId
                                           : tl::users::TLPUpdateUserNotifySettings::kTypeId;
        // The error has to be in place before the click, since the request is sent because of it.
        if (fails)
            rig_.answer(method, nettest::serializedBytes(tl::TL_errorNotFound()), true);
        testsupport::LogRecorder log;
        // Arrivals add up over the rows, so the test looks for one more than before instead of a
        // fixed number.
        const int before = accounttest::arrivals(rig_, method);
        QTest::mouseClick(dialog->switchOf(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::arrivals(rig_, method), before + 1, kWait);
        // The click alone does not flip the switch.
        QCOMPARE(dialog->switchOf(1)->isChecked(), checked);
        if (accountWide) {
            const auto request =
                accounttest::arrivedRequest<account::TLPUpdateAccountNotifySettings>(rig_,
                                                                                     before + 1);
            QVERIFY(request);
            // In the account's request the kind is carried by the type of the settings object, and
            // the cast gives null for any other kind. The organisation's request names the kind by
            // its notifyPeer instead.
            tl::TL_accountNotifySettingsChats* chats =
                request->settings ? request->settings->asAccountNotifySettingsChats() : nullptr;
            QVERIFY(chats);
            QCOMPARE(muteUntilOf(chats->state), sent);
            // Previews were pushed as off. The request replaces the whole state, so the dialog has
            // to pass that value on and not fall back to on.
            QCOMPARE(chats->state->showPreviews.value, false);
        } else {
            const auto request =
                accounttest::waitDecoded<tl::users::TLPUpdateUserNotifySettings>(rig_, before + 1);
            QVERIFY(request);
            QVERIFY(request->notifyPeer && request->notifyPeer->asNotifyPeerChats());
            QCOMPARE(muteUntilOf(request->notifyState), sent);
            QCOMPARE(request->notifyState->showPreviews.value, false);
        }
        if (fails) {
            // Both failures have the same form, the request's name and then the error's, but they
            // are logged in different ways and so are searched for with different helpers.
            const QString line = (accountWide ? QStringLiteral("TLPUpdateAccountNotifySettings ")
                                              : QStringLiteral("TLPUpdateUserNotifySettings ")) +
                                 QStringLiteral("Error::NotFound");
            if (accountWide)
                QTRY_VERIFY_WITH_TIMEOUT(accounttest::hasPlainError(log, line), kWait);
            else
                QTRY_VERIFY_WITH_TIMEOUT(accounttest::apiErrors(log).contains(line), kWait);
            // A refusal leaves the switch at the old state and opens no message box; the log is
            // where it shows.
            QCOMPARE(dialog->switchOf(1)->isChecked(), checked);
            QVERIFY(!rig_.currentBox());
            // A refused change is followed by no update, so the last step does not apply.
            return;
        }
        // The server's update flips it.
        pushState(accountWide, 1, sent, false);
        // The switch follows the stored settings: it turns when the update has come in, and the
        // update carries the same value that the click has sent.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->switchOf(1)->isChecked(), !checked, kWait);
    }

    void reset_data()
    {
        QTest::addColumn<bool>("accountWide");
        QTest::newRow("account") << true;
        QTest::newRow("organisation") << false;
    }
    void reset()
    {
        QFETCH(bool, accountWide);
        // All four kinds are switched off first, so that each switch has something to gain from
        // the reset.
        for (int kind = 0; kind < 4; ++kind)
            pushState(accountWide, kind, kDisabled, true);
        // Kind 3 is pushed last, so its arrival is taken as the sign that the set is complete.
        QTRY_COMPARE_WITH_TIMEOUT(settings(accountWide)->state(3).muteUntil(), kDisabled, kWait);
        NotificationsSettingsDialog* dialog = open(accountWide);
        QVERIFY(dialog);
        for (int kind = 0; kind < 4; ++kind)
            QVERIFY(!dialog->switchOf(kind)->isChecked());
        // The other set is untouched.
        QVERIFY(allEnabled(!accountWide));
        const quint32 method = accountWide ? account::TLPResetAccountNotifySettings::kTypeId
                                           : tl::users::TLPResetUserNotifySettings::kTypeId;
        const int before = accounttest::arrivals(rig_, method);
        QCOMPARE(dialog->resetButton()->text(), QStringLiteral("Reset All Notifications"));
        QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(accounttest::arrivals(rig_, method), before + 1, kWait);
        // For the organisation's request the rig keeps a count of its own, which must agree with
        // the arrivals.
        if (!accountWide)
            QCOMPARE(rig_.count(method), before + 1);
        QVERIFY(!rig_.currentBox());
        pushReset(accountWide);
        for (int kind = 0; kind < 4; ++kind)
            QTRY_VERIFY_WITH_TIMEOUT(dialog->switchOf(kind)->isChecked(), kWait);
        // Applying the server's reset must not make the dialog send anything back, so the number
        // of requests is still one more than before.
        QCOMPARE(accounttest::arrivals(rig_, method), before + 1);
    }

    // The notifier follows the account-wide mutes that the settings change.
    void notifierFollowsAccountMutes_data()
    {
        QTest::addColumn<int>("muted");  // 0 none, 1 all peers, 2 the users kind by the dialog
        QTest::addColumn<bool>("notice");
        QTest::newRow("nothing muted") << 0 << true;
        QTest::newRow("all peers muted until later") << 1 << false;
        QTest::newRow("users kind switched off") << 2 << false;
    }
    void notifierFollowsAccountMutes()
    {
        QFETCH(int, muted);
        QFETCH(bool, notice);
        // Desktop notifications are turned on in the application's settings, so that a refusal by
        // the notifier can be put down to the mutes under test.
        crv::config::appSettings().setDesktopNotifications(true);
        if (muted == 1) {
            pushAccount(QSharedPointer<tl::TL_accountNotifySettingsAll>::create(
                stateOf(now() + 3600, true)));
            // The mute has to be in force before the message arrives; otherwise the result would
            // depend on which update is handled first.
            QTRY_VERIFY_WITH_TIMEOUT(
                persistentAccount()->notificationsSettings().allState().isMuted(now()), kWait);
        } else if (muted == 2) {
            NotificationsSettingsDialog* dialog = open(true);
            QVERIFY(dialog);
            const int before =
                accounttest::arrivals(rig_, account::TLPUpdateAccountNotifySettings::kTypeId);
            QTest::mouseClick(dialog->switchOf(0), Qt::LeftButton);
            const auto request =
                accounttest::arrivedRequest<account::TLPUpdateAccountNotifySettings>(rig_,
                                                                                     before + 1);
            // The settings are pushed back in the next step, so a missing request or an empty one
            // must end the test here.
            QVERIFY(request && request->settings);
            // What the server pushes back.
            pushAccount(request->settings);
            // The switch turning off shows that the echoed settings have been applied, and the
            // message is sent only after that.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->switchOf(0)->isChecked(), kWait);
        }
        // Each row uses a new id, starting with 101. With a repeated one the wait below would find
        // the message of an earlier row at once.
        const qint32 id = ++messageId_;
        pushIncoming(id);
        crv::base::HistoryBaseMessage* item = nullptr;
        // The lookup is repeated and assigned at each poll, so item holds the message as soon as
        // it is there. A message from kSender to the own user belongs to the conversation with
        // kSender, hence the peer in the key.
        QTRY_VERIFY_WITH_TIMEOUT(
            (item = rig_.model()->message({PeerId{PeerId::User, kSender}, id})) != nullptr, kWait);
        QCOMPARE(crv::DesktopNotifier::instance()->shouldNotify(item), notice);
    }

    void upgrade()
    {
        crv::base::PersistentAccount* own = persistentAccount();
        // The dialog offers an upgrade, so the case needs an account that is not yet a business
        // one.
        QVERIFY(own && !own->isBusiness());
        auto* dialog = new AccountUpgradeDialog(own);
        QPointer<AccountUpgradeDialog> guard(dialog);
        rig_.facade()->showDialog(dialog, true, false);
        QCOMPARE(rig_.waitFor<AccountUpgradeDialog>(), dialog);
        QCOMPARE(dialog->name(), QStringLiteral("dlg_accountupgrade"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Upgrade"));
        QVERIFY(dialog->title().isEmpty());
        QVERIFY(dialog->testFlags(crv::gui::Dialog::CloseButton));
        QCOMPARE(dialog->contentWidth(), 400);
        // Widths of 100 and 900 give the same height: it is fixed, and the text does not wrap to
        // fit the width.
        QCOMPARE(dialog->contentHeightForWidth(100), 150);
        QCOMPARE(dialog->contentHeightForWidth(900), 150);
        // The badge, the heading and the lines at their places.
        const crv::gui::RVPixmap* icon =
            crv::gui::style.pixmap(crv::gui::icons::kSvgBusinessProfile);
        QVERIFY(icon && !icon->isNull());
        // The badge leaves 10 around the icon on each side. An icon 48 wide gives a badge of 68,
        // and the text then starts at 68 + 24 = 92.
        const int side = icon->width() + 20;
        QCOMPARE(dialog->textLeft(), side + 24);
        QCOMPARE(AccountUpgradeDialog::baselines(), (QList<int>{24, 72, 102, 132}));
        // The sample is a small strip at the top centre of the badge, at y 1 to 4. The icon starts
        // at y 10, so the colour found there is that of the badge itself.
        QVERIFY(accounttest::showsColor(dialog, QRect(side / 2 - 1, 1, 3, 4),
                                        QColor(0xdc, 0xef, 0xe6)));
        QVERIFY(accounttest::showsColor(dialog, QRect(10, 10, icon->width(), icon->height()),
                                        QColor(0x2e, 0x7d, 0x6a)));
        // The area covers y 8 to 24 and so ends at the heading's baseline. It must contain the
        // icon's colour and, in the next check, none of the colour of the lines below.
        QVERIFY(accounttest::showsColor(dialog, QRect(dialog->textLeft(), 8, 300, 17),
                                        QColor(0x2e, 0x7d, 0x6a)));
        QVERIFY(!accounttest::showsColor(dialog, QRect(dialog->textLeft(), 8, 300, 17),
                                         QColor(32, 32, 32)));
        // Each area is 13 high and ends on the baseline, for example y 60 to 72 for the first
        // line, so the lines are checked one by one.
        for (int baseline : {72, 102, 132})
            QVERIFY(accounttest::showsColor(
                dialog, QRect(dialog->textLeft(), baseline - 12, 250, 13), QColor(32, 32, 32)));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("account_upgrade")));

        // A second copy is refused.
        auto* second = new AccountUpgradeDialog(own);
        // The refused dialog is expected to be destroyed, so from here on it is watched through a
        // guard and not through the raw pointer.
        QPointer<AccountUpgradeDialog> secondGuard(second);
        rig_.facade()->showDialog(second, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(secondGuard.isNull(), kWait);
        QCOMPARE(rig_.current<AccountUpgradeDialog>(), dialog);

        // Other account notices leave it; Upgrade opens the editor.
        own->notifyUpdated();
        // A notice alone does not close the dialog: the account is still not a business one.
        // upgradeClosesOnBusiness() covers the other outcome.
        QVERIFY(guard);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The editor is looked for after the upgrade dialog has been destroyed, so it does not
        // depend on that dialog for its life.
        QVERIFY(rig_.waitFor<crv::gui::BusinessProfileEditDialog>());
    }

    void upgradeClosesOnBusiness()
    {
        crv::base::PersistentAccount* own = persistentAccount();
        QVERIFY(own);
        auto* dialog = new AccountUpgradeDialog(own);
        QPointer<AccountUpgradeDialog> guard(dialog);
        rig_.facade()->showDialog(dialog, true, false);
        QCOMPARE(rig_.waitFor<AccountUpgradeDialog>(), dialog);
        // The flag is set before the notice, since a dialog that reacts to the notice has to find
        // the account already changed. Without any click it must then close by itself.
        own->setBusiness(true);
        own->notifyUpdated();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

private:
    // Gives the set that accountWide selects. The account's set belongs to the account and the
    // other to the model; the tests change neither directly, but through pushed updates.
    crv::base::NotificationsSettings* settings(bool accountWide) const
    {
        return accountWide ? &persistentAccount()->notificationsSettings()
                           : rig_.model()->notificationsSettings();
    }
    // A default NotificationsState is the start value. Besides the kinds, the state for all peers
    // must be back as well, because notifierFollowsAccountMutes() mutes that one too.
    bool allEnabled(bool accountWide) const
    {
        crv::base::NotificationsSettings* set = settings(accountWide);
        for (int kind = 0; kind < crv::base::NotificationsSettings::kTypeCount; ++kind) {
            if (!(set->state(kind) == crv::base::NotificationsState()))
                return false;
        }
        return set->allState() == crv::base::NotificationsState();
    }
    // Opens the dialog through the facade's own method, which creates it for the chosen set;
    // callers check the result for null.
    NotificationsSettingsDialog* open(bool accountWide)
    {
        rig_.facade()->showNotificationsSettingsDialog(accountWide);
        return rig_.waitFor<NotificationsSettingsDialog>();
    }
    void pushAccount(const QSharedPointer<tl::TLAccountNotifySettings>& settings)
    {
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateNotifySettings>::create(settings,
                                                                                TLint(0)));
    }
    // Sends one kind's state as the server would. The kinds are 0 users, 1 chats, 2 channels, and
    // any other value means emails. For example, pushState(true, 1, 0, false) appends an account
    // update that enables chats without previews.
    void pushState(bool accountWide, int kind, qint32 muteUntil, bool previews)
    {
        const QSharedPointer<tl::TLNotifySettingState> state = stateOf(muteUntil, previews);
        if (accountWide) {
            QSharedPointer<tl::TLAccountNotifySettings> settings;
            if (kind == 0)
                settings = QSharedPointer<tl::TL_accountNotifySettingsUsers>::create(state);
            else if (kind == 1)
                settings = QSharedPointer<tl::TL_accountNotifySettingsChats>::create(state);
            else if (kind == 2)
                settings = QSharedPointer<tl::TL_accountNotifySettingsChannels>::create(state);
            else
                settings = QSharedPointer<tl::TL_accountNotifySettingsEmails>::create(state);
            pushAccount(settings);
            return;
        }
        // For the organisation the kind is named by a peer object next to the state, while the
        // account's update has a settings type for each kind.
        QSharedPointer<tl::TLNotifyPeer> peer;
        if (kind == 0)
            peer = QSharedPointer<tl::TL_notifyPeerUsers>::create();
        else if (kind == 1)
            peer = QSharedPointer<tl::TL_notifyPeerChats>::create();
        else if (kind == 2)
            peer = QSharedPointer<tl::TL_notifyPeerChannels>::create();
        else
            peer = QSharedPointer<tl::TL_notifyPeerEmails>::create();
        // The update goes to the stream of the user in this organisation, and the same
        // organisation id is repeated in the update and in its settings.
        rig_.updates->appendUser(kOrganization,
                                 QSharedPointer<tl::updates::TL_userUpdateNotifySettings>::create(
                                     TLint(kOrganization),
                                     QSharedPointer<tl::TL_userNotifySettings>::create(
                                         TLint(kOrganization), peer, state),
                                     TLint(0)));
    }
    // Appends the reset update to the stream of the chosen set. It carries no states, so the
    // receiver has to restore the start values itself.
    void pushReset(bool accountWide)
    {
        if (accountWide)
            rig_.updates->appendAccount(
                QSharedPointer<tl::updates::TL_accountUpdateResetNotifySettings>::create(TLint(0)));
        else
            rig_.updates->appendUser(
                kOrganization,
                QSharedPointer<tl::updates::TL_userUpdateResetNotifySettings>::create(
                    TLint(kOrganization), TLint(0)));
    }
    // A message from another user to the own one, through the update stream.
    void pushIncoming(qint32 id)
    {
        const qint32 self = qint32(rig_.model()->selfUserId());
        // The date grows with the id, so a later row's message is also the newer one.
        auto message = msgrig::decoded<tl::TLMessage>(tl::TL_message(
            TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id),
            msgrig::senderOf(kSender), msgrig::userPeer(self), TLint(1700000000 + id),
            msgrig::richText(QStringLiteral("hello %1").arg(id)),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create()));
        // The sender's user record travels with the update, so the message does not arrive from a
        // user that the client cannot name.
        auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        mentioned->users.append(msgrig::userRecord(kSender, kOrganization, QStringLiteral("Host")));
        rig_.updates->appendUser(kOrganization,
                                 QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                                     TLint(kOrganization), message, TLlong(0), TLint(0)),
                                 {}, mentioned);
    }
    accounttest::AccountRig rig_;
    qint32 messageId_ = 100;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestNotificationsDialog>(argc, argv);
}

#include "tst_notificationsdialog.moc"
