// The conversation view in the context of a meeting joined without an
// account: the list asks the server for nothing.

#include "tests/gui/chatview/chatviewrig.h"

#include "base/account/accountmanager.h"
#include "tests/base/contextrig.h"
#include "tl/schema/messages/requests.h"

using chatviewtest::kWait;
using crv::gui::HistoryView;
using crv::gui::MainScreen;

// Opens a conversation in a temporary context and checks that the view binds to its history
// without loading anything. The setup registers the makers of the view and the page, shows the
// window and connects; the test then authorizes a temporary account, activates its context,
// installs it as the environment's active one and adds a user to talk to. The order matters, since
// each step uses what the one before it made.
class TestHistoryViewTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The makers are registered on the class, not on a screen, so they are set before the
        // window is shown and taken back in the cleanup.
        MainScreen::setViewMaker(HistoryView::kViewId,
                                 [](MainScreen* screen) { return new HistoryView(screen); });
        MainScreen::setPageMaker(
            0, [](MainScreen* screen) { return new crv::gui::PageChats(screen, false); });
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
    }
    void cleanupTestCase()
    {
        // The installed environment is a member of this object, so its pointer is withdrawn before
        // the rig stops.
        rig::installEnvironment(nullptr);
        MainScreen::setViewMaker(HistoryView::kViewId, {});
        MainScreen::setPageMaker(0, {});
        rig_.stop();
    }

    // The view takes the conversation but asks nothing of the server: no
    // slice is requested, so nothing is loading right after the open.
    void nothingRequested()
    {
        rig_.signIn->setTempAccount(QStringLiteral("link-token"), 9000000001LL, {11, 12});
        rig_.accounts->authorizeTempAccount(QStringLiteral("link-token"), [](const crv::Error&) {});
        // The context appears some time after the authorization, and it can't be activated before
        // it exists.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.appManager->findContext(11), kWait);
        rig_.appManager->activateContext(11, ::PeerId(), false);
        crv::base::Context* context = crv::base::Context::current();
        QVERIFY(context && context->isTemporary());
        environment_.active = context;
        rig::installEnvironment(&environment_);
        rig_.facade()->showScreen(4);
        auto* screen = qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAnimationStopped(), kWait);

        context->model()->addUser(msgrig::userRecord(600, 11, QStringLiteral("Guest")), true);
        crv::base::RVPeerData* peer = context->model()->findPeer(PeerId::User, 600);
        QVERIFY(peer);
        context->setCurrentPeer(peer->peerId(), true);
        auto* view = qobject_cast<HistoryView*>(screen->existingView(2));
        QVERIFY(view);
        QCOMPARE(view->peer(), peer);
        crv::base::History* history = view->history();
        QVERIFY(history && !history->isPersistent());
        QCOMPARE(view->content()->history(), history);
        QVERIFY(!context->historiesManager()->isLoading(history));
        view->showMessage(5);
        view->content()->checkLoad(0);
        // Showing a message and checking the load are two ways to start a request. Neither may
        // leave a message waiting to be shown, a running load, or a timer that would ask later.
        QCOMPARE(view->content()->pendingShowId(), -1);
        QVERIFY(!context->historiesManager()->isLoading(history));
        QVERIFY(!view->content()->loadTimer().isActive());
    }

private:
    mainscreentest::MainScreenRig rig_;
    rig::TestEnvironment environment_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestHistoryViewTemp>(argc, argv);
}

#include "tst_historyviewtemp.moc"
