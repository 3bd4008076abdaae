#include "gui/lists/dialogscomparator.h"

namespace crv {

bool operator<(const DialogsComparator& a, const DialogsComparator& b)
{
    if (a.group != b.group)
        return a.group < b.group;
    if (a.group != 0)
        return a.time < b.time;
    if (a.time != b.time)
        return a.time > b.time;
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    if (a.peerType != b.peerType)
        return a.peerType < b.peerType;
    return a.peerId < b.peerId;
}

DialogsComparator DialogsComparator::fromVariant(const QVariant& value)
{
    const QMetaType type = QMetaType::fromType<DialogsComparator>();
    if (value.metaType() == type)
        return *static_cast<const DialogsComparator*>(value.constData());
    if (!value.isValid() || !value.canConvert(type))
        return DialogsComparator();
    QVariant copy = value;
    if (!copy.convert(type))
        return DialogsComparator();
    return *static_cast<const DialogsComparator*>(copy.constData());
}

void DialogsComparator::registerMetaType()
{
    static const int id = qRegisterMetaType<DialogsComparator>("crv::DialogsComparator");
    Q_UNUSED(id);
}

}  // namespace crv
