// The participant event toast: its fade in, stay and fade out on a fake
// animation clock, a second show restarting the stay, the opacity of its
// background and content, and its place under an open menu of its window.

#include "tests/gui/support/guitest.h"

#include "base/model/conferencecall.h"
#include "gui/callscreens/calleventnotification.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/toolbox.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using crv::base::CallParticipantId;
using crv::base::ConferenceCallParticipant;
using crv::gui::CallEventNotification;
using crv::gui::MenuToolBox;
using crv::gui::RVAnimatedWidget;

namespace {

// The participant is built on its own with a null first argument, so these tests need no
// conference.
QSharedPointer<ConferenceCallParticipant> participant(qint64 user)
{
    return QSharedPointer<ConferenceCallParticipant>::create(
        nullptr, CallParticipantId(CallParticipantId::User, user),
        ConferenceCallParticipant::IsConnected);
}

// A new QImage has undefined content, so it is cleared first. DrawChildren without the window
// background flag leaves unpainted places transparent, and the alpha values read later come from
// the toast's own painting.
QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

// Two clocks are at work: the fades follow the fake clock and move when a test advances it, while
// the stay is a real QTimer and needs real time.
class TestCallEventNotification : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { guitest::initStyle(); }

    void lifecycle()
    {
        // Declared before the host, so it is destroyed after the host and its toast.
        guitest::FakeAnimationClock clock;
        QWidget host;
        host.resize(600, 400);
        auto* toast = new CallEventNotification(&host);
        QCOMPARE(toast->size(), QSize(crv::gui::scaled(300, crv::gui::style.scale),
                                      crv::gui::scaled(70, crv::gui::style.scale)));
        QVERIFY(guitest::showAndExpose(&host));
        // Qt shows a child along with its parent unless it was hidden explicitly, so the toast
        // must have hidden itself.
        QVERIFY(!toast->isVisible());
        QSignalSpy faded(toast, &CallEventNotification::fadedOut);

        toast->showNotification(participant(11), QStringLiteral("joined the call"), nullptr);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->animationState(), int(RVAnimatedWidget::Showing));
        QVERIFY(toast->hideTimer()->isActive());
        QVERIFY(toast->hideTimer()->isSingleShot());
        QCOMPARE(toast->hideTimer()->interval(), 2500);
        // The fade in lasts 250 ms: at 240 it still runs, and ten more end it.
        clock.advance(240);
        QCOMPARE(toast->animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(10);
        QCOMPARE(toast->animationState(), int(RVAnimatedWidget::NoAnimation));
        QVERIFY(!guitest::saveScreenshot(&host, QStringLiteral("event-toast")).isEmpty());

        // A second notice replaces the content and starts the stay again.
        const int first = toast->hideTimer()->remainingTime();
        // Lets at least 100 ms of real time pass, so that a restarted timer differs clearly from
        // one that ran on. With 2490 ms left at first, it waits until less than 2390 remain.
        QTRY_VERIFY_WITH_TIMEOUT(toast->hideTimer()->remainingTime() < first - 100, 2000);
        toast->showNotification(participant(12), QStringLiteral("left the call"), nullptr);
        const int restarted = toast->hideTimer()->remainingTime();
        // The margin of 20 ms allows for the time between the two readings. In the same example
        // more than 2470 ms must remain, which a timer that was not restarted cannot reach.
        QVERIFY2(restarted > first - 20,
                 qPrintable(QStringLiteral("%1 after %2").arg(restarted).arg(first)));
        QCOMPARE(toast->text(), QStringLiteral("left the call"));
        QCOMPARE(toast->participant()->id().id(), qint64(12));
        QVERIFY(faded.isEmpty());

        // The stay ends (shortened here): a 200 ms fade, then fadedOut.
        toast->hideTimer()->start(1);
        QTRY_COMPARE_WITH_TIMEOUT(toast->animationState(), int(RVAnimatedWidget::Hiding), 2000);
        clock.advance(190);
        QVERIFY(faded.isEmpty());
        clock.advance(10);
        // Exactly one signal, and none at 190 ms, so it marks the end of the fade and not its
        // start.
        QCOMPARE(faded.size(), 1);
        QVERIFY(!toast->isVisible());
    }

    void opacity_data()
    {
        // The expected background alpha is 128 times the opacity: 0.75 gives 96 and 0.5 gives 64.
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("backgroundAlpha");
        QTest::newRow("full") << 1.0 << 128;
        QTest::newRow("three quarters") << 0.75 << 96;
        QTest::newRow("half") << 0.5 << 64;
    }
    void opacity()
    {
        QFETCH(double, opacity);
        QFETCH(int, backgroundAlpha);
        guitest::FakeAnimationClock clock;
        QWidget host;
        host.resize(600, 400);
        auto* toast = new CallEventNotification(&host);
        QVERIFY(guitest::showAndExpose(&host));
        // Nothing is painted before a participant is known.
        toast->show();
        QCOMPARE(qAlpha(render(toast).pixel(3, toast->height() / 2)), 0);
        toast->showNotification(participant(11), QStringLiteral("raised a hand"), nullptr);
        // Finishes the fade in, so that its own opacity does not mix with the one set next.
        clock.advance(250);
        toast->setOpacity(opacity);
        const QImage image = render(toast);
        // Between the rounded corner and the avatar only the background shows.
        const QRgb background = image.pixel(3, toast->height() / 2);
        QVERIFY2(qAbs(qAlpha(background) - backgroundAlpha) <= 2,
                 qPrintable(QString::number(qAlpha(background))));
        // The image is premultiplied and pixel() returns the stored value, so red is divided by
        // alpha to get the colour back. A red of 52 at alpha 128 is stored as 26 and comes back as
        // 51, hence the tolerance; qMax avoids a division by zero.
        QVERIFY(qAbs(qRed(background) * 255 / qMax(1, qAlpha(background)) - 52) <= 3);
        // The avatar's middle is drawn at the full content opacity.
        const int side = toast->height() - 2 * crv::gui::style.px8;
        const QRgb avatar =
            image.pixel(crv::gui::style.px8 + side / 2, crv::gui::style.px8 + side / 4);
        QVERIFY2(qAlpha(avatar) > backgroundAlpha, qPrintable(QString::number(qAlpha(avatar))));
    }

    // A notice coming while a menu of the same window is open is drawn
    // under the menu; a closed menu stays closed.
    void staysUnderOpenMenu()
    {
        guitest::FakeAnimationClock clock;
        QWidget host;
        host.resize(600, 400);
        // Both menus are created before the toast. Qt stacks later siblings on top, so without
        // further action the toast would cover the open menu.
        auto* menu = new MenuToolBox(&host, QSize(150, 50));
        menu->addItem(1, QStringLiteral("Back"));
        menu->addItem(2, QStringLiteral("Settings"));
        auto* closedMenu = new MenuToolBox(&host, QSize(150, 50));
        closedMenu->addItem(3, QStringLiteral("Chat"));
        closedMenu->hide();
        auto* toast = new CallEventNotification(&host);
        QVERIFY(guitest::showAndExpose(&host));
        menu->move(40, 40);
        menu->popup(0);
        // Lets the menu finish opening, so the pixel taken below is its final colour.
        clock.advance(250);
        QVERIFY(menu->isVisible());
        const QPoint inMenu = menu->geometry().center();
        const QRgb menuPixel = render(&host).pixel(inMenu);

        // Puts the menu's centre 20 pixels inside the toast's top left corner. Without this
        // overlap the comparison of pixels would pass whatever the stacking.
        toast->move(inMenu - QPoint(20, 20));
        toast->showNotification(participant(11), QStringLiteral("joined the call"), nullptr);
        clock.advance(250);
        QVERIFY(toast->isVisible());
        QVERIFY(toast->geometry().contains(inMenu));
        const QObjectList& order = host.children();
        // Qt paints sibling widgets in the order of the child list, so a higher index means drawn
        // later and on top.
        QVERIFY(order.indexOf(menu) > order.indexOf(toast));
        QCOMPARE(render(&host).pixel(inMenu), menuPixel);
        // Bringing the menus above the toast must not open one that the user has closed.
        QVERIFY(!closedMenu->isVisible());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestCallEventNotification)

#include "tst_calleventnotification.moc"
