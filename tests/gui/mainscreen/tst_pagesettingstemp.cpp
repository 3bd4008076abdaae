// The settings page of a temporary account: no business rows, no name.

#include "tests/gui/mainscreen/pagerig.h"

#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "gui/mainscreen/pagesettings.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/support/guitest.h"

using crv::gui::PageSettings;
using crv::gui::PageSettingsContent;
using windowstest::kWait;

// Signs in with a temporary account, opens the settings page on the main screen and checks which
// rows are hidden, first as built and again after an account update. The set-up registers the
// context models and the page maker before the window is shown, and the clean-up undoes both
// around stopping the rig. The test works on the page_ pointer that the set-up leaves behind.
class TestPageSettingsTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The maker is registered statically, not on one screen, so it has to be in place before
        // the page is asked for and is replaced by an empty one in cleanupTestCase().
        crv::gui::MainScreen::setPageMaker(
            PageSettings::kPageId, [](crv::gui::MainScreen* s) { return new PageSettings(s); });
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInTemporary());
        rig_.appManager->activateContext(11, ::PeerId(), false);
        QVERIFY(crv::base::Context::current()->isTemporary());
        rig_.facade()->showScreen(4);
        auto* screen = qobject_cast<crv::gui::MainScreen*>(rig_.window()->existingScreen(4));
        QVERIFY(screen);
        // The page is switched once the screen's opening animation has ended, so the two
        // transitions do not overlap.
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAnimationStopped(), kWait);
        screen->setCurrentPage(PageSettings::kPageId);
        page_ = qobject_cast<PageSettings*>(screen->existingPage(PageSettings::kPageId));
        QVERIFY(page_);
        QTRY_VERIFY_WITH_TIMEOUT(page_->isVisible(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagesettings_temporary"));
    }
    void cleanupTestCase()
    {
        crv::gui::MainScreen::setPageMaker(PageSettings::kPageId, {});
        rig_.stop();
        crv::unregisterContextModels();
    }

    // isHidden() reports a widget's own hidden state, not that of its parents, so these checks
    // hold whether or not the row is scrolled into view or its window is exposed.
    void businessRowsHidden()
    {
        PageSettingsContent* c = page_->content();
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 c->businessHeader(), c->businessButton(), c->accountTypeRow(),
                 c->accountTypeValue(), c->accountChangeButton()})
            QVERIFY(widget->isHidden());
        // The account rows still show, the notifications row first.
        QVERIFY(!c->accountHeader()->isHidden());
        QVERIFY(!c->accountNotificationsRow()->isHidden());
        // y() is measured from the parent widget, so the comparison relies on the header and the
        // row having the same parent.
        QVERIFY(c->accountNotificationsRow()->y() > c->accountHeader()->y());
        // An account update keeps them hidden.
        c->onAccountUpdated();
        QVERIFY(c->accountChangeButton()->isHidden());
        QVERIFY(c->accountTypeValue()->isHidden());
        QVERIFY(c->businessButton()->isHidden());
    }

private:
    mainscreentest::MainScreenRig rig_;
    PageSettings* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageSettingsTemp>(argc, argv);
}

#include "tst_pagesettingstemp.moc"
