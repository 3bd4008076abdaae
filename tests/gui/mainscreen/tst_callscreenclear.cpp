// The call screen's chat while the organisation's model is emptied under it,
// as a sign-out does: the conversation view lets the history and its peer go
// and stays usable. Over the real facade with organisation 7 signed in, on
// the test command's X server with a window manager.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/mainscreen/callscreenrig.h"
#include "tests/server/historystore.h"

#include "base/history/history.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/widgets/textinput.h"

#include <memory>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::gui::CallChatPanel;
using crv::gui::CallScreen;
using crv::gui::CallSidePanel;
using crv::gui::HistoryView;
using crv::gui::MainWindow;
using dialogtest::kWait;

class TestCallScreenClear : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(callscreentest::startCallScreen(rig_, store_, &reason), qPrintable(reason));
    }
    void cleanupTestCase()
    {
        rig_.leave();
        rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
        callscreentest::stopCallScreen(rig_, store_);
    }

    // The one-to-one call's chat open with text typed, then the context
    // reset: the view holds neither history nor peer, and laying it out,
    // painting it and typing in its composer touch nothing of the model.
    void chatLetsGoOfEmptiedModel()
    {
        rig_.enter(Situation{-1, false, true, crv::Participant, true, false, crv::ACTIVE});
        QTRY_VERIFY_WITH_TIMEOUT(callScreen() && callScreen()->isActive(), kWait);
        CallScreen* screen = callScreen();
        screen->setChatVisible(true);
        auto* panel = qobject_cast<CallChatPanel*>(screen->sidePanel()->chatPanel());
        QVERIFY(panel);
        HistoryView* view = panel->historyView();
        crv::base::History* history = view->history();
        QVERIFY(history);
        QVERIFY(view->peer());
        QTRY_VERIFY_WITH_TIMEOUT(history->topLoaded() != 0, kWait);
        crv::gui::MessageInput* input = view->messageInput();
        QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), kWait);
        input->textField()->setFocus();
        QTest::keyClicks(input->textField(), QStringLiteral("before"));

        rig_.context()->reset();
        view->resize(view->width() + 20, view->height() + 20);
        QVERIFY(!view->grab().isNull());
        QTest::keyClick(input->textField(), Qt::Key_A);
        QTest::keyClick(input->textField(), Qt::Key_Return);
        QVERIFY(!view->history());
        QVERIFY(!view->peer());
        QVERIFY(!view->content()->history());
        // The emptied chat does not stay open beside the call: its section
        // closes as its close button closes it.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->sidePanel()->isHistoryOpen(), kWait);
        QVERIFY(!panel->isHistoryVisible());
        QVERIFY(!view->isVisible());
        QVERIFY(!screen->rememberedChatOpen());
    }

private:
    CallScreen* callScreen() const { return callscreentest::callScreenOf(rig_); }

    CallViewRig rig_;
    std::unique_ptr<testserver::HistoryStore> store_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallScreenClear>(argc, argv);
}

#include "tst_callscreenclear.moc"
