// The process-wide RTC manager: library threads, factory, connections, commands.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "api/peer_connection_interface.h"
#include "api/task_queue/task_queue_base.h"
#include "api/task_queue/task_queue_factory.h"
#include "modules/audio_device/include/audio_device.h"
#include "rtc_base/thread.h"
#include "voxalin/src/audio_device_wrapper.h"
#include "voxalin/src/audio_level_monitor.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

class RtcConnectionImpl;
struct RtcCommand;

class RtcManagerImpl final : public IRtcManager {
public:
    RtcManagerImpl();
    ~RtcManagerImpl() override;

    void shutdown() override;
    IRtcConnection* createConnection(IRtcConnectionEvents* events,
                                     RtcConnectionOptions& options) override;
    void releaseConnection(IRtcConnection* connection) override;
    void setStatsEnabled(bool enabled) override;

    rtc::Thread* signalingThread();
    rtc::Thread* networkThread();
    rtc::Thread* workerThread();
    // The module, made on "rtc_wrk" together with its level monitor when
    // there is none.
    rtc::scoped_refptr<AudioDeviceModuleWrapper> audioDeviceModule();
    // Plain reads that create nothing.
    rtc::scoped_refptr<AudioDeviceModuleWrapper> currentAudioDeviceModule();
    AudioLevelMonitor* currentLevelMonitor();

    void postCommand(std::unique_ptr<RtcCommand> command);
    void purgeCommands(RtcConnectionImpl* connection);

    bool handleEncodedVideoFrame(const EncodedVideoFrame& frame);
    bool isRemoteVideoRecorded(uint32_t ssrc);
    bool requestRemoteKeyFrame(uint32_t ssrc);
    bool localVideoRecording() const { return localVideoRecording_; }
    bool encodedRecording() const { return encodedRecording_; }

    void setForceAlsa(bool forceAlsa) { forceAlsa_ = forceAlsa; }

private:
    rtc::Thread* thread(std::unique_ptr<rtc::Thread>& slot, const char* name, bool sockets);
    void runCommands();
    void updateRecordingFlags();
    void statsTick();

    std::unordered_set<RtcConnectionImpl*> connections_;
    std::mutex connectionsMutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> statsEnabled_{false};
    std::deque<std::unique_ptr<RtcCommand>> commands_;
    std::mutex commandsMutex_;
    std::unique_ptr<webrtc::TaskQueueFactory> taskQueueFactory_;
    std::mutex threadsMutex_;  // first use of the threads and the audio device module
    std::unique_ptr<rtc::Thread> signalingThread_;
    std::unique_ptr<rtc::Thread> networkThread_;
    std::unique_ptr<rtc::Thread> workerThread_;
    std::mutex audioMutex_;
    rtc::scoped_refptr<AudioDeviceModuleWrapper> audioDeviceModule_;
    std::unique_ptr<AudioLevelMonitor> levelMonitor_;
    std::mutex statsMutex_;
    std::unique_ptr<webrtc::TaskQueueBase, webrtc::TaskQueueDeleter> statsQueue_;
    bool forceAlsa_ = false;
    std::atomic<bool> localVideoRecording_{false};
    std::atomic<bool> encodedRecording_{false};
};

// The process-wide manager; created on first use.
RtcManagerImpl* rtcManager();
// The process-wide manager, or null when none exists; creates nothing.
RtcManagerImpl* existingRtcManager();
// Destroys the process-wide manager, if any.
void destroyRtcManager();
// The shared peer-connection factory, made on "rtc_sig" when there is none.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> peerConnectionFactory();

}  // namespace crv::voxalin
