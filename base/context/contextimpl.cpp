#include "base/context/contextimpl.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/context/contextcontroller.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "config/defaults.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/account/account.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/users/users.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

// Feature switch of the meetings (also gates joining one by link).
constexpr quint32 kMeetingsFeature = 8;

void logError(const char* label, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, label, error.toString());
}

rpc::RequestOptions contextOptions()
{
    return contextRequestTimings().request;
}

}  // namespace

ContextImpl::ContextImpl(RVOrganization* organization) : organization_(organization) {}

ContextImpl::~ContextImpl()
{
    // Released without cancelling; the sender part cancels what is pending.
    dataRequest_ = AbstractAsyncOp();
}

void ContextImpl::sendNavigationState()
{
    apiWrapper()->updateNavigationState(
        QSharedPointer<tl::account::TL_navigationStateConversations>::create());
}

bool ContextImpl::hasEditableProfiles() const
{
    return organization_ && organization_->editableProfiles();
}

QString ContextImpl::organizationName() const
{
    return organization_ ? organization_->name() : QString();
}

RVOrganization* ContextImpl::organization() const
{
    return organization_;
}

bool ContextImpl::isFeature8Available() const
{
    return config::isFeatureAvailable(kMeetingsFeature);
}

bool ContextImpl::isTemporary() const
{
    return false;
}

// Organisation lists redraw their badges; the main window counts again once.
void ContextImpl::onUnreadCountChanged()
{
    AccountManager* accounts = AccountManager::instance();
    PersistentAccount* account =
        accounts && accounts->account() ? accounts->account()->asPersistent() : nullptr;
    if (account && organization_)
        account->notifyOrganizationUpdated(organization_);
    if (UiFacade::isRegistered())
        UiFacade::instance()->requestUnreadCounterRefresh();
}

void ContextImpl::load()
{
    if (model()->selfUser()) {
        requestSelfUserDetails();
    } else {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> self;
        self.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        send(QSharedPointer<tl::users::TLPGetUsers>::create(self),
             rpc::RpcResultCallback<ContextImpl, tl::users::TLUsers>::create(
                 this, &ContextImpl::onSelfUserLoaded, &ContextImpl::onSelfUserError),
             contextOptions());
    }
    loadBusinessCategories();
    controller()->loadContacts();
    // A start after a reconnect: the presence may have changed meanwhile.
    controller()->reloadStatuses();
    startUpdates();
}

void ContextImpl::requestSelfUserDetails()
{
    const RVUser* self = model()->user(model()->selfUserId());
    if (!self)
        return;
    apiWrapper()->requestFullUserInfo(self);
    apiWrapper()->requestBusinessProfile(self, {});
    apiWrapper()->requestExtendedUserProfile(self, {});
}

void ContextImpl::onSelfUserLoaded(QSharedPointer<tl::users::TLUsers> users)
{
    tl::users::TL_users* list = users ? users->asUsers() : nullptr;
    if (!list || list->users.isEmpty()) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 "TLPGetUsers(self) not found");
        return;
    }
    model()->addUsers(list->users, true);
    if (model()->selfUser())
        requestSelfUserDetails();
}

void ContextImpl::onSelfUserError(Error error)
{
    logError("TLPGetUsers(self)", error);
    UiFacade::instance()->showError(
        QCoreApplication::translate("ContextImpl", "Failed to get user info."), QString());
}

void ContextImpl::loadBusinessCategories()
{
    model()->businessCategories()->clear();
    dataRequest_ =
        send(QSharedPointer<tl::business::TLPGetBusinessCategories>::create(),
             rpc::makeCallback<tl::business::TLBusinessCategoriesResponse>(
                 [this](QSharedPointer<tl::business::TLBusinessCategoriesResponse> answer) {
                     onBusinessCategories(answer);
                 },
                 [this](Error error) { onBusinessCategoriesError(error); }),
             contextOptions());
}

void ContextImpl::onBusinessCategories(
    const QSharedPointer<tl::business::TLBusinessCategoriesResponse>& answer)
{
    tl::business::TL_businessCategoriesResponse* response =
        answer ? answer->asBusinessCategoriesResponse() : nullptr;
    if (!response)
        return;
    for (const auto& item : response->businessCategories) {
        if (tl::business::TL_businessCategory* category =
                item ? item->asBusinessCategory() : nullptr)
            model()->businessCategories()->add(qint64(category->id.value),
                                               fromTLstring(category->name));
    }
}

void ContextImpl::onBusinessCategoriesError(const Error& error)
{
    logError("TLPGetBusinessCategories", error);
    if (error.isTemporary()) {
        loadBusinessCategories();
        return;
    }
    UiFacade::instance()->showError(QStringLiteral("Failed to load data."), QString());
}

void ContextImpl::cancelRequests()
{
    dataRequest_.cancel();
    cancelAllRequests();
}

bool ContextImpl::canHandleUpdates() const
{
    return true;
}

void ContextImpl::onMessageReceived(const RVPeerData* peer, int maxId)
{
    if (!peer)
        return;
    send(QSharedPointer<tl::messages::TLPReceiveMessages>::create(peer->inputPeer(),
                                                                  tl::core::TLint(maxId)),
         rpc::makeErrorCallback([](Error error) { logError("TLPReceiveMessages", error); }),
         contextOptions());
}

int ContextImpl::organizationId() const
{
    return organization_ ? organization_->id() : 0;
}

IOrganizationContext* ContextImpl::organizationContext()
{
    return this;
}

}  // namespace crv::base
