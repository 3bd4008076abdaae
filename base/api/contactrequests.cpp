// Contacts, profile photo, alias and navigation state.

#include "app/core/numbers.h"
#include "app/core/uifacade.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/transport/void.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

QString contactPhone(const QString& phone)
{
    if (phone.isEmpty() || phone.startsWith(QLatin1Char('+')))
        return phone;
    return QLatin1Char('+') + phone;
}

}  // namespace

void ApiWrapper::importContact(const QString& firstName, const QString& lastName,
                               const QString& phone, const QString& email)
{
    quint64 clientId = 0;
    randomBytes(&clientId, qint32(sizeof(clientId)));
    tl::core::TLptrVector<tl::TLInputContact> contacts;
    contacts.append(QSharedPointer<tl::TL_inputContact>::create(
        tl::core::TLlong(clientId), tl::core::TLstring(contactPhone(phone)),
        tl::core::TLstring(email), tl::core::TLstring(firstName), tl::core::TLstring(lastName)));
    using Request = tl::contacts::TLPImportContacts;
    using Answer = Request::Answer;
    send(make<Request>(std::move(contacts), tl::core::TLstring(QStringLiteral("ZZ"))),
         rpc::makeCallback<Answer>(
             [this](QSharedPointer<Answer> answer) {
                 tl::contacts::TL_importedContacts* imported =
                     answer ? answer->asImportedContacts() : nullptr;
                 if (!imported || !context_)
                     return;
                 const tl::core::TLptrVector<tl::TLUser>& users = imported->users;
                 if (users.isEmpty()) {
                     if (context_->isCurrent())
                         UiFacade::instance()->showInfo(
                             QCoreApplication::translate("ApiWrapper", "User not found."),
                             QString());
                     return;
                 }
                 context_->model()->addUsers(users, true);
                 const tl::TL_user* first = users.first() ? users.first()->asUser() : nullptr;
                 if (first && context_->isCurrent())
                     context_->setCurrentPeer(PeerId{PeerId::User, first->id().value}, false);
             },
             commonErrorLine<Request>()));
}

void ApiWrapper::addContact(qint64 userId, const QString& firstName, const QString& lastName)
{
    using Request = tl::contacts::TLPAddContact;
    send(make<Request>(low32(userId), tl::core::TLstring(firstName), tl::core::TLstring(lastName),
                       tl::core::TLvector<tl::core::TLlong>()),
         rpc::makeCallback<Request::Answer>(
             [this, userId](QSharedPointer<Request::Answer>) {
                 if (context_ && context_->isCurrent())
                     context_->setCurrentPeer(PeerId{PeerId::User, userId}, false);
             },
             commonErrorLine<Request>()));
}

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
        sendAnswerIgnored<Request>(std::move(states), tl::core::TLptrVector<tl::TLInputUser>());
}

}  // namespace crv::base
