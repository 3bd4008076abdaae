// The voice recorder on a private sound server whose default microphone
// hears a 440 Hz tone; the results are checked with the ffprobe and ffmpeg
// programs.

#include "mmedia/audiorecorder.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using crv::mmedia::AudioRecorder;

namespace {

// Runs a program to its end; gives its standard output.
bool run(const QString& program, const QStringList& arguments, QByteArray* out)
{
    // A program that does not start, crashes, exits with an error or takes over a minute gives
    // false and leaves *out untouched. On a timeout, the destructor of QProcess kills the program.
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *out = p.readAllStandardOutput();
    return true;
}

}  // namespace

class TestAudioRecorder : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    // One recorder serves the whole run, so a recording or a connection left behind by one test
    // would reach the next.
    AudioRecorder* recorder() { return AudioRecorder::instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        QVERIFY2(!QStandardPaths::findExecutable("ffprobe").isEmpty(), "ffprobe is needed");
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        QVERIFY2(rig_.addToneMicrophone("mic", "Test Microphone", 440, 0.5),
                 qPrintable(rig_.error()));
        // The recorder is not told which device to use, so the tone has to be the server's default
        // source. It is the monitor of a sink named mic, and it must be set before the check for
        // capture below.
        QVERIFY2(rig_.pactl({"set-default-source", "mic.monitor"}), qPrintable(rig_.error()));
        QVERIFY(AudioRecorder::isCaptureAvailable());
        // The first stream on the new server's monitor takes a while to
        // deliver; a recording starts on a warm one.
        auto warm = rig_.recordMonitor("mic", 48000, 1);
        QVERIFY(warm->started());
        QVERIFY(warm->waitForFrames(4800, 10000));
    }

    void cleanup()
    {
        // Qt Test calls this after every test function, failed ones included, and some of them end
        // with a recording still running. Stopping is asynchronous, so the wait makes sure that
        // the next test starts with an idle recorder.
        if (recorder()->isRecording()) {
            QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
            recorder()->stopRecording(false);
            QVERIFY(stopped.wait(5000));
        }
    }

    void cleanupTestCase() { AudioRecorder::deleteInstance(); }

    void threeSecondsOfTone()
    {
        testsupport::LogRecorder log;
        QSignalSpy started(recorder(), &AudioRecorder::recording);
        QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
        QSignalSpy progress(recorder(), &AudioRecorder::progress);
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
        QVERIFY(recorder()->isRecording());
        QElapsedTimer clock;
        clock.start();
        // About every half second while it records.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 3000, 6000);
        // At one report per half second, three seconds give six; one more or less is allowed for
        // timing.
        QVERIFY2(progress.size() >= 5 && progress.size() <= 7,
                 qPrintable(QString::number(progress.size())));
        QVERIFY(recorder()->recordingDurationMs() >= 3000);
        recorder()->stopRecording(true);
        QVERIFY(stopped.wait(5000));
        QVERIFY(!recorder()->isRecording());
        QCOMPARE(recorder()->recordingDurationMs(), 0);
        // No further wait after stopped(): the data must have been delivered by the time the stop
        // is reported.
        QCOMPARE(data.size(), 1);
        const QByteArray ogg = data.first().at(0).toByteArray();
        const qint64 duration = data.first().at(1).toLongLong();
        // The upper limit is close to the three seconds measured, while the lower one leaves room
        // for sound that had not arrived when the clock started or the stop came.
        QVERIFY2(duration >= 2500 && duration <= 3100, qPrintable(QString::number(duration)));
        // A normal recording must not log anything.
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));

        const QString file = dir_.filePath("voice.ogg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ogg);
        out.close();
        QByteArray json;
        // ffprobe gets a real file and answers in JSON, so that the codec, channel count, sample
        // rate and container are judged by a program independent of the recorder.
        QVERIFY(run("ffprobe",
                    {"-v", "error", "-show_streams", "-show_format", "-of", "json", file}, &json));
        const QJsonObject probe = QJsonDocument::fromJson(json).object();
        const QJsonArray streams = probe.value("streams").toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject stream = streams.first().toObject();
        QCOMPARE(stream.value("codec_name").toString(), QStringLiteral("opus"));
        QCOMPARE(stream.value("channels").toInt(), 1);
        QCOMPARE(stream.value("sample_rate").toString(), QStringLiteral("48000"));
        QCOMPARE(probe.value("format").toObject().value("format_name").toString(),
                 QStringLiteral("ogg"));

        // Decoded, it lasts the reported time and holds the tone.
        QByteArray pcm;
        QVERIFY(run(testsupport::ffmpegProgram(),
                    {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", "48000", "-"},
                    &pcm));
        // Two bytes to a sample and 48 samples to a millisecond: 288000 bytes are 144000 samples,
        // or 3000 ms.
        const qint64 decodedMs = pcm.size() / 2 / 48;
        QVERIFY2(qAbs(decodedMs - duration) <= 40,
                 qPrintable(QString("%1 %2").arg(decodedMs).arg(duration)));
        const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
        const qsizetype frames = pcm.size() / 2;
        // More than two seconds must be there, as the measurement below reads frames 24000 to
        // 72000 without a check of its own.
        QVERIFY(frames > 96000);
        // The first half second is skipped and the next full second is measured, at the tone's 440
        // Hz and at 620 Hz, where the microphone gives nothing.
        const double tone = testsupport::tonePower(s + 24000, 48000, 1, 0, 440, 48000);
        const double off = testsupport::tonePower(s + 24000, 48000, 1, 0, 620, 48000);
        QVERIFY2(tone > 0.01 && tone > 1000 * off, qPrintable(QString("%1 %2").arg(tone).arg(off)));
    }

    void stopWithoutData()
    {
        QSignalSpy started(recorder(), &AudioRecorder::recording);
        QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
        QSignalSpy progress(recorder(), &AudioRecorder::progress);
        // Waiting for a progress report makes sure that there is something recorded to throw away;
        // stopping at once could leave no data for a different reason.
        QVERIFY(progress.wait(2000));
        recorder()->stopRecording(false);
        QVERIFY(stopped.wait(5000));
        QVERIFY(data.isEmpty());
        QVERIFY(!recorder()->isRecording());
    }

    void startWhileRecordingStartsAgain()
    {
        QStringList events;
        connect(recorder(), &AudioRecorder::recording, this, [&] { events << "recording"; });
        connect(recorder(), &AudioRecorder::stopped, this, [&] { events << "stopped"; });
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        recorder()->startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList{"recording"}, 5000);
        // The second start ends the running recording before it begins a new one. The list of
        // events pins the order, which separate spies could not show, and the first recording is
        // dropped without data.
        recorder()->startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"recording", "stopped", "recording"}), 5000);
        QVERIFY(recorder()->isRecording());
        QVERIFY(data.isEmpty());
        // The two lambdas hold a reference to the local list, while the recorder outlives this
        // function. cleanup() stops the recording that still runs, and without this line its
        // stopped() would write to a list that is gone.
        recorder()->disconnect(this);
    }

    void stopFiftyMillisecondsIn()
    {
        QSignalSpy started(recorder(), &AudioRecorder::recording);
        QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
        // With the recorder as context, the lambda runs on the recorder's thread, and the timer
        // starts once recording() has been seen.
        QTimer::singleShot(50, recorder(), [this] { recorder()->stopRecording(true); });
        QVERIFY(stopped.wait(5000));
        // What the device held was encoded in whole frames, or nothing came.
        QVERIFY(data.size() <= 1);
        if (!data.isEmpty()) {
            const qint64 duration = data.first().at(1).toLongLong();
            // The length may exceed the 50 ms, since the device delivers in blocks of its own
            // size, but it must not be 0 when data is sent. "OggS" is the mark that opens an Ogg
            // page.
            QVERIFY2(duration > 0 && duration <= 300, qPrintable(QString::number(duration)));
            QVERIFY(data.first().at(0).toByteArray().startsWith("OggS"));
        }
        // The recorder takes the next recording.
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
    }

    void resetStopsTheRecording()
    {
        QSignalSpy started(recorder(), &AudioRecorder::recording);
        QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        // With nothing recording, this call has to be without effect: the start right after it
        // must still lead to a recording.
        recorder()->stopIfRecording();
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
        recorder()->stopIfRecording();
        QVERIFY(stopped.wait(5000));
        QVERIFY(data.isEmpty());
    }

    // The microphone goes away while recording: the recording ends on its
    // own without data, with a failure said and logged, and the microphone,
    // once back, takes the next one.
    void microphoneLost()
    {
        testsupport::LogRecorder log;
        QSignalSpy started(recorder(), &AudioRecorder::recording);
        QSignalSpy stopped(recorder(), &AudioRecorder::stopped);
        QSignalSpy failed(recorder(), &AudioRecorder::failed);
        QSignalSpy data(recorder(), &AudioRecorder::dataReady);
        recorder()->startRecording();
        QVERIFY(started.wait(5000));
        QSignalSpy progress(recorder(), &AudioRecorder::progress);
        QVERIFY(progress.wait(2000));
        // Unloading the sink takes its monitor away too, which is the microphone being recorded
        // from. The wait for progress before it ensures that the stream was delivering.
        QVERIFY(removeModule("sink_name=mic"));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!recorder()->isRecording());
        QCOMPARE(log.count("capture device disconnected"), 1);
        // Released afterwards with data: nothing comes of it.
        recorder()->stopRecording(true);

        QVERIFY2(rig_.addToneMicrophone("mic", "Test Microphone", 440, 0.5),
                 qPrintable(rig_.error()));
        // The default source has to be chosen again, as the one set in initTestCase() was removed
        // with its module.
        QVERIFY2(rig_.pactl({"set-default-source", "mic.monitor"}), qPrintable(rig_.error()));
        recorder()->startRecording();
        QVERIFY2(started.wait(5000), qPrintable(log.lines().join('\n')));
        // Still one of each after the second start, so the late stopRecording(true) reported
        // neither another stop nor another failure.
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(failed.size(), 1);
        QVERIFY(data.isEmpty());
    }

private:
    // Unloads the module whose arguments hold `argument`.
    bool removeModule(const QString& argument)
    {
        // A line of the short list starts with the module's index, followed by a tab, so one that
        // begins with 23 unloads module 23. The first line containing the text is taken, and a
        // plain substring counts: "sink_name=mic" would also match a sink called mic2. With no
        // match the result is false.
        QByteArray list;
        if (!rig_.pactl({"list", "short", "modules"}, &list))
            return false;
        for (const QByteArray& line : list.split('\n')) {
            if (line.contains(argument.toUtf8()))
                return rig_.unloadModule(line.split('\t').first().toInt());
        }
        return false;
    }
};

QTEST_MAIN(TestAudioRecorder)
#include "tst_audiorecorder.moc"
