#pragma once

// One page of the main screen registered under its id, shown after a phone
// sign-in on community 7; the shared list models registered as the program
// registers them.

#include "gui/lists/modelusers.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/mainscreen/mainscreenrig.h"

namespace pagetest {

template <class Page>
class PageRig : public mainscreentest::MainScreenRig {
public:
    // Started and signed in, with the page maker registered.
    bool startSignedIn(QString* reason)
    {
        crv::registerContextModels();
        if (!start(reason))
            return false;
        crv::gui::MainScreen::setPageMaker(
            Page::kPageId, [](crv::gui::MainScreen* screen) { return new Page(screen); });
        if (!showWindow() || !startConnected() || !signInByPhone()) {
            *reason = QStringLiteral("no sign-in");
            return false;
        }
        return true;
    }
    // Screen 4 on community 7 with the page current; the page, or null.
    Page* showPage()
    {
        appManager->activateContext(7, ::PeerId(), false);
        facade()->showScreen(4);
        screen = qobject_cast<crv::gui::MainScreen*>(window()->existingScreen(4));
        if (!screen ||
            !QTest::qWaitFor([this] { return screen->isAnimationStopped(); }, windowstest::kWait))
            return nullptr;
        screen->setCurrentPage(Page::kPageId);
        return qobject_cast<Page*>(screen->existingPage(Page::kPageId));
    }
    void stopAll()
    {
        crv::gui::MainScreen::setPageMaker(Page::kPageId, {});
        stop();
        crv::unregisterContextModels();
    }

    crv::gui::MainScreen* screen = nullptr;
};

// Clicks a segment and waits until it is current.
inline bool selectSegment(crv::gui::SegmentedButton* tabs, int index)
{
    crv::gui::AbstractButton* segment = tabs->segment(index);
    QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    return QTest::qWaitFor([tabs, index] { return tabs->currentIndex() == index; },
                           windowstest::kWait);
}

}  // namespace pagetest
