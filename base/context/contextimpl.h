#pragma once

#include "app/core/asyncop.h"
#include "base/context/context.h"
#include "net/rpcsender.h"

#include <QSharedPointer>

namespace tl::business {
class TLBusinessCategoriesResponse;
}
namespace tl::users {
class TLUsers;
}

namespace crv {

class Error;

namespace base {

class RVOrganization;

// The context of one organisation of the signed-in account. Its start loads
// the own user, the business categories and the contacts, then starts the
// update streams; it acknowledges received messages and reports the screen
// the user looks at. Every request it sends runs in its organisation.
class ContextImpl : public Context, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    // The record stays the account's.
    explicit ContextImpl(RVOrganization* organization);
    // Drops the categories handle, then the sender cancels what is pending.
    ~ContextImpl() override;

    void sendNavigationState() override;
    bool hasEditableProfiles() const override;
    QString organizationName() const override;
    RVOrganization* organization() const override;
    bool isFeature8Available() const override;
    bool isTemporary() const override;
    void onUnreadCountChanged() override;
    void load() override;
    void cancelRequests() override;
    bool canHandleUpdates() const override;
    void onMessageReceived(const RVPeerData* peer, int maxId) override;
    int organizationId() const override;
    IOrganizationContext* organizationContext() override;

    // (Re)loads the model's business categories; a temporary error sends
    // again at once.
    void loadBusinessCategories();

    // Reply handlers of the own-user request.
    void onSelfUserLoaded(QSharedPointer<tl::users::TLUsers> users);
    void onSelfUserError(Error error);

private:
    void requestSelfUserDetails();
    void onBusinessCategories(
        const QSharedPointer<tl::business::TLBusinessCategoriesResponse>& answer);
    void onBusinessCategoriesError(const Error& error);

    RVOrganization* organization_;
    AbstractAsyncOp dataRequest_;
};

}  // namespace base
}  // namespace crv
