// The renderer bridge on real renderers of the call library: sizes it keeps,
// the signals it passes on, the muted flag and the grabbed picture.

#include "gui/callscreens/videorendererwrapper.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"

#include <QSignalSpy>
#include <QTest>

using callscreenstest::CameraPair;
using callscreenstest::FrameFeed;
using callscreenstest::Picture;
using crv::gui::VideoRendererWrapper;

namespace {

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool isBlue(QColor c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

}  // namespace

class TestVideoRendererWrapper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(callscreenstest::initializeLibrary()); }
    void cleanupTestCase() { callscreenstest::cleanupLibrary(); }

    // No size before the first frame; the library's first report is kept.
    void firstFrameSize()
    {
        FrameFeed feed(Picture{}, 0);
        VideoRendererWrapper wrapper;
        QSignalSpy sizes(&wrapper, &VideoRendererWrapper::frameSizeChanged);
        wrapper.setRenderer(feed.renderer());
        QCOMPARE(wrapper.renderer(), feed.renderer());
        QCOMPARE(wrapper.frameSize(), QSize(-1, -1));
        QVERIFY(!wrapper.hasValidFrameSize());

        feed.sendFrame();
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes.first(), (QList<QVariant>{640, 480}));
        QCOMPARE(wrapper.frameSize(), QSize(640, 480));
        QVERIFY(wrapper.hasValidFrameSize());
        // Constructed muted: no frame until the flag is cleared.
        QVERIFY(wrapper.isMuted());
        QVERIFY(!wrapper.hasFrame());
        wrapper.setMuted(false);
        QVERIFY(wrapper.hasFrame());

        // Dropping the renderer forgets the size; a renderer that already has
        // a picture gives its size at once.
        wrapper.setRenderer(nullptr);
        QCOMPARE(wrapper.frameSize(), QSize(-1, -1));
        QVERIFY(!wrapper.hasFrame());
        wrapper.setRenderer(feed.renderer());
        QCOMPARE(wrapper.frameSize(), QSize(640, 480));
    }

    void reportedSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("largest") << 4096 << 3072 << QSize(4096, 3072);
        QTest::newRow("smallest") << 32 << 32 << QSize(32, 32);
        QTest::newRow("too wide") << 4097 << 3072 << QSize(640, 480);
        QTest::newRow("too tall") << 4096 << 3073 << QSize(640, 480);
        QTest::newRow("too narrow") << 31 << 480 << QSize(640, 480);
        QTest::newRow("negative") << -1 << -1 << QSize(640, 480);
    }

    // Reports called directly: only accepted sizes are kept, all are passed on.
    void reportedSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, stored);
        FrameFeed feed(Picture{}, 0);
        feed.sendFrame();
        VideoRendererWrapper wrapper;
        wrapper.setRenderer(feed.renderer());
        QCOMPARE(wrapper.frameSize(), QSize(640, 480));
        QSignalSpy sizes(&wrapper, &VideoRendererWrapper::frameSizeChanged);
        wrapper.OnFrameSizeChanged(width, height);
        QCOMPARE(wrapper.frameSize(), stored);
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes.first(), (QList<QVariant>{width, height}));
    }

    // Without a renderer nothing is stored, yet the report goes out.
    void reportWithoutRenderer()
    {
        VideoRendererWrapper wrapper;
        QSignalSpy sizes(&wrapper, &VideoRendererWrapper::frameSizeChanged);
        wrapper.OnFrameSizeChanged(640, 480);
        QCOMPARE(wrapper.frameSize(), QSize(-1, -1));
        QCOMPARE(sizes.size(), 1);
    }

    // A muted wrapper passes frames on but grabs nothing.
    void mutedGrab()
    {
        FrameFeed feed(Picture{}, 0);
        VideoRendererWrapper wrapper;
        wrapper.setRenderer(feed.renderer());
        QSignalSpy ready(&wrapper, &VideoRendererWrapper::frameReady);
        feed.sendFrame();
        feed.sendFrame();
        QCOMPARE(ready.size(), 2);
        QVERIFY(wrapper.grabFrame().isNull());

        wrapper.setMuted(false);
        const QImage picture = wrapper.grabFrame().toImage();
        QCOMPARE(picture.size(), QSize(640, 480));
        QVERIFY(isRed(picture.pixelColor(100, 240)));
        QVERIFY(isBlue(picture.pixelColor(540, 240)));
    }

    // Errors arrive as text; the renderer stays set.
    void errorText()
    {
        FrameFeed feed(Picture{}, 0);
        VideoRendererWrapper wrapper;
        wrapper.setRenderer(feed.renderer());
        QSignalSpy errors(&wrapper, &VideoRendererWrapper::error);
        wrapper.OnError(
            "d\xc3\xa9"
            "codeur");
        wrapper.OnError(std::string());
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).first().toString(), QStringLiteral("d\u00e9codeur"));
        QCOMPARE(errors.at(1).first().toString(), QString());
        QCOMPARE(wrapper.renderer(), feed.renderer());
    }

    // Two connections of one process: the receiver's bridge gets 640 x 480
    // from the network, red on the left and blue on the right; the sender's
    // own camera comes mirrored.
    void realConnection()
    {
        CameraPair pair(Picture{}, 30);
        pair.start();
        QTRY_VERIFY_WITH_TIMEOUT(pair.step(), 20000);
        QVERIFY(QString::fromStdString(pair.offer()).contains(QLatin1String("VP8/90000")));
        QTRY_VERIFY_WITH_TIMEOUT(pair.remote() && pair.local(), 20000);

        VideoRendererWrapper remote;
        QSignalSpy sizes(&remote, &VideoRendererWrapper::frameSizeChanged);
        remote.setRenderer(pair.remote());
        remote.setMuted(false);
        QTRY_COMPARE_WITH_TIMEOUT(remote.frameSize(), QSize(640, 480), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!remote.grabFrame().isNull(), 10000);
        const QImage received = remote.grabFrame().toImage();
        QVERIFY(isRed(received.pixelColor(100, 240)));
        QVERIFY(isBlue(received.pixelColor(540, 240)));

        VideoRendererWrapper local;
        local.setRenderer(pair.local());
        local.setMuted(false);
        QTRY_COMPARE_WITH_TIMEOUT(local.frameSize(), QSize(640, 480), 10000);
        const QImage own = local.grabFrame().toImage();
        QVERIFY(isBlue(own.pixelColor(100, 240)));
        QVERIFY(isRed(own.pixelColor(540, 240)));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestVideoRendererWrapper)

#include "tst_videorendererwrapper.moc"
