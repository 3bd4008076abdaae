#pragma once

// One-to-one call signalling at the test server, over its session layer:
// the TURN servers of a call, offers (each regular one gets the next call
// id), answers, candidates, drops, video and screen-sharing switches, pings,
// connection states and ratings. The sender is the account whose token the
// request carries, the other side the account whose own user is the
// request's peer (or a user without an account that the user check
// admits, whom nothing reaches); a scheduled call the server started is
// known from its start, and only its booker's offer with its id and token
// opens it; what
// one side sends reaches the other as a transient update, at each key's
// newest session under the key's next useq. An offer rings every signed-in
// key of the callee; the key that answers takes the
// call, and from then on only the offering and the answering key hear of
// it (a drop before the answer reaches every ringing key). A regular offer
// that either of those keys makes while the answered call runs renegotiates
// it: it keeps the call's id and reaches the other side's key only. The answer
// listener hears of each answer and of a booker's offer that opens a started
// scheduled call, to tell the other keys of the side that took it.
// Only candidates with a loopback (127.x) address are passed on. An upgrade
// of a call answers the next chat id, drops the call for both sides with the
// upgrade reason and tells the upgrade listener; the end listener hears of
// every call that ends. A request
// about a call it does not know, or that names someone outside it, gets an
// error and goes nowhere:
//
//     testserver::CallRelay relay(sessions, signIn, updates);
//     relay.setNextCallId(77);
//     relay.setRule(tl::calls::TLPSendAnswer::kTypeId, {testserver::Reply::Silence});
//     QTRY_COMPARE(relay.requests(tl::calls::TLPPing::kTypeId).size(), 1);
//
// The relay must go before its session server, sign-in and update services.
// Every member function may be called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace testserver {

class SignInService;
class UpdateService;
struct CallRelayState;

// A TURN server of the answer to getTurnConfig.
struct RelayTurn {
    QString url;
    QString username;
    QString credential;
};

// One call request as the relay read it.
struct CallRequest {
    quint32 methodId = 0;
    quint64 keyId = 0;
    qint32 organizationId = 0;
    qint32 userId = 0;      // the sender's own user; 0 when the token is unknown
    qint32 peerUserId = 0;  // the request's peer
    qint64 callId = 0;      // the request's, or the one given to an offer
    // audioOnly (offer, answer), disabled (video, screen sharing) or connected.
    bool flag = false;
    QString text;        // the offer's or answer's payload, the candidate, the stats
    quint32 detail = 0;  // the offer context's or drop reason's constructor id
    double rating = 0;
    QList<qint32> userIds;  // the users an upgrade adds (the own one by its id)
    bool relayed = false;   // passed on to the other side
    qint64 msecs = 0;       // since the relay was made
};

// A call the relay knows: from an offer, or pushed by a test.
struct RelayedCall {
    qint64 callId = 0;
    qint32 organizationId = 0;
    qint32 callerUserId = 0;
    qint32 calleeUserId = 0;
    bool audioOnly = false;
    bool dropped = false;
    quint64 callerKeyId = 0;  // the offering key; 0 for an offer the server brought
    quint64 calleeKeyId = 0;  // the answering key; 0 until answered
    // A scheduled call the server started: the booker (the caller) offers
    // under its id with this token.
    QString scheduledToken = QString();
};

// A call turned into a conference of a new chat.
struct CallUpgrade {
    qint32 organizationId = 0;
    qint64 callId = 0;
    qint32 chatId = 0;
    qint32 userId = 0;      // who asked for it
    qint32 peerUserId = 0;  // the call's other side
    quint64 keyId = 0;      // the asking key
    quint64 peerKeyId = 0;  // the other side's key; 0 when not signed in
    QList<qint32> userIds;  // the users it adds
};

// A call that ended by a drop or an upgrade, with the relay's times of its
// offer, answer and end in ms since the relay was made; -1 for none.
struct EndedCall {
    RelayedCall call;
    qint64 offeredMsecs = -1;
    qint64 answeredMsecs = -1;
    qint64 endedMsecs = -1;
    qint32 endedBy = 0;  // the user whose request ended it
    // The drop reason's constructor id of the ending request; 0 for an upgrade.
    quint32 endReason = 0;
};

struct CallRating {
    qint32 organizationId = 0;
    qint32 userId = 0;
    qint64 callId = 0;
    double rating = 0;
    QString stats;
};

class CallRelay {
public:
    CallRelay(SessionServer& sessions, SignInService& accounts, UpdateService& updates);
    // Takes its responders away.
    ~CallRelay();
    CallRelay(const CallRelay&) = delete;
    CallRelay& operator=(const CallRelay&) = delete;

    // The id the next regular offer gets (default 1), counting up.
    void setNextCallId(qint64 callId);
    // The answer to getTurnConfig (default: no server, relayOnly false).
    void setTurnServers(const QList<RelayTurn>& turns, bool relayOnly);
    // The chat id the next upgrade answers (default 1), counting up.
    void setNextUpgradeChatId(qint32 chatId);
    // Called for each upgrade the relay answered, on the server thread with
    // the relay's lock held: it may queue work, not call back into the relay
    // or push by itself.
    void setUpgradeListener(std::function<void(const CallUpgrade&)> listener);
    // Called when a key takes a call: for each answer the relay passed on
    // (`takenBy` the callee) and for a booker's offer that opens a started
    // scheduled call (`takenBy` the booker), with the call's keys already
    // set, on the server thread with the relay's lock held: what it adds to
    // `response` goes out with the answer to the request. It must not call
    // back into the relay.
    void setAnswerListener(
        std::function<void(const RelayedCall&, qint32 takenBy, Response& response)> listener);
    // Called once for each call that ends, on the server thread with the
    // relay's lock held: what it adds to `response` goes out with the answer
    // to the ending request. It must not call back into the relay.
    void setEndListener(std::function<void(const EndedCall&, Response& response)> listener);
    // Whether the callee (third argument) blocked the caller (second) in the
    // organisation (first); such a regular offer is refused with
    // ForbiddenUserBlocked and rings nobody. Called on the server thread with
    // the relay's lock held; it must not call back into the relay.
    void setBlockedCheck(std::function<bool(qint32, qint32, qint32)> check);
    // Whether the user (second argument) is one of the organisation (first)
    // though no account holds it: a regular offer to such a user is answered
    // and rings nobody. Unset, such an offer is refused with
    // ForbiddenPeerIdInvalid. Called on the server thread with the relay's
    // lock held; it must not call back into the relay.
    void setUserCheck(std::function<bool(qint32, qint32)> check);
    // How requests of that method id are served: Answer with a body answers
    // it instead of the relay's own result and still passes the request on,
    // Error and Silence pass nothing on (AckOnly and Hold are served as
    // Silence); a delay holds back the answer and what is passed on.
    void setRule(quint32 methodId, const RequestRule& rule);
    void clearRules();

    // An offer the server brings to `toAccount` from `fromAccount`'s user in
    // `organizationId`, under the next call id (returned; 0 when either
    // account has no user there or `toAccount` is not signed in).
    qint64 pushOffer(qint32 fromAccount, qint32 toAccount, qint32 organizationId,
                     const QString& payload, bool audioOnly);

    // A scheduled call the server starts between its booker (who makes the
    // offer) and its invitee in `organizationId`, under the next call id
    // (returned). Its offer must carry that id and `token`; until the booker
    // offers, what either side sends reaches every signed-in key of the
    // other. Nothing is pushed here.
    qint64 startScheduledCall(qint32 organizationId, qint32 bookerUserId, qint32 inviteeUserId,
                              bool audioOnly, const QString& token);

    QList<CallRequest> requests() const;
    QList<CallRequest> requests(quint32 methodId) const;
    QList<RelayedCall> calls() const;
    QList<CallRating> ratings() const;
    void clearRecords();

private:
    SessionServer& sessions_;
    std::shared_ptr<CallRelayState> state_;
};

}  // namespace testserver
