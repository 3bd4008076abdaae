#pragma once

#include "base/values/callparticipantid.h"

#include <QString>

namespace crv::base {

class AvatarProvider;

// Whoever can appear as a participant of a call, as the call views show it.
class CallerUser {
public:
    CallerUser() = default;
    CallerUser(const CallerUser&) = delete;
    CallerUser& operator=(const CallerUser&) = delete;
    virtual ~CallerUser();

    virtual CallParticipantId participantId() const = 0;
    virtual AvatarProvider* avatarProvider() = 0;
    virtual QString name() const = 0;
};

}  // namespace crv::base
