/*
 * Checks the value type that names a call participant by a type and a 64-bit id: how two of them
 * compare, when one is null, and how one is built from and turned into protocol objects. In the
 * rows below, type 0 goes with users, 1 with anonymous participants and 2 with the anonymous self.
 * Each _data method fills a table and the method of the same name runs once per row. Outgoing
 * objects are compared as serialized 32-bit words; incoming ones mostly pass through a stream
 * first, so that parsing is covered too.
 */
#include "base/values/callparticipantid.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QMap>
#include <QtTest>

// QTest::addColumn and QFETCH carry values in a QVariant, which needs these types known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(crv::base::CallParticipantId)
Q_DECLARE_METATYPE(QSharedPointer<tl::calls::conference::TLConferenceCallParticipant>)
Q_DECLARE_METATYPE(QSharedPointer<tl::calls::conference::TLConferenceParticipantId>)

using crv::base::CallParticipantId;
namespace conf = tl::calls::conference;

namespace {

// Serializes the object and returns the stream's words in order. The constructor id comes first,
// which is why each expected list in toTL_data starts with a kTypeId.
QList<quint32> wordsOf(const tl::TLModel& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    QList<quint32> words;
    for (int i = 0; i < stream.size(); ++i)
        words.append(quint32(stream[i]));
    return words;
}

// Written and read back, so the conversion sees what the wire gives.
template <typename Abstract>
QSharedPointer<Abstract> roundTrip(const tl::TLModel& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return Abstract::create(stream);
}

// The flag picks the constructor, and that choice alone later separates type 2 from type 1; the id
// is carried the same way in both.
QSharedPointer<tl::TLAnonymousParticipantId> anonymousId(bool self, qint64 id)
{
    if (self)
        return QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(
            tl::core::TLlong(quint64(id)));
    return QSharedPointer<tl::TL_anonymousParticipantId>::create(tl::core::TLlong(quint64(id)));
}

// A default state to fill the participant constructors; no expected id depends on it.
QSharedPointer<conf::TLCallParticipantState> anyState()
{
    return QSharedPointer<conf::TL_callParticipantState>::create();
}

}  // namespace

class CallParticipantIdTest : public QObject {
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<qint32>("typeA");
        QTest::addColumn<qint64>("idA");
        QTest::addColumn<qint32>("typeB");
        QTest::addColumn<qint64>("idB");
        QTest::addColumn<int>("order");  // -1 a < b, 0 equal, 1 b < a
        QTest::newRow("equal") << 1 << qint64(5) << 1 << qint64(5) << 0;
        QTest::newRow("same id, other type") << 0 << qint64(5) << 2 << qint64(5) << -1;
        // 900 is greater than 3, yet type 0 sorts before type 1: ids decide only between equal
        // types.
        QTest::newRow("type before id") << 0 << qint64(900) << 1 << qint64(3) << -1;
        // Read as unsigned, -7 would be a huge number and sort after 2, turning the order round.
        QTest::newRow("ids signed") << 1 << qint64(-7) << 1 << qint64(2) << -1;
        QTest::newRow("larger id") << 2 << qint64(8) << 2 << qint64(4) << 1;
    }
    void compare()
    {
        QFETCH(qint32, typeA);
        QFETCH(qint64, idA);
        QFETCH(qint32, typeB);
        QFETCH(qint64, idB);
        QFETCH(int, order);
        const CallParticipantId a(typeA, idA);
        const CallParticipantId b(typeB, idB);
        // One expected number drives all four operators. Testing less-than both ways makes the
        // equal row prove that neither side precedes the other.
        QCOMPARE(a == b, order == 0);
        QCOMPARE(a != b, order != 0);
        QCOMPARE(a < b, order < 0);
        QCOMPARE(b<a, order> 0);
    }

    void nullAndFields()
    {
        QVERIFY(CallParticipantId().isNull());
        QCOMPARE(CallParticipantId().type(), 0);
        // A zero id is null even with a nonzero type, while the negative id below is not null.
        QVERIFY(CallParticipantId(2, 0).isNull());
        const CallParticipantId anonymous(1, -3);
        QVERIFY(!anonymous.isNull());
        QCOMPARE(anonymous.type(), 1);
        QCOMPARE(anonymous.id(), -3);

        QMap<CallParticipantId, int> byId;
        byId.insert({1, 4}, 1);
        byId.insert({0, 9}, 2);
        // QMap finds equal keys through operator<, so this replaces the value 1 with 3 and the
        // size stays 2. Key {0, 9} comes first because of its smaller type.
        byId.insert({1, 4}, 3);
        QCOMPARE(byId.size(), 2);
        QCOMPARE(byId.firstKey(), CallParticipantId(0, 9));
        QCOMPARE(byId.value({1, 4}), 3);
    }

    void toTL_data()
    {
        QTest::addColumn<qint32>("type");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QList<quint32>>("words");
        // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
        QTest::newRow("user id narrowed to int32")
            << 0 << qint64(4294967297)
            << QList<quint32>{conf::TL_inputConferenceParticipant::kTypeId, 1};
        // A 64-bit id takes two words, low half first: 0x100000005 becomes 5, then 1.
        QTest::newRow("anonymous, 64 bits")
            << 1 << qint64(0x100000005)
            << QList<quint32>{conf::TL_inputConferenceParticipantAnonymous::kTypeId, 5, 1};
        // The id 77 is not written at all; the constructor id is the whole message.
        QTest::newRow("anonymous self, no fields")
            << 2 << qint64(77)
            << QList<quint32>{conf::TL_inputConferenceParticipantAnonymousSelf::kTypeId};
    }
    void toTL()
    {
        QFETCH(qint32, type);
        QFETCH(qint64, id);
        QFETCH(QList<quint32>, words);
        const QSharedPointer<conf::TLInputConferenceParticipant> input =
            CallParticipantId(type, id).toTL();
        // Stops the row here on a null result, before the next line dereferences it.
        QVERIFY(input);
        QCOMPARE(wordsOf(*input), words);
    }

    void fromProtocol_data()
    {
        QTest::addColumn<QSharedPointer<conf::TLConferenceCallParticipant>>("participant");
        QTest::addColumn<QSharedPointer<conf::TLConferenceParticipantId>>("participantId");
        QTest::addColumn<CallParticipantId>("expected");
        // Wraps a user id in a full participant and sends it through the stream, for the two user
        // rows.
        const auto user = [](const QSharedPointer<tl::TLCorvantoUserId>& id) {
            return roundTrip<conf::TLConferenceCallParticipant>(
                conf::TL_conferenceCallParticipant(id, anyState()));
        };
        QTest::newRow("user") << user(QSharedPointer<tl::TL_corvantoUserId>::create(
                                     tl::core::TLint(-12)))
                              << roundTrip<conf::TLConferenceParticipantId>(
                                     conf::TL_conferenceParticipantId(tl::core::TLint(-12)))
                              << CallParticipantId(0, -12);
        // 2^40 does not fit in 32 bits, so this row fails if the id is narrowed on the way in. The
        // null participantId tells fromProtocol to skip its second check.
        QTest::newRow("temporary user") << user(QSharedPointer<tl::TL_corvantoUserIdTemp>::create(
                                               tl::core::TLlong(quint64(1) << 40)))
                                        << QSharedPointer<conf::TLConferenceParticipantId>()
                                        << CallParticipantId(0, qint64(1) << 40);
        QTest::newRow("anonymous")
            << roundTrip<conf::TLConferenceCallParticipant>(
                   conf::TL_conferenceCallParticipantAnonymous(anonymousId(false, 31), anyState()))
            << roundTrip<conf::TLConferenceParticipantId>(
                   conf::TL_conferenceParticipantIdAnonymous(anonymousId(false, 31)))
            << CallParticipantId(1, 31);
        QTest::newRow("anonymous self")
            << roundTrip<conf::TLConferenceCallParticipant>(
                   conf::TL_conferenceCallParticipantAnonymous(anonymousId(true, 32), anyState()))
            << roundTrip<conf::TLConferenceParticipantId>(
                   conf::TL_conferenceParticipantIdAnonymous(anonymousId(true, 32)))
            << CallParticipantId(2, 32);
        // The temporary kind gives the same types as the plain anonymous one: 2 for self here, 1
        // in the next row.
        QTest::newRow("temporary participant, self")
            << roundTrip<conf::TLConferenceCallParticipant>(
                   conf::TL_conferenceCallParticipantTemp(anonymousId(true, 33), anyState()))
            << QSharedPointer<conf::TLConferenceParticipantId>() << CallParticipantId(2, 33);
        QTest::newRow("temporary participant")
            << roundTrip<conf::TLConferenceCallParticipant>(
                   conf::TL_conferenceCallParticipantTemp(anonymousId(false, 34), anyState()))
            << QSharedPointer<conf::TLConferenceParticipantId>() << CallParticipantId(1, 34);
    }
    void fromProtocol()
    {
        QFETCH(QSharedPointer<conf::TLConferenceCallParticipant>, participant);
        QFETCH(QSharedPointer<conf::TLConferenceParticipantId>, participantId);
        QFETCH(CallParticipantId, expected);
        QVERIFY(participant);
        QCOMPARE(CallParticipantId(participant), expected);
        if (participantId)
            QCOMPARE(CallParticipantId(participantId), expected);
        // The null pointer is typed so that overload resolution picks the participant constructor;
        // the result must be a null id, not a crash.
        QVERIFY(CallParticipantId(QSharedPointer<conf::TLConferenceCallParticipant>()).isNull());
        // A bare number is taken as a user, type 0. This and the null check use no row data and
        // simply repeat for each row.
        QCOMPARE(CallParticipantId(qint64(45)), CallParticipantId(0, 45));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CallParticipantIdTest)
#include "tst_callparticipantid.moc"
