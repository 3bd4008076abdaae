// Abuse reports: the spam report with its ticket, the five claim kinds and the
// abuse claim, a conversation request with an untyped detail.

#include "tl/schema/abuse/abuse.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::abuse;
using tl::core::TLlong;
using tl::core::TLstream;

namespace {

// Golden words, refusals and type checks for the abuse models and requests, run as Qt Test slots.
// The data slots fill rows of makers, readers and expected words, and their partner slots pass
// each row to checkGolden or checkRefusal, which do the writing, reading and comparing. The claim
// kinds share one reader, so the constructor id on the wire alone decides which class comes back.
// Requests take the test server's reader instead, as their own fromStream refuses. The remaining
// slots work on objects directly: downcasts, the conversation peer, sizes, and fields left null.
constexpr quint32 kSpamResponse = 0x91565447;
constexpr quint32 kInputPeerChat = 0xe678ace1;

QSharedPointer<tl::TLInputPeer> inputPeerChat(int id)
{
    return QSharedPointer<tl::TL_inputPeerChat>::create(id);
}

// One slot per claim kind, in the same order as the ids in claimTypes(), which expects the
// non-null entry at the index of the id it decoded. A new kind needs an entry here, an id there
// and a longer expected list.
QList<const void*> accessors(TLAbuseClaimType* t)
{
    return {t->asAbuseClaimTypeSpam(), t->asAbuseClaimTypeOther(), t->asAbuseClaimTypePornography(),
            t->asAbuseClaimTypeViolence(), t->asAbuseClaimTypeAbuse()};
}

}  // namespace

class AbuseTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // Column names and types have to match the QFETCH calls in golden(); Qt Test looks them up
        // at run time, so a mismatch shows only when the test runs.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();
        const Reader claim = reader<TLAbuseClaimType>();

        // High word 2, low word 1.
        QTest::newRow("reportSpamResponse")
            << make<TL_reportSpamResponse>(TLlong(Q_UINT64_C(0x200000001)))
            << reader<TLReportSpamResponse>() << QList<quint32>{kSpamResponse, 1, 2}
            << QStringLiteral("\t[ticketId] = 8589934593") << QStringLiteral("00000001 00000002");
        // A claim kind has no fields, so its wire is the constructor id alone. The empty texts are
        // not null, so checkGolden does compare them; a QString() would skip the check.
        QTest::newRow("abuseClaimTypeSpam")
            << make<TL_abuseClaimTypeSpam>() << claim << QList<quint32>{0x0a97828d}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("abuseClaimTypeOther")
            << make<TL_abuseClaimTypeOther>() << claim << QList<quint32>{0xca573aab}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("abuseClaimTypePornography")
            << make<TL_abuseClaimTypePornography>() << claim << QList<quint32>{0xa82d9cbf}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("abuseClaimTypeViolence")
            << make<TL_abuseClaimTypeViolence>() << claim << QList<quint32>{0x12d6f000}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("abuseClaimTypeAbuse")
            << make<TL_abuseClaimTypeAbuse>() << claim << QList<quint32>{0x25a4d402}
            << QStringLiteral("") << QStringLiteral("");

        // Request rows differ from model rows in their value string: it starts with the request's
        // own id, while the ids of nested models are left out. In the chat claim below, the peer
        // gives only 00000006, and the fieldless detail gives nothing, which leaves the trailing
        // space. In the last row the fieldless peer leaves two spaces in a row.
        QTest::newRow("reportSpam 5")
            << make<TLPReportSpam>(5) << request << QList<quint32>{0x3c9ce2a2, 5}
            << QStringLiteral("3c9ce2a2 00000005") << QStringLiteral("3c9ce2a2 00000005");
        // peer and detail boxed, each with its id: 8 + 8 + 4 bytes.
        QTest::newRow("createAbuseClaim, spam in a chat")
            << make<TLPCreateAbuseClaim>(inputPeerChat(6), 3,
                                         QSharedPointer<tl::TLModel>(obj<TL_abuseClaimTypeSpam>()))
            << request << QList<quint32>{0x8b538f1e, kInputPeerChat, 6, 3, 0x0a97828d} << QString()
            << QStringLiteral("8b538f1e 00000006 00000003 ");
        // The detail is untyped: any model goes, written whole.
        QTest::newRow("createAbuseClaim, another detail")
            << make<TLPCreateAbuseClaim>(
                   QSharedPointer<tl::TLInputPeer>(obj<tl::TL_inputPeerBookmarks>()), -1,
                   QSharedPointer<tl::TLModel>(QSharedPointer<TL_reportSpamResponse>::create(
                       TLlong(Q_UINT64_C(0x900000008)))))
            << request << QList<quint32>{0x8b538f1e, 0xa547afc3, 0xffffffff, kSpamResponse, 8, 9}
            << QString() << QStringLiteral("8b538f1e  ffffffff 00000008 00000009");
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // Passed on unchanged, so the claim rows with a null text have only their value string
        // checked against a literal; checkGoldenTexts would demand an empty text of them.
        checkGolden(make, read, wire, text, value);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The cursor is counted in words. A refused id stays unread, hence 0 in the rows with a
        // wrong constructor.
        QTest::newRow("spam response to TLAbuseClaimType")
            << reader<TLAbuseClaimType>() << QList<quint32>{kSpamResponse, 1, 2}
            << QStringLiteral("TLAbuseClaimType::create : [bad type id : 0x91565447]") << 0;
        QTest::newRow("request id to TLAbuseClaimType")
            << reader<TLAbuseClaimType>() << QList<quint32>{0x8b538f1e}
            << QStringLiteral("TLAbuseClaimType::create : [bad type id : 0x8b538f1e]") << 0;
        QTest::newRow("claim type to TLReportSpamResponse")
            << reader<TLReportSpamResponse>() << QList<quint32>{0x0a97828d}
            << QStringLiteral("TLReportSpamResponse::create : [bad type id : 0x0a97828d]") << 0;
        // The id and the low word are consumed before the read of the high word fails, so the
        // cursor stops at 2.
        QTest::newRow("spam response without its high word")
            << reader<TLReportSpamResponse>() << QList<quint32>{kSpamResponse, 1}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void claimTypes()
    {
        const QList<quint32> ids = {0x0a97828d, 0xca573aab, 0xa82d9cbf, 0x12d6f000, 0x25a4d402};
        for (int i = 0; i < ids.size(); ++i) {
            // The id is written twice so that a create reading more than its own word would move
            // the cursor past 1.
            TLstream s = streamOf({ids[i], ids[i]});
            const QSharedPointer<TLAbuseClaimType> type = TLAbuseClaimType::create(s);
            QCOMPARE(s.readCursor(), 1);
            QCOMPARE(type->typeId(), ids[i]);
            QCOMPARE(type->fieldsByteSize(), 0);
            QList<const void*> expected(5, nullptr);
            // The cast to void gives the address of the whole object, which is what the matching
            // accessor's pointer to the concrete class converts to. A plain conversion from the
            // base pointer could differ if the base did not sit at the start of the object.
            expected[i] = dynamic_cast<const void*>(type.data());
            QCOMPARE(accessors(type.data()), expected);
        }
    }

    void requests()
    {
        // Checked while compiling: neither request has an answer type, and the detail is held as
        // the general model root, not as a claim kind.
        static_assert(std::is_same_v<TLPReportSpam::Answer, void>);
        static_assert(std::is_same_v<TLPCreateAbuseClaim::Answer, void>);
        static_assert(
            std::is_same_v<decltype(TLPCreateAbuseClaim::detail), QSharedPointer<tl::TLModel>>);

        // Held through the request root, so the casts below depend on the object's real class. A
        // spam report belongs to an organization but to no conversation.
        const QSharedPointer<tl::core::RVLRequest> spam(QSharedPointer<TLPReportSpam>::create(5));
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(spam.data()));
        QVERIFY(!dynamic_cast<tl::TLConversationRequest*>(spam.data()));
        QCOMPARE(spam->byteSize(), 8);

        // The conversation accessor answers the claim's peer, also through
        // the request root as the request sender sees it.
        const QSharedPointer<tl::TLInputPeer> peer = inputPeerChat(6);
        const QSharedPointer<tl::core::RVLRequest> claim(
            QSharedPointer<TLPCreateAbuseClaim>::create(
                peer, 3, QSharedPointer<tl::TLModel>(obj<TL_abuseClaimTypeViolence>())));
        const auto* conversation = dynamic_cast<const tl::TLConversationRequest*>(claim.data());
        QVERIFY(conversation);
        QVERIFY(dynamic_cast<const tl::TLOrganizationRequest*>(claim.data()));
        // Compares the pointers: the accessor has to give back the very peer passed in, not an
        // equal copy.
        QCOMPARE(conversation->conversationPeer(), peer);
        // Four words of request id, type and the fieldless detail's id make 16 bytes less one
        // word, 12, and the peer's id and number add 8.
        QCOMPARE(claim->byteSize(), 20);
    }

    void faults()
    {
        TLPCreateAbuseClaim unset;
        TLstream out;
        // A default-built claim has a null peer, and write throws on it instead of leaving the
        // field out.
        QVERIFY(
            exceptionText([&] { unset.write(out); }).contains(QStringLiteral("null field peer")));
        // The peer is set here so that the detail is the null field reported; byteSize refuses it
        // just as write refuses a null peer.
        TLPCreateAbuseClaim noDetail(inputPeerChat(1), 0, QSharedPointer<tl::TLModel>());
        QVERIFY(exceptionText([&] {
                    noDetail.byteSize();
                }).contains(QStringLiteral("null field detail")));
        // The accessor itself does not throw on an unset peer; it answers null, so a caller has to
        // check.
        QVERIFY(!unset.conversationPeer());
        QCOMPARE(TL_reportSpamResponse().ticketId.value, Q_UINT64_C(0));
        TLstream in = streamOf({0x3c9ce2a2, 5});
        TLPReportSpam spam;
        // Refused even though the words are a valid spam report, the same ones the golden row
        // reads back through requestReader().
        QCOMPARE(exceptionText([&] { spam.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }
};

QTEST_GUILESS_MAIN(AbuseTest)
#include "tst_abuse.moc"
