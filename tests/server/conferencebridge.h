#pragma once

// Conference calls at the test server, with their audio on a real media
// server (janus, tests/support/janusrig.h) driven over its HTTP API from the
// server thread. Each conference gets an AudioBridge room; a participant's
// join (its muted state, audio level settings and the SDP of the offer
// payload's "sdpMessage") joins the room, and the media server's answer
// comes back as the joined notice, in the payload form of the offer. ICE
// candidates go both ways (trickle), a mute configures the participant
// muted, an audio renegotiation configures it with the new offer and brings
// the audio answer notice, and a drop leaves the room (the creator's
// finishing drop ends the conference for everybody, as does ending it by
// its id). The creator may remove another participant, who then gets a drop
// notice of its own. In a moderated conference the creator gives and takes
// the right to speak and mutes or unmutes everybody, a participant asks for
// the word or gives it up, and the media server's mute follows the right.
// The creator also makes a conference regular or moderated, and every
// participant hears of its new kind.
// Participants, with the conference's version, are pushed as participant
// updates. Notices go to the session key that sent the participant's join:
//
//     testserver::ConferenceBridge bridge(sessions, updates, janus.url());
//     bridge.setNextCallId(900);
//     QTRY_VERIFY(bridge.mediaLog().contains("joined 900"));
//
// The bridge must go before its session server and update service. Every
// member function may be called from any thread; waits on the media server
// are bounded.

#include "tests/server/sessions.h"

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tl {
class TLUser;
}
namespace tl::updates {
class TLTransientUpdate;
}
namespace tl::calls::conference {
class TLConferenceCallType;
class TLInputConferenceCallParameters;
}  // namespace tl::calls::conference

namespace testserver {

class SignInService;
class UpdateService;
struct ConferenceBridgeState;

// One conference request as the bridge read it.
struct ConferenceRequest {
    quint32 methodId = 0;
    quint64 keyId = 0;
    qint32 organizationId = 0;
    qint64 callId = 0;
    bool flag = false;   // muted (join, mute, everybody muted), allowed (to speak, by default)
    QString text;        // the offer's SDP, the candidate
    quint32 detail = 0;  // constructor id of the candidate kind, drop reason, connection or kind
    qint32 subscriptionId = 0;  // of a video subscription, a candidate or a renegotiation
    qint32 participant = 0;     // the user a subscription, a switch or a removal names
    qint32 spatialLayer = -1;   // of a subscription or a substream switch
    qint32 temporalLayer = -1;
};

class ConferenceBridge {
public:
    // `accounts` names the user of each participant (by its request's
    // token); without it every participant is `defaultUser`.
    ConferenceBridge(SessionServer& sessions, UpdateService& updates, const QUrl& mediaServer,
                     SignInService* accounts = nullptr, qint32 defaultUser = 0);
    // Takes its responders away and ends its media server session.
    ~ConferenceBridge();
    ConferenceBridge(const ConferenceBridge&) = delete;
    ConferenceBridge& operator=(const ConferenceBridge&) = delete;

    // The id the next created conference gets (default 1), counting up; it
    // is also the id of its AudioBridge room.
    void setNextCallId(qint64 callId);

    // A conference the server makes itself in a chat (an upgraded call),
    // under the next call id, which it returns. `ready` runs on the server
    // thread, outside the bridge's lock, once the room exists. `creator` is
    // the user who started it (0: the first to join), `type` its kind (null:
    // regular, without video). Called on the server thread (from a
    // responder of the same session server).
    qint64 openConference(
        qint32 organizationId, qint32 chatId, std::function<void(qint64 callId)> ready,
        qint32 creator = 0,
        const QSharedPointer<tl::calls::conference::TLConferenceCallType>& type = {});
    // The kind that a creation's parameters ask for; regular without video
    // when there are none.
    static QSharedPointer<tl::calls::conference::TLConferenceCallType> callTypeOf(
        const QSharedPointer<tl::calls::conference::TLInputConferenceCallParameters>& parameters);

    // Ends conference `callId` for everybody, as its creator's finishing
    // drop does; false when it is unknown or already over. Called on any
    // thread.
    bool endConference(qint64 callId);
    // The participant that session key `keyId` joined with leaves
    // conference `callId` alone, as with its own drop; false when there is
    // none. Called on any thread.
    bool leaveConference(qint64 callId, quint64 keyId);
    // `listener` runs on the server thread, outside the bridge's lock, with
    // the id of each conference that ended for everybody, once its rooms are
    // gone.
    void setEndListener(std::function<void(qint64 callId)> listener);

    // Participants `users` joining conference `callId` with the video that
    // `sourceUser` publishes there, each without a client of its own; the
    // others hear of them as of any participant. Called on any thread.
    void addStandIns(qint64 callId, qint32 sourceUser, const QList<qint32>& users);
    // Participants `users` joining conference `callId` by sound alone, their
    // microphones muted, each without a client of its own (a crowd). Those
    // of them with a record in `records` are named to the others with their
    // joining and in the full participant list (the clients may not know
    // them). Called on any thread.
    void addListeners(qint64 callId, const QList<qint32>& users,
                      const QList<QSharedPointer<tl::TLUser>>& records = {});
    // Participants without a client of their own leave conference `callId`.
    void dropStandIns(qint64 callId, const QList<qint32>& users);
    // A participant without a client of its own speaks or stops, and asks
    // for the word (moderated conferences) or gives the request up.
    void setStandInState(qint64 callId, qint32 user, bool speaking, bool requested);
    // The users of the participants without a client of their own that are
    // in conference `callId`, in the order they joined.
    QList<qint32> standIns(qint64 callId) const;

    QList<ConferenceRequest> requests() const;
    QList<ConferenceRequest> requests(quint32 methodId) const;
    // What the media server did, one line each: "room 900", "joined 900",
    // "answer 900", "configure 900 muted=1", "trickle 900" (a client
    // candidate taken), "candidate 900" (one of its own passed on),
    // "webrtcup 900", "hangup 900", "left 900", "destroyed 900", and
    // "error <what>" for its failures. Video: "videoroom 900", "published
    // 900" (the publisher answer), "subscribed 900 1" (the offer of
    // subscription 1), "reoffered 900 1", "started 900 1", "stopped 900 1",
    // "switched 900 1", "substream 900 1", "stand-in 900 60", "trickle 900 video-pub",
    // "trickle 900 video-sub 1", "candidate 900 video-pub", "candidate 900
    // video-sub 1", "webrtcup 900 video-pub", "webrtcup 900 video-sub 1".
    QStringList mediaLog() const;
    // Every notice pushed, in order, with the session key it went to.
    QList<QPair<quint64, QSharedPointer<tl::updates::TLTransientUpdate>>> notices() const;

private:
    SessionServer& sessions_;
    std::shared_ptr<ConferenceBridgeState> state_;
};

}  // namespace testserver
