// The invitees of a meeting in a context against the loopback test server:
// the list the calls controller loads into the meeting, in display order,
// its answer changes, the people who can still be invited, and a Context
// reset while the models are bound.

#include "participantrig.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/lists/meetingparticipants.h"
#include "gui/lists/modelusers.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/roles.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using crv::ModelMeetingAddParticipants;
using crv::ModelMeetingParticipants;
using crv::ModelMeetingParticipantsSorted;
using crv::base::meetings::MeetingParticipant;
using crv::base::meetings::ScheduledMeeting;
using ctxtest::kWait;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace mt = tl::calls::scheduled::meeting;

namespace {

constexpr quint64 kMeeting = 66;
// No person is made for this id, so it stands for an invitee whose name the context does not know.
constexpr qint32 kUnknown = 99;

// Turns the model's role number into the object the server would send. Any value other than
// Creator and Admin becomes Regular, as any status other than Accepted and Declined becomes
// Pending in statusOf().
QSharedPointer<tl::TLRole> roleOf(qint32 role)
{
    switch (role) {
        case MeetingParticipant::Creator:
            return QSharedPointer<tl::TL_roleCreator>::create();
        case MeetingParticipant::Admin:
            return QSharedPointer<tl::TL_roleAdmin>::create();
        default:
            return QSharedPointer<tl::TL_roleRegular>::create();
    }
}

QSharedPointer<mt::TLInvitationStatus> statusOf(qint32 status)
{
    switch (status) {
        case MeetingParticipant::Accepted:
            return QSharedPointer<mt::TL_invitationStatusAccepted>::create();
        case MeetingParticipant::Declined:
            return QSharedPointer<mt::TL_invitationStatusDeclined>::create();
        default:
            return QSharedPointer<mt::TL_invitationStatusPending>::create();
    }
}

struct Invitee {
    qint32 userId;
    qint32 role;
    qint32 status;
};

// The bytes the test server answers with: the invitees in the given order and no entities beside
// them. Names in the models therefore come from the people made in init(), not from this answer.
QByteArray participantsAnswer(const QList<Invitee>& invitees)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLScheduledMeetingParticipant>> list;
    for (const Invitee& invitee : invitees)
        list.append(QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
            TLint(invitee.userId), roleOf(invitee.role), statusOf(invitee.status)));
    return ctxtest::bytesOf(mt::TL_scheduledMeetingParticipants(list, listrig::noEntities()));
}

// The user ids of the rows ("-" for the separator of the users search).
QStringList ids(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        // Read through the roles of ModelUsers for all models here, so the meeting models must
        // keep their user id under the same role number. A model without separators gives an
        // invalid variant, which reads as false.
        out.append(at.data(crv::ModelUsers::SeparatorRole).toBool()
                       ? QStringLiteral("-")
                       : QString::number(at.data(crv::ModelUsers::UserIdRole).toLongLong()));
    }
    return out;
}

}  // namespace

class TestMeetingParticipants : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loadedInDisplayOrder();
    void rolesOfARow();
    void answerChangeMovesTheEntry();
    void addParticipantsOffer_data();
    void addParticipantsOffer();
    void contextResetWhileBound();

private:
    ScheduledMeeting* addMeeting();
    // Loads the invitees from the server into the meeting.
    void load(const QList<Invitee>& invitees);
    crv::ModelUsersSearch* usersSearch() const { return rig_.context->models()->usersSearch(); }

    participantrig::Rig rig_;
    ScheduledMeeting* meeting_ = nullptr;
};

void TestMeetingParticipants::initTestCase()
{
    // Models and controller are registered before the rig starts, since the tests expect every
    // context to have them. cleanupTestCase() finishes the rig first and then unregisters in
    // reverse order.
    crv::registerContextModels();
    crv::calls::registerContextMembers();
    QString reason;
    if (!rig_.startAll(&reason))
        QFAIL(qPrintable(reason));
}

void TestMeetingParticipants::cleanupTestCase()
{
    rig_.finishAll();
    crv::calls::unregisterContextMembers();
    crv::unregisterContextModels();
}

void TestMeetingParticipants::init()
{
    rig_.begin();
    rig_.person(41, "Carl");
    // The one lower-case name: compared by case it sorts behind "Bea" and "Carl", while without
    // case it would come first.
    rig_.person(42, "anna");
    rig_.person(43, "Bea");
    rig_.person(44, "Dan");
    rig_.person(45, "Eve");
    meeting_ = addMeeting();
}

void TestMeetingParticipants::cleanup()
{
    // Watching stops before the rig ends. The meeting belongs to the context's model, so its
    // pointer is only dropped, not deleted.
    rig_.unwatch();
    meeting_ = nullptr;
    rig_.end();
}

ScheduledMeeting* TestMeetingParticipants::addMeeting()
{
    const mt::TL_scheduledMeeting record(
        TLlong(kMeeting), TLint(44), TLstring(QStringLiteral("Weekly")),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(1800000000)),
        TLstring(QStringLiteral("tok-66")), TLint(0), TLBool(false), TLBool(false));
    // Adding gives back a general event. If it is missing or no meeting, the result is null, which
    // load() checks before going on.
    crv::base::ScheduledEvent* event = rig_.model()->addScheduledMeeting(record, false);
    return event ? event->toScheduledMeeting() : nullptr;
}

void TestMeetingParticipants::load(const QList<Invitee>& invitees)
{
    QVERIFY(meeting_);
    // The rule has to be in place before the controller asks, or the request would meet a server
    // without this answer. A failed check in here leaves only load(), not the test that called it.
    rig_.server().setRule(
        mt::TLPGetScheduledMeetingParticipants::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, participantsAnswer(invitees)));
    crv::calls::CallsController* controller = crv::calls::CallsController::of(rig_.context.get());
    QVERIFY(controller);
    bool done = false;
    controller->loadParticipants(kMeeting, [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, kWait);
}

void TestMeetingParticipants::loadedInDisplayOrder()
{
    // Bound while the meeting has no invitees yet, so the rows must arrive by way of a reset once
    // the list is loaded.
    ModelMeetingParticipantsSorted sorted(rig_.context.get(), meeting_, nullptr);
    rig_.watch(&sorted);
    rig_.watch(sorted.sourceModel());
    QCOMPARE(sorted.rowCount(), 0);
    QSignalSpy resets(sorted.sourceModel(), &QAbstractItemModel::modelReset);
    using P = MeetingParticipant;
    // The creator, 44, comes first although declined. The accepted follow by name: 99 with no
    // name, 43 "Bea", 42 "anna". Then the declined 45, whose admin role gives no precedence, and
    // last the pending 41.
    load({{41, P::Regular, P::Pending},
          {kUnknown, P::Regular, P::Accepted},
          {42, P::Regular, P::Accepted},
          {45, P::Admin, P::Declined},
          {43, P::Regular, P::Accepted},
          {44, P::Creator, P::Declined}});
    QVERIFY(!resets.isEmpty());
    // Names compare case-sensitively: "Bea" before "anna".
    QCOMPARE(ids(sorted), (QStringList{"44", "99", "43", "42", "45", "41"}));
    // Row 1 is the unknown user 99. The name is null and not merely empty; QCOMPARE treats the two
    // as equal, so the next line asks for null.
    QCOMPARE(sorted.index(1, 0).data(ModelMeetingParticipants::NameRole).toString(), QString());
    QVERIFY(sorted.index(1, 0).data(ModelMeetingParticipants::NameRole).toString().isNull());
}

void TestMeetingParticipants::rolesOfARow()
{
    using P = MeetingParticipant;
    load({{43, P::Admin, P::Declined}});
    ModelMeetingParticipants model(rig_.context.get(), meeting_, nullptr);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex row = model.index(0, 0);
    QCOMPARE(row.data(ModelMeetingParticipants::UserIdRole), QVariant::fromValue(qint64(43)));
    QCOMPARE(row.data(ModelMeetingParticipants::NameRole).toString(), QStringLiteral("Bea"));
    // Statuses and roles leave the model as plain numbers: Declined is 3 here and Admin is 2
    // below.
    QCOMPARE(row.data(ModelMeetingParticipants::InvitationStatusRole), QVariant::fromValue(3u));
    QCOMPARE(row.data(ModelMeetingParticipants::MeetingRoleRole), QVariant::fromValue(2u));
    // The role hands out the address of the entry inside the meeting's own list, not of a copy, so
    // it must not be kept across a change of that list.
    QCOMPARE(row.data(ModelMeetingParticipants::EntryRole).value<void*>(),
             static_cast<const void*>(&meeting_->participants().first()));
    QVERIFY(!model.index(1, 0).data(ModelMeetingParticipants::UserIdRole).isValid());
    QVERIFY(!row.data(ModelMeetingParticipants::EntryRole + 1).isValid());
}

void TestMeetingParticipants::answerChangeMovesTheEntry()
{
    using P = MeetingParticipant;
    load({{41, P::Regular, P::Pending},
          {42, P::Regular, P::Accepted},
          {43, P::Regular, P::Declined}});
    ModelMeetingParticipantsSorted sorted(rig_.context.get(), meeting_, nullptr);
    rig_.watch(&sorted);
    rig_.watch(sorted.sourceModel());
    QCOMPARE(ids(sorted), (QStringList{"42", "43", "41"}));
    QSignalSpy resets(sorted.sourceModel(), &QAbstractItemModel::modelReset);
    // The entry is matched by user id, so 41 is replaced and not added twice. Now accepted, "Carl"
    // goes before "anna", from the last row to the first.
    QVERIFY(meeting_->updateParticipant(MeetingParticipant(meeting_, 41, P::Regular, P::Accepted)));
    QVERIFY(!resets.isEmpty());
    QCOMPARE(ids(sorted), (QStringList{"41", "42", "43"}));
    // A new invitee comes in through a reset as well.
    resets.clear();
    QVERIFY(meeting_->addParticipant(MeetingParticipant(meeting_, 45, P::Regular, P::Pending)));
    QVERIFY(!resets.isEmpty());
    // The pending 45 lands behind the declined 43: pending entries come last.
    QCOMPARE(ids(sorted), (QStringList{"41", "42", "43", "45"}));
}

void TestMeetingParticipants::addParticipantsOffer_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("offered");
    // 47 and 49 may be invited, 41 is invited; 48 is no contact; 60 and 61
    // come from the server search, 60 already invited.
    QTest::newRow("no filter") << QString() << QStringList{"47", "49", "-", "60", "61"};
    QTest::newRow("matching one") << QStringLiteral("Iv") << QStringList{"49", "-", "60", "61"};
    QTest::newRow("case counts") << QStringLiteral("iv") << QStringList{"-", "60", "61"};
}

void TestMeetingParticipants::addParticipantsOffer()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, offered);
    rig_.person(47, "Gus", "", true);
    // Made again, this time as a contact, so that 41 is missing from the offer only because of the
    // invitation.
    rig_.person(41, "Carl", "", true);
    rig_.person(48, "Hal");
    crv::base::RVUser* ivy = rig_.person(49, "Ivy");
    // Ivy is made without the contact argument; this second flag alone must be enough for her to
    // be offered.
    ivy->setContactLinkFlag2(true);
    using P = MeetingParticipant;
    meeting_->setParticipants(
        {P(meeting_, 41, P::Regular, P::Accepted), P(meeting_, 60, P::Regular, P::Pending)});

    ModelMeetingAddParticipants offer(rig_.context.get(), meeting_, nullptr);
    rig_.watch(&offer);
    // The offer sits on the users search the context shares, so a search started there supplies
    // the rows after the separator.
    QCOMPARE(offer.sourceModel(), usersSearch());
    rig_.store->setUsers(listrig::people({60, 61}));
    usersSearch()->search(QStringLiteral("Found"));
    // The server's answer comes later than the call, so the rows are awaited before the filter is
    // applied and compared.
    QTRY_VERIFY_WITH_TIMEOUT(ids(*usersSearch()).join(",").endsWith("-,60,61"), kWait);
    offer.setFilterFixedString(filter);
    QCOMPARE(ids(offer), offered);

    // The list changes: the offer is filtered again.
    QSignalSpy resets(&offer, &QAbstractItemModel::modelReset);
    QVERIFY(meeting_->addParticipant(P(meeting_, 47, P::Regular, P::Pending)));
    QVERIFY(!resets.isEmpty());
    // Once invited, 47 must leave the offer. In the rows where the filter already hid it, this
    // removes nothing and the offer stays as it was.
    offered.removeAll(QStringLiteral("47"));
    QCOMPARE(ids(offer), offered);
}

void TestMeetingParticipants::contextResetWhileBound()
{
    using P = MeetingParticipant;
    rig_.person(47, "Gus", "", true);
    load({{41, P::Regular, P::Pending}, {42, P::Regular, P::Accepted}});
    // Held by pointer so that the models can outlive the reset and then be destroyed in a chosen
    // order at the end of the test.
    auto sorted =
        std::make_unique<ModelMeetingParticipantsSorted>(rig_.context.get(), meeting_, nullptr);
    auto plain = std::make_unique<ModelMeetingParticipants>(rig_.context.get(), meeting_, nullptr);
    auto offer =
        std::make_unique<ModelMeetingAddParticipants>(rig_.context.get(), meeting_, nullptr);
    rig_.watch(sorted.get());
    rig_.watch(plain.get());
    rig_.watch(offer.get());
    QCOMPARE(sorted->rowCount(), 2);
    // No search has run, so there is neither a separator nor a server result: just the one contact
    // not yet invited.
    QCOMPARE(ids(*offer), QStringList{"47"});

    rig_.context->reset();
    // The reset frees the meeting, so the pointer is dropped at once. The three models were bound
    // to it and must have let go as well: no rows, and a null meeting().
    meeting_ = nullptr;
    QVERIFY(!rig_.model()->scheduledMeeting(kMeeting));
    QCOMPARE(sorted->rowCount(), 0);
    QCOMPARE(plain->rowCount(), 0);
    QVERIFY(!plain->meeting());
    QCOMPARE(offer->rowCount(), 0);
    QVERIFY(!offer->meeting());
    // Later changes of the Context reach nothing freed.
    rig_.person(50, "Kim", "", true);
    // A new meeting under the old id 66. The models were bound to the object and not to its id, so
    // they stay empty.
    rig_.model()->addScheduledMeeting(
        mt::TL_scheduledMeeting(TLlong(kMeeting), TLint(44), TLstring(QStringLiteral("Again")),
                                QSharedPointer<tl::TL_realDateTime>::create(TLlong(1800000000)),
                                TLstring(QStringLiteral("tok-66")), TLint(0), TLBool(false),
                                TLBool(false)),
        false);
    QCOMPARE(sorted->rowCount(), 0);
    // The watching ends while the models still exist; only then are they destroyed, in the reverse
    // order of their making.
    rig_.unwatch();
    offer.reset();
    plain.reset();
    sorted.reset();
}

QTEST_MAIN(TestMeetingParticipants)

#include "tst_meetingparticipants.moc"
