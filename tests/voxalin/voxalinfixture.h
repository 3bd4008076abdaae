// Shared helpers of the call-library tests: a recording log callback and a
// recording connection-events object.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "voxalin/voxalin.h"

namespace voxtest {

// One recorded log call. The text is an owned copy, so it outlives the pointer handed to
// recordLog.
struct LogLine {
    int level;
    std::string text;
};

// Guards logLines(). As a static local of an inline function it is one object for all translation
// units, built on first use. It is not recursive, so code holding it must not call the helpers
// below that lock it.
inline std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

// Returns the list itself, without locking: hold logMutex() for as long as the reference is in
// use. Nothing here clears it, so lines from earlier tests in the same process stay.
inline std::vector<LogLine>& logLines()
{
    static std::vector<LogLine> lines;
    return lines;
}

// The text must be a non-null, zero-terminated string, since a std::string is built from it.
inline void recordLog(int level, const char* text)
{
    std::lock_guard lock(logMutex());
    logLines().push_back({level, text});
}

inline std::vector<LogLine> logSnapshot()
{
    std::lock_guard lock(logMutex());
    return logLines();
}

// Counts matching lines, not occurrences: a line holding the needle twice adds one. A negative
// level accepts every level.
inline int countLog(const std::string& needle, int level = -1)
{
    std::lock_guard lock(logMutex());
    int n = 0;
    for (const LogLine& line : logLines())
        if (line.text.find(needle) != std::string::npos && (level < 0 || line.level == level))
            ++n;
    return n;
}

inline size_t logSize()
{
    std::lock_guard lock(logMutex());
    return logLines().size();
}

// Take logSize() before the action and pass it as the start: with 5 lines logged before, the scan
// begins at index 5, the first new line. A start past the end gives 0.
inline int countLogSince(size_t from, const std::string& needle)
{
    std::lock_guard lock(logMutex());
    int n = 0;
    for (size_t i = from; i < logLines().size(); ++i)
        if (logLines()[i].text.find(needle) != std::string::npos)
            ++n;
    return n;
}

// Fields that a callback does not supply keep their defaults, so an mline of 0 alone does not mark
// a candidate.
struct Event {
    std::string kind;
    std::string text;
    int32_t mline = 0;
    std::string mid;
};

class RecordingEvents : public crv::voxalin::IRtcConnectionEvents {
public:
    void OnOfferReady(const std::string& sdp) override { add("offer", sdp); }
    void OnAnswerReady(const std::string& sdp) override { add("answer", sdp); }
    void OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                             const std::string& candidate) override
    {
        add("candidate", candidate, mlineIndex, mid);
    }
    void OnRendererChanged(crv::voxalin::VideoRendererPtr, crv::voxalin::VideoRendererType) override
    {
        add("renderer");
    }
    void OnConnected() override { add("connected"); }
    void OnDisconnected() override { add("disconnected"); }
    void OnError(const std::string& text) override { add("error", text); }
    void OnIceFailed() override { add("icefailed"); }
    void OnRenegotiationNeeded() override { add("renegotiation"); }
    void OnClosed() override { add("closed"); }
    void OnStatsReport(const std::string& json) override
    {
        // Taken before any locking, so waiting for the mutex does not shift the recorded arrival
        // time.
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex_);
            statsTimes.push_back(now);
        }
        add("stats", json);
        // The handler is copied under the lock and called outside it, so it may call count(),
        // last() or setStatsHandler() without deadlocking. The report is already recorded by then.
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = statsHandler_;
        }
        if (handler)
            handler();
    }
    void OnVideoFrame(const crv::voxalin::VideoFrameData&) override { add("frame"); }
    void OnEncodedVideoFrame(const crv::voxalin::EncodedVideoFrame&) override
    {
        add("encodedframe");
    }
    void OnEncodedAudioData(const crv::voxalin::EncodedAudioData&) override { add("audio"); }

    std::vector<Event> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    size_t size()
    {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    // Pass an earlier size() as the start to count only events added since then.
    int count(const std::string& kind, size_t from = 0)
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (size_t i = from; i < events_.size(); ++i)
            if (events_[i].kind == kind)
                ++n;
        return n;
    }
    // The text of the last event of that kind, or empty.
    std::string last(const std::string& kind)
    {
        std::lock_guard lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->kind == kind)
                return it->text;
        return {};
    }
    std::vector<std::chrono::steady_clock::time_point> stats()
    {
        std::lock_guard lock(mutex_);
        return statsTimes;
    }

    // Set when the connection was released: any event after it is a failure.
    std::atomic<bool> released{false};
    // Raised by add() for events that arrive once released is set; they are still recorded in the
    // list as well.
    std::atomic<int> lateEvents{0};
    void setStatsHandler(std::function<void()> handler)
    {
        std::lock_guard lock(mutex_);
        statsHandler_ = std::move(handler);
    }

private:
    void add(const std::string& kind, const std::string& text = {}, int32_t mline = 0,
             const std::string& mid = {})
    {
        if (released)
            ++lateEvents;
        std::lock_guard lock(mutex_);
        events_.push_back({kind, text, mline, mid});
    }

    std::mutex mutex_;
    std::function<void()> statsHandler_;
    std::vector<Event> events_;
    std::vector<std::chrono::steady_clock::time_point> statsTimes;
};

inline bool isLoopbackCandidate(const std::string& candidate)
{
    return candidate.find(" 127.0.0.1 ") != std::string::npos;
}

}  // namespace voxtest

namespace voxtest {

// A connection with its own events, released when the scope ends (also when
// a check fails and leaves the test function early).
struct ScopedConnection {
    explicit ScopedConnection(crv::voxalin::RtcConnectionOptions options = {})
        : manager(crv::voxalin::GetRtcManager()),
          events(std::make_unique<RecordingEvents>()),
          connection(manager->createConnection(events.get(), options))
    {
    }
    // Runs before the members are destroyed, so the connection is released while its events object
    // still exists.
    ~ScopedConnection() { release(); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    // Can be called early and again by the destructor: the null connection makes the second call
    // do nothing. The recorded events stay readable afterwards.
    void release()
    {
        if (!connection)
            return;
        manager->releaseConnection(connection);
        // Set only after releaseConnection() returns, so events delivered during that call are not
        // counted as late.
        events->released = true;
        connection = nullptr;
    }
    crv::voxalin::IRtcConnection* operator->() const { return connection; }

    // The declaration order matters: connection is initialised last, from manager and events.
    crv::voxalin::IRtcManager* manager;
    std::unique_ptr<RecordingEvents> events;
    crv::voxalin::IRtcConnection* connection;
};

}  // namespace voxtest
