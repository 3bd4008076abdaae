// The sound server goes away while a track plays and comes back: the next
// track and the built-in sounds play on the device opened again.

#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;

// The tests share one server rig, player and model and run in the order declared. Each one takes
// the sound away, so each has to bring the speaker back and restore the model before it ends.
class TestAudioDeviceLost : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    mmediatest::OneFileModel model_;
    int nextItem_ = 1;
    Player* player() { return Player::instance(); }
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }
    // Each call makes a new key, 16, then 32, then 48, which the model turns into the media id.
    // Tracks of different tests thus never share an id.
    TrackPtr track()
    {
        auto* key = reinterpret_cast<crv::base::HistoryMedia*>(quintptr(nextItem_++ * 16));
        return TrackPtr(new MediaTrack(key, 12, QStringLiteral("track")));
    }
    // Index of the current speaker's module, renewed by every successful serverUp;
    // videoGoesOnWithoutItsSound needs it to unload just the speaker.
    int speakerModule_ = -1;
    // Brings up the server and its one speaker. On false the reason is left in the rig's error,
    // which the callers print.
    bool serverUp()
    {
        if (!rig_.start())
            return false;
        speakerModule_ = rig_.addSpeaker("speaker", "Test Speaker");
        return speakerModule_ >= 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // The speaker must exist before initialize, since these tests begin with an open device
        // and then lose it.
        QVERIFY2(serverUp(), qPrintable(rig_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(device()->isOpen());
        crv::mmedia::setMediaTrackModel(&model_);
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12", "-ac", "2"},
            dir_.filePath("tone.wav")));
        QFile file(dir_.filePath("tone.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        model_.bytes = file.readAll();
    }

    void cleanupTestCase()
    {
        // The player is deleted while the model and the device still exist; the global model
        // pointer is then cleared before this object, which owns the model, goes away.
        Player::deleteInstance();
        crv::mmedia::setMediaTrackModel(nullptr);
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
    }

    void playsAgainOnTheDeviceOpenedAgain()
    {
        const TrackPtr first = track();
        player()->play(first, false);
        // Waits until sound is really running, so that the loss hits a track in progress and not
        // one still starting.
        QTRY_VERIFY_WITH_TIMEOUT(first->isPlaying() && first->position() >= 300, 5000);

        rig_.stop();
        // Nothing here calls stop: the track has to notice the loss by itself, and the player then
        // has to let go of it.
        QTRY_VERIFY_WITH_TIMEOUT(first->isStopped(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!player()->currentTrack(), 5000);
        QVERIFY2(serverUp(), qPrintable(rig_.error()));

        const TrackPtr second = track();
        // No initialize call comes before this, so playing the track must be enough to open the
        // device again.
        player()->play(second, false);
        QTRY_VERIFY_WITH_TIMEOUT(second->position() >= 600, 5000);
        QVERIFY(second->isPlaying());
        QVERIFY(device()->isOpen());
        player()->stop(second);
        QTRY_VERIFY_WITH_TIMEOUT(second->isStopped(), 5000);

        // The built-in sounds came back with it.
        QVERIFY(device()->soundDuration(crv::mmedia::SoundShutter) > 0);
        player()->play(crv::mmedia::SoundShutter, false);
        QCOMPARE(device()->soundState(crv::mmedia::SoundShutter), 1);
        QTRY_COMPARE_WITH_TIMEOUT(device()->soundState(crv::mmedia::SoundShutter), 3, 5000);
    }

    // A short track is queued whole; the sound going away under it is no
    // end of the track, so the player bar does not go on to the next one.
    void lostDeviceIsNoEnd()
    {
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2"},
            dir_.filePath("short.wav")));
        QFile file(dir_.filePath("short.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept to be put back at the end, as the model's bytes are shared with the tests that
        // follow.
        const QByteArray tone = model_.bytes;
        model_.bytes = file.readAll();
        // Watching starts before play, so a finished signal sent at any point of the run is
        // counted.
        QSignalSpy finished(player(), &Player::finished);
        const TrackPtr voice = track();
        player()->play(voice, false);
        QTRY_VERIFY_WITH_TIMEOUT(voice->isPlaying() && voice->position() >= 300, 5000);
        rig_.stop();
        QTRY_VERIFY_WITH_TIMEOUT(voice->isStopped(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!player()->currentTrack(), 5000);
        // Delivers what is still queued for this thread first; otherwise a late finished signal
        // could slip past the check below.
        QCoreApplication::sendPostedEvents();
        QVERIFY(finished.isEmpty());
        QVERIFY2(serverUp(), qPrintable(rig_.error()));
        model_.bytes = tone;
    }

    // The only speaker is unplugged under a video: its picture plays on from where it
    // was, silently, to its end.
    void videoGoesOnWithoutItsSound()
    {
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("320x180", 6) +
                                           testsupport::testTone(6) + testsupport::h264() +
                                           QStringList{"-c:a", "aac", "-shortest"},
                                       dir_.filePath("clip.mp4")));
        QFile file(dir_.filePath("clip.mp4"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray tone = model_.bytes;
        model_.bytes = file.readAll();
        // Bytes and kind are changed before the track is made, because the model answers for every
        // item with its present values.
        model_.kind = {0, true, true};
        QSignalSpy finished(player(), &Player::finished);
        const TrackPtr video = track();
        player()->play(video, false);
        QTRY_VERIFY_WITH_TIMEOUT(video->isPlaying() && video->position() >= 1000, 5000);
        // Shows that the sound was being played at first, which gives the later wait for a null
        // audio worker its meaning.
        QVERIFY(player()->audioWorker());

        // Unloads the speaker alone; the server itself keeps running, unlike in the two tests
        // above.
        QVERIFY(rig_.unloadModule(speakerModule_));
        QTRY_VERIFY_WITH_TIMEOUT(!player()->audioWorker(), 5000);
        QVERIFY(!video->isStopped());
        QCOMPARE(player()->currentTrack(), video);
        // Counted after the audio worker has gone, so the more than ten further frames prove that
        // the picture moves without sound.
        const quint64 frames = video->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > frames + 10, 5000);
        QVERIFY(video->isPlaying());
        // The video had reached 1000 before the loss. The bound of 900 allows a small step back
        // when the clock changes but rules out a restart from the beginning.
        QVERIFY2(video->position() >= 900, qPrintable(QString::number(video->position())));
        // The clip lasts 6 seconds and part of it has played, so 8 seconds leave room for it to
        // end on its own.
        QTRY_VERIFY_WITH_TIMEOUT(video->isStopped(), 8000);
        QCOMPARE(video->state(), 2);
        // The workers' threads have ended: all they sent is posted.
        QCoreApplication::sendPostedEvents();
        // Exactly one signal: losing the sound must not count as an end, and the real end must not
        // be reported twice.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!player()->currentTrack());

        // Gives later tests a speaker again and replaces the index of the module unloaded above.
        QVERIFY2(serverUp(), qPrintable(rig_.error()));
        model_.bytes = tone;
        // The model's default kind, which the audio tests rely on.
        model_.kind = {1, false, true};
    }
};

QTEST_MAIN(TestAudioDeviceLost)
#include "tst_audiodevicelost.moc"
