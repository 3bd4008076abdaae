// No output device while message sounds come in bursts: the device is tried
// again only after a wait that grows, and its failure is logged once until
// it opens again.

#include "app/core/clock.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

#include <QTest>

#include <atomic>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::Player;

namespace {

std::atomic<qint64> skippedMs{0};

// Milliseconds of the monotonic clock, moved on by what the test skips.
quint64 testTicks()
{
    return crv::Clock::monotonicTicks() / 1000000 + quint64(skippedMs.load());
}

const QString kOpenFailed = QStringLiteral("AudioPlayDevice: unable to open default audio device");

}  // namespace

class TestAudioDeviceRetry : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    Player* player() { return Player::instance(); }
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }
    void burst(int count)
    {
        for (int i = 0; i < count; ++i)
            player()->play(crv::mmedia::SoundNewMessage, false);
    }

private slots:
    void initTestCase()
    {
        crv::appClock()->start(1000000, 1, &testTicks);
        // The sound server runs without any output device.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    }

    void cleanupTestCase()
    {
        Player::deleteInstance();
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
    }

    void burstsWithoutDevice()
    {
        testsupport::LogRecorder log;
        QVERIFY(crv::mmedia::initialize());
        QCOMPARE(log.count(kOpenFailed), 1);
        QCOMPARE(log.count("audio playback initialization failed"), 1);
        log.clear();

        // Fifty messages at once: the device is not asked again.
        burst(50);
        QVERIFY(!device()->isOpen());
        QCOMPARE(log.count(kOpenFailed), 0);
        // Each sound still says that it was not played.
        QCOMPARE(log.count("): audio playback not initialized"), 50);

        // After the first wait one try, which fails quietly; the next wait
        // is twice as long.
        skippedMs += 2000;
        burst(50);
        QVERIFY(!device()->isOpen());
        skippedMs += 2000;
        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        burst(5);
        QVERIFY(!device()->isOpen());
        QCOMPARE(log.count(kOpenFailed), 0);

        // Once that wait has passed the next sound opens the new device and
        // plays.
        skippedMs += 2000;
        player()->play(crv::mmedia::SoundNewMessage, false);
        QVERIFY(device()->isOpen());
        QCOMPARE(device()->soundState(crv::mmedia::SoundNewMessage), 1);
        QCOMPARE(log.count(kOpenFailed), 0);
        player()->stop(crv::mmedia::SoundNewMessage);
    }

    // The device goes away: the first sound after that tries at once, and
    // the failure is logged again, once.
    void deviceLostAgain()
    {
        QVERIFY(device()->isOpen());
        testsupport::LogRecorder log;
        rig_.stop();
        QTRY_VERIFY_WITH_TIMEOUT(device()->isDisconnected(), 5000);
        burst(30);
        QVERIFY(!device()->isOpen());
        QCOMPARE(log.count("AudioPlayDevice: output device lost, opening it again"), 1);
        QCOMPARE(log.count(kOpenFailed), 1);
        skippedMs += 2000;
        burst(30);
        QCOMPARE(log.count(kOpenFailed), 1);

        // A track the user starts tries at once, without waiting.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        burst(1);
        QVERIFY(!device()->isOpen());
        QVERIFY(device()->reopenIfLost(true));
        QVERIFY(device()->isOpen());
        burst(1);
        QCOMPARE(device()->soundState(crv::mmedia::SoundNewMessage), 1);
        QCOMPARE(log.count(kOpenFailed), 1);
    }
};

QTEST_MAIN(TestAudioDeviceRetry)
#include "tst_audiodeviceretry.moc"
