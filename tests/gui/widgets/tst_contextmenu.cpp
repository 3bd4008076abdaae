// The context menu on a real X server: placement, rows, fades and clean-up.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"

#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

using crv::gui::Color;
using crv::gui::ContextMenu;
using crv::gui::RVAnimatedWidget;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

ContextMenu* makeMenu(int rows = 2)
{
    auto* menu = new ContextMenu(st().px10 * 16, Color(Qt::white), Color(Qt::black),
                                 st().fontRegular13E, true);
    for (int i = 0; i < rows; ++i)
        menu->addAction(QStringLiteral("Action %1").arg(i));
    return menu;
}

QRect screenRect(QScreen* screen)
{
    return screen->geometry();
}

}  // namespace

class TestContextMenu : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        guitest::facade()->screenOverride = nullptr;
        crv::AnimationManager::instance()->shutdown();
    }

    void size()
    {
        QPointer<ContextMenu> menu = makeMenu(0);
        QVERIFY(menu->isEmpty());
        const int b = menu->border();
        QCOMPARE(b, st().shadow.size);
        QCOMPARE(menu->size(), QSize(st().px10 * 16 + 2 * b, 2 * b + 2 * st().px3));
        menu->addAction(QStringLiteral("One"));
        QCOMPARE(menu->height(), 2 * b + 2 * st().px3 + menu->rowHeight());
        QCOMPARE(menu->rowHeight(), st().contextMenu.itemPadding + st().fontRegular13E->height);
        delete menu;
    }

    void placement_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<QPoint>("offset");  // from the screen's bottom right when negative
        QTest::addColumn<bool>("shiftX");
        QTest::addColumn<bool>("shiftY");
        QTest::newRow("inside") << false << QPoint(100, 100) << false << false;
        QTest::newRow("right edge") << false << QPoint(-10, 100) << true << false;
        QTest::newRow("bottom edge") << false << QPoint(100, -10) << false << true;
        QTest::newRow("corner") << false << QPoint(-1, -1) << true << true;
        QTest::newRow("left top") << false << QPoint(0, 0) << false << false;
        QTest::newRow("second screen corner") << true << QPoint(-5, -5) << true << true;
    }

    void placement()
    {
        QFETCH(bool, small);
        QFETCH(QPoint, offset);
        QFETCH(bool, shiftX);
        QFETCH(bool, shiftY);
        guitest::FakeAnimationClock clock;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (small) {
            // The test X server's second screen, 640 x 480.
            const QList<QScreen*> screens = QGuiApplication::screens();
            QScreen* other = nullptr;
            for (QScreen* s : screens) {
                if (s->size() == QSize(640, 480))
                    other = s;
            }
            QVERIFY2(other, "the X server has no 640 x 480 screen");
            screen = other;
            guitest::facade()->screenOverride = other;
        }
        const QRect area = screenRect(screen);
        const QPoint at(offset.x() < 0 ? area.right() + offset.x() : offset.x(),
                        offset.y() < 0 ? area.bottom() + offset.y() : offset.y());
        guitest::facade()->clear();
        QPointer<ContextMenu> menu = makeMenu();
        menu->popup(at);
        QVERIFY(guitest::facade()->calls.contains(QStringLiteral("screen")));
        const QPoint expected(shiftX ? area.right() - menu->width() : at.x(),
                              shiftY ? area.bottom() - menu->height() : at.y());
        QCOMPARE(menu->pos(), expected);
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(120);
        QVERIFY(menu->isAnimationStopped());
        menu->hide();
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    void hitRowsStartBelowPaintedRows()
    {
        QPointer<ContextMenu> menu = makeMenu(2);
        const int b = menu->border();
        const int h = menu->rowHeight();
        QCOMPARE(menu->rowRect(0).top(), b + st().px3);
        // The top 2 px of a painted row belong to the row above.
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px3)), -1);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5 - 1)), -1);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5)), 0);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px3 + h)), 0);
        QCOMPARE(menu->rowAt(QPoint(b + 5, b + st().px5 + h)), 1);
        QCOMPARE(menu->rowAt(QPoint(b - 1, b + st().px5 + h)), -1);
        QCOMPARE(menu->rowAt(QPoint(b + 5, menu->height() - 1)), -1);
        delete menu;
    }

    void rightClickLeavesOpen()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy toggled(menu->actions().at(0), &QAction::toggled);
        menu->popup(QPoint(200, 200));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-normal"));
        const QPoint row = menu->rowRect(0).center();
        // The server's pointer may rest on the row already: move off first.
        QTest::mouseMove(menu, QPoint(1, 1));
        QTRY_COMPARE_WITH_TIMEOUT(menu->hoveredRow(), -1, 2000);
        QTest::mouseMove(menu, row);
        QTRY_COMPARE_WITH_TIMEOUT(menu->hoveredRow(), 0, 2000);
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-hovered"));
        QTest::mouseClick(menu, Qt::RightButton, {}, row);
        clock.advance(200);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->isAnimationStopped());
        QCOMPARE(toggled.count(), 0);
        delete menu;
    }

    void leftClickChoosesAndFades()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy first(menu->actions().at(0), &QAction::toggled);
        QSignalSpy second(menu->actions().at(1), &QAction::toggled);
        menu->popup(QPoint(300, 300));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center());
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.at(0).at(0).toBool(), true);
        QCOMPARE(first.count(), 0);
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Hiding));
        clock.advance(110);
        QVERIFY(menu->isVisible());
        guitest::saveScreenshot(menu, QStringLiteral("contextmenu-pressed"));
        clock.advance(10);
        QVERIFY(!menu->isVisible());
        // Hidden once, deleted.
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    void clickOutsideRowsCloses()
    {
        guitest::FakeAnimationClock clock;
        QPointer<ContextMenu> menu = makeMenu();
        QSignalSpy toggled(menu->actions().at(0), &QAction::toggled);
        menu->popup(QPoint(300, 300));
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(menu->animationState(), int(RVAnimatedWidget::Hiding));
        clock.advance(50);
        QVERIFY(menu.isNull() || !menu->isVisible());
        QCOMPARE(toggled.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }
};

// Its own server, with the test display's two screens: a window of another
// test over the menu would take the pointer.
int main(int argc, char** argv)
{
    guitest::WindowManagerScope windowManager(QStringLiteral("1920x1080x24"), true,
                                              QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestContextMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contextmenu.moc"
