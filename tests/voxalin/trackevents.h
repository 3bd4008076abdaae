// Connection events that keep the announced renderers and count their frames.
#pragma once

#include <QTest>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/voxalin/voxalinfixture.h"

namespace voxtest {

// The counters are atomic so that a test can poll them while callbacks arrive on another thread.
class FrameCounter : public crv::voxalin::IVideoRendererEvents {
public:
    void OnFrameSizeChanged(int32_t width, int32_t height) override
    {
        lastWidth = width;
        lastHeight = height;
        // Raised after both dimensions are stored, so a test that waits for the count can then
        // read the size.
        ++sizes;
    }
    void OnFrameReady() override { ++frames; }
    void OnError(const std::string&) override {}

    std::atomic<int> frames{0};
    std::atomic<int> sizes{0};
    std::atomic<int> lastWidth{0};
    std::atomic<int> lastHeight{0};
};

// Records what it is told under its own mutex_ and hands out copies, so a test can examine them
// while events keep coming.
class TrackEvents : public RecordingEvents {
public:
    void OnRendererChanged(crv::voxalin::VideoRendererPtr renderer,
                           crv::voxalin::VideoRendererType type) override
    {
        {
            // The lock ends with this block, so the renderer and the base class are called without
            // it and a callback may use the getters below.
            std::lock_guard lock(mutex_);
            // The type is the index and must be below 4. A null renderer clears its slot, while
            // changes_ keeps the whole history.
            renderers_[size_t(type)] = renderer;
            changes_.push_back({type, renderer != nullptr});
        }
        // The renderer is locked here; adding a listener is allowed.
        if (renderer)
            renderer->addListener(&counters[size_t(type)]);
        RecordingEvents::OnRendererChanged(renderer, type);
    }
    void OnVideoFrame(const crv::voxalin::VideoFrameData& frame) override
    {
        {
            std::lock_guard lock(mutex_);
            videoFrames_.push_back(frame);
            // The pixel data is valid just during the callback, so the stored copy keeps the other
            // fields and drops the pointer.
            videoFrames_.back().data = nullptr;
        }
        // Called outside the lock, so the handler may call videoFrames(). The handler itself is
        // read without one, so set it before frames can arrive.
        if (onVideoFrame)
            onVideoFrame(frame);
    }

    crv::voxalin::VideoRendererPtr renderer(crv::voxalin::VideoRendererType type)
    {
        std::lock_guard lock(mutex_);
        return renderers_[size_t(type)];
    }
    // Each pair holds the renderer type and whether a renderer was given (true) or taken away
    // (false).
    std::vector<std::pair<int, bool>> changes()
    {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    std::vector<crv::voxalin::VideoFrameData> videoFrames()
    {
        std::lock_guard lock(mutex_);
        return videoFrames_;
    }
    // Counts the recorded frames of one direction; each match adds 1.
    int videoFrames(int direction)
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& f : videoFrames_)
            n += f.direction == direction;
        return n;
    }

    // Indexed by renderer type. A replacement renderer of the same type adds to the same counter,
    // so totals run on.
    std::array<FrameCounter, 4> counters;
    // Called on the media thread with the frame's data still valid.
    std::function<void(const crv::voxalin::VideoFrameData&)> onVideoFrame;

private:
    std::mutex mutex_;
    std::array<crv::voxalin::VideoRendererPtr, 4> renderers_;
    std::vector<std::pair<int, bool>> changes_;
    std::vector<crv::voxalin::VideoFrameData> videoFrames_;
};

// Releases two connections when it goes out of scope.
struct ConnectionsRelease {
    // Declare the guard after the events objects: locals are destroyed in reverse order, so the
    // connections go before the events they report to, even when a failed check returns early.
    crv::voxalin::IRtcManager* manager;
    crv::voxalin::IRtcConnection* a;
    crv::voxalin::IRtcConnection* b;
    ~ConnectionsRelease()
    {
        manager->releaseConnection(a);
        manager->releaseConnection(b);
    }
};

// Passes the loopback candidates `from` has reported since `seen` to `to`.
inline void forward(TrackEvents& from, size_t& seen, crv::voxalin::IRtcConnection* to)
{
    const auto events = from.events();
    // Moves past events of every kind, so each is looked at once. With seen at 3 and five events,
    // it checks 3 and 4 and leaves seen at 5.
    for (; seen < events.size(); ++seen)
        if (events[seen].kind == "candidate" && isLoopbackCandidate(events[seen].text))
            to->setIceCandidate(events[seen].text, events[seen].mline);
}

// A offers, B answers (the offer through `rewrite` first when given), and
// the loopback candidates pass both ways until both are connected.
inline void connectPair(crv::voxalin::IRtcConnection* a, TrackEvents& eventsA,
                        crv::voxalin::IRtcConnection* b, TrackEvents& eventsB,
                        const std::function<std::string(const std::string&)>& rewrite = {})
{
    // A failed QTRY check returns from this function alone, so the caller has to test for failure
    // before going on. The counts must reach exactly 1, so both events objects should be fresh.
    a->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(eventsA.count("offer"), 1, 10000);
    const std::string offer = eventsA.last("offer");
    b->setRemoteDescription(rewrite ? rewrite(offer) : offer, true);
    b->createAnswer();
    QTRY_COMPARE_WITH_TIMEOUT(eventsB.count("answer"), 1, 10000);
    a->setRemoteDescription(eventsB.last("answer"), false);
    // Starting from zero also picks up candidates reported during the offer and answer, now that
    // both sides have a remote description.
    size_t seenA = 0;
    size_t seenB = 0;
    // The comma expression forwards new candidates at every poll, and its last part alone decides
    // whether the wait ends.
    QTRY_VERIFY_WITH_TIMEOUT((forward(eventsA, seenA, b), forward(eventsB, seenB, a),
                              eventsA.count("connected") == 1 && eventsB.count("connected") == 1),
                             15000);
}

}  // namespace voxtest
