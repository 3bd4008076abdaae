// The "Settings" panel of the pre-join view: speakers, microphone and camera
// boxes whose choice is stored and applied to the call library at once.
#pragma once

#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QSet>
#include <QString>

class QModelIndex;

namespace crv {
class ModelPhoneDevices;
}

namespace crv::calls {
class LocalCamera;
struct PhoneDevice;
}  // namespace crv::calls

namespace crv::gui {

class ComboBox;
class Label;

class DeviceSetupWidget : public RVWidget {
    Q_OBJECT

public:
    DeviceSetupWidget(QWidget* parent, calls::LocalCamera* camera);
    ~DeviceSetupWidget() override;

    // Lists the library's devices and shows the configured ones.
    void reloadDevices();
    void setCameraVisible(bool visible);
    bool isCameraVisible() const { return cameraVisible_; }
    void updateLayout();

    ComboBox* speakersBox() const { return speakersBox_; }
    ComboBox* microphoneBox() const { return microphoneBox_; }
    ComboBox* cameraBox() const { return cameraBox_; }
    Label* cameraLabel() const { return cameraLabel_; }
    // The y of each separator line, top to bottom.
    QList<int> lineYs() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySelection();
    void onCameraSelected();
    void selectDevice(ComboBox* box, ModelPhoneDevices* model, const QString& configuredId,
                      const QList<calls::PhoneDevice>& devices);
    // The id of the box's current row; null while it has none.
    QString currentId(const ComboBox* box) const;

    calls::LocalCamera* camera_;
    ModelPhoneDevices* speakersModel_;
    ModelPhoneDevices* microphonesModel_;
    ModelPhoneDevices* camerasModel_;
    bool cameraVisible_ = true;
    Label* titleLabel_;
    Label* speakersLabel_;
    Label* microphoneLabel_;
    Label* cameraLabel_;
    ComboBox* speakersBox_;
    ComboBox* microphoneBox_;
    ComboBox* cameraBox_;
    // Boxes whose shown index is no row of their model.
    QSet<const ComboBox*> withoutRow_;
};

}  // namespace crv::gui
