// The whiteboard shared in a real one-to-one call with the call peer
// program: the real facade shows the whiteboard window, the call library
// captures that X window, the peer is told of the shared screen, and
// closing the window stops the sharing.

#include "tests/calls/rendererframe.h"
#include "tests/calls/signalling/signallingitems.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/gui/chatview/drawingevents.h"
#include "tests/support/pulserig.h"
#include "tests/support/windowmanager.h"

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/chatview/buttongrids.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"
#include "gui/chatview/whiteboardwindow.h"
#include "tl/schema/calls/signalling.h"

#include <QScopeGuard>

using crv::calls::CallsManager;
using crv::gui::PainterWidget;
using crv::gui::WhiteboardWindow;
using dialogtest::kWait;

class TestWhiteboardCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sharedInTheCall();

private:
    // The screen-sharing notices this side sent, in order: true when off.
    QList<bool> sharingNotices() const
    {
        const auto items = rig_.requests(tl::calls::TLPDisableScreenSharing::kTypeId);
        if (!items)
            return {};
        QList<bool> out;
        for (const testserver::ClientItem& item : *items) {
            const auto request = callstest::requestOf<tl::calls::TLPDisableScreenSharing>(item);
            if (request)
                out.append(request->disabled.value);
        }
        return out;
    }

    testsupport::PulseRig pulse_;
    dialogtest::DialogRig rig_;
    peercalltest::PeerCall call_;
};

void TestWhiteboardCall::initTestCase()
{
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    CallsManager::instance();
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
}

void TestWhiteboardCall::cleanupTestCase()
{
    call_.stop();
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestWhiteboardCall::sharedInTheCall()
{
    const auto hangUp = qScopeGuard([this] { call_.end(); });
    QVERIFY(call_.connect(rig_));
    CallsManager* calls = CallsManager::instance();
    crv::CallEntity* call = calls->callEntity();
    QVERIFY(call->testFlags(crv::DesktopMuted));
    QVERIFY(sharingNotices().isEmpty());

    calls->enableWhiteboard();
    WhiteboardWindow* window = rig_.facade()->whiteboardWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const qint64 number = qint64(window->winId());
    QVERIFY(number != 0);
    QCOMPARE(rig_.facade()->whiteboardWindowNumber(), number);
    // The library shares that X window, and the peer is told.
    QTRY_VERIFY_WITH_TIMEOUT(!call->testFlags(crv::DesktopMuted), kWait);
    QCOMPARE(call->desktopCaptureSourceId(), (crv::voxalin::DesktopCaptureSourceId{1, number, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(sharingNotices(), QList<bool>{false}, kWait);

    // What is drawn on the page is what the library captures (away from the
    // pointer in the screen's middle, which the capture shows).
    PainterWidget* surface = window->surface();
    QTRY_VERIFY_WITH_TIMEOUT(surface->toolsPopup() && surface->toolsPopup()->isVisible(), kWait);
    crv::gui::DrawToolsWidget* tools = surface->tools();
    drawingtest::clickCell(tools->penGrid(), 7);
    drawingtest::clickCell(tools->colorGrid(), 6);
    const int y = surface->height() / 2;
    drawingtest::drag(surface, {QPoint(40, y), QPoint(surface->width() - 40, y)});
    QCOMPARE(surface->layers().size(), 1);
    const QPoint onStroke = surface->mapTo(window, QPoint(surface->width() / 4, y));
    const QPoint offStroke = surface->mapTo(window, QPoint(surface->width() / 4, y + 80));
    QImage frame;
    const bool captured = QTest::qWaitFor(
        [&] {
            frame = callstest::frameOf(calls->renderer(crv::voxalin::LocalDesktopVideo));
            if (frame.isNull() || frame.width() < window->width() / 2)
                return false;
            const double sx = double(frame.width()) / window->width();
            const double sy = double(frame.height()) / window->height();
            const auto at = [&](QPoint p) { return frame.pixel(int(p.x() * sx), int(p.y() * sy)); };
            return callstest::nearColour(at(onStroke), 0x0000ff) &&
                   callstest::nearColour(at(offStroke), 0xffffff);
        },
        kWait);
    if (!frame.isNull())
        frame.save(callstest::artifactsDir() + QStringLiteral("/whiteboard-call-capture.png"));
    QVERIFY2(captured, qPrintable(QStringLiteral("frame %1 x %2 of a %3 x %4 window")
                                      .arg(frame.width())
                                      .arg(frame.height())
                                      .arg(window->width())
                                      .arg(window->height())));
    QCOMPARE(call->state(), qint32(crv::ACTIVE));
    QCOMPARE(call_.peer.state(), qint32(crv::ACTIVE));

    // Closing the whiteboard ends the sharing; the call goes on.
    QVERIFY(window->close());
    QVERIFY(call->testFlags(crv::DesktopMuted));
    QCOMPARE(call->desktopCaptureSourceId(), crv::voxalin::DesktopCaptureSourceId());
    QTRY_COMPARE_WITH_TIMEOUT(sharingNotices(), (QList<bool>{false, true}), kWait);
    QCOMPARE(call->state(), qint32(crv::ACTIVE));
}

int main(int argc, char** argv)
{
    // The call library captures only windows a window manager has taken.
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), true);
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return windowstest::runTests<TestWhiteboardCall>(argc, argv);
}

#include "tst_whiteboardcall.moc"
