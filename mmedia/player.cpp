/*
 * Drives playback by sending queued commands to an audio and a video worker and turning their
 * reports into track state. play() picks the source, startWorkers() builds one reader and the
 * threads around it, and playCmd sets them going. If a track is already current, the new one waits
 * until the old one's final state reaches endPlayback(), which starts it. When there is an audio
 * worker it alone reports state and progress, and the video frame timer follows its clock.
 * Built-in sounds go to the output device directly, with delayed ones sharing one timer, and the
 * static probes work on readers of their own.
 */
#include "mmedia/player.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/mimetypes.h"
#include "app/platform/environment.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/audioplayworker.h"
#include "mmedia/ffmpegmediareader.h"
#include "mmedia/gifmediareader.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/videoplayworker.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia";

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

template <typename... Args>
void logWarning(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal, args...);
}

qint64 nowMs()
{
    return platform::clock()->elapsedMs();
}

// Source is either a device pointer or a byte array, and both reader types are built from it the
// same way. Any other type, such as image/png, gives null, which callers must check.
template <typename Source>
std::unique_ptr<MediaReader> readerFor(const QString& mime, Source source)
{
    if (mime.startsWith(QLatin1String("video")) || mime.startsWith(QLatin1String("audio")))
        return std::make_unique<FFmpegMediaReader>(source);
    if (mime == QLatin1String("image/gif"))
        return std::make_unique<GifMediaReader>(source, true);
    return nullptr;
}

// Holds the file before the reader is built and after it is gone.
struct ReaderFile {
    explicit ReaderFile(const QString& path) : file(path) {}
    QFile file;
};

// A reader over a file of its own: the workers read it in small pieces.
class FileMediaReader final : private ReaderFile, public FFmpegMediaReader {
public:
    // Bases are built in the order listed, so putting FFmpegMediaReader first would hand it the
    // address of a file not yet constructed.
    explicit FileMediaReader(const QString& path) : ReaderFile(path), FFmpegMediaReader(&file) {}
};

// A reader that is null or fails to open gives the default result. Width and height come from the
// preview image, so media without a preview reports 0 by 0 but still carries its duration.
VideoAttributes attributesOf(MediaReader* reader)
{
    VideoAttributes result;
    if (!reader || !reader->open())
        return result;
    result.preview = reader->previewImage();
    if (!result.preview.isNull()) {
        result.width = result.preview.width();
        result.height = result.preview.height();
    }
    result.duration = reader->duration();
    result.isAnimation = reader->isAnimation();
    return result;
}

qint64 durationOf(MediaReader* reader)
{
    return reader && reader->open() ? reader->duration() : 0;
}

}  // namespace

std::unique_ptr<MediaReader> Player::createReaderForKind(const QString& path, QIODevice* device)
{
    if (path.isEmpty() || !device)
        return nullptr;
    return readerFor(base::mimeTypeName(path, device), device);
}

std::unique_ptr<MediaReader> Player::createReaderForKind(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    return readerFor(base::mimeTypeName(data), data);
}

qint64 Player::getDuration(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        logError("Player::getDuration() file", path, "is not exist");
        return 0;
    }
    QFile file(path);
    // The temporary reader dies at the end of this statement, before the file it points to.
    return durationOf(createReaderForKind(path, &file).get());
}

qint64 Player::getDuration(const QByteArray& data)
{
    if (data.isEmpty()) {
        logError("Player::getDuration() data is empty");
        return 0;
    }
    return durationOf(createReaderForKind(data).get());
}

qint64 Player::measureDuration(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        logError("Player::measureDuration() file", path, "is not exist");
        return 0;
    }
    QFile file(path);
    const std::unique_ptr<MediaReader> reader = createReaderForKind(path, &file);
    if (!reader || !reader->open())
        return 0;
    // Only the FFmpeg reader can count the length; a GIF keeps the duration its reader gives. A
    // failed count returns 0 rather than falling back on the header's guess.
    auto* ffmpeg = dynamic_cast<FFmpegMediaReader*>(reader.get());
    if (ffmpeg && !ffmpeg->measureLength())
        return 0;
    return reader->duration();
}

VideoAttributes Player::getVideoAttributes(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        logError("Player::getVideoAttributes() file", path, "is not exist");
        return VideoAttributes();
    }
    QFile file(path);
    return attributesOf(createReaderForKind(path, &file).get());
}

VideoAttributes Player::getVideoAttributes(const QByteArray& data)
{
    if (data.isEmpty()) {
        logError("Player::getVideoAttributes() data is empty");
        return VideoAttributes();
    }
    return attributesOf(createReaderForKind(data).get());
}

bool Player::isAnimationData(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    FFmpegMediaReader reader(data);
    return reader.open() && reader.isAnimation();
}

bool Player::hasAudioData(const QByteArray& data)
{
    auto reader = createReaderForKind(data);
    return reader && reader->open() && reader->hasAudio();
}

bool Player::isAnimationFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    FileMediaReader reader(path);
    return reader.open() && reader.isAnimation();
}

bool Player::hasAudioFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QFile file(path);
    auto reader = createReaderForKind(path, &file);
    return reader && reader->open() && reader->hasAudio();
}

Player::Player()
    : device_(AudioPlayDevice::instance()), videoFrameTimer_(this), awaitingTimer_(this)
{
    videoFrameTimer_.setObjectName(QStringLiteral("videoFrameTimer"));
    awaitingTimer_.setObjectName(QStringLiteral("awaitingTimer"));
    // Each shot is armed by updateAwaitingTimer() for the nearest due sound, so the timer must not
    // repeat by itself.
    awaitingTimer_.setSingleShot(true);
    connect(&awaitingTimer_, &QTimer::timeout, this, &Player::checkAwaitingPlayback);
}

Player::~Player()
{
    scheduled_.clear();
    awaitingTimer_.stop();
    videoFrameTimer_.stop();
    delete gifWorker_;
    gifWorker_ = nullptr;
    // The workers fetch the reader through a lambda that captures this player, so their threads
    // must have ended before the members are destroyed.
    stopWorkers();
}

bool Player::deviceReady() const
{
    return device_->isOpen();
}

// An animation goes to the GIF worker and leaves current_ alone, so it can run beside a playing
// track. The paused flag is not used for animations, nor for a track that has to wait, which
// endPlayback() starts unpaused.
void Player::play(const QSharedPointer<MediaTrack>& track, bool paused)
{
    if (!track) {
        logError("Player::play() track is null");
        return;
    }
    if (track->isAnimation()) {
        if (!gifWorker_)
            gifWorker_ = new GifPlayWorker;
        gifWorker_->play(track);
        return;
    }
    // Nothing streams now: a device that went away can be opened again.
    if (!current_)
        device_->reopenIfLost(true);
    if (track->isAudio() && !deviceReady()) {
        logWarning("Player::play(): audio playback not initialized");
        return;
    }
    if (current_) {
        // There is one waiting place: asking for B and then C while A plays leaves only C waiting.
        // The stop is marked as asked so that the end of A is not taken for a lost device.
        awaiting_ = track;
        stopAsked_ = true;
        emit stopCmd(track->hasVideo());
        return;
    }
    // A local file is read by the workers as they play; only media without
    // one is taken into memory.
    const QString path = track->mediaFilePath();
    const QByteArray data = path.isEmpty() ? track->mediaData() : QByteArray();
    if (path.isEmpty() && data.isEmpty()) {
        logError("Player::play() failed to load track media data");
        return;
    }
    // Must be set before startWorkers(), which gives the video worker this track's frame queue and
    // remembers the track for finished(). Without it no video worker would be created.
    current_ = track;
    startWorkers(path, data);
    if (!audioWorker_ && !videoWorker_) {
        // Nothing would ever report on this track: it ends as failed.
        onWorkerStateChanged(3);
        return;
    }
    if (videoWorker_)
        videoWorker_->setScalingHint(track->scalingHint());
    emit playCmd(track->type(), paused);
}

void Player::startWorkers(const QString& path, const QByteArray& data)
{
    // continueWithoutSound() comes here with the old workers still present. Stopping them also
    // raises playback_, whose new value the connections below capture.
    if (reader_ || audioWorker_ || videoWorker_)
        stopWorkers();
    stopAsked_ = false;
    device_->reopenIfLost(true);
    if (!path.isEmpty())
        reader_ = std::make_shared<FileMediaReader>(path);
    else
        reader_ = std::make_shared<FFmpegMediaReader>(data);
    // A failure is not returned to the caller; callers look at whether either worker was created.
    if (!reader_->open())
        logError("Player::startWorkers() reader init failed");
    const auto readerSource = [this] { return reader(); };
    // The track that ended, for the listeners to tell it from another one.
    const auto reportFinished = [this, played = current_.toWeakRef()] {
        finished_ = played;
        emit finished();
    };
    const bool withVideo = reader_->hasVideo();
    // Without an output device a video with sound shows its picture alone.
    const bool withAudio = reader_->hasAudio() && (deviceReady() || !withVideo);
    if (withAudio && !audioWorker_) {
        audioThread_ = std::make_unique<QThread>();
        audioThread_->setObjectName(QStringLiteral("audioThread"));
        audioWorker_ = new AudioPlayWorker(audioThread_.get(), readerSource);
        AudioPlayWorker* w = audioWorker_;
        // Queued calls return at once and reach the worker in the order they were emitted, which
        // lets a seek be sent straight after a play.
        connect(this, &Player::playCmd, w, &AudioPlayWorker::play, Qt::QueuedConnection);
        connect(this, &Player::pauseCmd, w, &AudioPlayWorker::pause, Qt::QueuedConnection);
        connect(this, &Player::resumeCmd, w, &AudioPlayWorker::resume, Qt::QueuedConnection);
        connect(this, &Player::muteCmd, w, &AudioPlayWorker::muteAudio, Qt::QueuedConnection);
        connect(this, &Player::unmuteCmd, w, &AudioPlayWorker::unmuteAudio, Qt::QueuedConnection);
        connect(this, &Player::setPositionCmd, w, &AudioPlayWorker::setPosition,
                Qt::QueuedConnection);
        connect(this, &Player::setVolumeCmd, w, &AudioPlayWorker::setVolume, Qt::QueuedConnection);
        connect(this, &Player::stopCmd, w, &AudioPlayWorker::stop, Qt::QueuedConnection);
        // Copied by value into the lambdas. A report queued under number 7 arrives after
        // stopWorkers() has raised the counter to 8, fails the comparison and cannot end the next
        // playback.
        const quint64 playback = playback_;
        connect(
            w, &AudioPlayWorker::stateChanged, this,
            [this, playback](int state) {
                if (playback == playback_)
                    onWorkerStateChanged(state);
            },
            Qt::QueuedConnection);
        connect(
            w, &AudioPlayWorker::progress, this,
            [this, playback](ttime_ms time) {
                if (playback == playback_)
                    onWorkerProgress(time);
            },
            Qt::QueuedConnection);
        connect(w, &AudioPlayWorker::finished, this, reportFinished);
        if (withVideo)
            connect(w, &AudioPlayWorker::canReadPausedVideoFrame, this, [this, playback] {
                if (playback == playback_)
                    readPausedVideoFrame();
            });
        audioThread_->start(QThread::InheritPriority);
    }
    if (!withVideo || !current_ || videoWorker_)
        return;
    videoThread_ = std::make_unique<QThread>();
    videoThread_->setObjectName(QStringLiteral("videoThread"));
    videoWorker_ = new VideoPlayWorker(videoThread_.get(), &current_->frameQueue(), readerSource,
                                       audioWorker_ != nullptr);
    VideoPlayWorker* v = videoWorker_;
    connect(this, &Player::playCmd, v, &VideoPlayWorker::play, Qt::QueuedConnection);
    connect(this, &Player::pauseCmd, v, &VideoPlayWorker::pause, Qt::QueuedConnection);
    connect(this, &Player::resumeCmd, v, &VideoPlayWorker::resume, Qt::QueuedConnection);
    // Both workers use the same reader, so a seek goes to just one of them: the audio worker when
    // there is one.
    if (!audioWorker_)
        connect(this, &Player::setPositionCmd, v, &VideoPlayWorker::setPosition,
                Qt::QueuedConnection);
    connect(this, &Player::setScalingHint, v, &VideoPlayWorker::setScalingHint);
    connect(this, &Player::stopCmd, v, &VideoPlayWorker::stop, Qt::QueuedConnection);
    // Only one worker may report. If both did, a single ending would run endPlayback() twice, and
    // the second run could stop the track just started.
    if (!audioWorker_) {
        const quint64 playback = playback_;
        connect(
            v, &VideoPlayWorker::stateChanged, this,
            [this, playback](int state) {
                if (playback == playback_)
                    onWorkerStateChanged(state);
            },
            Qt::QueuedConnection);
        connect(
            v, &VideoPlayWorker::progress, this,
            [this, playback](ttime_ms time) {
                if (playback == playback_)
                    onWorkerProgress(time);
            },
            Qt::QueuedConnection);
        connect(v, &VideoPlayWorker::finished, this, reportFinished);
        connect(v, &VideoPlayWorker::canReadPausedVideoFrame, this, [this, playback] {
            if (playback == playback_)
                readPausedVideoFrame();
        });
    }
    // Removes the connection of an earlier playback; otherwise one timeout would call the slot
    // twice. The timer is single-shot because each shot chooses the interval to the next one.
    videoFrameTimer_.disconnect();
    videoFrameTimer_.setTimerType(Qt::PreciseTimer);
    videoFrameTimer_.setSingleShot(true);
    connect(&videoFrameTimer_, &QTimer::timeout, this, &Player::showVideoFrameTimerShot);
    frameTimer_ = 0.0;
    videoThread_->start(QThread::InheritPriority);
}

void Player::stopWorkers()
{
    // Raised before the threads are stopped, so reports they have already queued count as stale.
    ++playback_;
    if (videoWorker_) {
        // quit() only asks the event loop to end; wait() blocks until the thread has finished, and
        // a QThread must not be destroyed while it is running.
        videoThread_->quit();
        videoThread_->wait();
        videoThread_.reset();
        videoFrameTimer_.disconnect();
        videoFrameTimer_.stop();
        videoWorker_ = nullptr;
    }
    if (audioWorker_) {
        audioThread_->quit();
        audioThread_->wait();
        audioThread_.reset();
        audioWorker_ = nullptr;
        // A stop command still queued when the thread ended never ran.
        device_->stopStream();
    }
    // Released last, when neither thread can still be decoding from it.
    reader_.reset();
}

void Player::pause()
{
    if (current_)
        emit pauseCmd();
}

void Player::resume(tint32 fadeInMs)
{
    if (!current_)
        return;
    if (reader_ && reader_->hasVideo()) {
        // Zero makes the next timer shot start counting from the current time; otherwise the
        // length of the pause would be taken for lateness. Clearing the still picture lets
        // currentFrame() return queue frames again.
        frameTimer_ = 0.0;
        current_->clearFrame();
    }
    emit resumeCmd(fadeInMs);
}

// A null track means the current one. For a track that is not current, only an animation is
// stopped and the call otherwise does nothing. The current track stays in current_ until the
// worker's final state arrives.
void Player::stop(const QSharedPointer<MediaTrack>& track)
{
    if (track && track != current_) {
        if (track->isAnimation() && gifWorker_)
            gifWorker_->stop(track);
        return;
    }
    if (current_ && current_->isAudio() && !deviceReady()) {
        logWarning("audio playback not initialized");
        return;
    }
    stopAsked_ = true;
    emit stopCmd(false);
}

void Player::setPosition(qint64 milliseconds)
{
    // A video shown without sound seeks without the device.
    if (!deviceReady() && (audioWorker_ || !videoWorker_)) {
        logWarning("Player::setPosition(): audio playback not initialized");
        return;
    }
    if (current_)
        emit setPositionCmd(milliseconds);
}

void Player::setVolume(float volume)
{
    if (!deviceReady()) {
        logWarning("Player::setVolume(): audio playback not initialized");
        return;
    }
    emit setVolumeCmd(volume);
}

float Player::volume() const
{
    return audioWorker_ ? audioWorker_->volume() : 1.0f;
}

void Player::mute(tint32 durationMs)
{
    if (!deviceReady()) {
        logWarning("Player::mute(): audio playback not initialized");
        return;
    }
    emit muteCmd(durationMs);
}

void Player::unmute()
{
    if (!deviceReady()) {
        logWarning("Player::unmute(): audio playback not initialized");
        return;
    }
    emit unmuteCmd();
}

void Player::setVideoScalingHint(const QSize& hint)
{
    if (current_ && videoWorker_)
        emit setScalingHint(hint);
}

bool Player::isPlayingVideo() const
{
    return current_ && current_->hasVideo() && videoWorker_;
}

bool Player::isPlayingAudio() const
{
    return current_ && current_->isAudio();
}

// Unlike stop(), this does not wait for a state report: the threads are ended here and anything
// they still have queued is stale. The track's own state is therefore not updated, and a waiting
// track is dropped rather than started.
void Player::reset()
{
    if (!deviceReady() && !current_) {
        logWarning("Player::reset(): audio playback not initialized");
        return;
    }
    emit stopCmd(true);
    stopWorkers();
    awaitingTimer_.stop();
    scheduled_.clear();
    videoFrameTimer_.stop();
    awaiting_.reset();
    current_.reset();
    lastFramePts_ = 0.0;
    lastFrameDelay_ = 0.0;
    frameTimer_ = 0.0;
}

void Player::stopGif()
{
    if (!gifWorker_)
        return;
    gifWorker_->stopAll();
    delete gifWorker_;
    gifWorker_ = nullptr;
}

// The values are those MediaTrackBase tests: 0 playing, 1 paused, 2 stopped, 3 failed. The first
// two update the track and keep the workers. Other values are final and lead to endPlayback(),
// with those outside 0 to 3 stored as -1 first.
void Player::onWorkerStateChanged(int state)
{
    if (!current_) {
        if (state == 0 || state == 1) {
            logError("Player::onWorkerStateChanged() active task is null");
            return;
        }
        // With no current track a final state still goes on to endPlayback(), which clears up
        // remaining workers and starts a waiting track.
        if (state < 2)
            return;
    } else {
        // An ending nobody asked for, on a video whose output device has gone, is a loss of sound
        // only. Checking stopAsked_ keeps a user's stop or a change of track from restarting the
        // old video.
        if (state >= 2 && !stopAsked_ && audioWorker_ && current_->hasVideo() &&
            device_->isDisconnected()) {
            continueWithoutSound();
            return;
        }
        if (state >= 0 && state <= 3) {
            current_->setState(state);
        } else {
            current_->setState(-1);
            logError("player: unknown state");
        }
        if (current_->hasVideo()) {
            // Without an argument the timer reuses its last interval; the slot then sets the right
            // one.
            if (state == 0)
                videoFrameTimer_.start();
            else
                videoFrameTimer_.stop();
        }
        if (state == 0 || state == 1)
            return;
    }
    endPlayback();
}

void Player::endPlayback()
{
    // Must come before current_ is replaced: the video worker holds a plain pointer to the track's
    // frame queue, so the track has to outlive the thread.
    stopWorkers();
    lastFramePts_ = 0.0;
    current_ = awaiting_;
    awaiting_.reset();
    if (!current_)
        return;
    const QString path = current_->mediaFilePath();
    const QByteArray data = path.isEmpty() ? current_->mediaData() : QByteArray();
    if (path.isEmpty() && data.isEmpty()) {
        logError("Player::onWorkerStateChanged() failed to load track media data");
        // Nothing would ever report on this track: it ends as failed.
        onWorkerStateChanged(3);
        return;
    }
    startWorkers(path, data);
    if (!audioWorker_ && !videoWorker_) {
        onWorkerStateChanged(3);
        return;
    }
    emit playCmd(current_->type(), false);
}

void Player::continueWithoutSound()
{
    const qint64 position = current_->position();
    const QString path = current_->mediaFilePath();
    const QByteArray data = path.isEmpty() ? current_->mediaData() : QByteArray();
    // Throws away the frames of the old run; from here write() returns 0 until the queue is
    // started again.
    current_->frameQueue().reset();
    lastFramePts_ = 0.0;
    startWorkers(path, data);
    if (!videoWorker_) {
        current_->setState(3);
        endPlayback();
        return;
    }
    videoWorker_->setScalingHint(current_->scalingHint());
    emit playCmd(current_->type(), false);
    // Sent after playCmd, since queued commands keep their order and the seek has to reach a
    // worker that was already told to play.
    if (position > 0)
        emit setPositionCmd(position);
}

void Player::onWorkerProgress(ttime_ms time)
{
    if (current_)
        current_->setPosition(time);
}

// Paces the picture by restarting its own timer on each shot. The gap between frame times gives a
// basic delay, the audio clock stretches or cancels it, and the result decides whether the frame
// is shown or the shot is repeated at once.
void Player::showVideoFrameTimerShot()
{
    if (!current_ || !videoWorker_)
        return;
    VideoFrame* frame = videoWorker_->peekFrame();
    if (!frame || frame->state != 2) {
        // No decoded frame is ready, so look again in 16 ms; without a restart the single-shot
        // timer would stay silent.
        videoFrameTimer_.start(16);
        return;
    }
    const double now = double(nowMs()) / 1000.0;
    if (frameTimer_ == 0.0)
        frameTimer_ = now;
    const double pts = frame->pts;
    const double diff = pts - lastFramePts_;
    // Only a gap between 0 and 1 second is believed. From 2.00 to 2.04 the delay is 0.04; after a
    // jump to 30.00 the gap of 27.96 is rejected and 0.04 is used again.
    double delay = diff > 0.0 && diff < 1.0 ? diff : lastFrameDelay_;
    lastFramePts_ = pts;
    lastFrameDelay_ = delay;
    double wait = delay;
    if (reader_ && reader_->hasAudio() && audioWorker_) {
        const double d = pts - audioWorker_->playbackClock();
        // Written as a negation so that a NaN clock also lands here, as does a distance of 10
        // seconds or more from the sound.
        if (!(std::abs(d) < 10.0)) {
            videoFrameTimer_.start(0);
            return;
        }
        // With a delay of 0.04, a picture 0.05 behind the sound gets no delay and catches up,
        // while one 0.05 ahead waits 0.08. Smaller differences are left alone.
        const double threshold = std::max(delay, 0.01);
        if (d <= -threshold)
            delay = 0.0;
        else if (d >= threshold)
            delay *= 2.0;
        // frameTimer_ is the planned time, not the actual one, so a late shot shortens the next
        // wait: planned 10.00 plus 0.04, seen at 10.01, leaves 0.03.
        frameTimer_ += delay;
        wait = frameTimer_ - now;
    }
    // A frame is shown unless it is late by its whole gap. With a gap of 0.04, a wait of -0.03
    // still shows it and sets the minimum of 10 ms, while -0.05 restarts the plan from now and
    // tries again immediately.
    if (wait > -diff) {
        videoFrameTimer_.start(int(std::max(0.01, wait) * 1000.0 + 0.5));
        current_->notifyFrameShown();
    } else {
        frameTimer_ = now;
        videoFrameTimer_.start(0);
    }
}

// Decodes straight from the shared reader, bypassing the frame queue. The picture then hides the
// queue in currentFrame() until resume() clears it, and setVideoFrame() also moves the track's
// position to the frame's time.
void Player::readPausedVideoFrame()
{
    if (!current_ || !reader_ || !reader_->hasVideo())
        return;
    VideoFrame frame;
    if (reader_->readVideoFrame(&frame, audioWorker_ && reader_->hasAudio()) == MediaReader::Ok &&
        !frame.image.isNull())
        current_->setVideoFrame(frame);
}

void Player::play(qint32 soundIndex, bool loop)
{
    if (!audioWorker_)
        device_->reopenIfLost();
    if (!deviceReady()) {
        logWarning("Player::play(", soundIndex, "): audio playback not initialized");
        return;
    }
    if (device_->soundState(soundIndex) == 1)
        return;
    // Silences the playing track for as long as the sound lasts. Without an audio worker muteCmd
    // has no receiver and this has no effect.
    mute(device_->soundDuration(soundIndex));
    device_->playSound(soundIndex, loop);
    if (audioWorker_)
        audioWorker_->kickReadTimer();
}

void Player::playAfter(qint32 soundIndex, qint64 delayMs)
{
    if (delayMs <= 0)
        return;
    // Keeps one due time per index, so a second call for the same sound replaces the first.
    scheduled_.insert(soundIndex, nowMs() + delayMs);
    updateAwaitingTimer();
}

void Player::updateAwaitingTimer()
{
    if (scheduled_.isEmpty()) {
        awaitingTimer_.stop();
        return;
    }
    const qint64 now = nowMs();
    qint64 shortest = -1;
    for (qint64 due : std::as_const(scheduled_)) {
        qint64 wait = due - now;
        // Overdue sounds and waits under 6 ms become 5 ms, so the interval is never negative. With
        // sounds due in 300 and 80 ms the timer is set to 80, and the other is armed after that
        // shot.
        if (wait < 6)
            wait = 5;
        if (shortest < 0 || wait < shortest)
            shortest = wait;
    }
    awaitingTimer_.start(int(shortest));
}

void Player::checkAwaitingPlayback()
{
    const qint64 now = nowMs();
    // Walks a copy, because entries are removed from scheduled_ inside the loop.
    const QMap<qint32, qint64> due = scheduled_;
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        if (it.value() <= now) {
            scheduled_.remove(it.key());
            play(it.key(), false);
        }
    }
    // Arms the timer for what remains, including a sound not yet due because the timer fired
    // slightly early.
    updateAwaitingTimer();
}

void Player::stop(qint32 soundIndex)
{
    if (!deviceReady()) {
        logWarning("Player::stop(", soundIndex, "): audio playback not initialized");
        return;
    }
    // Also drops a delayed start, so that the sound does not begin after it was stopped.
    scheduled_.remove(soundIndex);
    updateAwaitingTimer();
    device_->stopSound(soundIndex);
}

// Cancels only the delayed start; a sound already playing goes on. It works without an open
// device.
void Player::cancelAwaiting(qint32 soundIndex)
{
    scheduled_.remove(soundIndex);
    updateAwaitingTimer();
}

}  // namespace crv::mmedia
