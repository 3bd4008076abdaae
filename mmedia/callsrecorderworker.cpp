/*
 * Turns the records of one recorder into a finished call recording on disk. The recorder's queue
 * feeds processRecords(), which hands records to processRecord(); that one makes the audio and
 * video streams as media arrives, writes the header once the record mode has its tracks, then
 * encodes or copies video and mixes and encodes audio. FFmpeg's muxer writes through callbacks
 * into a memory tail, whose older half moves to the file when the tail is full. init() has to come
 * first, stop() completes the file and readies the object for another init(), and fail() makes
 * later records be ignored until then.
 */
#include "mmedia/callsrecorderworker.h"

#include "app/core/applog.h"
#include "mmedia/mediareader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace crv::calls {

namespace {

constexpr const char* kCategory = "calls:recoderworker";
// Call media carries its times in milliseconds; this base turns them into stream units, and the
// VP8 encoder made here runs on it too.
constexpr AVRational kMsBase{1, 1000};
// Indexes of the recorders that get a copy of the encoded audio packets, so that the same sound is
// not mixed and encoded again for each file. They are the local and the remote video modes.
constexpr int kSharedAudioRecorders[] = {1, 2};

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

template <typename... Args>
void logPlain(const Args&... args)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, args...);
}

// Names a file in a message: the text with a quote, the path, a quote.
void logFileError(const char* text, const QString& path)
{
    logLine(AppLog::Error, LogNormal, QString::fromUtf8(text) + QLatin1Char('"'), path,
            QStringLiteral("\""));
}

// FFmpeg calls this for the whole process, possibly from its own codec threads, so it keeps no
// state. Text beyond 1023 bytes is cut by the buffer.
void ffmpegLog(void* /*avcl*/, int level, const char* format, va_list args)
{
    // FFmpeg levels grow as messages get less severe, so a larger number than AV_LOG_ERROR means a
    // warning or less.
    if (level > AV_LOG_ERROR)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    QString line = QString::fromUtf8(text);
    // FFmpeg ends its messages with a line break, which would leave empty lines in the log.
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    logLine(AppLog::Info, LogExtended, "FFmpeg:", line);
}

// Scales a table rate by the picture's share of its row's reference size, then by factor. 1280x720
// is 921600 pixels, one past the fourth row, so the fifth applies: 921600 * 4500000 / 2073600
// gives 2000000 bits per second at factor 1. The frame rate is only checked here; its effect comes
// in through factor. Sizes or rates below 1, and pictures past the last row, give 0.
qint64 videoBitRate(qint32 width, qint32 height, float factor, qint32 rate)
{
    struct Row {
        qint64 limit;
        float reference;
        float base;
    };
    // Rows have to stay sorted by limit, since the first one that holds the picture is taken.
    static constexpr Row rows[] = {
        {102239, 102240.f, 500000.f},     {230399, 230400.f, 700000.f},
        {409919, 409920.f, 1250000.f},    {921599, 921600.f, 2750000.f},
        {2073599, 2073600.f, 4500000.f},  {3686399, 3686400.f, 9500000.f},
        {8294399, 8294400.f, 23500000.f},
    };
    if (width < 1 || height < 1 || rate < 1)
        return 0;
    const qint64 pixels = qint64(width) * height;
    for (const Row& row : rows) {
        if (pixels <= row.limit)
            return qint64(float(pixels) * (factor * row.base) / row.reference + 0.5f);
    }
    return 0;
}

// Weight of the frame rate in the bit rate, with 30 frames per second as 1. Below 30 it grows with
// the rate up to 0.5: 9 gives 0.4, 15 is capped at 0.5. Above 30 it is at least 2 and passes that
// only beyond 80, so 60 gives 2 and 120 gives 3.
float rateFactor(qint32 rate)
{
    if (rate < 30)
        return std::min(0.5f, 2.f * float(rate) / 45.f);
    if (rate == 30)
        return 1.f;
    return std::max(2.f, 1.5f * float(rate) / 60.f);
}

// Attaches a size change to a packet as FFmpeg side data: a flag word, the width and the height,
// each 32 bits little-endian, hence 12 bytes. False means the side data could not be allocated and
// the packet is as before.
bool addDimensionsChange(AVPacket* packet, qint32 width, qint32 height)
{
    uint8_t* data = av_packet_new_side_data(packet, AV_PKT_DATA_PARAM_CHANGE, 12);
    if (!data)
        return false;
    AV_WL32(data, AV_SIDE_DATA_PARAM_CHANGE_DIMENSIONS);
    AV_WL32(data + 4, uint32_t(width));
    AV_WL32(data + 8, uint32_t(height));
    return true;
}

// The NAL units of an Annex B access unit before its first slice: the
// parameter sets the container wants in its header.
QByteArray h264ParameterSets(const uint8_t* data, quint64 size)
{
    // The bound keeps the byte after the start code readable, as the NAL type is taken from it.
    for (quint64 i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            const int type = data[i + 3] & 0x1f;
            // Types 1 to 5 are the coded slices of H.264. What stands before the first of them is
            // returned whole, start codes included.
            if (type >= 1 && type <= 5) {
                // A start code may have three or four bytes. For 00 00 00 01 65 the match is at
                // the second zero, so the end moves back by one to leave the first zero out of the
                // parameter sets. A unit that opens with a slice gives an empty result.
                const quint64 end = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
                return QByteArray(reinterpret_cast<const char*>(data), qsizetype(end));
            }
        }
    }
    return QByteArray();
}

// Guards writeAudioData(), which copies size bytes from data and divides by the sample rate.
// Samples have to be 16 bits, the format the audio encoder is opened with.
bool isWellFormed(const voxalin::EncodedAudioData& a)
{
    return a.data && a.size != 0 && a.samplesPerChannel != 0 && a.bytesPerSample == 2 &&
           a.channels != 0 && a.sampleRate >= 16000 && a.sampleRate <= 48000;
}

}  // namespace

// The object gets no parent because Qt refuses to move an object with a parent to another thread,
// which init() needs. The FFmpeg log level and callback are process-wide; each worker sets the
// same values, so doing it again changes nothing.
CallsRecorderWorker::CallsRecorderWorker(CallsRecorder* recorder)
    : QObject(nullptr), recorder_(recorder)
{
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(ffmpegLog);
}

// Completes a recording that is still open. After an earlier stop() this returns at once.
CallsRecorderWorker::~CallsRecorderWorker()
{
    stop();
}

// Picks the file name and the tail size by record mode, opens the container and starts the thread.
// The file itself is not created here but with the first bytes flushed from memory. A call while a
// recording is open changes nothing and returns true, even for another path.
bool CallsRecorderWorker::init(const QString& locationPath)
{
    if (!closed_.load())
        return true;
    if (locationPath.isEmpty() || !QDir().mkpath(locationPath)) {
        logLine(AppLog::Error, LogNormal, "failed to init location path =", locationPath);
        return false;
    }
    // The kind text of the file name and the memory tail of each mode.
    struct ModeFile {
        const char* kind;
        qint32 tailCapacity;
    };
    static constexpr ModeFile modes[] = {{"Audio only", 131072},
                                         {"Video local", 1048576},
                                         {"Video remote", 1048576},
                                         {"Video local+remote", 2097152}};
    // The mode is the index into the table above, so its range is checked before use.
    const qint32 mode = recorder_->mode();
    if (mode < 0 || mode >= CallsRecorder::kCount) {
        logLine(AppLog::Error, LogNormal, "incorrect recorder mode");
        return false;
    }
    const QString kind = QString::fromUtf8(modes[mode].kind);
    tailCapacity_ = modes[mode].tailCapacity;
    filePath_ = locationPath;
    if (!filePath_.endsWith(QLatin1Char('/')))
        filePath_ += QLatin1Char('/');
    const QString name =
        QStringLiteral("Call Record %0 (%1)")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh.mm.ss")),
                 kind);
    // A recording started in the same second as an earlier one of its kind
    // gets a number rather than that one's file.
    QString candidate = filePath_ + name + QStringLiteral(".mkv");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = filePath_ + name + QStringLiteral(" (%1).mkv").arg(n);
    filePath_ = candidate;
    // Each recording starts as WebM, and the first H.264 frame switches it through reopenAs().
    // closed_ is cleared only after this succeeded, so a failed init() can be tried again.
    if (!openContainer("webm"))
        return false;
    closed_.store(false);
    // Once moved, queued calls to this object run on thread_. The move has to happen here, as an
    // object can only be pushed from the thread it lives in.
    if (!thread_) {
        thread_ = new QThread();
        moveToThread(thread_);
        thread_->start(QThread::InheritPriority);
    }
    return true;
}

// Sets up the custom I/O and an empty format context for the named format. The buffer and I/O
// context are kept if they exist, so reopenAs() can call this again and change only the format
// context.
bool CallsRecorderWorker::openContainer(const char* formatName)
{
    if (!ioBuffer_) {
        ioBuffer_ = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        if (!ioBuffer_) {
            logPlain("calls recorder: av_malloc failed");
            return false;
        }
    }
    if (!ioContext_) {
        // The 1 opens the context for writing, and `this` comes back as the opaque argument of the
        // three callbacks.
        ioContext_ =
            avio_alloc_context(ioBuffer_, kIoBufferSize, 1, this, readPacket, writePacket, seek);
        if (!ioContext_) {
            logPlain("calls recorder: avio_alloc_context failed");
            return false;
        }
    }
    const AVOutputFormat* format = av_guess_format(formatName, nullptr, nullptr);
    if (!format) {
        logLine(AppLog::Error, LogNormal, "unable to find '", formatName, "' format");
        return false;
    }
    const int res = avformat_alloc_output_context2(&formatContext_, format, nullptr, nullptr);
    if (res < 0 || !formatContext_) {
        mmedia::logFFmpegError(res, "calls recorder: avformat_alloc_output_context2 failed");
        return false;
    }
    formatContext_->pb = ioContext_;
    // Tells FFmpeg that pb belongs to the caller: freeing the format context leaves ioContext_
    // alive, and stop() frees it.
    formatContext_->flags |= AVFMT_FLAG_CUSTOM_IO;
    containerOpen_ = true;
    return true;
}

// Frees the codec contexts and only forgets the streams, which belong to the format context and go
// with it. Callers hold muxMutex_, so that writeSharedAudioPacket() never sees a stream pointer
// that is about to die.
void CallsRecorderWorker::freeStreams()
{
    avcodec_free_context(&audioEncoder_);
    audioStream_ = nullptr;
    audioCodec_ = nullptr;
    for (auto& [track, vs] : videoStreams_)
        avcodec_free_context(&vs.codecContext);
    videoStreams_.clear();
}

// Replaces the format context by one of another format and makes the same streams in it again. It
// is for use before the header is written, while no bytes of the old container exist. After false
// the worker may lack streams; the caller marks the recording failed.
bool CallsRecorderWorker::reopenAs(const char* formatName)
{
    // Streams belong to the format context: make them again in the new one.
    std::map<qint64, VideoStream> previous;
    for (const auto& [track, vs] : videoStreams_)
        previous.emplace(track, VideoStream{.setupCodec = vs.setupCodec});
    // The sizes are taken from the codec contexts, so they have to be read before freeStreams()
    // frees those.
    std::map<qint64, std::pair<qint32, qint32>> sizes;
    for (const auto& [track, vs] : videoStreams_)
        sizes[track] = {vs.codecContext ? vs.codecContext->width : 0,
                        vs.codecContext ? vs.codecContext->height : 0};
    {
        QMutexLocker lock(&muxMutex_);
        freeStreams();
        avformat_free_context(formatContext_);
        formatContext_ = nullptr;
        containerOpen_ = false;
    }
    if (!openContainer(formatName))
        return false;
    // Audio goes in first, as in processRecord(), which keeps it the stream with index 0 in both
    // formats.
    if (!addAudioStream(2, 48000, 2))
        return false;
    for (const auto& [track, vs] : previous) {
        if (!addVideoStream(vs.setupCodec, sizes[track].first, sizes[track].second, track))
            return false;
    }
    return true;
}

// Puts the H.264 parameter sets of a key frame into the stream's extradata, from which the muxer
// builds the codec data of its header. It therefore has to run before writeHeader(). A frame
// without such sets is no failure and leaves the stream untouched.
bool CallsRecorderWorker::setParameterSets(qint64 track, const voxalin::EncodedVideoFrame& frame)
{
    auto it = videoStreams_.find(track);
    const QByteArray sets = h264ParameterSets(frame.data, frame.size);
    if (it == videoStreams_.end() || sets.isEmpty())
        return true;
    AVCodecParameters* parameters = it->second.stream->codecpar;
    av_freep(&parameters->extradata);
    // FFmpeg requires zeroed padding behind extradata, as its bit readers may run past the end;
    // extradata_size does not count it.
    parameters->extradata =
        static_cast<uint8_t*>(av_mallocz(size_t(sets.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata) {
        parameters->extradata_size = 0;
        return false;
    }
    std::memcpy(parameters->extradata, sets.constData(), size_t(sets.size()));
    parameters->extradata_size = int(sets.size());
    return true;
}

// Takes over the frame and frees it on success and on failure, so callers must not touch it
// afterwards. The frames sent here borrow their sample memory without a reference count; the
// encoder copies such data, so the memory may be reused once this returns. A refused frame ends
// the recording.
bool CallsRecorderWorker::sendFrame(AVCodecContext* context, AVFrame* frame, const char* failure)
{
    const int res = avcodec_send_frame(context, frame);
    av_frame_free(&frame);
    if (res < 0) {
        mmedia::logFFmpegError(res, failure);
        fail();
        return false;
    }
    return true;
}

// Writes the packets an encoder still holds back. The null frame puts it into flushing, after
// which it takes no more frames, so callers free or replace the context next. Only setupCodec 0
// has a real encoder; the other tracks carry frames that arrive encoded. Called with muxMutex_
// held.
void CallsRecorderWorker::drainEncoder(VideoStream& vs)
{
    if (vs.setupCodec != 0 || !vs.codecContext || failed_.load() ||
        avcodec_send_frame(vs.codecContext, nullptr) < 0)
        return;
    AVPacket* packet = av_packet_alloc();
    while (packet && avcodec_receive_packet(vs.codecContext, packet) >= 0) {
        packet->stream_index = vs.stream->index;
        av_packet_rescale_ts(packet, vs.codecContext->time_base, vs.stream->time_base);
        const int res = av_interleaved_write_frame(formatContext_, packet);
        if (res < 0)
            mmedia::logFFmpegError(res,
                                   "calls recorder: av_interleaved_write_frame failed for video");
    }
    av_packet_free(&packet);
}

// Keeps the worker open but idle: processRecord() and the writers return early until stop() clears
// the flag.
void CallsRecorderWorker::fail()
{
    failed_.store(true);
}

// Ends the thread, completes the file and resets the state for another init(). The exchange lets
// one caller through; a repeated call, such as the destructor's, returns at once. With closed_
// set, processRecords() ends after the record in hand.
void CallsRecorderWorker::stop()
{
    if (closed_.exchange(true))
        return;
    if (thread_) {
        QThread* target = QThread::currentThread();
        if (target != thread_) {
            // The worker comes back to this thread before its own ends, so
            // that it can still be deleted here.
            QMetaObject::invokeMethod(
                this,
                [this, target] {
                    moveToThread(target);
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
            // The steps below use the streams and buffers without the worker thread, so after the
            // warning the wait goes on without a limit. The failure flag makes remaining work on
            // that thread return early.
            if (!thread_->wait(5000)) {
                fail();
                logLine(AppLog::Error, LogNormal,
                        "CallsRecorderWorker::stop() worker thread did not end in 5000 ms");
                thread_->wait();
            }
        } else {
            thread_->quit();
        }
        delete thread_;
        thread_ = nullptr;
    }
    // A frame still held for the first shared packet that came after it.
    if (containerOpen_)
        writeEarlyFrames();
    earlyFrames_.clear();
    // Locked only after writeEarlyFrames(), since writing a frame takes this mutex itself.
    QMutexLocker lock(&muxMutex_);
    if (containerOpen_) {
        // Without a header nothing was muxed and no trailer may be written. Otherwise the order
        // matters: the encoders give up their last packets, the null packet empties the
        // interleaving queue, the trailer is written, and only then does the tail go to disk, as
        // the trailer adds to it and may change bytes in it.
        if (headerWritten_) {
            for (auto& [track, vs] : videoStreams_)
                drainEncoder(vs);
            av_interleaved_write_frame(formatContext_, nullptr);
            av_write_trailer(formatContext_);
            if (!tail_.isEmpty())
                writeFile(tail_.constData(), tail_.size(), true);
        }
        freeStreams();
        audioNextPts_.store(0);
        containerOpen_ = false;
    }
    if (ioContext_) {
        // The muxer may have replaced the buffer it was given.
        av_freep(&ioContext_->buffer);
        // Freeing the I/O context does not free its buffer, hence the step before. That buffer was
        // ioBuffer_ or its replacement, so the pointer is only cleared here.
        avio_context_free(&ioContext_);
        ioBuffer_ = nullptr;
    } else if (ioBuffer_) {
        av_freep(&ioBuffer_);
    }
    // This also frees the streams that freeStreams() merely forgot, and it accepts null.
    avformat_free_context(formatContext_);
    formatContext_ = nullptr;
    // Two allocations: the sample block, held by the first pointer, and the pointer array itself.
    if (sampleBuffer_) {
        av_freep(&sampleBuffer_[0]);
        av_freep(&sampleBuffer_);
    }
    sampleBufferSize_ = 0;
    sampleBufferFill_ = 0;
    _audioMixer.reset();
    tail_.clear();
    position_ = 0;
    flushed_ = 0;
    headerWritten_ = false;
    failed_.store(false);
}

// Empties the queue until takeRecord() finds nothing to take or stop() sets closed_. A record's
// data belongs to the recorder's rings and is valid only inside processRecord(); what is needed
// later has to be copied, as holdEarlyFrame() does.
void CallsRecorderWorker::processRecords()
{
    while (!closed_.load()) {
        if (!recorder_->takeRecord([this](const CallRecord& r) { processRecord(r); }))
            break;
    }
}

// Moves the audio clock over sound that is not written, so that later audio keeps its place
// against the video. In a stream time base of 1/1000, 480 samples at 48000 Hz move it by 10. A
// negative clock counts as 0.
void CallsRecorderWorker::advanceAudioPts(const voxalin::EncodedAudioData& chunk)
{
    if (!audioStream_ || chunk.sampleRate <= 0)
        return;
    const qint64 step = av_rescale_q(qint64(chunk.samplesPerChannel),
                                     AVRational{1, chunk.sampleRate}, audioStream_->time_base);
    const qint64 pts = audioNextPts_.load();
    audioNextPts_.store((pts < 0 ? 0 : pts) + step);
}

// No stream can be added after this, and the muxer may change the streams' time bases here, so
// packet times are computed only afterwards. The lock pairs with writeSharedAudioPacket(), which
// checks headerWritten_ from another recorder's worker.
bool CallsRecorderWorker::writeHeader()
{
    QMutexLocker lock(&muxMutex_);
    const int res = avformat_write_header(formatContext_, nullptr);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avformat_write_header failed");
        fail();
        return false;
    }
    headerWritten_ = true;
    return true;
}

// Before the header, records serve to find the tracks, and those that do not complete the set are
// dropped. Afterwards video goes straight to its writer and audio through the mixer. Which tracks
// count depends on the record mode; direction 0 is the local track and 1 the remote one.
void CallsRecorderWorker::processRecord(const CallRecord& record)
{
    if (failed_.load() || record.kind > CallRecord::VideoDropped || record.kind < 0)
        return;
    // Encoded frames build on earlier ones, so after a lost one the track skips frames up to the
    // next key frame. The raw writer does not look at this flag.
    if (record.kind == CallRecord::VideoDropped) {
        auto it = videoStreams_.find(record.encoded.direction);
        if (it != videoStreams_.end())
            it->second.waitingForKeyFrame = true;
        return;
    }
    const qint32 mode = recorder_->mode();
    // With external audio the sound arrives as finished packets through writeSharedAudioPacket(),
    // and this worker's mixer and encoder stay unused.
    const bool ownAudio = !recorder_->isExternalAudio();
    const bool isVideo =
        record.kind == CallRecord::RawVideoFrame || record.kind == CallRecord::EncodedVideoFrame;
    if (!headerWritten_) {
        if (!audioStream_ && !addAudioStream(2, 48000, 2))
            return;
        // Set when this very record added a track, so that it is also written below once the
        // header is out.
        bool completes = false;
        if (isVideo && mode != voxalin::AudioOnly) {
            const qint64 track = record.kind == CallRecord::RawVideoFrame
                                     ? record.video.direction
                                     : record.encoded.direction;
            const bool accepted = mode == voxalin::VideoLocalRemote ||
                                  (mode == voxalin::VideoLocal && track == 0) ||
                                  (mode == voxalin::VideoRemote && track == 1);
            if (accepted && !videoStreams_.count(track)) {
                bool added = false;
                if (record.kind == CallRecord::EncodedVideoFrame) {
                    const voxalin::EncodedVideoFrame& e = record.encoded;
                    // A decoder can start only at a key frame, so an encoded track that begins
                    // with another frame fails the recording.
                    if (!e.keyFrame) {
                        fail();
                        return;
                    }
                    added = addVideoStream(e.codec, qint32(e.width), qint32(e.height), track);
                    // H.264 is not allowed in WebM: such a recording goes
                    // into a Matroska file of the same name.
                    if (added && e.codec == 3)
                        added = reopenAs("matroska") && setParameterSets(track, e);
                } else {
                    // Codec 0 stands for raw frames, which are encoded to VP8 here.
                    added = addVideoStream(0, record.video.width, record.video.height, track);
                }
                if (!added) {
                    fail();
                    return;
                }
                completes = true;
            }
        }
        if (failed_.load())
            return;
        // The header fixes the list of streams, so it waits for the tracks the mode needs. Audio
        // only is ready at once; local with remote needs both, and until the second one shows up
        // nothing is written.
        bool ready = false;
        switch (mode) {
            case voxalin::AudioOnly:
                ready = true;
                break;
            case voxalin::VideoLocal:
                ready = videoStreams_.count(0) > 0;
                break;
            case voxalin::VideoRemote:
                ready = videoStreams_.count(1) > 0;
                break;
            default:
                ready = videoStreams_.count(0) > 0 && videoStreams_.count(1) > 0;
                break;
        }
        if (!ready)
            return;
        if (!writeHeader())
            return;
        if (mode != voxalin::AudioOnly && !completes)
            return;
    }
    switch (record.kind) {
        case CallRecord::RawVideoFrame:
            writeVideoFrame(record.video);
            break;
        case CallRecord::EncodedVideoFrame:
            writeVideoFrame(record.encoded);
            break;
        case CallRecord::AudioDropped:
            if (ownAudio)
                advanceAudioPts(record.audio);
            break;
        case CallRecord::AudioChunk:
            if (ownAudio && !_audioMixer.addAudioFrame(record.audio))
                logLine(AppLog::Error, LogNormal,
                        "CallsRecorderWorker::processRecord() call "
                        "_audioMixer->addAudioFrame() "
                        "failed");
            break;
        default:
            break;
    }
    if (!ownAudio)
        return;
    // One record may complete several mixed chunks or none, so the mixer is asked until it has
    // nothing ready. This runs after video records as well.
    for (;;) {
        voxalin::EncodedAudioData mixed;
        const CallsAudioMixer::MixResult result = _audioMixer.mixAudioFrames(mixed);
        if (result == CallsAudioMixer::NotReady)
            break;
        if (result == CallsAudioMixer::Failed) {
            fail();
            break;
        }
        if (result == CallsAudioMixer::Discarded) {
            advanceAudioPts(record.audio);
            continue;
        }
        if (isWellFormed(mixed))
            writeAudioData(mixed);
        else
            logLine(AppLog::Error, LogNormal,
                    "CallsRecorderWorker::processRecord() audioDataMix is not valid");
        if (failed_.load())
            break;
    }
}

// Adds the Opus stream and opens its encoder; it has to run before the header. The members are set
// only after each step succeeded. On failure the encoder is freed here, while the stream stays
// with the format context and is freed with it.
bool CallsRecorderWorker::addAudioStream(qint32 bytesPerSample, qint32 sampleRate, qint64 channels)
{
    if (!formatContext_ || failed_.load())
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_OPUS);
    if (!codec) {
        logLine(AppLog::Error, LogNormal, "unable to find Opus audio codec");
        fail();
        return false;
    }
    AVStream* stream = avformat_new_stream(formatContext_, codec);
    if (!stream) {
        logPlain("calls recorder: avformat_new_stream failed for audio");
        fail();
        return false;
    }
    stream->id = int(formatContext_->nb_streams) - 1;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        logPlain("calls recorder: avcodec_alloc_context3 failed");
        fail();
        return false;
    }
    context->bit_rate = 64000;
    context->sample_rate = sampleRate;
    // One tick per sample, so frame times for the encoder count samples.
    context->time_base = AVRational{1, sampleRate};
    if (bytesPerSample == 1) {
        context->sample_fmt = AV_SAMPLE_FMT_U8;
    } else if (bytesPerSample == 2) {
        context->sample_fmt = AV_SAMPLE_FMT_S16;
    } else {
        logLine(AppLog::Error, LogNormal,
                "unsupported audio bits per pample =", bytesPerSample * 8);
        avcodec_free_context(&context);
        fail();
        return false;
    }
    if (channels == 2) {
        av_channel_layout_from_mask(&context->ch_layout, AV_CH_LAYOUT_STEREO);
    } else if (channels == 1) {
        av_channel_layout_from_mask(&context->ch_layout, AV_CH_LAYOUT_MONO);
    } else {
        logLine(AppLog::Error, LogNormal, "unsupported audio channels count =", channels);
        avcodec_free_context(&context);
        fail();
        return false;
    }
    // Matroska and WebM keep codec setup data in the file header, so the encoder is asked to put
    // it into extradata rather than into the packets.
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int res = avcodec_open2(context, codec, nullptr);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avcodec_open2 failed");
        avcodec_free_context(&context);
        fail();
        return false;
    }
    // Has to follow avcodec_open2(), because the encoder fills its extradata while opening.
    res = avcodec_parameters_from_context(stream->codecpar, context);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avcodec_parameters_from_context failed");
        avcodec_free_context(&context);
        fail();
        return false;
    }
    // Another recorder's worker may look at audioStream_ in writeSharedAudioPacket(), so the
    // pointers change under the lock.
    QMutexLocker lock(&muxMutex_);
    audioCodec_ = codec;
    audioEncoder_ = context;
    audioStream_ = stream;
    return true;
}

// Adds one video track. Codec 0 opens a VP8 encoder for raw frames; 1, 2 and 3 stand for VP8, VP9
// and H.264 frames that arrive encoded. For those a decoder context is opened just to get stream
// parameters from it, and nothing is decoded. Errors mark the recording failed.
bool CallsRecorderWorker::addVideoStream(qint32 codecId, qint32 width, qint32 height, qint64 track)
{
    if (!formatContext_ || failed_.load())
        return false;
    const AVCodec* codec = nullptr;
    switch (codecId) {
        case 0:
            codec = avcodec_find_encoder(AV_CODEC_ID_VP8);
            break;
        case 1:
            codec = avcodec_find_decoder(AV_CODEC_ID_VP8);
            break;
        case 2:
            codec = avcodec_find_decoder(AV_CODEC_ID_VP9);
            break;
        case 3:
            codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            break;
        default:
            logLine(AppLog::Error, LogNormal, "invalid video codec");
            break;
    }
    if (!codec) {
        logLine(AppLog::Error, LogNormal, "unable to find codec (", codecId, ")");
        fail();
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        logPlain("calls recorder: avcodec_alloc_context3 failed");
        fail();
        return false;
    }
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context->width = width;
    context->height = height;
    // Starting values only, computed as for full weight: rebuildEncoder() sets rate and key frame
    // distance once the frame rate is known. 640x480 starts at about 937 kbps.
    if (codecId == 0) {
        context->time_base = kMsBase;
        context->gop_size = 60;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->bit_rate = videoBitRate(width, height, 1.f, 1);
    }
    int res = avcodec_open2(context, codec, nullptr);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avcodec_open2 failed");
        avcodec_free_context(&context);
        fail();
        return false;
    }
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters) {
        logPlain("calls recorder: avcodec_parameters_alloc failed");
        avcodec_free_context(&context);
        fail();
        return false;
    }
    res = avcodec_parameters_from_context(parameters, context);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avcodec_parameters_from_context failed");
        avcodec_parameters_free(&parameters);
        avcodec_free_context(&context);
        fail();
        return false;
    }
    parameters->width = width;
    parameters->height = height;
    // Made after the codec context and parameters, so that a failure before this point leaves no
    // half-made stream in the container.
    AVStream* stream = avformat_new_stream(formatContext_, nullptr);
    if (!stream) {
        logPlain("calls recorder: avformat_new_stream failed for video");
        avcodec_parameters_free(&parameters);
        avcodec_free_context(&context);
        fail();
        return false;
    }
    stream->id = int(formatContext_->nb_streams) - 1;
    avcodec_parameters_copy(stream->codecpar, parameters);
    avcodec_parameters_free(&parameters);
    {
        QMutexLocker lock(&muxMutex_);
        // An entry already there for the track gives up its codec context first, or the context
        // would be lost with the overwritten pointer.
        auto it = videoStreams_.find(track);
        if (it != videoStreams_.end())
            avcodec_free_context(&it->second.codecContext);
        VideoStream vs;
        vs.stream = stream;
        vs.codec = codec;
        vs.codecContext = context;
        vs.setupCodec = codecId;
        videoStreams_[track] = vs;
    }
    logLine(AppLog::Info, LogExtended,
            "CallsRecorderWorker::addVideoStream() added video stream [ codec =",
            QString::fromUtf8(codec->name), ", width =", width, ", height =", height, "]");
    return true;
}

// An open encoder keeps its size and rate, so a change needs a new one for the same stream. The
// old one is drained before the new one gets a frame, which keeps packet times in order. For
// 1280x720 the bit rate is 2000 kbps at 30 frames per second and 1000 kbps at 15.
bool CallsRecorderWorker::rebuildEncoder(VideoStream& vs, qint32 width, qint32 height, qint32 rate,
                                         qint64 track)
{
    const AVCodec* codec = vs.codec;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        logPlain("calls recorder: avcodec_alloc_context3 failed");
        fail();
        return false;
    }
    context->time_base = kMsBase;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A key frame at least every two seconds: 25 frames per second give 50.
    context->gop_size = int(std::lround(double(rate) * 2000.0 / 1000.0));
    context->bit_rate = videoBitRate(width, height, rateFactor(rate), rate);
    context->width = width;
    context->height = height;
    vs.stream->codecpar->width = width;
    vs.stream->codecpar->height = height;
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("new video params: %0x%1, %2 FPS, bitrate=%3 kbps, trackType = %4")
                .arg(width)
                .arg(height)
                .arg(rate)
                .arg(context->bit_rate / 1000)
                .arg(track));
    // The result is checked only after the swap below. That way vs owns the new context even if
    // opening failed, and freeStreams() frees it later.
    const int res = avcodec_open2(context, codec, nullptr);
    {
        QMutexLocker lock(&muxMutex_);
        drainEncoder(vs);
    }
    avcodec_free_context(&vs.codecContext);
    vs.codecContext = context;
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: avcodec_open2 failed");
        fail();
        return false;
    }
    return true;
}

// Encodes one raw frame and writes the packets the encoder gives back. With shared audio, frames
// wait until the first audio packet has come, as its time decides where the video starts. False
// means that the frame was held, skipped or failed.
bool CallsRecorderWorker::writeVideoFrame(const voxalin::VideoFrameData& v)
{
    if (!headerWritten_ || failed_.load())
        return false;
    const bool shared = recorder_->isExternalAudio();
    auto it = videoStreams_.find(v.direction);
    if (it == videoStreams_.end())
        return false;
    if (shared) {
        // -1 says that no shared audio packet has arrived yet.
        if (audioNextPts_.load() == -1) {
            holdEarlyFrame(v);
            return false;
        }
        auto early = earlyFrames_.find(v.direction);
        if (early != earlyFrames_.end()) {
            // The held frame is older and goes first. It leaves the map before the nested call,
            // which looks in the same map and would otherwise write it again without end. Moving
            // the entry keeps its byte buffer in place, so frame.data stays valid.
            const EarlyFrame held = std::move(early->second);
            earlyFrames_.erase(early);
            writeVideoFrame(held.frame);
        }
    }
    VideoStream& vs = it->second;
    // Time 0 means that the source started its clock again. The offset carries the track on: after
    // a last time of 5000 it becomes 5001, and a frame at 40 is then placed at 5041.
    if (v.renderTimeMs == 0) {
        logLine(AppLog::Info, LogExtended,
                "CallsRecorderWorker::writeVideoFrame() new video encoding start "
                "detected");
        if (vs.lastTimeMs > 0)
            vs.timeOffset = vs.lastTimeMs + 1;
    }
    const qint64 t = vs.timeOffset + v.renderTimeMs;
    // Times must not run backwards within a track, so such a frame is dropped.
    if (t < vs.lastTimeMs) {
        logLine(AppLog::Error, LogNormal, "incorrect renderTimeMs =", t, "<", vs.lastTimeMs);
        return false;
    }
    // A first frame at time 0 starts the track as well.
    const bool firstFrame = !vs.started;
    if (firstFrame) {
        vs.firstTimeMs = t;
        vs.started = true;
    }
    // Counts frames per whole second. When t enters a later second, say from 1980 to 2010, the
    // count of the finished one becomes the rate and counting restarts at 1 for this frame; until
    // then the last rate stays.
    qint32 rate = vs.fps;
    if (t / 1000 > vs.lastTimeMs / 1000) {
        rate = vs.framesThisSecond;
        vs.framesThisSecond = 1;
    } else {
        ++vs.framesThisSecond;
    }
    // A new size or a jump of about 3 frames per second needs a new encoder. From 30 to 29 the old
    // one stays, from 30 to 25 it is rebuilt. Smaller changes are left alone, as a rebuild drains
    // the encoder and starts over.
    if (v.width != vs.codecContext->width || v.height != vs.codecContext->height ||
        std::abs(float(rate) / 30.f - float(vs.fps) / 30.f) >= 0.1f) {
        if (!rebuildEncoder(vs, v.width, v.height, rate, v.direction))
            return false;
    }
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        logPlain("calls recorder: av_frame_alloc failed");
        return false;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = v.width;
    frame->height = v.height;
    // The planes lie one after another: Y, then U, then V, with chroma rows rounded up, so a
    // height of 5 has 3. The frame only borrows the caller's memory and never writes to it, which
    // the cast has to allow for.
    auto* base = const_cast<uint8_t*>(v.data);
    frame->data[0] = base;
    frame->data[1] = base + qint64(v.strideY) * v.height;
    frame->data[2] = frame->data[1] + qint64(v.strideU) * ((v.height + 1) / 2);
    frame->linesize[0] = v.strideY;
    frame->linesize[1] = v.strideU;
    frame->linesize[2] = v.strideV;
    // Ties the track to the audio already in the file. If audio stands at 1200 ms when a first
    // frame with time 700 arrives, that frame gets 1200 and one at 740 gets 1240.
    if (shared && firstFrame && audioStream_) {
        vs.audioOffset = av_rescale_q(audioNextPts_.load(), audioStream_->time_base, kMsBase);
        logLine(AppLog::Info, LogExtended,
                "CallsRecorderWorker::writeVideoFrame() render time offset =", vs.timeOffset, "ms");
    }
    frame->pts = t - vs.firstTimeMs + vs.audioOffset;
    const bool newSize = v.width != vs.lastWidth || v.height != vs.lastHeight;
    if (newSize) {
        {
            // Pushes queued packets of the old size to the file before those of the new size come.
            QMutexLocker lock(&muxMutex_);
            av_interleaved_write_frame(formatContext_, nullptr);
        }
        // Asks the encoder for a key frame, so that decoding in the new size depends on no earlier
        // picture.
        frame->key_frame = 1;
        frame->pict_type = AV_PICTURE_TYPE_I;
    }
    if (!sendFrame(vs.codecContext, frame, "calls recorder: avcodec_send_frame failed for video"))
        return false;
    int res = 0;
    AVPacket* packet = av_packet_alloc();
    // An encoder may hold a frame back or return several packets at once; EAGAIN means it wants
    // another frame.
    for (;;) {
        res = avcodec_receive_packet(vs.codecContext, packet);
        if (res == AVERROR(EAGAIN) || res == AVERROR_EOF)
            break;
        if (res < 0) {
            mmedia::logFFmpegError(res, "calls recorder: avcodec_receive_packet failed for video");
            fail();
            av_packet_free(&packet);
            return false;
        }
        packet->stream_index = vs.stream->index;
        av_packet_rescale_ts(packet, vs.codecContext->time_base, vs.stream->time_base);
        // The first packet after a size change carries the new size. Storing it in vs stops later
        // packets from repeating it; after a failure the next packet tries again.
        if (v.width != vs.lastWidth || v.height != vs.lastHeight) {
            if (addDimensionsChange(packet, v.width, v.height)) {
                vs.lastWidth = v.width;
                vs.lastHeight = v.height;
            } else {
                logLine(AppLog::Error, LogNormal, "setting new video resolution failed");
            }
        }
        // Taken for each packet, because shared audio can reach the same muxer from another
        // recorder's worker. The write takes over the packet's data and leaves it blank for the
        // next round.
        QMutexLocker lock(&muxMutex_);
        res = av_interleaved_write_frame(formatContext_, packet);
        if (res < 0)
            mmedia::logFFmpegError(res,
                                   "calls recorder: av_interleaved_write_frame failed for video");
    }
    av_packet_free(&packet);
    // Stored only after success, so a frame that failed does not move the track's time or rate.
    vs.lastTimeMs = t;
    vs.fps = rate;
    return true;
}

// Keeps a copy of the newest raw frame of each track while there is no shared audio; an older one
// is replaced. The copy is needed because the record's ring memory is released after
// processRecord(). Frames without data or size are ignored.
void CallsRecorderWorker::holdEarlyFrame(const voxalin::VideoFrameData& v)
{
    if (!v.data || v.width <= 0 || v.height <= 0)
        return;
    const qint64 chroma = (qint64(v.height) + 1) / 2;
    // For 640x480 with strides 640, 320 and 320 this is 307200 + 640 * 240 = 460800 bytes. A frame
    // that states a smaller size is not copied, as that would read past its end; a stated size of
    // 0 skips this check.
    const qint64 size =
        qint64(v.strideY) * v.height + (qint64(v.strideU) + qint64(v.strideV)) * chroma;
    if (size <= 0 || (v.size > 0 && quint64(size) > v.size))
        return;
    EarlyFrame& early = earlyFrames_[v.direction];
    early.bytes = QByteArray(reinterpret_cast<const char*>(v.data), size);
    early.frame = v;
    // The copied description still points into the ring, so it is turned to the bytes kept here.
    early.frame.data = reinterpret_cast<const uint8_t*>(early.bytes.constData());
}

// Gives held frames a last chance when stop() ends the recording. Without any shared audio packet
// they are dropped, since writeVideoFrame() would only hold them again.
void CallsRecorderWorker::writeEarlyFrames()
{
    std::map<qint64, EarlyFrame> early;
    // Swapped out first, because writeVideoFrame() looks in earlyFrames_ and must not find or
    // erase entries of the map being walked.
    early.swap(earlyFrames_);
    if (!headerWritten_ || audioNextPts_.load() == -1)
        return;
    for (const auto& [track, held] : early)
        writeVideoFrame(held.frame);
}

// Copies an already encoded frame into a packet without touching its content. False means it was
// skipped or not written; where the loss would break the frames after it, the track waits for a
// key frame.
bool CallsRecorderWorker::writeVideoFrame(const voxalin::EncodedVideoFrame& e)
{
    if (!headerWritten_ || failed_.load())
        return false;
    auto it = videoStreams_.find(e.direction);
    if (it == videoStreams_.end())
        return false;
    VideoStream& vs = it->second;
    if (vs.waitingForKeyFrame && !e.keyFrame)
        return false;
    // As with raw frames, time 0 is a restarted source clock, but here only a key frame counts as
    // a start.
    if (e.keyFrame && e.timeMs == 0) {
        logLine(AppLog::Info, LogExtended,
                "CallsRecorderWorker::writeVideoFrame() new video encoding start "
                "detected");
        vs.timeOffset = vs.lastTimeMs + 1;
    }
    const qint64 t = vs.timeOffset + e.timeMs;
    if (t < vs.lastTimeMs) {
        logLine(AppLog::Error, LogNormal, "incorrect renderTimeMs =", t, "<", vs.lastTimeMs);
        // The dropped frame may be a reference for the next ones, so these are skipped up to a key
        // frame.
        vs.waitingForKeyFrame = true;
        return false;
    }
    if (!vs.started) {
        vs.firstTimeMs = t;
        vs.started = true;
    }
    vs.waitingForKeyFrame = false;
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(e.size)) < 0) {
        logPlain("calls recorder: av_new_packet failed");
        av_packet_free(&packet);
        return false;
    }
    std::memcpy(packet->data, e.data, size_t(e.size));
    // Counted from the track's first frame, so it starts at 0. Equal pts and dts fit streams whose
    // frames are shown in the order in which they are decoded.
    packet->pts = packet->dts = av_rescale_q(t - vs.firstTimeMs, kMsBase, vs.stream->time_base);
    packet->stream_index = vs.stream->index;
    if (e.keyFrame)
        packet->flags |= AV_PKT_FLAG_KEY;
    const qint32 width = qint32(e.width);
    const qint32 height = qint32(e.height);
    // Only a key frame may change the size, and one without a stated size leaves the last one in
    // force.
    if (e.keyFrame && width > 0 && height > 0 &&
        (width != vs.lastWidth || height != vs.lastHeight)) {
        if (addDimensionsChange(packet, width, height)) {
            vs.lastWidth = width;
            vs.lastHeight = height;
            logLine(AppLog::Info, LogExtended,
                    QStringLiteral("new video resolution = %0x%1 (trackType = %2)")
                        .arg(width)
                        .arg(height)
                        .arg(e.direction));
        } else {
            logLine(AppLog::Error, LogNormal, "setting new video resolution failed");
        }
    }
    // While the picture is turned, each packet carries the matrix. The first frame back at 0 still
    // gets one, as lastRotation is above 0, which tells the player to undo the turn; after it none
    // are added.
    if (e.rotation > 0 || vs.lastRotation > 0) {
        if (uint8_t* matrix =
                av_packet_new_side_data(packet, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t))) {
            av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), double(e.rotation));
        }
        if (e.rotation != vs.lastRotation) {
            logLine(AppLog::Info, LogExtended,
                    QStringLiteral("new video rotation angle = %0 (trackType = %1)")
                        .arg(e.rotation)
                        .arg(e.direction));
            vs.lastRotation = e.rotation;
        }
    }
    const int res = av_interleaved_write_frame(formatContext_, packet);
    av_packet_free(&packet);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: av_interleaved_write_frame failed for video");
        vs.waitingForKeyFrame = true;
        return false;
    }
    vs.lastTimeMs = t;
    return true;
}

// Collects mixed sound until a full encoder frame is there, then encodes it and hands the packets
// to this file and the sharing recorders. If the encoder takes 960 samples, a stereo 16-bit frame
// has 3840 bytes, so two chunks of 480 samples fill it. True also means that the chunk is merely
// stored.
bool CallsRecorderWorker::writeAudioData(const voxalin::EncodedAudioData& chunk)
{
    if (!headerWritten_ || failed_.load() || !audioEncoder_)
        return false;
    const int frameSamples = audioEncoder_->frame_size;
    const int channels = int(chunk.channels);
    const int s =
        av_samples_get_buffer_size(nullptr, channels, frameSamples, audioEncoder_->sample_fmt, 1);
    // A new frame size or channel count needs a new buffer, and sound collected in the old one is
    // discarded. The pointer array is kept if there is one.
    if (s != sampleBufferSize_) {
        int res = 0;
        if (sampleBuffer_) {
            av_freep(&sampleBuffer_[0]);
            res = av_samples_alloc(sampleBuffer_, nullptr, channels, frameSamples,
                                   audioEncoder_->sample_fmt, 1);
            if (res < 0) {
                mmedia::logFFmpegError(res, "calls recorder: av_samples_alloc failed");
                fail();
                return false;
            }
        } else {
            res = av_samples_alloc_array_and_samples(&sampleBuffer_, nullptr, channels,
                                                     frameSamples, audioEncoder_->sample_fmt, 1);
            if (res < 0) {
                mmedia::logFFmpegError(res,
                                       "calls recorder: av_samples_alloc_array_and_samples failed");
                fail();
                return false;
            }
        }
        sampleBufferSize_ = s;
        sampleBufferFill_ = 0;
    }
    const qint64 bytes = qint64(chunk.size);
    // A chunk that does not fit is left out, and the rest of the frame becomes silence. With 1920
    // of 3840 bytes filled, a chunk of 2880 leads to 1920 zero bytes, and the frame goes out as
    // full.
    if (sampleBufferFill_ + bytes > sampleBufferSize_) {
        std::memset(sampleBuffer_[0] + sampleBufferFill_, 0,
                    size_t(sampleBufferSize_ - sampleBufferFill_));
        sampleBufferFill_ = sampleBufferSize_;
        logPlain("calls recorder: audio samples data overflow");
    } else {
        std::memcpy(sampleBuffer_[0] + sampleBufferFill_, chunk.data, size_t(bytes));
        sampleBufferFill_ += qint32(bytes);
    }
    if (sampleBufferFill_ < sampleBufferSize_)
        return true;
    sampleBufferFill_ = 0;
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        logPlain("calls recorder: av_frame_alloc failed");
        return false;
    }
    frame->format = audioEncoder_->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &audioEncoder_->ch_layout);
    frame->sample_rate = chunk.sampleRate;
    frame->nb_samples = frameSamples;
    // 16-bit samples of the channels are interleaved, so one plane holds them all.
    frame->data[0] = sampleBuffer_[0];
    frame->linesize[0] = sampleBufferSize_;
    qint64 pts = audioNextPts_.load();
    if (pts < 0)
        pts = 0;
    // audioNextPts_ counts in the stream's time base, the encoder in samples. In a base of 1/1000,
    // 960 samples at 48000 Hz move the clock on by 20.
    frame->pts = av_rescale_q(pts, audioStream_->time_base, audioEncoder_->time_base);
    audioNextPts_.store(
        pts + av_rescale_q(frameSamples, AVRational{1, chunk.sampleRate}, audioStream_->time_base));
    if (!sendFrame(audioEncoder_, frame, "calls recorder: avcodec_send_frame failed for audio"))
        return false;
    int res = 0;
    AVPacket* packet = av_packet_alloc();
    for (;;) {
        res = avcodec_receive_packet(audioEncoder_, packet);
        if (res == AVERROR(EAGAIN) || res == AVERROR_EOF)
            break;
        if (res < 0) {
            mmedia::logFFmpegError(res, "calls recorder: avcodec_receive_packet failed for audio");
            fail();
            break;
        }
        av_packet_rescale_ts(packet, audioEncoder_->time_base, audioStream_->time_base);
        // The receiving recorders need this base to convert the times to their own stream.
        packet->time_base = audioStream_->time_base;
        // Other files get the packet only if this one took it. instance() makes a recorder that
        // does not exist yet, and withSharedAudioWorker() skips those not recording with shared
        // audio.
        if (writeSharedAudioPacket(packet)) {
            for (int index : kSharedAudioRecorders) {
                CallsRecorder* other = CallsRecorder::instance(index);
                if (other && other != recorder_) {
                    other->withSharedAudioWorker([packet](CallsRecorderWorker* worker) {
                        return worker->writeSharedAudioPacket(packet);
                    });
                }
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return !failed_.load();
}

// Writes a copy of an encoded audio packet into this file. It is called for the worker's own
// packets and, by another recorder's worker, for shared ones, hence the lock around the checks
// too. Packets that come before this file's header are refused.
bool CallsRecorderWorker::writeSharedAudioPacket(const AVPacket* source)
{
    QMutexLocker lock(&muxMutex_);
    if (!audioStream_ || !headerWritten_ || !formatContext_)
        return false;
    // The muxer takes over the packet it is given, while the caller still needs the source for
    // other recorders.
    AVPacket* packet = av_packet_clone(source);
    if (!packet)
        return false;
    if (source->time_base.num > 0 && source->time_base.den > 0)
        av_packet_rescale_ts(packet, source->time_base, audioStream_->time_base);
    packet->stream_index = audioStream_->index;
    // With shared audio this is the clock that raw video starts from. The first packet replaces
    // the -1 and so lets held frames go. With own audio writeAudioData() keeps the clock.
    if (recorder_->isExternalAudio())
        audioNextPts_.store(packet->pts);
    const int res = av_interleaved_write_frame(formatContext_, packet);
    av_packet_free(&packet);
    if (res < 0) {
        mmedia::logFFmpegError(res, "calls recorder: av_interleaved_write_frame failed for audio");
        return false;
    }
    return true;
}

// FFmpeg needs plain functions, so this and the next two pass the call on to the worker given as
// opaque.
int CallsRecorderWorker::readPacket(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<CallsRecorderWorker*>(opaque)->readBytes(buffer, size);
}

int CallsRecorderWorker::writePacket(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<CallsRecorderWorker*>(opaque)->writeBytes(buffer, size);
}

int64_t CallsRecorderWorker::seek(void* opaque, int64_t offset, int whence)
{
    return static_cast<CallsRecorderWorker*>(opaque)->seekTo(offset, whence);
}

// Serves the muxer from memory only: r is the position inside tail_, and a position already
// flushed to disk yields 0 bytes.
int CallsRecorderWorker::readBytes(uint8_t* buffer, int size)
{
    const qint64 r = qint64(position_) - flushed_;
    if (r < 0)
        return 0;
    const qint64 count = std::min<qint64>(size, tail_.size() - r);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, tail_.constData() + r, size_t(count));
    position_ += qint32(count);
    return int(count);
}

// Takes the muxer's output at position_. Positions before flushed_ patch the file on disk, later
// ones go into tail_. With 65536 bytes flushed, position 65636 is byte 100 of the tail. Returns
// the size or an FFmpeg error.
int CallsRecorderWorker::writeBytes(const uint8_t* buffer, int size)
{
    if (size <= 0)
        return 0;
    // Positions are 32-bit: a file can not grow past 2 GiB.
    if (qint64(position_) + size > std::numeric_limits<qint32>::max()) {
        logLine(AppLog::Error, LogNormal,
                "writePacket() the recording reached the largest file size");
        fail();
        return AVERROR(EFBIG);
    }
    const qint64 r = qint64(position_) - flushed_;
    // The muxer went back to fill in a value, such as a length in the header, that has already
    // left memory.
    if (r < 0) {
        if (!writeFile(reinterpret_cast<const char*>(buffer), size, false))
            return AVERROR(EIO);
        position_ += size;
        return size;
    }
    // Grows only when the write passes the end; going back inside the tail overwrites bytes and
    // keeps what follows.
    if (tail_.size() < r + size)
        tail_.resize(r + size);
    std::memcpy(tail_.data() + r, buffer, size_t(size));
    position_ += size;
    // The result may be ignored: after a failed flush the bytes stay in the tail, and the next
    // write tries again.
    dropDataPartToFile();
    return size;
}

// Moves position_ within the bytes written so far, on disk and in memory together. The end itself
// is allowed, for appending; a place beyond it is refused, as it would leave a gap. Other
// requests, such as FFmpeg's AVSEEK_SIZE, get -1.
int64_t CallsRecorderWorker::seekTo(int64_t offset, int whence)
{
    const qint32 length = flushed_ + qint32(tail_.size());
    qint32 target = 0;
    switch (whence) {
        case SEEK_SET:
            target = qint32(offset);
            break;
        case SEEK_CUR:
            target = qint32(position_ + offset);
            break;
        case SEEK_END:
            target = qint32(length + offset);
            break;
        default:
            logLine(AppLog::Error, LogNormal, "seek() out of range with pos =", -1);
            return -1;
    }
    if (target < 0 || target > length) {
        logLine(AppLog::Error, LogNormal, "seek() out of range with pos =", target);
        return -1;
    }
    position_ = target;
    return target;
}

void CallsRecorderWorker::makeFileFolder() const
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
}

// Moves the older half of a full tail to disk. The newer half stays in memory, where the muxer can
// still go back cheaply. In audio-only mode a tail of 131072 bytes gives up 65536, and flushed_
// grows by the same amount. False means that nothing moved.
bool CallsRecorderWorker::dropDataPartToFile()
{
    const qint32 half = tailCapacity_ / 2;
    // The position has to be past the half that leaves, so that the place being written stays in
    // memory.
    if (tail_.size() < tailCapacity_ || position_ - flushed_ < half)
        return false;
    // The file starts here: its folder may have gone meanwhile.
    if (flushed_ == 0)
        makeFileFolder();
    QFile file(filePath_);
    // The first flush starts an empty file; later ones append, which relies on the file ending
    // exactly at flushed_.
    const QIODevice::OpenMode openMode = flushed_ == 0
                                             ? (QIODevice::ReadWrite | QIODevice::Truncate)
                                             : (QIODevice::ReadWrite | QIODevice::Append);
    if (!file.open(openMode)) {
        logFileError("dropDataPartToFile() failed to open file", filePath_);
        return false;
    }
    qint64 written = 0;
    while (written < half) {
        const qint64 n = file.write(tail_.constData() + written, half - written);
        if (n <= 0) {
            logFileError("dropDataPartToFile() failed writing to", filePath_);
            // The next try writes the whole half again after what is on disk.
            file.resize(flushed_);
            return false;
        }
        written += n;
    }
    // Both change together and only after the whole half is written, so flushed_ plus an index
    // into tail_ remains the place in the file.
    tail_.remove(0, half);
    flushed_ += half;
    return true;
}

// Has two uses: appending the last tail when stop() ends the recording, and overwriting flushed
// bytes at position_ for writeBytes(), which moves position_ only afterwards.
bool CallsRecorderWorker::writeFile(const char* bytes, qint64 size, bool append)
{
    // A patch must lie wholly in the flushed part. With 65536 bytes flushed, 10 bytes at 65530
    // would reach into data that is still in memory, so they are refused.
    if (!append && position_ < flushed_ && qint64(position_) + size > flushed_) {
        logFileError("writeFile() incorrect write position for", filePath_);
        return false;
    }
    // A recording that never filled its tail has no file yet, so its folder is made here.
    if (append && flushed_ == 0)
        makeFileFolder();
    QFile file(filePath_);
    // Opening with ReadWrite would create a missing file, and a patch alone in a new file would be
    // no recording.
    if (!append && !file.exists()) {
        logFileError("writeFile() failed to open file", filePath_);
        return false;
    }
    if (!file.open(append ? (QIODevice::ReadWrite | QIODevice::Append) : QIODevice::ReadWrite)) {
        logFileError("writeFile() failed to open file", filePath_);
        return false;
    }
    if (!append && !file.seek(position_)) {
        logFileError("writeFile() failed seek in", filePath_);
        return false;
    }
    qint64 written = 0;
    // A write may take fewer bytes than asked for, so it goes on from where the last one ended.
    while (written < size) {
        const qint64 n = file.write(bytes + written, size - written);
        if (n <= 0) {
            logFileError("writeFile() failed writing to", filePath_);
            return false;
        }
        written += n;
    }
    return true;
}

}  // namespace crv::calls
