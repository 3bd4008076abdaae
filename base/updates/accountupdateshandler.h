#pragma once

#include "base/updates/persistupdateshandler.h"
#include "base/updates/updatesprocessor.h"
#include "net/error.h"
#include "net/rpcsender.h"
#include "tl/core/containers.h"
#include "tl/schema/updates/dispatchers.h"

#include <QSharedPointer>

namespace tl::organization {
class TLOrganization;
}

namespace tl::updates {
class TLAccountDifference;
class TLAccountState;
class TLAccountUpdate;
}  // namespace tl::updates

namespace crv::base {

class PersistentAccount;

// The update stream of the signed-in account across its organisations:
// memberships, invitations, roles, settings, business status, bot records
// and security notices, kept in seq order, caught up by state and difference
// requests sent outside any organisation. Owned by the account manager,
// which binds its state callback right after making it; the account is not
// owned and must outlive the handler. GUI thread only.
class AccountUpdatesHandler : public PersistUpdatesHandler,
                              public UpdatesProcessor<tl::updates::TLAccountUpdate>,
                              public AbstractAccountUpdatesHandler,
                              public rpc::RpcSender {
public:
    explicit AccountUpdatesHandler(PersistentAccount* account);
    // Cancels the requests still pending; held updates go with the processor.
    ~AccountUpdatesHandler() override;

    PersistentAccount* account() const { return account_; }

    bool hasState() const override;
    void clearState() override;
    AbstractAsyncOp makeStateRequest() override;
    AbstractAsyncOp makeDifferenceRequest() override;
    bool handleUpdates(const QSharedPointer<tl::TLModel>& updates) override;
    void clearPending() override;
    void applyUpdate(const UpdatePtr& update) override;
    void onGapTimeout() override;

    // The seq of the last applied update; -1 without state.
    qint32 localSeq() const { return localSeq_; }

    // The replies of the stream's two requests.
    void onUpdatesState(QSharedPointer<tl::updates::TLAccountState> state);
    void onUpdatesStateError(Error error);
    void onUpdatesDifference(QSharedPointer<tl::updates::TLAccountDifference> difference);
    // A missed-updates error signs the user out, queued after this call.
    void onUpdatesDifferenceError(Error error);

    void handler(const tl::updates::TL_accountUpdateBotInfo* update) const override;
    void handler(
        const tl::updates::TL_accountUpdateBusinessProfileDowngraded* update) const override;
    void handler(const tl::updates::TL_accountUpdateBusinessProfileUpgraded* update) const override;
    void handler(const tl::updates::TL_accountUpdateEmpty* update) const override;
    void handler(const tl::updates::TL_accountUpdateInvitationDeclined* update) const override;
    void handler(const tl::updates::TL_accountUpdateJoinOrganization* update) const override;
    void handler(const tl::updates::TL_accountUpdateLeaveOrganization* update) const override;
    void handler(const tl::updates::TL_accountUpdateNewAuthorization* update) const override;
    void handler(const tl::updates::TL_accountUpdateNewInvitation* update) const override;
    void handler(const tl::updates::TL_accountUpdateNotifySettings* update) const override;
    void handler(const tl::updates::TL_accountUpdateOrganizationCreated* update) const override;
    void handler(const tl::updates::TL_accountUpdateOrganizationName* update) const override;
    void handler(const tl::updates::TL_accountUpdateOrganizationPhoto* update) const override;
    void handler(
        const tl::updates::TL_accountUpdateOrganizationSettingsUpdated* update) const override;
    void handler(const tl::updates::TL_accountUpdateResetNotifySettings* update) const override;
    void handler(const tl::updates::TL_accountUpdateRoleGranted* update) const override;
    void handler(const tl::updates::TL_accountUpdateRoleRevoked* update) const override;
    void handler(const tl::updates::TL_accountUpdateTwoAuthEmailConfirmed* update) const override;
    void handler(const tl::updates::TL_accountUpdateTwoAuthPasswordChanged* update) const override;

private:
    using OrganizationList = tl::core::TLptrVector<tl::organization::TLOrganization>;

    // Adds the organisations the account does not hold yet, in list order.
    void addOrganizations(const OrganizationList& organizations);
    // Applies one difference when `reached` is ahead of the local seq; false
    // when it is not (nothing applied).
    bool applyDifference(const tl::core::TLptrVector<tl::updates::TLAccountUpdate>& updates,
                         const OrganizationList& organizations,
                         const QSharedPointer<tl::updates::TLAccountState>& reached);

    PersistentAccount* account_;
};

}  // namespace crv::base
