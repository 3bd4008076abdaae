#pragma once

#include "gui/widgets/rvwidget.h"

#include <QTimer>

namespace crv::gui {

// The time left until a meeting starts, as four boxes: days, hours, minutes
// and seconds. Repaints twice a second while counting; draws nothing once
// the start has passed.
class MeetingCountdownTimer : public RVWidget {
    Q_OBJECT

public:
    explicit MeetingCountdownTimer(QWidget* parent);
    ~MeetingCountdownTimer() override;

    // Unix seconds of server time.
    void setTargetTime(qint64 seconds);
    qint64 targetTime() const { return targetTime_; }
    bool isCounting() const { return timer_.isActive(); }

    // The four values and unit names painted now; empty when nothing is.
    struct Entry {
        int value;
        QString unit;
    };
    QList<Entry> entries() const;
    // The x of the first box at the widget's width.
    int firstBoxX() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int boxWidth_;
    int boxHeight_;
    int spacing_;
    qint64 targetTime_ = 0;
    QTimer timer_;
};

}  // namespace crv::gui
