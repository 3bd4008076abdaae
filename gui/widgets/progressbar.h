#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

namespace crv::gui {

// A thin, fully rounded progress bar: a pale track with a filled part, or in
// busy mode a fill that grows from empty to full over and over.
class ProgressBar : public RVWidget {
public:
    ProgressBar(QWidget* parent, float minimum, float maximum, int height);
    ~ProgressBar() override;

    void setValue(float value);
    float value() const { return value_; }
    void setRange(float minimum, float maximum);
    void setBusy(bool busy, int duration = 0);
    bool isBusy() const { return busy_; }
    // The running fill of busy mode.
    const AnimatedValue<int>& busyValue() const { return busyValue_; }
    // The width of the filled part as painted now.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color trackColor_;
    Color fillColor_;
    float minimum_;
    float maximum_;
    float value_ = 0.0f;
    bool busy_ = false;
    AnimatedValue<int> busyValue_;
};

}  // namespace crv::gui
