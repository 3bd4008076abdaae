// The pre-join view of a conference call: the chat's title, the own camera's
// preview, camera, microphone and device set-up buttons, and "Join".
#pragma once

#include "base/appmanager/meetinginvitationinfo.h"
#include "base/model/conferencecall.h"
#include "gui/widgets/rvwidget.h"

namespace crv::calls {
class LocalCamera;
}

namespace crv::gui {

class DeviceSetupWidget;
class FlatButton;
class IconButton;
class Label;
class VideoWidget;

class CallJoinWidget : public RVWidget, public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    explicit CallJoinWidget(QWidget* parent);
    ~CallJoinWidget() override;

    // Copies the call and watches its conference.
    void setJoinableCall(const base::JoinableConferenceCall& call);
    // The preview is wanted; it runs while video is also available.
    void setCameraEnabled(bool enabled);
    // Reloads the devices and reflects the call's mute flags.
    void activate();
    void updateLayout();

    void onConferenceCallChanged() override;

    bool isVideoEnabled() const { return videoEnabled_; }
    bool isCameraEnabled() const { return cameraEnabled_; }
    calls::LocalCamera* camera() const { return camera_; }
    const base::JoinableConferenceCall& joinableCall() const { return joinableCall_; }
    IconButton* backButton() const { return backButton_; }
    Label* titleLabel() const { return titleLabel_; }
    VideoWidget* videoWidget() const { return videoWidget_; }
    IconButton* videoButton() const { return videoButton_; }
    IconButton* audioButton() const { return audioButton_; }
    IconButton* settingsButton() const { return settingsButton_; }
    FlatButton* joinButton() const { return joinButton_; }
    DeviceSetupWidget* deviceSetup() const { return deviceSetup_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setVideoEnabled(bool enabled);
    bool videoAvailable() const;
    void join();

    bool videoEnabled_ = false;
    bool cameraEnabled_ = false;
    calls::LocalCamera* camera_;
    base::JoinableConferenceCall joinableCall_;
    IconButton* backButton_;
    Label* titleLabel_;
    VideoWidget* videoWidget_;
    IconButton* videoButton_;
    IconButton* audioButton_;
    IconButton* settingsButton_;
    FlatButton* joinButton_;
    DeviceSetupWidget* deviceSetup_;
};

}  // namespace crv::gui
