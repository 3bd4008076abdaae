#pragma once

#include "base/model/avatarowner.h"
#include "base/values/callparticipantid.h"

#include <QString>

namespace crv::base {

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

// Stands for a call participant whose user record the model lacks: "User #id"
// (or "Unknown user" for the null id) on the id's colours with "?".
class CallerUserUnknown : public CallerUser, public AvatarProvider {
public:
    explicit CallerUserUnknown(const CallParticipantId& id) : id_(id) {}

    CallParticipantId participantId() const override { return id_; }
    AvatarProvider* avatarProvider() override { return this; }
    QString name() const override;

    QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) override;
    const gui::Color& avatarColor(int index) override;
    QString avatarText() override;

private:
    CallParticipantId id_;
};

}  // namespace crv::base
