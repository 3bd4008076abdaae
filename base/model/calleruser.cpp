/*
 * Supplies the name and avatar of a call participant known only by its id.
 */
#include "base/model/calleruser.h"

#include "gui/theme/style.h"

#include <QCoreApplication>

namespace crv::base {

CallerUser::~CallerUser() = default;

QString CallerUserUnknown::name() const
{
    if (id_.isNull())
        return QCoreApplication::translate("QApplication", "Unknown user");
    return QCoreApplication::translate("QApplication", "User #%0").arg(id_.id());
}

QSharedPointer<AbstractPhoto> CallerUserUnknown::avatarPhoto(qint32 /*size*/)
{
    return {};
}

const gui::Color& CallerUserUnknown::avatarColor(int index)
{
    // The cast keeps the low eight bits of the index: 256 selects the same colour as 0.
    return gui::style.peerColor(id_.id(), false, quint8(index));
}

QString CallerUserUnknown::avatarText()
{
    return QStringLiteral("?");
}

}  // namespace crv::base
