/*
 * Carries a test case through the call controllers. startCase() and endCase() put the
 * registrations around the base rig's own start and end, and begin() resets the timings and the
 * recorded screens. A test then sets server replies with answer() or fail(), triggers a
 * controller, waits with settleControllers() or waitArrivals(), and compares facade.shown or the
 * arrived requests. The free functions build the schema objects that such replies and comparisons
 * need.
 */
#pragma once

// The call controllers of a test Context against the loopback test server:
// the profile rig's users in the model, the controllers made by their
// registered member factories and an interface that records what it is
// asked to show.

#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "calls/calendarcontroller.h"
#include "calls/callscontroller.h"
#include "net/timings.h"
#include "tests/base/api/profilerig.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QStringList>
#include <QTest>

namespace callstest {

using crv::calls::CallsController;
using testserver::Reply;
using testserver::RequestRule;
namespace conf = tl::calls::conference;

// Writes every screen it is asked for as one list: the operation, then its
// values.
class Facade : public rig::RecordingFacade {
public:
    void showPeerHistory(crv::base::RVPeerData* peer) override
    {
        // A null peer still leaves an entry, with the word "null" in place of the id, so a test
        // can tell it from no call at all.
        shown.append({QStringLiteral("showPeerHistory"),
                      peer ? QString::number(peer->peerId().id) : QStringLiteral("null")});
    }
    void showMainPage(int page) override
    {
        shown.append({QStringLiteral("showMainPage"), QString::number(page)});
    }
    void showWaitingRoom(const crv::base::MeetingInvitationInfo& invitation) override
    {
        // The operation text names the overload as well, since both are called showWaitingRoom and
        // a token alone would not show which one ran.
        shown.append({QStringLiteral("showWaitingRoom invitation"), invitation.token()});
    }
    void showWaitingRoom(crv::base::ScheduledEvent* meeting) override
    {
        // "null" is recorded both for a missing event and for one whose toScheduledMeeting() gives
        // null.
        crv::base::meetings::ScheduledMeeting* found =
            meeting ? meeting->toScheduledMeeting() : nullptr;
        shown.append({QStringLiteral("showWaitingRoom meeting"),
                      found ? QString::number(found->id()) : QStringLiteral("null")});
    }
    void showConferenceCallJoin(const crv::base::JoinableConferenceCall& call) override
    {
        shown.append({QStringLiteral("showConferenceCallJoin"),
                      call.call ? QString::number(call.call->id()) : QStringLiteral("null"),
                      call.invitation.token()});
    }
};

// "LEVEL text" of every line under the category.
inline QStringList categoryLines(const testsupport::LogRecorder& log, const QString& category)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        QStringList parts = line.split(QStringLiteral(" - "));
        // The text may itself contain the separator, so only a minimum of four parts is asked for
        // and the rest is joined again: "x - WARN - calls - a - b" splits into five parts and
        // comes out as "WARN a - b".
        if (parts.size() < 4 || parts[2] != category)
            continue;
        const QString level = parts[1];
        parts.erase(parts.begin(), parts.begin() + 3);
        out.append(level + QLatin1Char(' ') + parts.join(QStringLiteral(" - ")).trimmed());
    }
    return out;
}

inline QByteArray bytes(const tl::core::RVLObject& object)
{
    return apitest::bytesOf(object);
}

inline QSharedPointer<conf::TLConferencePeer> conferencePeer(const PeerId& peer)
{
    // Only this type keeps its id at 64 bits; every other type becomes a plain chat whose id is
    // narrowed to 32 bits, so ids passed for those must fit.
    if (peer.type == PeerId::AnonymousChat)
        return QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
            tl::core::TLlong(quint64(peer.id)));
    return QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(qint32(peer.id)));
}

// A running call as the server lists it.
inline QSharedPointer<conf::TL_conferenceCall> conferenceCallRecord(const PeerId& peer,
                                                                    qint64 callId)
{
    // Apart from the peer and the call id all values are fixed, so a test can build the record
    // again from the same arguments and compare it.
    return QSharedPointer<conf::TL_conferenceCall>::create(
        tl::core::TLint(apitest::kOrganization), tl::core::TLlong(quint64(callId)),
        conferencePeer(peer),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(
            tl::core::TLint(profiletest::kPersonId)),
        tl::core::TLint(1700000000),
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(tl::core::TLBool(true)),
        tl::core::TLBool(false), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
}

inline QSharedPointer<tl::TL_mentionedUserEntities> noMentions()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

inline QSharedPointer<tl::TL_realDateTime> dateTime(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

class CallsRig : public profiletest::ProfileRig {
public:
    void startCase()
    {
        // Flood errors are answered here on purpose: no long pause after them.
        crv::net::connectionTimings().floodPause = 50;
        // Factories and facade are registered before the base rig starts, so that whatever it
        // creates finds them in place.
        crv::calls::registerContextMembers();
        crv::UiFacade::registerImplementation(&facade);
        ProfileRig::startCase();
    }
    void endCase()
    {
        // The base rig ends first, while the registrations still stand. The facade is a member of
        // this rig, so its registration has to go before the rig does.
        ProfileRig::endCase();
        crv::UiFacade::registerImplementation(nullptr);
        crv::calls::unregisterContextMembers();
    }
    void begin()
    {
        // These timings are shared state reached by reference; assigning a default-constructed
        // value drops what an earlier test changed before the base rig begins the next one.
        crv::calls::callsControllerTimings() = crv::calls::CallsControllerTimings();
        ProfileRig::begin();
        // Cleared last, so screens asked for while the base rig begins don't count for the test.
        facade.shown.clear();
    }

    // Looked up in the current context on each call and not stored, so it follows api.context when
    // that is replaced.
    CallsController* controller() const { return CallsController::of(api.context.get()); }
    crv::calendar::CalendarController* calendar() const
    {
        return crv::calendar::CalendarController::of(api.context.get());
    }
    crv::base::RVModel* model() const { return api.context->model(); }

    void answer(quint32 method, const QByteArray& body, int delayMs = 0)
    {
        server().setRule(method, RequestRule(Reply::Answer, body, delayMs));
    }
    void fail(quint32 method, const QByteArray& error)
    {
        server().setRule(method, RequestRule(Reply::Error, error));
    }

    // Waits until neither controller has a request pending, then delivers.
    bool settleControllers()
    {
        // The condition already holds when nothing has been sent, so trigger the request before
        // calling this. flush() runs after a timeout too; only the result tells the two apart.
        const bool done = QTest::qWaitFor(
            [this] {
                return !controller()->hasPendingRequests() && !calendar()->hasPendingRequests();
            },
            apitest::kWait);
        flush();
        return done;
    }

    // Waits until `count` requests of the method have arrived.
    bool waitArrivals(quint32 method, int count)
    {
        // More arrivals than `count` also pass: with a count of 2, three requests give true. A
        // test for an exact number has to check the size itself.
        return QTest::qWaitFor([&] { return server().arrivals(method).size() >= count; },
                               apitest::kWait);
    }

    // The words of the methods that arrived, in order.
    QList<QList<quint32>> arrivedWords(quint32 method)
    {
        QList<QList<quint32>> out;
        for (const testserver::ClientItem& item : server().arrivals(method))
            out.append(apitest::words(item.method));
        return out;
    }

    Facade facade;
};

}  // namespace callstest
