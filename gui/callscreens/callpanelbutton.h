#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"

#include <QString>

namespace crv::gui {

class ButtonTooltip;
class CallControlPanel;
class IconButton;

// One cell of the call bar: an icon button at its top centre with its text
// either as a caption under the icon or as a tooltip above the cell.
class CallPanelButton : public RVWidget {
public:
    CallPanelButton(CallControlPanel* panel, int width, const QString& text, const RVPixmap& icon,
                    int iconSize, const Color& background, int flags,
                    const Color& checkedBackground);
    ~CallPanelButton() override;

    // Sets the icon button's state without a signal.
    void setChecked(bool checked);
    void setText(const QString& text);
    void setCheckedText(const QString& text);
    void updateTooltipPosition();

    QString text() const { return text_; }
    QString checkedText() const { return checkedText_; }
    // The text shown now: the checked one while checked, when there is one.
    QString shownText() const;
    IconButton* iconButton() const { return iconButton_; }
    ButtonTooltip* tooltip() const { return tooltip_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    CallControlPanel* panel_;

private:
    void updateLabel(const QString& text);
    void refreshText();

    int width_;
    QString text_;
    QString checkedText_;
    IconButton* iconButton_;
    ButtonTooltip* tooltip_ = nullptr;
};

// The record button: a ring with a red disc painted into the icon, pulsing
// while the button is checked.
class CallPanelRecordButton : public CallPanelButton {
public:
    CallPanelRecordButton(CallControlPanel* panel, int width, int iconSize,
                          const Color& checkedBackground);
    ~CallPanelRecordButton() override;

    float markScale() const { return pulse_.value(); }
    int markPixmapSize() const { return markPixmapSize_; }

private:
    void onPulseStep();
    void drawMark();

    int markRadius_;
    int markPixmapSize_;
    AnimatedValue<float> pulse_;
};

}  // namespace crv::gui
