// Audit records and call summaries: the snapshot record, the summary with its
// two vectors, record status and rating, the summaries answer, and the two
// organisation requests. Words with the read back and refusals of nested parts.

#include "tl/schema/audit/audit.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/records/records.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::audit;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

using UserIds = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLCorvantoUserId>>;
using Records = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLAuditRecord>>;
using Summaries = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLCallSummary>>;

// The type ids are spelled out here as literals instead of being read from the classes, so a
// changed id in a class shows up as a mismatch against the expected words.
constexpr quint32 kRecord = 0xa4ec86b5;
constexpr quint32 kSummary = 0x5d45a168;
constexpr quint32 kAnswer = 0xa491374f;
constexpr quint32 kRealDateTime = 0x05f87329;
constexpr quint32 kUnavailable = 0x65a17801;
constexpr quint32 kPeerChat = 0x050dd725;
constexpr quint32 kFileLocation = 0x8415a159;

// A snapshot of user 5 taken by user 4 in chat 6: 19 words.
QSharedPointer<TLAuditRecord> record(const char* description)
{
    // The arguments follow the wire order of the fields. The id needs both halves of its 64 bits:
    // 0x100000002 goes out as the words 2 and 1, low half first, so swapped or truncated halves
    // would not pass unnoticed.
    return QSharedPointer<TL_auditRecordCallSnapshot>::create(
        TLlong(Q_UINT64_C(0x100000002)), QSharedPointer<tl::TL_peerChat>::create(6), TLlong(7),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(9), 1, TLlong(3)), TLstring(description),
        5, 4, realDateTime(1700000000));
}

// Refusal rows cut and copy this list by position. Counting from 0, the peer's id is at 3, the
// file's at 7, the empty description is the single word at 13, user and creator are at 14 and 15,
// and the date takes 16 to 18. A field added or moved here shifts the cursors expected there.
const QList<quint32> kRecordWords = {kRecord, 2, 1, kPeerChat, 6, 7, 0, kFileLocation, 9,
                                     0,       1, 3, 0,         0, 5, 4, kRealDateTime, 0x6553f100,
                                     0};

// Builds a summary from the parts that vary between rows. Call id 1, start 0 and duration 60 are
// fixed, and the expected words in kEmptySummary and in the refusal rows repeat them, so a change
// here has to be made there too.
QSharedPointer<TL_callSummary> summary(const UserIds& participants, const Records& records,
                                       const QSharedPointer<tl::calls::records::TLRecordStatus>& st,
                                       double rating)
{
    return QSharedPointer<TL_callSummary>::create(TLlong(1), realDateTime(0), 60, participants,
                                                  records, st, rating);
}

QSharedPointer<tl::calls::records::TLRecordStatus> unavailableRecord()
{
    // This status has no fields, so on the wire it is its type id alone, one word.
    return QSharedPointer<tl::calls::records::TL_recordStatusUnavailable>::create();
}

QSharedPointer<tl::TLMentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// The empty summary's words: after duration the two empty vectors, then the
// record status and the rating.
const QList<quint32> kEmptySummary = {kSummary, 1,       0, kRealDateTime, 0, 0, 60, kVector,
                                      0,        kVector, 0, kUnavailable,  0, 0};

}  // namespace

// Runs as a QTest class: golden and refusals are each called once per row of their _data slot,
// while the remaining slots check sizes, field access, request types and null fields directly. The
// rows share the word lists above, nesting them whole inside larger messages, so an edit to one
// list reaches several rows at once.
class AuditTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a builder, a reader, the expected words and two expected texts. The values
    // must be streamed in the order and with the types of the columns declared here, since QTest
    // matches them by position.
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();

        // The value column holds the fields without the nested type ids: the 19 wire words less
        // the ids of the record, peer, file and date leave 15. The text column does show the
        // 64-bit id as one number, 0x100000002 = 4294967298.
        QTest::newRow("auditRecordCallSnapshot, empty description")
            << Maker([] { return Object(record("")); }) << reader<TLAuditRecord>() << kRecordWords
            << QStringLiteral(
                   "\t[id] = 4294967298\n\t[peer] = \t[chatId] = 6\n\t[callId] = 7\n"
                   "\t[file] = \t[fileId] = 9\n\t[organizationId] = 1\n\t[accessHash] = 3\n"
                   "\t[description] = \"\"\n\t[user] = 5\n\t[createdBy] = 4\n"
                   "\t[createdAt] = \t[timestamp] = 1700000000")
            << QStringLiteral(
                   "00000002 00000001 00000006 00000007 00000000 00000009 00000000 00000001 "
                   "00000003 00000000 00000000 00000005 00000004 6553f100 00000000");
        // A status without fields prints nothing after its equals sign, and a rating of 0.0 prints
        // as plain 0.
        QTest::newRow("callSummary, no participants and no records")
            << Maker([] { return Object(summary(UserIds(), Records(), unavailableRecord(), 0.0)); })
            << reader<TLCallSummary>() << kEmptySummary
            << QStringLiteral(
                   "\t[callId] = 1\n\t[startedAt] = \t[timestamp] = 0\n"
                   "\t[duration] = 60\n\t[participants] = ") +
                   kEmptyVector + QStringLiteral("\n\t[auditRecords] = ") + kEmptyVector +
                   QStringLiteral("\n\t[recordStatus] = \n\t[rating] = 0")
            << QString();
        // Both kinds of user id, in wire order; a ready record; 4.5 as two words.
        QTest::newRow("callSummary, participants and a record")
            << Maker([] {
                   UserIds users;
                   // The two kinds differ in length: the temporary id is 64 bits, so 0x500000006
                   // becomes the words 6 and 5 after its type id, while the ordinary id below
                   // takes one word. A reader that assumed one fixed size would lose its place in
                   // the record vector that follows.
                   users.append(QSharedPointer<tl::TL_corvantoUserIdTemp>::create(
                       TLlong(Q_UINT64_C(0x500000006))));
                   users.append(QSharedPointer<tl::TL_corvantoUserId>::create(3));
                   Records records;
                   records.append(record(""));
                   return Object(
                       summary(users, records,
                               QSharedPointer<tl::calls::records::TL_recordStatusReady>::create(
                                   TLstring("abc")),
                               4.5));
               })
            << reader<TLCallSummary>()
            << (QList<quint32>{kSummary, 1, 0, kRealDateTime, 0, 0, 60, kVector, 2, 0xf0470226, 6,
                               5, 0x4db8459a, 3, kVector, 1} +
                kRecordWords + QList<quint32>{0xe188814c, kAbc, 0, 0x40120000})
            << QString() << QString();
        // With no calls the vector still writes its own id and a zero count, so the entities begin
        // at word 3.
        QTest::newRow("getCallsSummaryResponse, none")
            << Maker([] {
                   return Object(QSharedPointer<TL_getCallsSummaryResponse>::create(Summaries(),
                                                                                    noEntities()));
               })
            << reader<TLGetCallsSummaryResponse>()
            << (QList<quint32>{kAnswer, kVector, 0} + kNoEntities) << QString() << QString();
        QTest::newRow("getCallsSummaryResponse, one summary")
            << Maker([] {
                   Summaries calls;
                   // The nested summary is written with its type id, which is why the whole of
                   // kEmptySummary follows the count of 1.
                   calls.append(summary(UserIds(), Records(), unavailableRecord(), 0.0));
                   return Object(
                       QSharedPointer<TL_getCallsSummaryResponse>::create(calls, noEntities()));
               })
            << reader<TLGetCallsSummaryResponse>()
            << (QList<quint32>{kAnswer, kVector, 1} + kEmptySummary + kNoEntities) << QString()
            << QString();

        // An anonymous chat by its 64-bit id, the local anonymous participant.
        QTest::newRow("saveCallSnapshot, anonymous chat")
            << Maker([] {
                   // The self participant has no fields. It is the single word 0x5f733774 on the
                   // wire, and in the value column it leaves an empty place, seen as two spaces in
                   // a row. That column keeps the request's own id while dropping the nested ones.
                   return Object(QSharedPointer<TLPSaveCallSnapshot>::create(
                       QSharedPointer<tl::calls::conference::TL_inputConferencePeerAnonymousChat>::
                           create(TLlong(Q_UINT64_C(0x100000002))),
                       QSharedPointer<tl::calls::conference::
                                          TL_inputConferenceParticipantAnonymousSelf>::create(),
                       TLlong(7), TLstring("abc"),
                       QSharedPointer<tl::TL_inputFile>::create(TLlong(9), 1, TLstring("ab"),
                                                                TLstring(""))));
               })
            << request << QList<quint32>{0xd3824ace, 0x1a13d6f0, 2, 1, 0x5f733774, 7,   0,
                                         kAbc,       0x4615b139, 9, 0, 1,          kAb, 0}
            << QString()
            << QStringLiteral(
                   "d3824ace 00000002 00000001  00000007 00000000 63626103 00000009 00000000 "
                   "00000001 00626102 00000000");
        // A chat by its 32-bit id, a user by its 32-bit id.
        QTest::newRow("saveCallSnapshot, chat") << Maker([] {
            // Here peer and participant carry one word each, and the three empty strings each
            // still take a zero word: one before the file and two at its end.
            return Object(QSharedPointer<TLPSaveCallSnapshot>::create(
                QSharedPointer<tl::calls::conference::TL_inputConferencePeerChat>::create(6),
                QSharedPointer<tl::calls::conference::TL_inputConferenceParticipant>::create(5),
                TLlong(7), TLstring(""),
                QSharedPointer<tl::TL_inputFile>::create(TLlong(9), 1, TLstring(""),
                                                         TLstring(""))));
        }) << request << QList<quint32>{0xd3824ace, 0xb883de11, 6, 0x4c7e998b, 5, 7, 0,
                                        0,          0x4615b139, 9, 0,          1, 0, 0}
                                                << QString() << QString();
        // The parameter is untyped: any model, written whole.
        QTest::newRow("getCallsSummary") << Maker([] {
            // The date is written with its type id between the request id and its two value words,
            // because a reader could not otherwise tell which model was passed.
            return Object(QSharedPointer<TLPGetCallsSummary>::create(realDateTime(5)));
        }) << request << QList<quint32>{0xd36df7f6, kRealDateTime, 5, 0}
                                         << QString()
                                         << QStringLiteral("d36df7f6 00000005 00000000");
    }

    void golden()
    {
        // QFETCH looks a column up by name and type, so these declarations must agree with the
        // addColumn calls in golden_data.
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // Each row is a stream that must fail, with the expected message and the cursor, counted in
    // words from the start. For a bad type id the cursor stays on that id; for a bad count or a
    // short stream it stands after the words already read.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader sum = reader<TLCallSummary>();
        // The seven words before the participants: type id, two for the call id, three for the
        // date, one for the duration. A vector placed next has its id at 7, its count at 8 and its
        // first item at 9.
        const QList<quint32> head = {kSummary, 1, 0, kRealDateTime, 0, 0, 60};
        QTest::newRow("a peer among the participants")
            << sum << (head + QList<quint32>{kVector, 1, 0xe18f6db2, 5})
            << QStringLiteral("TLCorvantoUserId::create : [bad type id : 0xe18f6db2]") << 9;
        // The inner summary is well formed, so the refusal comes from its kind. The empty
        // participants take words 7 and 8, the records' id and count 9 and 10, which puts the
        // wrong id at 11.
        QTest::newRow("a summary among the audit records")
            << sum << (head + QList<quint32>{kVector, 0, kVector, 1} + kEmptySummary)
            << QStringLiteral("TLAuditRecord::create : [bad type id : 0x5d45a168]") << 11;
        // The failure lies two levels down: the record starts at 11, its id fills 12 and 13, and
        // the peer is refused at 14. The message names the innermost type, not the summary being
        // read.
        QTest::newRow("a record with a foreign peer inside the records")
            << sum << (head + QList<quint32>{kVector, 0, kVector, 1, kRecord, 2, 1, 0x65ddcb5d})
            << QStringLiteral("TLPeer::create : [bad type id : 0x65ddcb5d]") << 14;
        QTest::newRow("a foreign record status")
            << sum << (head + QList<quint32>{kVector, 0, kVector, 0, 0x8853ef72, 0, 0})
            << QStringLiteral("TLRecordStatus::create : [bad type id : 0x8853ef72]") << 11;
        // The start must be a real date; the id of an empty one is refused at word 3, before the
        // duration is reached.
        QTest::newRow("an empty date as the start")
            << sum << QList<quint32>{kSummary, 1, 0, 0x975a320d, 60}
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0x975a320d]") << 3;
        // Dropping the last of the 14 words leaves the low half of the rating in place, so the
        // stream ends inside the 64-bit value, with the cursor at 13.
        QTest::newRow("summary without its rating")
            << sum << kEmptySummary.mid(0, 13) << QStringLiteral("TLstream::operator>> : [EOS]")
            << 13;
        QTest::newRow("record id to TLCallSummary")
            << sum << kRecordWords
            << QStringLiteral("TLCallSummary::create : [bad type id : 0xa4ec86b5]") << 0;

        const Reader rec = reader<TLAuditRecord>();
        // An input file, as sent in saveCallSnapshot, is not accepted where a stored record
        // expects a file location.
        QTest::newRow("record with an input file for its file")
            << rec << QList<quint32>{kRecord, 2, 1, kPeerChat, 6, 7, 0, 0x4615b139, 9, 0, 1, 0, 0}
            << QStringLiteral("TLFileLocation::create : [bad type id : 0x4615b139]") << 7;
        // The first 16 words run through createdBy, so the replaced date id lands at index 16.
        QTest::newRow("record with an empty date")
            << rec << (kRecordWords.mid(0, 16) + QList<quint32>{0x975a320d})
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0x975a320d]") << 16;
        QTest::newRow("summary id to TLAuditRecord")
            << rec << kEmptySummary
            << QStringLiteral("TLAuditRecord::create : [bad type id : 0x5d45a168]") << 0;

        const Reader answer = reader<TLGetCallsSummaryResponse>();
        QTest::newRow("a record among the calls")
            << answer << (QList<quint32>{kAnswer, kVector, 1} + kRecordWords + kNoEntities)
            << QStringLiteral("TLCallSummary::create : [bad type id : 0xa4ec86b5]") << 3;
        QTest::newRow("answer with a peer for its entities")
            << answer << QList<quint32>{kAnswer, kVector, 0, kPeerChat, 6}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x050dd725]") << 3;
        // 0xfffffffe read as a signed count is -2. The check comes after the count has been
        // consumed, hence cursor 3 and not 2.
        QTest::newRow("calls with a negative count")
            << answer << QList<quint32>{kAnswer, kVector, 0xfffffffe}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("summary id to TLGetCallsSummaryResponse")
            << answer << kEmptySummary
            << QStringLiteral("TLGetCallsSummaryResponse::create : [bad type id : 0x5d45a168]")
            << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void sizesAndFields()
    {
        const QSharedPointer<TL_callSummary> empty =
            summary(UserIds(), Records(), unavailableRecord(), 0.0);
        // The 36 bytes are the call id 8, the duration 4, two empty vectors of 8 each and the
        // rating 8. The summary's own type id is left out: with 12 for the date and 4 for the
        // status this makes 52, and the id brings it to the 56 bytes of the 14 words.
        QCOMPARE(empty->fieldsByteSize(),
                 36 + empty->startedAt->byteSize() + empty->recordStatus->byteSize());
        // A rating of 0.0 is two zero words at the end.
        TLstream s;
        empty->write(s);
        QCOMPARE(words(s).mid(words(s).size() - 2), (QList<quint32>{0, 0}));

        TLstream in = streamOf(kRecordWords);
        const QSharedPointer<TLAuditRecord> read = TLAuditRecord::create(in);
        const TL_auditRecordCallSnapshot* r = read->asAuditRecordCallSnapshot();
        // QVERIFY leaves the function on failure, so a null result is not dereferenced below. The
        // object is owned by the shared pointer above, which has to stay in scope while r is used.
        QVERIFY(r);
        QCOMPARE(r->id.value, Q_UINT64_C(0x100000002));
        QCOMPARE(r->callId.value, Q_UINT64_C(7));
        QCOMPARE(r->user.value, 5);
        QCOMPARE(r->createdBy.value, 4);
        QCOMPARE(r->description, TLstring(""));
        QCOMPARE(r->peer->typeId(), kPeerChat);
        // By part: 24 for the two 64-bit ids and the two user numbers, 8 for the peer, 24 for the
        // file, 12 for the date and 4 for the empty description. The sum of 72 is the 19 words
        // less the record's type id.
        QCOMPARE(r->fieldsByteSize(), 24 + 8 + 24 + 12 + 4);

        // Participants keep wire order, whatever their kinds.
        TLstream mixed = streamOf(
            {kSummary,   1, 0, kRealDateTime, 0, 0,       60, kVector,    3,  0x4db8459a, 1,
             0xf0470226, 2, 0, 0x4db8459a,    3, kVector, 0,  0x49021d24, 50, 0,          0});
        // The stream interleaves ordinary, temporary and ordinary ids, so grouping by kind would
        // change the order checked below. The status here has a field of its own, the 50, which
        // must be consumed for the rating to be read as 0.0.
        const QSharedPointer<TLCallSummary> sum = TLCallSummary::create(mixed);
        const TL_callSummary* c = sum->asCallSummary();
        QVERIFY(c);
        QCOMPARE(c->participants.size(), 3);
        QCOMPARE(c->participants.at(0)->typeId(), 0x4db8459au);
        QCOMPARE(c->participants.at(1)->typeId(), 0xf0470226u);
        QCOMPARE(c->participants.at(2)->typeId(), 0x4db8459au);
        QVERIFY(c->recordStatus->asRecordStatusProcessing());
        QCOMPARE(c->rating.value, 0.0);
    }

    void requests()
    {
        // These are checked at compile time, so a changed answer type stops the build instead of
        // failing a test. RVLVoid and plain void are different types, and the two requests differ
        // in exactly this.
        static_assert(std::is_same_v<TLPSaveCallSnapshot::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPGetCallsSummary::Answer, void>);
        static_assert(
            std::is_same_v<decltype(TLPGetCallsSummary::parameter), QSharedPointer<tl::TLModel>>);
        TLPSaveCallSnapshot save;
        TLPGetCallsSummary get;
        // The cast gives null if a request no longer derives from the organisation request base.
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(&save));
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(&get));
        // A default-built request has null pointer fields, and asking for its size throws with the
        // field's name before anything is written. The test looks for that part of the message,
        // not for the whole text.
        QVERIFY(
            exceptionText([&] { save.byteSize(); }).contains(QStringLiteral("null field peer")));
        QVERIFY(exceptionText([&] {
                    get.byteSize();
                }).contains(QStringLiteral("null field parameter")));
        // These are the same words the getCallsSummary golden row expects, so the exception comes
        // from reading being unsupported for the request and not from malformed input.
        TLstream in = streamOf({0xd36df7f6, kRealDateTime, 5, 0});
        QCOMPARE(exceptionText([&] { get.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }

    void faults()
    {
        // Plain values start at zero or empty and can be used at once, but the pointer fields
        // start null and must be set before an object is written or measured.
        TL_auditRecordCallSnapshot record;
        QCOMPARE(record.id.value, Q_UINT64_C(0));
        QCOMPARE(record.description, TLstring(""));
        TLstream out;
        // The id is a value and passes; the peer is the first pointer in field order, so it is the
        // one named. The message also tells the path taken: writeFields for write, fieldsByteSize
        // for byteSize below.
        QCOMPARE(exceptionText([&] { record.write(out); }),
                 QStringLiteral("TL_auditRecordCallSnapshot::writeFields : [null field peer]"));
        // The vectors are held by value, so an unset summary has empty ones and not null ones. Its
        // start date is the first null field met.
        TL_callSummary summary;
        QCOMPARE(summary.participants.size(), 0);
        QCOMPARE(exceptionText([&] { summary.byteSize(); }),
                 QStringLiteral("TL_callSummary::fieldsByteSize : [null field startedAt]"));
        // The vector of calls is likewise valid when empty, which leaves the entities as the field
        // that is reported.
        TL_getCallsSummaryResponse answer;
        QCOMPARE(exceptionText([&] { answer.byteSize(); }),
                 QStringLiteral("TL_getCallsSummaryResponse::fieldsByteSize : [null field "
                                "mentionedUserEntities]"));
    }
};

// Runs the slots with a core application and no GUI. The moc output is included after it because a
// class with Q_OBJECT defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(AuditTest)
#include "tst_audit.moc"
