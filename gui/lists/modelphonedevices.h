#pragma once

#include "calls/callsmodule.h"

#include <QAbstractListModel>
#include <QList>

namespace crv {

// One kind of call device (cameras, microphones or speakers) as a list: the
// screens fill it from call control's device lists and read the chosen id
// back from role 256.
class ModelPhoneDevices : public QAbstractListModel {
public:
    enum Role : int {
        IdRole = 256,
        NameRole = 257,
    };

    explicit ModelPhoneDevices(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces the list in one model reset.
    void setDevices(const QList<calls::PhoneDevice>& devices);

private:
    QList<calls::PhoneDevice> devices_;
};

}  // namespace crv
