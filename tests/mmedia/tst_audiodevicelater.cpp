// The program starts while the sound server has no output device; one is
// plugged in later: the next track and the built-in sounds play on it.

#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;

class TestAudioDeviceLater : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    mmediatest::OneFileModel model_;
    Player* player() { return Player::instance(); }
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // The server starts without a speaker; the test adds one itself after checking the
        // behaviour with none.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        crv::mmedia::setMediaTrackModel(&model_);
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2"},
            dir_.filePath("tone.wav")));
        QFile file(dir_.filePath("tone.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        model_.bytes = file.readAll();
    }

    void cleanupTestCase()
    {
        // The player goes first, while the model its tracks ask and the audio device are still
        // there. The model is a member of this object, so the global pointer to it is cleared
        // before it dies.
        Player::deleteInstance();
        crv::mmedia::setMediaTrackModel(nullptr);
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
    }

    void deviceAddedAfterTheStart()
    {
        {
            // The recorder lives in its own block, so the count covers just the messages of
            // initialize. That call must succeed even with no device, having logged the failure
            // once.
            testsupport::LogRecorder log;
            QVERIFY(crv::mmedia::initialize());
            QCOMPARE(log.count("audio playback initialization failed"), 1);
        }
        QVERIFY(!device()->isOpen());
        // A made-up address used as a key: the model turns it into the media id 16 and never reads
        // through it.
        auto* key = reinterpret_cast<crv::base::HistoryMedia*>(quintptr(16));
        // Still none: nothing plays, and it is asked again next time.
        player()->play(TrackPtr(new MediaTrack(key, 12, QStringLiteral("track"))), false);
        QVERIFY(!device()->isOpen());
        QVERIFY(!player()->currentTrack());

        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        // A fresh track object with the same key, so the only thing that has changed since the
        // refused play is the speaker.
        const TrackPtr track(new MediaTrack(key, 12, QStringLiteral("track")));
        player()->play(track, false);
        QVERIFY(device()->isOpen());
        // An advancing position shows that the device really consumes sound, which an open device
        // or a playing state alone would not.
        QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying() && track->position() >= 600, 5000);
        player()->stop(track);
        QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), 5000);

        // A duration above zero means the built-in sound is available on a device that was opened
        // late.
        QVERIFY(device()->soundDuration(crv::mmedia::SoundShutter) > 0);
        player()->play(crv::mmedia::SoundShutter, false);
        // State 1 is expected straight after play and 3 within five seconds. Nothing stops the
        // sound in between, so it has to run out by itself.
        QCOMPARE(device()->soundState(crv::mmedia::SoundShutter), 1);
        QTRY_COMPARE_WITH_TIMEOUT(device()->soundState(crv::mmedia::SoundShutter), 3, 5000);
    }
};

QTEST_MAIN(TestAudioDeviceLater)
#include "tst_audiodevicelater.moc"
