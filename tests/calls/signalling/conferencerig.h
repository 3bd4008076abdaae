/*
 * Runs conference-call tests through the real client stack and lets them inspect what reached the
 * loopback server. A test installs replies with answer() or fail(), sends through the client's
 * singletons, then reads the records from arrivals() back into typed requests with requestOf().
 * Set-up has two levels: a case start once per test class, then startConferenceTest() and
 * endConferenceTest() around each test. The call singletons and the timing settings are global to
 * the process, so one test's state would leak into the next without that teardown.
 */
#pragma once

// Conference calls at the loopback server: an application manager with one
// organisation whose model holds the own user, another user, a chat and an
// anonymous chat in which the user takes part as its own anonymous self.

#include <QtTest>

#include <memory>

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "net/timings.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callsfacade.h"
#include "tests/net/sessionrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"

// Lets the type travel in a QVariant, for example as an argument recorded by QSignalSpy. The macro
// specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(crv::base::CallParticipantId)

namespace conferencetest {

namespace conf = tl::calls::conference;
using crv::CallEntity;
using crv::CallId;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::calls::CallsManager;
using crv::calls::CallsRpcSender;
using testserver::Reply;
using testserver::RequestRule;

constexpr qint32 kOrg = 3;
constexpr qint32 kUser = 201;
constexpr qint64 kUserHash = 0x0a0b;
constexpr qint32 kChatId = 40;
// Deliberately wider than 32 bits: cut to 32 bits it would become 7 and no longer match.
constexpr qint64 kAnonymousChatId = 0x500000007;
constexpr qint64 kSelfAnonymousId = 9;
inline const PeerId kChat{PeerId::Chat, kChatId};
inline const PeerId kAnonymousChat{PeerId::AnonymousChat, kAnonymousChatId};
inline const PeerId kUserPeer{PeerId::User, kUser};

// Asks the singleton on each use. endConferenceTest() deletes the manager, so a pointer kept from
// one test must not be used in the next.
inline CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

inline CallsRpcSender* signalling()
{
    return CallsRpcSender::instance();
}

// The request a server record carries, read back by the generated reader.
template <typename Request>
QSharedPointer<Request> requestOf(const testserver::ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    // The cast gives null when the record holds a request of another type, so check the result
    // before reading its fields.
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

// The conversation a conference request names: (type, id), type 1 a chat
// and 5 an anonymous chat; (-1, 0) for none.
inline QPair<int, qint64> peerOf(const QSharedPointer<conf::TLInputConferencePeer>& peer)
{
    // A null peer skips both branches and ends at (-1, 0). A peer naming kChatId gives (1, 40).
    if (auto* chat = peer ? peer->asInputConferencePeerChat() : nullptr)
        return {PeerId::Chat, chat->chatId.value};
    if (auto* anonymous = peer ? peer->asInputConferencePeerAnonymousChat() : nullptr)
        return {PeerId::AnonymousChat, qint64(anonymous->anonChatId.value)};
    return {-1, 0};
}

// Produces the serialised form that answer() takes as its body.
inline QByteArray bodyOf(const tl::core::RVLObject& object)
{
    return nettest::serializedBytes(object);
}

class ConferenceTestBase : public appmanagertest::ManagerTestBase {
protected:
    void startConferenceCase()
    {
        // Flood errors are answered on purpose: no long pause after them.
        crv::net::connectionTimings().floodPause = 50;
        startCase(&facade_);
    }
    // The case with the call library loaded; no sound server, so the audio
    // tracks run on OpenAL Soft's null output.
    bool startCallLibraryCase()
    {
        // Set before the library is initialised, because OpenAL Soft reads this variable when it
        // chooses its backend.
        qputenv("ALSOFT_DRIVERS", "null");
        startConferenceCase();
        return crv::calls::initializeCallLibrary();
    }
    void endConferenceCase()
    {
        endCase();
        crv::calls::cleanupCallLibrary();
    }
    // A failing check returns only from this helper. Called from init(), it makes Qt Test skip the
    // test function; called from a test body, the caller goes on unless it asks
    // QTest::currentTestFailed().
    void startConferenceTest()
    {
        // A failed call stays failed while a test looks at it.
        crv::calls::callsTimings().endFollowUp = 600000;
        startTest();
        // The facade outlives single tests, so whatever an earlier test left in it is dropped
        // here.
        facade_.clear();
        QVERIFY(manager_->start());
        // The connection comes up asynchronously; waiting here keeps connection delays out of the
        // test's own timeouts.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        organization_ = std::make_unique<crv::base::RVOrganization>(
            nullptr, kOrg, QStringLiteral("Org"), QString(), QString(), QString(), false, nullptr,
            nullptr, nullptr, crv::base::RVOrganization::Registered);
        // The manager gets a raw pointer; ownership stays with organization_.
        manager_->createContext(organization_.get());
        crv::base::Context* context = manager_->findContext(kOrg);
        QVERIFY(context);
        context->setOrganizationToken(QStringLiteral("token-3"));
        crv::base::RVModel* model = context->model();
        QVERIFY(model->addUser(profiletest::selfRecord(), false));
        QVERIFY(model->addUser(profiletest::personRecord(kUser, kUserHash), false));
        QVERIFY(model->findOrCreateChat(kChatId));
        model->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            tl::core::TLlong(quint64(kSelfAnonymousId)), tl::core::TLstring("Me"),
            QSharedPointer<tl::TL_accountTypeRegular>::create()));
        crv::base::anonymous::RVAnonymousChat* guests = model->addAnonymousChat(
            QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create(
                tl::core::TLlong(quint64(kAnonymousChatId)), tl::core::TLstring("Guests"),
                QSharedPointer<tl::TL_photoEmpty>::create(),
                QSharedPointer<tl::TL_roleRegular>::create(),
                QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(),
                tl::core::TLint(1), tl::core::TLint(1)));
        QVERIFY(guests);
        crv::base::anonymous::RVAnonymousChat::ParticipantList self;
        // The "self" kind of participant id marks this entry as the user's own. The check below
        // confirms that the chat now reports 9 as its own anonymous id.
        self.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(
                tl::core::TLlong(quint64(kSelfAnonymousId))),
            QSharedPointer<tl::TL_roleRegular>::create()));
        guests->addParticipants(self);
        QCOMPARE(guests->selfAnonymousUserId(), kSelfAnonymousId);
    }
    void endConferenceTest()
    {
        // The singletons go first, while the application manager and the organisation still exist.
        CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        // Assigning a fresh object undoes endFollowUp and any other call timing the test changed.
        // The flood pause is not part of it and stays for the whole case.
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        manager_.reset();
        // Released after manager_, whose context was created from this pointer.
        organization_.reset();
        endTest();
    }

    QList<testserver::ClientItem> arrivals(quint32 method)
    {
        return rig_.sessions->arrivals(method);
    }
    // Usable only between startConferenceTest() and endConferenceTest(), as the context found is
    // dereferenced without a check.
    crv::base::RVModel* model() { return manager_->findContext(kOrg)->model(); }
    void answer(quint32 method, const QByteArray& body)
    {
        rig_.sessions->setRule(method, RequestRule(Reply::Answer, body));
    }
    void fail(quint32 method, const QByteArray& error, int times = -1)
    {
        rig_.sessions->setRule(method, RequestRule(Reply::Error, error, 0, times));
    }
    // A conference request sent after the ones under test: once it has
    // arrived, anything sent before it has arrived too.
    bool marker()
    {
        // Counting first keeps earlier updates from passing as this one: with two already
        // recorded, the wait ends at the third. A false result means that nothing new arrived
        // within 20 seconds, so a test can't then conclude that a request was never sent.
        const int before = arrivals(conf::TLPUpdateConnectionState::kTypeId).size();
        signalling()->sendUpdateConnectionState(true);
        return QTest::qWaitFor(
            [&] { return arrivals(conf::TLPUpdateConnectionState::kTypeId).size() > before; },
            20000);
    }

    callstest::CallsFacade facade_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
};

}  // namespace conferencetest
