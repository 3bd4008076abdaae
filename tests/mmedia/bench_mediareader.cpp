// Decoding through the media reader, against ffmpeg decoding the same file
// on one thread.

#include "mmedia/ffmpegmediareader.h"
#include "tests/support/mediafiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Wall time in ms of one ffmpeg run over the file.
qint64 ffmpegMs(const QStringList& arguments)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    // The clock starts before the process does, so the figure includes program start-up. The
    // thread limit comes ahead of the caller's arguments, so it precedes "-i" and applies to
    // decoding the input.
    p.start(testsupport::ffmpegProgram(),
            QStringList{"-hide_banner", "-loglevel", "error", "-threads", "1"} + arguments);
    // A run over ten minutes, a failed start or a non-zero exit code gives -1, which the callers'
    // theirs > 0 check turns into a test failure.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return timer.elapsed();
}

// A file that cannot be opened gives an empty array, not an error, so a caller notices it later,
// when it uses the bytes.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class BenchMediaReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString clip(const QString& name) const { return dir_.filePath(name); }

    void report(const char* what, qint64 ours, qint64 theirs, double limit)
    {
        // The divisor is held at 1 ms or more, so a zero time cannot divide. With ours 1300 and
        // theirs 1000 the line shows 1.30; the limit is printed beside it and does not decide the
        // test.
        const double ratio = double(ours) / double(qMax<qint64>(1, theirs));
        qInfo("%s: reader %lld ms, ffmpeg %lld ms, ratio %.2f (target <= %.1f)", what, ours, theirs,
              ratio, limit);
    }

private slots:
    void initTestCase()
    {
        using namespace testsupport;
        QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600",
                           "-ac", "2", "-c:a", "aac"},
                          clip("long.m4a")));
        // The sine source has one channel and no "-ac" is given, so this clip is mono at 22050 Hz.
        // Its baseline has to change both rate and channel count, where the AAC row's baseline
        // keeps both.
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=600",
                           "-c:a", "pcm_f32le"},
                          clip("long22k.wav")));
        QVERIFY(makeMedia(testPicture("1280x720", 60) + h264() + QStringList{"-preset", "veryfast"},
                          clip("hd.mp4")));
    }

    void readAudio_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("baseline");
        // Writing to /dev/null leaves out the cost of storing the samples. Since that path exists,
        // "-y" is needed to keep ffmpeg from stopping over the overwrite question.
        QTest::newRow("aac 44100 stereo")
            << "long.m4a" << QStringList{"-f", "s16le", "-y", "/dev/null"};
        QTest::newRow("22050 to 48000")
            << "long22k.wav"
            << QStringList{"-ac", "2", "-ar", "48000", "-f", "s16le", "-y", "/dev/null"};
    }

    void readAudio()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, baseline);
        const QByteArray bytes = bytesOf(clip(name));
        QElapsedTimer timer;
        // The file is already in memory here, so loading it is not counted, while constructing and
        // opening the reader is. The ffmpeg time includes reading the file.
        timer.start();
        crv::mmedia::FFmpegMediaReader reader(bytes);
        QVERIFY(reader.open());
        QByteArray pcm;
        qint64 samples = 0;
        // Starting from Ok makes the loop call readAudio at least once; the last result is kept
        // for the check after it.
        qint32 result = crv::mmedia::MediaReader::Ok;
        while (result == crv::mmedia::MediaReader::Ok) {
            result = reader.readAudio(pcm, samples);
            // The worker hands each chunk on; keep memory flat.
            if (pcm.size() > (1 << 20))
                pcm.clear();
        }
        const qint64 ours = timer.elapsed();
        // Any result but Ok ends the loop, so this check keeps a decoding error from passing as a
        // fast run.
        QCOMPARE(result, qint32(crv::mmedia::MediaReader::EndOfStream));
        const qint64 theirs = ffmpegMs(QStringList{"-i", clip(name)} + baseline);
        QVERIFY(theirs > 0);
        report(qPrintable(name), ours, theirs, 1.3);
    }

    void readVideoFrame()
    {
        const QByteArray bytes = bytesOf(clip("hd.mp4"));
        QElapsedTimer timer;
        timer.start();
        crv::mmedia::FFmpegMediaReader reader(bytes);
        QVERIFY(reader.open());
        crv::mmedia::VideoFrame frame;
        int frames = 0;
        // An error ends this loop just as the end of the stream does; the frame count below tells
        // the two apart.
        while (reader.readVideoFrame(&frame, false) == crv::mmedia::MediaReader::Ok)
            ++frames;
        const qint64 ours = timer.elapsed();
        // The clip was made with a length of 60, and 60 x 25 frames a second is 1500. A short
        // count means decoding stopped early and the time is not comparable.
        QCOMPARE(frames, 1500);
        // The null output discards the frames, but asking for bgra still makes ffmpeg convert each
        // one, so its time covers colour conversion as well as decoding.
        const qint64 theirs =
            ffmpegMs({"-i", clip("hd.mp4"), "-pix_fmt", "bgra", "-f", "null", "-"});
        QVERIFY(theirs > 0);
        report("h264 1280x720", ours, theirs, 1.3);
    }
};

QTEST_MAIN(BenchMediaReader)
#include "bench_mediareader.moc"
