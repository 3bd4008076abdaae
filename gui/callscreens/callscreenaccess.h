#pragma once

#include "app/core/rvtypes.h"
#include "base/values/callparticipantid.h"

class QWidget;

namespace crv::base {
class Context;
}

namespace crv::gui {

// What the rows of the call screen's side panel ask of the call screen. The
// call screen, built in a folder above this one, implements it and forwards
// the video questions to its call widget.
class CallScreenAccess {
public:
    virtual ~CallScreenAccess() = default;

    // The widget the participant menu floats on.
    virtual QWidget* callScreenWidget() = 0;
    virtual base::Context* callScreenContext() const = 0;
    // 0 while the central tile shows no remote video.
    virtual tsubscriptionid centralSubscriptionId() const = 0;
    // 0 while no tile shows the participant.
    virtual tsubscriptionid subscriptionForParticipant(const base::CallParticipantId& id) const = 0;
    virtual void showParticipantVideo(const base::CallParticipantId& id) = 0;
};

}  // namespace crv::gui
