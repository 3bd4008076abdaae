#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

namespace crv::calls {

// Samples the microphone level while started and reports speech (the window's
// average above the threshold) or total silence (an average of exactly 0, or
// no microphone at all). GUI thread only.
class CallsAudioDetector : public QObject {
    Q_OBJECT

public:
    // A threshold of 0 or less reports only silence.
    CallsAudioDetector(QObject* parent, qint32 windowMs, float thresholdPercent);

    void start();
    // Also empties the window.
    void stop();
    float averageLevel() const { return average_; }

signals:
    void audioDetected(float audioLevel);
    void totalSilenceDetected();

private slots:
    void tick();

private:
    qint32 windowMs_;
    float threshold_;
    QTimer timer_;
    QList<float> samples_;
    float average_ = 0;
};

}  // namespace crv::calls
