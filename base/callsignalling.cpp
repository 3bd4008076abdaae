#include "base/callsignalling.h"

#include "app/core/applog.h"
#include "base/model/peerdata.h"

namespace crv::calls {

namespace {

// Stands in while the call layer has registered nothing.
class Unregistered final : public CallSignalling {
public:
    // Value-initialised, so the defaults of CurrentCall apply: active is false, state and callId
    // are 0. It logs nothing, unlike the operations, since asking about the call is legitimate
    // when there is none.
    CurrentCall currentCall() const override { return {}; }
    void signalingOfferP2P(qint32, const PeerId&, qint64, qint32, const QString&,
                           const QList<config::TurnConfig>&, bool) override
    {
        warn("signalingOfferP2P");
    }
    void signalingAnswer(qint64, bool, const QString&) override { warn("signalingAnswer"); }
    void signalingCandidate(qint64, const QString&) override { warn("signalingCandidate"); }
    void signalingDrop(qint64, bool) override { warn("signalingDrop"); }
    void disableRemoteVideo(bool) override { warn("disableRemoteVideo"); }
    void disableRemoteDesktopVideo(bool) override { warn("disableRemoteDesktopVideo"); }
    void stopCall(qint32, const PeerId&, qint64, const base::OrganizationPeerId&) override
    {
        warn("stopCall");
    }
    void signalingConferenceCallJoined(qint32, const PeerId&, qint64, const QString&) override
    {
        warn("signalingConferenceCallJoined");
    }
    void signalingConferenceCallAnswerAudio(qint32, const PeerId&, qint64, const QString&) override
    {
        warn("signalingConferenceCallAnswerAudio");
    }
    void signalingAudioConferenceCallCandidate(qint32, const PeerId&, qint64,
                                               const QString&) override
    {
        warn("signalingAudioConferenceCallCandidate");
    }
    void signalingConferenceCallChanged(qint32, const PeerId&, qint64,
                                        const base::ConferenceCallType&) override
    {
        warn("signalingConferenceCallChanged");
    }
    void signalingConferenceCallCanDrop(qint64) override { warn("signalingConferenceCallCanDrop"); }
    void signalingConferenceCallAnswerVideo(qint32, const PeerId&, qint64, const QString&) override
    {
        warn("signalingConferenceCallAnswerVideo");
    }
    void signalingConferenceCallOffer(qint32, const PeerId&, qint64, const QString&, qint32,
                                      const base::CallParticipantId&) override
    {
        warn("signalingConferenceCallOffer");
    }
    void signalingConferenceCallPublisherCandidate(qint32, const PeerId&, qint64,
                                                   const QString&) override
    {
        warn("signalingConferenceCallPublisherCandidate");
    }
    void signalingConferenceCallSubscriberCandidate(qint32, const PeerId&, qint64, qint32,
                                                    const QString&) override
    {
        warn("signalingConferenceCallSubscriberCandidate");
    }
    void joinConferenceCall(base::ConferenceCall*, bool) override { warn("joinConferenceCall"); }
    void dropCall(qint32) override { warn("dropCall"); }
    void startScheduledCall(const base::ScheduledCall*, const QString&, qint64, bool) override
    {
        warn("startScheduledCall");
    }
    void acceptScheduledCall(base::Context*, const base::ScheduledCall*) override
    {
        warn("acceptScheduledCall");
    }
    void declineScheduledCall(base::Context*, const base::ScheduledCall*) override
    {
        warn("declineScheduledCall");
    }
    void acceptScheduledMeeting(base::Context*, const base::meetings::ScheduledMeeting*) override
    {
        warn("acceptScheduledMeeting");
    }
    void declineScheduledMeeting(base::Context*, const base::meetings::ScheduledMeeting*) override
    {
        warn("declineScheduledMeeting");
    }

private:
    // Takes the operation's name as a Latin-1 literal spelled out by the caller; renaming a method
    // means changing its string too. "dropCall", for example, gives "dropCall(): no call manager".
    static void warn(const char* operation)
    {
        AppLog::instance()->msgv(
            "calls::manager", AppLog::Warn, true, LogNormal,
            QStringLiteral("%1(): no call manager").arg(QLatin1String(operation)));
    }
};

// Built on first use and kept until the program ends, so the pointer instance() hands out stays
// valid between registrations.
Unregistered& fallback()
{
    static Unregistered instance;
    return instance;
}

// Returns a reference to the pointer itself, which lets registerImplementation assign through it.
// As a function-local static it is ready even if called while other static objects are being
// initialised.
CallSignalling*& registered()
{
    static CallSignalling* current = nullptr;
    return current;
}

}  // namespace

// Does not unregister the object: an implementation has to be withdrawn with
// registerImplementation(nullptr) before it is destroyed, or instance() would go on returning its
// address.
CallSignalling::~CallSignalling() = default;

CallSignalling* CallSignalling::instance()
{
    CallSignalling* current = registered();
    // Callers need no null check, but a pointer they keep does not follow a later registration.
    return current ? current : &fallback();
}

void CallSignalling::registerImplementation(CallSignalling* implementation)
{
    // The last registration wins; an earlier implementation is neither told nor deleted.
    registered() = implementation;
}

}  // namespace crv::calls
