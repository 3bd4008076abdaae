/*
 * Lists the offered devices with the first one selected, and on acceptance writes the selected id
 * to the calls configuration before telling the call code to update. While the dialog is open,
 * each device check of the manager narrows the offer through keepListed(), which keeps offered_
 * and the list model in step. The offer can shrink but never grow. The dialog closes when no
 * offered device is left or when the call ends.
 */
#include "gui/callmeetingdialogs/phonedevicesdialog.h"

#include "calls/phonedevicesmanager.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/lists/phonedevicedelegate.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace crv::gui {

namespace {

int s(int value)
{
    return scaled(value, gui::style.scale);
}

// The count picks singular or plural for cameras and microphones; speakers have one text for both.
// Any other kind gives an empty string.
QString kindText(int kind, qsizetype count)
{
    switch (kind) {
        case calls::VideoCapture:
            return count == 1 ? Dialog::tr("camera") : Dialog::tr("cameras");
        case calls::AudioInput:
            return count == 1 ? Dialog::tr("microphone") : Dialog::tr("microphones");
        case calls::AudioPlayback:
            return Dialog::tr("speakers/headphones");
        default:
            return QString();
    }
}

}  // namespace

PhoneDevicesDialog::PhoneDevicesDialog(int kind, const QList<calls::PhoneDevice>& devices)
    : Dialog(QString(), Dialog::tr("Ok"), Dialog::tr("Cancel"),
             DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      kind_(kind),
      offered_(devices),
      devicesModel_(new ModelPhoneDevices(this)),
      questionLabel_(new Label(this, Dialog::tr("Do you want to use it in the call?"),
                               gui::style.fontRegular15, Qt::AlignLeft | Qt::AlignVCenter, -1)),
      devicesView_(new ListView(this, ListView::HideScrollBarOnLeave))
{
    devicesModel_->setDevices(devices);
    devicesView_->setItemDelegate(new PhoneDeviceDelegate(devicesView_));
    devicesView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model is set before the selection is touched, because a Qt item view has no selection
    // model until it has a model.
    devicesView_->setModel(devicesModel_);
    if (devicesModel_->rowCount() > 0)
        devicesView_->selectionModel()->select(devicesModel_->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
    // Two cameras give "New cameras detected", one gives "New camera detected". With kind 0 or an
    // empty list the title stays empty.
    if (kind != 0 && !devices.isEmpty())
        setTitle(Dialog::tr("New %0 detected").arg(kindText(kind, devices.size())));
    // Without an existing manager nothing is connected, and the offer stays as it was passed in.
    if (calls::PhoneDevicesManager::exists()) {
        calls::PhoneDevicesManager* manager = calls::PhoneDevicesManager::instance();
        connect(manager, &calls::PhoneDevicesManager::devicesChecked, this, [this, manager] {
            switch (kind_) {
                case calls::VideoCapture:
                    keepListed(manager->cameras());
                    break;
                case calls::AudioInput:
                    keepListed(manager->microphones());
                    break;
                case calls::AudioPlayback:
                    keepListed(manager->speakers());
                    break;
                default:
                    break;
            }
        });
    }
}

PhoneDevicesDialog::~PhoneDevicesDialog() = default;

bool PhoneDevicesDialog::canAccept()
{
    return true;
}

bool PhoneDevicesDialog::onAccept()
{
    const QModelIndexList rows = devicesView_->selectionModel()->selectedRows();
    // Nothing selected still counts as accepted: the dialog may close and the configuration is
    // left alone.
    if (rows.isEmpty())
        return true;
    const QString id = rows.first().data(ModelPhoneDevices::IdRole).toString();
    // Edits a copy and stores it whole, so the other call settings keep their values. The update
    // calls take no device argument, so the new id has to be stored before they run.
    config::CallsConfig copy = config::callsConfig();
    switch (kind_) {
        case calls::VideoCapture:
            copy.setVideoCaptureDevice(id);
            config::setCallsConfig(copy);
            calls::updateVideoCaptureDevice();
            break;
        case calls::AudioInput:
            copy.setAudioInputDevice(id);
            config::setCallsConfig(copy);
            calls::updateAudioInputDevice();
            break;
        case calls::AudioPlayback:
            copy.setAudioPlaybackDevice(id);
            config::setCallsConfig(copy);
            calls::updateAudioPlaybackDevice();
            break;
        default:
            break;
    }
    return true;
}

// Filters offered_ against the devices now present, by id and in the offered order. Devices that
// appear only in `listed` are not added.
void PhoneDevicesDialog::keepListed(const QList<calls::PhoneDevice>& listed)
{
    QList<calls::PhoneDevice> left;
    for (const calls::PhoneDevice& device : std::as_const(offered_)) {
        if (calls::holdsDevice(listed, device.id))
            left.append(device);
    }
    // `left` is a subset of offered_, so equal sizes mean that nothing has gone and the user's
    // selection can stay untouched.
    if (left.size() == offered_.size())
        return;
    if (left.isEmpty()) {
        // With offered_ empty, a later check compares 0 with 0 and returns above, so close() is
        // not called a second time from here.
        offered_.clear();
        close();
        return;
    }
    // The selected id is read before the model gets its new rows, since row numbers shift. With A,
    // B, C offered and C selected, losing A puts C at row 1, and that row is selected again.
    // Losing C itself falls back to row 0.
    const QModelIndexList rows = devicesView_->selectionModel()->selectedRows();
    const QString selected =
        rows.isEmpty() ? QString() : rows.first().data(ModelPhoneDevices::IdRole).toString();
    offered_ = left;
    devicesModel_->setDevices(left);
    int row = 0;
    for (int i = 0; i < left.size(); ++i) {
        if (left.at(i).id == selected)
            row = i;
    }
    devicesView_->selectionModel()->select(devicesModel_->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect);
    // The list height depends on the row count, so the content height has just changed.
    updateHolder();
}

// Asks the delegate once, with an invalid index, and takes that height for every row. An empty
// model still gets the height of one row. Three devices with rows 40 high need 120.
int PhoneDevicesDialog::listHeight() const
{
    const int row =
        devicesView_->itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    return std::max(1, devicesModel_->rowCount()) * row;
}

int PhoneDevicesDialog::contentWidth()
{
    return s(400);
}

int PhoneDevicesDialog::contentHeight()
{
    // Uses the same label height, gap and list height as layoutContent(); change both together or
    // the list will not fit the dialog.
    return questionLabel_->sizeHint().height() + s(12) + listHeight();
}

void PhoneDevicesDialog::layoutContent()
{
    const int labelHeight = questionLabel_->sizeHint().height();
    questionLabel_->setGeometry(0, 0, width(), labelHeight);
    devicesView_->setGeometry(0, labelHeight + s(12), width(), listHeight());
}

void PhoneDevicesDialog::callStateChanged(CallStates state)
{
    // The question is about the current call, so it goes once that call is ending, has failed or
    // no longer exists.
    if (state == INACTIVE || state == ERROR || state == DISCONNECTING)
        close();
}

}  // namespace crv::gui
