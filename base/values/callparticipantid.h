#pragma once

#include <QSharedPointer>
#include <QtGlobal>

namespace tl::calls::conference {
class TLConferenceCallParticipant;
class TLConferenceParticipantId;
class TLInputConferenceParticipant;
}  // namespace tl::calls::conference

namespace crv::base {

// Who takes part in a conference call: a registered user (type 0, the user
// id), an anonymous participant (type 1) or the current user taking part
// anonymously (type 2), both with the anonymous participant id.
class CallParticipantId {
public:
    enum Type : qint32 { User = 0, Anonymous = 1, AnonymousSelf = 2 };

    constexpr CallParticipantId() = default;
    constexpr CallParticipantId(qint32 type, qint64 id) : type_(type), id_(id) {}
    // A registered user.
    constexpr explicit CallParticipantId(qint64 userId) : type_(User), id_(userId) {}
    // A participant as the server lists it; the null id for a null pointer.
    explicit CallParticipantId(
        const QSharedPointer<tl::calls::conference::TLConferenceCallParticipant>& participant);
    explicit CallParticipantId(
        const QSharedPointer<tl::calls::conference::TLConferenceParticipantId>& participantId);

    constexpr qint32 type() const { return type_; }
    constexpr qint64 id() const { return id_; }
    constexpr bool isNull() const { return id_ == 0; }

    // Type 1: the anonymous participant (64-bit id); type 2: the own
    // anonymous self; any other type: the user (the id as int32).
    QSharedPointer<tl::calls::conference::TLInputConferenceParticipant> toTL() const;

    friend constexpr bool operator==(const CallParticipantId& a, const CallParticipantId& b)
    {
        return a.type_ == b.type_ && a.id_ == b.id_;
    }
    friend constexpr bool operator!=(const CallParticipantId& a, const CallParticipantId& b)
    {
        return !(a == b);
    }
    // By type, then by id.
    friend constexpr bool operator<(const CallParticipantId& a, const CallParticipantId& b)
    {
        return a.type_ != b.type_ ? a.type_ < b.type_ : a.id_ < b.id_;
    }

private:
    qint32 type_ = User;
    qint64 id_ = 0;
};

}  // namespace crv::base
