#pragma once

#include "base/appmanager/meetinginvitationinfo.h"
#include "gui/widgets/rvwidget.h"

namespace crv::gui {

class ButtonsGroup;
class Checkbox;
class Label;
class RadioButton;

// The choices a conference call starts with: regular or moderated, audio
// only, the own camera off, and for a moderated call whether everybody
// starts muted. Sized by its size hint, laid out on resize.
class ConferenceCallParamsWidget : public RVWidget {
    Q_OBJECT

public:
    // `cameraOption` counts only when a camera can be used.
    ConferenceCallParamsWidget(QWidget* parent, bool modeChoice, bool cameraOption,
                               bool audioOnlyOption);
    ~ConferenceCallParamsWidget() override;

    void setOptionsVisible(bool visible);
    base::ConferenceCallParams params() const;

    QSize sizeHint() const override;

    RadioButton* regularButton() const { return regularButton_; }
    RadioButton* moderatedButton() const { return moderatedButton_; }
    Checkbox* audioOnlyBox() const { return audioOnlyBox_; }
    Checkbox* cameraOffBox() const { return cameraOffBox_; }
    Checkbox* allMutedBox() const { return allMutedBox_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMode(int mode);

    bool modeChoiceVisible_;
    bool cameraOptionVisible_;
    bool audioOnlyVisible_;
    Label* titleLabel_;
    RadioButton* regularButton_;
    RadioButton* moderatedButton_;
    ButtonsGroup* modeGroup_;
    Checkbox* audioOnlyBox_;
    Checkbox* cameraOffBox_;
    Checkbox* allMutedBox_;
};

}  // namespace crv::gui
