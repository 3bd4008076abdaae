/*
 * Offers the options a conference call starts with and turns their checks into call parameters.
 * Three visibility flags steer which rows are shown, the height asked for and the layout, so
 * sizeHint and resizeEvent must add up the same rows. A change of the mode buttons goes through
 * their group to updateMode, which shows or hides the row for muting. The parameters are read from
 * the checks alone, so a hidden row still counts.
 */
#include "gui/callscreens/conferencecallparamswidget.h"

#include "calls/callsmodule.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"

namespace crv::gui {
namespace {

int spacing()
{
    return gui::style.px12;
}

}  // namespace

ConferenceCallParamsWidget::ConferenceCallParamsWidget(QWidget* parent, bool modeChoice,
                                                       bool cameraOption, bool audioOnlyOption)
    : RVWidget(parent),
      modeChoiceVisible_(modeChoice),
      cameraOptionVisible_(cameraOption && calls::hasVideoCaptureDevices()),
      audioOnlyVisible_(audioOnlyOption)
{
    titleLabel_ =
        new Label(this, tr("Please select your call preferences"), gui::style.fontRegular14,
                  Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), Label::SingleLine);
    titleLabel_->setColors(Color(QColor(46, 125, 106)));
    regularButton_ = new RadioButton(this, 0, tr("Regular call"), gui::style.fontRegular14);
    moderatedButton_ = new RadioButton(this, 1, tr("Moderated call"), gui::style.fontRegular14);
    modeGroup_ = new ButtonsGroup(this);
    modeGroup_->addButton(regularButton_);
    modeGroup_->addButton(moderatedButton_);
    // A switch toggles two buttons, the one left and the one chosen; only the chosen one may set
    // the mode.
    connect(modeGroup_, &ButtonsGroup::buttonToggled, this, [this](AbstractButton* button) {
        if (button->isChecked())
            updateMode(button->id());
    });
    audioOnlyBox_ = new Checkbox(this, tr("Audio only"), gui::style.fontRegular14, gui::style.px16);
    cameraOffBox_ =
        new Checkbox(this, tr("Turn off my video"), gui::style.fontRegular14, gui::style.px16);
    allMutedBox_ = new Checkbox(this, tr("All participants are muted"), gui::style.fontRegular14,
                                gui::style.px16);
    // Without video there is no camera choice to make, so the box is disabled. This handler does
    // not change its check, which params() goes on reading.
    connect(audioOnlyBox_, &AbstractButton::toggled, this,
            [this](bool checked) { cameraOffBox_->setActive(!checked); });
    // With the row hidden the user cannot decide, so the check is set here and params() reports
    // the camera as off.
    if (!cameraOptionVisible_)
        cameraOffBox_->setChecked(true);
    // Done after the handler is connected and before the visibility calls, which therefore have
    // the last word on what is shown at the start.
    modeGroup_->setCheckedId(0);
    audioOnlyBox_->setVisible(audioOnlyVisible_);
    cameraOffBox_->setVisible(cameraOptionVisible_);
    allMutedBox_->hide();
    regularButton_->setVisible(modeChoiceVisible_);
    moderatedButton_->setVisible(modeChoiceVisible_);
    adjustSize();
}

ConferenceCallParamsWidget::~ConferenceCallParamsWidget() = default;

// Affects just the two mode buttons and the space kept for their rows. The chosen mode survives
// hiding, and params() still reports it.
void ConferenceCallParamsWidget::setOptionsVisible(bool visible)
{
    modeChoiceVisible_ = visible;
    regularButton_->setVisible(visible);
    moderatedButton_->setVisible(visible);
    adjustSize();
}

// The last argument of the call type is true for a moderated call whose participants do not start
// muted, and false for every regular call. Moderated with only the muting box checked gives video
// true, that argument false and the camera on.
base::ConferenceCallParams ConferenceCallParamsWidget::params() const
{
    const bool video = !audioOnlyBox_->isChecked();
    const bool cameraOn = !cameraOffBox_->isChecked();
    if (moderatedButton_->isChecked())
        return base::ConferenceCallParams(
            base::ConferenceCallType(base::ConferenceCallType::Moderated, video,
                                     !allMutedBox_->isChecked()),
            cameraOn);
    return base::ConferenceCallParams(
        base::ConferenceCallType(base::ConferenceCallType::Democracy, video, false), cameraOn);
}

// Gives a height and leaves the width open. With a spacing of 12, a title of 20, buttons of 18 and
// boxes of 16, all rows together take 20 + 42 + 28 + 28 + 28 = 146.
QSize ConferenceCallParamsWidget::sizeHint() const
{
    const int s = spacing();
    int height = titleLabel_->height();
    if (modeChoiceVisible_)
        height += 2 * s + regularButton_->height();
    if (audioOnlyVisible_)
        height += s + audioOnlyBox_->height();
    if (cameraOptionVisible_)
        height += s + cameraOffBox_->height();
    // Space for the muting row is kept in regular mode too, so switching the mode does not change
    // the height.
    if (modeChoiceVisible_)
        height += s + allMutedBox_->height();
    return QSize(-1, height);
}

void ConferenceCallParamsWidget::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    const int s = spacing();
    titleLabel_->setGeometry(0, 0, width(), titleLabel_->height());
    int y = titleLabel_->height();
    if (modeChoiceVisible_) {
        regularButton_->move(0, y + s);
        moderatedButton_->move(s + regularButton_->width(), y + s);
        // The mode row has a spacing above and an extra one below, matching the 2 * s in sizeHint.
        // With the numbers there, the buttons sit at 32, the boxes at 74, 102 and 130, and the
        // last one ends at 146.
        y += 2 * s + regularButton_->height();
    }
    if (audioOnlyVisible_) {
        audioOnlyBox_->move(0, y + s);
        y += s + audioOnlyBox_->height();
    }
    if (cameraOptionVisible_) {
        cameraOffBox_->move(0, y + s);
        y += s + cameraOffBox_->height();
    }
    if (modeChoiceVisible_)
        allMutedBox_->move(0, y + s);
}

// Called with the id of the button just checked, where 1 is the moderated one. Checking that id
// again changes nothing.
void ConferenceCallParamsWidget::updateMode(int mode)
{
    modeGroup_->setCheckedId(mode);
    audioOnlyBox_->setVisible(audioOnlyVisible_);
    cameraOffBox_->setVisible(cameraOptionVisible_);
    allMutedBox_->setVisible(mode == 1);
}

}  // namespace crv::gui
