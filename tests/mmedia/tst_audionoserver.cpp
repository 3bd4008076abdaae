#include "mmedia/audioplaydevice.h"
#include "tests/support/logrecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using crv::mmedia::AudioPlayDevice;

// The sound server is missing: the program goes on without sound.
class TestAudioNoServer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // Before the first OpenAL call: a server socket where none listens.
        QVERIFY(dir_.isValid());
        qputenv("PULSE_SERVER", ("unix:" + dir_.filePath("nobody")).toUtf8());
        qputenv("PULSE_RUNTIME_PATH", dir_.path().toUtf8());
        qputenv("ALSOFT_DRIVERS", "pulse");
    }

    void initializeWithoutDevice()
    {
        testsupport::LogRecorder log;
        QVERIFY(crv::mmedia::initialize());
        QCOMPARE(log.count("audio playback initialization failed"), 1);
        QCOMPARE(log.count("embedded sounds initialization failed"), 1);
        auto* device = AudioPlayDevice::instance();
        QVERIFY(!device->isOpen());
        QVERIFY(!device->playSound(5));
        QCOMPARE(device->soundState(5), -1);
        QCOMPARE(device->soundState(-1), -1);
        QCOMPARE(device->soundDuration(0), 0);
        QVERIFY(!device->playStream());
        QCOMPARE(device->streamPosition(), -1);
        QCOMPARE(device->queuedStreamSamples(), 0);
        QCOMPARE(device->streamGain(), -1.0f);
        QVERIFY(!device->isAnySoundPlaying());
        crv::mmedia::uninitialize();
    }

    void loadSoundFileWithoutDevice()
    {
        testsupport::LogRecorder log;
        QFile file(":/sounds/call_ringtone.wav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        const QByteArray pcm = AudioPlayDevice::loadSoundFile(file.fileName());
        QVERIFY(pcm.size() > 1000);
        QCOMPARE(pcm, whole.mid(44));
        QVERIFY(log.lines().isEmpty());

        QVERIFY(AudioPlayDevice::loadSoundFile(dir_.filePath("missing.wav")).isEmpty());
        QCOMPARE(log.count("AudioPlayDevice: unable to open sound file"), 1);
        QFile junk(dir_.filePath("junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a sound file at all");
        junk.close();
        QVERIFY(AudioPlayDevice::loadSoundFile(junk.fileName()).isEmpty());
        QCOMPARE(log.count("AudioPlayDevice: unable to read sound file"), 1);
    }
};

QTEST_MAIN(TestAudioNoServer)
#include "tst_audionoserver.moc"
