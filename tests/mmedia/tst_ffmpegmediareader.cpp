/*
 * Builds a set of small audio and video clips with the ffmpeg program, then opens them with
 * FFmpegMediaReader and checks what comes out: lengths, formats, sound, pictures, seeks and log
 * lines. The clips are made before the first test, and the directory holding them is the state the
 * tests share; each test opens readers of its own, on the bytes of a clip or on a device. Sound is
 * mostly read to its end by one helper, which gathers PCM and a sample count that are then held
 * against known tones and lengths. Pictures are taken one by one, either only from the reader's
 * queue or by reading on in the input. The memory seek and error log tests go below the reader and
 * call its internals directly.
 */
#include "mmedia/ffmpegmediareader.h"
#include "mmedia/ffmpegmediareader_p.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

using crv::mmedia::FFmpegMediaReader;
using crv::mmedia::MediaReader;
using crv::mmedia::VideoFrame;

namespace {

// A file that cannot be opened gives an empty array. A reader made from that refuses to open, so a
// missing clip shows as a failed open() in the test.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the clip's streams into a new container, the first video stream
// marked as turned by 90 degrees: with a "rotate" tag or a display matrix.
bool remuxRotated(const QString& input, const QString& output, const char* format, bool matrix)
{
    AVFormatContext* in = nullptr;
    // On failure avformat_open_input frees the context itself, so this early return has nothing to
    // release. After this point each failure goes through ok instead, to reach the cleanup at the
    // end.
    if (avformat_open_input(&in, input.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(in, nullptr);
    AVFormatContext* out = nullptr;
    bool ok =
        avformat_alloc_output_context2(&out, nullptr, format, output.toUtf8().constData()) >= 0;
    // Output streams are made one for one and in input order, so a packet's stream_index means the
    // same stream on both sides when the packets are copied below.
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* s = avformat_new_stream(out, nullptr);
        ok = s && avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar) >= 0;
        if (!ok)
            break;
        // A codec tag belongs to one container format, and the MP4 tag may not suit Matroska. Zero
        // lets the muxer pick its own.
        s->codecpar->codec_tag = 0;
        // This is only a wish: avformat_write_header may set another time base, which is why the
        // copy loop rescales with the value the output stream has by then.
        s->time_base = in->streams[i]->time_base;
        if (in->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (matrix) {
            // The matrix is nine 32-bit integers. The stream owns the side data and frees it along
            // with the output context.
            auto* m = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            ok = m != nullptr;
            if (ok)
                av_display_rotation_set(m, 90);
        } else {
            av_dict_set(&s->metadata, "rotate", "90", 0);
        }
    }
    // The file must be open before the header is written. From here each step runs only if all
    // before it succeeded.
    ok = ok && avio_open(&out->pb, output.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                             out->streams[packet->stream_index]->time_base);
        // The byte position is that of the input file and means nothing in the output; -1 marks it
        // as unknown.
        packet->pos = -1;
        // The muxer takes over the packet's reference and leaves the packet blank, so the unref
        // after it has nothing left to release.
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A trailer may be written only after the header was written successfully, which ok still
    // being true guarantees here.
    if (ok)
        ok = av_write_trailer(out) >= 0;
    // avformat_free_context does not close the file, so pb is closed first. Either pointer can be
    // null if an earlier step failed.
    if (out && out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

// Reads all audio; gives the PCM and the sample frames counted.
qint32 readAllAudio(MediaReader& reader, QByteArray* pcm, qint64* samples)
{
    // The buffer and the count are not reset here: readAudio adds to both, so a caller can go on
    // after a first chunk or must clear them itself. The limit on the calls turns a reader that
    // never ends into a result of Ok, which fails the caller's comparison with EndOfStream instead
    // of hanging the test.
    qint32 result = MediaReader::Ok;
    for (int i = 0; i < 100000 && result == MediaReader::Ok; ++i)
        result = reader.readAudio(*pcm, *samples);
    return result;
}

// Frequency of one channel of interleaved 16-bit PCM, from its rising zero
// crossings (with some hysteresis, so quiet noise does not count).
double frequencyOf(const QByteArray& pcm, int channels, int rate)
{
    // Counts whole periods between the first and the last rising crossing, so the partial periods
    // at both ends do not matter. With crossings at frames 100, 200 and 300 and a rate of 44100,
    // two periods take 200 frames: 2 * 44100 / 200 = 441 Hz.
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype frames = pcm.size() / 2 / channels;
    int crossings = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    bool low = false;
    for (qsizetype i = 0; i < frames; ++i) {
        // Samples are interleaved, so the step of one frame stays on the first channel.
        const int v = s[i * channels];
        // A rise counts only after the signal has been under -1000, so small wobbles around zero
        // add no crossings.
        if (v < -1000) {
            low = true;
        } else if (low && v >= 0) {
            low = false;
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // One crossing bounds no period, and first would equal last, giving a division by zero below.
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * rate / double(last - first);
}

// A device that fails every read after the first `good` bytes.
class FailingDevice : public QIODevice {
public:
    FailingDevice(const QByteArray& bytes, qint64 good) : bytes_(bytes), good_(good) {}
    qint64 size() const override { return bytes_.size(); }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (pos() >= good_)
            return -1;
        // A read across the limit is cut short rather than failed: with good at 20000, a read of
        // 8192 at position 16384 gives 3616 bytes, and the next one gives -1.
        const qint64 n = qMin(maxSize, qMin(good_, qint64(bytes_.size())) - pos());
        std::memcpy(data, bytes_.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 good_;
};

}  // namespace

// Each private slot is a test run by Qt Test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once for each row and takes its values with
// QFETCH.
class TestFFmpegMediaReader : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and removes its files when destroyed, so the clips are
    // there for all the tests.
    QTemporaryDir dir_;
    QString clip(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Qt Test runs this before the tests and skips them if it fails. The order inside matters:
    // silent.mp4 is the input for frame.bgra, raw.h264, matrix.mp4 and tagged.mkv, so it has to be
    // made before them.
    void initTestCase()
    {
        using namespace testsupport;
        QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        const QStringList tone22k{"-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=22050:duration=1"};
        QVERIFY(makeMedia(testTone(1), clip("mono.wav")));
        QVERIFY(makeMedia(testTone(1) + QStringList{"-ac", "2"}, clip("stereo.wav")));
        // Float samples cannot be handed on as 16-bit PCM, so the pcm_f32le clips force a
        // conversion that the s16 clips do not need.
        QVERIFY(makeMedia(tone22k + QStringList{"-c:a", "pcm_f32le"}, clip("float22k.wav")));
        QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "pcm_f32le"}, clip("float44k.wav")));
        QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "aac"}, clip("tone.m4a")));
        QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "libvorbis"}, clip("tone.ogg")));
        // Without B-frames the pictures are stored in the order they are shown, and key frames at
        // most 10 pictures apart keep short the run that has to be decoded to reach a seek target.
        QVERIFY(makeMedia(testPicture("160x120", 2) + h264() + QStringList{"-bf", "0", "-g", "10"},
                          clip("silent.mp4")));
        QVERIFY(makeMedia(testPicture("160x120", 2) + testTone(2) + h264() +
                              QStringList{"-c:a", "aac", "-shortest"},
                          clip("sound.mp4")));
        // The reference for the pixel test: the first picture as bare BGRA bytes, without header
        // or padding, converted by the ffmpeg program itself.
        QVERIFY(makeMedia(
            {"-i", clip("silent.mp4"), "-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo"},
            clip("frame.bgra")));
        // A bare H.264 stream has no container around it, so nothing in the file states its
        // length.
        QVERIFY(
            makeMedia({"-i", clip("silent.mp4"), "-c", "copy", "-f", "h264"}, clip("raw.h264")));
        // The same pictures are marked as turned in the two ways, since a reader has to find
        // either one. The packets are copied and not encoded again, so the pixels can be compared
        // with silent.mp4 exactly.
        QVERIFY(remuxRotated(clip("silent.mp4"), clip("matrix.mp4"), "mp4", true));
        QVERIFY(remuxRotated(clip("silent.mp4"), clip("tagged.mkv"), "matroska", false));
        const QStringList shortTone{"-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=0.3"};
        QVERIFY(makeMedia(shortTone + QStringList{"-c:a", "aac"}, clip("short.m4a")));
        QVERIFY(makeMedia(shortTone + QStringList{"-c:a", "libopus"}, clip("short.opus")));
        QVERIFY(makeMedia(
            QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=0.3",
                        "-c:a", "pcm_f32le"},
            clip("short22k.wav")));
        // Maps the tone as sound and a single red picture as the attached cover, which the demuxer
        // presents as a video stream.
        QVERIFY(makeMedia(
            testTone(3) + QStringList{"-f", "lavfi", "-i", "color=red:size=64x64:duration=0.1",
                                      "-map", "0", "-map", "1", "-frames:v", "1", "-c:a",
                                      "libmp3lame", "-c:v", "mjpeg", "-disposition:v",
                                      "attached_pic", "-id3v2_version", "3"},
            clip("cover.mp3")));
        // 6 s of silence, then 6 s of noise, at a variable bit rate and
        // without the header that gives the length: the first frames' bit
        // rate makes the length look far longer.
        for (const char* rate : {"44100", "22050"}) {
            // The concat filter needs the same channel layout in both parts. The silence is
            // stereo, so the noise is brought to stereo first.
            QVERIFY(makeMedia(
                QStringList{"-f", "lavfi", "-i",
                            QStringLiteral("anullsrc=r=%1:cl=stereo:d=6").arg(rate), "-f", "lavfi",
                            "-i", QStringLiteral("anoisesrc=d=6:a=0.5:r=%1").arg(rate),
                            "-filter_complex",
                            "[1]aformat=channel_layouts=stereo[n];[0][n]concat=n=2:v=0:a=1", "-c:a",
                            "libmp3lame", "-q:a", "0", "-write_xing", "0"},
                clip(QStringLiteral("vbr%1.mp3").arg(rate))));
        }
    }

    void measuredLength_data()
    {
        // guessedAbove is a lower bound for the duration right after opening, lengthMs the true
        // length. The 14000 against 12000 makes sure the guess really is wrong, as otherwise the
        // test would pass without any measuring. For the clip with a header, 0 only asks for some
        // length.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromDevice");
        QTest::addColumn<qint64>("guessedAbove");
        QTest::addColumn<qint64>("lengthMs");
        QTest::newRow("vbr from bytes")
            << "vbr44100.mp3" << false << qint64(14000) << qint64(12000);
        QTest::newRow("vbr from a device")
            << "vbr44100.mp3" << true << qint64(14000) << qint64(12000);
        QTest::newRow("vbr resampled") << "vbr22050.mp3" << true << qint64(14000) << qint64(12000);
        QTest::newRow("length in the header") << "stereo.wav" << true << qint64(0) << qint64(1000);
    }

    // Opening takes the demuxer's guess; measuring counts the packets and
    // leaves the sound to be read from its start.
    void measuredLength()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromDevice);
        QFETCH(qint64, guessedAbove);
        QFETCH(qint64, lengthMs);
        // Declared before the reader so that it is destroyed after it. It is not opened here: the
        // reader opens a device it is given.
        QFile file(clip(name));
        std::unique_ptr<FFmpegMediaReader> reader =
            fromDevice ? std::make_unique<FFmpegMediaReader>(&file)
                       : std::make_unique<FFmpegMediaReader>(bytesOf(clip(name)));
        // Measuring needs an open reader and reports false without one.
        QVERIFY(!reader->measureLength());
        QVERIFY(reader->open());
        QVERIFY2(reader->duration() > guessedAbove,
                 qPrintable(QString::number(reader->duration())));
        QVERIFY(reader->measureLength());
        QVERIFY2(qAbs(reader->duration() - lengthMs) <= 100,
                 qPrintable(QString::number(reader->duration())));
        const qint64 rate = reader->audioSampleRate();
        // The count is allowed to be off by a tenth of a second, as the duration is: 4410 sample
        // frames at 44100.
        QVERIFY2(qAbs(reader->audioSamplesCount() - lengthMs * rate / 1000) <= rate / 10,
                 qPrintable(QString::number(reader->audioSamplesCount())));
        QByteArray pcm;
        qint64 counted = 0;
        QCOMPARE(readAllAudio(*reader, &pcm, &counted), qint32(MediaReader::EndOfStream));
        // The sound read must agree with the measured count, not just with the nominal length. The
        // slack grows with the output rate: 4608 sample frames at 44100, 5015 at 48000.
        QVERIFY2(qAbs(counted - reader->audioSamplesCount()) <= 2 * 1152 * rate / 22050,
                 qPrintable(QString::number(counted)));
    }

    void audioFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("samples");
        QTest::addColumn<int>("channels");
        // Format 0x1101 goes with one channel and 0x1103 with two. The s16 clips keep their own
        // channels, while the float clips, made from a mono tone, come out as stereo.
        QTest::newRow("mono s16 as it is") << "mono.wav" << 0x1101 << 44100 << qint64(44100) << 1;
        QTest::newRow("stereo s16 as it is")
            << "stereo.wav" << 0x1103 << 44100 << qint64(44100) << 2;
        // 22050 samples at 48000: rounded up.
        QTest::newRow("22050 float to 48000")
            << "float22k.wav" << 0x1103 << 48000 << qint64(48000) << 2;
        QTest::newRow("44100 float stays 44100")
            << "float44k.wav" << 0x1103 << 44100 << qint64(44100) << 2;
    }

    void audioFormats()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(qint64, samples);
        QFETCH(int, channels);
        FFmpegMediaReader reader(bytesOf(clip(name)));
        QVERIFY(reader.open());
        QVERIFY(reader.hasAudio());
        QVERIFY(!reader.hasVideo());
        QVERIFY(reader.previewImage().isNull());
        QCOMPARE(reader.audioFormat(), format);
        QCOMPARE(reader.audioSampleRate(), rate);
        QCOMPARE(reader.audioSamplesCount(), samples);
        QCOMPARE(reader.duration(), 1000);

        QByteArray pcm;
        qint64 counted = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &counted), qint32(MediaReader::EndOfStream));
        // Each sample takes 2 bytes in each channel, so the count is in sample frames: 44100 of
        // them in stereo are 176400 bytes.
        QCOMPARE(pcm.size(), counted * 2 * channels);
        // The count announced at opening is computed from the length, while this one comes from
        // the samples delivered, so a small difference is accepted.
        QVERIFY2(qAbs(counted - samples) <= 64, qPrintable(QString::number(counted)));
        const double hz = frequencyOf(pcm, channels, rate);
        QVERIFY2(qAbs(hz - 440.0) <= 2.0, qPrintable(QString::number(hz)));
        // The clock is in seconds and moves with the sound read. After a clip of one second it
        // must be well past the middle.
        QVERIFY(reader.audioClock() > 0.5);
    }

    void compressedAudioFromFirstChunk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("aac m4a") << "tone.m4a";
        QTest::newRow("vorbis") << "tone.ogg";
        QTest::newRow("aac with video") << "sound.mp4";
    }

    void compressedAudioFromFirstChunk()
    {
        QFETCH(QString, name);
        FFmpegMediaReader reader(bytesOf(clip(name)));
        QVERIFY(reader.open());
        QByteArray pcm;
        qint64 samples = 0;
        // Video packets are queued; the first audio packet read gives audio.
        qint32 result = MediaReader::Ok;
        // Ok with no samples is a valid answer, for instance when the packet read was a video one,
        // so the loop goes on until the count moves. The limit of 200 calls keeps it finite.
        for (int i = 0; i < 200 && result == MediaReader::Ok && samples == 0; ++i)
            result = reader.readAudio(pcm, samples);
        QCOMPARE(result, qint32(MediaReader::Ok));
        QVERIFY(samples > 0);
        QCOMPARE(pcm.size(), samples * (reader.audioFormat() == 0x1103 ? 4 : 2));
        // Goes on from the first chunk into the same buffer, so the tone is measured across the
        // join as well.
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        const double hz =
            frequencyOf(pcm, reader.audioFormat() == 0x1103 ? 2 : 1, reader.audioSampleRate());
        QVERIFY2(qAbs(hz - 440.0) <= 2.0, qPrintable(QString::number(hz)));
    }

    void videoFrameMatchesFFmpeg()
    {
        QFile file(clip("silent.mp4"));
        FFmpegMediaReader reader(&file);
        QVERIFY(reader.open());
        VideoFrame frame;
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        QCOMPARE(frame.state, 2);
        QCOMPARE(frame.image.size(), QSize(160, 120));
        QCOMPARE(frame.pts, 0.0);
        const QByteArray expected = bytesOf(clip("frame.bgra"));
        QCOMPARE(expected.size(), 160 * 120 * 4);
        int worst = 0;
        // Goes line by line because the image may pad its lines, while the reference has exactly
        // 640 bytes for each.
        for (int y = 0; y < 120; ++y) {
            const uchar* got = frame.image.constScanLine(y);
            const auto* want = reinterpret_cast<const uchar*>(expected.constData()) + y * 160 * 4;
            for (int x = 0; x < 160 * 4; ++x)
                worst = qMax(worst, qAbs(int(got[x]) - int(want[x])));
        }
        // Two conversions from YUV may round differently, so each byte may be off by 2. A wrong
        // colour matrix or swapped channels would show as far more.
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        // Pictures are 0.04 s apart, which is 25 a second, and pts is in seconds.
        QVERIFY(qAbs(frame.pts - 0.04) < 1e-6);
    }

    // The second argument of readVideoFrame decides where pictures may come from: true takes only
    // queued packets and gives NoData when there are none, false reads on in the input. The seek
    // takes milliseconds, so 1000 here is a pts of 1.0.
    void seekGivesFrameNearTarget()
    {
        FFmpegMediaReader reader(bytesOf(clip("silent.mp4")));
        QVERIFY(reader.open());
        VideoFrame frame;
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        reader.setPosition(1000);
        // The packet at the target waits in the queue.
        QCOMPARE(reader.readVideoFrame(&frame, true), qint32(MediaReader::Ok));
        QVERIFY2(qAbs(frame.pts - 1.0) <= 0.04 + 1e-6, qPrintable(QString::number(frame.pts)));
        // The seek leaves only the one picture in the queue; the next has to be read from the
        // input.
        QCOMPARE(reader.readVideoFrame(&frame, true), qint32(MediaReader::NoData));
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        QVERIFY(frame.pts > 1.0);
    }

    // A silent video reads the file itself: after a seek it starts with the
    // packet the seek left at the target, also back at the start.
    void silentSeekReadsFromTheTarget()
    {
        FFmpegMediaReader reader(bytesOf(clip("silent.mp4")));
        QVERIFY(reader.open());
        VideoFrame frame;
        // Running to the end first means that the seek back has to bring the decoder out of its
        // finished state too.
        while (reader.readVideoFrame(&frame, false) == MediaReader::Ok) {
        }
        reader.setPosition(0);
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        QCOMPARE(frame.pts, 0.0);
        // The second picture shows that the one at the target is neither given twice nor followed
        // by a gap.
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        QVERIFY(qAbs(frame.pts - 0.04) < 1e-6);
        reader.setPosition(1000);
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        QVERIFY2(qAbs(frame.pts - 1.0) <= 0.04 + 1e-6, qPrintable(QString::number(frame.pts)));
    }

    void audioSeek()
    {
        FFmpegMediaReader reader(bytesOf(clip("mono.wav")));
        QVERIFY(reader.open());
        reader.setPosition(500);
        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        // Half of a one second clip at 44100 is 22050 samples. A seek may land on a packet
        // boundary, so up to 2048 samples, about 46 ms, are accepted either way.
        QVERIFY2(qAbs(samples - 22050) <= 2048, qPrintable(QString::number(samples)));
    }

    void videoPacketsQueuedWhileReadingAudio()
    {
        FFmpegMediaReader reader(bytesOf(clip("sound.mp4")));
        QVERIFY(reader.open());
        VideoFrame frame;
        // Nothing has been read yet, so the queue is empty although the file has pictures.
        QCOMPARE(reader.readVideoFrame(&frame, true), qint32(MediaReader::NoData));
        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        // Two seconds at 44100 are 88200 samples, so this asks for nearly all of the sound.
        QVERIFY(samples > 80000);
        int frames = 0;
        double lastPts = -1;
        qint32 result = MediaReader::Ok;
        while ((result = reader.readVideoFrame(&frame, true)) == MediaReader::Ok) {
            // The queue must keep the pictures in the order of the file.
            QVERIFY(frame.pts > lastPts);
            lastPts = frame.pts;
            ++frames;
        }
        QCOMPARE(result, qint32(MediaReader::NoData));
        // The decoder holds back its last few frames until the end of input.
        QVERIFY2(frames >= 40, qPrintable(QString::number(frames)));
    }

    // The player's video thread and the GUI thread (a paused frame after a
    // seek) can read the queued pictures at the same time: each picture
    // decoded goes whole to one of them, and none reads as an error.
    void queuedPicturesReadFromTwoThreads()
    {
        const QByteArray bytes = bytesOf(clip("sound.mp4"));
        // The number one thread gets is the measure for two. It cannot be taken from the clip's
        // length, since the pictures held back by the decoder are missing from it.
        int alone = 0;
        {
            FFmpegMediaReader reader(bytes);
            QVERIFY(reader.open());
            QByteArray pcm;
            qint64 samples = 0;
            QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
            VideoFrame frame;
            while (reader.readVideoFrame(&frame, true) == MediaReader::Ok)
                ++alone;
        }
        QVERIFY(alone >= 40);
        // A clash between threads shows only with some timings, hence the many rounds. Each needs
        // a new reader, because reading empties the queue.
        for (int round = 0; round < 120; ++round) {
            FFmpegMediaReader reader(bytes);
            QVERIFY(reader.open());
            QByteArray pcm;
            qint64 samples = 0;
            QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
            std::atomic<int> frames{0};
            std::atomic<int> failures{0};
            // Runs in both threads, with a frame of its own in each; the reader and the two
            // counters are shared. Failures are counted and compared later, as a QVERIFY in here
            // would only leave the lambda and not the test.
            const auto readAll = [&] {
                VideoFrame frame;
                qint32 result = MediaReader::Ok;
                while ((result = reader.readVideoFrame(&frame, true)) == MediaReader::Ok) {
                    if (frame.image.isNull() || frame.image.size() != QSize(160, 120))
                        ++failures;
                    ++frames;
                }
                if (result != MediaReader::NoData)
                    ++failures;
            };
            std::thread other(readAll);
            readAll();
            // Has to come before the checks: they return from the test on failure, and destroying
            // a thread that is not joined ends the program.
            other.join();
            QCOMPARE(failures.load(), 0);
            // A picture lost between the threads or given to both would change the sum.
            QCOMPARE(frames.load(), alone);
        }
    }

    void rotation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("display matrix") << "matrix.mp4";
        QTest::newRow("rotate tag") << "tagged.mkv";
    }

    void rotation()
    {
        QFETCH(QString, name);
        FFmpegMediaReader reader(bytesOf(clip(name)));
        QVERIFY(reader.open());
        QCOMPARE(reader.rotation(), 90);
        VideoFrame frame;
        QCOMPARE(reader.readVideoFrame(&frame, false), qint32(MediaReader::Ok));
        // The picture is already turned when it is handed out, so 160x120 becomes 120x160.
        QCOMPARE(frame.image.size(), QSize(120, 160));
        FFmpegMediaReader plain(bytesOf(clip("silent.mp4")));
        QVERIFY(plain.open());
        QCOMPARE(plain.rotation(), 0);
        VideoFrame upright;
        QCOMPARE(plain.readVideoFrame(&upright, false), qint32(MediaReader::Ok));
        // Turned clockwise: the top left corner goes to the top right.
        QCOMPARE(frame.image.pixel(119, 0), upright.image.pixel(0, 0));
        // Turning clockwise takes pixel (x, y) to (119 - y, x), so (159, 119) goes to (0, 159). A
        // turn the other way would put the top left corner at (0, 159) instead.
        QCOMPARE(frame.image.pixel(0, 159), upright.image.pixel(159, 119));
    }

    // The cover picture of a music file is no video: the file plays, and
    // seeks report, as sound alone.
    void coverPictureIsNoVideo()
    {
        FFmpegMediaReader reader(bytesOf(clip("cover.mp3")));
        QVERIFY(reader.open());
        QVERIFY(reader.hasAudio());
        QVERIFY(!reader.hasVideo());
        QVERIFY2(qAbs(reader.duration() - 3000) <= 100,
                 qPrintable(QString::number(reader.duration())));
        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        // Three seconds are 132300 samples. The slack of 4096, about 93 ms, covers the padding an
        // MP3 encoder adds.
        QVERIFY2(qAbs(samples - 3 * 44100) <= 4096, qPrintable(QString::number(samples)));
        VideoFrame frame;
        // Asked after the whole file has been read, so the cover would be in the queue by now if
        // its packet were treated as video.
        QCOMPARE(reader.readVideoFrame(&frame, true), qint32(MediaReader::NoData));
    }

    void unknownDuration()
    {
        FFmpegMediaReader reader(bytesOf(clip("raw.h264")));
        QVERIFY(reader.open());
        // Zero stands for an unknown length; opening still succeeds.
        QCOMPARE(reader.duration(), 0);
        QVERIFY(reader.previewImage().isNull());
    }

    void openTwiceAndRetry()
    {
        testsupport::LogRecorder log;
        // The braces are needed: with round brackets this line would declare a function and not a
        // reader.
        FFmpegMediaReader empty{QByteArray()};
        QVERIFY(!empty.open());
        QVERIFY(!empty.open());
        // A failed open leaves nothing behind that stops the next try, so each of the two calls
        // gets as far as logging the reason.
        QCOMPARE(log.count("FFmpeg: both data and device are null"), 2);
        empty.close();

        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(empty.readAudio(pcm, samples), qint32(MediaReader::NotOpen));

        FFmpegMediaReader reader(bytesOf(clip("mono.wav")));
        QVERIFY(reader.open());
        QVERIFY(reader.readAudio(pcm, samples) == MediaReader::Ok);
        // Opening a reader that is already open succeeds, and closing one twice does no harm.
        QVERIFY(reader.open());
        reader.close();
        reader.close();
        QCOMPARE(reader.readAudio(pcm, samples), qint32(MediaReader::NotOpen));
        // Reading from memory starts again at the beginning.
        QVERIFY(reader.open());
        pcm.clear();
        samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        // The count is exact because s16 sound is passed on without resampling. Anything left over
        // from the chunk read before closing would change it.
        QCOMPARE(samples, 44100);
    }

    void failingDeviceRead()
    {
        testsupport::LogRecorder log;
        const QByteArray bytes = bytesOf(clip("mono.wav"));
        // The clip has a little over 88200 bytes, so the header can be read and opening works, but
        // the reads begin to fail about a quarter of the way in.
        FailingDevice device(bytes, 20000);
        FFmpegMediaReader reader(&device);
        QVERIFY(reader.open());
        QByteArray pcm;
        qint64 samples = 0;
        qint32 result = MediaReader::Ok;
        for (int i = 0; i < 1000 && result == MediaReader::Ok; ++i)
            result = reader.readAudio(pcm, samples);
        // The demuxer may pass a failed read on as an error or as the end of the input. Either is
        // accepted, as long as reading stops before the 1000 calls are used up.
        QVERIFY(result == MediaReader::Error || result == MediaReader::EndOfStream);
        QVERIFY2(log.count("FFmpegPlayerCore::Impl::_read() return -1 (buf_size = 8192 )") >= 1,
                 qPrintable(log.lines().join('\n')));
    }

    // A damaged stretch in the middle of a song costs only its own sound;
    // the error is logged once.
    void damagedStretchIsSkipped()
    {
        using namespace testsupport;
        const QString path = clip("damaged.mp3");
        QVERIFY(makeMedia(testTone(8) + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"}, path));
        QByteArray bytes = bytesOf(path);
        // A fixed start value gives the same damage in each run. The arithmetic is unsigned, so it
        // wraps, and the top byte is used because the low bits of such a generator repeat quickly.
        quint32 noise = 12345;
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) {
            noise = noise * 1103515245u + 12345u;
            bytes[i] = char(noise >> 24);
        }
        testsupport::LogRecorder log;
        FFmpegMediaReader reader(bytes);
        QVERIFY(reader.open());
        const qint32 rate = reader.audioSampleRate();
        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        // 3000 bytes at 128 kbit/s are about a fifth of a second.
        QVERIFY2(samples > qint64(rate) * 7 && samples <= qint64(rate) * 81 / 10,
                 qPrintable(QString("%1 at %2").arg(samples).arg(rate)));
        QCOMPARE(log.lines().filter(QStringLiteral("AV errno")).size(), 1);
    }

    void memorySeekBounds_data()
    {
        // result is what the seek returns and position is where the next read must start. A
        // refused seek returns -1 and leaves the position at 10.
        QTest::addColumn<int>("whence");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("result");
        QTest::addColumn<qint64>("position");
        // From position 10 of 100 bytes.
        QTest::newRow("start") << SEEK_SET << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("exactly the size") << SEEK_SET << qint64(100) << qint64(100) << qint64(100);
        QTest::newRow("one byte beyond") << SEEK_SET << qint64(101) << qint64(-1) << qint64(10);
        QTest::newRow("before the start") << SEEK_SET << qint64(-1) << qint64(-1) << qint64(10);
        QTest::newRow("back past the start") << SEEK_CUR << qint64(-11) << qint64(-1) << qint64(10);
        QTest::newRow("back to the start") << SEEK_CUR << qint64(-10) << qint64(0) << qint64(0);
        QTest::newRow("forward to the end") << SEEK_CUR << qint64(90) << qint64(100) << qint64(100);
        QTest::newRow("past the end") << SEEK_CUR << qint64(91) << qint64(-1) << qint64(10);
        QTest::newRow("end") << SEEK_END << qint64(0) << qint64(100) << qint64(100);
        QTest::newRow("beyond the end") << SEEK_END << qint64(1) << qint64(-1) << qint64(10);
        QTest::newRow("whole size back") << SEEK_END << qint64(-100) << qint64(0) << qint64(0);
        QTest::newRow("before the start from the end")
            << SEEK_END << qint64(-101) << qint64(-1) << qint64(10);
        // Asking for the size returns it without moving the position.
        QTest::newRow("size query") << int(AVSEEK_SIZE) << qint64(0) << qint64(100) << qint64(10);
        QTest::newRow("unknown whence") << 7 << qint64(0) << qint64(-1) << qint64(10);
    }

    void memorySeekBounds()
    {
        QFETCH(int, whence);
        QFETCH(qint64, offset);
        QFETCH(qint64, result);
        QFETCH(qint64, position);
        // Each byte holds its own index, so the value of a byte read tells the position it came
        // from.
        QByteArray data(100, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i);
        FFmpegMediaReader::Impl impl(data);
        using Impl = FFmpegMediaReader::Impl;
        QCOMPARE(Impl::_seekData(&impl, 10, SEEK_SET), int64_t(10));
        QCOMPARE(Impl::_seekData(&impl, offset, whence), int64_t(result));
        // The next read starts where the seek left the position.
        uint8_t byte = 0xff;
        const int read = Impl::_readData(&impl, &byte, 1);
        // Standing exactly at the size is a valid position with nothing left to read, and the read
        // then has to report AVERROR_EOF and not a count of 0.
        if (position < data.size()) {
            QCOMPARE(read, 1);
            QCOMPARE(int(byte), int(position));
        } else {
            QCOMPARE(read, int(AVERROR_EOF));
        }
    }

    void lastSamplesDecoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::newRow("aac") << "short.m4a" << 48000;
        QTest::newRow("opus") << "short.opus" << 48000;
        QTest::newRow("resampled 22050") << "short22k.wav" << 48000;
    }

    // The decoder and the resampler are drained at the end of the input: a
    // 0.3 s clip gives all its 0.3 s (AAC pads its last frame), the tone
    // running to its very end.
    void lastSamplesDecoded()
    {
        QFETCH(QString, name);
        QFETCH(int, rate);
        FFmpegMediaReader reader(bytesOf(clip(name)));
        QVERIFY(reader.open());
        QCOMPARE(reader.audioSampleRate(), rate);
        const int channels = reader.audioFormat() == 0x1103 ? 2 : 1;
        QByteArray pcm;
        qint64 samples = 0;
        QCOMPARE(readAllAudio(reader, &pcm, &samples), qint32(MediaReader::EndOfStream));
        QCOMPARE(pcm.size(), samples * 2 * channels);
        // 14400 sample frames at 48000. Fewer means that the end was not drained; the 1024 allowed
        // on top are the length of one AAC frame.
        const qint64 expected = rate * 3 / 10;
        QVERIFY2(samples >= expected && samples <= expected + 1024,
                 qPrintable(QString::number(samples)));
        // The tone is there up to 10 ms before the nominal end.
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        int peak = 0;
        // Covers 20 ms to 10 ms before the end, frames 13440 to 13919, which is more than four
        // periods of the tone. The check above made sure that the buffer reaches that far.
        for (qint64 i = expected - rate / 50; i < expected - rate / 100; ++i)
            peak = qMax(peak, qAbs(int(s[i * channels])));
        QVERIFY2(peak > 2000, qPrintable(QString::number(peak)));
        // Nothing more after the end, also when asked again.
        QCOMPARE(reader.readAudio(pcm, samples), qint32(MediaReader::EndOfStream));
        // A seek starts the stream over, and the end is drained again.
        reader.setPosition(0);
        QByteArray again;
        qint64 againSamples = 0;
        QCOMPARE(readAllAudio(reader, &again, &againSamples), qint32(MediaReader::EndOfStream));
        QVERIFY2(qAbs(againSamples - samples) <= 1024, qPrintable(QString::number(againSamples)));
    }

    void logFFmpegError_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // Code 0 means there is no FFmpeg error to describe, so the message stands alone.
        QTest::newRow("code 0") << 0 << "call recorder: swr_convert";
        // The number is written as a sign and hexadecimal digits, so -11 becomes -b after the 0x.
        // The text is the one Linux has for errno 11.
        QTest::newRow("code -11")
            << -11
            << "call recorder: swr_convert (AV errno: 0x-b) Resource temporarily unavailable";
    }

    void logFFmpegError()
    {
        QFETCH(int, code);
        QFETCH(QString, line);
        testsupport::LogRecorder log;
        crv::mmedia::logFFmpegError(code, "call recorder: swr_convert");
        QCOMPARE(log.lines().size(), 1);
        // Only the end is compared, since the logging puts its own prefix before the message.
        QVERIFY2(log.lines().first().trimmed().endsWith(line), qPrintable(log.lines().first()));
        QVERIFY(log.lines().first().contains("calls:audiomixer"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included after the class.
QTEST_MAIN(TestFFmpegMediaReader)
#include "tst_ffmpegmediareader.moc"
