/*
 * Plays one track by polling: play() fetches the reader, queues a first chunk and starts the
 * source, then audioReadTimerShot() re-arms itself every 100 ms to report progress, refill the
 * queue, ramp the end and notice that the sound is over. Pause, seek and duck are chains:
 * fadeOut() lowers the gain through fadeTimer_, fadeOutFinished calls the step connected at that
 * moment, and actionTimer_ runs the next one after a wait. Since that signal and that timer are
 * shared, each chain disconnects the previous handlers before it connects its own. The GUI thread
 * gets the playback clock and the volume through atomics.
 */
#include "mmedia/audioplayworker.h"

#include "app/core/applog.h"
#include "mmedia/audioplaydevice.h"

#include <QThread>

#include <algorithm>
#include <thread>

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia";
// Not a hard ceiling: readChunk() goes on while the size is at or below it, so a chunk ends with
// the first read that brings it to 1048576 bytes or more.
constexpr int kMaxChunkBytes = 0xfffff;
// A tick applies the gain and then moves it on. A 64 ms ramp at volume 1.0 has steps of 0.25 and
// ends on the fifth tick, after about 80 ms.
constexpr int kFadeTickMs = 16;
constexpr int kShortRampMs = 64;
constexpr int kDuckRampMs = 32;
constexpr int kRiseRampMs = 256;
constexpr int kEndRampMs = 128;
// An absolute gain, not a share of the volume: at volume 0.1 the track is already below it, and
// the duck's ramp ends on its first tick with the gain unchanged.
constexpr float kDuckFloor = 0.15f;
constexpr float kMaxGain = 1.3f;

void logError(const char* text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, text);
}

}  // namespace

// The worker takes no QObject parent, because an object with a parent cannot be moved to another
// thread. After moveToThread() the timers may be started and stopped on the audio thread only.
AudioPlayWorker::AudioPlayWorker(QThread* thread, ReaderSource readerSource)
    : device_(AudioPlayDevice::instance()),
      thread_(thread),
      readerSource_(std::move(readerSource)),
      readTimer_(new QTimer(this)),
      fadeTimer_(new QTimer(this)),
      actionTimer_(new QTimer(this))
{
    // The timers are set up while they still belong to this thread; as
    // children they go over to the audio thread with the worker.
    readTimer_->setObjectName(QStringLiteral("readTimer"));
    fadeTimer_->setObjectName(QStringLiteral("fadeTimer"));
    actionTimer_->setObjectName(QStringLiteral("actionTimer"));
    readTimer_->setInterval(100);
    readTimer_->setSingleShot(true);
    fadeTimer_->setInterval(kFadeTickMs);
    fadeTimer_->setSingleShot(false);
    actionTimer_->setSingleShot(true);
    connect(readTimer_, &QTimer::timeout, this, &AudioPlayWorker::audioReadTimerShot);
    connect(fadeTimer_, &QTimer::timeout, this, &AudioPlayWorker::fadeTimerShot);
    moveToThread(thread_);
    connect(thread_, &QThread::finished, this, &QObject::deleteLater);
}

AudioPlayWorker::~AudioPlayWorker()
{
    readTimer_->stop();
}

bool AudioPlayWorker::deviceOpen() const
{
    return device_->isOpen();
}

// Subtracts what is still queued from the clock at the end of the queue: a clock of 12.0 s with
// 96000 samples queued at 48000 Hz gives 10.0 s. Without an open device, a reader or a valid rate
// the answer is 0.
double AudioPlayWorker::playbackClock() const
{
    MediaReader* reader = clockReader_.load(std::memory_order_acquire);
    if (!deviceOpen() || !reader)
        return 0.0;
    const qint32 rate = reader->audioSampleRate();
    if (rate <= 0)
        return 0.0;
    // Reads the clock and the device's queue as one pair.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // An odd number means readChunk() is between its two increments, and a changed one that it
        // ran meanwhile. Either way clock and queue may not belong together, which would shift the
        // result by up to a chunk, so the pair is read again.
        const quint32 before = clockSeq_.load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            const double clock = queuedClock_.load(std::memory_order_acquire);
            const qint64 queued = device_->queuedStreamSamples();
            if (clockSeq_.load(std::memory_order_acquire) == before)
                return clock - double(queued) / rate;
        }
        std::this_thread::yield();
    }
    // After 1000 attempts an unmatched pair is accepted, so that the caller is not held up without
    // end.
    return queuedClock_.load(std::memory_order_acquire) -
           double(device_->queuedStreamSamples()) / rate;
}

void AudioPlayWorker::kickReadTimer()
{
    // A posted call goes with the worker; a pending single-shot timer would
    // outlive a thread that has stopped.
    QMetaObject::invokeMethod(this, &AudioPlayWorker::audioReadTimerShot, Qt::QueuedConnection);
}

// Repeating a state emits nothing, yet 2 and 3 clear the counters of the run each time. Code that
// needs queuedEndSample_ or readerDone_ has to read them before the run is halted.
void AudioPlayWorker::setState(qint32 state)
{
    if (state != state_) {
        state_ = state;
        emit stateChanged(state);
    }
    if (state_ == 2 || state_ == 3) {
        reading_ = false;
        lastProgressMs_ = 0;
        remainingSamples_ = 0;
        startSample_ = 0;
        queuedEndSample_ = 0;
        readerDone_ = false;
        endFaded_ = false;
    }
}

// Ends a run without emitting finished(). Both timers stop first, so that no pending pause, seek
// or duck step acts on the ended run; the read timer is left alone, as its next check may pause
// the device.
void AudioPlayWorker::haltPlayback()
{
    if (state_ != 0 && state_ != 1)
        return;
    fadeTimer_->stop();
    actionTimer_->stop();
    device_->stopStream();
    setState(2);
}

// Starts from the gain the device has now, so a ramp that was cut short continues without a jump.
// No ramp starts when that gain has already reached the volume.
void AudioPlayWorker::fadeIn(tint32 durationMs)
{
    if (!deviceOpen() || durationMs <= 0)
        return;
    endFaded_ = false;
    gain_ = device_->streamGain();
    const float target = volume();
    if (gain_ >= 0.0f && gain_ < target) {
        fadeStep_ = target * kFadeTickMs / float(durationMs);
        fadeTimer_->start();
    }
}

// Starts from the volume, not from the device's present gain. At volume 0 the step is 0, and
// fadeTimerShot() then stops without emitting fadeOutFinished.
void AudioPlayWorker::fadeOut(tint32 durationMs)
{
    if (!deviceOpen() || durationMs <= 0)
        return;
    gain_ = volume();
    fadeStep_ = -volume() * kFadeTickMs / float(durationMs);
    fadeTimer_->start();
}

void AudioPlayWorker::fadeTimerShot()
{
    if (!deviceOpen() || !reader_)
        return;
    if (fadeStep_ == 0.0f) {
        fadeTimer_->stop();
        return;
    }
    // A source that is not playing ends the ramp silently: neither finished signal is emitted, so
    // a step waiting for fadeOutFinished does not run.
    if (device_->soundState(-1) != 1) {
        fadeTimer_->stop();
        fadeStep_ = 0.0f;
        return;
    }
    const float target = volume();
    // The volume is read anew on each tick, so lowering it during a ramp takes effect at once. The
    // volume is the outer limit and wins over the floor when it is the smaller one.
    device_->setStreamGain(std::min(std::max(fadeFloor_, gain_), target));
    if (fadeStep_ > 0.0f && gain_ >= target) {
        fadeTimer_->stop();
        fadeStep_ = 0.0f;
        emit fadeInFinished();
    } else if (fadeStep_ < 0.0f && gain_ <= fadeFloor_) {
        fadeTimer_->stop();
        fadeStep_ = 0.0f;
        emit fadeOutFinished();
    } else {
        gain_ += fadeStep_;
    }
}

// Gathers one chunk from the reader and queues it. The result is false only without an open device
// or a reader; true does not mean that any samples came.
bool AudioPlayWorker::readChunk()
{
    if (!deviceOpen() || !reader_)
        return false;
    QByteArray pcm;
    qint64 samples = 0;
    qint32 result = MediaReader::Ok;
    while (pcm.size() <= kMaxChunkBytes &&
           (result = reader_->readAudio(pcm, samples)) == MediaReader::Ok) {
    }
    if (result == MediaReader::EndOfStream)
        readerDone_ = true;
    if (samples > 0) {
        // The first increment makes the number odd and the second even again. The clock and the
        // queue must both change between them, or playbackClock() could pair the new clock with
        // the old queue.
        clockSeq_.fetch_add(1, std::memory_order_acq_rel);
        queuedClock_.store(reader_->audioClock(), std::memory_order_release);
        device_->queueStream(pcm.constData(), qint32(pcm.size()), reader_->audioFormat(),
                             reader_->audioSampleRate(), samples);
        clockSeq_.fetch_add(1, std::memory_order_acq_rel);
        remainingSamples_ -= samples;
        queuedEndSample_ += samples;
    } else {
        // Zero keeps audioReadTimerShot() from asking this reader again until a seek sets a new
        // remainder.
        remainingSamples_ = 0;
    }
    reading_ = false;
    return true;
}

// Loads and queues the first chunk before the source starts. With `paused` the chunk stays queued
// and no read check is scheduled. Each failure ends in state 3.
void AudioPlayWorker::play(int type, bool paused)
{
    if (state_ == 0 || state_ == 1)
        haltPlayback();
    if (type == 1 && !deviceOpen()) {
        logError("AudioPlayWorker::play() audio device is not initialized");
        setState(3);
        return;
    }
    // Nothing here clears reader_, so once a worker has obtained its reader, a further play() ends
    // in the error state.
    if (state_ == 0 || reader_) {
        logError("AudioPlayWorker::play() incorrect state");
        setState(3);
        return;
    }
    reader_ = readerSource_ ? readerSource_() : nullptr;
    if (!reader_) {
        logError("AudioPlayWorker::play() reader is not initialized");
        setState(3);
        return;
    }
    // The clock is stored before the reader is published: a GUI thread that sees the reader then
    // also sees a clock that belongs to it.
    queuedClock_.store(reader_->audioClock(), std::memory_order_release);
    clockReader_.store(reader_.get(), std::memory_order_release);
    remainingSamples_ = reader_->audioSamplesCount();
    startSample_ = 0;
    queuedEndSample_ = 0;
    readerDone_ = false;
    pendingSeekMs_ = 0;
    if (!reader_->hasAudio()) {
        logError("AudioPlayWorker::play() incorrect track type");
        setState(3);
        return;
    }
    reading_ = true;
    if (!readChunk()) {
        logError("AudioPlayWorker::play() failed to preload audio samples");
        setState(3);
        return;
    }
    if (paused) {
        setState(1);
        return;
    }
    if (!device_->playStream()) {
        logError("AudioPlayWorker::play() failed to start playing with audio device");
        setState(3);
        return;
    }
    setState(0);
    lastProgressMs_ = 0;
    QTimer::singleShot(1, this, &AudioPlayWorker::audioReadTimerShot);
    fadeIn(kShortRampMs);
}

void AudioPlayWorker::restartReadTimer()
{
    if (!readTimer_->isActive())
        readTimer_->start();
}

// While a built-in sound plays the check comes back after 100 ms; once all is quiet the device is
// paused and the polling ends until something starts it again.
void AudioPlayWorker::idleCheck()
{
    if (device_->isAnySoundPlaying()) {
        restartReadTimer();
        return;
    }
    device_->pauseDevice();
    readTimer_->stop();
}

void AudioPlayWorker::audioReadTimerShot()
{
    if (!deviceOpen()) {
        idleCheck();
        return;
    }
    const qint32 sourceState = device_->soundState(-1);
    if (sourceState == 2) {
        idleCheck();
        return;
    }
    if (sourceState == 1) {
        const qint64 p = device_->streamPosition();
        if (p < 0 || !reader_) {
            haltPlayback();
            restartReadTimer();
            return;
        }
        const qint64 pos = p + startSample_;
        const qint64 rate = reader_->audioSampleRate();
        // While a seek is pending the old position is not reported, so a position display does not
        // jump back before the seek lands.
        if (pendingSeekMs_ == 0 && rate > 0) {
            const qint64 ms = pos * 1000 / rate;
            if (ms - lastProgressMs_ > 200) {
                lastProgressMs_ = ms;
                emit progress(ms);
            }
        }
        // Tests for nonzero, not for positive: when a file holds more sound than its header
        // claims, the remainder turns negative and reading goes on until a read brings no samples.
        if (!reading_ && remainingSamples_ != 0) {
            // Total less remainder is the end of the queued data. With 480000 in total, 200000
            // remaining and the position at 100000, 180000 samples lie ahead; at 48000 Hz that is
            // under four seconds (192000), so the next chunk is read.
            const qint64 ahead = reader_->audioSamplesCount() - (remainingSamples_ + pos);
            if (ahead < 4 * rate) {
                reading_ = true;
                if (!readChunk() && (state_ == 0 || state_ == 1))
                    haltPlayback();
            }
        }
        // A header's length can be an estimate (a VBR file without an
        // index): once the reader is through, the queued data tells.
        const qint64 end = readerDone_ ? queuedEndSample_ : reader_->audioSamplesCount();
        // A third of a second is 16000 samples at 48000 Hz, wide enough for the 100 ms polling to
        // hit it before the end. Without endFaded_ the next check after the ramp would start it
        // again from full volume.
        if (!fadeTimer_->isActive() && !endFaded_ && end - pos < rate / 3) {
            endFaded_ = true;
            fadeOut(kEndRampMs);
        }
        restartReadTimer();
        return;
    }
    if (!reader_) {
        idleCheck();
        return;
    }
    // A source that stopped by itself during a run has played all it was
    // given: the time left counts from there. A halted run is over already,
    // and so is one whose device went away under it.
    const bool live = state_ == 0 || state_ == 1;
    const qint64 rate = reader_->audioSampleRate();
    // Taken before haltPlayback(), which clears both queuedEndSample_ and readerDone_.
    const qint64 left = reader_->audioSamplesCount() - queuedEndSample_;
    const bool drained = readerDone_;
    if (live)
        haltPlayback();
    // Less than a fifth of a second missing (9600 samples at 48000 Hz) still counts as played to
    // the end. With more missing and the reader not through, the run ends without finished().
    if (live && sourceState == 3 && (left < rate / 5 || drained) && !device_->isDisconnected())
        emit finished();
    idleCheck();
}

void AudioPlayWorker::pause()
{
    if (device_->soundState(-1) != 1)
        return;
    if (pendingSeekMs_ > 0) {
        // A seek is on its way and its ramp took the sound down: its steps
        // would override the pause, which takes over at once.
        fadeTimer_->stop();
        fadeStep_ = 0.0f;
        actionTimer_->stop();
        disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
        disconnect(actionTimer_, &QTimer::timeout, nullptr, nullptr);
        pauseAudioJustNow();
        return;
    }
    // A muted track is paused directly, since its ramp would never emit fadeOutFinished.
    if (volume() > 0.0f) {
        fadeFloor_ = 0.0f;
        disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
        connect(this, &AudioPlayWorker::fadeOutFinished, this, &AudioPlayWorker::pauseAfterFadeOut,
                Qt::DirectConnection);
        fadeOut(kShortRampMs);
    } else {
        pauseAudioJustNow();
    }
}

// Adds a wait of 64 ms to the ramp, so the source pauses roughly 144 ms after pause() was called.
void AudioPlayWorker::pauseAfterFadeOut()
{
    if (!deviceOpen() || !reader_)
        return;
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    disconnect(actionTimer_, &QTimer::timeout, nullptr, nullptr);
    connect(actionTimer_, &QTimer::timeout, this, &AudioPlayWorker::pauseAudioJustNow);
    actionTimer_->start(kShortRampMs);
}

void AudioPlayWorker::pauseAudioJustNow()
{
    if (!deviceOpen() || !reader_)
        return;
    if (device_->pauseStream() && state_ != 1)
        setState(1);
    // A seek still on its way when the pause came lands now, paused;
    // otherwise it is lost and no progress is reported again.
    if (state_ == 1 && pendingSeekMs_ > 0)
        setPositionNow(pendingSeekMs_ - kShortRampMs);
}

// A shorter fade than 64 ms is raised to that length. Resetting lastProgressMs_ lets the first
// check report the position as soon as it is beyond 200 ms.
void AudioPlayWorker::resume(tint32 fadeInDurationMs)
{
    const qint32 sourceState = device_->soundState(-1);
    if (sourceState != 2 && sourceState != 3)
        return;
    if (!device_->playStream())
        return;
    lastProgressMs_ = 0;
    setState(0);
    QTimer::singleShot(1, this, &AudioPlayWorker::audioReadTimerShot);
    fadeIn(fadeInDurationMs > kShortRampMs ? fadeInDurationMs : kShortRampMs);
}

// Ducks the sound to the floor for a while, or, with a negative time, takes it to 0 until
// unmuteAudio(). The request is dropped while a ramp or a wait is in progress, so that it cannot
// replace the handlers of a pause, seek or stop.
void AudioPlayWorker::muteAudio(tint32 durationMs)
{
    if (!deviceOpen() || fadeTimer_->isActive() || actionTimer_->isActive() ||
        device_->soundState(-1) != 1)
        return;
    muteDurationMs_ = durationMs;
    fadeFloor_ = durationMs < 0 ? 0.0f : kDuckFloor;
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    connect(this, &AudioPlayWorker::fadeOutFinished, this, &AudioPlayWorker::muteAfterFadeOut,
            Qt::DirectConnection);
    fadeOut(kDuckRampMs);
}

void AudioPlayWorker::muteAfterFadeOut()
{
    if (!deviceOpen() || !reader_)
        return;
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    if (muteDurationMs_ < 0)
        return;
    // Half the time less the rise: 1000 ms gives a wait of 244 ms, and 512 ms or less gives 0,
    // where the gain rises at once.
    const int wait = std::max(muteDurationMs_ / 2, kRiseRampMs) - kRiseRampMs;
    if (wait == 0) {
        fadeIn(kRiseRampMs);
        return;
    }
    disconnect(actionTimer_, &QTimer::timeout, nullptr, nullptr);
    connect(actionTimer_, &QTimer::timeout, this, &AudioPlayWorker::fadeInAfterMute);
    actionTimer_->start(wait);
}

void AudioPlayWorker::fadeInAfterMute()
{
    if (!deviceOpen() || !reader_)
        return;
    fadeIn(kRiseRampMs);
}

void AudioPlayWorker::unmuteAudio()
{
    if (!deviceOpen() || fadeTimer_->isActive() || actionTimer_->isActive() ||
        device_->soundState(-1) != 1)
        return;
    fadeIn(kRiseRampMs);
}

void AudioPlayWorker::setPosition(ttime_ms position)
{
    if (!deviceOpen() || state_ == 3)
        return;
    if (state_ != 0) {
        setPositionNow(position);
        return;
    }
    // Nonzero also marks a seek as pending, so a seek to 0 is kept as 64. pauseAudioJustNow()
    // takes the 64 ms off again when a pause overtakes the seek.
    pendingSeekMs_ = position + kShortRampMs;
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    connect(this, &AudioPlayWorker::fadeOutFinished, this,
            &AudioPlayWorker::setPositionAfterFadeOut, Qt::DirectConnection);
    fadeOut(kShortRampMs);
}

void AudioPlayWorker::setPositionAfterFadeOut()
{
    if (!deviceOpen() || !reader_ || pendingSeekMs_ <= 0)
        return;
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    disconnect(actionTimer_, &QTimer::timeout, nullptr, nullptr);
    // The target is read when the timer fires, so a later setPosition() that replaced it in the
    // meantime wins.
    connect(actionTimer_, &QTimer::timeout, this, [this] { setPositionNow(pendingSeekMs_); });
    actionTimer_->start(kShortRampMs);
}

// Empties the queue, moves the reader and fills the queue again. Playback restarts only in state
// 0; otherwise the new data waits in the queue.
void AudioPlayWorker::setPositionNow(ttime_ms ms)
{
    if (!deviceOpen() || !reader_)
        return;
    readTimer_->stop();
    if (state_ == 0 || state_ == 1) {
        device_->stopStream();
    } else {
        device_->pauseDevice();
        device_->clearStream();
    }
    reader_->setPosition(ms);
    const qint64 rate = reader_->audioSampleRate();
    // Positions are streamPosition() plus this offset. At 48000 Hz, 2500 ms gives 120000; of
    // 480000 samples 360000 then remain, and queuedEndSample_ starts from the same 120000.
    startSample_ = qint64(float(ms * rate) / 1000.0f);
    remainingSamples_ = reader_->audioSamplesCount() - startSample_;
    queuedEndSample_ = startSample_;
    readerDone_ = false;
    endFaded_ = false;
    reading_ = true;
    pendingSeekMs_ = 0;
    if (!readChunk())
        return;
    if (state_ == 1) {
        if (reader_->hasVideo())
            emit canReadPausedVideoFrame();
        else
            emit progress(ms);
    } else if (state_ == 0 && device_->playStream()) {
        lastProgressMs_ = 0;
        QTimer::singleShot(1, this, &AudioPlayWorker::audioReadTimerShot);
        fadeIn(kShortRampMs);
    }
}

void AudioPlayWorker::setVolume(tfloat32 volume)
{
    if (!deviceOpen())
        return;
    device_->setStreamGain(std::clamp(volume, 0.0f, kMaxGain));
    volume_.store(volume, std::memory_order_relaxed);
}

// Without `justNow` the state stays as it is until the ramp and the wait are over, and
// stopAudioJustNow() then halts the run.
void AudioPlayWorker::stop(bool justNow)
{
    if (state_ == 2 || state_ == 3)
        return;
    if (justNow) {
        haltPlayback();
        readTimer_->stop();
        // The state is 2 by now, so this check cannot emit finished(); it is there to pause the
        // device if no built-in sound needs it.
        audioReadTimerShot();
        return;
    }
    // The end of a seek's or a pause's ramp must not start their next step.
    disconnect(this, &AudioPlayWorker::fadeOutFinished, nullptr, nullptr);
    fadeOut(kShortRampMs);
    disconnect(actionTimer_, &QTimer::timeout, nullptr, nullptr);
    connect(actionTimer_, &QTimer::timeout, this, &AudioPlayWorker::stopAudioJustNow);
    // Started here and not from fadeOutFinished, so the stop also comes when the ramp ends
    // silently, as at volume 0 or on a paused source. The 128 ms leave room for the ramp of about
    // 80 ms.
    actionTimer_->start(kEndRampMs);
}

void AudioPlayWorker::stopAudioJustNow()
{
    if (state_ == 2 || state_ == 3)
        return;
    haltPlayback();
}

}  // namespace crv::mmedia
