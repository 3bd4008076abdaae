// Merging a full participant list of 1,000 (half of them changed) into a
// call of 1,000, against building the list's new map alone.

#include "base/model/conferencecall.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userid.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
namespace conf = tl::calls::conference;

namespace {

// Even, so exactly 500 ids differ between the two lists, and the size that every finished merge
// must leave behind.
constexpr int kParticipants = 1000;

// Every participant connected; with `evenMuted` the even ids are muted, else
// they are not, so switching between the two lists changes half of them.
QSharedPointer<conf::TL_conferenceCallFullInfo> fullList(bool evenMuted, qint32 version)
{
    tl::core::TLptrVector<conf::TLConferenceCallParticipant> list;
    for (int id = 1; id <= kParticipants; ++id) {
        // With evenMuted, id 2 is muted and id 3 is not; without it neither is. The two lists
        // differ in this one flag.
        const bool muted = evenMuted && id % 2 == 0;
        list.append(QSharedPointer<conf::TL_conferenceCallParticipant>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(id)),
            QSharedPointer<conf::TL_callParticipantState>::create(
                TLBool(true), TLBool(muted), TLBool(false), TLBool(false), TLBool(false),
                TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLBool(false))));
    }
    // The call id 900 and chat 5 are the numbers the benchmarks also give to the ConferenceCall
    // they construct.
    const auto basic = QSharedPointer<conf::TL_conferenceCall>::create(
        TLint(7), TLlong(900), QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(5)),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(1)), TLint(0),
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)), TLBool(false),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    return QSharedPointer<conf::TL_conferenceCallFullInfo>::create(
        basic, list, QSharedPointer<tl::TL_mentionedUserEntities>::create(), TLint(version));
}

// What the merge builds before it compares.
ConferenceCallParticipants newMap(ConferenceCall* call, const conf::TL_conferenceCallFullInfo& info)
{
    ConferenceCallParticipants map;
    for (const QSharedPointer<conf::TLConferenceCallParticipant>& tl : info.participants) {
        // Null entries, entries without a state and unconnected ones are left out. fullList()
        // makes none of these, so all 1,000 entries reach the map.
        if (tl && tl->state && tl->state->isConnected.value)
            map.insert(CallParticipantId(tl), ConferenceCallParticipantPtr::create(call, tl));
    }
    return map;
}

// Gives the merge a subscriber to notify, so that cost is part of the timing, and the count proves
// that changes were found.
class Listener : public ConferenceCallSubscriber {
public:
    int states = 0;
    void onParticipantStateChanged(const ConferenceCallParticipantPtr&) override { ++states; }
};

}  // namespace

// The two lists are built once and shared; each benchmark makes its own context and call, so none
// depends on what another left behind.
class BenchConferenceCall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Set before the first context exists, so storage goes to the temporary folder from the
        // start.
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
        muted_ = fullList(true, 1);
        unmuted_ = fullList(false, 2);
    }

    void applyFullInfo()
    {
        rig::TestContext context(7);
        ConferenceCall call(context.model(),
                            ConferenceCallType(ConferenceCallType::Democracy, true, true), 900,
                            PeerId{PeerId::Chat, 5}, CallParticipantId(0, 1), 0);
        // Filled outside the timing. Every timed iteration then starts from the muted list and
        // ends on it again, with 500 changes in each of its two merges.
        call.applyFullInfo(*muted_, 1);
        Listener listener;
        // Attached after the first fill, so the count covers the switches between the lists and
        // not the initial 1,000 participants.
        listener.setConferenceCall(&call);
        QBENCHMARK
        {
            call.applyFullInfo(*unmuted_, 2);
            call.applyFullInfo(*muted_, 1);
        }
        QCOMPARE(call.participantCount(), kParticipants);
        // A merge that skipped its work would look fast; this makes it fail instead.
        QVERIFY(listener.states > 0);
    }

    void buildNewMapAlone()
    {
        rig::TestContext context(7);
        ConferenceCall call(context.model(),
                            ConferenceCallType(ConferenceCallType::Democracy, true, true), 900,
                            PeerId{PeerId::Chat, 5}, CallParticipantId(0, 1), 0);
        // Summing the sizes keeps the built maps in use, so the work cannot be dropped as unused.
        int size = 0;
        QBENCHMARK
        {
            size += int(newMap(&call, *unmuted_).size());
            size += int(newMap(&call, *muted_).size());
        }
        QVERIFY(size > 0);
    }

    // Both in the same run: the merge takes at most three times as long as
    // building its new map.
    void ratio()
    {
        rig::TestContext context(7);
        ConferenceCall call(context.model(),
                            ConferenceCallType(ConferenceCallType::Democracy, true, true), 900,
                            PeerId{PeerId::Chat, 5}, CallParticipantId(0, 1), 0);
        call.applyFullInfo(*muted_, 1);
        Listener listener;
        listener.setConferenceCall(&call);
        // Each round makes two merges and two builds, so either sum covers 40 operations.
        constexpr int kRounds = 20;
        qint64 merge = 0;
        qint64 build = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            call.applyFullInfo(*unmuted_, 2);
            call.applyFullInfo(*muted_, 1);
            merge += timer.nsecsElapsed();
            // Read and restarted between the two halves, so each sum holds its own work alone.
            timer.restart();
            const qsizetype built = newMap(&call, *unmuted_).size() + newMap(&call, *muted_).size();
            build += timer.nsecsElapsed();
            // Checked after the timer is read, so it costs neither side. Both maps must hold all
            // 1,000 participants, or the reference would be too cheap.
            QCOMPARE(built, qsizetype(2 * kParticipants));
        }
        const double factor = double(merge) / double(build);
        // A round has two operations and a millisecond has 1e6 ns, hence 2e6: a sum of 80,000,000
        // ns over 20 rounds prints as 2 ms.
        qInfo("applyFullInfo %.3f ms, new map alone %.3f ms, factor %.2f",
              double(merge) / kRounds / 2e6, double(build) / kRounds / 2e6, factor);
        QVERIFY2(factor <= 3.0, qPrintable(QString::number(factor)));
    }

private:
    // A member, so the folder outlives every context the benchmarks create.
    QTemporaryDir dir_;
    QSharedPointer<conf::TL_conferenceCallFullInfo> muted_;
    QSharedPointer<conf::TL_conferenceCallFullInfo> unmuted_;
};

QTEST_MAIN(BenchConferenceCall)
#include "bench_conferencecall.moc"
