// Server errors and the OAuth provider type: exact words and texts, the
// family factories, the error-wide factories and their failures, and the class
// tree. Every error class also goes through the generated round trip.

#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLint;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>;
using Strings = tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>;

namespace {

// Pads to eight digits with leading zeros: 0x0dbb1d75 gives "0dbb1d75", where seven digits would
// not match the exception's text.
QString hex(quint32 id)
{
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

// Builds the message of a factory that refuses an id, for example "TLError::create : [bad type id
// : 0x00000000]" for id 0. The boxed vector words its refusal differently, so its row spells the
// text out.
QString badTypeId(const char* location, quint32 id)
{
    return QString::fromLatin1(location) + QStringLiteral(" : [bad type id : 0x") + hex(id) +
           QLatin1Char(']');
}

Ints ints(std::initializer_list<int> values)
{
    Ints v;
    for (int x : values)
        v.append(TLint(x));
    return v;
}

QSharedPointer<tl::TLCompositeUserId> corvantoUser(int id)
{
    return QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(id));
}

// This is 2^64 - 1, the unsigned reading of 64 set bits; a long printed as signed would show -1.
const QString kMax64 = QStringLiteral("18446744073709551615");

// A static_cast from a virtual base to a class below it is ill-formed.
template <class Base, class Derived>
constexpr bool virtualBase = std::is_base_of_v<Base, Derived> && !requires(Base * b)
{
    // Because b depends on a template parameter, an ill-formed cast only makes the requirement
    // false and does not stop the build. The is_base_of_v test is needed as well: a cast between
    // unrelated classes is also ill-formed and would otherwise count as a virtual base.
    static_cast<Derived*>(b);
};

}  // namespace

// The encodings and failures tables carry a reader in each row, so one slot can test many
// factories: a family's own create, the error-wide one or that of the OAuth types.
class ErrorsTest : public QObject {
    Q_OBJECT

private slots:
    // Written words, texts and the words read back through the family's create.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("field-less") << make<tl::TL_errorNotFound>() << reader<tl::TLErrorNotFound>()
                                    << QList<quint32>{0xa307585b} << QString() << QString();
        QTest::newRow("flood wait")
            << make<tl::TL_errorBadRequestFloodWait20>() << reader<tl::TLErrorBadRequest>()
            << QList<quint32>{0xc8a4f8ac} << QString() << QString();
        QTest::newRow("forbidden")
            << make<tl::TL_errorForbidden>() << reader<tl::TLErrorForbidden>()
            << QList<quint32>{0xc5b18222} << QString() << QString();
        QTest::newRow("retryTimeout 30")
            << make<tl::TL_errorBadRequestTooManyAttempts>(TLint(30))
            << reader<tl::TLErrorBadRequest>() << QList<quint32>{0x7a3471be, 30}
            << QStringLiteral("\t[retryTimeout] = 30") << QStringLiteral("0000001e");
        // A negative timeout shows that the field is a signed int: all bits set on the wire, -1 in
        // the text.
        QTest::newRow("retryTimeout -1")
            << make<tl::TL_errorBadRequestTooManyAttempts>(TLint(-1))
            << reader<tl::TLErrorBadRequest>() << QList<quint32>{0x7a3471be, 0xffffffff}
            << QStringLiteral("\t[retryTimeout] = -1") << QStringLiteral("ffffffff");
        // A long goes out low word first: 2^32 + 5 becomes 5, then 1. The value text keeps that
        // order.
        QTest::newRow("fileId 2^32 + 5")
            << make<tl::TL_errorNotFoundFile>(TLlong(Q_UINT64_C(0x100000005)))
            << reader<tl::TLErrorNotFound>() << QList<quint32>{0x8e7ef99a, 5, 1}
            << QStringLiteral("\t[fileId] = 4294967301") << QStringLiteral("00000005 00000001");
        QTest::newRow("firstProcessedRandomId all bits")
            << make<tl::TL_errorAlreadyProcessedOffer>(TLlong(~Q_UINT64_C(0)))
            << reader<tl::TLErrorAlreadyProcessed>()
            << QList<quint32>{0xd4a10a9a, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[firstProcessedRandomId] = ") + kMax64
            << QStringLiteral("ffffffff ffffffff");
        QTest::newRow("chatId 7") << make<tl::TL_errorNotFoundChat>(TLint(7))
                                  << reader<tl::TLErrorNotFound>() << QList<quint32>{0x692733a0, 7}
                                  << QStringLiteral("\t[chatId] = 7") << QStringLiteral("00000007");
        // The hint is masked in both texts, even when it is left at its default, so a wrong hint
        // could only show up in the wire words.
        QTest::newRow("default hint")
            << make<tl::TL_errorBadRequestPasswordInvalid>() << reader<tl::TLErrorBadRequest>()
            << QList<quint32>{0x44af7a00, 0} << QStringLiteral("\t[hint] = <redacted>")
            << QStringLiteral("<redacted>");
        QTest::newRow("see other, network")
            << make<tl::TL_errorSeeOtherNetworkMigrate>(TLstring("abc"))
            << reader<tl::TLErrorSeeOther>() << QList<quint32>{0x3ac53f04, kAbc}
            << QStringLiteral("\t[address] = \"abc\"") << QStringLiteral("63626103");
        QTest::newRow("see other, empty address")
            << make<tl::TL_errorSeeOtherUserMigrate>() << reader<tl::TLErrorSeeOther>()
            << QList<quint32>{0x51a9f7e1, 0} << QStringLiteral("\t[address] = \"\"")
            << QStringLiteral("00000000");
        // The expected texts are built from an equal vector, so this row pins the label and the
        // nesting but not the vector's own text format.
        QTest::newRow("messages 5, 9")
            << make<tl::TL_errorForbiddenActionForMessages>(ints({5, 9}))
            << reader<tl::TLErrorForbidden>() << QList<quint32>{0x9fa5ac2d, 0x1cb5c415, 2, 5, 9}
            << QStringLiteral("\t[messages] = ") + ints({5, 9}).toString()
            << ints({5, 9}).valueString();
        QTest::newRow("no messages")
            << make<tl::TL_errorForbiddenActionForMessages>() << reader<tl::TLErrorForbidden>()
            << QList<quint32>{0x9fa5ac2d, 0x1cb5c415, 0}
            << QStringLiteral("\t[messages] = ") + Ints().toString() << Ints().valueString();
        // The nested type has no fields: nothing follows its label in the text and the value is
        // empty, so only the wire word 0xbe0f1bfe tells which provider it is.
        QTest::newRow("OAuth provider")
            << make<tl::TL_errorNotFoundOAuthProvider>(QSharedPointer<tl::auth::TLOAuthType>(
                   QSharedPointer<tl::auth::TL_oAuthTypeRavelsko>::create()))
            << reader<tl::TLErrorNotFound>() << QList<quint32>{0x0dbb1d75, 0xbe0f1bfe}
            << QStringLiteral("\t[oAuthType] = ") << QString();
        QTest::newRow("user") << make<tl::TL_errorNotFoundUser>(corvantoUser(42))
                              << reader<tl::TLErrorNotFound>()
                              << QList<quint32>{0xaa34e794, 0xc06e88fb, 0x4db8459a, 42}
                              << QStringLiteral("\t[userId] = ") + corvantoUser(42)->toString()
                              << corvantoUser(42)->valueString();
        QTest::newRow("business, field-less")
            << make<tl::business::TL_businessProfileErrorNotFound>()
            << reader<tl::business::TLBusinessProfileError>() << QList<quint32>{0xaad9132b}
            << QString() << QString();
        QTest::newRow("business, no texts")
            << make<tl::business::TL_businessProfileErrorInputDataIsWrong>()
            << reader<tl::business::TLBusinessProfileError>()
            << QList<quint32>{0x271d2668, 0x1cb5c415, 0}
            << QStringLiteral("\t[errors] = ") + Strings().toString() << Strings().valueString();
        Strings five;
        // A length byte and five letters make 6 bytes, padded to 8: 05 61 62 63, then 64 65 00 00.
        // As little-endian words these are 0x63626105 and 0x00006564.
        five.append(TLstring("abcde"));
        QTest::newRow("business, one text")
            << make<tl::business::TL_businessProfileErrorInputDataIsWrong>(five)
            << reader<tl::business::TLBusinessProfileError>()
            << QList<quint32>{0x271d2668, 0x1cb5c415, 1, 0x63626105, 0x00006564}
            << QStringLiteral("\t[errors] = ") + five.toString() << five.valueString();
        QTest::newRow("OAuth type")
            << make<tl::auth::TL_oAuthTypeAzure>() << reader<tl::auth::TLOAuthType>()
            << QList<quint32>{0xf6e28d0a} << QString() << QString();
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
        // Four bytes per word, less the four of the constructor id: the fileId row has 3 words, so
        // its fields take 8 bytes.
        checkFieldsSize(make, int(wire.size() * 4) - 4);

        // The error-wide factory reads the same words (the OAuth type is no error).
        TLstream stream = streamOf(wire);
        if (qSharedPointerDynamicCast<RVLModel>(read(stream))->isError()) {
            // The family's factory has already consumed the words, so the stream must be rewound
            // before a second factory can read them.
            stream.moveReadCursor(0);
            // The result must be the same constructor and must use up the stream, so an error in
            // this table that the error-wide factory does not know fails here.
            QCOMPARE(tl::TLError::create(stream)->typeId(), wire.first());
            QCOMPARE(stream.readCursor(), stream.size());
        }
    }

    void failures_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // None of these ids is accepted, among them the vector id, zero and the id of an OAuth
        // type. The extra word 0 after each of them stays unread, as cursor 0 shows.
        for (quint32 id : {0x1cb5c415u, 0x9fcb503bu, 0xdf55075du, 0u, 0xbe0f1bfeu}) {
            QTest::addRow("TLError::create, %08x", id)
                << QList<quint32>{id, 0} << reader<tl::TLError>()
                << badTypeId("TLError::create", id) << 0;
        }
        QTest::newRow("RVLError::create, vector id")
            << QList<quint32>{0x1cb5c415} << reader<tl::RVLError>()
            << badTypeId("RVLError::create", 0x1cb5c415) << 0;
        // With no word to look at, the failure comes from the stream's operator[] and not from
        // operator>>: the factory looks at the id by position before consuming it.
        QTest::newRow("empty stream")
            << QList<quint32>{} << reader<tl::TLError>()
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("limit reached, empty stream")
            << QList<quint32>{} << reader<tl::TLErrorLimitReached>()
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        // The id is valid for TLErrorBadRequest, as decodedFields() shows, but this family's
        // factory refuses the id of a sibling family.
        QTest::newRow("not found given bad request")
            << QList<quint32>{0x5f4e8401} << reader<tl::TLErrorNotFound>()
            << badTypeId("TLErrorNotFound::create", 0x5f4e8401) << 0;
        QTest::newRow("conflict given service unavailable")
            << QList<quint32>{0xc9c972c8} << reader<tl::TLErrorConflict>()
            << badTypeId("TLErrorConflict::create", 0xc9c972c8) << 0;
        QTest::newRow("see other given flood wait")
            << QList<quint32>{0xc8a4f8ac} << reader<tl::TLErrorSeeOther>()
            << badTypeId("TLErrorSeeOther::create", 0xc8a4f8ac) << 0;
        QTest::newRow("business given a business card")
            << QList<quint32>{0x3235d24b} << reader<tl::business::TLBusinessProfileError>()
            << badTypeId("TLBusinessProfileError::create", 0x3235d24b) << 0;
        QTest::newRow("OAuth type given an error")
            << QList<quint32>{0x0dbb1d75} << reader<tl::auth::TLOAuthType>()
            << badTypeId("TLOAuthType::create", 0x0dbb1d75) << 0;
        // The value takes two words, and the first, 7, is consumed before the second turns out to
        // be missing, hence cursor 2.
        QTest::newRow("callId cut short") << QList<quint32>{0x38b1482d, 7} << reader<tl::TLError>()
                                          << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
        QTest::newRow("retryTimeout missing")
            << QList<quint32>{0x7a3471be} << reader<tl::TLErrorBadRequest>()
            << QStringLiteral("TLstream::operator>> : [EOS]") << 1;
        // The first byte announces 5 letters, which with the length byte need 6 bytes or two
        // words, but only one word is left. The cursor stays at the start of the string, unlike
        // the callId row, where half the value was consumed.
        QTest::newRow("string cut short")
            << QList<quint32>{0x51a9f7e1, 0x64636205} << reader<tl::TLError>()
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 1;
        // The lowest byte of a word comes first, so 0xff stands where the length byte belongs and
        // is refused as such.
        QTest::newRow("string with bad first byte")
            << QList<quint32>{0x1f4c704e, 0xff} << reader<tl::TLError>()
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]") << 1;
        // The outer error id is good and consumed. The nested factory then refuses the id of
        // another error at word 1, so the message carries the nested factory's name.
        QTest::newRow("OAuth type unknown")
            << QList<quint32>{0x0dbb1d75, 0xd4a10a9a} << reader<tl::TLError>()
            << badTypeId("TLOAuthType::create", 0xd4a10a9a) << 1;
        // 0x4db8459a is the plain user id, without the composite id that has to come before it.
        QTest::newRow("composite user id foreign")
            << QList<quint32>{0x50adbae3, 0x4db8459a, 42} << reader<tl::TLError>()
            << badTypeId("TLCompositeUserId::create", 0x4db8459a) << 1;
        // The count 2 is taken for the vector id. Cursor 2 shows that the boxed reader consumes
        // the word before refusing it, whereas the factories in this table leave a refused id
        // unread.
        QTest::newRow("messages without the vector id")
            << QList<quint32>{0x9fa5ac2d, 2, 5, 9} << reader<tl::TLError>()
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x00000002)]")
            << 2;
        // 0xffffffff is read as a signed count, -1. The error id, the vector id and the count are
        // consumed, hence cursor 3.
        QTest::newRow("messages with a negative count")
            << QList<quint32>{0x9fa5ac2d, 0x1cb5c415, 0xffffffff} << reader<tl::TLError>()
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 3;
        // Three items are claimed with two words left. The refusal comes before an item is read,
        // so the cursor stays right after the count.
        QTest::newRow("messages counting past the end")
            << QList<quint32>{0x9fa5ac2d, 0x1cb5c415, 3, 5, 9} << reader<tl::TLError>()
            << QStringLiteral("TLvector::fromStream : [items count > available]") << 3;
        QTest::newRow("errors with a negative count")
            << QList<quint32>{0x271d2668, 0x1cb5c415, 0x80000000} << reader<tl::TLError>()
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 3;
    }

    // Nothing is returned; a refused id leaves the cursor on it.
    void failures()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(Reader, read);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void badTypeIdCarriesTheIds()
    {
        TLstream stream = streamOf({0x1cb5c415});
        try {
            tl::RVLError::create(stream);
            QFAIL("decoded");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(e.location(), std::string("RVLError::create"));
            QCOMPARE(e.badId(), 0x1cb5c415u);
            // validId is 0 in this refusal, while the boxed vector's message names the one id it
            // expects.
            QCOMPARE(e.validId(), 0u);
        }
    }

    // The half-read object is released when its field fails.
    void failedReadReleasesTheObject()
    {
        // The number inside the user id is missing, so the read fails at the innermost level,
        // after the ids of the error, the composite id and the user id were accepted.
        TLstream stream = streamOf({0xaa34e794, 0xc06e88fb, 0x4db8459a});
        QVERIFY_THROWS_EXCEPTION(RVException, tl::TLError::create(stream));
        // LeakSanitizer reports the object if it were kept.
    }

    void decodedFields()
    {
        TLstream seeOther = streamOf({0x3ac53f04, kAbc});
        const auto network = tl::TLErrorSeeOther::create(seeOther);
        QCOMPARE(network->asErrorSeeOtherNetworkMigrate(), network.data());
        QVERIFY(!network->asErrorSeeOtherFileMigrate());
        QVERIFY(!network->asErrorSeeOtherUserMigrate());
        QVERIFY(network->asErrorSeeOtherNetworkMigrate()->address == TLstring("abc"));

        // "bcde" takes 5 bytes with its length, so the letter e spills into a second word, 0x65,
        // whose upper three bytes are padding. The last word is the id of another error and must
        // be left unread.
        TLstream user = streamOf({0x51a9f7e1, 0x64636204, 0x65, 0x5f4e8401});
        const auto migrate = tl::TLError::create(user);
        QCOMPARE(user.readCursor(), 3);  // after the string's padding
        // The cast has to be dynamic: TLError is a virtual base, as classTree() asserts, and a
        // static cast down from it would not compile.
        const auto typed = migrate.dynamicCast<tl::TL_errorSeeOtherUserMigrate>();
        QVERIFY(typed);
        QVERIFY(typed->address == TLstring("bcde"));
        QCOMPARE(typed->asErrorSeeOtherUserMigrate(), typed.data());
        QVERIFY(!typed->asErrorSeeOtherFileMigrate());

        // Two errors stand back to back: the first read must stop at word 2 for the second to find
        // its id.
        TLstream chat = streamOf({0x692733a0, 7, 0xc8a4f8ac});
        const auto notFound = tl::TLErrorNotFound::create(chat);
        QCOMPARE(chat.readCursor(), 2);
        QVERIFY(notFound->asErrorNotFoundChat());
        QCOMPARE(notFound->asErrorNotFoundChat()->chatId.value, 7);
        // The next error follows right after.
        QCOMPARE(tl::TLError::create(chat)->typeId(), 0xc8a4f8acu);
        QCOMPARE(chat.readCursor(), 3);

        TLstream provider = streamOf({0x0dbb1d75, 0xbe0f1bfe});
        const auto notFoundProvider = tl::TLErrorNotFound::create(provider);
        const auto* oauth = notFoundProvider->asErrorNotFoundOAuthProvider();
        QVERIFY(oauth && oauth->oAuthType);
        QVERIFY(oauth->oAuthType->asOAuthTypeRavelsko());
        QVERIFY(!oauth->oAuthType->asOAuthTypeGoogle());

        TLstream business = streamOf({0x271d2668, 0x1cb5c415, 0});
        const auto wrong = tl::business::TLBusinessProfileError::create(business);
        QCOMPARE(wrong->asBusinessProfileErrorInputDataIsWrong(), wrong.data());
        QVERIFY(!wrong->asBusinessProfileErrorForbiddenNotUpgraded());
        QVERIFY(!wrong->asBusinessProfileErrorNotFound());

        // Both families of the bad-request id: only its own reads it.
        TLstream badRequest = streamOf({0x5f4e8401});
        QVERIFY(tl::TLErrorBadRequest::create(badRequest)->asErrorBadRequest());
    }

    void oAuthTypes_data()
    {
        QTest::addColumn<quint32>("id");
        // slot is the index of the type in the list "own" of oAuthTypes(), so the two orders must
        // be kept the same.
        QTest::addColumn<int>("slot");
        QTest::newRow("Google") << 0xd667f6a9u << 0;
        QTest::newRow("Facebook") << 0xb4c40925u << 1;
        QTest::newRow("Azure") << 0xf6e28d0au << 2;
        QTest::newRow("Ravelsko") << 0xbe0f1bfeu << 3;
    }

    void oAuthTypes()
    {
        QFETCH(quint32, id);
        QFETCH(int, slot);
        TLstream stream = streamOf({id});
        const auto type = tl::auth::TLOAuthType::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        QCOMPARE(type->typeId(), id);
        const QList<bool> own = {
            type->asOAuthTypeGoogle() != nullptr, type->asOAuthTypeFacebook() != nullptr,
            type->asOAuthTypeAzure() != nullptr, type->asOAuthTypeRavelsko() != nullptr};
        // Exactly one accessor may answer: the one at slot gives a pointer and the other three
        // give null.
        for (int i = 0; i < own.size(); ++i)
            QCOMPARE(own[i], i == slot);
    }

    void classTree()
    {
        // These assertions are checked at compile time, so a changed class tree stops the build
        // before a test can run.
        static_assert(virtualBase<tl::core::RVLModel, tl::RVLError>);
        static_assert(virtualBase<tl::RVLError, tl::TLError>);
        static_assert(virtualBase<tl::TLError, tl::TLErrorNotFound>);
        static_assert(virtualBase<tl::TLError, tl::TLErrorSeeOther>);
        static_assert(virtualBase<tl::TLError, tl::business::TLBusinessProfileError>);
        static_assert(!virtualBase<tl::TLErrorNotFound, tl::TL_errorNotFoundUser>);
        static_assert(std::is_base_of_v<tl::TLErrorNotFound, tl::TL_errorNotFoundUser>);
        // The family cannot be told from the name: this error belongs to the internal server
        // errors, and TL_errorGraphqlResponse below to the not-found ones.
        static_assert(
            std::is_base_of_v<tl::TLErrorInternalServerError, tl::TL_errorBadConfigurationError>);
        static_assert(std::is_base_of_v<tl::TLErrorNotFound, tl::TL_errorGraphqlResponse>);
        static_assert(!std::is_base_of_v<tl::TLModel, tl::TL_errorForbidden>);
        static_assert(!std::is_base_of_v<tl::TLObject, tl::TL_errorForbidden>);
        static_assert(!std::is_base_of_v<tl::TLModel, tl::business::TLBusinessProfileError>);
        static_assert(virtualBase<tl::TLModel, tl::auth::TLOAuthType>);
        static_assert(!std::is_base_of_v<tl::TLError, tl::auth::TLOAuthType>);
        // The see-other address stays a field of each constructor.
        static_assert(
            std::is_same_v<decltype(tl::TL_errorSeeOtherFileMigrate::address), tl::core::TLstring>);

        const auto error = QSharedPointer<tl::TL_errorForbidden>::create();
        QVERIFY(error->isError());
        // isModel() is true although the class does not derive from TLModel, as asserted above, so
        // it says nothing about whether a cast to TLModel succeeds.
        QVERIFY(error->isModel());
        QVERIFY(!error->isRequest());
        QVERIFY(!error->isAuthorizationResponse());
        const auto type = QSharedPointer<tl::auth::TL_oAuthTypeGoogle>::create();
        QVERIFY(!type->isError());
    }
};

QTEST_GUILESS_MAIN(ErrorsTest)
#include "tst_errors.moc"
