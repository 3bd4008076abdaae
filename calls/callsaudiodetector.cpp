/*
 * Turns periodic microphone level readings into a sliding average and reports it through two
 * signals. A timer armed by start() drives tick(), which trims the window, averages it and then
 * stores the newest reading. stop() drops the samples and the average, so each run begins empty.
 */
#include "calls/callsaudiodetector.h"

#include "calls/callstimings.h"
#include "voxalin/voxalin.h"

namespace crv::calls {

namespace {

// The window counts samples as this many milliseconds each, whatever the
// timer's interval.
constexpr qint32 kSampleMs = 50;

}  // namespace

CallsAudioDetector::CallsAudioDetector(QObject* parent, qint32 windowMs, float thresholdPercent)
    : QObject(parent), windowMs_(windowMs), threshold_(thresholdPercent / 100.0f), timer_(this)
{
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &CallsAudioDetector::tick);
}

void CallsAudioDetector::start()
{
    timer_.setInterval(callsTimings().audioDetectorTick);
    timer_.start();
}

void CallsAudioDetector::stop()
{
    timer_.stop();
    samples_.clear();
    average_ = 0;
}

void CallsAudioDetector::tick()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    if (!devices || !devices->hasAudioRecordingDevices()) {
        emit totalSilenceDetected();
        return;
    }
    // Nothing is averaged until the window overflows. With windowMs_ at 1000, 21 samples make
    // 1050, so one goes and 20 are averaged; the reading appended below counts from the next tick.
    if (qint64(samples_.size()) * kSampleMs > windowMs_) {
        samples_.removeFirst();
        // A window shorter than one sample has nothing to average.
        if (!samples_.isEmpty()) {
            float sum = 0;
            for (float sample : samples_)
                sum += sample;
            average_ = sum / float(samples_.size());
            if (threshold_ > 0 && average_ > threshold_)
                emit audioDetected(average_);
            else if (average_ == 0)
                emit totalSilenceDetected();
        }
    }
    samples_.append(devices->recordingLevel());
}

}  // namespace crv::calls
