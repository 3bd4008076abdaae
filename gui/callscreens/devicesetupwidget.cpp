/*
 * Shows the speakers, microphone and camera to choose from and stores the choice in the calls
 * configuration. reloadDevices must be called to fill the boxes; it goes from the device lists and
 * the configuration to the selected rows without writing anything back through the selection
 * itself. A change in a box runs the other way, through applySelection into the configuration, and
 * for the camera box also restarts the camera. withoutRow_ holds the boxes with no chosen device,
 * so that a change in one box does not overwrite another's stored id.
 */
#include "gui/callscreens/devicesetupwidget.h"

#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/label.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSignalBlocker>

namespace crv::gui {

namespace {

int s(int value)
{
    return scaled(value, gui::style.scale);
}

// Looks the text up under the class name of the running application object. The context given to
// QT_TRANSLATE_NOOP only marks the text for extraction, so the two must agree for a translation to
// be found; otherwise the text comes back as written.
QString trApp(const char* text)
{
    const QCoreApplication* app = QCoreApplication::instance();
    return QCoreApplication::translate(app ? app->metaObject()->className() : "QCoreApplication",
                                       text);
}

Label* makeLabel(QWidget* parent, const QString& text, const Font& font)
{
    auto* label = new Label(parent, text, font, Qt::AlignLeft | Qt::AlignVCenter, -1);
    label->setColors(Color(Qt::white));
    return label;
}

ComboBox* makeBox(QWidget* parent)
{
    auto* box = new ComboBox(parent, Color(Qt::white), Color(0x99, 0x99, 0x99, 255),
                             gui::style.fontRegular13, nullptr, true);
    box->setBackground(Color(0x30, 0x30, 0x30, 255));
    box->setHoverBackground(Color(0x36, 0x36, 0x36, 255));
    return box;
}

// The first row below the widget, one more than QRect::bottom() would give.
int bottomOf(const QWidget* w)
{
    return w->y() + w->height();
}

}  // namespace

DeviceSetupWidget::DeviceSetupWidget(QWidget* parent, calls::LocalCamera* camera)
    : RVWidget(parent),
      camera_(camera),
      speakersModel_(new ModelPhoneDevices(this)),
      microphonesModel_(new ModelPhoneDevices(this)),
      camerasModel_(new ModelPhoneDevices(this)),
      titleLabel_(makeLabel(this, trApp(QT_TRANSLATE_NOOP("crv::RVApp", "Settings")),
                            gui::style.fontRegular14)),
      speakersLabel_(makeLabel(this, trApp(QT_TRANSLATE_NOOP("crv::RVApp", "Speakers")),
                               gui::style.fontRegular13)),
      microphoneLabel_(makeLabel(this, trApp(QT_TRANSLATE_NOOP("crv::RVApp", "Microphone")),
                                 gui::style.fontRegular13)),
      cameraLabel_(makeLabel(this, trApp(QT_TRANSLATE_NOOP("crv::RVApp", "Camera")),
                             gui::style.fontRegular13)),
      speakersBox_(makeBox(this)),
      microphoneBox_(makeBox(this)),
      cameraBox_(makeBox(this))
{
    for (ComboBox* box : {microphoneBox_, speakersBox_, cameraBox_}) {
        connect(box, &ComboBox::selectionChanged, this, [this, box](const QModelIndex& index) {
            // A valid row of the box's current model is a real choice, so its device may be stored
            // from now on. An index left from another model does not count.
            if (index.isValid() && index.model() == box->model())
                withoutRow_.remove(box);
            if (box == cameraBox_)
                onCameraSelected();
            else
                applySelection();
        });
    }
}

DeviceSetupWidget::~DeviceSetupWidget() = default;

// Takes in the devices present now and selects the configured ones. The models are filled and set
// before the selection, because the row to select must belong to the box's model.
void DeviceSetupWidget::reloadDevices()
{
    const QList<calls::PhoneDevice> speakers = calls::audioPlaybackDevices();
    const QList<calls::PhoneDevice> microphones = calls::audioInputDevices();
    const QList<calls::PhoneDevice> cameras = calls::videoCaptureDevices();
    speakersModel_->setDevices(speakers);
    microphonesModel_->setDevices(microphones);
    camerasModel_->setDevices(cameras);
    speakersBox_->setModel(speakersModel_);
    microphoneBox_->setModel(microphonesModel_);
    cameraBox_->setModel(camerasModel_);
    // The same model stays adopted across reloads: its rows decide again.
    speakersBox_->setActive(!speakers.isEmpty());
    microphoneBox_->setActive(!microphones.isEmpty());
    cameraBox_->setActive(!cameras.isEmpty());
    const config::CallsConfig& config = config::callsConfig();
    selectDevice(speakersBox_, speakersModel_, config.audioPlaybackDevice(), speakers);
    selectDevice(microphoneBox_, microphonesModel_, config.audioInputDevice(), microphones);
    selectDevice(cameraBox_, camerasModel_, config.videoCaptureDevice(), cameras);
}

void DeviceSetupWidget::selectDevice(ComboBox* box, ModelPhoneDevices* model,
                                     const QString& configuredId,
                                     const QList<calls::PhoneDevice>& devices)
{
    // Selecting a row here only mirrors the configuration. Unblocked, it would run applySelection
    // and write to the configuration while the boxes are still being loaded.
    const QSignalBlocker blocker(box);
    int row = -1;
    // No configured id means the first device. An id that is configured but absent gives no row at
    // all, not a substitute: with devices a, b and c, "b" selects row 1 and "x" selects none.
    if (configuredId.isEmpty()) {
        row = devices.isEmpty() ? -1 : 0;
    } else {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).id == configuredId) {
                row = i;
                break;
            }
        }
    }
    box->setCurrentIndex(row >= 0 ? model->index(row, 0) : QModelIndex());
    // The signal handler that normally clears this mark is blocked, so it is kept up to date by
    // hand.
    if (row >= 0)
        withoutRow_.remove(box);
    else
        withoutRow_.insert(box);
}

// A null string means that the box has no choice to store. The index is checked against the
// current model and its row count, as it may date from before a reload.
QString DeviceSetupWidget::currentId(const ComboBox* box) const
{
    const QModelIndex index = box->currentIndex();
    if (withoutRow_.contains(box) || !box->model() || index.model() != box->model() ||
        index.row() < 0 || index.column() < 0 || index.row() >= box->model()->rowCount())
        return QString();
    return index.data(ModelPhoneDevices::IdRole).toString();
}

void DeviceSetupWidget::applySelection()
{
    const auto chosen = [this](const ComboBox* box) { return currentId(box); };
    // Works on a copy of the whole configuration, so settings not shown here are written back
    // unchanged.
    config::CallsConfig copy = config::callsConfig();
    const QString microphone = chosen(microphoneBox_);
    // Without a choice the stored id stays, so a device that is unplugged for now is still
    // configured when it returns.
    if (!microphone.isNull())
        copy.setAudioInputDevice(microphone);
    const QString speakers = chosen(speakersBox_);
    if (!speakers.isNull())
        copy.setAudioPlaybackDevice(speakers);
    // A hidden camera box must not decide anything, even if it has a row selected.
    if (cameraVisible_) {
        const QString camera = chosen(cameraBox_);
        if (!camera.isNull())
            copy.setVideoCaptureDevice(camera);
    }
    // Stored first, so that the calls code finds the new devices when told to update.
    config::setCallsConfig(copy);
    calls::updateConfig();
}

void DeviceSetupWidget::onCameraSelected()
{
    // The new device goes into the configuration before the camera is restarted. The camera object
    // is optional; without one, storing the choice is all that happens.
    applySelection();
    if (!camera_)
        return;
    camera_->stop();
    // A camera whose row is hidden is stopped and not started again.
    if (cameraVisible_)
        camera_->start();
}

// Changes the rows only: the camera itself is neither started nor stopped here.
void DeviceSetupWidget::setCameraVisible(bool visible)
{
    if (visible == cameraVisible_)
        return;
    cameraVisible_ = visible;
    cameraLabel_->setVisible(visible);
    cameraBox_->setVisible(visible);
    updateLayout();
}

// Sizes everything first and then places it from top to bottom, since each position is taken from
// the bottom of the widget above. At scale 1 a width of 300 leaves boxes of 300 - 16 = 284.
void DeviceSetupWidget::updateLayout()
{
    const int m = s(8);
    const int gap = s(5);
    const int boxWidth = width() - 2 * m;
    speakersBox_->resize(boxWidth, speakersBox_->sizeHint().height());
    microphoneBox_->resize(boxWidth, microphoneBox_->sizeHint().height());
    // Takes the height just given to the speakers box, so that one must be sized first.
    cameraBox_->resize(boxWidth, speakersBox_->height());
    for (Label* label : {titleLabel_, speakersLabel_, microphoneLabel_, cameraLabel_})
        label->resize(label->sizeHint());

    titleLabel_->move(m, m);
    speakersLabel_->move(m, bottomOf(titleLabel_) + m);
    speakersBox_->move(m, bottomOf(speakersLabel_) + gap);
    microphoneLabel_->move(m, bottomOf(speakersBox_) + m);
    microphoneBox_->move(m, bottomOf(microphoneLabel_) + gap);
    if (cameraVisible_) {
        cameraLabel_->move(m, bottomOf(microphoneBox_) + m);
        cameraBox_->move(m, bottomOf(cameraLabel_) + gap);
    }
    // The separating lines depend on where the children are, so moving them calls for a repaint.
    update();
}

// Derived from the children's current geometry, so it is right only after updateLayout. A title at
// 8 with a height of 20 puts the first line at 31. The camera's line exists only while its row is
// shown.
QList<int> DeviceSetupWidget::lineYs() const
{
    QList<int> ys{bottomOf(titleLabel_) + 3, bottomOf(microphoneBox_) + 5};
    if (cameraVisible_)
        ys.append(bottomOf(cameraBox_) + 5);
    return ys;
}

void DeviceSetupWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QColor line(0x19, 0x19, 0x19);
    // A line down the left side; the horizontal ones below cross the full width at the same
    // thickness.
    p.fillRect(QRect(0, 0, s(2), height()), line);
    for (int y : lineYs())
        p.fillRect(QRect(0, y, width(), s(2)), line);
}

void DeviceSetupWidget::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

}  // namespace crv::gui
