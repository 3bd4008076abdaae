#pragma once

#include <memory>

#include "base/context/context.h"

namespace crv::base {

class TempMeetingManager;

// The context of an organisation used without an account of one's own (a
// guest with a link, or a temporary account): it knows the organisation id
// and token and sends nothing by itself.
class TempContextImpl : public Context {
    Q_OBJECT

public:
    TempContextImpl(int organizationId, const QString& organizationToken);
    ~TempContextImpl() override;

    bool hasEditableProfiles() const override;
    QString organizationName() const override;
    RVOrganization* organization() const override;
    bool isFeature8Available() const override;
    bool isTemporary() const override;
    // Only starts the update streams.
    void load() override;
    void cancelRequests() override;
    bool canHandleUpdates() const override;
    void onMessageReceived(const RVPeerData* peer, int maxId) override;
    int organizationId() const override;

    // Opens a call (isMeeting false) or meeting link: a new meeting manager
    // replaces the previous one and starts.
    void joinByInvitation(bool isMeeting, const QString& token);
    TempMeetingManager* meetingManager() const { return meetingManager_.get(); }

private:
    int organizationId_;
    std::unique_ptr<TempMeetingManager> meetingManager_;
};

}  // namespace crv::base
