/*
 * Owns what the connections share: three WebRTC threads, the audio device module, the command
 * queue and the peer connection factory. Commands enter through postCommand() on any thread and
 * are run in order by runCommands() on "rtc_sig", which also deletes released connections. An
 * optional stats queue asks each attached connection for a report about once a second, and encoded
 * frames are routed to the connection that records them. connectionsMutex_ guards the set of
 * connections and is held while they are deleted, so code that walks the set under it never meets
 * a freed one.
 */
#include "voxalin/src/rtc_manager.h"

#include "api/audio_codecs/audio_decoder_factory_template.h"
#include "api/audio_codecs/audio_encoder_factory_template.h"
#include "api/audio_codecs/g711/audio_decoder_g711.h"
#include "api/audio_codecs/g711/audio_encoder_g711.h"
#include "api/audio_codecs/g722/audio_decoder_g722.h"
#include "api/audio_codecs/g722/audio_encoder_g722.h"
#include "api/audio_codecs/opus/audio_decoder_opus.h"
#include "api/audio_codecs/opus/audio_encoder_opus.h"
#include "api/create_peerconnection_factory.h"
#include "api/task_queue/default_task_queue_factory.h"
#include "api/units/time_delta.h"
#include "voxalin/src/codec_wrappers.h"
#include "voxalin/src/peer_connection_manager.h"
#include "voxalin/src/rtc_connection.h"

namespace crv::voxalin {

namespace {

std::mutex gFactoryMutex;
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> gFactory;

RtcManagerImpl* gManager = nullptr;

// Made on "rtc_sig".
void makeFactoryManager(RtcManagerImpl* manager)
{
    std::lock_guard lock(gFactoryMutex);
    // Checked again under the lock, because another thread may have made the factory since
    // peerConnectionFactory() looked.
    if (gFactory)
        return;
    gFactory = webrtc::CreatePeerConnectionFactory(
        manager->networkThread(), manager->workerThread(), manager->signalingThread(),
        manager->audioDeviceModule(),
        webrtc::CreateAudioEncoderFactory<webrtc::AudioEncoderOpus, webrtc::AudioEncoderG722,
                                          webrtc::AudioEncoderG711>(),
        webrtc::CreateAudioDecoderFactory<webrtc::AudioDecoderOpus, webrtc::AudioDecoderG722,
                                          webrtc::AudioDecoderG711>(),
        std::make_unique<VideoEncoderFactoryWrapper>(manager),
        std::make_unique<VideoDecoderFactoryWrapper>(manager), nullptr, nullptr);
}

void destroyFactoryManager()
{
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
    {
        std::lock_guard lock(gFactoryMutex);
        // Swapped into a local so that the reference is released after the mutex is free.
        factory.swap(gFactory);
    }
}

}  // namespace

RtcManagerImpl* rtcManager()
{
    if (!gManager)
        gManager = new RtcManagerImpl;
    return gManager;
}

// Unlike rtcManager(), never creates the manager; gives null before the first use and after
// destroyRtcManager().
RtcManagerImpl* existingRtcManager()
{
    return gManager;
}

void destroyRtcManager()
{
    delete gManager;
    gManager = nullptr;
}

rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> peerConnectionFactory()
{
    {
        std::lock_guard lock(gFactoryMutex);
        if (gFactory)
            return gFactory;
    }
    RtcManagerImpl* manager = rtcManager();
    rtc::Thread* sig = manager->signalingThread();
    // Already on "rtc_sig" the factory is made directly; other threads wait here until that thread
    // has made it.
    if (sig->IsCurrent())
        makeFactoryManager(manager);
    else
        sig->BlockingCall([manager] { makeFactoryManager(manager); });
    std::lock_guard lock(gFactoryMutex);
    return gFactory;
}

RtcManagerImpl::RtcManagerImpl() : taskQueueFactory_(webrtc::CreateDefaultTaskQueueFactory())
{
    connections_.max_load_factor(1.0f);
}

RtcManagerImpl::~RtcManagerImpl()
{
    {
        std::lock_guard lock(statsMutex_);
        // The stats queue goes first, since its ticks walk the connections and post commands.
        statsQueue_.reset();
    }
    audioDeviceModule_ = nullptr;
    workerThread_.reset();
    // The monitor outlives the module that was given its pointer, but goes before the connections.
    // Their destructors then find no monitor and skip removing their sinks.
    levelMonitor_.reset();
    networkThread_.reset();
    signalingThread_.reset();
    taskQueueFactory_.reset();
    commands_.clear();
    // By now the signaling thread has stopped, so no command can be running on a connection
    // deleted here.
    for (RtcConnectionImpl* connection : connections_)
        delete connection;
    connections_.clear();
}

rtc::Thread* RtcManagerImpl::thread(std::unique_ptr<rtc::Thread>& slot, const char* name,
                                    bool sockets)
{
    std::lock_guard lock(threadsMutex_);
    // Threads are made on first use. shutdown() empties the slots, so a later call starts a fresh
    // thread.
    if (!slot) {
        slot = sockets ? rtc::Thread::CreateWithSocketServer() : rtc::Thread::Create();
        slot->SetName(name, nullptr);
        slot->Start();
    }
    return slot.get();
}

rtc::Thread* RtcManagerImpl::signalingThread()
{
    return thread(signalingThread_, "rtc_sig", false);
}

rtc::Thread* RtcManagerImpl::networkThread()
{
    return thread(networkThread_, "rtc_net", true);
}

rtc::Thread* RtcManagerImpl::workerThread()
{
    return thread(workerThread_, "rtc_wrk", false);
}

rtc::scoped_refptr<AudioDeviceModuleWrapper> RtcManagerImpl::audioDeviceModule()
{
    std::lock_guard lock(audioMutex_);
    if (audioDeviceModule_)
        return audioDeviceModule_;
    // Made before the module, which receives a raw pointer to it.
    levelMonitor_ = std::make_unique<AudioLevelMonitor>();
    rtc::Thread* worker = workerThread();
    // Runs on the worker thread while the caller waits with audioMutex_ locked, so nothing in here
    // may lock that mutex.
    auto make = [this] {
        rtc::scoped_refptr<AudioDeviceModuleWrapper> module =
            AudioDeviceModuleWrapper::create(webrtc::AudioDeviceModule::kPlatformDefaultAudio,
                                             taskQueueFactory_.get(), levelMonitor_.get());
        if (module)
            module->Init();
        audioDeviceModule_ = module;
    };
    if (worker->IsCurrent())
        make();
    else
        worker->BlockingCall(make);
    return audioDeviceModule_;
}

rtc::scoped_refptr<AudioDeviceModuleWrapper> RtcManagerImpl::currentAudioDeviceModule()
{
    std::lock_guard lock(audioMutex_);
    return audioDeviceModule_;
}

AudioLevelMonitor* RtcManagerImpl::currentLevelMonitor()
{
    std::lock_guard lock(audioMutex_);
    return levelMonitor_.get();
}

IRtcConnection* RtcManagerImpl::createConnection(IRtcConnectionEvents* events,
                                                 RtcConnectionOptions& options)
{
    // shutdown() clears the flag, so the first connection after it sets up the threads and the
    // factory again.
    if (!started_) {
        networkThread();
        workerThread();
        signalingThread()->BlockingCall([this] { makeFactoryManager(this); });
        started_ = true;
    }
    std::lock_guard lock(connectionsMutex_);
    auto* connection = new RtcConnectionImpl(events, this, options);
    connections_.insert(connection);
    return connection;
}

void RtcManagerImpl::releaseConnection(IRtcConnection* connection)
{
    auto* impl = static_cast<RtcConnectionImpl*>(connection);
    if (!impl || !impl->isAttached())
        return;
    // Detaching first guarantees that no event reaches the application after this call. Waiting
    // commands are then discarded, and command 4 leaves the rest of the teardown to the signaling
    // thread.
    impl->detach();
    purgeCommands(impl);
    auto command = std::make_unique<RtcCommand>();
    command->owner = impl;
    command->type = 4;
    postCommand(std::move(command));
}

void RtcManagerImpl::postCommand(std::unique_ptr<RtcCommand> command)
{
    {
        std::lock_guard lock(commandsMutex_);
        commands_.push_back(std::move(command));
    }
    // One task is posted per command, but a task drains the whole queue. If three commands arrive
    // before the first task runs, it handles all three and the other two tasks find nothing.
    signalingThread()->PostTask([this] { runCommands(); });
}

void RtcManagerImpl::purgeCommands(RtcConnectionImpl* connection)
{
    std::lock_guard lock(commandsMutex_);
    std::erase_if(commands_, [connection](const std::unique_ptr<RtcCommand>& command) {
        return command->owner == connection;
    });
}

void RtcManagerImpl::runCommands()
{
    for (;;) {
        std::unique_ptr<RtcCommand> command;
        {
            std::lock_guard lock(commandsMutex_);
            if (commands_.empty())
                return;
            // Taken out under the lock but run without it, so a command can post further commands.
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        RtcConnectionImpl* connection = command->owner;
        connection->handleCommand(*command);
        if (!connection->hasPeerConnectionManager()) {
            // Commands queued behind command 4 still point at this connection and have to go
            // before it is deleted.
            purgeCommands(connection);
            {
                std::lock_guard lock(connectionsMutex_);
                connections_.erase(connection);
                delete connection;
            }
            // The deleted connection may have been the only one recording.
            updateRecordingFlags();
        } else if (command->type == 17) {
            updateRecordingFlags();
        }
    }
}

void RtcManagerImpl::updateRecordingFlags()
{
    std::lock_guard lock(connectionsMutex_);
    bool local = false;
    bool encoded = false;
    // The flags combine all connections, and encoded doesn't depend on the mode. One connection in
    // VideoLocal without encoding and another in VideoRemote with it set both flags.
    for (RtcConnectionImpl* connection : connections_) {
        const RecordMode mode = connection->recordMode();
        if (mode == VideoLocal || mode == VideoLocalRemote)
            local = true;
        if (connection->recordEncoded())
            encoded = true;
    }
    localVideoRecording_ = local;
    encodedRecording_ = encoded;
}

void RtcManagerImpl::setStatsEnabled(bool enabled)
{
    std::lock_guard lock(statsMutex_);
    if (statsEnabled_ == enabled)
        return;
    statsEnabled_ = enabled;
    if (!enabled) {
        // Deleting the queue waits for a running tick while statsMutex_ is held, so statsTick()
        // must not lock that mutex.
        statsQueue_.reset();
        return;
    }
    statsQueue_ =
        taskQueueFactory_->CreateTaskQueue("rtc_stat", webrtc::TaskQueueFactory::Priority::LOW);
    statsQueue_->PostTask([this] { statsTick(); });
}

void RtcManagerImpl::statsTick()
{
    if (!statsEnabled_)
        return;
    {
        std::lock_guard lock(connectionsMutex_);
        for (RtcConnectionImpl* connection : connections_) {
            if (!connection->isAttached())
                continue;
            auto command = std::make_unique<RtcCommand>();
            command->owner = connection;
            command->type = 16;
            // Takes commandsMutex_ while connectionsMutex_ is held. Code must not nest the two the
            // other way round; runCommands() lets go of the first before it locks the second.
            postCommand(std::move(command));
        }
    }
    // Each tick schedules the next, 1000000 microseconds or one second after its own work is done.
    // Resetting the queue ends the chain.
    webrtc::TaskQueueBase::Current()->PostDelayedTask([this] { statsTick(); },
                                                      webrtc::TimeDelta::Micros(1000000));
}

bool RtcManagerImpl::handleEncodedVideoFrame(const EncodedVideoFrame& frame)
{
    // Held while the frame is delivered, so an event handler must not call anything that needs
    // this mutex, such as createConnection().
    std::lock_guard lock(connectionsMutex_);
    if (frame.direction == 1) {
        for (RtcConnectionImpl* connection : connections_) {
            if (connection->remoteVideoSsrc() != frame.ssrc)
                continue;
            const RecordMode mode = connection->recordMode();
            if (mode == VideoRemote || mode == VideoLocalRemote)
                connection->OnEncodedVideoFrame(frame);
            // The SSRC identified the connection, so the result is true even if its mode doesn't
            // record remote video and the frame was not passed on.
            return true;
        }
        return false;
    }
    if (frame.direction == 0) {
        // Local frames aren't matched by SSRC: the first connection in the set that records local
        // video gets the frame, and no other does.
        for (RtcConnectionImpl* connection : connections_) {
            const RecordMode mode = connection->recordMode();
            if (mode == VideoLocal || mode == VideoLocalRemote) {
                connection->OnEncodedVideoFrame(frame);
                return true;
            }
        }
    }
    return false;
}

bool RtcManagerImpl::isRemoteVideoRecorded(uint32_t ssrc)
{
    // Never waits for the mutex. A false result can therefore also mean that the set was busy, not
    // just that the stream isn't recorded.
    std::unique_lock lock(connectionsMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    for (RtcConnectionImpl* connection : connections_) {
        if (connection->remoteVideoSsrc() == ssrc) {
            const RecordMode mode = connection->recordMode();
            return mode == VideoRemote || mode == VideoLocalRemote;
        }
    }
    return false;
}

bool RtcManagerImpl::requestRemoteKeyFrame(uint32_t ssrc)
{
    std::lock_guard lock(connectionsMutex_);
    for (RtcConnectionImpl* connection : connections_) {
        if (connection->remoteVideoSsrc() != ssrc)
            continue;
        rtc::scoped_refptr<PeerConnectionManager> peer = connection->peerConnectionManager();
        // The reference can be null here, because command 4 may drop the manager between the SSRC
        // comparison and this call.
        return peer && peer->requestRemoteKeyFrame();
    }
    return false;
}

void RtcManagerImpl::shutdown()
{
    started_ = false;
    {
        std::lock_guard lock(statsMutex_);
        // Stopped first: a later tick would post a command, and postCommand() would start a new
        // signaling thread.
        statsQueue_.reset();
    }
    std::unique_ptr<rtc::Thread> signaling;
    {
        std::lock_guard lock(threadsMutex_);
        // Moved out under the lock but stopped without it, because work still finishing on the
        // thread may ask for one of the threads and need threadsMutex_.
        signaling = std::move(signalingThread_);
    }
    if (signaling) {
        // The factory is released on the signaling thread while the network and worker threads it
        // was built with are still running.
        signaling->BlockingCall([] { destroyFactoryManager(); });
        signaling->Stop();
        signaling.reset();
    }
    {
        std::lock_guard lock(audioMutex_);
        if (audioDeviceModule_) {
            // The module is terminated on the worker thread, where it was also initialized, so
            // this has to happen before that thread is stopped below.
            workerThread()->BlockingCall([this] {
                audioDeviceModule_->Terminate();
                audioDeviceModule_ = nullptr;
            });
        }
    }
    std::unique_ptr<rtc::Thread> network;
    std::unique_ptr<rtc::Thread> worker;
    {
        std::lock_guard lock(threadsMutex_);
        network = std::move(networkThread_);
        worker = std::move(workerThread_);
    }
    if (network)
        network->Stop();
    network.reset();
    if (worker)
        worker->Stop();
    worker.reset();
}

}  // namespace crv::voxalin
