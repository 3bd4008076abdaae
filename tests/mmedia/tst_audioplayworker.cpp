// The audio playback worker heard for real: a private sound server's null
// sink is the speaker and its monitor is what the tests listen to.

#include "mmedia/audioplaydevice.h"
#include "mmedia/audioplayworker.h"
#include "mmedia/ffmpegmediareader.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>
#include <vector>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::AudioPlayWorker;
using crv::mmedia::FFmpegMediaReader;
using crv::mmedia::MediaReader;

namespace {

QByteArray bytesOf(const QString& path)
{
    // A file that cannot be opened gives an empty array and no failure here, so the trouble shows
    // up later, in the test that tries to play the bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList tone(double seconds)
{
    // The arguments describe an input and its filters and leave the output name to makeMedia. The
    // fourfold gain lifts the quiet lavfi sine: the duck and mute tests ask for a full level above
    // 1000, while endFollowsTheSound builds its own sine without the gain and asks for 500.
    return {"-f",  "lavfi",
            "-i",  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
            "-ac", "2",
            "-af", "volume=4"};
}

// A worker on the test's own thread, so its timers run in QTRY's loop.
struct Playback {
    // The lambda holds its own shared pointer, so the reader lives at least as long as the
    // worker's copy of it. Both spies are connected before a test can call play(), which reports
    // its first state before it returns.
    explicit Playback(const QByteArray& data) : reader(std::make_shared<FFmpegMediaReader>(data))
    {
        reader->open();
        worker =
            std::make_unique<AudioPlayWorker>(QThread::currentThread(), [r = reader] { return r; });
        states = std::make_unique<QSignalSpy>(worker.get(), &AudioPlayWorker::stateChanged);
        progress = std::make_unique<QSignalSpy>(worker.get(), &AudioPlayWorker::progress);
    }
    ~Playback()
    {
        // The stop comes while the spies and the reader still exist, since members are destroyed
        // after this body. The device is one instance shared by the tests, so a gain left at 0 or
        // 0.5 by a fade would carry over into the next one.
        worker->stop(true);
        AudioPlayDevice::instance()->setStreamGain(1.0f);
    }
    // The codes as the tests meet them: 0 after play() or resume(), 1 once paused, 2 once stopped,
    // 3 when play() is refused. With nothing reported yet the answer is 2, the same as after a
    // stop, so a check for 2 proves something just when a 0 came before it.
    int lastState() const { return states->isEmpty() ? 2 : states->last().at(0).toInt(); }
    // The gain the source holds after each fade tick, from now on.
    void watchGains()
    {
        // Slots run in the order they were connected, so this late one reads the gain after the
        // slots connected earlier have handled the tick. A failed QVERIFY returns from this helper
        // and not from the test, which then goes on with an empty list. A second call would record
        // two entries per tick.
        auto* fade = worker->findChild<QTimer*>(QStringLiteral("fadeTimer"));
        QVERIFY(fade);
        QObject::connect(
            fade, &QTimer::timeout, worker.get(),
            [this] { gains.push_back(AudioPlayDevice::instance()->streamGain()); },
            Qt::DirectConnection);
    }

    // The declaration order matters: members are destroyed from the last to the first, so the
    // spies go before the worker they watch. endFollowsTheSound also asks this reader for the
    // guessed length.
    std::shared_ptr<FFmpegMediaReader> reader;
    std::unique_ptr<AudioPlayWorker> worker;
    std::unique_ptr<QSignalSpy> states;
    std::unique_ptr<QSignalSpy> progress;
    // Stays empty until watchGains() is called, then grows by one entry per fade tick.
    std::vector<float> gains;
};

// Root mean square of the left channel in [from, to) frames.
double levelOf(testsupport::MonitorRecording& rec, qint64 from, qint64 to)
{
    const std::vector<int16_t>& s = rec.samples();
    // The samples are interleaved stereo, so half their number is the number of frames, and a
    // range that reaches past the recording is cut there. A range with nothing recorded gives 0,
    // which reads as silence; tests that look for quiet therefore wait for enough frames first.
    to = std::min<qint64>(to, qint64(s.size()) / 2);
    if (to <= from)
        return 0;
    double sum = 0;
    for (qint64 i = from; i < to; ++i)
        sum += double(s[i * 2]) * s[i * 2];
    return std::sqrt(sum / double(to - from));
}

std::vector<float> rounded(const std::vector<float>& gains)
{
    // Comparing two vectors uses exact equality, unlike QCOMPARE on two floats, so the small
    // errors of repeated float steps have to be rounded away before a ramp is compared with its
    // expected values.
    std::vector<float> out;
    for (float g : gains)
        out.push_back(std::round(g * 1000.0f) / 1000.0f);
    return out;
}

QString listed(const std::vector<float>& gains)
{
    QStringList parts;
    for (float g : gains)
        parts << QString::number(g);
    return parts.join(' ');
}

}  // namespace

class TestAudioPlayWorker : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    // Clips of 3, 12 and 0.15 seconds, filled once in initTestCase() and played from memory. The
    // long one is for tests that must not reach the end of the sound while they pause, seek or
    // mute.
    QByteArray short_;
    QByteArray long_;
    QByteArray blip_;
    // Four seconds of VBR MP3 without an index, so the demuxer guesses the
    // length from the first frames: six seconds for the first, a quiet
    // start, just over two for the second, a loud one.
    QByteArray guessedLonger_;
    QByteArray guessedShorter_;
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }

    bool sinkCorked()
    {
        // True when at least one stream is listed as corked and none as running. With no stream at
        // all, or when pactl fails, the answer is false, the same as for a running stream.
        QByteArray out;
        if (!rig_.pactl({"list", "sink-inputs"}, &out))
            return false;
        return out.contains("Corked: yes") && !out.contains("Corked: no");
    }

    // Plays until the fade-in is done at the given volume.
    void startPlaying(Playback& p, float volume = 1.0f)
    {
        // The volume is set before play() so that the fade-in rises to it. Waiting for the gain to
        // arrive there means that a watchGains() called afterwards records the ramp under test and
        // not this one. A failed check in here ends the helper while the calling test goes on.
        p.worker->setVolume(volume);
        p.worker->play(1, false);
        QCOMPARE(p.lastState(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(device()->streamGain(), volume, 2000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // The private server and its speaker have to be up before initialize(), because the
        // playback device needs an output to open; isOpen() confirms that it found one. A failure
        // in this function makes Qt Test skip the test functions.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(device()->isOpen());
        QVERIFY(testsupport::makeMedia(tone(3), dir_.filePath("three.wav")));
        QVERIFY(testsupport::makeMedia(tone(12), dir_.filePath("twelve.wav")));
        QVERIFY(testsupport::makeMedia(tone(0.15), dir_.filePath("blip.wav")));
        short_ = bytesOf(dir_.filePath("three.wav"));
        long_ = bytesOf(dir_.filePath("twelve.wav"));
        blip_ = bytesOf(dir_.filePath("blip.wav"));
        // Without the Xing header the file carries no frame count, so its length has to be
        // estimated from the bit rate. VBR spends few bits on a sine and many on noise, which is
        // what throws the estimate off in either direction.
        const QStringList vbr{"-ac", "2", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"};
        const QString sine = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1");
        const QString noise =
            QStringLiteral("anoisesrc=duration=%1:amplitude=0.5:sample_rate=48000");
        // Two seconds of sine, then two of noise. The cheap first frames suggest a low bit rate,
        // and the file's size divided by that gives more than the true four seconds.
        QVERIFY(testsupport::makeMedia(
            QStringList{"-f", "lavfi", "-i", sine.arg(2), "-f", "lavfi", "-i", noise.arg(2),
                        "-filter_complex", "[0][1]concat=n=2:v=0:a=1"} +
                vbr,
            dir_.filePath("longer.mp3")));
        // One second of noise, then three of sine, again four in total. Here the costly first
        // frames suggest a high bit rate and so too short a length.
        QVERIFY(testsupport::makeMedia(
            QStringList{"-f", "lavfi", "-i", noise.arg(1), "-f", "lavfi", "-i", sine.arg(3),
                        "-filter_complex", "[0][1]concat=n=2:v=0:a=1"} +
                vbr,
            dir_.filePath("shorter.mp3")));
        guessedLonger_ = bytesOf(dir_.filePath("longer.mp3"));
        guessedShorter_ = bytesOf(dir_.filePath("shorter.mp3"));
    }

    void cleanupTestCase()
    {
        // This runs before the members are destroyed, so the sound server in rig_ is still there
        // while the device shuts down.
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
    }

    void playsToItsNaturalEnd()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        // 4800 frames are 100 ms at 48 kHz. Waiting for them shows that the monitor delivers, so
        // that its frame count can serve as the time mark for the start of playback.
        QVERIFY(rec->waitForFrames(4800, 5000));
        Playback p(short_);
        QElapsedTimer clock;
        std::vector<qint64> progressAt;
        qint64 stoppedAt = -1;
        connect(p.worker.get(), &AudioPlayWorker::progress, this,
                [&](qint64) { progressAt.push_back(clock.elapsed()); });
        connect(p.worker.get(), &AudioPlayWorker::stateChanged, this, [&](int state) {
            if (state == 2)
                stoppedAt = clock.elapsed();
        });
        const qint64 startFrame = rec->frames();
        clock.start();
        p.worker->play(1, false);
        // No event loop has run since play(), so this also checks that the playing state is
        // reported from within the call.
        QCOMPARE(p.states->size(), 1);
        QCOMPARE(p.states->first().at(0).toInt(), 0);
        // The sound server takes the resume a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(!sinkCorked(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(stoppedAt >= 0, 6000);
        // Three seconds of sound, give or take 300 ms.
        QVERIFY2(stoppedAt >= 2700 && stoppedAt <= 3300, qPrintable(QString::number(stoppedAt)));
        QCOMPARE(p.states->size(), 2);
        QVERIFY(progressAt.size() >= 8);
        qint64 lastMs = 0;
        for (const QList<QVariant>& report : *p.progress) {
            const qint64 ms = report.at(0).toLongLong();
            // Positions have to advance by more than 200 ms from report to report. As lastMs
            // starts at 0, the first report must lie beyond 200 ms too.
            QVERIFY2(ms - lastMs > 200, qPrintable(QString("%1 after %2").arg(ms).arg(lastMs)));
            lastMs = ms;
        }
        QVERIFY(lastMs <= 3000);
        // Heard while it played, and the device is paused once all is quiet.
        const std::vector<int16_t>& s = rec->samples();
        // The measured second runs from 1 s to 2 s after the start, clear of both the fade-in and
        // the ending.
        const qint64 middle = startFrame + 48000;
        QVERIFY(qint64(s.size()) / 2 >= middle + 48000);
        // The left channel is measured at the tone's 440 Hz and at 1000 Hz, where the clip has
        // nothing. Asking for a hundredfold difference tells the tone from noise or distortion
        // that is merely loud.
        const double power = testsupport::tonePower(s.data() + middle * 2, 48000, 2, 0, 440, 48000);
        const double other =
            testsupport::tonePower(s.data() + middle * 2, 48000, 2, 0, 1000, 48000);
        QVERIFY2(power > 1e-3 && power > 100 * other,
                 qPrintable(QString("%1 %2").arg(power).arg(other)));
        QTRY_VERIFY_WITH_TIMEOUT(sinkCorked(), 2000);
    }

    void endIsReportedOnce_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<qint64>("from");
        QTest::newRow("from the start") << "plain" << qint64(0);
        QTest::newRow("paused and resumed") << "pause" << qint64(0);
        // A seek while playing is heard from 64 ms past the requested place, so the test asks for
        // 1000 and waits for 1064. A seek while paused lands exactly, hence the plain 1000 in the
        // next row.
        QTest::newRow("moved while playing") << "seek" << qint64(1064);
        QTest::newRow("moved while paused") << "pausedSeek" << qint64(1000);
    }

    void endIsReportedOnce()
    {
        QFETCH(QString, route);
        QFETCH(qint64, from);
        Playback p(short_);
        QSignalSpy finished(p.worker.get(), &AudioPlayWorker::finished);
        QElapsedTimer clock;
        clock.start();
        qint64 stoppedAt = -1;
        qint64 finishedAt = -1;
        int stateAtFinish = -1;
        connect(p.worker.get(), &AudioPlayWorker::stateChanged, this, [&](int state) {
            if (state == 2)
                stoppedAt = clock.elapsed();
        });
        connect(p.worker.get(), &AudioPlayWorker::finished, this, [&] {
            finishedAt = clock.elapsed();
            // The spy behind lastState() was connected earlier, so this tells whether the stopped
            // state had already been reported when finished() arrived.
            stateAtFinish = p.lastState();
        });
        startPlaying(p);
        if (route == "pause" || route == "pausedSeek") {
            p.worker->pause();
            QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
            if (route == "pausedSeek")
                p.worker->setPosition(from);
            p.worker->resume(0);
            QCOMPARE(p.lastState(), 0);
        } else if (route == "seek") {
            p.worker->setPosition(from - 64);
        }
        // Reports from before the pause or the move would satisfy the wait below at once, above
        // all in the rows where from is 0.
        p.progress->clear();
        // The position heard when the move is done, and the wall time then.
        QTRY_VERIFY_WITH_TIMEOUT(
            !p.progress->isEmpty() && p.progress->last().at(0).toLongLong() >= from, 2000);
        const qint64 heardMs = p.progress->last().at(0).toLongLong();
        const qint64 heardAt = clock.elapsed();
        QCOMPARE(finished.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt >= 0, 6000);
        // At the end of the sound, within a tick or two of the read timer.
        const qint64 endAt = heardAt + (3000 - heardMs);
        QVERIFY2(finishedAt >= endAt - 250 && finishedAt <= endAt + 350,
                 qPrintable(QString("%1 for %2").arg(finishedAt).arg(endAt)));
        // The run ends first, in the same tick.
        QCOMPARE(stateAtFinish, 2);
        QVERIFY(stoppedAt >= 0 && finishedAt - stoppedAt < 50);
        // Nothing more once all is quiet.
        auto* readTimer = p.worker->findChild<QTimer*>(QStringLiteral("readTimer"));
        QVERIFY(readTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!readTimer->isActive(), 2000);
        QCOMPARE(finished.size(), 1);
    }

    void endFollowsTheSound_data()
    {
        QTest::addColumn<bool>("longer");
        QTest::newRow("length guessed too long") << true;
        QTest::newRow("length guessed too short") << false;
    }

    // The length in the file's header is a guess: the sound plays whole, its
    // end is reported when it runs out, and only then does it fade.
    void endFollowsTheSound()
    {
        QFETCH(bool, longer);
        Playback p(longer ? guessedLonger_ : guessedShorter_);
        const qint64 guessed = p.reader->audioSamplesCount();
        const qint64 rate = p.reader->audioSampleRate();
        // Both clips last four seconds. This makes sure that the demuxer's guess really is off by
        // more than a second; with a correct guess the rest of the test would prove nothing.
        QVERIFY2(longer ? guessed > 5 * rate : guessed < 3 * rate,
                 qPrintable(QString("%1 at %2").arg(guessed).arg(rate)));
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QVERIFY(rec->waitForFrames(4800, 5000));
        QSignalSpy finished(p.worker.get(), &AudioPlayWorker::finished);
        QElapsedTimer clock;
        qint64 finishedAt = -1;
        connect(p.worker.get(), &AudioPlayWorker::finished, this,
                [&] { finishedAt = clock.elapsed(); });
        const qint64 startFrame = rec->frames();
        clock.start();
        p.worker->play(1, false);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt >= 0, 8000);
        // Measured against the true length of 4000 ms and not the guess: over 5 s in one row,
        // under 3 s in the other.
        QVERIFY2(finishedAt >= 3700 && finishedAt <= 4600, qPrintable(QString::number(finishedAt)));
        QCOMPARE(p.lastState(), 2);
        QCOMPARE(finished.size(), 1);
        // The tone after the noise is heard evenly up to its last half
        // second: no ramp where the guessed length ran out.
        if (!longer) {
            // 1.2 s after the start. The noise takes up the first second, and the extra 0.2 s
            // allows for the delay until the sound reaches the monitor. The half second from here
            // sets the reference level.
            const qint64 from = startFrame + 48000 * 6 / 5;
            const double full = levelOf(*rec, from, from + 48000 / 2);
            QVERIFY2(full > 500, qPrintable(QString::number(full)));
            // Windows of 960 frames, or 20 ms, from 2 s to 3.5 s. A window holds almost nine
            // periods of the tone, so its level is steady, while a ramp at the guessed end would
            // pull several windows below half.
            for (qint64 at = startFrame + 48000 * 2; at < startFrame + 48000 * 7 / 2; at += 960) {
                const double level = levelOf(*rec, at, at + 960);
                QVERIFY2(
                    level > full / 2,
                    qPrintable(
                        QString("%1 of %2 at frame %3").arg(level).arg(full).arg(at - startFrame)));
            }
        }
    }

    void endFadesOutOnce_data()
    {
        QTest::addColumn<float>("volume");
        QTest::newRow("full volume") << 1.0f;
        QTest::newRow("half volume") << 0.5f;
    }

    // The end's ramp runs once: the sound goes quiet and stays quiet to the
    // end of the run, with no burst of its last moments at full volume.
    void endFadesOutOnce()
    {
        QFETCH(float, volume);
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QVERIFY(rec->waitForFrames(4800, 5000));
        Playback p(short_);
        QSignalSpy finished(p.worker.get(), &AudioPlayWorker::finished);
        const qint64 startFrame = rec->frames();
        startPlaying(p, volume);
        // Called after the fade-in, whose rising gains would break the check that the list does
        // not rise.
        p.watchGains();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 6000);
        QVERIFY(!p.gains.empty());
        for (size_t i = 1; i < p.gains.size(); ++i)
            QVERIFY2(p.gains[i] <= p.gains[i - 1], qPrintable(listed(p.gains)));
        QCOMPARE(p.gains.back(), 0.0f);

        // Heard: once quiet near its end, nothing loud follows.
        QVERIFY(rec->waitForFrames(startFrame + 48000 * 4, 5000));
        const double full = levelOf(*rec, startFrame + 48000, startFrame + 48000 * 2);
        // The limit is low enough for the half volume row, where the reference level is half as
        // high.
        QVERIFY2(full > 250, qPrintable(QString::number(full)));
        qint64 quietAt = -1;
        // Steps of 480 frames, or 10 ms. The first window below a twentieth of the full level sets
        // quietAt, and from then on a louder window fails the test. The gains alone would not show
        // such a burst, as they say nothing about which samples were played.
        for (qint64 at = startFrame + 48000 * 2; at < startFrame + 48000 * 4; at += 480) {
            const double level = levelOf(*rec, at, at + 480);
            if (quietAt < 0 && level < full / 20)
                quietAt = at;
            else if (quietAt >= 0)
                QVERIFY2(level < full / 20, qPrintable(QString("%1 of %2, %3 ms after quiet")
                                                           .arg(level)
                                                           .arg(full)
                                                           .arg((at - quietAt) / 48)));
        }
        QVERIFY(quietAt >= 0);
    }

    void veryShortTrackEnds()
    {
        // The clip lasts 150 ms and the read timer's interval is 100 ms, so the worker has to find
        // the end within its first few ticks.
        Playback p(blip_);
        QSignalSpy finished(p.worker.get(), &AudioPlayWorker::finished);
        p.worker->play(1, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
        QCOMPARE(p.lastState(), 2);
    }

    void stoppedEarlyReportsNoEnd_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<bool>("justNow");
        QTest::addColumn<bool>("paused");
        // With justNow the stop takes effect inside the call; without it the state changes after a
        // ramp, which is why the test waits for the 2.
        QTest::newRow("at once") << "long" << true << false;
        QTest::newRow("with a fade") << "long" << false << false;
        QTest::newRow("while paused") << "long" << true << true;
        QTest::newRow("shorter than the margin") << "blip" << true << false;
    }

    void stoppedEarlyReportsNoEnd()
    {
        QFETCH(QString, track);
        QFETCH(bool, justNow);
        QFETCH(bool, paused);
        Playback p(track == "blip" ? blip_ : long_);
        QSignalSpy finished(p.worker.get(), &AudioPlayWorker::finished);
        p.worker->play(1, false);
        QCOMPARE(p.lastState(), 0);
        if (paused) {
            p.worker->pause();
            QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
        }
        p.worker->stop(justNow);
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 2, 2000);
        // A read tick still pending after the stop could report an end late, so finished() is
        // counted once the timer is idle.
        auto* readTimer = p.worker->findChild<QTimer*>(QStringLiteral("readTimer"));
        QVERIFY(readTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!readTimer->isActive(), 2000);
        QCOMPARE(finished.size(), 0);
    }

    // As the player uses it: built on a running audio thread, driven by
    // queued calls, deleted with the thread.
    void livesOnItsOwnThread()
    {
        QThread thread;
        // The thread runs before the worker is built on it, as the player has it. The worker has
        // no parent and no delete here; the QPointer at the end shows that it went with the
        // thread.
        thread.start();
        auto reader = std::make_shared<FFmpegMediaReader>(blip_);
        QVERIFY(reader->open());
        QPointer<AudioPlayWorker> worker = new AudioPlayWorker(&thread, [r = reader] { return r; });
        QCOMPARE(worker->thread(), &thread);
        QSignalSpy states(worker.data(), &AudioPlayWorker::stateChanged);
        QSignalSpy finished(worker.data(), &AudioPlayWorker::finished);
        bool timersReady = false;
        // The timers belong to the worker's thread, so they are inspected there. The blocking call
        // makes it fine to capture timersReady by reference, and it would deadlock if the worker
        // lived on the calling thread.
        QMetaObject::invokeMethod(
            worker.data(),
            [&timersReady, w = worker.data(), t = &thread] {
                auto* read = w->findChild<QTimer*>(QStringLiteral("readTimer"));
                auto* fade = w->findChild<QTimer*>(QStringLiteral("fadeTimer"));
                auto* action = w->findChild<QTimer*>(QStringLiteral("actionTimer"));
                timersReady =
                    read && fade && action && read->thread() == t && fade->thread() == t &&
                    action->thread() == t && read->interval() == 100 && read->isSingleShot() &&
                    fade->interval() == 16 && !fade->isSingleShot() && action->isSingleShot();
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(timersReady);
        QMetaObject::invokeMethod(
            worker.data(), [w = worker.data()] { w->play(1, false); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).at(0).toInt(), 0);
        QCOMPARE(states.at(1).at(0).toInt(), 2);
        // wait() returns once the thread has finished, and by then the worker must be gone
        // already, with no help from this thread's event loop.
        thread.quit();
        QVERIFY(thread.wait(5000));
        QVERIFY(worker.isNull());
    }

    void pauseRampAtHalfVolume()
    {
        Playback p(long_);
        startPlaying(p, 0.5f);
        p.watchGains();
        QElapsedTimer clock;
        qint64 lastTickAt = 0;
        qint64 pausedAt = -1;
        auto* fade = p.worker->findChild<QTimer*>(QStringLiteral("fadeTimer"));
        connect(fade, &QTimer::timeout, this, [&] { lastTickAt = clock.elapsed(); });
        connect(p.worker.get(), &AudioPlayWorker::stateChanged, this, [&](int state) {
            if (state == 1)
                pausedAt = clock.elapsed();
        });
        clock.start();
        p.worker->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
        // A step is 0.5 * 16 / 64 = 0.125. The first tick still holds the starting gain, so going
        // down to 0 takes five ticks and not four.
        QCOMPARE(rounded(p.gains), (std::vector<float>{0.5f, 0.375f, 0.25f, 0.125f, 0.0f}));
        // The paused state follows the last tick by a further wait of 60 to 150 ms. During that
        // time the sound server can play out what it was given at the lower gains.
        QVERIFY2(pausedAt - lastTickAt >= 60 && pausedAt - lastTickAt <= 150,
                 qPrintable(QString::number(pausedAt - lastTickAt)));
        // The device counts its states differently from the worker: paused is 2 here and 1 in
        // stateChanged, stopped is 3 here and 2 there.
        QCOMPARE(device()->soundState(-1), 2);
    }

    void pauseAtVolumeZeroIsImmediate()
    {
        Playback p(long_);
        p.worker->play(1, false);
        p.worker->setVolume(0.0f);
        // With the volume at 0 there is nothing to ramp down, so the pause is complete when the
        // call returns. The checks below run without an event loop in between.
        p.worker->pause();
        QCOMPARE(p.lastState(), 1);
        QCOMPARE(device()->soundState(-1), 2);
    }

    void resumeRamps_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("ticks");
        // 0.5 in steps of 0.5 * 16 / d, from 0 to the top.
        QTest::newRow("0 as 64") << 0 << 5;
        QTest::newRow("64") << 64 << 5;
        // The step is 0.5 * 16 / 300, about 0.0267. After the first tick at 0, eighteen steps
        // reach 0.48 and the nineteenth would overshoot, so it is held at 0.5: twenty ticks.
        QTest::newRow("300") << 300 << 20;
    }

    void resumeRamps()
    {
        QFETCH(int, duration);
        QFETCH(int, ticks);
        Playback p(long_);
        startPlaying(p, 0.5f);
        p.worker->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
        QCOMPARE(device()->streamGain(), 0.0f);
        // The pause has ended with the gain at 0, so the list starts with the first tick of the
        // resume.
        p.watchGains();
        QSignalSpy done(p.worker.get(), &AudioPlayWorker::fadeInFinished);
        p.worker->resume(duration);
        QCOMPARE(p.lastState(), 0);
        // fadeInFinished marks the last tick of the ramp; counting the gains before it would give
        // too few.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 2000);
        QVERIFY2(int(p.gains.size()) == ticks, qPrintable(listed(p.gains)));
        QCOMPARE(p.gains.front(), 0.0f);
        QCOMPARE(p.gains.back(), 0.5f);
        for (size_t i = 1; i < p.gains.size(); ++i)
            QVERIFY(p.gains[i] > p.gains[i - 1]);
    }

    void stopRamps()
    {
        {
            // The inner blocks end one worker before the next begins, since both would play
            // through the same device.
            Playback p(long_);
            startPlaying(p, 0.5f);
            p.watchGains();
            QElapsedTimer clock;
            clock.start();
            p.worker->stop(false);
            // A stop with a fade keeps the playing state until the ramp and the wait after it are
            // over. Five ticks of 16 ms and at least 60 ms of waiting explain the lower limit of
            // 120 ms below.
            QCOMPARE(p.lastState(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 2, 2000);
            const qint64 elapsed = clock.elapsed();
            QVERIFY2(elapsed >= 120 && elapsed <= 300, qPrintable(QString::number(elapsed)));
            QCOMPARE(rounded(p.gains), (std::vector<float>{0.5f, 0.375f, 0.25f, 0.125f, 0.0f}));
            QCOMPARE(device()->soundState(-1), 3);
            // Stopping a stopped worker reports nothing.
            const qsizetype reports = p.states->size();
            p.worker->stop(true);
            QCOMPARE(p.states->size(), reports);
        }
        {
            Playback p(long_);
            startPlaying(p);
            p.worker->stop(true);
            QCOMPARE(p.lastState(), 2);
            QCOMPARE(device()->soundState(-1), 3);
        }
    }

    void volumeIsCappedOnTheSource()
    {
        Playback p(long_);
        startPlaying(p);
        p.worker->setVolume(2.0f);
        // The source is held at 1.3 while volume() still gives back the 2.0 that was asked for.
        QCOMPARE(device()->streamGain(), 1.3f);
        QCOMPARE(p.worker->volume(), 2.0f);
        // The ramps aim at the unclamped volume: a fade-out starts there.
        p.watchGains();
        p.worker->stop(false);
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 2, 2000);
        QVERIFY(!p.gains.empty());
        QCOMPARE(p.gains.front(), 2.0f);
        QCOMPARE(p.gains.back(), 0.0f);
    }

    void seekWhilePlaying()
    {
        Playback p(long_);
        startPlaying(p);
        p.progress->clear();
        p.worker->setPosition(10000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.progress->isEmpty(), 2000);
        // The first report after the call has to be from the new place already. One from the old
        // place, near the start of the clip, would fail the lower limit.
        const qint64 first = p.progress->first().at(0).toLongLong();
        QVERIFY2(first >= 10064 && first <= 10250, qPrintable(QString::number(first)));
        QCOMPARE(p.lastState(), 0);
    }

    void seekWhilePaused()
    {
        Playback p(long_);
        startPlaying(p);
        p.worker->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
        p.progress->clear();
        QSignalSpy frames(p.worker.get(), &AudioPlayWorker::canReadPausedVideoFrame);
        p.worker->setPosition(10000);
        // A paused worker has nothing to fade, so it moves and reports the exact position inside
        // the call.
        QCOMPARE(p.progress->size(), 1);
        QCOMPARE(p.progress->first().at(0).toLongLong(), qint64(10000));
        // The clip has no picture, so no paused video frame may be announced.
        QCOMPARE(frames.size(), 0);
        QCOMPARE(p.lastState(), 1);
        // Resumed, it goes on from there.
        p.progress->clear();
        p.worker->resume(0);
        QTRY_VERIFY_WITH_TIMEOUT(!p.progress->isEmpty(), 2000);
        const qint64 first = p.progress->first().at(0).toLongLong();
        QVERIFY2(first >= 10000 && first <= 10250, qPrintable(QString::number(first)));
    }

    void pauseDuringASeek_data()
    {
        QTest::addColumn<bool>("afterTheRamp");
        QTest::newRow("during the ramp down") << false;
        QTest::newRow("after the ramp down") << true;
    }

    // A pause that comes while a seek still ramps down, or waits after its
    // ramp, lands on the new position; progress goes on after the resume.
    void pauseDuringASeek()
    {
        QFETCH(bool, afterTheRamp);
        Playback p(long_);
        startPlaying(p);
        auto* action = p.worker->findChild<QTimer*>(QStringLiteral("actionTimer"));
        QVERIFY(action);
        p.progress->clear();
        p.worker->setPosition(8000);
        // An active action timer means that the ramp down is over and the seek's next step is
        // waiting. In the other row the pause follows setPosition() directly, before a single fade
        // tick can run.
        if (afterTheRamp)
            QTRY_VERIFY_WITH_TIMEOUT(action->isActive(), 2000);
        p.worker->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.progress->isEmpty(), 2000);
        // The pause must not drop the move: the last position reported is the target itself,
        // without the 64 ms that a seek during playback adds.
        QCOMPARE(p.progress->last().at(0).toLongLong(), qint64(8000));
        p.progress->clear();
        p.worker->resume(0);
        QTRY_VERIFY_WITH_TIMEOUT(!p.progress->isEmpty(), 2000);
        const qint64 first = p.progress->first().at(0).toLongLong();
        QVERIFY2(first >= 8000 && first <= 8300, qPrintable(QString::number(first)));
    }

    // A stop right after a seek (another track chosen) ends the run instead
    // of the seek's next step playing on.
    void stopDuringASeek()
    {
        Playback p(long_);
        startPlaying(p);
        p.worker->setPosition(8000);
        // The stop arrives before the seek's ramp has begun to tick, so both want the same fade.
        // The stop has to win, and the device must end up stopped and not playing from 8000.
        p.worker->stop(false);
        QTRY_COMPARE_WITH_TIMEOUT(p.lastState(), 2, 2000);
        QCOMPARE(device()->soundState(-1), 3);
    }

    void duckForASound()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= 4800, 5000);
        Playback p(long_);
        startPlaying(p);
        // A second of full level, then the duck.
        const qint64 playFrame = rec->frames();
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= playFrame + 48000, 5000);
        const qint64 duckFrame = rec->frames();
        p.worker->muteAudio(2000);
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= duckFrame + 2 * 48000, 5000);
        // The reference is taken from 500 to 100 ms before the call, which keeps the start of the
        // duck out of it.
        const double full = levelOf(*rec, duckFrame - 24000, duckFrame - 4800);
        QVERIFY(full > 1000);
        // Levels in 16 ms windows from the call on.
        const int window = 768;
        qint64 lowFrom = -1;
        qint64 lowTo = -1;
        std::vector<double> ratios;
        for (qint64 f = duckFrame; f + window <= duckFrame + 2 * 48000; f += window) {
            const double ratio = levelOf(*rec, f, f + window) / full;
            ratios.push_back(ratio);
            // lowFrom is where the first low window starts and lowTo where the last one ends.
            // Windows in between are not checked one by one here; the level over the whole stretch
            // is measured below.
            if (ratio < 0.2) {
                if (lowFrom < 0)
                    lowFrom = f;
                lowTo = f + window;
            }
        }
        QVERIFY2(lowFrom >= 0,
                 qPrintable(listed(std::vector<float>(ratios.begin(), ratios.end()))));
        // There are 48 frames to a millisecond: fifty low windows are 38400 frames, or 800 ms.
        const qint64 heldMs = (lowTo - lowFrom) / 48;
        // 100 ms are cut from both ends to leave the ramps out. The sound is lowered to between a
        // tenth and a fifth and not silenced, in contrast to muteAudio(-1).
        const double held = levelOf(*rec, lowFrom + 4800, lowTo - 4800) / full;
        QVERIFY2(held > 0.1 && held < 0.2, qPrintable(QString::number(held)));
        QVERIFY2(heldMs >= 700 && heldMs <= 850, qPrintable(QString::number(heldMs)));
        // Then up over 256 ms: half way after about 140 ms, full after 300.
        const double rising = levelOf(*rec, lowTo + 48 * 100, lowTo + 48 * 150) / full;
        QVERIFY2(rising > 0.3 && rising < 0.9, qPrintable(QString::number(rising)));
        // Measured from 320 ms after the low stretch, once the 256 ms ramp must be over.
        const double back = levelOf(*rec, lowTo + 48 * 320, lowTo + 48 * 500) / full;
        QVERIFY2(back > 0.9, qPrintable(QString::number(back)));
    }

    void muteUntilUnmuted()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= 4800, 5000);
        Playback p(long_);
        startPlaying(p);
        const qint64 playFrame = rec->frames();
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= playFrame + 24000, 5000);
        const double full = levelOf(*rec, rec->frames() - 19200, rec->frames());
        QVERIFY(full > 1000);
        // With -1 the mute has no end of its own; the gain goes to 0 and stays there until
        // unmuteAudio().
        p.worker->muteAudio(-1);
        QTRY_COMPARE_WITH_TIMEOUT(device()->streamGain(), 0.0f, 1000);
        const qint64 mutedFrame = rec->frames();
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= mutedFrame + 48000, 5000);
        // The first 200 ms are left out, because sound already handed to the server is still heard
        // after the gain has reached 0.
        QVERIFY(levelOf(*rec, mutedFrame + 9600, mutedFrame + 48000) < full * 0.01);
        // A mute while muted does nothing; an unmute rises again.
        p.worker->unmuteAudio();
        QTRY_COMPARE_WITH_TIMEOUT(device()->streamGain(), 1.0f, 1000);
        const qint64 upFrame = rec->frames();
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= upFrame + 24000, 5000);
        QVERIFY(levelOf(*rec, upFrame + 9600, upFrame + 24000) > full * 0.9);
    }

    void secondPlayIsRefused()
    {
        Playback p(long_);
        startPlaying(p);
        testsupport::LogRecorder log;
        p.worker->play(1, false);
        QCOMPARE(p.lastState(), 3);
        // The states are 0, 2, 3: a second play() first ends the run in progress and then reports
        // the refusal, so the old sound does not play on.
        QCOMPARE(p.states->size(), 3);
        QCOMPARE(p.states->at(1).at(0).toInt(), 2);
        QCOMPARE(log.count("AudioPlayWorker::play() incorrect state"), 1);
    }

    void playFailures()
    {
        testsupport::LogRecorder log;
        // The worker is given a function that yields no reader. play() has to notice this itself
        // and report state 3 rather than use the null pointer.
        AudioPlayWorker none(QThread::currentThread(), [] { return nullptr; });
        QSignalSpy states(&none, &AudioPlayWorker::stateChanged);
        none.play(1, false);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().at(0).toInt(), 3);
        QCOMPARE(log.count("AudioPlayWorker::play() reader is not initialized"), 1);

        QVERIFY(testsupport::makeMedia(testsupport::testPicture("64x48", 1) + testsupport::h264(),
                                       dir_.filePath("silent.mp4")));
        // This file has a picture and no sound, so there is a reader but nothing in it for this
        // worker to play. Both failures end in state 3, and the logged text tells them apart.
        Playback silent(bytesOf(dir_.filePath("silent.mp4")));
        silent.worker->play(0, false);
        QCOMPARE(silent.lastState(), 3);
        QCOMPARE(log.count("AudioPlayWorker::play() incorrect track type"), 1);
    }
};

QTEST_MAIN(TestAudioPlayWorker)
#include "tst_audioplayworker.moc"
