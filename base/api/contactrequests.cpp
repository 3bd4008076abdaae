// Contacts, profile photo, alias and navigation state.

#include "base/api/apiframe.h"
#include "base/context.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputusers.h"

namespace crv::base {

void ApiWrapper::editContact(qint64 userId, const QString& firstName, const QString& lastName)
{
    fireAndForget<tl::contacts::TLPEditContact>(low32(userId), tl::core::TLstring(firstName),
                                                tl::core::TLstring(lastName));
}

void ApiWrapper::deleteContact(qint64 userId)
{
    tl::core::TLvector<tl::core::TLint> userIds;
    userIds.append(low32(userId));
    fireAndForget<tl::contacts::TLPDeleteContacts>(std::move(userIds));
}

void ApiWrapper::updateProfilePhoto(const QSharedPointer<tl::TLInputPhoto>& photo)
{
    fireAndForget<tl::photos::TLPEditProfilePhoto>(photo, automaticCrop());
}

void ApiWrapper::updateOrganizationPhoto(const QSharedPointer<tl::TLInputPhoto>&) {}

void ApiWrapper::updateUserAlias(const QString& alias)
{
    send(make<tl::alias::TLPUpdateAlias>(QSharedPointer<tl::alias::TL_aliasTypeUser>::create(),
                                         tl::core::TLstring(alias)),
         errorLine(QStringLiteral("TLPUpdateAlias(TL_aliasTypeUser)")));
}

void ApiWrapper::updateNavigationState(const QSharedPointer<tl::account::TLNavigationState>& state)
{
    if (context_ && context_->isTemporary())
        return;
    using Request = tl::account::TLPUpdateNavigationState;
    tl::core::TLptrVector<tl::account::TLNavigationState> states;
    states.append(state);
    navigationStateRequest_ =
        send(make<Request>(std::move(states), tl::core::TLptrVector<tl::TLInputUser>()),
             answerIgnored<Request::Answer>(QLatin1String(Request::kClassName)));
}

}  // namespace crv::base
