#pragma once

#include <QMutex>
#include <QObject>

#include "calls/rtcproxy.h"
#include "voxalin/voxalin.h"

namespace crv::calls {

// The user's own camera outside a call: a library connection with a camera
// track only, whose local renderer the screens show. The library calls the
// event methods on its own threads; rendererChanged always comes on the
// object's thread and only with the renderer current at that time.
class LocalCamera : public QObject, public voxalin::IRtcConnectionEvents {
    Q_OBJECT

public:
    LocalCamera();
    ~LocalCamera() override;

    // False when already started or when the library refuses.
    bool start();
    void stop();
    voxalin::VideoRendererPtr renderer() const;

    void OnOfferReady(const std::string&) override {}
    void OnAnswerReady(const std::string&) override {}
    void OnIceCandidateReady(int32_t, const std::string&, const std::string&) override {}
    void OnRendererChanged(voxalin::VideoRendererPtr renderer,
                           voxalin::VideoRendererType type) override;
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnError(const std::string& text) override;
    void OnIceFailed() override {}
    void OnRenegotiationNeeded() override {}
    void OnClosed() override {}
    void OnStatsReport(const std::string&) override {}
    void OnVideoFrame(const voxalin::VideoFrameData&) override {}
    void OnEncodedVideoFrame(const voxalin::EncodedVideoFrame&) override {}
    void OnEncodedAudioData(const voxalin::EncodedAudioData&) override {}

signals:
    void rendererChanged(voxalin::VideoRendererPtr renderer);

private:
    void closeConnection();

    voxalin::IRtcConnection* connection_ = nullptr;
    mutable QMutex mutex_;  // the renderer, written on the library's threads
    voxalin::VideoRendererPtr renderer_;
};

}  // namespace crv::calls
