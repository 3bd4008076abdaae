#include "base/model/participants.h"

#include "app/core/clock.h"
#include "base/model/photo.h"
#include "base/model/rvuser.h"
#include "gui/theme/style.h"

#include <QCoreApplication>

namespace crv::base {

RVChatParticipant::~RVChatParticipant() = default;

RVChatParticipantUser* RVChatParticipant::toUser()
{
    return nullptr;
}

RVChatParticipantAnonymousUser* RVChatParticipant::toAnonymousUser()
{
    return nullptr;
}

RVChatParticipantUser::~RVChatParticipantUser() = default;

qint64 RVChatParticipantUser::id() const
{
    return user_->id();
}

bool RVChatParticipantUser::isOnline() const
{
    // The group's status line is not refreshed as time passes, so a member
    // whose offline stamp is the current second no longer counts.
    return user_->status() > appClock()->serverTime();
}

RVSender::~RVSender() = default;

RVSenderUnknownUser::~RVSenderUnknownUser() = default;

QString RVSenderUnknownUser::name() const
{
    if (id_ == 0)
        return QCoreApplication::translate("QApplication", "Unknown user");
    return QCoreApplication::translate("QApplication", "User #%0").arg(id_);
}

QSharedPointer<AbstractPhoto> RVSenderUnknownUser::avatarPhoto(qint32 /*size*/)
{
    return {};
}

const gui::Color& RVSenderUnknownUser::avatarColor(int index)
{
    return gui::style.peerColor(id_, false, quint8(index));
}

QString RVSenderUnknownUser::avatarText()
{
    return QStringLiteral("?");
}

}  // namespace crv::base
