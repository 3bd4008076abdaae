// Personal invitation tokens and joining a meeting's call by token: exact
// words and texts, the token list in order, the refusals, the requests'
// words, bases and masked tokens.

#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/inputusers.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace mt = tl::calls::scheduled::meeting;
namespace conf = tl::calls::conference;

using Tokens = tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLPersonalizedInvitationToken>>;

// The ids of the two token constructors and of the list response. An object's id is its first
// word, and a reader picks the constructor by it.
constexpr quint32 kNamed = 0x4203a24b;
constexpr quint32 kForUser = 0xf7910c7f;
constexpr quint32 kList = 0x2be94a7c;
constexpr quint32 kUnknownName = 0x3f3f3f03;

// Both token helpers return the abstract type, so their results can stand side by side in one
// Tokens list.
QSharedPointer<mt::TLPersonalizedInvitationToken> named(const char* token, const char* name)
{
    return QSharedPointer<mt::TL_personalizedInvitationToken>::create(TLstring(token),
                                                                      TLstring(name));
}

QSharedPointer<mt::TLPersonalizedInvitationToken> forUser(const char* token, int userId)
{
    return QSharedPointer<mt::TL_personalizedInvitationTokenForUser>::create(TLstring(token),
                                                                             userId);
}

// The values here must stay in step with kJoin and with joinValue in golden_data, which spell out
// the same object as words and as text.
QSharedPointer<conf::TLInputJoinConferenceCallParameters> join()
{
    return QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus>::create(
        TLlong(5), TLBool(false), TLBool(true), TLBool(true),
        QSharedPointer<conf::TL_inputOffer>::create(TLstring("ab")), TLBool(false), 50, 100);
}

// Eleven words: the object's id, call id 5 as low word then high word, three Bools, the offer's id
// with its string "ab", one more Bool, and the integers 50 and 100.
const QList<quint32> kJoin = {0xd19de28f, 5,   0,      kFalse, kTrue, kTrue,
                              0xa5cab432, kAb, kFalse, 50,     100};

// Returned as the root model type, because the requests that take it declare their input as any
// model. On the wire it is four words: its own id, 8, then the 64-bit 2 as 2 and 0.
QSharedPointer<tl::TLModel> someInput()
{
    return QSharedPointer<tl::TL_inputUser>::create(8, TLlong(2));
}

}  // namespace

// The golden and refusal tables drive the slots of the same name row by row, while tokenList,
// kinds and secrets run once each. The constants and builders above are shared between them, so
// changing one shifts the expected words in several tests.
class InvitationTokensTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // The names and types of these columns must match the QFETCH lines in golden(), and every
        // row must supply its values in this order.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader token = reader<mt::TLPersonalizedInvitationToken>();
        const Reader list = reader<mt::TLGetPersonalizedInvitationTokensResponse>();
        // An empty string still takes a whole word, a zero length byte with three bytes of
        // padding. Id, token and user id make three words, or 12 bytes.
        QTest::newRow("for user 7, empty token, 12 bytes")
            << from<mt::TLPersonalizedInvitationToken>([] { return forUser("", 7); }) << token
            << QList<quint32>{kForUser, 0, 7}
            << QStringLiteral("\t[token] = <redacted>\n\t[userId] = 7")
            << QStringLiteral("<redacted> 00000007");
        QTest::newRow("named, two empty strings, 12 bytes")
            << from<mt::TLPersonalizedInvitationToken>([] { return named("", ""); }) << token
            << QList<quint32>{kNamed, 0, 0}
            << QStringLiteral("\t[token] = <redacted>\n\t[name] = \"\"")
            << QStringLiteral("<redacted> 00000000");
        // A string's length byte and letters are padded to a whole word. "abc" fills one exactly,
        // 3 plus three letters, while "ab" needs a zero byte at the top: 00626102 is length 2,
        // then 61 and 62.
        QTest::newRow("named ab, token abc")
            << from<mt::TLPersonalizedInvitationToken>([] { return named("abc", "ab"); }) << token
            << QList<quint32>{kNamed, kAbc, kAb}
            << QStringLiteral("\t[token] = <redacted>\n\t[name] = \"ab\"")
            << QStringLiteral("<redacted> 00626102");
        // The user id is a signed 32-bit number: the text prints -1, while the wire and the value
        // string hold all bits set.
        QTest::newRow("for user -1")
            << from<mt::TLPersonalizedInvitationToken>([] { return forUser("ab", -1); }) << token
            << QList<quint32>{kForUser, kAb, 0xffffffff}
            << QStringLiteral("\t[token] = <redacted>\n\t[userId] = -1")
            << QStringLiteral("<redacted> ffffffff");
        // The vector is boxed, so its own id and a count follow the list's id even when there are
        // no items. The value string leaves out the list's id but keeps the vector's.
        QTest::newRow("no tokens")
            << make<mt::TL_getPersonalizedInvitationTokensResponse>() << list
            << QList<quint32>{kList, kVector, 0} << QStringLiteral("\t[tokens] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        // The two items have different constructors, so each carries its own id on the wire. The
        // value string drops those ids, leaving one masked token and one field per item. In the
        // text only the first line of an item gets the extra indent.
        QTest::newRow("a token for a user, then a named one")
            << from<mt::TL_getPersonalizedInvitationTokensResponse>([] {
                   return QSharedPointer<mt::TL_getPersonalizedInvitationTokensResponse>::create(
                       Tokens{forUser("", 7), named("abc", "")});
               })
            << list << QList<quint32>{kList, kVector, 2, kForUser, 0, 7, kNamed, kAbc, 0}
            << QStringLiteral(
                   "\t[tokens] = \n\t{typeid = 0x1cb5c415}\n\titems count = 2\n\t{\n"
                   "\t[token] = <redacted>\n\t[userId] = 7 , \n"
                   "\t\t[token] = <redacted>\n\t[name] = \"\"\n\t}")
            << QStringLiteral("1cb5c415 00000002 <redacted> 00000007 <redacted> 00000000");

        // Requests print their value string in both forms.
        const Reader request = requestReader();
        // The fields of join() without the ids of the parameters and of the nested offer, which is
        // why it has nine words where kJoin has eleven. The last two are 50 and 100 in hex.
        const QString joinValue = QStringLiteral(
            "00000005 00000000 bc799737 997275b5 997275b5 00626102 bc799737 00000032 00000064");
        // Only the token is masked; the name is printed as its raw word. Unlike the objects above,
        // a request begins its printed form with its own id.
        QTest::newRow("join the meeting's call, no open context")
            << make<mt::TLPJoinMeetingCallByToken>(TLstring("abc"), TLstring("???"), join())
            << request << QList<quint32>{0x869f64db, kAbc, kUnknownName} + kJoin
            << QStringLiteral("869f64db <redacted> 3f3f3f03 ") + joinValue
            << QStringLiteral("869f64db <redacted> 3f3f3f03 ") + joinValue;
        // The input's id 0x78e80271 is on the wire but not in the text, where only its fields 8, 2
        // and 0 appear.
        QTest::newRow("join by a personal token, any object as input")
            << make<mt::TLPJoinMeetingCallByPersonalizedToken>(TLstring("abc"), someInput())
            << request << QList<quint32>{0x2c5393fd, kAbc, 0x78e80271, 8, 2, 0}
            << QStringLiteral("2c5393fd <redacted> 00000008 00000002 00000000") << QString();
        QTest::newRow("generate, text ab")
            << make<mt::TLPGeneratePersonalizedInvitationToken>(TLlong(1), TLstring("ab"))
            << request << QList<quint32>{0xa7c0152e, 1, 0, kAb}
            << QStringLiteral("a7c0152e 00000001 00000000 00626102") << QString();
        // Seven words make the 28 bytes: the request id, two words for the 64-bit 1, and the four
        // words of the input with its id.
        QTest::newRow("generate for a user, 28 bytes")
            << make<mt::TLPGeneratePersonalizedInvitationTokenForUser>(TLlong(1), someInput())
            << request << QList<quint32>{0x56938a86, 1, 0, 0x78e80271, 8, 2, 0} << QString()
            << QString();
        QTest::newRow("revoke, text ab")
            << make<mt::TLPRevokePersonalizedInvitationToken>(TLlong(1), TLstring("ab")) << request
            << QList<quint32>{0x6c36d120, 1, 0, kAb} << QString() << QString();
        QTest::newRow("list for id 1, 12 bytes")
            << make<mt::TLPGetPersonalizedInvitationTokens>(TLlong(1)) << request
            << QList<quint32>{0x68dee1dc, 1, 0} << QStringLiteral("68dee1dc 00000001 00000000")
            << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // The object is built once here only to ask whether it is a request. For a request the
        // text column serves as the expected value string too, so the value column of those rows
        // is not used and may stay empty.
        const bool isRequest = make()->isRequest();
        checkGolden(make, read, wire, text, isRequest ? text : value);
    }

    // The list keeps its order and each item its own constructor; the
    // shared token is reached through the abstract type.
    void tokenList()
    {
        // Nine words: the list's id, the vector's id and the count 2, then token "ab" for user 7,
        // then token "abc" named "ab".
        TLstream stream = streamOf({kList, kVector, 2, kForUser, kAb, 7, kNamed, kAbc, kAb});
        const auto read = mt::TLGetPersonalizedInvitationTokensResponse::create(stream);
        // The cursor at the end shows that the two items took exactly the words they needed, with
        // nothing left over.
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(read->tokens.size(), 2);
        const auto first = read->tokens[0];
        const auto second = read->tokens[1];
        // An accessor for the other constructor gives null. These checks come before the fields
        // are read through the accessors, because a failed QVERIFY leaves the function and so
        // keeps a null pointer from being followed.
        QVERIFY(first->asPersonalizedInvitationTokenForUser());
        QVERIFY(!first->asPersonalizedInvitationToken());
        QVERIFY(second->asPersonalizedInvitationToken());
        QVERIFY(!second->asPersonalizedInvitationTokenForUser());
        QCOMPARE(first->asPersonalizedInvitationTokenForUser()->userId, 7);
        QCOMPARE(first->token.cdata(TLstring::kTypeId)->value, std::string("ab"));
        QCOMPARE(second->token.cdata(TLstring::kTypeId)->value, std::string("abc"));
        QCOMPARE(second->asPersonalizedInvitationToken()->name.cdata(TLstring::kTypeId)->value,
                 std::string("ab"));
        QVERIFY(read->asGetPersonalizedInvitationTokensResponse());
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        // The position, counted in words, at which the reader must stand once the read has failed.
        // It tells a refusal that leaves the bad word in place from one that has already consumed
        // it.
        QTest::addColumn<int>("cursor");

        const Reader token = reader<mt::TLPersonalizedInvitationToken>();
        const Reader list = reader<mt::TLGetPersonalizedInvitationTokensResponse>();
        // A factory refuses an unknown id without consuming it, so the cursor stays at 0.
        QTest::newRow("token on the list's id")
            << token << QList<quint32>{kList, kVector, 0}
            << QStringLiteral("TLPersonalizedInvitationToken::create : [bad type id : 0x2be94a7c]")
            << 0;
        QTest::newRow("list on a token's id")
            << list << QList<quint32>{kNamed, 0, 0}
            << QStringLiteral(
                   "TLGetPersonalizedInvitationTokensResponse::create : [bad type id : 0x4203a24b]")
            << 0;
        // The boxed vector consumes the id before judging it: the list's id and the wrong vector
        // id are both gone, which gives 2. Compare the factories, which leave a bad id unread.
        QTest::newRow("tokens in a map")
            << list << QList<quint32>{kList, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x2dc6d526)]")
            << 2;
        // The count is read as signed, so all bits set means -1. The words after it would form a
        // valid token, yet the read ends at 3, just past the count.
        QTest::newRow("token count -1")
            << list << QList<quint32>{kList, kVector, 0xffffffff, kNamed, 0, 0}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        // The first token is read, the second refused: the list fails whole.
        QTest::newRow("second token is a scheduled meeting")
            << list << QList<quint32>{kList, kVector, 2, kForUser, 0, 7, 0x0be311f1, 0}
            << QStringLiteral("TLPersonalizedInvitationToken::create : [bad type id : 0x0be311f1]")
            << 6;
        // Both words present are read, and the missing user id then fails at the end of the
        // stream, with the cursor at 2.
        QTest::newRow("token cut before the user id")
            << token << QList<quint32>{kForUser, 0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 2;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // Joining by token goes under a temporary authorisation; the token
    // requests are organisation requests; no answer is fixed.
    void kinds()
    {
        // These are compile-time checks placed inside a test slot; only the stream check at the
        // end of the slot does anything at run time.
        static_assert(
            std::is_base_of_v<tl::TLTempAuthOrganizationRequest, mt::TLPJoinMeetingCallByToken>);
        static_assert(std::is_base_of_v<tl::TLTempAuthOrganizationRequest,
                                        mt::TLPJoinMeetingCallByPersonalizedToken>);
        // The negative checks keep the join request from being moved under either of the other two
        // organisation bases.
        static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPJoinMeetingCallByToken>);
        static_assert(
            !std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, mt::TLPJoinMeetingCallByToken>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest,
                                        mt::TLPGeneratePersonalizedInvitationToken>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest,
                                        mt::TLPGeneratePersonalizedInvitationTokenForUser>);
        static_assert(
            std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPRevokePersonalizedInvitationToken>);
        static_assert(
            std::is_base_of_v<tl::TLOrganizationRequest, mt::TLPGetPersonalizedInvitationTokens>);
        static_assert(std::is_same_v<mt::TLPJoinMeetingCallByToken::Answer, void>);
        static_assert(std::is_same_v<mt::TLPGetPersonalizedInvitationTokens::Answer, void>);
        // An input of any model kind, held and written whole.
        static_assert(std::is_same_v<decltype(mt::TLPJoinMeetingCallByPersonalizedToken::input),
                                     QSharedPointer<tl::TLModel>>);
        // The declared type matters, since golden_data passes someInput() here as a plain model
        // pointer. A narrower field type would no longer take it.
        static_assert(
            std::is_same_v<decltype(mt::TLPGeneratePersonalizedInvitationTokenForUser::input),
                           QSharedPointer<tl::TLModel>>);

        // This request type can be built and written but not read back with fromStream. The stream
        // holds the request's own id, so the refusal is not about a wrong id.
        mt::TLPJoinMeetingCallByToken request(TLstring(), TLstring("???"), join());
        TLstream stream = streamOf({0x869f64db});
        QCOMPARE(exceptionText([&] { request.fromStream(stream); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }

    // Tokens travel whole and never print, in the objects and the requests.
    void secrets()
    {
        // Each case uses its own token text, and the field name is given only where the token is a
        // direct field of the object. The list holds its token one level down, and requests print
        // no field labels, so both pass an empty name.
        checkSecret(named("pit-Q1w2E3", "Ann"), "pit-Q1w2E3", QStringLiteral("token"));
        checkSecret(forUser("pit-R4t5Y6", 7), "pit-R4t5Y6", QStringLiteral("token"));
        checkSecret(QSharedPointer<mt::TL_getPersonalizedInvitationTokensResponse>::create(
                        Tokens{named("pit-U7i8O9", "")}),
                    "pit-U7i8O9", QString());
        checkSecret(QSharedPointer<mt::TLPJoinMeetingCallByToken>::create(TLstring("inv-P0o9I8"),
                                                                          TLstring("Ann"), join()),
                    "inv-P0o9I8", QString());
        checkSecret(QSharedPointer<mt::TLPJoinMeetingCallByPersonalizedToken>::create(
                        TLstring("pit-L1k2J3"), someInput()),
                    "pit-L1k2J3", QString());
    }
};

// Runs without a GUI application. The moc include that follows supplies the meta-object code for
// the class defined in this source file.
QTEST_GUILESS_MAIN(InvitationTokensTest)
#include "tst_invitationtokens.moc"
