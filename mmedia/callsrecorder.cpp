#include "mmedia/callsrecorder.h"

#include "app/core/applog.h"
#include "mmedia/callsrecorderworker.h"

#include <QMutexLocker>

#include <array>
#include <utility>

namespace crv::calls {

namespace {

constexpr const char* kCategory = "calls:recoder";

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

struct RecorderTable {
    QMutex mutex;
    std::array<CallsRecorder*, CallsRecorder::kCount> recorders{};
};

RecorderTable& table()
{
    static RecorderTable t;
    return t;
}

bool isValid(const voxalin::VideoFrameData& v)
{
    if (!v.data || v.width <= 0 || v.height <= 0 || v.strideY <= 0 || v.strideU <= 0 ||
        v.strideV <= 0 || v.renderTimeMs < 0)
        return false;
    const quint64 w = quint64(v.width);
    const quint64 h = quint64(v.height);
    return v.size >= w * h + 2 * (((w + 1) / 2) * ((h + 1) / 2));
}

bool isValid(const voxalin::EncodedVideoFrame& e)
{
    if (e.codec <= 0 || !e.data || e.size == 0 || e.timeMs < 0)
        return false;
    return !(e.keyFrame && (e.width < 1 || e.height < 1));
}

bool isValid(const voxalin::EncodedAudioData& a)
{
    return a.data && a.size != 0 && a.samplesPerChannel != 0 && a.bytesPerSample == 2 &&
           a.channels != 0 && a.sampleRate >= 16000 && a.sampleRate <= 48000;
}

}  // namespace

CallsRecorder* CallsRecorder::instance(qint32 index)
{
    if (index < 0 || index >= kCount)
        return nullptr;
    RecorderTable& t = table();
    QMutexLocker lock(&t.mutex);
    CallsRecorder*& recorder = t.recorders[size_t(index)];
    if (!recorder)
        recorder = new CallsRecorder(index);
    return recorder;
}

CallsRecorder* CallsRecorder::existing(qint32 index)
{
    if (index < 0 || index >= kCount)
        return nullptr;
    RecorderTable& t = table();
    QMutexLocker lock(&t.mutex);
    return t.recorders[size_t(index)];
}

void CallsRecorder::deleteInstance(qint32 index)
{
    if (index < 0 || index >= kCount)
        return;
    RecorderTable& t = table();
    CallsRecorder* recorder = nullptr;
    {
        QMutexLocker lock(&t.mutex);
        recorder = std::exchange(t.recorders[size_t(index)], nullptr);
    }
    delete recorder;
}

void CallsRecorder::notifyCallState(qint32 state)
{
    RecorderTable& t = table();
    std::array<CallsRecorder*, kCount> recorders;
    {
        QMutexLocker lock(&t.mutex);
        recorders = t.recorders;
    }
    for (CallsRecorder* recorder : recorders) {
        if (recorder)
            recorder->callStateChanged(state);
    }
}

CallsRecorder::CallsRecorder(qint32 mode) : QObject(nullptr), mode_(mode) {}

CallsRecorder::~CallsRecorder()
{
    release(true);
    delete worker_;
}

RtcProxy* CallsRecorder::proxy() const
{
    QMutexLocker lock(&recordsMutex_);
    return proxy_;
}

CallsRecorderWorker* CallsRecorder::worker() const
{
    QMutexLocker lock(&recordsMutex_);
    return worker_;
}

QString CallsRecorder::locationPath() const
{
    QMutexLocker lock(&recordsMutex_);
    return locationPath_;
}

qsizetype CallsRecorder::pendingRecords() const
{
    QMutexLocker lock(&recordsMutex_);
    return records_.size();
}

bool CallsRecorder::init(const QString& locationPath, RtcProxy* proxy, bool externalAudio)
{
    if (locationPath.isEmpty()) {
        logLine(AppLog::Error, LogExtended, "init() locationPath is empty");
        return false;
    }
    if (mode_ >= kCount) {
        logLine(AppLog::Error, LogExtended, "init() incorrect mode =", mode_);
        return false;
    }
    if (mode_ == voxalin::AudioOnly && externalAudio) {
        logLine(AppLog::Error, LogExtended,
                "init() external audio encoding mode is incompatible with audio "
                "only mode");
        return false;
    }
    if (initialised_.load()) {
        logLine(AppLog::Error, LogExtended, "init() already initialized");
        return false;
    }
    CallsRecorderWorker* worker = nullptr;
    {
        QMutexLocker lock(&recordsMutex_);
        proxy_ = proxy;
        externalAudio_.store(externalAudio);
        if (!worker_) {
            worker_ = new CallsRecorderWorker(this);
            connect(this, &CallsRecorder::recordAdded, worker_,
                    &CallsRecorderWorker::processRecords, Qt::QueuedConnection);
        }
        worker = worker_;
    }
    if (!worker->init(locationPath))
        return false;
    {
        QMutexLocker lock(&recordsMutex_);
        locationPath_ = locationPath;
        initialised_.store(true);
    }
    logLine(AppLog::Info, LogExtended, "inititalized");
    return true;
}

void CallsRecorder::reset()
{
    release(false);
}

void CallsRecorder::release(bool deleteWorkerNow)
{
    if (!initialised_.load())
        return;
    CallsRecorderWorker* worker = this->worker();
    if (worker)
        worker->stop();
    {
        QMutexLocker records(&recordsMutex_);
        QMutexLocker buffers(&buffersMutex_);
        videoBuffersQueue_.reset();
        audioBuffersQueue_.reset();
        records_.clear();
        proxy_ = nullptr;
        worker_ = nullptr;
        initialised_.store(false);
        logLine(AppLog::Info, LogExtended, "reset");
    }
    if (worker && deleteWorkerNow)
        delete worker;
    else if (worker)
        worker->deleteLater();
}

bool CallsRecorder::recordVideoFrame(const voxalin::VideoFrameData& frame)
{
    CallRecord record;
    record.kind = CallRecord::RawVideoFrame;
    record.video = frame;
    return enqueueVideoRecord(record, frame.data, frame.size, true);
}

bool CallsRecorder::recordVideoFrame(const voxalin::EncodedVideoFrame& frame)
{
    if (externalAudio_.load()) {
        logLine(AppLog::Error, LogNormal,
                "CallsRecorder::recordVideoFrame() failed since external audio "
                "encoding mode is "
                "incompatible with encoded video recording (only raw video)");
        return false;
    }
    CallRecord record;
    record.kind = CallRecord::EncodedVideoFrame;
    record.encoded = frame;
    return enqueueVideoRecord(record, frame.data, frame.size, false);
}

bool CallsRecorder::enqueueVideoRecord(CallRecord record, const void* bytes, quint64 size, bool raw)
{
    const qint32 track = raw ? record.video.direction : record.encoded.direction;
    bool appended = false;
    {
        QMutexLocker lock(&recordsMutex_);
        if (!initialised_.load() || !worker_) {
            logLine(AppLog::Error, LogNormal, "recordVideoFrame() recorder is not initialized");
            return false;
        }
        if (worker_->isFailed())
            return false;
        if ((mode_ == voxalin::VideoLocal && track != 0) ||
            (mode_ == voxalin::VideoRemote && track != 1)) {
            logLine(AppLog::Error, LogNormal, "recordVideoFrame() incorrect record mode");
            return false;
        }
        const bool valid = raw ? isValid(record.video) : isValid(record.encoded);
        bool lost = false;
        if (!valid) {
            logLine(AppLog::Error, LogNormal,
                    "CallsRecorder::enqueueVideoRecord() invalid video frame");
            lost = true;
        } else {
            if (!videoBuffersQueue_ || (raw && size != videoBuffersQueue_->bufferSize())) {
                QMutexLocker buffers(&buffersMutex_);
                const quint32 slotBytes = raw ? quint32(size) : kEncodedSlotBytes;
                videoBuffersQueue_ = std::make_unique<BuffersQueue>();
                videoBuffersQueue_->init(kVideoSlots, slotBytes);
                records_.removeIf([](const CallRecord& r) {
                    return r.kind == CallRecord::RawVideoFrame ||
                           r.kind == CallRecord::EncodedVideoFrame;
                });
                logLine(AppLog::Info, LogExtended,
                        "CallsRecorder::enqueueVideoRecord() video buffers resized to", slotBytes,
                        "bytes");
            }
            if (BuffersQueue::Slot* slot = videoBuffersQueue_->push(bytes, size)) {
                if (raw)
                    record.video.data = slot->data.get();
                else
                    record.encoded.data = slot->data.get();
                record.serial = nextSerial_++;
                records_.append(record);
                appended = true;
            } else if (videoBuffersQueue_->isFull()) {
                logLine(AppLog::Warn, LogExtended,
                        "CallsRecorder::enqueueVideoRecord() video buffers queue is full");
                lost = true;
            } else {
                logLine(AppLog::Error, LogNormal,
                        "CallsRecorder::enqueueVideoRecord() video frame enqueue is "
                        "failed");
                lost = true;
            }
        }
        if (lost && !raw &&
            (records_.isEmpty() || records_.last().kind != CallRecord::VideoDropped)) {
            CallRecord dropped;
            dropped.kind = CallRecord::VideoDropped;
            dropped.encoded.direction = track;
            dropped.video.direction = track;
            dropped.serial = nextSerial_++;
            records_.append(dropped);
            appended = true;
        }
    }
    if (appended)
        emit recordAdded();
    return appended;
}

bool CallsRecorder::recordAudioData(const voxalin::EncodedAudioData& chunk)
{
    bool appended = false;
    bool result = false;
    {
        QMutexLocker lock(&recordsMutex_);
        if (!initialised_.load() || !worker_) {
            logLine(AppLog::Error, LogNormal, "recordAudioData() recorder is not initialized");
            return false;
        }
        if (externalAudio_.load()) {
            logLine(AppLog::Error, LogNormal,
                    "recordAudioData() failed since recorder is in external audio "
                    "encoding mode");
            return false;
        }
        if (!isValid(chunk))
            return false;
        if (!audioBuffersQueue_) {
            audioBuffersQueue_ = std::make_unique<BuffersQueue>();
            audioBuffersQueue_->init(kAudioSlots, kAudioSlotBytes);
        }
        CallRecord record;
        record.audio = chunk;
        record.serial = nextSerial_++;
        if (BuffersQueue::Slot* slot = audioBuffersQueue_->push(chunk.data, chunk.size)) {
            record.kind = CallRecord::AudioChunk;
            record.audio.data = slot->data.get();
            records_.append(record);
            appended = result = true;
        } else if (audioBuffersQueue_->isFull()) {
            logLine(AppLog::Warn, LogExtended,
                    "CallsRecorder::recordAudioData() audio buffers queue is full");
            record.kind = CallRecord::AudioDropped;
            record.audio.data = nullptr;
            records_.append(record);
            appended = result = true;
        } else {
            logLine(AppLog::Error, LogNormal,
                    "CallsRecorder::recordAudioData() audio data enqueue is failed");
        }
    }
    if (appended)
        emit recordAdded();
    return result;
}

bool CallsRecorder::takeRecord(const std::function<void(const CallRecord&)>& handler)
{
    recordsMutex_.lock();
    if (records_.isEmpty()) {
        recordsMutex_.unlock();
        return false;
    }
    if (!buffersMutex_.tryLock()) {
        recordsMutex_.unlock();
        return false;
    }
    const CallRecord record = records_.first();
    recordsMutex_.unlock();
    handler(record);
    // Both locks again, in their order, without waiting for the records
    // lock while holding the buffers lock.
    if (!recordsMutex_.tryLock()) {
        buffersMutex_.unlock();
        recordsMutex_.lock();
        buffersMutex_.lock();
    }
    // A ring replaced meanwhile took the record with it.
    if (!records_.isEmpty() && records_.first().serial == record.serial) {
        records_.removeFirst();
        if (record.kind == CallRecord::RawVideoFrame ||
            record.kind == CallRecord::EncodedVideoFrame) {
            if (videoBuffersQueue_)
                videoBuffersQueue_->pop();
            else
                logLine(AppLog::Error, LogNormal, "videoBuffersQueue is null");
        } else if (record.kind == CallRecord::AudioChunk) {
            if (audioBuffersQueue_)
                audioBuffersQueue_->pop();
            else
                logLine(AppLog::Error, LogNormal, "audioBuffersQueue is null");
        }
    }
    buffersMutex_.unlock();
    recordsMutex_.unlock();
    return true;
}

void CallsRecorder::callStateChanged(qint32 state)
{
    if (state == 9)
        reset();
}

bool CallsRecorder::withSharedAudioWorker(const std::function<bool(CallsRecorderWorker*)>& write)
{
    QMutexLocker lock(&recordsMutex_);
    if (!initialised_.load() || !externalAudio_.load() || !worker_)
        return false;
    return write(worker_);
}

}  // namespace crv::calls
