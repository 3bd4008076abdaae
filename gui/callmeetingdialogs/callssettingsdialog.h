// "Calls Settings": the camera, microphone and speakers for calls with a
// level meter, a test sound and a live preview, and the microphone problem
// notices. During a call only the microphone and speaker sections show.
#pragma once

#include "base/callwatcher.h"
#include "config/callsconfig.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class QStringListModel;

namespace crv {
class ModelPhoneDevices;
}

namespace crv::calls {
class LocalCamera;
struct PhoneDevice;
}  // namespace crv::calls

namespace crv::gui {

class AbstractButton;
class ButtonsGroup;
class Checkbox;
class ComboBox;
class Label;
class LineInput;
class ListView;
class ProgressBar;
class RadioButton;
class TextButton;
class VideoWidget;

class CallsSettingsDialog : public Dialog {
    Q_OBJECT

public:
    class Content;

    explicit CallsSettingsDialog(std::function<void()> closeCallback);
    ~CallsSettingsDialog() override;

    Content* content() const { return content_; }

    bool canAccept() override;
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;

private:
    int layoutWidth() const;
    void finish();

    Content* content_;
    std::function<void()> closeCallback_;
};

class CallsSettingsDialog::Content : public RVWidget, public calls::CallWatcher {
public:
    explicit Content(CallsSettingsDialog* dialog);
    ~Content() override;

    void loadSettings();
    config::CallsConfig collectConfig() const;
    config::TurnConfig collectTurnConfig() const;
    void applySettings();
    void resetToDefaults();
    bool validate();
    void onCameraSelectionChanged();
    void updateLayout(int width);
    void callStateChanged(CallStates state) override;
    void playTestSound();

    bool isInCallMode() const { return callWasActive_; }
    calls::LocalCamera* camera() const { return camera_; }
    ListView* cameraList() const { return cameraList_; }
    ListView* microphoneList() const { return microphoneList_; }
    ListView* speakersList() const { return speakersList_; }
    ProgressBar* levelBar() const { return levelBar_; }
    VideoWidget* preview() const { return preview_; }
    Checkbox* notifyBox() const { return notifyBox_; }
    Checkbox* soundBox() const { return soundBox_; }
    ComboBox* intervalBox() const { return intervalBox_; }
    TextButton* playSoundButton() const { return playSoundButton_; }
    Label* cameraCaption() const { return cameraCaption_; }
    Label* resolutionCaption() const { return resolutionCaption_; }
    const QList<RadioButton*>& resolutionButtons() const { return resolutionButtons_; }
    Checkbox* udpBox() const { return udpBox_; }
    Checkbox* tcpBox() const { return tcpBox_; }
    ListView* iceList() const { return iceList_; }
    LineInput* turnPasswordInput() const { return turnPassword_; }

private:
    void selectDevice(ListView* list, ModelPhoneDevices* model, const QString& key,
                      const QList<calls::PhoneDevice>& devices);
    static QString selectedKey(const ListView* list);
    static void selectRows(ListView* list, const QList<bool>& selected);
    Label* caption(const QString& text);
    ListView* deviceList();
    void setAdvancedHidden();

    CallsSettingsDialog* dialog_;
    calls::LocalCamera* camera_ = nullptr;
    bool callWasActive_;
    bool loading_ = false;
    ModelPhoneDevices* camerasModel_ = nullptr;
    ModelPhoneDevices* microphonesModel_;
    ModelPhoneDevices* speakersModel_;
    QStringListModel* featuresModel_ = nullptr;
    QStringListModel* iceModel_ = nullptr;
    QStringListModel* intervalsModel_;
    QTimer levelTimer_;

    Label* microphoneCaption_;
    ListView* microphoneList_;
    ProgressBar* levelBar_;
    Checkbox* notifyBox_;
    Checkbox* soundBox_;
    ComboBox* intervalBox_;
    Label* speakersCaption_;
    ListView* speakersList_;

    TextButton* playSoundButton_ = nullptr;
    Label* cameraCaption_ = nullptr;
    ListView* cameraList_ = nullptr;
    VideoWidget* preview_ = nullptr;
    Label* resolutionCaption_ = nullptr;
    ButtonsGroup* resolutionGroup_ = nullptr;
    QList<RadioButton*> resolutionButtons_;

    TextButton* resetButton_ = nullptr;
    Label* advancedCaption_ = nullptr;
    Checkbox* h264Box_ = nullptr;
    Checkbox* extendedLogsBox_ = nullptr;
    Label* iceCaption_ = nullptr;
    ListView* iceList_ = nullptr;
    Label* transportCaption_ = nullptr;
    Checkbox* udpBox_ = nullptr;
    Checkbox* tcpBox_ = nullptr;
    Label* layeringCaption_ = nullptr;
    ButtonsGroup* layeringGroup_ = nullptr;
    QList<RadioButton*> layeringButtons_;
    Label* featuresCaption_ = nullptr;
    ListView* featuresList_ = nullptr;
    Label* turnCaption_ = nullptr;
    LineInput* turnUrl_ = nullptr;
    LineInput* turnUser_ = nullptr;
    LineInput* turnPassword_ = nullptr;
};

}  // namespace crv::gui
