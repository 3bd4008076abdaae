/*
 * Checks what Player reports about media, from a path and from bytes in memory, along with
 * GifMediaReader and the aligned images. The clips are made once by ffmpeg in initTestCase() and
 * read from the temporary directory by the later tests, so nothing works without that first step.
 * Table-driven tests run the same clip through several probes and compare the answers. The others
 * cover bad input, GIF timing and seeking, and the exact limits of what counts as an animation.
 */
#include "mmedia/gifmediareader.h"
#include "mmedia/player.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using crv::mmedia::Player;
using crv::mmedia::VideoAttributes;

class TestMediaProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString clip(const QString& name) const { return dir_.filePath(name); }
    // Gives an empty array when the file cannot be opened.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        using namespace testsupport;
        QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // Picture and tone are both two seconds long; -shortest ends the file with the shorter
        // stream.
        QVERIFY(makeMedia(testPicture("160x120", 2) + testTone(2) + h264() +
                              QStringList{"-c:a", "aac", "-shortest"},
                          clip("sound.mp4")));
        QVERIFY(makeMedia(testPicture("160x120", 2) + h264(), clip("silent.mp4")));
        QVERIFY(makeMedia(testPicture("64x48", 1, 10), clip("anim.gif")));
        QVERIFY(makeMedia(testTone(3), clip("tone.wav")));
        // Frames at 0, 0.1 and 0.3 s.
        QVERIFY(makeMedia({"-f", "lavfi", "-i",
                           "testsrc=s=32x32:r=10:d=0.6,select='eq(n\\,0)+eq(n\\,1)+eq(n\\,3)'",
                           "-fps_mode", "passthrough"},
                          clip("delays.gif")));
        // At 1000 frames a second and a timescale of 1000 a frame lasts exactly 1 ms, so 30 and
        // 30.001 s differ by a single frame. Tiny black pictures keep these 30000 frames quick to
        // encode and the files small.
        for (const char* length : {"30", "30.001"})
            QVERIFY(makeMedia(
                {"-f", "lavfi", "-i",
                 QStringLiteral("color=black:size=16x16:rate=1000:duration=%1").arg(length), "-c:v",
                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-video_track_timescale",
                 "1000", "-movflags", "+faststart"},
                clip(QStringLiteral("len%1.mp4").arg(length))));
    }

    // Missing files and empty data give zero values and one log line for each call;
    // isAnimationData() just answers false.
    void missingFile()
    {
        testsupport::LogRecorder log;
        QCOMPARE(Player::getDuration(QStringLiteral("/nonexistent/clip.mp4")), 0);
        QCOMPARE(log.count("Player::getDuration() file /nonexistent/clip.mp4 is not exist"), 1);
        const VideoAttributes a =
            Player::getVideoAttributes(QStringLiteral("/nonexistent/clip.mp4"));
        QVERIFY(a.preview.isNull());
        QCOMPARE(a.duration, 0);
        QCOMPARE(log.count("Player::getVideoAttributes() file /nonexistent/clip.mp4 is not exist"),
                 1);
        QCOMPARE(Player::getDuration(QByteArray()), 0);
        QCOMPARE(log.count("Player::getDuration() data is empty"), 1);
        QVERIFY(!Player::isAnimationData(QByteArray()));
    }

    void textFile()
    {
        const QString path = clip("notes.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain words\n");
        f.close();
        testsupport::LogRecorder log;
        QCOMPARE(Player::getDuration(path), 0);
        // A file that exists but holds no media also has duration 0, but unlike a missing one it
        // leaves nothing in the log.
        QVERIFY(log.lines().isEmpty());
    }

    void videoAttributes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("animation");
        QTest::addColumn<bool>("audio");
        QTest::newRow("with sound")
            << "sound.mp4" << QSize(160, 120) << qint64(2000) << false << true;
        QTest::newRow("silent") << "silent.mp4" << QSize(160, 120) << qint64(2000) << true << false;
        // A GIF's duration is the start of its last frame: ten frames at 0 to 0.9 s give 900, not
        // 1000. It is not flagged as an animation here, while the silent mp4 is.
        QTest::newRow("gif") << "anim.gif" << QSize(64, 48) << qint64(900) << false << false;
        QTest::newRow("audio only") << "tone.wav" << QSize(0, 0) << qint64(3000) << false << true;
    }

    void videoAttributes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(qint64, duration);
        QFETCH(bool, animation);
        QFETCH(bool, audio);
        const VideoAttributes a = Player::getVideoAttributes(clip(name));
        // The size of 0x0 in the sound-only row counts as empty, so that row expects no preview
        // and the others expect one.
        QCOMPARE(a.preview.isNull(), size.isEmpty());
        QCOMPARE(QSize(a.width, a.height), size);
        // The slack of 50 ms is half a GIF frame, so 1000 instead of 900 would still fail.
        QVERIFY2(qAbs(a.duration - duration) <= 50, qPrintable(QString::number(a.duration)));
        QCOMPARE(a.isAnimation, animation);
        QVERIFY(qAbs(Player::getDuration(clip(name)) - duration) <= 50);

        const QByteArray bytes = bytesOf(clip(name));
        QCOMPARE(Player::getVideoAttributes(bytes).isAnimation, animation);
        // Path and bytes go through the same content, so these two may differ by only 1 ms.
        QVERIFY(qAbs(Player::getDuration(bytes) - a.duration) <= 1);
        QCOMPARE(Player::hasAudioData(bytes), audio);
        if (name.endsWith(".mp4"))
            QCOMPARE(Player::isAnimationData(bytes), animation);
    }

    // Return values of readVideoFrame() seen here: -1 before open(), 4 for a frame delivered and 3
    // at the end. The second constructor argument decides whether the reader knows the frame times
    // in advance.
    void gifDelays()
    {
        const QByteArray bytes = bytesOf(clip("delays.gif"));
        crv::mmedia::GifMediaReader reader(bytes, true);
        crv::mmedia::VideoFrame frame;
        QCOMPARE(reader.readVideoFrame(&frame, false), -1);
        QVERIFY(reader.previewImage().isNull());
        QVERIFY(reader.open());
        // The last frame starts at 0.3 s, hence 300.
        QCOMPARE(reader.duration(), 300);
        QList<double> pts;
        QList<QRgb> firstPixels;
        while (reader.readVideoFrame(&frame, false) == 4) {
            pts.append(frame.pts);
            firstPixels.append(frame.image.pixel(16, 16));
        }
        QCOMPARE(pts, (QList<double>{0.0, 0.1, 0.3}));
        QCOMPARE(reader.readVideoFrame(&frame, false), 3);
        // The preview is the frame at half the duration: the second one.
        QCOMPARE(reader.previewImage().pixel(16, 16), firstPixels.at(1));

        // Seeking lands on the frame that covers the position.
        for (const auto& [position, expected] :
             QList<QPair<qint64, double>>{{150, 0.1}, {300, 0.3}, {99, 0.0}}) {
            reader.setPosition(position);
            QCOMPARE(reader.readVideoFrame(&frame, false), 4);
            QCOMPARE(frame.pts, expected);
        }
        // Reading goes on from the place of the last seek: after the frame at 0 comes the one at
        // 0.1.
        QCOMPARE(reader.readVideoFrame(&frame, false), 4);
        QCOMPARE(frame.pts, 0.1);

        // Without the scan the duration stays 0 and setPosition() has no effect, so the next read
        // gives the first frame.
        crv::mmedia::GifMediaReader unscanned(bytes, false);
        QVERIFY(unscanned.open());
        QCOMPARE(unscanned.duration(), 0);
        unscanned.setPosition(200);
        QCOMPARE(unscanned.readVideoFrame(&frame, false), 4);
        QCOMPARE(frame.pts, 0.0);
        QVERIFY(!Player::hasAudioData(bytes));
    }

    // Both limits are inclusive: 30000 ms and 10485760 bytes (10 x 1024 x 1024) still pass, one
    // more of either does not. Sound rules a clip out whatever its length.
    void animationLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("padTo");
        QTest::addColumn<bool>("animation");
        QTest::newRow("30000 ms") << "len30.mp4" << qint64(0) << true;
        QTest::newRow("30001 ms") << "len30.001.mp4" << qint64(0) << false;
        QTest::newRow("10 MiB") << "len30.mp4" << qint64(10485760) << true;
        QTest::newRow("10 MiB and a byte") << "len30.mp4" << qint64(10485761) << false;
        QTest::newRow("with sound") << "sound.mp4" << qint64(0) << false;
    }

    void animationLimits()
    {
        QFETCH(QString, name);
        QFETCH(qint64, padTo);
        QFETCH(bool, animation);
        QByteArray bytes = bytesOf(clip(name));
        QVERIFY(!bytes.isEmpty());
        if (padTo > 0) {
            // A top-level "free" box at the end fills the file up.
            const qint64 box = padTo - bytes.size();
            QVERIFY(box >= 8);
            QByteArray free(box, '\0');
            qToBigEndian<quint32>(quint32(box), free.data());
            std::memcpy(free.data() + 4, "free", 4);
            bytes += free;
            QCOMPARE(bytes.size(), padTo);
        }
        QCOMPARE(Player::isAnimationData(bytes), animation);
    }

    void previewFormat()
    {
        const VideoAttributes a = Player::getVideoAttributes(clip("silent.mp4"));
        QVERIFY(!a.preview.isNull());
        QCOMPARE(a.preview.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(crv::mmedia::isImageAligned(a.preview));
    }

    void alignedImage()
    {
        const QImage image = crv::mmedia::allocateAlignedImage(5, 2);
        QCOMPARE(image.size(), QSize(5, 2));
        // Five pixels of four bytes need 20 bytes, and each line is rounded up to 32.
        QCOMPARE(image.bytesPerLine(), 32);
        QVERIFY(crv::mmedia::isImageAligned(image));
        // The last pixel of the last line is zero, as a new image starts out cleared.
        QCOMPARE(image.pixel(4, 1), 0u);
    }
};

QTEST_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
