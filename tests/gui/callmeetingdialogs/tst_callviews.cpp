// The call dialog of an incoming call, the rating dialog through the facade
// and the microphone problem dialog of the call screen body, on the real
// main window with organisation 7 signed in at the loopback test server;
// the main window's boxes above the floating call window.

#include "tests/gui/callscreens/callviewrig.h"

#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callmeetingdialogs/callratingdialog.h"
#include "gui/callmeetingdialogs/callssettingsdialog.h"
#include "gui/callscreens/callwindow.h"
#include "gui/callscreens/micproblemsdialog.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/rating.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>

using callviewtest::BodyHost;
using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::gui::CallDialog;
using crv::gui::CallRatingDialog;
using crv::gui::MicProblemsDialog;
using dialogtest::kWait;
using B = crv::gui::CallControlPanel;

// Drives the call dialogs on one rig that stays signed in for the whole run. A test typically
// enters a call situation or asks the facade for a box, waits until the box has settled, works its
// widgets and waits for it to go away. Cleanup then closes whatever is left and leaves the call,
// so the tests do not depend on each other. The microphone tests also share state through
// CallWidget's static flag and the stored calls settings.
class TestCallViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.manager();
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        // Closing one box can bring another in its place, so this repeats until no holder is left.
        // A wait that times out returns from the slot, so the loop cannot run forever.
        while (rig_.currentHolder()) {
            rig_.currentHolder()->dialog()->close();
            QTRY_VERIFY_WITH_TIMEOUT(
                !rig_.currentHolder() || rig_.currentHolder()->dialog() == nullptr, kWait);
        }
        QVERIFY(rig_.leave());
    }

    void incomingCallDialog_data();
    void incomingCallDialog();
    void rating_data();
    void rating();
    void ratingReceiverGone();
    void ratingStarsFill_data();
    void ratingStarsFill();
    void micProblemDialogOnce();
    void micProblemDialogOutlivesBody();
    void micProblemShowSettings();
    void boxAboveFloatingCall_data();
    void boxAboveFloatingCall();

private:
    CallViewRig rig_;
};

void TestCallViews::incomingCallDialog_data()
{
    // The state the call goes to at the end. Being accepted and being ended must both close the
    // dialog without a click.
    QTest::addColumn<qint32>("next");
    QTest::newRow("accepted") << qint32(crv::ACTIVE);
    QTest::newRow("ended") << qint32(crv::INACTIVE);
}

void TestCallViews::incomingCallDialog()
{
    QFETCH(qint32, next);
    rig_.enter(Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING});
    crv::UiFacade::instance()->showDialog(new CallDialog, false, false);
    QVERIFY(rig_.settleBox());
    QPointer<CallDialog> dialog = rig_.current<CallDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->name(), QStringLiteral("dlg_call"));
    crv::gui::CallWidget* body = dialog->body();
    QVERIFY(body->isActive());
    B* panel = body->controlPanel();
    QVERIFY(panel->isIncomingLayout());
    // Without a camera the video button is not offered, so the expected set depends on the machine
    // that runs the test.
    QList<int> expected{B::MicButton, B::VideoButton, B::AcceptButton, B::EndCallButton};
    if (!crv::calls::hasVideoCaptureDevices())
        expected.removeAll(B::VideoButton);
    // Goes through every button the panel has, so one shown by mistake fails as well as one that
    // is missing.
    for (int i = 0; i < B::kButtonCount; ++i)
        QCOMPARE(panel->isButtonShown(i), expected.contains(i));
    const int side = crv::gui::scaled(58, crv::gui::style.scale);
    for (int index : expected)
        QCOMPARE(panel->button(index)->width(), side);
    // Right-aligned over the dark strip.
    const int lastRight = panel->button(B::EndCallButton)->geometry().right();
    // QRect::right() is left + width - 1, so a button flush with the edge of a panel 400 wide ends
    // at 399. One px1 of slack is allowed.
    QVERIFY(lastRight >= panel->width() - 1 - crv::gui::style.px1);
    // With a side of 58 the sample lies at (29, 2), in the middle near the top edge, where the
    // button's own colour shows and not its icon.
    QTRY_COMPARE_WITH_TIMEOUT(
        guitest::pixelAt(panel->button(B::AcceptButton)->iconButton(), QPoint(side / 2, 2)),
        QColor(0, 153, 51), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(
        guitest::pixelAt(panel->button(B::EndCallButton)->iconButton(), QPoint(side / 2, 2)),
        QColor(171, 55, 55), kWait);
    // The body follows the camera's aspect, 1.333 without one.
    const int m = body->controlPanelMinimumWidth();
    // Everything follows from the panel's minimum width. With m = 300 and px16 = 16 the body is
    // (300 + 16) * 2 = 632 wide, and its height is the panel's plus 64 plus int(600 / 1.333) =
    // 450. The cast cuts off the fraction, so the test has to round the same way as the layout.
    QCOMPARE(body->width(), (m + crv::gui::style.px16) * 2);
    QCOMPARE(body->height(),
             body->controlPanelHeight() + 4 * crv::gui::style.px16 + int(2.0 * m / 1.333));

    // Tooltips only while hovered.
    crv::gui::ButtonTooltip* tip = panel->button(B::AcceptButton)->tooltip();
    QVERIFY(tip);
    QVERIFY(!tip->isVisible());
    // The enter and leave events are sent directly, so the result does not hang on where the real
    // pointer is.
    guitest::sendEnter(panel->button(B::AcceptButton));
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), kWait);
    QCOMPARE(tip->text(), QStringLiteral("Accept"));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("calldialog_incoming")));
    guitest::sendLeave(panel->button(B::AcceptButton));
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), kWait);

    // Escape keeps it.
    QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
    // Gives a close that Escape might have queued the chance to run; without it the next check
    // could pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(rig_.current<CallDialog>(), dialog.data());

    // Only the call's state changes here; the dialog has to notice and close by itself.
    rig_.call()->setState(next);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<CallDialog>(), kWait);
}

void TestCallViews::rating_data()
{
    // An untouched dialog reports the full 5, the leftmost pixel gives the smallest step of 0.5,
    // and Escape reports 0 instead of staying silent. The 100000 only means "beyond the right end"
    // and is cut to the last pixel of the stars.
    QTest::addColumn<int>("x");  // -1 untouched, -2 Escape, else where the pointer releases
    QTest::addColumn<float>("value");
    QTest::newRow("untouched") << -1 << 5.0f;
    QTest::newRow("left end") << 0 << 0.5f;
    QTest::newRow("right end") << 100000 << 5.0f;
    QTest::newRow("escape") << -2 << 0.0f;
}

void TestCallViews::rating()
{
    QFETCH(int, x);
    QFETCH(float, value);
    // The receiver lives until the test returns, so the callback stays valid throughout;
    // ratingReceiverGone covers the other case.
    QObject receiver;
    // A list and not a single number, so that the count of reports can be checked along with the
    // value.
    QList<float> got;
    crv::UiFacade::instance()->showCallRatingDialog(&receiver,
                                                    [&got](float rating) { got.append(rating); });
    QVERIFY(rig_.settleBox());
    CallRatingDialog* dialog = rig_.current<CallRatingDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->name(), QStringLiteral("dlg_callrating"));
    crv::gui::Rating* stars = dialog->rating();
    if (x == -2) {
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
    } else {
        if (x >= 0) {
            // Sent straight to the stars: the shared X server's own pointer,
            // moved by other programs, cannot come between.
            const QPoint at(std::min(x, stars->width() - 1), stars->height() / 2);
            guitest::sendEnter(stars);
            // The move carries the held left button and changes only the hover value. The rating
            // itself is set by the release, which is why the two are checked at different points.
            QMouseEvent move(QEvent::MouseMove, at, stars->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(stars, &move);
            QCOMPARE(stars->hoverValue(), value);
            QMouseEvent release(QEvent::MouseButtonRelease, at, stars->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, {});
            QCoreApplication::sendEvent(stars, &release);
            QCOMPARE(stars->value(), value);
        }
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callrating_dialog")));
        QVERIFY(rig_.clickBox(true));
    }
    // The size is awaited first, because first() may not be called on an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, kWait);
    QCOMPARE(got.first(), value);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<CallRatingDialog>(), kWait);
}

void TestCallViews::ratingReceiverGone()
{
    // Held by a unique_ptr so that it can be deleted while the box is still open.
    auto receiver = std::make_unique<QObject>();
    int calls = 0;
    crv::UiFacade::instance()->showCallRatingDialog(receiver.get(), [&calls](float) { ++calls; });
    QVERIFY(rig_.settleBox());
    QVERIFY(rig_.current<CallRatingDialog>());
    receiver.reset();
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<CallRatingDialog>(), kWait);
    // Accepting still closes the dialog, but the callback is dropped together with its receiver.
    // It is counted after the dialog is gone, so a late call would show.
    QCOMPARE(calls, 0);
}

void TestCallViews::ratingStarsFill_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("filled");
    QTest::newRow("five") << 5.0f << 5;
    QTest::newRow("two") << 2.0f << 2;
    // Half a star does not reach the sampled middle of the first star, so none counts as filled.
    QTest::newRow("half") << 0.5f << 0;
}

// The middle of each star shows the gold of the value up to the value and
// not beyond it.
void TestCallViews::ratingStarsFill()
{
    QFETCH(float, value);
    QFETCH(int, filled);
    // No receiver and no callback: only the painting matters here, and the box is turned down at
    // the end.
    crv::UiFacade::instance()->showCallRatingDialog(nullptr, {});
    QVERIFY(rig_.settleBox());
    CallRatingDialog* dialog = rig_.current<CallRatingDialog>();
    QVERIFY(dialog);
    crv::gui::Rating* stars = dialog->rating();
    // The value itself, not one under the display's pointer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stars, &leave);
    QVERIFY(!stars->isHovering());
    stars->setValue(value);
    const QImage image = stars->grab().toImage();
    const QRect band = stars->starArea();
    // A star is a square as high as the widget without its upper and lower margin.
    const int side = stars->height() - 2 * stars->margin();
    const QColor gold(250, 175, 59);
    for (int i = 0; i < stars->starCount(); ++i) {
        // Half a spacing comes before the first star and a full one between two. With the band at
        // 0, spacing 4 and side 20, the middles are at 2 + 10 = 12, then 36, 60 and so on.
        const int x = band.left() + stars->spacing() / 2 + i * (side + stars->spacing()) + side / 2;
        // The grabbed image is in device pixels, while x and the band are in widget coordinates,
        // hence the factor.
        const QColor middle =
            image.pixelColor(QPoint(x, band.top() + side / 2) * image.devicePixelRatio());
        // Works both ways: a star below the count must be gold, and one from the count on must not
        // be.
        QCOMPARE(middle.rgb() == gold.rgb(), i < filled);
    }
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<CallRatingDialog>(), kWait);
}

void TestCallViews::micProblemDialogOnce()
{
    // Declared first and therefore destroyed last, after the bodies that run under these settings.
    callviewtest::MicSettings settings(true);
    rig_.enter(Situation{});
    BodyHost first(crv::gui::InMainWindow, QSize(900, 600));
    BodyHost second(crv::gui::InMainWindow, QSize(900, 600));
    first.body->activate();
    second.body->activate();
    // activate() arms the check that later opens the dialog. Two bodies are armed here, so both
    // will want to report the same problem.
    QVERIFY(first.body->micCheckTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.current<MicProblemsDialog>(), kWait);
    QVERIFY(rig_.settleBox());
    // The flag is static and so shared by all bodies; it is what keeps the second one from opening
    // a dialog of its own.
    QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
    MicProblemsDialog* dialog = rig_.current<MicProblemsDialog>();
    // The other body's check finds the dialog already on screen.
    QTRY_VERIFY_WITH_TIMEOUT(
        !first.body->micCheckTimer().isActive() && !second.body->micCheckTimer().isActive(), kWait);
    // findChildren looks through the whole window, so a second dialog hidden behind the first
    // would be counted too.
    QCOMPARE(rig_.window()->findChildren<MicProblemsDialog*>().size(), 1);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("micproblems_dialog")));

    QTest::mouseClick(dialog->checkbox(), Qt::LeftButton, {}, dialog->checkbox()->rect().center());
    QVERIFY(dialog->dontShowAgain());
    // The tick counts although the box is closed with its other button and not accepted: the
    // setting must be off afterwards.
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<MicProblemsDialog>(), kWait);
    QVERIFY(!crv::config::callsConfig().showMicProblemDialog());
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
    // Ticked: no check is armed again.
    QVERIFY(!first.body->micCheckTimer().isActive());
    QVERIFY(!second.body->micCheckTimer().isActive());
    first.body->deactivate();
    second.body->deactivate();
}

void TestCallViews::micProblemDialogOutlivesBody()
{
    callviewtest::MicSettings settings(true);
    rig_.enter(Situation{});
    // On the heap so that the body can be deleted in the middle of the test.
    auto view = std::make_unique<BodyHost>(crv::gui::InMainWindow, QSize(900, 600));
    view->body->activate();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.current<MicProblemsDialog>(), kWait);
    QVERIFY(rig_.settleBox());
    // A mode change deletes the body while the dialog is open.
    view.reset();
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<MicProblemsDialog>(), kWait);
    // The flag has to be cleared although the body that opened the dialog is gone. If it stayed
    // set, no later body could report a problem.
    QVERIFY(!crv::gui::CallWidget::isMicProblemDialogShown());
    // The box was not ticked, so the warning stays switched on.
    QVERIFY(crv::config::callsConfig().showMicProblemDialog());
}

void TestCallViews::micProblemShowSettings()
{
    callviewtest::MicSettings settings(true);
    rig_.enter(Situation{});
    BodyHost view(crv::gui::InMainWindow, QSize(900, 600));
    view.body->activate();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.current<MicProblemsDialog>(), kWait);
    // The check rests while its own dialog is open.
    QVERIFY(!view.body->micCheckTimer().isActive());
    // "Show settings" with the box unticked: the check is armed again once the
    // settings are done with.
    QVERIFY(rig_.clickBox(true));
    // The settings dialog in its place; the check waits until it closes.
    QVERIFY(rig_.waitFor<crv::gui::CallsSettingsDialog>());
    // The flag covers the settings dialog as well, so no body reports the problem again while the
    // user may be solving it.
    QVERIFY(crv::gui::CallWidget::isMicProblemDialogShown());
    QVERIFY(!view.body->micCheckTimer().isActive());
    QVERIFY(rig_.dismissBox());
    QTRY_VERIFY_WITH_TIMEOUT(!crv::gui::CallWidget::isMicProblemDialogShown(), kWait);
    // Armed again only because the body is still active and the box was not ticked; compare
    // micProblemDialogOnce, where the tick keeps it off.
    QVERIFY(view.body->micCheckTimer().isActive());
    QVERIFY(crv::config::callsConfig().showMicProblemDialog());
    view.body->deactivate();
}

void TestCallViews::boxAboveFloatingCall_data()
{
    // Chooses the facade call that brings up the box: 0 and 1 are tested for, and any other value
    // ends in the error box.
    QTest::addColumn<int>("kind");
    QTest::newRow("delete account question") << 0;
    QTest::newRow("logout question") << 1;
    QTest::newRow("error box") << 2;
}

namespace {

// The top-level window that the point on the screen shows.
QWidget* windowAt(const QPoint& global)
{
    // widgetAt gives the innermost widget of this program at the point, or null where there is
    // none; window() climbs from there to the top level. The result tells which of the program's
    // windows is in front at that point.
    QWidget* widget = QApplication::widgetAt(global);
    return widget ? widget->window() : nullptr;
}

}  // namespace

// The floating call window stays above every window; a box of the main window
// that it covers comes up above it for as long as it is shown, and the call
// window is back on top after it.
void TestCallViews::boxAboveFloatingCall()
{
    QFETCH(int, kind);
    crv::UiFacadeImpl* facade = crv::UiFacadeImpl::instance();
    crv::gui::MainWindow* main = facade->mainWindow();
    QVERIFY(main);
    rig_.enter(Situation{});
    // A failed check returns early, so the guard takes the call window down in that case too and
    // the next test does not start with it.
    const auto noCall = qScopeGuard([facade] { facade->setCallGuiMode(crv::gui::NoCallGui); });
    facade->setCallGuiMode(crv::gui::Floating);
    QPointer<crv::gui::CallWindow> call = facade->callWindow();
    QVERIFY(call);
    QVERIFY(QTest::qWaitForWindowExposed(call));
    // The call window is centred over the main window so that the two are sure to overlap. With
    // the centre at (500, 400) and a call window of 300 by 200, its top left goes to (350, 300).
    const QPoint centre = main->geometry().center();
    call->setWindowGeometry(
        QRect(centre - QPoint(call->width() / 2, call->height() / 2), call->size()));
    // The window manager moves windows in its own time, so the new place has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(call->geometry().contains(centre), kWait);
    // The main window is made active on purpose: even then the call window must lie in front,
    // which is the starting point for the comparison below.
    main->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(windowAt(centre), static_cast<QWidget*>(call.data()), kWait);

    if (kind == 0)
        facade->confirmDeleteAccount(false, QString());
    else if (kind == 1)
        facade->confirmLogout();
    else
        facade->showError(QStringLiteral("Failed to delete account"), QString());
    QVERIFY(rig_.settleBox());
    QPointer<crv::gui::MessageBox> box = rig_.current<crv::gui::MessageBox>();
    QVERIFY(box);
    // The call window may not simply be hidden to make room for the box.
    QVERIFY(call->isVisible());
    const QPoint boxCentre = box->mapToGlobal(box->rect().center());
    // Makes sure that the call window really covers the box's place. Without an overlap the next
    // check would pass even if nothing had been raised.
    QVERIFY(call->geometry().contains(boxCentre));
    QTRY_COMPARE_WITH_TIMEOUT(windowAt(boxCentre), static_cast<QWidget*>(main), kWait);

    box->close();
    // The order is restored only once the overlay is gone, so that is waited for before the call
    // window is looked at.
    QTRY_VERIFY_WITH_TIMEOUT(!main->overlay(), kWait);
    QVERIFY(call);
    // The window must still exist, carry its stay-on-top flag, and in fact be in front again; the
    // flag alone would not prove the last.
    QVERIFY(call->windowFlags() & Qt::WindowStaysOnTopHint);
    QTRY_COMPARE_WITH_TIMEOUT(windowAt(centre), static_cast<QWidget*>(call.data()), kWait);
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallViews>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_callviews.moc"
