// Legacy statistics of one peer connection, written as JSON text.
#pragma once

#include <string>

#include "api/peer_connection_interface.h"

namespace crv::voxalin {

class PeerConnectionManager;

class StatsReportCallback : public webrtc::StatsObserver {
public:
    explicit StatsReportCallback(PeerConnectionManager* owner) : owner_(owner) {}
    void OnComplete(const webrtc::StatsReports& reports) override;

private:
    PeerConnectionManager* owner_;
};

}  // namespace crv::voxalin
