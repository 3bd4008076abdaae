// The profile panel as view 3 of the real main screen in the context of a
// temporary account signed in by a link at the loopback test server: no
// "Notifications" switch and no shared-media rows.

#include "tests/gui/profiles/panelrig.h"

#include "base/account/accountmanager.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/widgets/checkbox.h"

#include <QTest>

using paneltest::kWait;
using namespace crv::gui;

namespace {

// Builds on the panel rig by signing in a temporary account before the main screen is shown.
// startTemporary() is the entry point and runs start() itself, so it has to succeed before a test
// asks the rig for peers or panel content.
class TempRig : public paneltest::Rig {
public:
    // The main screen with views 2 to 4 over the temporary context of the
    // test organisation.
    bool startTemporary(QString* reason)
    {
        // The makers are registered on the class, not on one screen, so they can be set before
        // showScreen() below brings the main screen up.
        MainScreen::setViewMaker(HistoryView::kViewId,
                                 [](MainScreen* screen) { return new HistoryView(screen); });
        MainScreen::setViewMaker(ProfileView::kViewId,
                                 [](MainScreen* screen) { return new ProfileView(screen); });
        MainScreen::setViewMaker(MediaOverviewView::kViewId,
                                 [](MainScreen* screen) { return new MediaOverviewView(screen); });
        // The page number is captured by value because the maker outlives the loop variable. Page
        // 0 passes false to PageChats and page 1 passes true.
        for (const int page : {0, 1})
            MainScreen::setPageMaker(
                page, [page](MainScreen* screen) { return new PageChats(screen, page == 1); });
        if (!start(reason))
            return false;
        if (!showWindow() || !startConnected()) {
            *reason = QStringLiteral("not connected");
            return false;
        }
        const QString token = QStringLiteral("link-token");
        // The account is set up under the token before the client authorizes with the same token.
        // The callback drops its error, so a refused sign-in shows up as the wait below running
        // out.
        signIn->setTempAccount(token, 9000000001LL, {paneltest::kOrganization});
        accounts->authorizeTempAccount(token, [](const crv::Error&) {});
        // The order of the conditions matters: account() is tested before asTemp() is called on
        // it, and context() has to exist before the next check dereferences it.
        const bool signedIn = QTest::qWaitFor(
            [this] { return accounts->account() && accounts->account()->asTemp() && context(); },
            kWait);
        if (!signedIn || !context()->isTemporary()) {
            *reason = QStringLiteral("no temporary context");
            return false;
        }
        appManager->activateContext(paneltest::kOrganization, ::PeerId(), false);
        // The context exists only after the sign-in, so the environment is filled and installed
        // here, just ahead of showing the screen.
        environment_.active = context();
        rig::installEnvironment(&environment_);
        facade()->showScreen(MainWindow::ScreenMain);
        // The null check guards the lambda, which dereferences mainScreen(). Waiting for the
        // animation to stop lets the tests start from a settled screen.
        if (!mainScreen() ||
            !QTest::qWaitFor([this] { return mainScreen()->isAnimationStopped(); }, kWait)) {
            *reason = QStringLiteral("no main screen");
            return false;
        }
        return true;
    }

private:
    // A member and not a local, because its address is handed to installEnvironment() and has to
    // stay valid after startTemporary() returns.
    rig::TestEnvironment environment_;
};

// The texts of the section's items on show.
QStringList shownTexts(const PeerButtonsSection* section)
{
    QStringList texts;
    for (const auto& item : section->items()) {
        if (!item->isShown())
            continue;
        // An item whose widget is neither type adds "?" instead of being dropped, so an unexpected
        // visible row still breaks a comparison with an empty list.
        if (auto* box = qobject_cast<Checkbox*>(item->widget()))
            texts.append(box->text());
        else if (auto* button = qobject_cast<TextButton*>(item->widget()))
            texts.append(button->text());
        else
            texts.append(QStringLiteral("?"));
    }
    return texts;
}

}  // namespace

// The rows share one rig: the sign-in happens once in initTestCase(), and each row then moves the
// same panel to another peer.
class TestProfilePanelTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startTemporary(&reason), qPrintable(reason));
        QVERIFY(crv::base::isTempAccount());
    }
    void cleanupTestCase() { rig_.stopPanel(); }

    // Every kind keeps its own switches; the notifications switch and the
    // media rows are gone although the peer has a history.
    void temporarySections_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("user") << 0 << QStringList();
        QTest::newRow("group as creator") << 1 << QStringList{"Show history to new members"};
        QTest::newRow("channel as admin") << 2 << QStringList{"Sign Messages"};
        QTest::newRow("joined channel") << 3 << QStringList();
        QTest::newRow("anonymous chat") << 4 << QStringList();
    }
    void temporarySections()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, settings);
        crv::base::RVPeerData* peer = nullptr;
        switch (kind) {
            case 0:
                peer = rig_.person();
                break;
            case 1:
                peer = rig_.chat(6, false);
                break;
            case 2:
                peer = rig_.channel(2);
                break;
            case 3:
                peer = rig_.channel(0);
                break;
            // Kind 4 lands here, and so would a new kind added to the table without a case of its
            // own.
            default:
                peer = rig_.anonymousChat(6);
        }
        QVERIFY(peer);
        QVERIFY(rig_.historyOf(peer));
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        QVERIFY(content);
        QCOMPARE(shownTexts(content->settingsSection()), settings);
        // shownTexts() skips hidden items, so this loop looks at the hidden ones too: even a
        // hidden "Notifications" box fails the test. Items with other widgets give a null box and
        // pass.
        for (const auto& item : content->settingsSection()->items()) {
            auto* box = qobject_cast<Checkbox*>(item->widget());
            QVERIFY(!box || box->text() != QStringLiteral("Notifications"));
        }
        // The rows must exist, so that the empty list on the next line means they are hidden and
        // not that the section was never filled.
        QVERIFY(!content->mediaSection()->items().isEmpty());
        QCOMPARE(shownTexts(content->mediaSection()), QStringList());
        QVERIFY(content->mediaSection()->isEmpty());
        QCOMPARE(content->mediaSection()->size(), QSize(0, 0));
        // The section counts as empty exactly when no switch is expected: true for kind 0, false
        // for kind 1 with its history switch.
        QCOMPARE(content->settingsSection()->isEmpty(), settings.isEmpty());
    }

private:
    TempRig rig_;
};

int main(int argc, char** argv)
{
    return paneltest::runWithWindowManager<TestProfilePanelTemp>(argc, argv);
}

#include "tst_profilepaneltemp.moc"
