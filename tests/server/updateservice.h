#pragma once

// The update streams of the test server, over its session layer: per
// organisation a user log, and one account log, each numbered by seq (an
// append gets the last seq + 1), with its state counters and a retention
// floor below which a difference fails. It answers the state and difference
// requests of both streams and sendMessage (then pushes the message's echo),
// pushes every appended update by its policy, can fault each request type,
// and records the requests it was asked:
//
//     testserver::UpdateService updates(sessions);
//     updates.addOrganization(7, "token", 10);
//     updates.appendUser(7, QSharedPointer<tl::updates::TL_userUpdateEmpty>::create());
//     QTRY_COMPARE(updates.requests(TLPGetUserDifference::kTypeId).size(), 1);
//
// Pushes go to the session newest at the time, or to the newest of one key
// for the transient updates counted per key. The service must go before
// its session server. Every member function may be called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tl {
class TLInputMedia;
class TLMentionedUserEntities;
class TLMessageMedia;
}  // namespace tl
namespace tl::organization {
class TLOrganization;
}
namespace tl::updates {
class TLAccountUpdate;
class TLTransientUpdate;
class TLUserUpdate;
}  // namespace tl::updates

namespace testserver {

struct UpdateServiceState;

enum class Container {
    Short,  // one update
    Full,   // the update with what it mentions
};

// How one update leaves when it is appended.
struct PushPolicy {
    Container container = Container::Short;
    bool withhold = false;  // not pushed: only a difference brings it
    int delayMs = 0;        // pushed that much later
    bool reorder = false;   // pushed right after the next update that is pushed
    bool twice = false;     // pushed two times
};

enum class FaultKind {
    Delay,        // the normal answer, late
    Silence,      // never answered
    Flood,        // errorBadRequestFloodWait20
    Error,        // the given error object
    Undecodable,  // words the answer's type cannot be read from
};

// What the next requests of one method id get instead of their answer. The
// request still takes effect (a sent message's echo is logged); a delayed
// answer keeps its pushes, the other faults drop them.
struct RequestFault {
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0;
    QByteArray errorBody;  // Error
    int times = 1;         // requests served before the fault is dropped; -1 all
};

// One request the service was asked.
struct UpdateRequest {
    quint32 methodId = 0;
    qint32 seq = -1;            // the difference's seq argument; -1 none
    qint32 organizationId = 0;  // 0: not within an organisation
    bool refused = false;       // unknown organisation or wrong token
    qint64 msecs = 0;           // since the service was made
};

// The unread counters of a user state.
struct UserCounters {
    qint32 dialogs = 0;
    qint32 chats = 0;
    qint32 anonymousChats = 0;
    qint32 channels = 0;
    qint32 calls = 0;
    qint32 meetings = 0;
};

class UpdateService {
public:
    // Answers getUserState, getUserDifference, sendMessage, getAccountState
    // and getAccountDifference on `sessions` from now on.
    explicit UpdateService(SessionServer& sessions);
    // Takes its responders back.
    ~UpdateService();
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    // An organisation whose user requests are answered when they carry its
    // token; its log stands at `lastSeq`, which is also its floor.
    void addOrganization(qint32 organizationId, const QByteArray& token, qint32 lastSeq = 0);
    // Another user's token for the same organisation (a second account).
    void addToken(qint32 organizationId, const QByteArray& token);
    void setUserCounters(qint32 organizationId, const UserCounters& counters);
    // A difference from a seq below the floor fails with the missed-updates
    // error (104 for users, 103 for the account).
    void setUserFloor(qint32 organizationId, qint32 floor);
    qint32 lastUserSeq(qint32 organizationId) const;
    // The sender of the echoes (default 1).
    void setOwnUserId(qint32 organizationId, qint32 userId);
    // How echoes of sent messages leave (default: short, at once).
    void setEchoPolicy(qint32 organizationId, const PushPolicy& policy);
    // The id of the next echoed message (default 1, then counting up).
    void setNextMessageId(qint32 organizationId, qint32 messageId);
    // Files the sent media that the echo would otherwise carry as empty (a
    // GIF by its catalogue id); a null answer keeps it empty. Called on the
    // server's thread.
    using MediaFiler = std::function<QSharedPointer<tl::TLMessageMedia>(tl::TLInputMedia&)>;
    void setMediaFiler(const MediaFiler& filer);

    // The account log stands at `lastSeq`, also its floor.
    void startAccountLog(qint32 lastSeq);
    void setAccountUnreadCount(qint32 unreadCount);
    void setAccountFloor(qint32 floor);
    qint32 lastAccountSeq() const;

    // Updates per difference slice (default 100).
    void setSliceSize(int size);

    // Appends the update under the next seq (its seq field is set to it) and
    // pushes it by `policy`; a full container carries `mentioned`. Returns
    // the seq.
    template <class U>
    qint32 appendUser(qint32 organizationId, const QSharedPointer<U>& update,
                      const PushPolicy& policy = {},
                      const QSharedPointer<tl::TLMentionedUserEntities>& mentioned = {})
    {
        return appendUserWith(
            organizationId, update, [update](qint32 seq) { update->seq_ = seq; }, policy,
            mentioned);
    }
    // The same for the account; a full container carries `organizations`.
    template <class U>
    qint32 appendAccount(
        const QSharedPointer<U>& update, const PushPolicy& policy = {},
        const QList<QSharedPointer<tl::organization::TLOrganization>>& organizations = {})
    {
        return appendAccountWith(
            update, [update](qint32 seq) { update->seq_ = seq; }, policy, organizations);
    }
    // Logged updates pushed again, in one container.
    void pushUser(qint32 organizationId, const QList<qint32>& seqs, Container container);
    // The same to the newest session of that key.
    void pushUserTo(quint64 keyId, qint32 organizationId, const QList<qint32>& seqs,
                    Container container);
    void pushAccount(const QList<qint32>& seqs, Container container);
    // A transient update under `useq`, by `policy` (withheld ones are lost).
    void pushTransient(qint32 organizationId, qint32 useq,
                       const QSharedPointer<tl::updates::TLTransientUpdate>& update,
                       const PushPolicy& policy = {},
                       const QSharedPointer<tl::TLMentionedUserEntities>& mentioned = {});
    // A transient update to the newest session of that key, under the key's
    // next useq (each key counts from 1), by `policy` (one held back for
    // reordering leaves with the next pushed update, wherever that goes);
    // returns the useq.
    qint32 pushTransient(quint64 keyId, qint32 organizationId,
                         const QSharedPointer<tl::updates::TLTransientUpdate>& update,
                         const PushPolicy& policy = {},
                         const QSharedPointer<tl::TLMentionedUserEntities>& mentioned = {});
    // The short container of the key's next useq, not sent: for responders,
    // which push it with their answer.
    QByteArray nextTransient(quint64 keyId, qint32 organizationId,
                             const QSharedPointer<tl::updates::TLTransientUpdate>& update);
    // The last useq given to that key; 0 none.
    qint32 lastUseq(quint64 keyId) const;

    void setFault(quint32 methodId, const RequestFault& fault);
    void clearFaults();

    QList<UpdateRequest> requests() const;
    QList<UpdateRequest> requests(quint32 methodId) const;
    void clearRequests();

private:
    qint32 appendUserWith(qint32 organizationId,
                          const QSharedPointer<tl::updates::TLUserUpdate>& update,
                          const std::function<void(qint32)>& setSeq, const PushPolicy& policy,
                          const QSharedPointer<tl::TLMentionedUserEntities>& mentioned);
    qint32 appendAccountWith(
        const QSharedPointer<tl::updates::TLAccountUpdate>& update,
        const std::function<void(qint32)>& setSeq, const PushPolicy& policy,
        const QList<QSharedPointer<tl::organization::TLOrganization>>& organizations);
    void send(const QList<Response::Push>& pushes);
    QByteArray transientBody(qint32 organizationId, qint32 useq,
                             const QSharedPointer<tl::updates::TLTransientUpdate>& update,
                             Container container,
                             const QSharedPointer<tl::TLMentionedUserEntities>& mentioned) const;

    SessionServer& sessions_;
    std::shared_ptr<UpdateServiceState> state_;
};

}  // namespace testserver
