// The video tile on real renderers of the call library: its states and
// captions, sizing, pictures, badge, hover and animated moves.

#include "app/core/applog.h"
#include "base/model/calleruser.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/style.h"
#include "tests/gui/callscreens/videorig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

using callscreenstest::CameraPair;
using callscreenstest::FrameFeed;
using callscreenstest::Picture;
using crv::base::CallerUserUnknown;
using crv::base::CallParticipantId;
using crv::gui::Color;
using crv::gui::VideoRendererWrapper;
using crv::gui::VideoTileTimings;
using crv::gui::VideoWidget;

namespace {

// Fill behind the picture; two tests depend on its value, as pictureIntoImage blends with 16 at
// half opacity and compares the strip outside the frame with it exactly.
const Color kBackground(16, 16, 16, 255);

// Sent colours pass through YUV and scaling and do not come back exact, so the three colour checks
// leave slack of about 55 to 70 per channel. A blend such as (131, 68, 8) still fails, because its
// red is below 200.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}

bool isBlue(QColor c)
{
    return c.blue() > 200 && c.red() < 70 && c.green() < 70;
}

bool isGreen(QColor c)
{
    return c.green() > 200 && c.red() < 70 && c.blue() < 70;
}

// The sent picture is red on its left half and blue on its right: true when
// the red half shows at `red` of `place` (l, r, t or b) and the blue one
// opposite.
bool showsRedAt(const QImage& shot, const QRect& place, char red)
{
    // Both samples lie a quarter of the place away from its centre, in the middle of a half, clear
    // of the seam and the borders. For a 480 x 360 place at the origin the centre is (239, 179);
    // 'l' expects red at (119, 179) and blue at the mirrored point (359, 179). Any letter other
    // than l, r or t is read as b.
    const QPoint c = place.center();
    const int dx = place.width() / 4;
    const int dy = place.height() / 4;
    const QPoint redAt = red == 'l'   ? c - QPoint(dx, 0)
                         : red == 'r' ? c + QPoint(dx, 0)
                         : red == 't' ? c - QPoint(0, dy)
                                      : c + QPoint(0, dy);
    return isRed(shot.pixelColor(redAt)) && isBlue(shot.pixelColor(c + (c - redAt)));
}

// A tile that shows its renderer from the first frame on.
void showVideo(VideoWidget& tile, const crv::voxalin::VideoRendererPtr& renderer)
{
    // The renderer goes in last, so that size and enabled state are already settled when its first
    // frame is handled. With the size still ignored, hasVideo() stays false even in the Active
    // state, as remoteTileOnRealFrames shows.
    tile.setIgnoreRendererSize(false);
    tile.setVideoDisabled(false);
    tile.setRenderer(renderer);
}

QImage grabTile(VideoWidget& tile)
{
    return tile.grab().toImage();
}

}  // namespace

class TestVideoWidget : public QObject {
    Q_OBJECT

private slots:
    // One connected pair serves the whole class, as setting it up is slow. If this check fails, Qt
    // Test runs none of the test functions, so they may use pair_ without testing it.
    void initTestCase()
    {
        guitest::initStyle();
        pair_ = callscreenstest::startLibraryWithPair();
        QVERIFY(pair_);
    }
    void cleanupTestCase()
    {
        // The pair must go before the library: its destructor hands the connections back to the
        // manager that cleanupLibrary() destroys.
        pair_.reset();
        callscreenstest::cleanupLibrary();
    }
    // Qt Test calls this after each test function and data row, also after a failed check, so the
    // shortened timings that some tests write into the global do not reach the next one.
    void cleanup() { crv::gui::videoTileTimings() = VideoTileTimings(); }

    void timingDefaults();
    void remoteTileOnRealFrames();
    void localTileMirrored();
    void desktopWithCameraInset();
    void statisticsBadge();
    void captionsAndTimers();
    void outOfRangeFramesKeepActive();
    void rendererErrorsLogged();
    void sizing_data();
    void sizing();
    void nameLabelMetrics_data();
    void nameLabelMetrics();
    void noNameLabelWhenNarrow();
    void pictureIntoImage_data();
    void pictureIntoImage();
    void hover();
    void geometryAnimated();
    void streamChangesShape_data();
    void streamChangesShape();
    void remoteStreamChangesShape();

private:
    std::unique_ptr<CameraPair> pair_;
};

// Checks a fresh struct and also the global that the tiles read; the global holds the defaults
// here only because cleanup() restores them.
void TestVideoWidget::timingDefaults()
{
    const VideoTileTimings timings;
    QCOMPARE(timings.weakConnectionMs, 10000);
    QCOMPARE(timings.disableMs, 15000);
    QCOMPARE(timings.hoverMs, 2000);
    QCOMPARE(crv::gui::videoTileTimings().weakConnectionMs, 10000);
}

void TestVideoWidget::remoteTileOnRealFrames()
{
    VideoWidget tile(nullptr, tsubscriptionid(7), kBackground, Color(Qt::white));
    QCOMPARE(tile.type(), VideoWidget::Remote);
    QCOMPARE(tile.subscriptionId(), tsubscriptionid(7));
    QCOMPARE(tile.state(), VideoWidget::Disabled);
    QVERIFY(tile.statusText().isEmpty());
    QVERIFY(tile.flags().testFlag(VideoWidget::AnimateGeometry));
    tile.setMaximumVideoSize(QSize(640, 480), false);

    // The spy has to exist before the renderer is set: videoStarted is emitted inside
    // setRenderer(), and the count is compared right after it without waiting.
    QSignalSpy started(&tile, &VideoWidget::videoStarted);
    tile.setVideoDisabled(false);
    QCOMPARE(tile.state(), VideoWidget::Connecting);
    QCOMPARE(tile.statusText(), QStringLiteral("VIDEO CONNECTING..."));
    tile.setRenderer(pair_->remote());
    QCOMPARE(started.size(), 1);
    // Still muted: frames move the state on but show nothing.
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QVERIFY(!tile.hasVideo());
    tile.setIgnoreRendererSize(false);
    QVERIFY(tile.hasVideo());
    QTRY_COMPARE(tile.size(), QSize(640, 480));
    QCOMPARE(tile.videoSize(), QSize(640, 480));

    guitest::saveScreenshot(&tile, QStringLiteral("remote-tile"));
    const QImage picture = grabTile(tile);
    // The halves meet at x = 320 in the 640 px wide tile, so 100 and 540 are well inside them.
    QVERIFY(isRed(picture.pixelColor(100, 240)));
    QVERIFY(isBlue(picture.pixelColor(540, 240)));
    const QImage grabbed = tile.grabFrame().toImage();
    QCOMPARE(grabbed.size(), QSize(640, 480));
    // Here the points are near opposite corners, which shows that the grabbed frame is filled with
    // the picture right up to its edges.
    QVERIFY(isRed(grabbed.pixelColor(20, 20)));
    QVERIFY(isBlue(grabbed.pixelColor(620, 460)));
}

// The sent picture has red on the left; the local renderer mirrors it, so blue is expected at x =
// 50 and red at x = 270 of the 320 px wide tile. The 640 x 480 camera has the 4:3 shape of the
// bounds and fills them fully.
void TestVideoWidget::localTileMirrored()
{
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
    tile.setMaximumVideoSize(QSize(320, 240), false);
    showVideo(tile, pair_->local());
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QTRY_COMPARE(tile.size(), QSize(320, 240));
    const QImage picture = grabTile(tile);
    QVERIFY(isBlue(picture.pixelColor(50, 120)));
    QVERIFY(isRed(picture.pixelColor(270, 120)));
}

// A shared screen from a second pair becomes the main picture; the camera
// sits in the bottom-right corner, 12 px in, a quarter of the tile.
void TestVideoWidget::desktopWithCameraInset()
{
    // Creating a second pair replaces the global camera picture, yet the first pair goes on
    // sending red and blue: its camera copied the picture in StartCapture() and keeps that copy
    // while gCameraLive is false.
    CameraPair desktop(Picture{640, 480, 0x00FF00, 0x00FF00}, 15);
    QVERIFY(callscreenstest::startFlowingPair(desktop));

    VideoWidget tile(nullptr, tsubscriptionid(3), kBackground, Color(Qt::white));
    tile.setMaximumVideoSize(QSize(640, 480), false);
    showVideo(tile, pair_->remote());
    tile.setIgnoreDesktopRendererSize(false);
    tile.setDesktopRenderer(desktop.remote());
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QTRY_COMPARE(tile.size(), QSize(640, 480));
    // The Active state and the 640 x 480 size can both come from the camera alone, so the test
    // also waits for the green itself. The point (320, 100) is above the inset, which starts at y
    // = 348 at normal scale.
    QTRY_VERIFY_WITH_TIMEOUT(isGreen(grabTile(tile).pixelColor(320, 100)), 10000);

    guitest::saveScreenshot(&tile, QStringLiteral("desktop-with-camera"));
    const QImage picture = grabTile(tile);
    const int px12 = crv::gui::style.px12;
    // The inset is 160 x 120: from (640 - 12 - 160, 480 - 12 - 120).
    const QRect inset(640 - px12 - 160, 480 - px12 - 120, 160, 120);
    // Two points just outside the inset, left and below, must show the shared screen; two points
    // 30 px inside it must show the camera's halves, each 80 px wide, in the order they were sent.
    // Together they fix the position, the size and the lack of mirroring.
    QVERIFY(isGreen(picture.pixelColor(inset.left() - 4, inset.center().y())));
    QVERIFY(isGreen(picture.pixelColor(inset.center().x(), inset.bottom() + 5)));
    QVERIFY(isRed(picture.pixelColor(inset.left() + 30, inset.center().y())));
    QVERIFY(isBlue(picture.pixelColor(inset.right() - 30, inset.center().y())));
}

void TestVideoWidget::statisticsBadge()
{
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white),
                     VideoWidget::ShowStatistics);
    tile.setMaximumVideoSize(QSize(640, 480), false);
    showVideo(tile, pair_->remote());
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    // This has to come directly after the Active state, while the first counting window is still
    // open and no rate is known.
    QCOMPARE(tile.framesPerSecond(), 0);
    // The first window closes after a second; the rate is the capturer's.
    QTRY_VERIFY_WITH_TIMEOUT(tile.framesPerSecond() > 0, 5000);
    // The first window may have started in the middle of the stream and give an odd rate, so a
    // later one may satisfy the check. The range is 30 frames a second with a fifth of slack on
    // both sides.
    QTRY_VERIFY_WITH_TIMEOUT(tile.framesPerSecond() >= 24 && tile.framesPerSecond() <= 36, 5000);
    guitest::saveScreenshot(&tile, QStringLiteral("statistics-badge"));
    // The badge darkens the bottom-right corner of the red/blue picture.
    const QColor badge = grabTile(tile).pixelColor(640 - 60, 480 - 3);
    QVERIFY2(badge.blue() < 200, qPrintable(badge.name()));
}

// Muted, weak and disabled, with the shrunk timers.
void TestVideoWidget::captionsAndTimers()
{
    // The order is weak connection, disabling, hover, so a silent stream turns weak after 200 ms
    // and a muted one is disabled after 300 ms.
    crv::gui::videoTileTimings() = VideoTileTimings{200, 300, 100};
    // With a rate of 0 the feed has no thread and sends only when sendFrame() is called, so the
    // test decides when the stream goes silent.
    FrameFeed feed(Picture{}, 0);
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white),
                     VideoWidget::AutoHide);
    tile.setMaximumVideoSize(QSize(640, 480), false);
    showVideo(tile, feed.renderer());
    feed.sendFrame();
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QCOMPARE(tile.statusText(), QStringLiteral("VIDEO ACTIVE"));
    QTRY_VERIFY(tile.isVisible() || tile.hasVideo());

    // No frames: weak connection, and back with the next frame.
    QTRY_COMPARE_WITH_TIMEOUT(tile.state(), VideoWidget::WeakConnection, 2000);
    QCOMPARE(tile.statusText(), QStringLiteral("WEAK CONNECTION..."));
    QCOMPARE(static_cast<const QBrush&>(tile.statusColor()).color(), QColor(0xF3, 0x4F, 0x49));
    feed.sendFrame();
    QTRY_COMPARE(tile.state(), VideoWidget::Active);

    // Muting changes the caption at once, but the tile is disabled only when the timer runs out.
    // That emits the signal once and, because of AutoHide, hides the tile.
    QSignalSpy disabled(&tile, &VideoWidget::videoDisabled);
    tile.setVideoMuted(true);
    QCOMPARE(tile.statusText(), QStringLiteral("VIDEO MUTED"));
    QTRY_COMPARE_WITH_TIMEOUT(disabled.size(), 1, 2000);
    QCOMPARE(tile.state(), VideoWidget::Disabled);
    QCOMPARE(tile.statusText(), QStringLiteral("VIDEO DISABLED"));
    QVERIFY(tile.isHidden());

    // A null party changes nothing.
    tile.setSwitchingTo(nullptr);
    QCOMPARE(tile.state(), VideoWidget::Disabled);
    // A real party takes the tile from Disabled to Switching without any frame, and the tile
    // answers with that party's participant id.
    CallerUserUnknown user(CallParticipantId(42));
    tile.setSwitchingTo(&user);
    QCOMPARE(tile.state(), VideoWidget::Switching);
    QCOMPARE(tile.participantId(), CallParticipantId(42));
}

// A 16 x 16 frame proves that the stream is alive and makes the tile Active, but its size is not
// accepted: there is no video to show and videoSize() stays invalid.
void TestVideoWidget::outOfRangeFramesKeepActive()
{
    FrameFeed feed(Picture{16, 16, 0xFF0000, 0xFF0000}, 0);
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
    tile.setMaximumVideoSize(QSize(200, 200), false);
    showVideo(tile, feed.renderer());
    feed.sendFrame();
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QVERIFY(!tile.hasVideo());
    QCOMPARE(tile.videoSize(), QSize(-1, -1));
}

void TestVideoWidget::rendererErrorsLogged()
{
    testsupport::LogRecorder log;
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
    // A tile owns two wrappers, found in the order of their creation, and the number in the log
    // line tells them apart. OnError() is called directly, as a renderer would do it; it only
    // writes to the log and leaves the state alone.
    const QList<VideoRendererWrapper*> bridges = tile.findChildren<VideoRendererWrapper*>();
    QCOMPARE(bridges.size(), 2);
    bridges.at(0)->OnError("decoder lost");
    bridges.at(1)->OnError("capture gone");
    QCOMPARE(tile.state(), VideoWidget::Disabled);
    QCOMPARE(log.count(QStringLiteral("VideoRenderer (1) error: decoder lost")), 1);
    QCOMPARE(log.count(QStringLiteral("VideoRenderer (2) error: capture gone")), 1);
}

void TestVideoWidget::sizing_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QSize>("placeholder");
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("expected");
    // An invalid size means that the row has no placeholder or no shared screen; sizing() asks
    // isValid() before it sets either.
    const QSize none(-1, -1);
    // The frame is limited by its width: 400 / 1280 = 0.3125, and 720 x 0.3125 = 225.
    QTest::newRow("large frame fits")
        << QSize(1280, 720) << QSize(400, 400) << 0 << none << none << QSize(400, 225);
    QTest::newRow("small frame stays")
        << QSize(320, 180) << QSize(400, 400) << 0 << none << none << QSize(320, 180);
    // Only with this flag does a frame grow to the bounds: 320 x 180 times 1.25 is 400 x 225. The
    // row before, without it, keeps 320 x 180.
    QTest::newRow("small frame upscaled")
        << QSize(320, 180) << QSize(400, 400) << int(VideoWidget::Upscale) << none << none
        << QSize(400, 225);
    QTest::newRow("fixed size") << QSize(1280, 720) << QSize(400, 400)
                                << int(VideoWidget::FixedSize) << none << none << QSize(400, 400);
    // With a fixed size the frame's shape does not matter, and a placeholder's own size takes the
    // place of the bounds.
    QTest::newRow("fixed size, placeholder")
        << QSize(1280, 720) << QSize(400, 400) << int(VideoWidget::FixedSize) << QSize(200, 150)
        << none << QSize(200, 150);
    // The camera alone would give 320 x 240, so a result of 400 x 225 can only come from the
    // shared screen's shape.
    QTest::newRow("desktop wins") << QSize(320, 240) << QSize(400, 400) << 0 << none
                                  << QSize(1280, 720) << QSize(400, 225);
}

void TestVideoWidget::sizing()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, bounds);
    QFETCH(int, flags);
    QFETCH(QSize, placeholder);
    QFETCH(QSize, desktop);
    QFETCH(QSize, expected);
    FrameFeed camera(Picture{frame.width(), frame.height(), 0xFF0000, 0x0000FF}, 0);
    // This is the only camera frame and it is sent before the tile exists, so the tile has to take
    // its size from the frame that the renderer already holds.
    camera.sendFrame();
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white),
                     VideoWidget::Flags(flags));
    if (placeholder.isValid()) {
        QPixmap pixmap(placeholder);
        pixmap.fill(Qt::gray);
        tile.setPlaceholder(pixmap, false);
    }
    tile.setMaximumVideoSize(bounds, flags & VideoWidget::FixedSize);
    showVideo(tile, camera.renderer());
    // Declared outside the block so that the screen feed lives until the size has been checked.
    std::unique_ptr<FrameFeed> screen;
    if (desktop.isValid()) {
        screen = std::make_unique<FrameFeed>(
            Picture{desktop.width(), desktop.height(), 0x00FF00, 0x00FF00}, 0);
        screen->sendFrame();
        tile.setIgnoreDesktopRendererSize(false);
        tile.setDesktopRenderer(screen->renderer());
    }
    QTRY_COMPARE(tile.size(), expected);
}

void TestVideoWidget::nameLabelMetrics_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pad");
    QTest::addColumn<int>("labelHeight");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("avatar");
    // The rows cover both ends of the scale: the label stays at 20 px with an 11 px font for
    // heights of 100 and 360, and grows only from 59 to 60 px between 1080 and 2000. The avatar
    // belongs to the two tall rows.
    QTest::newRow("640 x 360") << 360 << 5 << 20 << 11 << false;
    QTest::newRow("1280 x 1080") << 1080 << 6 << 59 << 14 << true;
    QTest::newRow("small") << 100 << 2 << 20 << 11 << false;
    QTest::newRow("huge") << 2000 << 6 << 60 << 15 << true;
}

void TestVideoWidget::nameLabelMetrics()
{
    // The expected numbers are plain pixels for a scale of 1; at another scale the test ends here
    // and checks nothing.
    if (crv::gui::style.scale != 1.0f)
        return;
    QFETCH(int, height);
    QFETCH(int, pad);
    QFETCH(int, labelHeight);
    QFETCH(int, fontSize);
    QFETCH(bool, avatar);
    const VideoWidget::NameLabelMetrics m = VideoWidget::nameLabelMetrics(height);
    QCOMPARE(m.pad, pad);
    QCOMPARE(m.height, labelHeight);
    QCOMPARE(m.fontSize, fontSize);
    QCOMPARE(m.avatar, avatar);
}

// The label's dark box shows over a wide tile, not over one 50 px wide.
void TestVideoWidget::noNameLabelWhenNarrow()
{
    // The party outlives both tiles, since they keep being painted with its name while the loop
    // body runs.
    CallerUserUnknown user(CallParticipantId(5));
    for (const int width : {640, 50}) {
        // The frame is all white, so a dark pixel in the grabbed tile must come from the label.
        FrameFeed feed(Picture{width, 360, 0xFFFFFF, 0xFFFFFF}, 0);
        feed.sendFrame();
        VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
        tile.setCallerUser(&user);
        tile.setMaximumVideoSize(QSize(width, 360), false);
        showVideo(tile, feed.renderer());
        feed.sendFrame();
        QTRY_COMPARE(tile.state(), VideoWidget::Active);
        QTRY_COMPARE(tile.size(), QSize(width, 360));
        // The point is 2 px past the left margin and 12 px above the bottom edge, inside the
        // label's box but close to its border, away from most of the text. The limits of 200 and
        // 240 leave a gap, so a faint box passes neither check.
        const QColor label = grabTile(tile).pixelColor(crv::gui::style.px6 + 2, 360 - 12);
        if (width > 50)
            QVERIFY2(label.lightness() < 200, qPrintable(label.name()));
        else
            QVERIFY2(label.lightness() > 240, qPrintable(label.name()));
    }
}

// A large opaque frame is written straight into the painted image where the
// painter would only copy it; it stays inside the painted region, and at
// half opacity it is blended over the background fill.
void TestVideoWidget::pictureIntoImage_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<QSize>("tileSize");
    // A null region stands for the whole tile, both for render() and for the expected painted
    // area.
    QTest::newRow("whole tile") << QRect() << 1.0f << QSize(1280, 720);
    // The direct write has to respect the clip: the blue half lies outside this region and must
    // stay untouched in the target.
    QTest::newRow("left half repainted") << QRect(0, 0, 640, 720) << 1.0f << QSize(1280, 720);
    QTest::newRow("half opacity") << QRect() << 0.5f << QSize(1280, 720);
    QTest::newRow("taller tile") << QRect() << 1.0f << QSize(1280, 800);
}

void TestVideoWidget::pictureIntoImage()
{
    QFETCH(QRect, region);
    QFETCH(float, opacity);
    QFETCH(QSize, tileSize);
    FrameFeed feed(Picture{1280, 720, 0xFF0000, 0x0000FF}, 0);
    feed.sendFrame();
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
    tile.setMaximumVideoSize(QSize(1280, 720), false);
    showVideo(tile, feed.renderer());
    feed.sendFrame();
    QTRY_COMPARE(tile.state(), VideoWidget::Active);
    QTRY_COMPARE(tile.size(), QSize(1280, 720));
    // The tile first takes its size from the frame, so the resize has to wait until that has
    // settled. At 1280 x 800 the frame leaves 80 rows of the tile without a picture.
    tile.resize(tileSize);
    tile.setOpacity(opacity);

    const QRgb green = qRgb(0, 255, 0);
    // The target is larger than the tile and the tile is drawn at an offset, so a write with a
    // wrong origin, stride or clip would damage the green around it.
    QImage target(1400, 900, QImage::Format_RGB32);
    target.fill(green);
    const QPoint offset(50, 40);
    // DrawChildren alone leaves out the window background that render() would otherwise paint
    // first, so the target gets only what the tile draws itself.
    tile.render(&target, offset, region.isNull() ? QRegion() : QRegion(region),
                QWidget::DrawChildren);

    const QRect painted = (region.isNull() ? tile.rect() : region).translated(offset);
    // With the tile at (50, 40) these points are before its top-left corner, past its right edge
    // at x = 1330, and below its bottom edge, which is at y = 840 for the tallest row.
    for (const QPoint at : {QPoint(10, 10), QPoint(1350, 500), QPoint(700, 870)})
        QCOMPARE(target.pixel(at), green);
    const QColor left = target.pixelColor(offset + QPoint(100, 360));
    const QColor right = target.pixelColor(offset + QPoint(1180, 360));
    // At half opacity the background is first blended over the green, which gives (8, 135, 8), and
    // then the red frame over that: red 0.5 x 255 + 4 = 131 and green 0.5 x 135 = 68. The slack of
    // 12 covers the YUV conversion and rounding.
    if (opacity < 1.0f) {
        // Half the frame over half the background over the green.
        QVERIFY2(std::abs(left.red() - 131) < 12 && std::abs(left.green() - 68) < 12,
                 qPrintable(left.name()));
    } else {
        QVERIFY2(isRed(left), qPrintable(left.name()));
        if (painted.contains(offset + QPoint(1180, 360)))
            QVERIFY2(isBlue(right), qPrintable(right.name()));
        else
            QCOMPARE(target.pixel(offset + QPoint(1180, 360)), green);
    }
    // Below a frame that does not cover the tile: the background.
    if (tileSize.height() > 720)
        QCOMPARE(target.pixelColor(offset + QPoint(100, 760)), kBackground->color);
}

void TestVideoWidget::hover()
{
    // Only the hover time is shortened; the other two keep their default values.
    crv::gui::videoTileTimings() = VideoTileTimings{10000, 15000, 150};
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white),
                     VideoWidget::Hoverable);
    tile.resize(200, 150);
    QSignalSpy hovered(&tile, &VideoWidget::hovered);
    guitest::sendEnter(&tile);
    QCOMPARE(hovered.size(), 1);
    QVERIFY(tile.isHovered());
    // Moves inside the tile keep it hovered but do not emit the signal again; it marks the start
    // of a hover, not the motion.
    QTest::mouseMove(&tile, QPoint(50, 50));
    QTest::mouseMove(&tile, QPoint(60, 60));
    QCOMPARE(hovered.size(), 1);
    QVERIFY(tile.isHovered());
    // The pointer has not left the tile: the hover ends by its timer once the mouse rests for 150
    // ms.
    QTRY_VERIFY_WITH_TIMEOUT(!tile.isHovered(), 2000);

    // Not hoverable: nothing.
    tile.setHoverable(false);
    guitest::sendEnter(&tile);
    QVERIFY(!tile.isHovered());
    QCOMPARE(hovered.size(), 1);
}

void TestVideoWidget::geometryAnimated()
{
    // Animations follow this clock and not real time, so the test can stop just before the end of
    // one.
    guitest::FakeAnimationClock clock;
    VideoWidget tile(nullptr, VideoWidget::Local, kBackground, Color(Qt::white));
    tile.setMaximumVideoSize(QSize(100, 100), false);
    QSignalSpy sizes(&tile, &VideoWidget::sizeChanged);
    bool done = false;
    // The move is still running at 240 ms and finished at 260 ms. The callback and the single
    // sizeChanged come at the end, not on the steps between, and the target's size becomes the new
    // maximum video size.
    tile.setGeometryAnimated(QRect(40, 30, 200, 120), [&] { done = true; });
    clock.advance(240);
    QVERIFY(!done);
    QCOMPARE(sizes.size(), 0);
    clock.advance(20);
    QVERIFY(done);
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(tile.pos(), QPoint(40, 30));
    QCOMPARE(tile.maximumVideoSize(), QSize(200, 120));

    // Without the animation flag the move is done at once.
    tile.setAnimateGeometry(false);
    done = false;
    // Here the callback runs inside the call itself: the clock is not advanced before the check.
    tile.setGeometryAnimated(QRect(5, 6, 80, 60), [&] { done = true; });
    QVERIFY(done);
    QCOMPARE(tile.pos(), QPoint(5, 6));
    QCOMPARE(tile.maximumVideoSize(), QSize(80, 60));
}

void TestVideoWidget::streamChangesShape_data()
{
    // One remote stream whose frames change size and rotation: the tile's
    // size after each, and where the left (red) half of the sent picture
    // shows: l(eft), r(ight), t(op), b(ottom).
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("screen");
    QTest::newRow("own aspect") << false << false;
    QTest::newRow("letterboxed") << true << false;
    QTest::newRow("screen over camera") << false << true;
    QTest::newRow("screen over camera, letterboxed") << true << true;
}

void TestVideoWidget::streamChangesShape()
{
    QFETCH(bool, fixed);
    QFETCH(bool, screen);
    struct Step {
        int width, height, rotation;
        QSize tile;
        char red;
    };
    const QSize box(640, 360);
    // Sizes are fitted into 640 x 360 and rounded down: 640 x 480 gives 360 x 640 / 480 = 480
    // wide, 480 x 854 gives 202, and 32 x 3072 gives 3.75, so 3. A turn of 90 or 270 degrees swaps
    // the sides first, which makes 640 x 480 a 270 x 360 tile. Zero in the last field marks strips
    // too thin for a colour check and refused frames.
    const QList<Step> steps = {
        {640, 480, 0, QSize(480, 360), 'l'},
        {1920, 1080, 0, QSize(640, 360), 'l'},
        {320, 240, 0, QSize(480, 360), 'l'},
        {480, 854, 0, QSize(202, 360), 'l'},
        {640, 480, 90, QSize(270, 360), 't'},
        {640, 480, 180, QSize(480, 360), 'r'},
        {640, 480, 270, QSize(270, 360), 'b'},
        {3840, 2160, 0, QSize(640, 360), 'l'},
        {32, 3072, 0, QSize(3, 360), 0},
        {4096, 32, 0, QSize(640, 5), 0},
        // Not accepted sizes: the previous one stays.
        {1, 1000, 0, QSize(640, 5), 0},
        {4000, 16, 0, QSize(640, 5), 0},
        {640, 480, 0, QSize(480, 360), 'l'},
    };
    // One feed is used for all steps, so the tile sees a single stream changing its shape and not
    // a new renderer each time.
    FrameFeed feed(Picture{}, 0);
    // A shared screen of these shapes takes the tile; the camera goes into
    // the corner.
    FrameFeed camera(Picture{640, 480, 0x00FF00, 0x00FF00}, 0);
    VideoWidget tile(nullptr, tsubscriptionid(3), kBackground, Color(Qt::white),
                     VideoWidget::Upscale | VideoWidget::Rounded);
    tile.setMaximumVideoSize(box, fixed);
    // The changing feed is either the only picture or the shared screen. The camera under it is
    // plain green, which passes neither isRed nor isBlue, so it cannot be mistaken for the screen.
    if (screen) {
        camera.sendFrame();
        showVideo(tile, camera.renderer());
        tile.setIgnoreDesktopRendererSize(false);
        tile.setDesktopRenderer(feed.renderer());
    } else {
        showVideo(tile, feed.renderer());
    }
    for (const Step& step : steps) {
        const QString what =
            QStringLiteral("%1x%2 turned %3").arg(step.width).arg(step.height).arg(step.rotation);
        feed.setPicture(Picture{step.width, step.height, 0xFF0000, 0x0000FF, step.rotation});
        feed.sendFrame();
        QTRY_COMPARE(tile.state(), VideoWidget::Active);
        // A fixed tile keeps the box whatever the frame's shape, and the picture is centred in it
        // with bars around.
        const QSize expected = fixed ? box : step.tile;
        QTRY_VERIFY2(tile.size() == expected, qPrintable(what));
        const QImage shot = grabTile(tile);
        QCOMPARE(shot.size(), expected);
        if (!step.red)
            continue;
        // The picture's place inside the tile.
        const QRect place(QPoint((expected.width() - step.tile.width()) / 2,
                                 (expected.height() - step.tile.height()) / 2),
                          step.tile);
        // For 640 x 480 in the fixed box the bars are (640 - 480) / 2 = 80 px wide, so the red
        // half is sampled at x = 199. Without the fixed size the place is the whole tile.
        QVERIFY2(showsRedAt(shot, place, step.red), qPrintable(what));
    }
}

void TestVideoWidget::remoteStreamChangesShape()
{
    struct Step {
        int width, height, rotation;
        char red;
    };
    // Neighbouring steps differ in their aspect after rotation (1.78, 1.33, 0.56, 0.75, 1.33,
    // 0.75, 1.78, 1.33). Keep it so when adding steps, or the wait below could be satisfied by
    // frames of the step before.
    const QList<Step> steps = {
        {1920, 1080, 0, 'l'}, {320, 240, 0, 'l'},   {480, 854, 0, 'l'},   {640, 480, 90, 't'},
        {640, 480, 180, 'r'}, {640, 480, 270, 'b'}, {3840, 2160, 0, 'l'}, {640, 480, 0, 'l'},
    };
    VideoWidget tile(nullptr, tsubscriptionid(3), kBackground, Color(Qt::white),
                     VideoWidget::Upscale | VideoWidget::Rounded);
    tile.setMaximumVideoSize(QSize(640, 360), false);
    showVideo(tile, pair_->remote());
    for (const Step& step : steps) {
        callscreenstest::setCameraFrames(
            Picture{step.width, step.height, 0xFF0000, 0x0000FF, step.rotation});
        // A quarter turn swaps the sides: 640 x 480 turned by 90 degrees is shown with an aspect
        // of 480 / 640 = 0.75.
        const bool turned = step.rotation % 180 != 0;
        const double aspect =
            turned ? double(step.height) / step.width : double(step.width) / step.height;
        // Only the aspect is compared, so a stream that arrives at a reduced size is accepted too.
        // The height check keeps an invalid size of -1 out of the division.
        const auto shaped = [&] {
            const QSize v = tile.videoSize();
            return v.height() > 0 && std::abs(double(v.width()) / v.height() - aspect) < 0.02;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shaped(), 20000);
        const QString what =
            QStringLiteral("%1x%2 turned %3").arg(step.width).arg(step.height).arg(step.rotation);
        // The expected tile is worked out from the size that really arrived, not from the one the
        // camera sent.
        const QSize expected = tile.videoSize().scaled(QSize(640, 360), Qt::KeepAspectRatio);
        QTRY_VERIFY2(tile.size() == expected, qPrintable(what));
        // The tile is grabbed anew on each try, since the right colours may come later than the
        // right size.
        QTRY_VERIFY2(showsRedAt(grabTile(tile), tile.rect(), step.red), qPrintable(what));
    }
    // The pair belongs to the whole class, so its camera goes back to the default picture.
    callscreenstest::setCameraFrames(Picture{});
}

BRIVOLA_GUI_TEST_MAIN(TestVideoWidget)

#include "tst_videowidget.moc"
