/*
 * Plays real sounds through OpenAL into a virtual PulseAudio speaker and checks them twice: by
 * what the device reports and by what a recording of the speaker's monitor holds. Small helpers
 * build WAV files and measure peaks and loud spans in recordings and files alike. The tests share
 * one server and one device singleton and run in the order they stand, so some rely on states left
 * by earlier ones, and the last replaces the device altogether. Times are turned into recorded
 * frames at 48 per millisecond.
 */
#include "mmedia/audioplaydevice.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

using crv::mmedia::AudioPlayDevice;

namespace {

// A canonical 16-bit PCM WAV of `dataBytes` bytes of silence.
QByteArray makeWav(int channels, int rate, int dataBytes)
{
    // Zero bytes are silence in signed 16-bit samples, so only the 44 header bytes need filling
    // in.
    QByteArray w(44 + dataBytes, '\0');
    char* p = w.data();
    // Bytes of one frame, that is one sample for each channel: 4 for stereo.
    const int block = 2 * channels;
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 400 data bytes give 436 in a file of
    // 444.
    qToLittleEndian<quint32>(quint32(36 + dataBytes), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(quint16(channels), p + 22);
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    // Stereo at 44100 Hz gives 44100 * 4 = 176400 bytes a second.
    qToLittleEndian<quint32>(quint32(rate * block), p + 28);
    qToLittleEndian<quint16>(quint16(block), p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataBytes), p + 40);
    return w;
}

// Byte rate and data size read from a canonical WAV header.
bool headerOf(const QByteArray& w, qint64* byteRate, qint64* dataBytes)
{
    // Requiring the data tag at offset 36 rules out files with other chunks in front, where the
    // fixed offsets below would read the wrong fields.
    if (w.size() < 44 || w.mid(36, 4) != "data")
        return false;
    *byteRate = qFromLittleEndian<quint32>(w.constData() + 28);
    *dataBytes = qFromLittleEndian<quint32>(w.constData() + 40);
    return true;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives an empty array, which headerOf() then refuses as too
    // short.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int peakBetween(testsupport::MonitorRecording& rec, qint64 from, qint64 to)
{
    // Positions are frames, while the vector holds two values for each frame, hence the factors of
    // 2. Both ends are clamped to the recording, and an end before the start gives an empty range,
    // so callers may add margins freely.
    const std::vector<int16_t>& s = rec.samples();
    from = qBound<qint64>(0, from, qint64(s.size()) / 2);
    to = qBound<qint64>(from, to, qint64(s.size()) / 2);
    return testsupport::peakOf(s.data() + from * 2, (to - from) * 2);
}

// Frames from the first to the last loud frame of interleaved stereo samples.
qint64 audibleSpanOf(const int16_t* s, qint64 frames)
{
    qint64 first = -1;
    qint64 last = -1;
    for (qint64 f = 0; f < frames; ++f) {
        // One loud channel is enough. The threshold of 1000 keeps faint noise and the soft edges
        // of a sound out of the span.
        if (std::abs(int(s[f * 2])) > 1000 || std::abs(int(s[f * 2 + 1])) > 1000) {
            if (first < 0)
                first = f;
            last = f;
        }
    }
    // Both ends count: loud frames 10 to 14 give 5, and a single one gives 1. Silence gives 0.
    return first < 0 ? 0 : last - first + 1;
}

qint64 audibleSpan(testsupport::MonitorRecording& rec, qint64 from)
{
    // Measures from the given frame to the end of the recording, so anything else audible after
    // the sound would lengthen the result.
    const std::vector<int16_t>& s = rec.samples();
    from = qBound<qint64>(0, from, qint64(s.size()) / 2);
    return audibleSpanOf(s.data() + from * 2, qint64(s.size()) / 2 - from);
}

// The same over a canonical 16-bit stereo WAV.
qint64 audibleSpanOfWav(const QByteArray& wav)
{
    if (wav.size() < 44)
        return 0;
    // The division drops an odd last byte, and the copy below takes exactly the whole samples,
    // with no demand on the alignment of the byte array.
    std::vector<int16_t> s(size_t(wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.constData() + 44, s.size() * 2);
    return audibleSpanOf(s.data(), qint64(s.size()) / 2);
}

}  // namespace

// Sound states as the tests see them: 0 not yet started, 1 playing, 2 paused, 3 stopped or run
// out, -1 unknown. The id -1 stands for the stream in soundState().
class TestAudioPlayDevice : public QObject {
    Q_OBJECT

private:
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        // The speaker must exist before initialize(), which opens the output device and would
        // otherwise find none.
        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        testsupport::LogRecorder log;
        QVERIFY(crv::mmedia::initialize());
        // A start with a working device logs nothing at all, so any line here is a failure.
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
        QVERIFY(device()->isOpen());
    }

    void cleanupTestCase()
    {
        // uninitialize() closes the device but keeps the object, which can still be asked;
        // deleteInstance() then removes it.
        crv::mmedia::uninitialize();
        QVERIFY(!device()->isOpen());
        AudioPlayDevice::deleteInstance();
    }

    // Has to run before any test that queues a stream: from then on the stream has a state of its
    // own, and -1 no longer comes back.
    void streamStateBeforeUse() { QCOMPARE(device()->soundState(-1), -1); }

    void builtInSoundDurations()
    {
        const QMap<int, QString> sounds = crv::mmedia::builtInSounds();
        QCOMPARE(sounds.size(), 6);
        for (auto it = sounds.cbegin(); it != sounds.cend(); ++it) {
            const QByteArray wav = readAll(it.value());
            // Preset to 0 for headerOf(), which writes them only when it accepts the file; the
            // check stops the test before the division below could use a zero.
            qint64 byteRate = 0;
            qint64 dataBytes = 0;
            QVERIFY2(headerOf(wav, &byteRate, &dataBytes), qPrintable(it.value()));
            // Nothing but the three plain chunks.
            QCOMPARE(wav.size(), 44 + dataBytes);
            // The expected length leaves out 12 of the data bytes and rounds down: 176400 bytes at
            // 176400 bytes a second give 176388000 / 176400 = 999 ms, not 1000.
            QCOMPARE(device()->soundDuration(it.key()), qint32((dataBytes - 12) * 1000 / byteRate));
            QVERIFY(device()->soundDuration(it.key()) > 0);
            QCOMPARE(device()->soundState(it.key()), 0);
        }
        // The ring tone is kept at 44100 Hz for the call library.
        QCOMPARE(qFromLittleEndian<quint32>(readAll(sounds.value(0)).constData() + 24), 44100u);
        // An id that was not registered has duration 0 and state -1 and cannot be played; neither
        // can -1, which is no sound.
        QCOMPARE(device()->soundDuration(6), 0);
        QCOMPARE(device()->soundState(6), -1);
        QVERIFY(!device()->playSound(6));
        QVERIFY(!device()->playSound(-1));
    }

    void soundPlaysOnceForItsLength()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        // 4800 frames, or 100 ms, are recorded first, so there is some silence before the sound to
        // compare with.
        QVERIFY(rec->waitForFrames(4800, 5000));
        const qint32 length = device()->soundDuration(5);
        const qint64 startFrame = rec->frames();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(device()->playSound(5));
        QCOMPARE(device()->soundState(5), 1);
        QVERIFY(device()->isAnySoundPlaying());
        // The state turns to 3 by itself when the sound has run out; nobody stops it here.
        QTRY_COMPARE_WITH_TIMEOUT(device()->soundState(5), 3, length + 2000);
        // The mixer runs ahead of what is heard by up to its buffer, and a
        // loaded machine notices the end late: how long it played is read
        // from the recording below.
        const qint64 elapsed = timer.elapsed();
        // Only a rough lower bound, which catches a sound that ends almost at once.
        QVERIFY2(elapsed >= length / 2, qPrintable(QString::number(elapsed)));
        QVERIFY(!device()->isAnySoundPlaying());
        const qint64 endFrame = rec->frames();
        // Half a second more of what follows: silence.
        QVERIFY(rec->waitForFrames(endFrame + 24000, 5000));
        // The end may be reported before the last samples reach the monitor, so the loud range
        // reaches 100 ms past it.
        QVERIFY(peakBetween(*rec, startFrame, endFrame + 4800) > 1000);
        // From 300 to 500 ms after the end the recording must be exactly zero: a repeat or a
        // leftover would show here.
        QCOMPARE(peakBetween(*rec, endFrame + 14400, endFrame + 24000), 0);
        // The 50 ms before the start are left out, as the frame count was read a moment before
        // playing. At least 4800 frames came first, so the range is never empty.
        QCOMPARE(peakBetween(*rec, 0, startFrame - 2400), 0);
        // Heard once and whole: as long as the loud part of the file itself.
        const qint64 span = audibleSpan(*rec, startFrame);
        const qint64 fileSpan = audibleSpanOfWav(readAll(crv::mmedia::builtInSounds().value(5)));
        QVERIFY(fileSpan > 0);
        // Allows 60 ms, or 2880 frames, either way; a sound played twice would be far outside.
        // Frames are compared directly, so the file must have the recording's rate.
        QVERIFY2(std::abs(span - fileSpan) <= 60 * 48,
                 qPrintable(QString("%1 vs %2").arg(span).arg(fileSpan)));
        device()->pauseDevice();
    }

    void loopingSoundUntilStopped()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QVERIFY(rec->waitForFrames(2400, 5000));
        const qint32 length = device()->soundDuration(0);
        QVERIFY(device()->playSound(0, true));
        // Read after the start, so the frames waited for below cover playing time only. A tone of
        // 500 ms would need 2 * 500 * 48 = 48000 of them.
        const qint64 start = rec->frames();
        // Twice its length, timed by the monitor's real-time capture.
        QVERIFY(rec->waitForFrames(start + 2 * length * 48, 5000));
        // A sound played once would have reached state 3 by now.
        QCOMPARE(device()->soundState(0), 1);
        // Only the second pass is measured, where a sound that did not loop would be silent.
        QVERIFY(peakBetween(*rec, start + length * 48, start + 2 * length * 48) > 1000);
        QVERIFY(device()->stopSound(0));
        QCOMPARE(device()->soundState(0), 3);
        // Stopping an id that was never registered reports failure.
        QVERIFY(!device()->stopSound(9));
        device()->pauseDevice();
    }

    void stream()
    {
        auto* dev = device();
        const int rate = 48000;
        // Two seconds a chunk. They hold exactly 880 periods of the 440 Hz tone, so chunks played
        // one after another join without a click.
        const int frames = 2 * rate;
        QByteArray chunk(frames * 4, '\0');
        auto* s = reinterpret_cast<qint16*>(chunk.data());
        for (int i = 0; i < frames; ++i)
            s[2 * i] = s[2 * i + 1] = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        QVERIFY(rec->waitForFrames(2400, 5000));
        // Missing data and a size of zero are both refused before anything is queued, as the count
        // further down shows.
        QVERIFY(!dev->queueStream(nullptr, 4, 0x1103, rate, 1));
        QVERIFY(!dev->queueStream(chunk.constData(), 0, 0x1103, rate, 1));
        QVERIFY(dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, rate, frames));
        QVERIFY(dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, rate, frames));
        // 2 * 96000 = 192000 frames. Queueing alone does not start the stream, so its state is
        // still 0.
        QCOMPARE(dev->queuedStreamSamples(), 2 * frames);
        QCOMPARE(dev->soundState(-1), 0);
        QVERIFY(dev->setStreamGain(0.5f));
        QCOMPARE(dev->streamGain(), 0.5f);
        QVERIFY(dev->setStreamGain(1.0f));
        const qint64 recStart = rec->frames();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(dev->playStream());
        QCOMPARE(dev->soundState(-1), 1);
        QVERIFY(rec->waitForFrames(recStart + rate, 5000));
        const qint64 played = timer.elapsed();
        const qint64 position = dev->streamPosition();
        // The position counts frames: 48000 of them make 1000 ms, which may differ from the clock
        // by up to 100 ms.
        QVERIFY2(qAbs(position * 1000 / rate - played) <= 100,
                 qPrintable(QString("%1 %2").arg(position).arg(played)));
        const qint64 queued = dev->queuedStreamSamples();
        QVERIFY(queued < 2 * frames);
        // Queued samples are those not yet played: at position 48000 there should be 192000 -
        // 48000 = 144000 left, give or take 4800.
        QVERIFY2(qAbs(queued - (2 * frames - position)) <= rate / 10,
                 qPrintable(QString::number(queued)));
        // Into the second buffer: a third chunk takes the first one back.
        QVERIFY(rec->waitForFrames(recStart + 5 * rate / 2, 5000));
        QVERIFY(dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, rate, frames));
        const qint64 later = dev->streamPosition();
        // After 2.5 seconds the position is near 120000. It must keep counting the 96000 frames of
        // the buffer taken back; without them it would fall to about 24000.
        QVERIFY2(later >= frames + rate / 4 && later <= frames + rate,
                 qPrintable(QString::number(later)));
        // The third chunk counts in full: 288000 - 120000 leaves about 168000.
        QVERIFY2(qAbs(dev->queuedStreamSamples() - (3 * frames - later)) <= rate / 10,
                 qPrintable(QString::number(dev->queuedStreamSamples())));
        QVERIFY(peakBetween(*rec, recStart + rate / 2, recStart + rate) > 1000);
        QVERIFY(dev->pauseStream());
        QCOMPARE(dev->soundState(-1), 2);
        QVERIFY(dev->stopStream());
        // Stopping drops what is still queued, here most of the last two chunks, and starts the
        // position again at 0.
        QCOMPARE(dev->streamPosition(), 0);
        QCOMPARE(dev->queuedStreamSamples(), 0);
        QCOMPARE(dev->soundState(-1), 3);
        device()->pauseDevice();
    }

    // A source that ran dry stops and counts every queued buffer as
    // processed; each buffer taken back keeps its own slot, so any number of
    // refills round the ring queue cleanly and count every played frame.
    void streamRefilledAfterUnderrun()
    {
        auto* dev = device();
        const int rate = 48000;
        // 2400 frames, or 50 ms, so that a round soon runs dry.
        const int frames = rate / 20;
        QByteArray chunk(frames * 4, '\0');
        auto* s = reinterpret_cast<qint16*>(chunk.data());
        for (int i = 0; i < frames; ++i)
            s[2 * i] = s[2 * i + 1] = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // Brings position and queue to 0 whatever ran before, as the sums below start from there.
        dev->stopStream();
        testsupport::LogRecorder log;
        qint64 played = 0;
        // Rounds of 3, 1, 2, 3 and 2 chunks: the ring's next slot moves on
        // by a different step each time, and a round of three fills all slots.
        for (int count : {3, 1, 2, 3, 2}) {
            for (int i = 0; i < count; ++i)
                QVERIFY(
                    dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, rate, frames));
            // Buffers of the last round are taken back by the first queueing.
            QCOMPARE(dev->streamPosition(), played);
            // Only the chunks of this round count. Played buffers still held by the source would
            // make the number too large.
            QCOMPARE(dev->queuedStreamSamples(), qint64(count) * frames);
            QVERIFY(dev->playStream());
            // Nothing is refilled while it plays, so the source runs dry and stops by itself.
            QTRY_COMPARE_WITH_TIMEOUT(dev->soundState(-1), 3, 3000);
            played += qint64(count) * frames;
        }
        // One more chunk takes back the last round, and the position then stands at all 11 chunks:
        // 11 * 2400 = 26400.
        QVERIFY(dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, rate, frames));
        QCOMPARE(dev->streamPosition(), played);
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
        QVERIFY(dev->stopStream());
        QCOMPARE(dev->streamPosition(), 0);
        QCOMPARE(dev->queuedStreamSamples(), 0);
        dev->pauseDevice();
    }

    // A chunk the buffer refused, then a stop: what the stop's clean-up runs
    // into is not reported by the next question about a sound.
    void failedChunkThenStop()
    {
        auto* dev = device();
        dev->stopStream();
        const QByteArray chunk(4800 * 4, '\0');
        testsupport::LogRecorder log;
        // 0x7777 is no OpenAL format, so alBufferData fails, the call returns false and one line
        // is logged.
        QVERIFY(!dev->queueStream(chunk.constData(), int(chunk.size()), 0x7777, 48000, 4800));
        QCOMPARE(log.count("AudioPlayDevice: alBufferData"), 1);
        QVERIFY(dev->stopStream());
        // Sound 5 has state 3 from the earlier test that played it to its end. OpenAL keeps an
        // error until somebody reads it, so one left by the stop would turn up in this call.
        QCOMPARE(dev->soundState(5), 3);
        QVERIFY(dev->playSound(5));
        QVERIFY(dev->stopSound(5));
        QCOMPARE(dev->streamPosition(), 0);
        // Still just the line of the refused chunk: stop, query and play added none.
        QCOMPARE(log.lines().size(), 1);
        dev->pauseDevice();
    }

    // The audio thread's queueing fails while the GUI thread asks about a
    // sound: each error is reported by the call that made it, on its thread.
    void errorsStayWithTheirCall()
    {
        auto* dev = device();
        dev->stopStream();
        const int frames = 4800;
        const QByteArray chunk(frames * 4, '\0');
        const int rounds = 2000;
        testsupport::LogRecorder log;
        // The worker only counts, and the comparison waits until it has ended, so that Qt Test's
        // macros stay on the main thread.
        std::atomic<int> accepted{0};
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::thread audio([&] {
            started = true;
            for (int i = 0; i < rounds; ++i) {
                // No such format: the buffer refuses the data.
                if (dev->queueStream(chunk.constData(), int(chunk.size()), 0x7777, 48000, frames))
                    ++accepted;
            }
            done = true;
        });
        int asked = 0;
        int unknown = 0;
        // Waits for the worker to run, so that both threads are calling the device at the same
        // time.
        while (!started) {
        }
        // Goes on until the worker is done and at least 2000 questions were asked, whichever comes
        // later.
        while (!done || asked < rounds) {
            unknown += dev->soundState(5) < 0 ? 1 : 0;
            ++asked;
        }
        // Must come before the first check: a failing QCOMPARE returns at once, and destroying a
        // thread that was not joined ends the program.
        audio.join();
        QCOMPARE(accepted.load(), 0);
        QCOMPARE(unknown, 0);
        // OpenAL keeps its error per context, not per thread. If the query took the worker's
        // error, a line would be missing here or an unknown state would have been counted.
        QCOMPARE(log.count("AudioPlayDevice: alBufferData"), rounds);
        QCOMPARE(log.lines().size(), rounds);

        // The failed chunks left nothing behind: the ring queues and plays.
        log.clear();
        // A refused chunk must neither count as queued nor use up a slot of the ring.
        QCOMPARE(dev->queuedStreamSamples(), 0);
        QVERIFY(dev->queueStream(chunk.constData(), int(chunk.size()), 0x1103, 48000, frames));
        QCOMPARE(dev->queuedStreamSamples(), qint64(frames));
        QVERIFY(dev->playStream());
        QTRY_COMPARE_WITH_TIMEOUT(dev->soundState(-1), 3, 3000);
        QVERIFY(dev->stopStream());
        QVERIFY(dev->playSound(5));
        QVERIFY(dev->stopSound(5));
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
        dev->pauseDevice();
    }

    // The mask is FFmpeg's channel layout: 3 is left and right, 4 the centre alone, 0x3f is 5.1.
    // Direct rows give the OpenAL format and the bytes of one frame; the others give 16-bit
    // stereo, the format to convert to, and -1.
    void directFormats_data()
    {
        QTest::addColumn<quint64>("mask");
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bytes");
        QTest::newRow("stereo u8")
            << quint64(3) << int(AV_SAMPLE_FMT_U8) << 44100 << true << 0x1102 << 2;
        QTest::newRow("stereo s16")
            << quint64(3) << int(AV_SAMPLE_FMT_S16) << 48000 << true << 0x1103 << 4;
        // With one channel, planar and packed samples lie in memory alike, so planar mono can go
        // out directly.
        QTest::newRow("mono u8 planar")
            << quint64(4) << int(AV_SAMPLE_FMT_U8P) << 44100 << true << 0x1100 << 1;
        QTest::newRow("mono s16") << quint64(4) << int(AV_SAMPLE_FMT_S16) << 48000 << true << 0x1101
                                  << 2;
        QTest::newRow("mono s16 planar")
            << quint64(4) << int(AV_SAMPLE_FMT_S16P) << 44100 << true << 0x1101 << 2;
        // Planar stereo keeps each channel in its own plane and has to be interleaved first.
        QTest::newRow("stereo s16 planar")
            << quint64(3) << int(AV_SAMPLE_FMT_S16P) << 44100 << false << 0x1103 << -1;
        QTest::newRow("stereo float")
            << quint64(3) << int(AV_SAMPLE_FMT_FLT) << 44100 << false << 0x1103 << -1;
        QTest::newRow("22050") << quint64(3) << int(AV_SAMPLE_FMT_S16) << 22050 << false << 0x1103
                               << -1;
        QTest::newRow("5.1") << quint64(0x3f) << int(AV_SAMPLE_FMT_S16) << 48000 << false << 0x1103
                             << -1;
        // Mono 8-bit would do, as above; only the rate makes this row fail.
        QTest::newRow("mono u8 at 8000")
            << quint64(4) << int(AV_SAMPLE_FMT_U8) << 8000 << false << 0x1103 << -1;
    }

    void directFormats()
    {
        QFETCH(quint64, mask);
        QFETCH(int, sampleFormat);
        QFETCH(int, rate);
        QFETCH(bool, direct);
        QFETCH(int, format);
        QFETCH(int, bytes);
        // No row expects format 0, so one must be written even when the answer is false. The byte
        // count starts at -1, as rows without a direct format expect, so it may also be left alone
        // there.
        qint32 gotFormat = 0;
        qint32 gotBytes = -1;
        QCOMPARE(AudioPlayDevice::alFormatFor(mask, sampleFormat, rate, &gotFormat, &gotBytes),
                 direct);
        QCOMPARE(gotFormat, format);
        QCOMPARE(gotBytes, bytes);
    }

    void wavParsing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        const QByteArray good = makeWav(2, 44100, 400);
        QTest::newRow("valid") << good << true;
        QByteArray riff = good;
        // 437 instead of 436: the size must match the file exactly, not just fit inside it.
        qToLittleEndian<quint32>(quint32(good.size() - 8 + 1), riff.data() + 4);
        QTest::newRow("riff size off by one") << riff << false;
        QByteArray floats = good;
        // Format tag 3 means floating-point samples; 1 is PCM.
        qToLittleEndian<quint16>(3, floats.data() + 20);
        QTest::newRow("format 3") << floats << false;
        // "data" moved in front of "fmt ".
        QByteArray swapped = good.left(12) + good.mid(36) + good.mid(12, 24);
        QTest::newRow("data before fmt") << swapped << false;
        QByteArray rateZero = good;
        qToLittleEndian<quint32>(0, rateZero.data() + 24);
        // The byte rate follows from the sample rate, so it becomes 0 too and the header agrees
        // with itself.
        qToLittleEndian<quint32>(0, rateZero.data() + 28);
        QTest::newRow("sample rate 0") << rateZero << false;
        // Tag, size 4 and four bytes of content. The length 12 is given because the literal holds
        // zero bytes, where a plain conversion would stop. The RIFF size is then raised to match.
        QByteArray list = good.left(12) + QByteArray("LIST\x04\0\0\0abcd", 12) + good.mid(12);
        qToLittleEndian<quint32>(quint32(list.size() - 8), list.data() + 4);
        QTest::newRow("other chunk skipped") << list << true;
        // Ten bytes do not even hold the 12 of the RIFF header.
        QTest::newRow("too short") << good.left(10) << false;
        QByteArray chunkTooLong = good;
        qToLittleEndian<quint32>(quint32(100000), chunkTooLong.data() + 40);
        QTest::newRow("data past the end") << chunkTooLong << false;
    }

    void wavParsing()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        AudioPlayDevice::WavData wav;
        QCOMPARE(AudioPlayDevice::parseWav(file, &wav), valid);
        if (valid) {
            // Also true for the file with the LIST chunk: its bytes must not end up in the
            // samples.
            QCOMPARE(wav.pcm.size(), 400);
            QCOMPARE(wav.format, 0x1103);
            QCOMPARE(wav.rate, 44100);
        }
    }

    // Last: it replaces the built-in sounds.
    void registration()
    {
        // The file is closed when the lambda returns, so its bytes are on disk before a test
        // registers the path.
        const auto write = [this](const QString& name, const QByteArray& bytes) {
            QFile f(dir_.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QString second = write("second.wav", makeWav(2, 44100, 176400));
        QByteArray bad = makeWav(2, 44100, 400);
        qToLittleEndian<quint16>(3, bad.data() + 20);
        const QString invalid = write("invalid.wav", bad);

        testsupport::LogRecorder log;
        // initialize() has already registered the built-in sounds, and a second registration is
        // refused. Only a deleted and newly opened device takes another set.
        QVERIFY(!device()->registerSounds({{0, second}}));
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
        QVERIFY(device()->open());
        // A file that opens but does not parse does not fail the whole call: its sound stays at
        // duration 0 and the next one is still loaded.
        QVERIFY(device()->registerSounds({{0, invalid}, {1, second}}));
        QCOMPARE(device()->soundDuration(0), 0);
        // One second of data, less the 12 bytes left out, rounds down to 999.
        QCOMPARE(device()->soundDuration(1), 999);
        QVERIFY(!device()->registerSounds({{0, second}}));
        // The refused call has left the sounds already registered as they were.
        QCOMPARE(device()->soundDuration(1), 999);
        QVERIFY(log.lines().isEmpty());

        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
        QVERIFY(device()->open());
        // A missing file does fail the call and ends it there: sound 0 before it stays loaded,
        // sound 2 after it is not reached.
        QVERIFY(!device()->registerSounds(
            {{0, second}, {1, dir_.filePath("missing.wav")}, {2, second}}));
        QCOMPARE(log.count("AudioPlayDevice: unable to open sound file"), 1);
        QCOMPARE(device()->soundDuration(0), 999);
        QCOMPARE(device()->soundDuration(2), 0);
    }
};

// The class is declared in this source file and not in a header, so the output of moc is included
// below it.
QTEST_MAIN(TestAudioPlayDevice)
#include "tst_audioplaydevice.moc"
