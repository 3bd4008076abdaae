/*
 * Runs the sound module against a PulseAudio server that is not there and checks that it carries
 * on without output or microphone. The environment is set once, before anything touches OpenAL,
 * and holds for the whole process, so the tests share that one missing server. Qt Test runs the
 * slots in the order they stand, and the two tests that initialize the module also shut it down,
 * so that the next one starts afresh. The final test drives the recorder core's write, seek and
 * read callbacks directly, with no device, worker or muxer involved.
 */
#include "mmedia/audioplaydevice.h"
#include "mmedia/audiorecorder.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;

// The sound server is missing: the program goes on without sound.
class TestAudioNoServer : public QObject {
    Q_OBJECT

private:
    // Holds the socket path, the clip and the junk sound file, and is removed with its content
    // when the test object goes.
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // Before the first OpenAL call: a server socket where none listens.
        QVERIFY(dir_.isValid());
        // The path lies in a directory made just now for this run, so no server can be listening
        // there; a fixed path might meet a real one.
        qputenv("PULSE_SERVER", ("unix:" + dir_.filePath("nobody")).toUtf8());
        qputenv("PULSE_RUNTIME_PATH", dir_.path().toUtf8());
        // OpenAL Soft tries only the drivers listed here. Without this line it could fall back to
        // another output, such as ALSA, and open a device after all.
        qputenv("ALSOFT_DRIVERS", "pulse");
    }

    void initializeWithoutDevice()
    {
        testsupport::LogRecorder log;
        QVERIFY(crv::mmedia::initialize());
        // initialize() returned true all the same: the missing device and the sounds are reported
        // in the log alone, one line for each.
        QCOMPARE(log.count("audio playback initialization failed"), 1);
        QCOMPARE(log.count("embedded sounds initialization failed"), 1);
        auto* device = AudioPlayDevice::instance();
        QVERIFY(!device->isOpen());
        QVERIFY(!device->playSound(5));
        // Without a device, states, stream position and gain answer -1, while durations and sample
        // counts answer 0.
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

    // A video with sound shows its picture silently: it plays, seeks, pauses
    // and runs to its end without the output device.
    void videoWithSoundPlaysItsPicture()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(!AudioPlayDevice::instance()->isOpen());
        // A video with sound stands for every chat item.
        mmediatest::OneFileModel model;
        model.kind = {0, true, true};
        model.document = false;
        crv::mmedia::setMediaTrackModel(&model);
        const QString clip = dir_.filePath("clip.mp4");
        // Three seconds of picture and tone. The option -shortest ends the file with the shorter
        // stream, so neither runs on alone at the end.
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("320x180", 3) +
                                           testsupport::testTone(3) + testsupport::h264() +
                                           QStringList{"-c:a", "aac", "-shortest"},
                                       clip));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        model.bytes = file.readAll();
        Player* player = Player::instance();
        QSignalSpy finished(player, &Player::finished);

        // A made-up address with no object behind it. It can serve as an identity only; code
        // reached with this key must not dereference it.
        auto* key = reinterpret_cast<crv::base::HistoryMedia*>(quintptr(16));
        const TrackPtr video(new MediaTrack(key, 12, QStringLiteral("video")));
        QVERIFY(video->hasVideo());
        player->play(video, false);
        // More than ten frames show that the picture keeps moving with no sound to time it by; the
        // missing audio worker is checked below.
        QTRY_VERIFY_WITH_TIMEOUT(video->isPlaying() && video->frameCount() > 10, 5000);
        QVERIFY(player->isPlayingVideo());
        QVERIFY(!player->audioWorker());
        player->pause();
        QTRY_COMPARE_WITH_TIMEOUT(video->state(), 1, 5000);
        // Counted once the pause has taken effect, so a higher number afterwards comes from the
        // seek and not from normal playing.
        const quint64 frames = video->frameCount();
        player->setPosition(2000);
        QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > frames, 5000);
        // The frame found for 2000 ms may begin a little earlier, so 100 ms are allowed.
        QVERIFY2(video->position() >= 1900, qPrintable(QString::number(video->position())));
        QVERIFY(!video->currentFrame().isNull());
        player->resume(0);
        QTRY_VERIFY_WITH_TIMEOUT(video->isStopped(), 5000);
        // The pause and the seek must not count as an end: only running out emits the signal, and
        // once.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!player->currentTrack());

        // Stopped halfway, and a reset while it plays, end it too.
        const TrackPtr again(new MediaTrack(key, 12, QStringLiteral("video")));
        player->play(again, false);
        QTRY_VERIFY_WITH_TIMEOUT(again->isPlaying() && again->frameCount() > 2, 5000);
        // stop() takes effect later, so track and player are both waited for. reset() further down
        // is checked without a wait: the player must have let go of its track when it returns.
        player->stop(again);
        QTRY_VERIFY_WITH_TIMEOUT(again->isStopped(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->currentTrack(), 5000);
        const TrackPtr third(new MediaTrack(key, 12, QStringLiteral("video")));
        player->play(third, false);
        QTRY_VERIFY_WITH_TIMEOUT(third->isPlaying(), 5000);
        player->reset();
        QVERIFY(!player->currentTrack());
        QVERIFY(!player->isPlayingVideo());

        Player::deleteInstance();
        // The model lives on this function's stack, so its pointer is withdrawn before the
        // function ends, after the player that could ask it is gone.
        crv::mmedia::setMediaTrackModel(nullptr);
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
        // The file has a plain 44-byte header and nothing after its samples, so the loaded data
        // must equal the rest of the file byte for byte.
        QCOMPARE(pcm, whole.mid(44));
        QVERIFY(log.lines().isEmpty());

        QVERIFY(AudioPlayDevice::loadSoundFile(dir_.filePath("missing.wav")).isEmpty());
        QCOMPARE(log.count("AudioPlayDevice: unable to open sound file"), 1);
        QFile junk(dir_.filePath("junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a sound file at all");
        // Closing writes the buffered text to disk; otherwise the loader could find an empty file.
        // The text opens but does not parse, which gives a different message from the missing file
        // above.
        junk.close();
        QVERIFY(AudioPlayDevice::loadSoundFile(junk.fileName()).isEmpty());
        QCOMPARE(log.count("AudioPlayDevice: unable to read sound file"), 1);
    }

    // No microphone either: the recorder logs the failed open and stays
    // silent.
    void recordingWithoutMicrophone()
    {
        using crv::mmedia::AudioRecorder;
        // The second question shows that a failed probe does not change the next answer. Both come
        // before the log recorder, so nothing they log is counted.
        QVERIFY(!AudioRecorder::isCaptureAvailable());
        QVERIFY(!AudioRecorder::isCaptureAvailable());
        testsupport::LogRecorder log;
        AudioRecorder* recorder = AudioRecorder::instance();
        QSignalSpy started(recorder, &AudioRecorder::recording);
        QSignalSpy stopped(recorder, &AudioRecorder::stopped);
        recorder->startRecording();
        // startRecording() returns before the open has failed on the worker, so the line is waited
        // for.
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().size(), 1, 5000);
        QVERIFY2(log.lines().first().contains("unable to open device:"),
                 qPrintable(log.lines().first()));
        // A stop after it: the worker is still idle and says nothing.
        recorder->stopRecording(true);
        QSignalSpy progress(recorder, &AudioRecorder::progress);
        recorder->startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().size(), 2, 5000);
        // Two lines in all, both from failed opens: the stop in between added none.
        QCOMPARE(log.count("unable to open device:"), 2);
        QVERIFY(started.isEmpty());
        QVERIFY(stopped.isEmpty());
        QVERIFY(!recorder->isRecording());
        QCOMPARE(recorder->recordingDurationMs(), 0);
        AudioRecorder::deleteInstance();
    }

    // A row gives the position a seek must return, or -1 if it is refused. Targets from 0 to 100
    // inclusive are valid: 40 + 60 = 100 passes, while 40 - 41 = -1 and 100 + 1 = 101 do not.
    void muxerSeek_data()
    {
        QTest::addColumn<int>("whence");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("result");
        // Over 100 bytes written, from position 40.
        QTest::newRow("start") << SEEK_SET << qint64(0) << qint64(0);
        QTest::newRow("exactly the size") << SEEK_SET << qint64(100) << qint64(100);
        QTest::newRow("one byte beyond") << SEEK_SET << qint64(101) << qint64(-1);
        QTest::newRow("before the start") << SEEK_SET << qint64(-1) << qint64(-1);
        QTest::newRow("forward") << SEEK_CUR << qint64(60) << qint64(100);
        QTest::newRow("back past the start") << SEEK_CUR << qint64(-41) << qint64(-1);
        QTest::newRow("from the end") << SEEK_END << qint64(-100) << qint64(0);
        QTest::newRow("beyond the end") << SEEK_END << qint64(1) << qint64(-1);
        // libavformat may ask for the size through the whence argument; this output refuses that
        // like an unknown whence.
        QTest::newRow("size query") << 0x10000 << qint64(0) << qint64(-1);
        QTest::newRow("unknown whence") << 3 << qint64(0) << qint64(-1);
    }

    void muxerSeek()
    {
        QFETCH(int, whence);
        QFETCH(qint64, offset);
        QFETCH(qint64, result);
        using Core = crv::mmedia::AudioRecorderCore;
        Core core;
        QByteArray bytes(100, 'a');
        QCOMPARE(Core::_write(&core, reinterpret_cast<uint8_t*>(bytes.data()), 100), 100);
        QCOMPARE(Core::_seek(&core, 40, SEEK_SET), int64_t(40));
        QCOMPARE(Core::_seek(&core, offset, whence), int64_t(result));
        // A refused seek must leave the position where it was, at 40.
        const qint32 position = result >= 0 ? qint32(result) : 40;
        QCOMPARE(core.outputPos, position);
        // A write after a seek overwrites in place, growing only past the end.
        uint8_t two[2] = {'x', 'y'};
        QCOMPARE(Core::_write(&core, two, 2), 2);
        // Two bytes at 40 stay inside the 100, so the size is kept; at 100 they make it 102.
        QCOMPARE(core.output.size(), qMax(100, position + 2));
        QCOMPARE(core.output.mid(position, 2), QByteArray("xy"));
        QCOMPARE(Core::_write(&core, two, 0), 0);
        uint8_t back[4] = {0, 0, 0, 0};
        QCOMPARE(Core::_seek(&core, 0, SEEK_SET), int64_t(0));
        // Reading and writing share one position, so the seek back to 0 decides where this read
        // begins.
        QCOMPARE(Core::_read(&core, back, 4), 4);
        QCOMPARE(core.outputPos, 4);
        QCOMPARE(Core::_seek(&core, 0, SEEK_END), int64_t(core.output.size()));
        // At the end a read gives 0 bytes, not an error code.
        QCOMPARE(Core::_read(&core, back, 4), 0);
    }
};

QTEST_MAIN(TestAudioNoServer)
#include "tst_audionoserver.moc"
