// The main screen of a temporary account: no menu column.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/mainmenu.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/mainscreenpage.h"

using crv::gui::MainScreen;
using crv::gui::MainWindow;
using windowstest::kWait;

namespace {

// Supplies nothing but its id, which matches the 0 its maker is registered under, so the rest of
// its behaviour comes from MainScreenPage.
class PlainPage : public crv::gui::MainScreenPage {
public:
    explicit PlainPage(MainScreen* screen) : MainScreenPage(screen) {}
    int pageId() override { return 0; }
};

}  // namespace

class TestMainScreenTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The maker is static on MainScreen rather than held by one screen, so it is registered
        // before the window exists and cleanupTestCase replaces it with an empty one.
        MainScreen::setPageMaker(0, [](MainScreen* s) { return new PlainPage(s); });
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
    }
    void cleanupTestCase()
    {
        MainScreen::setPageMaker(0, {});
        rig_.stop();
    }

    // The menu has no size and the columns start at the left edge.
    void temporaryMenu()
    {
        QVERIFY(rig_.signInTemporary());
        rig_.appManager->activateContext(11, ::PeerId(), false);
        QVERIFY(crv::base::Context::current()->isTemporary());
        rig_.facade()->showScreen(4);
        auto* screen = qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
        QVERIFY(screen);
        // The geometry and the screenshot below are taken only once the screen is at rest, as a
        // running animation could still change what they see.
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAnimationStopped(), kWait);
        QCOMPARE(screen->mainMenu()->size(), QSize(0, 0));
        QCOMPARE(screen->currentPage()->geometry().left(), 0);
        // QRect::right() is left + width - 1, so a view that reaches the edge of a screen 800 wide
        // ends at 799.
        QCOMPARE(screen->existingView(1)->geometry().right(), screen->width() - 1);
        screen->grab().save(guitest::artifactsDir() + QStringLiteral("/mainscreen-temporary.png"));
    }

private:
    mainscreentest::MainScreenRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMainScreenTemp>(argc, argv);
}

#include "tst_mainscreentemp.moc"
