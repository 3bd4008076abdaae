#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

#include "app/core/rvtypes.h"
#include "voxalin/voxalin.h"

class QTimer;

namespace crv {
class CallEntity;
namespace config {
class TurnConfig;
}
}  // namespace crv

namespace crv::calls {

// One call-library connection: creates it for its kind and the current call,
// turns its events into signalling payloads and Qt signals, applies remote
// payloads and restarts ICE on a timer while the connection is not
// established. Lives on the GUI thread; the library calls its event methods
// on its own threads, where the signals are emitted.
class RtcProxy : public QObject, public voxalin::IRtcConnectionEvents {
    Q_OBJECT

public:
    enum State : qint32 {
        None = 0,
        Created = 1,
        Connected = 2,
        Disconnected = 3,
        Renegotiating = 4,
        Error = 5,
    };

    // `kind` is a CallRtc value; the subscription id is 0 for the fixed proxies.
    explicit RtcProxy(qint32 kind, tsubscriptionid subscriptionId = 0);
    ~RtcProxy() override;

    // The library flags (RtcConnectionFlags) and the peer-connection flags
    // this kind of proxy uses for `call`.
    static int libraryFlags(qint32 kind, const CallEntity& call);
    static quint32 peerConnectionFlags(qint32 kind, const CallEntity& call);

    // The signalling payloads: compact JSON, members in alphabetical order.
    static QString sessionDescriptionPayload(const QString& sdp, bool isOffer);
    static QString candidatePayload(const QString& attribute, qint32 mediaIndex);
    // The text with the ICE passwords of the session descriptions in it masked,
    // for the log: raw or inside a JSON payload.
    static QString logSafe(const QString& text);

    bool createConnection(const CallEntity& call);
    bool startConnection(const CallEntity& call);
    void closeConnection();
    void releaseConnection();
    // Makes the connections so far earlier ones: their late reports are no
    // news for a connection made after this.
    void retireConnections() { ++generation_; }

    void createOffer();
    // Lets the connection take a new remote offer: an ICE restart.
    void restartIce();
    void setTurnConfiguration(const QList<config::TurnConfig>& servers, bool relayOnly);
    bool setRemoteDescription(const QString& payload, bool isOffer);
    bool addRemoteCandidate(const QString& payload);

    void setMicrophoneEnabled(bool enabled);
    void setVideoEnabled(bool enabled);
    void setDesktopVideoEnabled(bool enabled);
    void setDesktopCaptureSource(const voxalin::DesktopCaptureSourceId& source);
    // Starts (a RecordMode other than Off) or stops the local recording of
    // this connection into `locationPath`; false when the connection is not
    // connected, the mode is the current one or a recorder cannot start.
    bool setRecordMode(qint32 mode, bool encoded, const QString& locationPath);
    voxalin::VideoRendererPtr renderer(voxalin::VideoRendererType type) const;

    qint32 kind() const { return kind_; }
    tsubscriptionid subscriptionId() const { return subscriptionId_; }
    qint32 state() const { return state_.load(); }
    bool isStarted() const { return state() != None; }
    // Counts the connections made; a closed() of an earlier one carries an
    // older number.
    quint64 generation() const { return generation_.load(); }
    bool isRenegotiating() const { return state() == Renegotiating; }
    bool isRemoteDescriptionSet() const { return remoteDescriptionSet_.load(); }
    qint32 recordMode() const { return recordMode_.load(); }
    bool isRecordEncoded() const { return recordEncoded_; }
    const QString& recordLocationPath() const { return recordLocationPath_; }

    // Library events.
    void OnOfferReady(const std::string& sdp) override;
    void OnAnswerReady(const std::string& sdp) override;
    void OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                             const std::string& candidate) override;
    void OnRendererChanged(voxalin::VideoRendererPtr renderer,
                           voxalin::VideoRendererType type) override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnError(const std::string& text) override;
    void OnIceFailed() override;
    void OnRenegotiationNeeded() override;
    void OnClosed() override;
    void OnStatsReport(const std::string& json) override;
    void OnVideoFrame(const voxalin::VideoFrameData& frame) override;
    void OnEncodedVideoFrame(const voxalin::EncodedVideoFrame& frame) override;
    void OnEncodedAudioData(const voxalin::EncodedAudioData& data) override;

signals:
    void offerReady(QString payload);
    void answerReady(QString payload, tsubscriptionid subscriptionId);
    void candidateReady(QString payload, tsubscriptionid subscriptionId);
    void rendererChanged(voxalin::VideoRendererPtr renderer, voxalin::VideoRendererType type);
    void subscriptionRendererChanged(tsubscriptionid subscriptionId,
                                     voxalin::VideoRendererPtr renderer,
                                     voxalin::VideoRendererType type);
    void statsTextReportReady(QString report);
    // Each with the generation of the connection it comes from.
    void connected(quint64 generation);
    void disconnected(quint64 generation);
    void error(QString error, quint64 generation);
    void closed(quint64 generation);

public slots:
    void startRenegotiationTimer();
    void stopRenegotiationTimer();
    // Asks the server for a new offer of this subscription.
    virtual void sendSubscribtionRenegotiationRequest();

private:
    void onRenegotiationTick();
    voxalin::IRtcConnection* activeConnection() const;
    // Resets the recorders bound to this proxy (and, with `alsoUnbound`, to
    // no proxy).
    void resetRecorders(bool alsoUnbound);

    const qint32 kind_;
    const tsubscriptionid subscriptionId_;
    std::atomic<voxalin::IRtcConnection*> connection_{nullptr};
    std::atomic<qint32> state_{None};
    std::atomic<quint64> generation_{0};
    std::atomic<bool> remoteDescriptionSet_{false};
    // A remote offer was applied: this side answers, and leaves the offers of
    // an ICE restart to the other side.
    std::atomic<bool> answering_{false};
    QTimer* renegotiationTimer_ = nullptr;
    // Read by the library's media threads.
    std::atomic<qint32> recordMode_{voxalin::Off};
    bool recordEncoded_ = false;
    QString recordLocationPath_;
};

}  // namespace crv::calls

Q_DECLARE_METATYPE(crv::voxalin::VideoRendererPtr)
Q_DECLARE_METATYPE(crv::voxalin::VideoRendererType)
