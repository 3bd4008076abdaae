// Tool boxes and menu boxes on a real X server: pop-up and fades on the fake
// clock, the auto-hide timer, the menu's geometry, clicks and separators.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/toolbox.h"

#include <QPainter>
#include <QSignalSpy>

#include <memory>

using crv::gui::MenuToolBox;
using crv::gui::MenuToolBoxItem;
using crv::gui::RVAnimatedWidget;
using crv::gui::ToolBox;

namespace {

// A short way to the global style. It returns a reference, so each use reads the current values.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The smallest usable box, with a fixed content size of 120 x 60. It counts aboutToShow() calls,
// which tells a real showing from a popup() on a box that is already visible.
class PlainToolBox : public ToolBox {
public:
    explicit PlainToolBox(QWidget* parent) : ToolBox(parent) {}
    int shown = 0;

protected:
    int contentWidth() const override { return 120; }
    int contentHeight() const override { return 60; }
    void aboutToShow() override { ++shown; }
    void paintContent(QPainter& painter) override
    {
        painter.fillRect(contentRect().adjusted(12, 12, -12, -12), Qt::darkCyan);
    }
};

// Ends the waiting time at once, so that no test has to sleep. A failed check in here leaves only
// this helper; the calling test goes on, though marked as failed.
void fireTimer(const QTimer& timer)
{
    QVERIFY(timer.isActive());
    // The time-out as the single-shot timer would deliver it.
    auto* running = const_cast<QTimer*>(&timer);
    // A single-shot timer is no longer active when its signal arrives, so it is stopped first.
    // That also keeps the real time-out from coming later.
    running->stop();
    // timeout is a private signal that outside code cannot emit directly, so it is invoked by
    // name. With the direct connection type its directly connected slots have run when the call
    // returns.
    QMetaObject::invokeMethod(running, "timeout", Qt::DirectConnection);
}

// The boxes are created as children of this window, which deletes them when it goes. The flat grey
// sets them off in the screenshots.
std::unique_ptr<QWidget> host()
{
    auto widget = std::make_unique<QWidget>();
    widget->resize(400, 300);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

}  // namespace

// The tests create a box inside a host window, pop it up and move the fake clock forward by hand,
// checking the state just before and at the end of each fade. The auto-hide timer is not waited
// for: its activity and interval are read, and fireTimer() delivers the time-out. The clock is
// declared before the window, so it outlives the window and the boxes in it.
class TestToolBox : public QObject {
    Q_OBJECT

private slots:
    // The animation manager is shared by all tests, and some of them end in the middle of a fade.
    // Shutting it down keeps such a rest out of the next test.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void popupFadesInAndRestartsTheTimer()
    {
        guitest::FakeAnimationClock clock;
        auto window = host();
        QVERIFY(guitest::showAndExpose(window.get()));
        auto* box = new PlainToolBox(window.get());
        box->hide();
        box->updateSize();
        box->move(20, 20);
        // A delay of 0 means that the box stays until something else hides it: the timer must not
        // be running below.
        box->popup(0);
        QVERIFY(box->isVisible());
        QCOMPARE(box->shown, 1);
        QCOMPARE(box->animationState(), int(RVAnimatedWidget::Showing));
        QVERIFY(!box->autoHideTimer().isActive());
        // The fade-in is still running at 240 ms and over at 250, so these two steps fix its
        // length from both sides.
        clock.advance(240);
        QCOMPARE(box->animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(10);
        QVERIFY(box->isAnimationStopped());
        QCoreApplication::processEvents();
        guitest::saveScreenshot(window.get(), QStringLiteral("toolbox-shown"));

        // The box is already shown, so this call only starts the timer: no second aboutToShow()
        // and no new fade.
        box->popup(3000);
        QCOMPARE(box->shown, 1);
        QVERIFY(box->isAnimationStopped());
        QVERIFY(box->autoHideTimer().isActive());
        QCOMPARE(box->autoHideTimer().interval(), 3000);
    }

    void leaveStartsTheTimer()
    {
        guitest::FakeAnimationClock clock;
        auto window = host();
        QVERIFY(guitest::showAndExpose(window.get()));
        auto* box = new PlainToolBox(window.get());
        box->hide();
        box->updateSize();
        box->popup(0);
        clock.advance(250);
        QSignalSpy faded(box, &ToolBox::fadedOut);

        guitest::sendLeave(box);
        QVERIFY(box->autoHideTimer().isActive());
        // The delay after a leave. It equals the length of the fade-in, but the two are separate
        // values.
        QCOMPARE(box->autoHideTimer().interval(), 250);
        // Coming back in time cancels the hiding before any signal is sent.
        guitest::sendEnter(box);
        QVERIFY(!box->autoHideTimer().isActive());
        QCOMPARE(faded.size(), 0);

        guitest::sendLeave(box);
        fireTimer(box->autoHideTimer());
        QCOMPARE(faded.size(), 1);
        // Still fading when the signal came.
        QCOMPARE(box->animationState(), int(RVAnimatedWidget::Hiding));
        // The fade-out is shorter than the fade-in: still visible at 190 ms, hidden at 200.
        clock.advance(190);
        QVERIFY(box->isVisible());
        clock.advance(10);
        QVERIFY(!box->isVisible());
        // fadedOut came once, at the start of the fade; its end sends no second one.
        QCOMPARE(faded.size(), 1);

        // Hidden: a leave starts nothing.
        guitest::sendLeave(box);
        QVERIFY(!box->autoHideTimer().isActive());
        // With this off, a leave must not start the timer even while the box is fully shown.
        box->setHideOnLeave(false);
        box->popup(0);
        clock.advance(250);
        guitest::sendLeave(box);
        QVERIFY(!box->autoHideTimer().isActive());
    }

    void hideDelayed()
    {
        guitest::FakeAnimationClock clock;
        auto window = host();
        QVERIFY(guitest::showAndExpose(window.get()));
        auto* box = new PlainToolBox(window.get());
        box->hide();
        box->updateSize();
        box->popup(0);
        clock.advance(250);
        QSignalSpy faded(box, &ToolBox::fadedOut);
        box->hideDelayed(500);
        QCOMPARE(faded.size(), 0);
        QCOMPARE(box->autoHideTimer().interval(), 500);
        QVERIFY(box->autoHideTimer().isActive());
        // A delay of 0 does not go through the timer: the signal is there and the fade has begun
        // when the call returns, although the 500 ms were still pending.
        box->hideDelayed(0);
        QCOMPARE(faded.size(), 1);
        QCOMPARE(box->animationState(), int(RVAnimatedWidget::Hiding));
    }

    void menuGeometry()
    {
        auto window = host();
        auto* menu = new MenuToolBox(window.get(), QSize(200, 40));
        QVERIFY(menu->hasNoActiveItem());
        menu->addItem(1, QStringLiteral("Photos"));
        menu->addItem(2, QStringLiteral("Files"));
        menu->addItem(3, QStringLiteral("Links"));
        // The number is a position in the list, not an item's id: it switches off the second row,
        // whose id is 2.
        menu->setItemActive(1, false);
        QCOMPARE(menu->shadowMargin(), 8);
        QCOMPARE(st().common.radius, 4);
        // Two active rows give a content of 200 x 80. Each side adds 10 pixels: 200 + 20 = 220 and
        // 80 + 20 = 100.
        QCOMPARE(menu->size(), QSize(220, 100));
        QCOMPARE(menu->contentSize(), QSize(200, 80));
        const QList<MenuToolBoxItem*>& rows = menu->items();
        QCOMPARE(rows[0]->geometry(), QRect(10, 10, 200, 40));
        // The inactive row takes no space, so the third one follows the first directly: 10 + 40 =
        // 50.
        QCOMPARE(rows[2]->geometry(), QRect(10, 50, 200, 40));
        QVERIFY(!rows[1]->isVisible());
        QVERIFY(!menu->hasNoActiveItem());

        menu->setShadowEnabled(false);
        menu->updateSize();
        // Without the shadow only 4 pixels are added in each direction. The rows then start at the
        // left edge and take the full width of 204.
        QCOMPARE(menu->size(), QSize(204, 84));
        QCOMPARE(rows[2]->geometry(), QRect(0, 40, 204, 40));
    }

    void clickFadesOutAndSelects()
    {
        guitest::FakeAnimationClock clock;
        auto window = host();
        QVERIFY(guitest::showAndExpose(window.get()));
        auto* menu = new MenuToolBox(window.get(), QSize(200, 40));
        menu->hide();
        menu->addItem(7, QStringLiteral("Photos"));
        menu->addItem(8, QStringLiteral("Files"));
        menu->move(30, 30);
        menu->popup(0);
        clock.advance(250);
        QVERIFY(menu->items()[1]->isVisible());
        QCoreApplication::processEvents();
        guitest::saveScreenshot(window.get(), QStringLiteral("menu-shown"));

        QSignalSpy selected(menu, &MenuToolBox::itemSelected);
        QSignalSpy faded(menu, &ToolBox::fadedOut);
        // The position is relative to the row, not to the menu.
        QTest::mouseClick(menu->items()[1], Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(selected.size(), 1);
        // The signal carries the id given to addItem(), 8, and not the row's position, 1.
        QCOMPARE(selected.first().first().toInt(), 8);
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Hiding));
        // After a click the menu is gone within 50 ms, much sooner than the 200 ms of a normal
        // fade-out.
        clock.advance(50);
        QVERIFY(!menu->isVisible());
        // A choice is reported by itemSelected alone; fadedOut stays silent on this path.
        QCOMPARE(faded.size(), 0);
    }

    void separatorFollowsTheLastActiveRow()
    {
        guitest::FakeAnimationClock clock;
        auto window = host();
        QVERIFY(guitest::showAndExpose(window.get()));
        auto* menu = new MenuToolBox(window.get(), QSize(200, 40));
        menu->hide();
        for (int i = 0; i < 3; ++i)
            menu->addItem(i, QStringLiteral("Row %1").arg(i));
        menu->popup(0);
        clock.advance(250);
        const QList<MenuToolBoxItem*>& rows = menu->items();
        QCOMPARE((QList<bool>{rows[0]->isLast(), rows[1]->isLast(), rows[2]->isLast()}),
                 (QList<bool>{false, false, true}));
        // A row is 40 pixels high, so y = 39 is its lowest line, where the separator is drawn. x =
        // 100 is the middle of the 200 pixels.
        const QPoint bottom(100, 39);
        QCOMPARE(guitest::pixelAt(rows[1], bottom), st().separator->color);
        QCOMPARE(guitest::pixelAt(rows[2], bottom), QColor(Qt::white));

        // The third row stays in the list but no longer counts, so the second becomes the last one
        // and loses its separator.
        menu->setItemActive(2, false);
        QCOMPARE((QList<bool>{rows[0]->isLast(), rows[1]->isLast(), rows[2]->isLast()}),
                 (QList<bool>{false, true, false}));
        QCOMPARE(guitest::pixelAt(rows[1], bottom), QColor(Qt::white));
        // Two rows of 40, twice the shadow margin of 8, and 4 more: 100.
        QCOMPARE(menu->height(), 2 * 40 + 16 + 4);
        menu->clear();
        QVERIFY(menu->items().isEmpty());
        QVERIFY(menu->hasNoActiveItem());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestToolBox)
#include "tst_toolbox.moc"
