#pragma once

// Conference tests against the real media server: the private janus of the
// test program, and per test an update service and the loopback server's
// conference bridge in front of it, with the call signalling registered and
// the organisation's transient updates running.

#include <QtTest>

#include <memory>

#include "base/updates/transientupdateshandler.h"
#include "calls/managersignalling.h"
#include "tests/calls/signalling/conferencerig.h"
#include "tests/server/conferencebridge.h"
#include "tests/server/updateservice.h"
#include "tests/support/janusrig.h"
#include "tl/schema/calls/signalling.h"

namespace conferencetest {

class BridgeTestBase : public ConferenceTestBase {
protected:
    void startBridgeCase()
    {
        QVERIFY2(janus_.start(), qPrintable(janus_.error()));
        // No sound server: the audio tracks run on OpenAL Soft's null output.
        qputenv("ALSOFT_DRIVERS", "null");
        startConferenceCase();
        QVERIFY(crv::calls::initializeCallLibrary());
    }
    void endBridgeCase()
    {
        endConferenceCase();
        janus_.stop();
    }
    // The bridge's conferences are numbered from `callId`.
    void startBridgeTest(qint64 callId)
    {
        startConferenceTest();
        answer(tl::calls::TLPGetTurnConfig::kTypeId,
               bodyOf(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {})));
        crv::calls::registerCallSignalling();
        manager_->findContext(kOrg)->transientUpdatesHandler()->start();
        updates_ = std::make_unique<testserver::UpdateService>(*rig_.sessions);
        bridge_ = std::make_unique<testserver::ConferenceBridge>(
            *rig_.sessions, *updates_, janus_.url(), nullptr, profiletest::kSelfId);
        bridge_->setNextCallId(callId);
    }
    void endBridgeTest()
    {
        bridge_.reset();
        updates_.reset();
        crv::calls::unregisterCallSignalling();
        endConferenceTest();
    }

    bool logged(const QString& line) const { return bridge_->mediaLog().contains(line); }

    testsupport::JanusRig janus_;
    std::unique_ptr<testserver::UpdateService> updates_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
};

}  // namespace conferencetest
