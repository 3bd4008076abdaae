/*
 * Drives one WebRTC peer connection for the call library and reports the results to the owner. A
 * description starts in createOffer() or createAnswer(), comes back in OnSuccess(), where its text
 * is rewritten and set as the local description, and goes to the owner once a set observer
 * confirms it. Remote descriptions pass through the same two observers, so localOffer_ decides
 * which confirmations are reported. createPeerConnection() has to succeed first: without a
 * connection, the calls that need one return early, most with a logged error.
 */
#include "voxalin/src/peer_connection_manager.h"

#include <cstring>

#include "api/crypto/crypto_options.h"
#include "system_wrappers/include/field_trial.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_manager.h"
#include "voxalin/src/sdp_rewrite.h"
#include "voxalin/src/stats_report.h"

namespace crv::voxalin {

namespace {

constexpr size_t kFieldTrialsSize = 1024;
// WebRTC keeps the pointer it is given rather than a copy of the text, so the buffer needs static
// storage. Rewriting it in place changes the trials without registering again.
char gFieldTrials[kFieldTrialsSize] = {0};
bool gFieldTrialsRegistered = false;

webrtc::PeerConnectionInterface::ContinualGatheringPolicy gatheringPolicy(
    const RtcConnectionOptions& options)
{
    return options.continualIceGathering ? webrtc::PeerConnectionInterface::GATHER_CONTINUALLY
                                         : webrtc::PeerConnectionInterface::GATHER_ONCE;
}

}  // namespace

void applyFieldTrials(int32_t videoLayering)
{
    if (!gFieldTrialsRegistered) {
        webrtc::field_trial::InitFieldTrialsFromString(gFieldTrials);
        gFieldTrialsRegistered = true;
    }
    gFieldTrials[0] = 0;
    std::string trials = "WebRTC-LegacySimulcastLayerLimit/Disabled/";
    // The text is rebuilt on each call, so a connection with another layering drops the VP9 entry
    // that an earlier one with layering 3 had put there.
    if (videoLayering == 3)
        trials += "WebRTC-SupportVP9SVC/EnabledByFlag_2SL3TL/";
    // One byte stays free for the terminator: at most 1023 characters are copied and a longer text
    // is cut.
    const size_t n = std::min(trials.size(), kFieldTrialsSize - 1);
    std::memcpy(gFieldTrials, trials.data(), n);
    gFieldTrials[n] = 0;
}

void DummySetSessionDescriptionObserver::OnSuccess()
{
    // The flag tells the kind of description, not whose it is: a remote offer ends in
    // OnSdpOfferSet() just as a local one does. The listener sorts them out.
    if (offer_)
        listener_->OnSdpOfferSet();
    else
        listener_->OnSdpAnswerSet();
}

void DummySetSessionDescriptionObserver::OnFailure(webrtc::RTCError error)
{
    logError("DummySetSessionDescriptionObserver() failed to set SDP");
    listener_->OnSdpSetFailed(error.message());
}

PeerConnectionManager::PeerConnectionManager(PeerConnectionManagerObserver* owner,
                                             const RtcConnectionOptions& options)
    : owner_(owner), options_(options)
{
    // Both observers keep a plain pointer to this manager. The first is for answers, the second
    // for offers, and the code that sets descriptions relies on that order.
    setObservers_.first = rtc::make_ref_counted<DummySetSessionDescriptionObserver>(this, false);
    setObservers_.second = rtc::make_ref_counted<DummySetSessionDescriptionObserver>(this, true);
    statsCallback_ = rtc::make_ref_counted<StatsReportCallback>(this);
}

PeerConnectionManager::~PeerConnectionManager()
{
    // The taps are keyed by raw track pointers, so they go while the remote stream is still held.
    frameTaps_.clear();
    remoteStream_ = nullptr;
    closed_ = true;
    peerConnection_ = nullptr;
    setObservers_.first = nullptr;
    setObservers_.second = nullptr;
}

void PeerConnectionManager::createPeerConnection(uint32_t flags)
{
    // close() does not reset the pointer itself, so a connection that was closed still counts as
    // existing here.
    if (peerConnection_) {
        logError("PeerConnectionManager::createPeerConnection() peerconnection already exists");
        return;
    }
    flags_ = flags;
    // Written before the factory and the connection are asked for, so that code reading the trials
    // while they are built finds the text for this connection's layering.
    applyFieldTrials(options_.videoLayering);

    webrtc::PeerConnectionInterface::RTCConfiguration config;
    config.continual_gathering_policy = gatheringPolicy(options_);
    // Without this flag the library's default semantics stay in force.
    if (flags & ConferenceServer)
        config.sdp_semantics = webrtc::SdpSemantics::kUnifiedPlan;

    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory = peerConnectionFactory();
    if (factory) {
        webrtc::PeerConnectionFactoryInterface::Options factoryOptions;
        factoryOptions.disable_encryption = false;
        factoryOptions.disable_network_monitor = false;
        // Loopback adapters stay usable: a loopback-only machine must still connect.
        factoryOptions.network_ignore_mask = 0;
        factoryOptions.ssl_max_version = rtc::SSL_PROTOCOL_DTLS_12;
        webrtc::CryptoOptions crypto;
        crypto.srtp.enable_gcm_crypto_suites = options_.enableGCMCryptoSuitesForSrtp;
        crypto.srtp.enable_encrypted_rtp_header_extensions = options_.enableEncryptedRtpHeader;
        factoryOptions.crypto_options = crypto;
        // The options belong to the factory and apply to connections created from it afterwards,
        // so they have to be set before the create call below.
        factory->SetOptions(factoryOptions);

        // WebRTC keeps the observer as a plain pointer, so this manager has to outlive the
        // connection's callbacks.
        webrtc::PeerConnectionDependencies dependencies(this);
        auto result = factory->CreatePeerConnectionOrError(config, std::move(dependencies));
        closed_ = false;
        if (result.ok() && result.value()) {
            peerConnection_ = result.MoveValue();
            // Tracks need a connection to be added to, so they are made only after creation has
            // succeeded. The failing paths all end in the one log line below.
            createLocalTracks();
            return;
        }
    } else {
        closed_ = false;
    }
    logError("PeerConnectionManager::createPeerConnection() failed to create peerconnection");
}

void PeerConnectionManager::setTurnConfiguration(const TurnConfiguration& configuration)
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::setTurnConfiguration() peerconnection not exist");
        return;
    }
    // SetConfiguration() takes a complete configuration, not a change to the present one. The
    // server list given here therefore replaces the earlier one, and an empty list leaves no
    // servers.
    webrtc::PeerConnectionInterface::RTCConfiguration config;
    for (const TurnServer& server : configuration.servers) {
        webrtc::PeerConnectionInterface::IceServer ice;
        ice.uri = server.url;
        ice.username = server.username;
        ice.password = server.password;
        config.servers.push_back(ice);
    }
    config.type = configuration.relayOnly ? webrtc::PeerConnectionInterface::kRelay
                                          : webrtc::PeerConnectionInterface::kAll;
    // The gathering policy has to be repeated with the value used at creation, since a fresh
    // configuration starts from the library's default.
    config.continual_gathering_policy = gatheringPolicy(options_);
    peerConnection_->SetConfiguration(config);
}

void PeerConnectionManager::close()
{
    if (!peerConnection_)
        return;
    // Cleared before Close() so that a renegotiation event raised from here on is not passed to
    // the owner.
    iceFailed_ = false;
    // The pointer remains set after closing, so this flag is what makes requestStats() stop.
    closed_ = true;
    peerConnection_->Close();
    releaseTracks();
    audioTrack_ = nullptr;
}

webrtc::PeerConnectionInterface::RTCOfferAnswerOptions PeerConnectionManager::offerAnswerOptions(
    bool iceRestart) const
{
    webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
    // The flags are negative, so no flags means receiving both kinds. With NoReceiveVideo alone,
    // video becomes 0 and audio stays 1.
    options.offer_to_receive_video = (flags_ & NoReceiveVideo) ? 0 : 1;
    options.offer_to_receive_audio = (flags_ & NoReceiveAudio) ? 0 : 1;
    options.voice_activity_detection = true;
    options.ice_restart = iceRestart;
    options.use_rtp_mux = true;
    options.raw_packetization_for_video = false;
    options.num_simulcast_layers = 1;
    options.use_obsolete_sctp_sdp = false;
    return options;
}

void PeerConnectionManager::createOffer()
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::createOffer() peerconnection is null");
        return;
    }
    // Set before the request because the later steps depend on it: setRemoteDescription() then
    // reads incoming text as an answer, and reportLocalDescription() lets the offer through.
    localOffer_ = 1;
    // After an ICE failure the offer asks for new ICE credentials. The flag stays set until ICE
    // connects or close() runs, so repeated offers in between restart ICE too.
    peerConnection_->CreateOffer(this, offerAnswerOptions(iceFailed_));
}

void PeerConnectionManager::createAnswer()
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::createAnswer() peerconnection is null");
        return;
    }
    // An answer does not ask for a restart itself, since an ICE restart is begun by the side that
    // offers.
    peerConnection_->CreateAnswer(this, offerAnswerOptions(false));
}

void PeerConnectionManager::recordSsrcs(const std::string& sdp, int side)
{
    std::lock_guard lock(ssrcMutex_);
    for (int kind : {1, 0}) {
        const uint32_t ssrc = findSsrcInSdp(sdp, kind);
        // The first number found for a side and kind is kept. If a local text gives 1234 for kind
        // 1, the entry {0, 1} stays 1234 even when a later text carries 5678. Zero means none was
        // found and is not stored.
        if (ssrc != 0)
            ssrcTable_.try_emplace({side, kind}, ssrc);
    }
}

void PeerConnectionManager::OnSuccess(webrtc::SessionDescriptionInterface* desc)
{
    // WebRTC hands over the created description.
    std::unique_ptr<webrtc::SessionDescriptionInterface> created(desc);
    if (!peerConnection_) {
        logError("PeerConnectionManager::OnSuccess() peerconnection is null");
        return;
    }
    // The rewriting works on text, so the description is serialised here and parsed again below.
    // The created object is freed on return.
    std::string sdp;
    created->ToString(&sdp);
    const std::string type = created->type();
    const bool offer = type == "offer";
    if (options_.videoLayering != 1)
        sdp = mungeSdp(sdp, options_, offer);
    if (options_.desktopPeerVP9CodecPreference && offer)
        sdp = preferVp9(sdp);
    // Recorded after the rewriting, so the table matches the text that is applied. Side 0 is
    // local, side 1 remote.
    recordSsrcs(sdp, 0);
    webrtc::SessionDescriptionInterface* description =
        webrtc::CreateSessionDescription(type, sdp, nullptr);
    if (offer)
        peerConnection_->SetLocalDescription(setObservers_.second.get(), description);
    else if (type == "answer")
        peerConnection_->SetLocalDescription(setObservers_.first.get(), description);
    else
        delete description;
}

void PeerConnectionManager::OnFailure(webrtc::RTCError error)
{
    owner_->OnError(std::string("failed to create SDP: ") + error.message());
}

void PeerConnectionManager::setRemoteDescription(const std::string& sdp)
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::setRemoteDescription() peerconnection is null");
        return;
    }
    recordSsrcs(sdp, 1);
    // The text itself does not say what it is, so its type follows from our role: an answer if we
    // made an offer, otherwise an offer. After a remote offer is set, createAnswer() is still a
    // separate call.
    const bool answer = localOffer_ == 1;
    webrtc::SessionDescriptionInterface* description =
        webrtc::CreateSessionDescription(answer ? "answer" : "offer", sdp, nullptr);
    // A text that cannot be parsed is only logged. It does not reach OnSdpSetFailed(), so the
    // owner gets no OnError() for it.
    if (!description) {
        logError(
            "PeerConnectionManager::setRemoteDescription() unable to parse session description "
            "message");
        return;
    }
    peerConnection_->SetRemoteDescription(
        answer ? setObservers_.first.get() : setObservers_.second.get(), description);
}

void PeerConnectionManager::reportLocalDescription(bool offer)
{
    const char* name = offer ? "OnSdpOfferSet()" : "OnSdpAnswerSet()";
    if (!peerConnection_) {
        logError(std::string("PeerConnectionManager::") + name + " peerconnection is null");
        return;
    }
    // Lets through just the descriptions made on this side. With localOffer_ at 1, our offer is
    // reported and the remote answer that follows is dropped. With 0, the remote offer is dropped
    // and our answer is reported.
    if (offer ? localOffer_ != 1 : localOffer_ != 0)
        return;
    const webrtc::SessionDescriptionInterface* local = peerConnection_->local_description();
    if (!local) {
        logError(std::string("PeerConnectionManager::") + name + " local description is null");
        return;
    }
    std::string sdp;
    local->ToString(&sdp);
    // Changes only the text handed to the owner; the local description already set in the
    // connection stays as it is.
    if (options_.desktopPeerVP9CodecPreference)
        sdp = preferVp9(sdp);
    if (offer)
        owner_->OnOfferReady(sdp);
    else
        owner_->OnAnswerReady(sdp);
}

void PeerConnectionManager::OnSdpOfferSet()
{
    reportLocalDescription(true);
}

void PeerConnectionManager::OnSdpAnswerSet()
{
    // A local or remote answer settles the codec, so the layering can be put on the senders now,
    // before the owner hears of the answer.
    if (peerConnection_ && options_.videoLayering == 3)
        applyScalableCoding();
    reportLocalDescription(false);
}

void PeerConnectionManager::OnSdpSetFailed(const std::string& text)
{
    owner_->OnError("failed to set SDP: " + text);
}

void PeerConnectionManager::setIceCandidate(const std::string& mid, int32_t mlineIndex,
                                            const std::string& candidate)
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::setIceCandidate() peerconnection is null");
        return;
    }
    std::unique_ptr<webrtc::IceCandidateInterface> parsed(
        webrtc::CreateIceCandidate(mid, mlineIndex, candidate, nullptr));
    if (!parsed) {
        logError("PeerConnectionManager::setIceCandidate() unable to parse candidate message");
        return;
    }
    // The connection does not take over the candidate, which is freed on return. Adding fails,
    // among other cases, while no remote description is set.
    if (!peerConnection_->AddIceCandidate(parsed.get()))
        logError("PeerConnectionManager::setIceCandidate() failed to add candidate");
}

void PeerConnectionManager::OnIceCandidate(const webrtc::IceCandidateInterface* candidate)
{
    std::string text;
    if (!candidate || !candidate->ToString(&text)) {
        logError("PeerConnectionManager::OnIceCandidate() failed to serialize candidate");
        return;
    }
    owner_->OnIceCandidateReady(candidate->sdp_mline_index(), candidate->sdp_mid(), text);
}

void PeerConnectionManager::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState state)
{
    using Pc = webrtc::PeerConnectionInterface;
    switch (state) {
        case Pc::kIceConnectionConnected:
            iceFailed_ = false;
            owner_->OnConnected();
            break;
        case Pc::kIceConnectionFailed:
            logError("PeerConnectionManager::OnIceConnectionChange() ICE connection failed");
            // Set before the owner is told, so that an offer created from within OnIceFailed()
            // already restarts ICE.
            iceFailed_ = true;
            owner_->OnIceFailed();
            break;
        case Pc::kIceConnectionDisconnected:
            owner_->OnDisconnected();
            break;
        case Pc::kIceConnectionClosed:
            owner_->OnClosed();
            break;
        // The other states, such as checking and completed, are not reported and leave iceFailed_
        // unchanged.
        default:
            break;
    }
}

void PeerConnectionManager::OnRenegotiationNeeded()
{
    // WebRTC also raises this event for ordinary changes such as adding tracks. Only those that
    // come after an ICE failure reach the owner.
    if (!iceFailed_)
        return;
    logInfo("PeerConnectionManager::OnRenegotiationNeeded()");
    owner_->OnRenegotiationNeeded();
}

void PeerConnectionManager::OnIceGatheringChange(
    webrtc::PeerConnectionInterface::IceGatheringState state)
{
    logInfo("PeerConnectionManager::OnIceGatheringChange() state =", static_cast<int>(state));
}

void PeerConnectionManager::OnIceCandidateError(const std::string& address, int port,
                                                const std::string& url, int errorCode,
                                                const std::string& errorText)
{
    logInfo("PeerConnectionManager::OnIceCandidateError() host:", address, ", port: ", port,
            ", url:", url, ", error_code:", errorCode, ",error_text:", errorText);
}

void PeerConnectionManager::restartIce()
{
    if (!peerConnection_) {
        logError("PeerConnectionManager::restartIce() peerconnection is null");
        return;
    }
    // Creates no offer by itself. The connection raises OnRenegotiationNeeded(), which is passed
    // on while iceFailed_ is set, and a new offer then carries the restart.
    peerConnection_->RestartIce();
}

void PeerConnectionManager::requestStats()
{
    if (!peerConnection_ || closed_)
        return;
    // The null track asks for statistics on the whole connection instead of a single track.
    peerConnection_->GetStats(statsCallback_.get(), nullptr,
                              webrtc::PeerConnectionInterface::kStatsOutputLevelDebug);
}

void PeerConnectionManager::reportStats(std::string json)
{
    owner_->OnStatsReport(json);
}

uint32_t PeerConnectionManager::mediaSsrc(int kind, int side)
{
    // Does not wait for the lock, so a caller is not held up while a description is being
    // searched. Zero means either busy or unknown, and asking again later may give a number.
    std::unique_lock lock(ssrcMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return 0;
    // The key order is the reverse of the parameters: mediaSsrc(1, 0) looks up {0, 1}, the local
    // entry of kind 1.
    auto it = ssrcTable_.find({side, kind});
    return it == ssrcTable_.end() ? 0 : it->second;
}

}  // namespace crv::voxalin
