#include "mmedia/player.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using crv::mmedia::Player;
using crv::mmedia::VideoAttributes;

class TestMediaProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString clip(const QString& name) const { return dir_.filePath(name); }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        using namespace testsupport;
        if (ffmpegProgram().isEmpty())
            QSKIP("the ffmpeg program is not installed");
        QVERIFY(makeMedia(testPicture("160x120", 2) + testTone(2) + h264() +
                              QStringList{"-c:a", "aac", "-shortest"},
                          clip("sound.mp4")));
        QVERIFY(makeMedia(testPicture("160x120", 2) + h264(), clip("silent.mp4")));
        QVERIFY(makeMedia(testPicture("64x48", 1, 10), clip("anim.gif")));
        QVERIFY(makeMedia(testTone(3), clip("tone.wav")));
    }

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
        QCOMPARE(a.preview.isNull(), size.isEmpty());
        QCOMPARE(QSize(a.width, a.height), size);
        QVERIFY2(qAbs(a.duration - duration) <= 50, qPrintable(QString::number(a.duration)));
        QCOMPARE(a.isAnimation, animation);
        QVERIFY(qAbs(Player::getDuration(clip(name)) - duration) <= 50);

        const QByteArray bytes = bytesOf(clip(name));
        QCOMPARE(Player::getVideoAttributes(bytes).isAnimation, animation);
        QVERIFY(qAbs(Player::getDuration(bytes) - a.duration) <= 1);
        QCOMPARE(Player::hasAudioData(bytes), audio);
        if (name.endsWith(".mp4"))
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
        QCOMPARE(image.bytesPerLine(), 32);
        QVERIFY(crv::mmedia::isImageAligned(image));
        QCOMPARE(image.pixel(4, 1), 0u);
    }
};

QTEST_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
