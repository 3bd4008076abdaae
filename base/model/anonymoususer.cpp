#include "base/model/anonymoususer.h"

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "base/model/tltext.h"
#include "gui/theme/style.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/root/users.h"

namespace crv::base {

namespace anonymous {

RVAnonymousUser::RVAnonymousUser(RVModel* model, qint64 id)
    : RVModelObject(model), RVBusinessProfileOwner(model), id_(id)
{
    setAvatarColors(gui::style.peerColor(id, true, 0), gui::style.peerColor(id, true, 1));
}

RVAnonymousUser::~RVAnonymousUser() = default;

CallParticipantId RVAnonymousUser::participantId() const
{
    return CallParticipantId{
        self_ ? CallParticipantId::AnonymousSelf : CallParticipantId::Anonymous, id_};
}

void RVAnonymousUser::update(const QSharedPointer<tl::anonymous::TLAnonymousUser>& record)
{
    tl::anonymous::TLAnonymousUser* user = record.data();
    if (!user) {
        // Treated as an unknown kind.
    } else if (tl::anonymous::TL_anonymousUser* other = user->asAnonymousUser()) {
        setName(fromTLstring(other->name_));
        accountType_ = other->accountType && other->accountType->asAccountTypeBusiness()
                           ? BusinessAccount
                           : RegularAccount;
        return;
    } else if (tl::anonymous::TL_anonymousUserSelf* own = user->asAnonymousUserSelf()) {
        setName(fromTLstring(own->name_));
        self_ = true;
        return;
    } else if (user->asAnonymousUserSelfEmpty()) {
        setName(QString());
        self_ = true;
        return;
    } else if (user->asAnonymousUserEmpty()) {
        setName(QString());
        return;
    }
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             QStringLiteral("RVAnonymousUser::update() unknown type id"));
}

void RVAnonymousUser::setName(const QString& text)
{
    const QString name = withoutFormattingCharacters(text);
    name_ = name;
    if (name.isEmpty()) {
        setAvatarText(QStringLiteral("?"));
        return;
    }
    // One code point, so a name that starts with a surrogate pair keeps it.
    const int length =
        name.at(0).isHighSurrogate() && name.size() > 1 && name.at(1).isLowSurrogate() ? 2 : 1;
    setAvatarText(name.left(length).toUpper());
}

}  // namespace anonymous

RVChatParticipantAnonymousUser::~RVChatParticipantAnonymousUser() = default;

}  // namespace crv::base
