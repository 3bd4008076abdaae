/*
 * Serves a flat list of call devices to Qt views from a list held by value, and swaps the whole
 * list inside a model reset, so indexes a view held before the swap are no longer valid.
 */
#include "gui/lists/modelphonedevices.h"

namespace crv {

ModelPhoneDevices::ModelPhoneDevices(QObject* parent) : QAbstractListModel(parent) {}

int ModelPhoneDevices::rowCount(const QModelIndex&) const
{
    return int(devices_.size());
}

QVariant ModelPhoneDevices::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= devices_.size())
        return QVariant();
    const calls::PhoneDevice& device = devices_.at(row);
    switch (role) {
        // Plain display text and NameRole give the same name.
        case Qt::DisplayRole:
        case NameRole:
            return device.name;
        case IdRole:
            return device.id;
        default:
            return QVariant();
    }
}

void ModelPhoneDevices::setDevices(const QList<calls::PhoneDevice>& devices)
{
    beginResetModel();
    devices_ = devices;
    endResetModel();
}

}  // namespace crv
