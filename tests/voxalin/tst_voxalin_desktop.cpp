// Desktop capture on a private X server with a window manager: the listing
// of screens and windows, screen and window capture, bad ids, small windows
// and the cursor; displays opened and closed on several threads at once.
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "modules/desktop_capture/desktop_capture_options.h"
#include "rtc_base/logging.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tests/voxalin/desktopkit.h"
#include "tests/voxalin/voxalinfixture.h"
#include "tests/voxalin/xdisplaychurn.h"
#include "voxalin/src/desktopcapturer.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"

using namespace crv::voxalin;
using namespace voxtest;

// The cases run on the X server that main() starts and share one coloured window at its centre, so
// a screen capture and a window capture can both be checked by the colour of their middle pixel.
// capture() hands each case a running capturer that detaches itself when it is released. A case
// that changes the window or the display has to put it back for those that follow.
class TestVoxalinDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listing();
    void screenCapture();
    void unknownSource();
    void smallWindow();
    void cursor_data();
    void cursor();
    void largeScreenScaled();
    void displaysComeAndGoOnSeveralThreads();

private:
    // A capturer of `id` with `sink` attached; frames flow until it is destroyed.
    std::shared_ptr<DesktopCapturer> capture(ImageSink* sink, int64_t id, bool cursor = false);
    int64_t windowId();

    testsupport::X11TestWindow window_;
};

void TestVoxalinDesktop::initTestCase()
{
    setLogCallback(&recordLog);
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // The window is centred on the 1280 x 720 screen: 440 + 400 / 2 = 640 and 210 + 300 / 2 = 360.
    // The colour checks at the middle of the screen depend on this position.
    QVERIFY2(window_.show(kWindowTitle, kWindowRgb, 440, 210, 400, 300), window_.error().c_str());
}

void TestVoxalinDesktop::cleanupTestCase()
{
    destroyDeviceManager();
    setLogCallback(nullptr);
}

std::shared_ptr<DesktopCapturer> TestVoxalinDesktop::capture(ImageSink* sink, int64_t id,
                                                             bool cursor)
{
    auto capturer =
        std::shared_ptr<DesktopCapturer>(new DesktopCapturer(10, cursor), [sink](auto* c) {
            // The sink is detached before the capturer is deleted, so no frame is sent to it
            // during the teardown. Callers declare the sink before the capturer, which makes the
            // sink the longer-lived of the two.
            c->RemoveSink(sink);
            delete c;
        });
    // Without a choice the capturer takes the first screen.
    if (id != 0)
        capturer->setRequestedSource(id);
    // Attached last, so that the frames the sink receives come from the source chosen above and
    // not from the default one.
    capturer->AddOrUpdateSink(sink, rtc::VideoSinkWants());
    return capturer;
}

// Looks the window up in a fresh listing by its title. It returns -1 when the window is not
// listed, so callers check for a positive id before they capture.
int64_t TestVoxalinDesktop::windowId()
{
    const DesktopCaptureSourceList sources = deviceManager()->desktopCaptureSources();
    for (const DesktopCaptureSource& s : *sources)
        if (s.id.type == 1 && s.title == kWindowTitle)
            return s.id.id;
    return -1;
}

void TestVoxalinDesktop::listing()
{
    // The list has to stay alive to the end of the case: the references into it and the images
    // made from the thumbnails all use its memory.
    const DesktopCaptureSourceList sources = deviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    const DesktopCaptureSource& screen = sources->front();
    QCOMPARE(screen.id.type, 0);
    QCOMPARE(screen.id.index, 0);
    // The platform's own title, or "Screen 1" for an untitled first screen.
    webrtc::DesktopCapturer::SourceList platformScreens;
    std::unique_ptr<webrtc::DesktopCapturer> lister = webrtc::DesktopCapturer::CreateScreenCapturer(
        webrtc::DesktopCaptureOptions::CreateDefault());
    QVERIFY(lister && lister->GetSourceList(&platformScreens) && !platformScreens.empty());
    QCOMPARE(screen.id.id, int64_t(platformScreens.front().id));
    const std::string title = platformScreens.front().title;
    QCOMPARE(screen.title, title.empty() ? std::string("Screen 1") : title);
    QCOMPARE(screen.thumbnailWidth, 1280);
    QCOMPARE(screen.thumbnailHeight, 720);
    // Four bytes per pixel make at least 5120 bytes per row. Rows may be padded, so the stride and
    // not the width is used to step through the thumbnail.
    QVERIFY(screen.thumbnailStride >= 1280 * 4);
    // Set at the first window; a screen found after that breaks the order of screens first,
    // windows second.
    bool windowsStarted = false;
    const DesktopCaptureSource* ours = nullptr;
    for (const DesktopCaptureSource& s : *sources) {
        if (s.id.type == 1)
            windowsStarted = true;
        else
            QVERIFY2(!windowsStarted, "a screen after the windows");
        if (s.id.type == 1 && s.title == kWindowTitle)
            ours = &s;
    }
    QVERIFY2(ours, "the test window is not listed");
    QCOMPARE(ours->thumbnailWidth, 400);
    QCOMPARE(ours->thumbnailHeight, 300);
    for (const DesktopCaptureSource* s : {&screen, ours}) {
        // QImage wraps the thumbnail without copying it.
        const QImage image(reinterpret_cast<const uchar*>(s->thumbnail), s->thumbnailWidth,
                           s->thumbnailHeight, s->thumbnailStride, QImage::Format_RGB32);
        QVERIFY(image.save(artifactsDir() + QString("/voxalin-desktop-thumbnail-%1.png")
                                                .arg(s->id.type == 0 ? "screen" : "window")));
        // Both middles show the test window: pixel 640, 360 of the screen thumbnail and pixel 200,
        // 150 of the window's own.
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        QVERIFY2(nearColour(centre, kWindowRgb), qPrintable(QString::number(centre, 16)));
    }
}

void TestVoxalinDesktop::screenCapture()
{
    ImageSink sink;
    std::shared_ptr<DesktopCapturer> capturer = capture(&sink, 0);
    QVERIFY(capturer->running());
    // A second frame shows that capturing goes on after the first.
    QTRY_VERIFY_WITH_TIMEOUT(sink.frames >= 2, 10000);
    const QImage image = sink.last();
    QCOMPARE(image.size(), QSize(1280, 720));
    QVERIFY(nearColour(image.pixel(640, 360), kWindowRgb));
    QVERIFY(countLog("DesktopCapturer::SetSource() screen source ' 0 ' selected") >= 1);
    // Runs the deleter from capture(). The stop line is looked for right away without waiting, so
    // the capturer must have stopped by the time its destructor returns.
    capturer.reset();
    QVERIFY(countLog("DesktopCapturer stopped") >= 1);
}

void TestVoxalinDesktop::unknownSource()
{
    ImageSink sink;
    const size_t from = logSize();
    std::shared_ptr<DesktopCapturer> capturer = capture(&sink, 987654321);
    QTRY_VERIFY_WITH_TIMEOUT(
        countLogSince(from, "DesktopCapturer::setSource() id 987654321 is not found") >= 1, 10000);
    // Without a source nothing is captured; failures reported to it are
    // logged when they change, a repeated one once.
    using Result = webrtc::DesktopCapturer::Result;
    capturer->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
    capturer->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
    capturer->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    capturer->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    QCOMPARE(countLogSince(from, "DesktopCapturer::OnCaptureResult() result == ERROR_PERMANENT"),
             1);
    QCOMPARE(countLogSince(from, "DesktopCapturer::OnCaptureResult() result == ERROR_TEMPORARY"),
             1);
    capturer.reset();
    // Read after the capturer is gone, when no further frame can arrive.
    QCOMPARE(sink.frames.load(), 0);
}

void TestVoxalinDesktop::smallWindow()
{
    const int64_t id = windowId();
    QVERIFY(id > 0);
    ImageSink sink;
    const size_t from = logSize();
    std::shared_ptr<DesktopCapturer> capturer = capture(&sink, id);
    QTRY_VERIFY_WITH_TIMEOUT(sink.frames >= 1, 10000);
    QCOMPARE(sink.last().size(), QSize(400, 300));
    QVERIFY(nearColour(sink.last().pixel(200, 150), kWindowRgb));

    // Shrinks the window while it is being captured. The capturer has to skip the small frames and
    // carry on, since the same capturer must deliver again once the window has grown.
    QVERIFY2(window_.resize(50, 50), window_.error().c_str());
    QTRY_VERIFY_WITH_TIMEOUT(countLogSince(from, "desktop frame size too small") >= 1, 10000);
    QVERIFY2(window_.resize(200, 200), window_.error().c_str());
    QTRY_VERIFY_WITH_TIMEOUT(sink.last().size() == QSize(200, 200), 10000);
    // Two more frames at the new size show a steady flow, not a single frame after the resize.
    const int framesAt200 = sink.frames;
    QTRY_VERIFY_WITH_TIMEOUT(sink.frames >= framesAt200 + 2, 10000);
    // Several 50 x 50 frames came in; only the first was reported.
    QCOMPARE(countLogSince(from, "desktop frame size too small"), 1);
    capturer.reset();
    // Later cases need the full window. At 200 x 200 from 440, 210 it would end at x 640, while
    // cursor() expects its colour up to x 679.
    QVERIFY2(window_.resize(400, 300), window_.error().c_str());
}

void TestVoxalinDesktop::cursor_data()
{
    QTest::addColumn<bool>("withCursor");
    QTest::newRow("cursor drawn") << true;
    QTest::newRow("no cursor") << false;
}

// Captures the same spot with and without the pointer and counts the pixels that differ from the
// window colour. With the pointer there must be some, without it none of the 3600.
void TestVoxalinDesktop::cursor()
{
    QFETCH(bool, withCursor);
    ImageSink sink;
    std::shared_ptr<DesktopCapturer> capturer = capture(&sink, 0, withCursor);
    QTRY_VERIFY_WITH_TIMEOUT(sink.frames >= 2, 10000);
    const QImage image = sink.last();
    capturer.reset();
    image.save(artifactsDir() +
               QString("/voxalin-desktop-cursor-%1.png").arg(withCursor ? "on" : "off"));
    // The pointer rests at the centre of a new server, over the window.
    int off = 0;
    // The square reaches 20 pixels left of and above the centre and 40 to the right and below,
    // because a usual arrow pointer extends down and right from its tip.
    for (int y = 340; y < 400; ++y)
        for (int x = 620; x < 680; ++x)
            off += !nearColour(image.pixel(x, y), kWindowRgb, 40);
    QCOMPARE(off > 0, withCursor);
}

void TestVoxalinDesktop::largeScreenScaled()
{
    // A second server of that size, for this case only.
    const QByteArray display = qgetenv("DISPLAY");
    // Declared outside the block because its last image is examined after the second server has
    // gone.
    ImageSink sink;
    {
        testsupport::WindowManagerScope large(QStringLiteral("2880x1800x24"), false);
        QVERIFY2(large.isReady(), qPrintable(large.error()));
        std::shared_ptr<DesktopCapturer> capturer = capture(&sink, 0);
        QTRY_VERIFY_WITH_TIMEOUT(sink.frames >= 2, 10000);
        // The capturer is released while the server it reads from is still running.
        capturer.reset();
    }
    // Points the process back at the first server, which the next case uses.
    qputenv("DISPLAY", display);
    // The full screen would have 2880 * 1800 = 5184000 pixels. The ratio check below multiplies
    // crosswise to stay in whole numbers; its margin of 5760 allows for rounding of about 3 pixels
    // in width or 2 in height.
    const QSize size = sink.last().size();
    QVERIFY2(size.width() * size.height() <= kDesktopTargetPixels,
             qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY(size.width() < 2880);
    // The aspect ratio is kept.
    QVERIFY(std::abs(size.width() * 1800 - size.height() * 2880) <= 2880 * 2);
}

// The source listing and a call's capture open and close displays of their
// own on different threads. Once either has run, the display extension's
// records stay, whichever thread closes the last display of its own. Four
// threads meet that moment often enough for a short run.
void TestVoxalinDesktop::displaysComeAndGoOnSeveralThreads()
{
    // Listing the sources once first makes sure that the state described above is reached before
    // the threads start.
    QVERIFY(deviceManager()->desktopCaptureSources());
    // An empty string means success; otherwise the text says what went wrong and becomes the
    // failure message.
    const std::string failure = churnDisplays(4, 1000);
    QVERIFY2(failure.empty(), failure.c_str());
}

int main(int argc, char** argv)
{
    // The server has to be up before the test object exists and must outlive it, since the window
    // is a member of that object. Locals are destroyed in reverse order, so the test goes first
    // and the server last. This is why the file has its own main() instead of a QTest macro.
    testsupport::WindowManagerScope windowManager(QStringLiteral("1280x720x24"));
    // Without a display no case could run, so the program ends with an error code instead of
    // skipping the cases.
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestVoxalinDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voxalin_desktop.moc"
