// Two connections of one process negotiated by the test, which carries the
// descriptions and the loopback candidates between them.
#pragma once

#include <memory>
#include <string>

#include "tests/voxalin/voxalinfixture.h"

namespace voxtest {

struct Pair {
    crv::voxalin::IRtcManager* manager = nullptr;
    RecordingEvents eventsA;
    RecordingEvents eventsB;
    crv::voxalin::IRtcConnection* a = nullptr;
    crv::voxalin::IRtcConnection* b = nullptr;
    size_t forwardedA = 0;  // events of A looked at
    size_t forwardedB = 0;

    void create(crv::voxalin::RtcConnectionOptions options, uint32_t flags = 0)
    {
        manager = crv::voxalin::GetRtcManager();
        a = manager->createConnection(&eventsA, options);
        b = manager->createConnection(&eventsB, options);
        a->createPeerConnection(flags);
        b->createPeerConnection(flags);
    }

    void setTurn(const std::shared_ptr<crv::voxalin::TurnConfiguration>& turn)
    {
        a->setTurnConfiguration(turn);
        b->setTurnConfiguration(turn);
    }

    static void forward(RecordingEvents& from, size_t& seen, crv::voxalin::IRtcConnection* to)
    {
        const auto events = from.events();
        for (; seen < events.size(); ++seen) {
            const Event& e = events[seen];
            if (e.kind == "candidate" && isLoopbackCandidate(e.text))
                to->setIceCandidate(e.text, e.mline);
        }
    }

    // Forwards the candidates that arrived since the last call; returns true
    // so that it can sit in a wait condition.
    bool pump()
    {
        forward(eventsA, forwardedA, b);
        forward(eventsB, forwardedB, a);
        return true;
    }

    void release()
    {
        if (a)
            manager->releaseConnection(a);
        eventsA.released = true;
        if (b)
            manager->releaseConnection(b);
        eventsB.released = true;
        a = b = nullptr;
    }
};

}  // namespace voxtest
