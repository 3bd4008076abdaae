// Voice encoding: 60 s of mono 48 kHz PCM through the recorder's frame
// encoding, against the ffmpeg program encoding the same PCM with libopus at
// 64 kbit/s on one thread. CPU times of this process and of the child.

#include "mmedia/audiorecorder.h"
#include "tests/support/mediafiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <sys/resource.h>

namespace {

// Joins the two fields: 2 s and 500000 us give 2.5.
double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User and system time summed over all threads of the process, so encoder work on another thread
// would count too.
double ownCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The system adds a child here once it has ended and been waited for. The reading after the run
// must therefore follow waitForFinished, and the one before it is subtracted to drop earlier
// children.
double childrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

class BenchVoiceEncode : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void encodeSixtySeconds()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        const int rate = 48000;
        // Two bytes per mono sample: 60 x 48000 x 2 is 5,760,000 bytes.
        QByteArray pcm(60 * rate * 2, '\0');
        auto* s = reinterpret_cast<qint16*>(pcm.data());
        // The two tones peak at no more than 12000 + 3000 = 15000 together, well inside the 16-bit
        // limit of 32767, so the cast cannot overflow.
        for (int i = 0; i < 60 * rate; ++i)
            s[i] = qint16(12000 * std::sin(2 * M_PI * 440 * i / rate) +
                          3000 * std::sin(2 * M_PI * 1234 * i / rate));
        const QString raw = dir_.filePath("voice.raw");
        QFile file(raw);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pcm);
        // Closing flushes the samples to disk before ffmpeg opens the file by name.
        file.close();

        crv::mmedia::AudioRecorderCore core;
        QVERIFY(core.openEncoder());
        // frameSize counts samples, so it is doubled to get bytes. It is read after openEncoder
        // has succeeded.
        const qint32 frameBytes = core.frameSize * 2;
        const double before = ownCpu();
        // Only whole frames are passed on; a remainder shorter than one frame would be left out.
        // With 960 samples a frame would be 1920 bytes, and the PCM would divide into exactly
        // 3000.
        for (qint64 offset = 0; offset + frameBytes <= pcm.size(); offset += frameBytes)
            QVERIFY(core.encodeFrame(pcm.constData() + offset, frameBytes));
        // The null frame follows the last PCM and lies inside the timed span, so its cost counts
        // as encoding.
        QVERIFY(core.writeFrame(nullptr));
        const double ours = ownCpu() - before;
        // At ffmpeg's 64 kbit/s, 60 s come to about 480,000 bytes; this low floor just rules out a
        // run that produced next to nothing. It is checked before release.
        QVERIFY(core.output.size() > 100000);
        core.release();

        const double childBefore = childrenCpu();
        QProcess ffmpeg;
        // The raw file has no header, so format, rate and channel count must be given ahead of
        // "-i" and must match the PCM made above.
        ffmpeg.start(testsupport::ffmpegProgram(), {"-hide_banner",
                                                    "-loglevel",
                                                    "error",
                                                    "-threads",
                                                    "1",
                                                    "-f",
                                                    "s16le",
                                                    "-ar",
                                                    "48000",
                                                    "-ac",
                                                    "1",
                                                    "-i",
                                                    raw,
                                                    "-c:a",
                                                    "libopus",
                                                    "-b:a",
                                                    "64k",
                                                    "-f",
                                                    "ogg",
                                                    "-y",
                                                    dir_.filePath("voice.ogg")});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        const double theirs = childrenCpu() - childBefore;
        // Both figures are CPU seconds, so waiting does not count. The ratio is reported and does
        // not decide the test.
        qInfo("60 s voice: encodeFrame %.3f s CPU, ffmpeg %.3f s CPU, ratio %.2f (target <= 1.3)",
              ours, theirs, ours / theirs);
    }
};

QTEST_MAIN(BenchVoiceEncode)
#include "bench_voiceencode.moc"
