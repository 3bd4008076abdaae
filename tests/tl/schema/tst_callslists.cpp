// Scheduled calls, the call history and call record status: objects and
// requests word by word, printed texts, paged lists and refusals.

#include "tl/core/interfaces.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/records/records.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLObject;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace sc = tl::calls::scheduled;
namespace rc = tl::calls::recent;
namespace rec = tl::calls::records;

// Peer shared by the makers below. On the wire it is two words, 0xe18f6db2 and 3, which the
// expected lists spell out as literals, so another user id here means editing those lists too.
// Each call builds a new object, so no two calls share a peer.
QSharedPointer<tl::TL_peerUser> user3()
{
    return QSharedPointer<tl::TL_peerUser>::create(3);
}

// Call `id` with user 3, by `by`, empty title, at `start`, not audio only.
QSharedPointer<sc::TL_scheduledCall> scheduledCall(quint64 id, qint32 by, quint64 start)
{
    return QSharedPointer<sc::TL_scheduledCall>::create(TLlong(id), user3(), by, TLstring(),
                                                        realDateTime(start), false);
}

// Expected words of scheduledCall(id, 2, start); `by` is fixed at 2 here. Eleven words make 44
// bytes. 64-bit values go low word first and their high words are literal zeros, so id and start
// must fit in 32 bits. The offsets matter as well: refusals_data() overwrites word 3, the peer's
// type id, and word 7, the date-time's.
QList<quint32> scheduledCallWords(quint32 id, quint32 start)
{
    return {0x40c08300, id, 0, 0xe18f6db2, 3, 2, 0, 0x05f87329, start, 0, kFalse};
}

// Serves as the maker of its own row and as the one element of the cancelScheduledCall row, so the
// words 0x309b771d, 1, 0, 0xe18f6db2, 3 must agree in both.
QSharedPointer<sc::TL_cancelScheduledCallInput> cancelInput()
{
    return QSharedPointer<sc::TL_cancelScheduledCallInput>::create(TLlong(1), user3());
}

// Works for the last page and for the slice alike, because it touches just the two fields they
// have in common.
template <class Page>
QSharedPointer<Page> scheduledPage(QList<quint64> ids)
{
    auto out = QSharedPointer<Page>::create();
    // The start follows from the id, so neighbouring calls differ in two fields: ids {1, 2} start
    // at 101 and 102, which is why the slice row expects scheduledCallWords(1, 101) and then (2,
    // 102). An empty list leaves a vector with count 0.
    for (quint64 id : ids)
        out->calls.append(scheduledCall(id, 2, 100 + id));
    // The entities object is the last field of a page and is written even when it holds nothing;
    // kNoEntities stands for its words at the end of the expected pages.
    out->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    return out;
}

// Call `id` with user 3, regular, empty title, incoming, at 5, 60 s, started.
QSharedPointer<rc::TL_recentCall> recentCall(quint64 id, qint32 duration)
{
    // The id and the duration are the only values that vary. recentCallWords() matches a duration
    // of 60, while texts_data() passes -1 to show how a negative duration prints.
    return QSharedPointer<rc::TL_recentCall>::create(
        TLlong(id), user3(), QSharedPointer<tl::calls::TL_callTypeRegular>::create(), TLstring(),
        false, realDateTime(5), duration, true);
}

// Expected words of recentCall(id, 60): thirteen words, 52 bytes. The call type is the single word
// 0x3360f90c because it has no fields. refusals_data() relies on word 5 being that type, word 12
// being the final Bool, and words 0 to 10 ending just before the duration.
QList<quint32> recentCallWords(quint32 id)
{
    return {0x0207cdb0, id, 0, 0xe18f6db2, 3, 0x3360f90c, 0, kFalse, 0x05f87329, 5, 0, 60, kTrue};
}

template <class Page>
QSharedPointer<Page> recentPage(QList<quint64> ids)
{
    auto out = QSharedPointer<Page>::create();
    for (quint64 id : ids)
        out->calls.append(recentCall(id, 60));
    out->mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    return out;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in turn. A slot whose name
// ends in _data is not a test: it fills the table for the slot of the same name, which then runs
// once per row.
class CallListsTest : public QObject {
    Q_OBJECT

private slots:
    // A row whose `read` is an empty Reader() holds a request. encodings() keys on that emptiness
    // to check the request's base class, so a new request row must keep Reader() or it misses that
    // check.
    void encodings_data()
    {
        // Column names and types have to match the QFETCH lines of encodings(), which look them up
        // by name at run time.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        // Scheduled calls.
        QTest::newRow("scheduled call with a user, empty title, 44 bytes")
            << from<sc::TL_scheduledCall>([] { return scheduledCall(1, 2, 5); })
            << reader<sc::TLScheduledCall>() << scheduledCallWords(1, 5);
        QTest::newRow("schedule response") << make<sc::TL_scheduleCallResponse>(TLlong(1), user3())
                                           << reader<sc::TLScheduleCallResponse>()
                                           << QList<quint32>{0xaba9432b, 1, 0, 0xe18f6db2, 3};
        QTest::newRow("cancel input, 20 bytes")
            << from<sc::TL_cancelScheduledCallInput>(cancelInput)
            << reader<sc::TLCancelScheduledCallInput>()
            << QList<quint32>{0x309b771d, 1, 0, 0xe18f6db2, 3};
        // An empty page still carries the vector id and a zero count before the entities.
        QTest::newRow("last page, empty") << from<sc::TL_getScheduledCallsResponse>([] {
            return scheduledPage<sc::TL_getScheduledCallsResponse>({});
        }) << reader<sc::TLGetScheduledCallsResponse>()
                                          << QList<quint32>{0x521f6610, kVector, 0} + kNoEntities;
        // After the page id come the vector id, count 2 and eleven words for each call, in the
        // order of the ids. Each element repeats its own type id 0x40c08300.
        QTest::newRow("slice, two calls") << from<sc::TL_getScheduledCallsResponseSlice>([] {
            return scheduledPage<sc::TL_getScheduledCallsResponseSlice>({1, 2});
        }) << reader<sc::TLGetScheduledCallsResponse>()
                                          << QList<quint32>{0x583bb3e7, kVector, 2} +
                                                 scheduledCallWords(1, 101) +
                                                 scheduledCallWords(2, 102) + kNoEntities;
        // The request takes an input peer, not the plain peer of the stored call: 0x65ddcb5d, user
        // 3, then 4 as two words. With the request id, three date-time words, the empty title and
        // the flag that makes 10 words, 40 bytes.
        QTest::newRow("scheduleCall, 40 bytes")
            << make<sc::TLPScheduleCall>(
                   QSharedPointer<tl::TLInputPeer>(
                       QSharedPointer<tl::TL_inputPeerUser>::create(3, TLlong(4))),
                   realDateTime(5), TLstring(), false)
            << Reader()
            << QList<quint32>{0xff4664b2, 0x65ddcb5d, 3, 4, 0, 0x05f87329, 5, 0, 0, kFalse};
        // One request cancels a list of calls. The words are the request id, the vector id and
        // count, then five for the input: 8 words, 32 bytes.
        QTest::newRow("cancelScheduledCall, one, 32 bytes") << Maker([] {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<sc::TLCancelScheduledCallInput>> inputs;
            inputs.append(cancelInput());
            return QSharedPointer<RVLObject>(
                QSharedPointer<sc::TLPCancelScheduledCall>::create(inputs));
        }) << Reader() << QList<quint32>{0x985d63b0, kVector, 1, 0x309b771d, 1, 0, 0xe18f6db2, 3};
        // The default constructor leaves the list empty, yet the vector id and a zero count are
        // still written, hence 12 bytes and not 4.
        QTest::newRow("cancelScheduledCall, none, 12 bytes")
            << make<sc::TLPCancelScheduledCall>() << Reader()
            << QList<quint32>{0x985d63b0, kVector, 0};
        QTest::newRow("acceptScheduledCallRequest, 20 bytes")
            << make<sc::TLPAcceptScheduledCallRequest>(TLlong(1), user3()) << Reader()
            << QList<quint32>{0xa2990dfe, 1, 0, 0xe18f6db2, 3};
        QTest::newRow("declineScheduledCallRequest, 20 bytes")
            << make<sc::TLPDeclineScheduledCallRequest>(TLlong(1), user3()) << Reader()
            << QList<quint32>{0x63f7bc34, 1, 0, 0xe18f6db2, 3};
        // The first page is asked for with time 0, which still takes its type id and two words.
        QTest::newRow("getScheduledCalls, first page")
            << make<sc::TLPGetScheduledCalls>(realDateTime(0), 15) << Reader()
            << QList<quint32>{0x574e8674, 0x05f87329, 0, 0, 15};
        QTest::newRow("getScheduledCallsRequests, from 102")
            << make<sc::TLPGetScheduledCallsRequests>(realDateTime(102), 15) << Reader()
            << QList<quint32>{0x0f2ea9c5, 0x05f87329, 102, 0, 15};

        // The call history.
        QTest::newRow("recent call, 52 bytes")
            << from<rc::TL_recentCall>([] { return recentCall(1, 60); })
            << reader<rc::TLRecentCall>() << recentCallWords(1);
        QTest::newRow("history complete, empty")
            << from<rc::TL_recentCalls>([] { return recentPage<rc::TL_recentCalls>({}); })
            << reader<rc::TLRecentCalls>() << QList<quint32>{0xee2b7c15, kVector, 0} + kNoEntities;
        QTest::newRow("history slice, one call")
            << from<rc::TL_recentCallsSlice>(
                   [] { return recentPage<rc::TL_recentCallsSlice>({1}); })
            << reader<rc::TLRecentCalls>()
            << QList<quint32>{0x688956e0, kVector, 1} + recentCallWords(1) + kNoEntities;
        // The first page starts from the largest signed 64-bit value. Its low word 0xffffffff
        // precedes the high word 0x7fffffff, and the 10 follows.
        QTest::newRow("getRecentCalls, first page")
            << make<rc::TLPGetRecentCalls>(TLlong(Q_UINT64_C(0x7fffffffffffffff)), 10) << Reader()
            << QList<quint32>{0xbfa9e9f9, 0xffffffff, 0x7fffffff, 0x0000000a};
        // The first argument is typed as TLModel, so the object has to bring its own type id:
        // 0xe18f6db2 and 3 come first, then call id 1 as two words and the 10.
        QTest::newRow("getRecentPeerCalls, any object first")
            << make<rc::TLPGetRecentPeerCalls>(QSharedPointer<tl::TLModel>(user3()), TLlong(1), 10)
            << Reader() << QList<quint32>{0x3575ec70, 0xe18f6db2, 3, 1, 0, 10};

        // Call record status.
        QTest::newRow("record unavailable")
            << make<rec::TL_recordStatusUnavailable>() << reader<rec::TLRecordStatus>()
            << QList<quint32>{0x65a17801};
        QTest::newRow("record available")
            << make<rec::TL_recordStatusAvailable>() << reader<rec::TLRecordStatus>()
            << QList<quint32>{0x7c2d32f8};
        QTest::newRow("record processing 50")
            << make<rec::TL_recordStatusProcessing>(50) << reader<rec::TLRecordStatus>()
            << QList<quint32>{0x49021d24, 0x32};
        // The default url is the empty string, which still takes one zero word after the type id.
        QTest::newRow("record ready, empty url")
            << make<rec::TL_recordStatusReady>() << reader<rec::TLRecordStatus>()
            << QList<quint32>{0xe188814c, 0};
        QTest::newRow("processRecord 1") << make<rec::TLPProcessRecord>(TLlong(1)) << Reader()
                                         << QList<quint32>{0xca11dd71, 1, 0};
        QTest::newRow("getRecordStatus 1") << make<rec::TLPGetRecordStatus>(TLlong(1)) << Reader()
                                           << QList<quint32>{0x8853ef72, 1, 0};
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        checkGolden(make, read, wire);
        // Without a reader the row is a request, and it must derive from TLOrganizationRequest and
        // not from TLConversationRequest. A second object is made because the check needs its
        // dynamic type, not its words.
        if (!read) {
            const Object object = make();
            QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(object.data()));
            QVERIFY(!dynamic_cast<tl::TLConversationRequest*>(object.data()));
        }
    }

    // Each row gives two printed forms: `text` names the fields, `value` lists their words in hex.
    // For the two requests both forms are the same and begin with the type id.
    void texts_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // Shows signedness: the id with all bits set prints unsigned as 18446744073709551615,
        // while scheduledBy prints as -1. In the value form the type ids of the peer and the
        // date-time do not appear, only their fields, and false appears as bc799737.
        QTest::newRow("scheduled call, id -1, by -1")
            << from<sc::TL_scheduledCall>([] { return scheduledCall(~quint64(0), -1, 5); })
            << QStringLiteral(
                   "\t[id] = 18446744073709551615\n\t[peer] = \t[userId] = 3\n"
                   "\t[scheduledBy] = -1\n\t[title] = \"\"\n"
                   "\t[startAt] = \t[timestamp] = 5\n\t[audioOnly] = false")
            << QStringLiteral(
                   "ffffffff ffffffff 00000003 ffffffff 00000000 00000005 00000000 "
                   "bc799737");
        // The call type has no fields, so it contributes an empty string: nothing after "[type] =
        // " and two spaces after 00000003 in the value form. Those double spaces are part of the
        // expected result.
        QTest::newRow("recent call, id -1, duration -1")
            << from<rc::TL_recentCall>([] { return recentCall(~quint64(0), -1); })
            << QStringLiteral(
                   "\t[callId] = 18446744073709551615\n\t[peer] = \t[userId] = 3\n"
                   "\t[type] = \n\t[title] = \"\"\n\t[isOutgoing] = false\n"
                   "\t[createdAt] = \t[timestamp] = 5\n\t[duration] = -1\n"
                   "\t[isStarted] = true")
            << QStringLiteral(
                   "ffffffff ffffffff 00000003  00000000 bc799737 00000005 00000000 "
                   "ffffffff 997275b5");
        QTest::newRow("getRecentCalls, first page")
            << make<rc::TLPGetRecentCalls>(TLlong(Q_UINT64_C(0x7fffffffffffffff)), 10)
            << QStringLiteral("bfa9e9f9 ffffffff 7fffffff 0000000a")
            << QStringLiteral("bfa9e9f9 ffffffff 7fffffff 0000000a");
        QTest::newRow("record processing 50")
            << make<rec::TL_recordStatusProcessing>(50) << QStringLiteral("\t[progress] = 50")
            << QStringLiteral("00000032");
        // A short string is a length byte followed by its characters, read as a little-endian
        // word: bytes 03 61 62 63 give 63626103.
        QTest::newRow("record ready abc")
            << make<rec::TL_recordStatusReady>(TLstring("abc"))
            << QStringLiteral("\t[url] = \"abc\"") << QStringLiteral("63626103");
        QTest::newRow("record unavailable")
            << make<rec::TL_recordStatusUnavailable>() << QString() << QString();
        QTest::newRow("processRecord 1") << make<rec::TLPProcessRecord>(TLlong(1))
                                         << QStringLiteral("ca11dd71 00000001 00000000")
                                         << QStringLiteral("ca11dd71 00000001 00000000");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // A page that fails anywhere yields nothing; nested types fail with
    // their own locations; the cursor stays where the read stopped.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        // Counted in 32-bit words from the start of `wire`.
        QTest::addColumn<int>("cursor");

        // The vector id is consumed before it is compared, so the cursor ends at 2, behind the bad
        // word. The create() factories differ: they leave the cursor on the id they refuse.
        QTest::newRow("scheduled page in a map")
            << reader<sc::TLGetScheduledCallsResponse>()
            << QList<quint32>{0x583bb3e7, 0x2dc6d526, 0} + kNoEntities
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad "
                   "id: 0x2dc6d526)]")
            << 2;
        // Page id, vector id and count are 3 words and the first call is 11, so the second call's
        // id sits at word 14, where the cursor stays.
        QTest::newRow("scheduled page, second call bad")
            << reader<sc::TLGetScheduledCallsResponse>()
            << QList<quint32>{0x521f6610, kVector, 2} + scheduledCallWords(1, 5) +
                   QList<quint32>{0x0207cdb0} + kNoEntities
            << QStringLiteral("TLScheduledCall::create : [bad type id : 0x0207cdb0]") << 14;
        QTest::newRow("recent page for a scheduled page")
            << reader<sc::TLGetScheduledCallsResponse>()
            << QList<quint32>{0xee2b7c15, kVector, 0} + kNoEntities
            << QStringLiteral("TLGetScheduledCallsResponse::create : [bad type id : 0xee2b7c15]")
            << 0;
        // Word 3 is the peer's type id. An input peer is valid in the scheduleCall request but not
        // in a stored call.
        QList<quint32> inputPeer = scheduledCallWords(1, 5);
        inputPeer[3] = 0x65ddcb5d;
        QTest::newRow("scheduled call with an input peer")
            << reader<sc::TLScheduledCall>() << inputPeer
            << QStringLiteral("TLPeer::create : [bad type id : 0x65ddcb5d]") << 3;
        QList<quint32> dateTime = scheduledCallWords(1, 5);
        dateTime[7] = 0xa73f9ba1;
        QTest::newRow("scheduled call with another date-time")
            << reader<sc::TLScheduledCall>() << dateTime
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0xa73f9ba1]") << 7;
        // After the empty vector the entities' type id is due at word 3; the page's own id in that
        // place is refused.
        QTest::newRow("scheduled page without entities")
            << reader<sc::TLGetScheduledCallsResponse>()
            << QList<quint32>{0x521f6610, kVector, 0, 0x521f6610}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x521f6610]") << 3;

        QTest::newRow("recent page in a map")
            << reader<rc::TLRecentCalls>()
            << QList<quint32>{0x688956e0, 0x2dc6d526, 0} + kNoEntities
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad "
                   "id: 0x2dc6d526)]")
            << 2;
        // 0xffffffff reads as a signed count of -1 and is refused before the call that follows is
        // looked at. The count is already consumed, so the cursor is 3.
        QTest::newRow("recent page count -1")
            << reader<rc::TLRecentCalls>()
            << QList<quint32>{0xee2b7c15, kVector, 0xffffffff} + recentCallWords(1) + kNoEntities
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QList<quint32> badType = recentCallWords(1);
        badType[5] = 0x5ac80d9a;  // a link type
        QTest::newRow("recent call with a link type for its type")
            << reader<rc::TLRecentCall>() << badType
            << QStringLiteral("TLCallType::create : [bad type id : 0x5ac80d9a]") << 5;
        // Word 12 is isStarted. A Bool consumes its word before checking it, so the cursor ends at
        // 13 and not at 12.
        QList<quint32> badBool = recentCallWords(1);
        badBool[12] = 0x3360f90c;
        QTest::newRow("recent call with a bad Bool")
            << reader<rc::TLRecentCall>() << badBool
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x3360f90c]") << 13;
        // Eleven words end right after the date-time, so reading the duration hits the end of the
        // data at word 11.
        QTest::newRow("recent call cut short")
            << reader<rc::TLRecentCall>() << recentCallWords(1).mid(0, 11)
            << QStringLiteral("TLstream::operator>> : [EOS]") << 11;

        const auto status = reader<rec::TLRecordStatus>();
        QTest::newRow("record status on 0")
            << status << QList<quint32>{0}
            << QStringLiteral("TLRecordStatus::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("record status on a call type")
            << status << QList<quint32>{0x3360f90c}
            << QStringLiteral("TLRecordStatus::create : [bad type id : 0x3360f90c]") << 0;
        // The type id is accepted and consumed; it is the missing progress that fails, at word 1.
        QTest::newRow("processing cut short")
            << status << QList<quint32>{0x49021d24}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 1;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The two page constructors differ in their first word only, come from
    // one factory, and the accessors tell them apart; the fields are reached
    // through the abstract type.
    void pages()
    {
        {
            TLstream last, slice;
            scheduledPage<sc::TL_getScheduledCallsResponse>({1})->write(last);
            scheduledPage<sc::TL_getScheduledCallsResponseSlice>({1})->write(slice);
            // words() must run before the create() calls, which consume the streams. Dropping the
            // first word leaves everything but the constructor id.
            QCOMPARE(words(last).mid(1), words(slice).mid(1));
            QVERIFY(words(last).first() != words(slice).first());
            const QSharedPointer<sc::TLGetScheduledCallsResponse> a =
                sc::TLGetScheduledCallsResponse::create(last);
            const QSharedPointer<sc::TLGetScheduledCallsResponse> b =
                sc::TLGetScheduledCallsResponse::create(slice);
            QVERIFY(a->asGetScheduledCallsResponse() && !a->asGetScheduledCallsResponseSlice());
            QVERIFY(b->asGetScheduledCallsResponseSlice() && !b->asGetScheduledCallsResponse());
            QCOMPARE(b->calls.size(), 1);
            // scheduledPage() starts call 1 at 100 + 1.
            QCOMPARE(b->calls.first()->startAt->timestamp().value, quint64(101));
            QCOMPARE(b->calls.first()->peer->asPeerUser()->userId, 3);
            QVERIFY(b->mentionedUserEntities);
        }
        {
            TLstream last, slice;
            recentPage<rc::TL_recentCalls>({1, 2})->write(last);
            recentPage<rc::TL_recentCallsSlice>({1, 2})->write(slice);
            QCOMPARE(words(last).mid(1), words(slice).mid(1));
            QVERIFY(words(last).first() != words(slice).first());
            const QSharedPointer<rc::TLRecentCalls> a = rc::TLRecentCalls::create(last);
            const QSharedPointer<rc::TLRecentCalls> b = rc::TLRecentCalls::create(slice);
            QVERIFY(a->asRecentCalls() && !a->asRecentCallsSlice());
            QVERIFY(b->asRecentCallsSlice() && !b->asRecentCalls());
            QCOMPARE(b->calls.size(), 2);
            // Ids {1, 2} keep their order through writing and reading, so index 1 holds call 2.
            QCOMPARE(b->calls[1]->callId.value, quint64(2));
            QVERIFY(b->calls[1]->isStarted.value);
        }
    }

    void recordStatus()
    {
        TLstream stream = streamOf({0x49021d24, 0x00000032});
        const auto status = rec::TLRecordStatus::create(stream);
        QVERIFY(status->asRecordStatusProcessing());
        QVERIFY(!status->asRecordStatusReady());
        QVERIFY(!status->asRecordStatusAvailable());
        QVERIFY(!status->asRecordStatusUnavailable());
        QCOMPARE(status->asRecordStatusProcessing()->progress, 50);

        // Two equal ids in a row must give two separate objects, even though the type has no
        // fields that could tell them apart.
        TLstream twice = streamOf({0x65a17801, 0x65a17801});
        const auto first = rec::TLRecordStatus::create(twice);
        const auto second = rec::TLRecordStatus::create(twice);
        QVERIFY(first.data() != second.data());
        QVERIFY(first->asRecordStatusUnavailable());
        QCOMPARE(first->byteSize(), 4);

        // Checked while compiling: the Answer type of a request is the abstract type whose
        // create() can read either page form, and a cancel is answered with RVLVoid.
        static_assert(std::is_same_v<sc::TLPScheduleCall::Answer, sc::TLScheduleCallResponse>);
        static_assert(
            std::is_same_v<sc::TLPGetScheduledCalls::Answer, sc::TLGetScheduledCallsResponse>);
        static_assert(std::is_same_v<sc::TLPCancelScheduledCall::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<rc::TLPGetRecentCalls::Answer, rc::TLRecentCalls>);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output has to be
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(CallListsTest)
#include "tst_callslists.moc"
