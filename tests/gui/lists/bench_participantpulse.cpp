// Same-run cost ratio of the speaking pulse: 1,000 connected participants of
// a democratic call in a real context model (random names), 5 of them
// speaking, under the ordered proxy. One step of the pulse on the fake
// animation clock (the speakers' dataChanged and the proxy re-placing them)
// against one full invalidate of the same proxy with the sort it brings on
// (target 3%). Medians of 5.

#include "base/model/conferencecall.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/conferenceparticipants.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/userid.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

constexpr int kParticipants = 1000;
constexpr int kSpeakers = 5;
constexpr int kReps = 5;
// Pulse steps per sample: one alone is too short for the timer.
constexpr int kStepsPerSample = 50;

namespace conf = tl::calls::conference;
using P = crv::base::ConferenceCallParticipant;

QSharedPointer<conf::TLConferenceCallParticipant> participantOf(qint32 userId, bool speaking)
{
    const tl::core::TLBool no(false);
    const auto state = QSharedPointer<conf::TL_callParticipantState>::create(
        tl::core::TLBool(true), no, no, no, no, no, no, no, no, tl::core::TLBool(speaking));
    return msgrig::decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(userId)), state));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    guitest::FakeAnimationClock clock;
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    QRandomGenerator random(20261228);
    for (int i = 0; i < kParticipants; ++i)
        model->findOrCreateUser(1000 + i)->setFirstName(QString::number(random.generate(), 36));

    crv::base::ConferenceCall* call = model->addConferenceCall(
        PeerId{PeerId::Chat, 5}, 1, crv::base::CallParticipantId(qint64(1000)),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    for (int i = 0; i < kParticipants; ++i)
        call->addParticipant(participantOf(1000 + i, i % (kParticipants / kSpeakers) == 7));

    crv::ModelConferenceParticipants source(nullptr);
    source.setConferenceCall(call);
    crv::ModelOrderedConferenceParticipants proxy(&source, nullptr);
    if (source.rowCount() != kParticipants || proxy.rowCount() != kParticipants ||
        !source.isPulseRunning()) {
        std::printf("set-up failed: %d rows, %d sorted\n", source.rowCount(), proxy.rowCount());
        return 2;
    }

    int repaints = 0;
    QObject::connect(&source, &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
    const bench::Result step = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] { clock.advance(crv::AnimationManager::kTickMs); },
                                kStepsPerSample) /
                   kStepsPerSample;
        },
        [&] {
            // The proxy sorts again when it is next read.
            return bench::timed([&] {
                proxy.invalidate();
                bench::keep(proxy.index(0, 0));
            });
        });
    if (repaints < kReps * kStepsPerSample * kSpeakers / 2) {
        std::printf("the pulse repainted %d rows only\n", repaints);
        return 2;
    }
    std::printf("pulse step %.1f us, invalidate and sort %.1f us\n", step.subjectNs / 1000.0,
                step.baselineNs / 1000.0);
    return bench::checkRatio("one pulse step vs full invalidate, 1,000 participants", step.ratio(),
                             0.03)
               ? 0
               : 1;
}
