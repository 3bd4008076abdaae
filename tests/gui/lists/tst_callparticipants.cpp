// The participants of a running conference call in a context against the
// loopback test server: the model over a real call driven by its own
// operations, the ordered and video-active proxies, the speaking pulse on
// the fake animation clock, and the participant rows on the recording
// paint device and in a list view.

#include "participantrig.h"
#include "rowrig.h"

#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/rvchat.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/lists/callparticipantdelegate.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/lists/userscomparator.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/userid.h"

#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <memory>

using crv::ModelConferenceParticipants;
using crv::ModelOrderedConferenceParticipants;
using crv::ModelVideoActiveConferenceParticipants;
using crv::UsersComparator;
using crv::base::CallParticipantId;
using crv::base::ConferenceCall;
using crv::base::ConferenceCallType;
using crv::gui::CallParticipantDelegate;
using namespace rowrig;
using P = crv::base::ConferenceCallParticipant;
namespace conf = tl::calls::conference;

namespace {

// The same chat id comes back in noticesWithoutRow, where findOrCreateChat(5) notifies the model
// about the very chat the call runs in.
const PeerId kChat{PeerId::Chat, 5};
// makeCall names this user as the initiator, so InitiatorRole and the creator mark belong to
// "Walt" in the tests that use addPeople.
constexpr qint64 kInitiator = 41;
using Roles = ModelConferenceParticipants;

// Turns a word of P:: flags into the wire object. The constructor takes its ten flags by position,
// so their order here is part of the encoding: swapping two lines would still compile and silently
// set the wrong states.
QSharedPointer<conf::TLCallParticipantState> stateOf(qint32 word)
{
    const auto flag = [word](qint32 bit) { return tl::core::TLBool((word & bit) != 0); };
    return QSharedPointer<conf::TL_callParticipantState>::create(
        flag(P::IsConnected), flag(P::IsAudioMuted), flag(P::IsVideoPublished),
        flag(P::IsCameraMuted), flag(P::IsScreenMuted), flag(P::IsLeaving),
        flag(P::IsAllowedToSpeak), flag(P::IsRequestedToSpeak), flag(P::IsSvcEnabled),
        flag(P::IsSpeaking));
}

// A user taking part as the server lists it.
QSharedPointer<conf::TLConferenceCallParticipant> participantOf(qint64 userId, qint32 state)
{
    // IsConnected is or-ed in, so a state of 0 in the tests means "connected and nothing else". A
    // disconnected participant is made by clearing the flag afterwards, as
    // connectingResetsTheModel does.
    return msgrig::decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(qint32(userId))),
        stateOf(state | P::IsConnected)));
}

// The user ids of the rows, in row order.
QList<qint64> ids(const QAbstractItemModel& model)
{
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The role carries a plain void*, so the static_cast is right only while the model stores
        // exactly a P* there; the variant can't check it.
        const auto* participant =
            static_cast<P*>(model.index(row, 0).data(Roles::ParticipantRole).value<void*>());
        // A null participant gives -1 rather than being skipped, which keeps positions in the list
        // equal to row numbers. rowOf and displayOrder rely on that.
        out.append(participant ? participant->id().id() : -1);
    }
    return out;
}

int rowOf(const QAbstractItemModel& model, qint64 userId)
{
    // Gives -1 for a user without a row; model.index(-1, 0) is then an invalid index.
    return int(ids(model).indexOf(userId));
}

qint64 weightAt(const QAbstractItemModel& model, int row)
{
    // SortRole holds a whole UsersComparator packed in a variant; its weight is the part that
    // tells a filter match from the other rows.
    return UsersComparator::fromVariant(model.index(row, 0).data(Roles::SortRole)).weight;
}

// The rows a spy's dataChanged emissions covered; -1 for one that spans more
// than one row.
QList<int> changedRows(const QSignalSpy& spy)
{
    // Arguments 0 and 1 of dataChanged are the top left and bottom right index. An emission over
    // rows 0 to 1 gives -1, so comparing against one row number also proves that no wider range
    // was emitted.
    QList<int> out;
    for (const QList<QVariant>& args : spy) {
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        out.append(top.row() == bottom.row() ? top.row() : -1);
    }
    return out;
}

ConferenceCallType callType(int type)
{
    // The two flags stay the same for every call made here, so differences between tests come from
    // the type alone.
    return ConferenceCallType(ConferenceCallType::Type(type), true, true);
}

// The avatar square of a participant row.
QRect avatarOf(const QRect& row, bool list)
{
    // The expected place is worked out from the style's sizes, apart from the delegate. Unscaled,
    // a list row at the origin has a 42 pixel square at (16, 6); a tile has a 50 pixel one,
    // centred across and 16 from the top.
    const crv::gui::Style& s = st();
    if (list)
        return QRect(row.left() + s.px16, row.top() + s.px6, s.px50 - s.px8, s.px50 - s.px8);
    return QRect(row.left() + (row.width() - s.px50) / 2, row.top() + s.px16, s.px50, s.px50);
}

QRectF grown(const QRect& rect, int by)
{
    // Each side moves out by the amount, so the width grows by twice as much: 42 grown by 2 is 46.
    return QRectF(rect.adjusted(-by, -by, by, by));
}

// The index of the first shape of the recorder that is an ellipse over `rect`.
int ellipseIndex(const PaintRecorder& recorder, const QRectF& rect)
{
    // Shapes are kept in the order they were painted, so an index doubles as a place in the
    // stacking: a smaller index lies underneath. No match gives -1.
    for (int i = 0; i < recorder.shapes.size(); ++i) {
        const painttest::ShapeRecord& shape = recorder.shapes.at(i);
        if (shape.kind == painttest::ShapeRecord::Ellipse && sameRect(shape.rect, rect))
            return i;
    }
    return -1;
}

// The indices of the ellipses over `rect` filled with `brush`.
QList<int> ellipsesWith(const PaintRecorder& recorder, const QRectF& rect, const QColor& brush)
{
    // The colour comparison includes alpha. That separates a ring and a halo over the same
    // rectangle, and returning every match lets a test require exactly one.
    QList<int> out;
    for (int i = 0; i < recorder.shapes.size(); ++i) {
        const painttest::ShapeRecord& shape = recorder.shapes.at(i);
        if (shape.kind == painttest::ShapeRecord::Ellipse && sameRect(shape.rect, rect) &&
            shape.brush == brush)
            out.append(i);
    }
    return out;
}

// The style icons drawn, left to right.
QList<unsigned> iconsLeftToRight(const PaintRecorder& recorder)
{
    QList<QPair<qreal, unsigned>> placed;
    for (unsigned slot : iconsDrawn(recorder)) {
        for (const QRectF& target : iconTargets(recorder, slot))
            placed.append({target.left(), slot});
    }
    // The pairs compare by left edge first; the slot number matters only where two icons share
    // that edge, and then just makes the result repeatable.
    std::sort(placed.begin(), placed.end());
    QList<unsigned> out;
    for (const auto& [x, slot] : placed)
        out.append(slot);
    return out;
}

}  // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a data-driven
// one, so each run gets its own clock, call and models. A slot ending in _data fills the table
// that the slot of the same name fetches from.
class TestCallParticipants : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void onlySelfConnected_data();
    void onlySelfConnected();
    void connectingResetsTheModel();
    void hideSelfOnEmptyModelWaits();
    void filterText();
    void displayOrder_data();
    void displayOrder();
    void speakerMovesUpWithoutReset();
    void videoActiveProxy_data();
    void videoActiveProxy();
    void tiesGoToTheSmallerId();
    void unbindingDetaches();
    void callGoneDetaches();
    void noticesWithoutRow();

    void pulseRisesAndFalls();
    void secondSpeakerKeepsThePulse();
    void stopSpeakingLeavesAtTheFallsEnd();
    void mutingKeepsThePulse();

    void ringAndHalo_data();
    void ringAndHalo();
    void iconStripPlace_data();
    void iconStripPlace();
    void stateIcons_data();
    void stateIcons();
    void creatorMark();
    void nullParticipant();
    void screenshots();

private:
    // A call of the type in the chat, initiated by user 41, with the users
    // 41 to 46 in the model.
    ConferenceCall* makeCall(int type = ConferenceCallType::Democracy);
    void addPeople();
    // A bound model with the participants (user id, state) and its testers.
    ModelConferenceParticipants* bound(ConferenceCall* call,
                                       const QList<QPair<qint64, qint32>>& participants);

    // Declared first and so destroyed last, after the clock and the models that depend on the
    // context it holds.
    participantrig::Rig rig_;
    // Time stands still unless a test calls advance, which makes the pulse values exact.
    std::unique_ptr<guitest::FakeAnimationClock> clock_;
    // Parent of the models and proxies the tests create with new. Resetting it deletes them, so
    // tests don't delete them themselves.
    std::unique_ptr<QObject> owner_;
};

void TestCallParticipants::initTestCase()
{
    // Comparators travel inside variants from the models to weightAt, so the type is registered
    // before a model exists.
    UsersComparator::registerMetaType();
    QString reason;
    // QFAIL returns from initTestCase, and Qt Test then skips the test functions instead of
    // running them without a server.
    if (!rig_.startAll(&reason))
        QFAIL(qPrintable(reason));
}

void TestCallParticipants::cleanupTestCase()
{
    rig_.finishAll();
}

void TestCallParticipants::init()
{
    // Nothing hands the clock to a model: it takes effect by existing, so it has to be there
    // before a test binds a model with a speaker, which starts the pulse at once.
    clock_ = std::make_unique<guitest::FakeAnimationClock>();
    rig_.begin();
    owner_ = std::make_unique<QObject>();
}

void TestCallParticipants::cleanup()
{
    // The order matters. Watching stops before the models die, the models go before rig_.end()
    // ends the context their call belongs to, and the clock goes last, so animations are gone by
    // then.
    rig_.unwatch();
    owner_.reset();
    rig_.end();
    // displayOrder sets its video subscriptions on the call entity of this singleton. Deleting the
    // instance keeps them from reaching the next test.
    crv::calls::CallsManager::deleteInstance();
    clock_.reset();
}

void TestCallParticipants::addPeople()
{
    // By name ignoring case the order is alice, Bob, Tom, Uma, Vera, Walt, which is exactly the
    // ids from 46 down to 41. Sorting by id can't pass for sorting by name, and the small "a"
    // would put alice last if case counted.
    rig_.person(41, "Walt");
    rig_.person(42, "Vera");
    rig_.person(43, "Uma");
    rig_.person(44, "Tom");
    rig_.person(45, "Bob");
    rig_.person(46, "alice");
}

ConferenceCall* TestCallParticipants::makeCall(int type)
{
    // A test that needs other names makes its call directly, as tiesGoToTheSmallerId does.
    addPeople();
    return rig_.model()->addConferenceCall(kChat, 900, CallParticipantId(kInitiator),
                                           callType(type));
}

ModelConferenceParticipants* TestCallParticipants::bound(
    ConferenceCall* call, const QList<QPair<qint64, qint32>>& participants)
{
    // The participants join before the model is bound, so setConferenceCall has to load them
    // itself. Changes made after bound returns reach the model through its notifications instead,
    // and the tests use both paths.
    for (const auto& [id, state] : participants)
        call->addParticipant(participantOf(id, state));
    auto* model = new ModelConferenceParticipants(owner_.get());
    // Watching starts before binding, so the load itself is covered too.
    rig_.watch(model);
    model->setConferenceCall(call);
    return model;
}

void TestCallParticipants::onlySelfConnected_data()
{
    QTest::addColumn<bool>("hideSelf");
    QTest::addColumn<QList<qint64>>("rows");
    QTest::newRow("hidden") << true << QList<qint64>{};
    QTest::newRow("shown") << false << QList<qint64>{ctxtest::kSelfId};
}

void TestCallParticipants::onlySelfConnected()
{
    QFETCH(bool, hideSelf);
    QFETCH(QList<qint64>, rows);
    // Guards the constant: if the context had another own user, hiding would leave the row in
    // place and the failure would be hard to read.
    QCOMPARE(rig_.model()->selfUserId(), qint64(ctxtest::kSelfId));
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{ctxtest::kSelfId, 0}});
    model->setHideSelf(hideSelf);
    QCOMPARE(ids(*model), rows);
    // The context comes from the call and not from the rows: in the "hidden" case there is no row,
    // yet the context is still set.
    QCOMPARE(model->context(), rig_.context.get());
}

void TestCallParticipants::connectingResetsTheModel()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, 0}, {43, 0}});
    // Losing the flag is enough to lose the row; the participant isn't removed from the call. Rows
    // are therefore the connected participants, not everyone in the call's map.
    call->participant(CallParticipantId(43))->setFlag(P::IsConnected, false);
    // Still in the call's map, but without a row.
    QVERIFY(call->participant(CallParticipantId(43)));
    QCOMPARE(ids(*model), (QList<qint64>{42}));

    // Created after the disconnect, so it counts only what connecting again causes.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    call->participant(CallParticipantId(43))->setFlag(P::IsConnected, true);
    QVERIFY(!resets.isEmpty());
    QCOMPARE(ids(*model), (QList<qint64>{42, 43}));
}

void TestCallParticipants::hideSelfOnEmptyModelWaits()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {});
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // With no rows there is nothing to rebuild, so no reset is emitted; the setting is only
    // remembered.
    model->setHideSelf(true);
    QVERIFY(resets.isEmpty());
    // The next change of the participants applies it.
    call->addParticipant(participantOf(ctxtest::kSelfId, 0));
    call->addParticipant(participantOf(42, 0));
    QVERIFY(!resets.isEmpty());
    // Both users joined, but the own one stays out, which shows the remembered setting was used
    // when the rows were built.
    QCOMPARE(ids(*model), (QList<qint64>{42}));
}

void TestCallParticipants::filterText()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, 0}, {43, 0}, {46, 0}});
    for (int row = 0; row < model->rowCount(); ++row) {
        // An empty filter matches no row rather than every row, so nothing is highlighted and no
        // weight is the maximum.
        QVERIFY(!model->index(row, 0).data(Roles::FilterMatchRole).toBool());
        QVERIFY(weightAt(*model, row) != Roles::kMaxWeight);
    }
    model->setFilterText(QStringLiteral("UM"));
    // Looked up after the filter is set, because setting it reloads the rows and an earlier row
    // number might no longer hold.
    const int uma = rowOf(*model, 43);
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(model->index(row, 0).data(Roles::FilterMatchRole).toBool(), row == uma);
        // A match carries kMaxWeight and other rows must not, so the weight and FilterMatchRole
        // have to agree in both directions. "UM" finds "Uma", which also shows that case is
        // ignored.
        QCOMPARE(weightAt(*model, row) == Roles::kMaxWeight, row == uma);
    }
    // A letter and its mark match whether written as one character or two.
    rig_.model()->user(46)->setFirstName(QString::fromUtf8("Zoe\u0308"));
    // The name holds a plain "e" followed by the combining mark. The first text is the single
    // capital character, so it needs both composing and case folding. "Vera" has an "e" without
    // the mark and must not match, so dropping marks would fail here.
    for (const QString& typed : {QString::fromUtf8("\u00cb"), QString::fromUtf8("zoe\u0308")}) {
        model->setFilterText(typed);
        const int zoe = rowOf(*model, 46);
        for (int row = 0; row < model->rowCount(); ++row)
            QCOMPARE(model->index(row, 0).data(Roles::FilterMatchRole).toBool(), row == zoe);
    }
}

// The initiator leads in each type. A moderated call then puts the speaker, the one who may speak
// and the one who asks ahead of the rest by name, and video earns no place: 45 comes after 46
// because "Bob" follows "alice".
void TestCallParticipants::displayOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<qint64>>("order");
    QTest::addColumn<QList<qint64>>("subscribed");
    // 41 initiates, 42 speaks, 43 may speak, 44 asks, 45 shows video; 42 and
    // 45 are watched.
    QTest::newRow("moderated") << int(ConferenceCallType::Moderated)
                               << QList<qint64>{41, 42, 43, 44, 46, 45} << QList<qint64>{42, 45};
    // In a broadcast the states don't count: after the initiator come 46, 45, 44, 43, 42, purely
    // by name. The subscriptions are set here as well, yet no row reports one.
    QTest::newRow("broadcast") << int(ConferenceCallType::Broadcast)
                               << QList<qint64>{41, 46, 45, 44, 43, 42} << QList<qint64>{};
    // In a democratic call speaking and then video move a row up; the rest follow by name as 46,
    // 44, 43, so asking or being allowed to speak changes nothing.
    QTest::newRow("democratic") << int(ConferenceCallType::Democracy)
                                << QList<qint64>{41, 42, 45, 46, 44, 43} << QList<qint64>{42, 45};
}

void TestCallParticipants::displayOrder()
{
    QFETCH(int, type);
    QFETCH(QList<qint64>, order);
    QFETCH(QList<qint64>, subscribed);
    crv::CallEntity* current = crv::calls::CallsManager::instance()->callEntity();
    QVERIFY(current);
    // Set before the call is bound, so the rows already find the subscriptions when they load.
    current->setSubscriptionParticipant(3, CallParticipantId(42));
    current->setSubscriptionParticipant(4, CallParticipantId(45));

    ConferenceCall* call = makeCall(type);
    ModelConferenceParticipants* model = bound(call, {{41, 0},
                                                      {42, P::IsSpeaking},
                                                      {43, P::IsAllowedToSpeak},
                                                      {44, P::IsRequestedToSpeak},
                                                      {45, P::IsVideoPublished},
                                                      {46, 0}});
    // The first argument is the source model, the second the QObject parent that deletes the
    // proxy.
    auto* ordered = new ModelOrderedConferenceParticipants(model, owner_.get());
    rig_.watch(ordered);
    QCOMPARE(ids(*ordered), order);
    QList<qint64> watched;
    for (int row = 0; row < ordered->rowCount(); ++row) {
        if (ordered->index(row, 0).data(Roles::VideoSubscribedRole).toBool())
            watched.append(ids(*ordered).at(row));
    }
    // Ids are gathered in display order, which differs between the types, while the expected list
    // is ascending.
    std::sort(watched.begin(), watched.end());
    QCOMPARE(watched, subscribed);
    QVERIFY(ordered->index(0, 0).data(Roles::InitiatorRole).toBool());
    // Row 1 is checked too, so a role that answered true for every row would fail.
    QVERIFY(!ordered->index(1, 0).data(Roles::InitiatorRole).toBool());
}

void TestCallParticipants::speakerMovesUpWithoutReset()
{
    ConferenceCall* call = makeCall(ConferenceCallType::Moderated);
    ModelConferenceParticipants* model = bound(call, {{41, 0}, {45, 0}, {46, 0}, {43, 0}});
    auto* ordered = new ModelOrderedConferenceParticipants(model, owner_.get());
    rig_.watch(ordered);
    // Without flags the order after the initiator is by name: alice, Bob, Uma.
    QCOMPARE(ids(*ordered), (QList<qint64>{41, 46, 45, 43}));
    // The spy sits on the source model, not the proxy. The move has to come from the proxy sorting
    // again after a changed row, so a view keeps its selection and scroll position.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    call->participant(CallParticipantId(43))->setFlag(P::IsSpeaking, true);
    QCOMPARE(ids(*ordered), (QList<qint64>{41, 43, 46, 45}));
    QVERIFY(resets.isEmpty());
}

void TestCallParticipants::videoActiveProxy_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("listed");
    QTest::newRow("camera on") << qint32(P::IsVideoPublished) << true;
    QTest::newRow("camera muted") << qint32(P::IsVideoPublished | P::IsCameraMuted |
                                            P::IsScreenMuted)
                                  << false;
    // Published video with only the camera muted means the screen is shared. The proxy goes by the
    // camera, so this row stays out although stateIcons shows a screencast icon for the same
    // state.
    QTest::newRow("screen share alone") << qint32(P::IsVideoPublished | P::IsCameraMuted) << false;
    QTest::newRow("nothing published") << qint32(0) << false;
}

void TestCallParticipants::videoActiveProxy()
{
    QFETCH(qint32, state);
    QFETCH(bool, listed);
    ConferenceCall* call = makeCall();
    // User 43 has the camera on in each case, so a missing 42 can be told from a proxy that lists
    // nobody.
    ModelConferenceParticipants* model = bound(call, {{42, state}, {43, P::IsVideoPublished}});
    auto* video = new ModelVideoActiveConferenceParticipants(model, owner_.get());
    rig_.watch(video);
    // Both show video: by name, "Uma" before "Vera".
    QCOMPARE(ids(*video), listed ? (QList<qint64>{43, 42}) : (QList<qint64>{43}));
    // Muting the camera takes the row out at its next change.
    call->participant(CallParticipantId(43))->setFlag(P::IsCameraMuted, true);
    // 43 is now in the same state as "screen share alone". In the cases where 42 isn't listed the
    // proxy ends up empty.
    QCOMPARE(ids(*video), listed ? (QList<qint64>{42}) : (QList<qint64>{}));
}

void TestCallParticipants::tiesGoToTheSmallerId()
{
    // "sam" and "Sam" are equal once case is ignored, so only the id can decide between them. They
    // join as 52, 50, 51, which is neither the order by id nor the expected one.
    rig_.person(52, "sam");
    rig_.person(51, "Sam");
    rig_.person(50, "Zoe");
    ConferenceCall* call = rig_.model()->addConferenceCall(
        kChat, 900, CallParticipantId(kInitiator), callType(ConferenceCallType::Democracy));
    ModelConferenceParticipants* model = bound(call, {{52, 0}, {50, 0}, {51, 0}});
    auto* ordered = new ModelOrderedConferenceParticipants(model, owner_.get());
    rig_.watch(ordered);
    // "Zoe" has the smallest id of the three and still comes last: the id breaks ties and doesn't
    // outrank the name.
    QCOMPARE(ids(*ordered), (QList<qint64>{51, 52, 50}));
}

void TestCallParticipants::unbindingDetaches()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, 0}, {43, 0}});
    QCOMPARE(model->context(), rig_.context.get());
    // Binding to null is the way to detach a model whose call lives on; callGoneDetaches covers
    // the call ending first.
    model->setConferenceCall(nullptr);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!model->context());
    QVERIFY(!model->conferenceCall());
    // The call no longer reaches it.
    call->addParticipant(participantOf(44, 0));
    QCOMPARE(model->rowCount(), 0);
}

void TestCallParticipants::callGoneDetaches()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, P::IsSpeaking}});
    // The speaker keeps the animation running while the call is taken away, which is the hard
    // case: a later tick must not reach for a participant of the removed call.
    QVERIFY(model->isPulseRunning());
    // From here on the test doesn't use the call pointer again, since the context no longer holds
    // the call.
    rig_.model()->removeConferenceCall(kChat);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!model->context());
    QVERIFY(!model->conferenceCall());
    // 1300 is one full rise and fall, enough for a tick that was still pending to show itself.
    clock_->advance(1300);
    QCOMPARE(model->rowCount(), 0);
}

void TestCallParticipants::noticesWithoutRow()
{
    ConferenceCall* call = makeCall();
    // The own user is a real participant of the call, so its changes do reach the model; it has no
    // row only because setHideSelf takes it out.
    ModelConferenceParticipants* model = bound(call, {{ctxtest::kSelfId, 0}, {42, 0}, {43, 0}});
    model->setHideSelf(true);
    QCOMPARE(ids(*model), (QList<qint64>{42, 43}));
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    // The hidden own participant, a user without a row, a chat.
    call->participant(CallParticipantId(ctxtest::kSelfId))->setFlag(P::IsAudioMuted, true);
    // A hidden participant must not join the pulse either, or the animation would run with no row
    // to repaint.
    call->participant(CallParticipantId(ctxtest::kSelfId))->setFlag(P::IsSpeaking, true);
    model->onPeerUpdated(rig_.person(44, "Tom"), 0);
    // A chat and a user are different peers even when their numbers agree, so the model has to
    // look at the peer type as well as the id.
    model->onPeerUpdated(rig_.model()->findOrCreateChat(5), 0);
    QVERIFY(changes.isEmpty());
    QVERIFY(resets.isEmpty());
    QVERIFY(!model->isPulsing(CallParticipantId(ctxtest::kSelfId)));

    // A listed user repaints its row; a null peer every row.
    model->onPeerUpdated(rig_.model()->user(43), 0);
    QCOMPARE(changedRows(changes), (QList<int>{rowOf(*model, 43)}));
    changes.clear();
    model->onPeerUpdated(nullptr, 0);
    // A null peer means that any row may have changed. The answer is a single emission over rows 0
    // to 1, which changedRows would report as -1, so the bounds are read directly.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 1);
    // Row 5 is past the two rows, so index() gives an invalid index and its data is an invalid
    // variant. The next check does the same with a role the model doesn't know.
    QVERIFY(!model->index(5, 0).data(Roles::ParticipantRole).isValid());
    QVERIFY(!model->index(0, 0).data(Qt::UserRole + 40).isValid());
}

void TestCallParticipants::pulseRisesAndFalls()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, 0}, {43, P::IsSpeaking}, {44, 0}});
    // 43 was already speaking when the model was bound, so loading has to start the pulse, not
    // only a later change of the flag.
    QVERIFY(model->isPulsing(CallParticipantId(43)));
    // A plain QModelIndex is good only until the rows change. It can be kept here because nothing
    // in this test resets or moves them.
    const QModelIndex speaker = model->index(rowOf(*model, 43), 0);
    QCOMPARE(speaker.data(Roles::SpeakingPulseRole).toInt(), 0);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);

    QList<int> rising;
    // 65 steps of 10 make 650, the length of one rise.
    for (int step = 0; step < 65; ++step) {
        clock_->advance(10);
        rising.append(model->pulseValue());
    }
    // is_sorted accepts equal neighbours, as a whole-number value may stay the same for a step.
    QVERIFY(std::is_sorted(rising.begin(), rising.end()));
    // Entry 31 is the value after 32 steps, at 320 of 650, or about 49 percent of the way. The
    // bounds leave room for a curve that isn't quite straight.
    QVERIFY(rising.at(31) > 40 && rising.at(31) < 60);
    QCOMPARE(rising.last(), 100);
    // The same for every row.
    QCOMPARE(model->index(0, 0).data(Roles::SpeakingPulseRole).toInt(), 100);

    // One long step covers the whole fall. The value is back at 0, but the animation goes on
    // because 43 is still speaking.
    clock_->advance(650);
    QCOMPARE(model->pulseValue(), 0);
    QVERIFY(model->isPulseRunning());
    // Only the speaker's row was repainted, one row at a time.
    QVERIFY(!changes.isEmpty());
    const QList<int> repainted = changedRows(changes);
    // A repaint of several rows would add -1 to the set, so this rules out wide emissions as well
    // as wrong rows.
    QCOMPARE(QSet<int>(repainted.begin(), repainted.end()), QSet<int>{speaker.row()});
    // The next 650 is a rise again, so the pulse repeats for as long as someone speaks.
    clock_->advance(650);
    QCOMPARE(model->pulseValue(), 100);
}

void TestCallParticipants::secondSpeakerKeepsThePulse()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, P::IsSpeaking}, {43, 0}});
    clock_->advance(320);
    const int before = model->pulseValue();
    QVERIFY(before > 0 && before < 100);
    // Joining in the middle of the rise must not restart it, or the ring of the first speaker
    // would jump back. The value is compared before any time passes.
    call->participant(CallParticipantId(43))->setFlag(P::IsSpeaking, true);
    QCOMPARE(model->pulseValue(), before);
    QVERIFY(model->isPulsing(CallParticipantId(43)));
    // 320 + 330 = 650, the end of the rise that the first speaker began. Had the second speaker
    // restarted it, the value would be only about halfway.
    clock_->advance(330);
    QCOMPARE(model->pulseValue(), 100);
}

void TestCallParticipants::stopSpeakingLeavesAtTheFallsEnd()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, P::IsSpeaking}, {43, 0}});
    clock_->advance(300);
    // Clearing the flag doesn't drop the row from the pulse at once; it stays until the value is
    // back at 0, so the ring shrinks away instead of vanishing.
    call->participant(CallParticipantId(42))->setFlag(P::IsSpeaking, false);
    QVERIFY(model->isPulsing(CallParticipantId(42)));
    // 300 + 350 = 650 is the top of the rise. Reaching it isn't a point for leaving; only the end
    // of the fall is.
    clock_->advance(350);
    QCOMPARE(model->pulseValue(), 100);
    QVERIFY(model->isPulsing(CallParticipantId(42)));
    // 650 + 640 = 1290, ten short of the end, so the row still takes part.
    clock_->advance(640);
    QVERIFY(model->isPulsing(CallParticipantId(42)));
    QVERIFY(model->isPulseRunning());

    // Created just before the last step, so it holds the emissions of that step alone.
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    clock_->advance(10);
    QCOMPARE(model->pulseValue(), 0);
    QVERIFY(!model->isPulsing(CallParticipantId(42)));
    // With the last pulsing participant gone the animation stops, and the later advance of 1000
    // changes no value and repaints nothing.
    QVERIFY(!model->isPulseRunning());
    // The fall's last step still repainted the row.
    QCOMPARE(changedRows(changes), (QList<int>{rowOf(*model, 42)}));
    changes.clear();
    clock_->advance(1000);
    QCOMPARE(model->pulseValue(), 0);
    QVERIFY(changes.isEmpty());
}

void TestCallParticipants::mutingKeepsThePulse()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, P::IsSpeaking}});
    // IsSpeaking stays set, so only the microphone changes. A full period of 1300 then passes the
    // point where a participant who had stopped speaking would have left.
    call->participant(CallParticipantId(42))->setFlag(P::IsAudioMuted, true);
    clock_->advance(1300);
    QVERIFY(model->isPulsing(CallParticipantId(42)));
    QVERIFY(model->isPulseRunning());
    // A reload looks at the microphone.
    model->setFilterText(QStringLiteral("x"));
    // The filter text serves only to cause a reload. The set of pulsing participants is built anew
    // there, and a muted one isn't taken in even though it is marked as speaking.
    QVERIFY(!model->isPulsing(CallParticipantId(42)));
}

// Rows.

void TestCallParticipants::ringAndHalo_data()
{
    // The ring widens from 2 to 6 while it fades from 255 to 1, so its brush isn't fully
    // transparent even at the top of the pulse.
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("ring");
    QTest::addColumn<int>("alpha");
    QTest::newRow("p = 0") << 0 << 2 << 255;
    QTest::newRow("p = 100") << 100 << 6 << 1;
}

void TestCallParticipants::ringAndHalo()
{
    QFETCH(int, pulse);
    QFETCH(int, ring);
    QFETCH(int, alpha);
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{42, P::IsSpeaking}});
    // The first rise ends at 650. For a pulse of 0 the clock isn't moved at all, since binding a
    // speaker leaves the value at 0.
    if (pulse == 100)
        clock_->advance(650);
    QCOMPARE(model->pulseValue(), pulse);
    CallParticipantDelegate delegate(nullptr);
    const QRect row(0, 0, rowWidth(), delegate.sizeHint({}, {}).height());
    // The layout isn't set on the delegate, so this also relies on the list being its default.
    const QRect square = avatarOf(row, true);
    const int g = crv::gui::scaled(ring, st().scale);

    std::unique_ptr<PaintRecorder> plain = paintRow(delegate, model->index(0, 0), row);
    const int ringAt = ellipseIndex(*plain, grown(square, g));
    QVERIFY(ringAt >= 0);
    QCOMPARE(plain->shapes.at(ringAt).brush.alpha(), alpha);
    // QColor::rgb() reports full opacity whatever the alpha is, so this compares the hue alone;
    // the alpha has its own check above.
    QCOMPARE(plain->shapes.at(ringAt).brush.rgb(), QColor(0, 183, 0).rgb());
    QVERIFY(plain->shapes.at(ringAt).antialiased);
    // Without the mouse there is no halo. At a pulse of 100 the ring itself is 6 wide and fills
    // the same rectangle, so an ellipse is expected there in that case only.
    QCOMPARE(ellipseIndex(*plain, grown(square, st().px6)) >= 0, ring == 6);

    std::unique_ptr<PaintRecorder> hovered = paintRow(
        delegate, model->index(0, 0), row, QStyle::State_Enabled | QStyle::State_MouseOver);
    const QList<int> halo =
        ellipsesWith(*hovered, grown(square, st().px6), QColor(34, 153, 221, 64));
    // At a pulse of 100 both ellipses cover the same rectangle, and only their colours tell them
    // apart.
    const QList<int> green = ellipsesWith(*hovered, grown(square, g), QColor(0, 183, 0, alpha));
    QCOMPARE(halo.size(), 1);
    QCOMPARE(green.size(), 1);
    // Under the ring.
    QVERIFY(halo.first() < green.first());
}

void TestCallParticipants::iconStripPlace_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("wide");
    // Exactly 200 scaled pixels still counts as narrow; the strip moves beside the name from the
    // next pixel on.
    QTest::newRow("scaled 200") << 0 << false;
    QTest::newRow("one pixel more") << 1 << true;
}

void TestCallParticipants::iconStripPlace()
{
    QFETCH(int, extra);
    QFETCH(bool, wide);
    ConferenceCall* call = makeCall();
    // Muted and without video, the user gets two icons, so both ends of the strip can be checked.
    ModelConferenceParticipants* model = bound(call, {{42, P::IsAudioMuted}});
    CallParticipantDelegate delegate(nullptr);
    const QRect row(0, 0, crv::gui::scaled(200, st().scale) + extra,
                    delegate.sizeHint({}, {}).height());
    std::unique_ptr<PaintRecorder> recorder = paintRow(delegate, model->index(0, 0), row);
    const QList<QRectF> camera = iconTargets(*recorder, crv::gui::icons::kSvgCallVideoOff22);
    const QList<QRectF> muted = iconTargets(*recorder, crv::gui::icons::kSvgCallAudioOff22);
    QCOMPARE(camera.size(), 1);
    QCOMPARE(muted.size(), 1);
    const TextRecord* name = recorder->findText(QStringLiteral("Vera"));
    QVERIFY(name);
    const int h = st().fontSemibold13->height;
    if (wide) {
        // The microphone icon is the last of the strip. QRect::right() is the last pixel inside,
        // QRectF::right() the edge after it, hence the + 1.
        QCOMPARE(int(muted.first().right()), row.right() - st().px8 + 1);
        QVERIFY(camera.first().top() < name->baseline.y());
    } else {
        const QRect square = avatarOf(row, true);
        // Icons may differ in height; the tallest sets the height of the strip and the others are
        // centred in it.
        const int sh = int(std::max(camera.first().height(), muted.first().height()));
        const int v = st().px8 + sh;
        // Name, gap and strip are centred on the avatar as one block. With a square of 42, a name
        // of 18, a strip of 22 and a gap of 8 the offset is (42 - 30 - 18) / 2 = -3, so the name
        // may start above the avatar.
        const int textTop = square.top() + (square.height() - v - h) / 2;
        QCOMPARE(int(camera.first().left()), square.right() + st().px12);
        // Taking off half the spare height turns the icon's top into the strip's top. The - 1
        // follows from counting the name's bottom as its last pixel, as QRect does.
        QCOMPARE(int(camera.first().top()) - (sh - int(camera.first().height())) / 2,
                 textTop + h - 1 + st().px8);
        QVERIFY(camera.first().top() > name->baseline.y());
    }
}

void TestCallParticipants::stateIcons_data()
{
    using namespace crv::gui::icons;
    QTest::addColumn<bool>("moderated");
    QTest::addColumn<qint32>("state");
    QTest::addColumn<QList<unsigned>>("icons");
    // A democratic call shows the camera icon in each of its cases, on or off; the screencast and
    // microphone icons come and go with their state.
    QTest::newRow("democratic, camera off")
        << false << qint32(0) << QList<unsigned>{kSvgCallVideoOff22};
    QTest::newRow("democratic, screen and camera, muted")
        << false << qint32(P::IsVideoPublished | P::IsAudioMuted)
        << QList<unsigned>{kSvgCallScreencastActive22, kSvgCallVideoOn22, kSvgCallAudioOff22};
    QTest::newRow("democratic, screen only")
        << false << qint32(P::IsVideoPublished | P::IsCameraMuted)
        << QList<unsigned>{kSvgCallScreencastActive22, kSvgCallVideoOff22};
    // Moderated calls ignore published video for someone who neither asks nor may speak, so this
    // row has no icon at all.
    QTest::newRow("moderated, neither asks nor may")
        << true << qint32(P::IsVideoPublished) << QList<unsigned>{};
    QTest::newRow("moderated, muted only")
        << true << qint32(P::IsAudioMuted) << QList<unsigned>{kSvgCallAudioOff22};
    // The raised hand wins: the right to speak and the camera are both set as well, and neither
    // adds an icon.
    QTest::newRow("moderated, asks with camera")
        << true << qint32(P::IsRequestedToSpeak | P::IsAllowedToSpeak | P::IsVideoPublished)
        << QList<unsigned>{kSvgCallRaiseHandActive22};
    QTest::newRow("moderated, may speak")
        << true << qint32(P::IsAllowedToSpeak) << QList<unsigned>{kSvgCallSpeaker20};
    // The camera icon takes the place of the speaker one instead of joining it. The screen is
    // muted here, so the published video is the camera's alone.
    QTest::newRow("moderated, may speak with camera")
        << true << qint32(P::IsAllowedToSpeak | P::IsVideoPublished | P::IsScreenMuted)
        << QList<unsigned>{kSvgCallVideoOn22};
}

void TestCallParticipants::stateIcons()
{
    QFETCH(bool, moderated);
    QFETCH(qint32, state);
    QFETCH(QList<unsigned>, icons);
    ConferenceCall* call =
        makeCall(moderated ? ConferenceCallType::Moderated : ConferenceCallType::Democracy);
    ModelConferenceParticipants* model = bound(call, {{42, state}});
    CallParticipantDelegate delegate(nullptr);
    // The delegate is told about moderation separately from the call, so the two have to be set to
    // agree.
    delegate.setModerated(moderated);
    for (bool list : {true, false}) {
        delegate.setListLayout(list);
        // The height is asked for again after the layout is set, so each layout is painted in a
        // row of its own height.
        const QRect row(0, 0, rowWidth(), delegate.sizeHint({}, {}).height());
        std::unique_ptr<PaintRecorder> recorder = paintRow(delegate, model->index(0, 0), row);
        QCOMPARE(iconsLeftToRight(*recorder), icons);
    }
}

void TestCallParticipants::creatorMark()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{41, 0}, {42, 0}});
    CallParticipantDelegate delegate(nullptr);
    const QRect row(0, 0, rowWidth(), delegate.sizeHint({}, {}).height());
    const QRect square = avatarOf(row, true);
    const crv::gui::RVPixmap* mark = st().pixmap(crv::gui::icons::kSvgCallCreator);
    // The name's expected place below is worked out from the width of this pixmap, so a missing
    // one has to fail here first.
    QVERIFY(mark && !mark->isNull());

    std::unique_ptr<PaintRecorder> initiator =
        paintRow(delegate, model->index(rowOf(*model, 41), 0), row);
    const QList<QRectF> marks = iconTargets(*initiator, crv::gui::icons::kSvgCallCreator);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(int(marks.first().left()), square.right() + st().px12);
    const TextRecord* walt = initiator->findText(QStringLiteral("Walt"));
    QVERIFY(walt);
    // The mark pushes the name right by its own width plus a gap.
    QCOMPARE(int(walt->baseline.x()), square.right() + st().px12 + mark->width() + st().px5);
    QCOMPARE(walt->color, QColor(Qt::white));

    std::unique_ptr<PaintRecorder> other =
        paintRow(delegate, model->index(rowOf(*model, 42), 0), row);
    QVERIFY(iconTargets(*other, crv::gui::icons::kSvgCallCreator).isEmpty());
    const TextRecord* vera = other->findText(QStringLiteral("Vera"));
    QVERIFY(vera);
    // Without the mark the name begins where the mark would, so no empty space is kept for it.
    QCOMPARE(int(vera->baseline.x()), square.right() + st().px12);

    // A filter match is drawn in the lightened accent.
    model->setFilterText(QStringLiteral("ver"));
    std::unique_ptr<PaintRecorder> match =
        paintRow(delegate, model->index(rowOf(*model, 42), 0), row);
    // lighter(120) is a fifth brighter than the accent. The row is looked up again because setting
    // the filter reloads the model.
    QCOMPARE(colorOf(*match, QStringLiteral("Vera")), QColor(0x2e, 0x7d, 0x6a).lighter(120));
}

void TestCallParticipants::nullParticipant()
{
    // A standard item model lets the test hand the delegate a role value of its own choosing, here
    // a null pointer.
    QStandardItemModel rows;
    auto* item = new QStandardItem;
    // Stored as a void* like the real role, so the delegate unpacks a valid variant that holds
    // null, not a missing value.
    item->setData(QVariant::fromValue(static_cast<void*>(nullptr)), Roles::ParticipantRole);
    item->setData(true, Roles::AudioMutedRole);
    rows.appendRow(item);
    CallParticipantDelegate delegate(nullptr);
    const QRect row(0, 0, rowWidth(), delegate.sizeHint({}, {}).height());
    std::unique_ptr<PaintRecorder> recorder = paintRow(delegate, rows.index(0, 0), row);
    QVERIFY(recorder->findText(QStringLiteral("???")));
    QVERIFY(recorder->findText(QStringLiteral("?")));
    // The muted icon appears without a participant, so the microphone state is read from
    // AudioMutedRole. The camera counts as off when there is no participant to ask.
    QCOMPARE(iconsLeftToRight(*recorder), (QList<unsigned>{crv::gui::icons::kSvgCallVideoOff22,
                                                           crv::gui::icons::kSvgCallAudioOff22}));
}

void TestCallParticipants::screenshots()
{
    ConferenceCall* call = makeCall();
    ModelConferenceParticipants* model = bound(call, {{41, P::IsVideoPublished},
                                                      {42, P::IsSpeaking},
                                                      {43, P::IsAudioMuted},
                                                      {44, P::IsVideoPublished | P::IsCameraMuted},
                                                      {46, 0}});
    // Stops the pulse about halfway through its rise, so the speaker's ring is partly grown in
    // both pictures and the same on each run.
    clock_->advance(320);
    auto* ordered = new ModelOrderedConferenceParticipants(model, owner_.get());
    rig_.watch(ordered);
    for (bool list : {true, false}) {
        QListView view;
        view.setStyleSheet(QStringLiteral("QListView { background: #303841; }"));
        // setItemDelegate doesn't take ownership, so the view is made the parent and the delegate
        // goes with it at the end of each pass. The model belongs to owner_ and serves both views.
        auto* delegate = new CallParticipantDelegate(&view);
        delegate->setListLayout(list);
        view.setItemDelegate(delegate);
        view.setModel(ordered);
        view.resize(list ? int(320 * st().scale) : int(120 * st().scale),
                    list ? int(330 * st().scale) : int(600 * st().scale));
        QVERIFY(guitest::showAndExpose(&view));
        const QRect first = view.visualRect(ordered->index(0, 0));
        // Checks that the view really uses the delegate's height, which the tests on the recorder
        // take for granted.
        QCOMPARE(first.height(), delegate->sizeHint({}, {}).height());
        // An empty result means no picture was saved.
        QVERIFY(!guitest::saveScreenshot(&view, list ? QStringLiteral("participants-list")
                                                     : QStringLiteral("participants-tiles"))
                     .isEmpty());
    }
}

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the class would lack its meta-object and fail to link.
ROWRIG_TEST_MAIN(TestCallParticipants)

#include "tst_callparticipants.moc"
