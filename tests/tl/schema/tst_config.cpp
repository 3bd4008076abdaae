// The configuration area: network configuration, endpoints, the server's
// configuration with its per-area objects, the two configuration requests,
// contacts, disabled features and OAuth client configurations: exact words,
// sizes and texts, the factories and the failures of decoding.

#include "tests/support/serverconfig.h"
#include "tl/core/requests.h"
#include "tl/schema/auth/oauthclientconfig.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/config/config.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/contacts.h"

#include <QTest>

#include <tuple>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Endpoints = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::config::TLDcEndpoint>>;
using DcConfigurations =
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::config::TLDcConfiguration>>;
using Longs = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>>;

// Lets the shared pointer be a column type in requests_data and be fetched again in requests. The
// macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(QSharedPointer<tl::TLRequest>)

namespace {

// Used inside a network configuration below. It gives three words, 0x5039aa4f, kAb and 443, the
// same as the row for the plain endpoint alone.
QSharedPointer<tl::config::TLDcEndpoint> plainAb()
{
    return QSharedPointer<tl::config::TL_dcEndpointPlain>::create(TLstring("ab"), 443);
}

// Lines "\t[name] = value" of consecutive int32 fields.
QString intLines(const QStringList& names, int first)
{
    // For the names a and b and first = 1 this gives "\t[a] = 1\n\t[b] = 2". The newline only
    // joins the lines, so there is none at the end, just as in the printed objects.
    QStringList lines;
    for (int i = 0; i < names.size(); ++i)
        lines.append(QStringLiteral("\t[%1] = %2").arg(names[i]).arg(first + i));
    return lines.join(QLatin1Char('\n'));
}

// Value strings show a 32-bit field as eight lower-case hex digits with leading zeros. hexWords(9,
// 2) gives "00000009 0000000a".
QString hexWords(int first, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QStringLiteral("%1").arg(first + i, 8, 16, QLatin1Char('0')));
    return parts.join(QLatin1Char(' '));
}

// Gives the id and then count consecutive numbers. The count only sets how many numbers follow and
// is not written itself: (0x5515726d, 1, 10) gives eleven words, the id and 1 to 10.
QList<quint32> withIdAndCount(quint32 id, int first, int count)
{
    QList<quint32> out{id};
    for (int i = 0; i < count; ++i)
        out.append(quint32(first + i));
    return out;
}

// The names in the order the fields are printed and written. Entry i is expected to hold i + 1 in
// the userConfig row, so the list has to stay as long as the constructor's arguments.
const QStringList kUserFields = {
    QStringLiteral("maxCountryLength"),      QStringLiteral("minFirstNameLength"),
    QStringLiteral("maxFirstNameLength"),    QStringLiteral("minLastNameLength"),
    QStringLiteral("maxLastNameLength"),     QStringLiteral("maxAboutLength"),
    QStringLiteral("maxEmailLength"),        QStringLiteral("maxTitleLength"),
    QStringLiteral("maxOrganizationLength"), QStringLiteral("onlineExpireTimeout")};
// Here the maximum title length comes before the minimum, the other way round from the name
// lengths above. With ascending values the row expects 1 for maxTitleLength and 2 for
// minTitleLength, so sorting this list would break it.
const QStringList kConversationFields = {QStringLiteral("maxTitleLength"),
                                         QStringLiteral("minTitleLength"),
                                         QStringLiteral("maxAboutLength"),
                                         QStringLiteral("minAboutLength"),
                                         QStringLiteral("typingExpireTimeout"),
                                         QStringLiteral("maxMessageLength"),
                                         QStringLiteral("editMessageTimeout"),
                                         QStringLiteral("chatSizeMax"),
                                         QStringLiteral("channelSizeMax"),
                                         QStringLiteral("maxTextFilePreviewLength"),
                                         QStringLiteral("maxImageGallerySize"),
                                         QStringLiteral("maxUserReactionsPerMessage"),
                                         QStringLiteral("maxUniqueReactionsPerMessage")};

// Ten different values, so two fields exchanged in the constructor, the writer or the printed text
// cannot cancel out unseen.
Maker userConfig()
{
    return make<tl::config::TL_userConfig>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
}

Maker conversationConfig()
{
    return make<tl::config::TL_conversationConfig>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
}

// The list comes in by value, so the caller's fixture stays as it was. One word is exchanged and
// the length is kept, which keeps the positions computed from the fixture valid. The index has to
// lie inside the list.
QList<quint32> replaced(QList<quint32> list, int at, quint32 word)
{
    list[at] = word;
    return list;
}

// Index of the first occurrence of `word` in the fixture at or after `from`.
int fixtureIndex(quint32 word, int from = 0)
{
    // Gives -1 when the word does not occur, which must not be passed on to replaced. The first
    // match wins whatever the word means there, so a caller can set from to skip words that come
    // before the object it looks for.
    return int(testsupport::serverconfig::words().indexOf(word, from));
}

}  // namespace

// Covers both directions: known objects to words and text, and words to objects. Failed reads are
// checked for their message and for the place where the stream stops.
class ConfigTypesTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        // Here the two printed forms differ, so each has its own column: text has the field names
        // and readable values, value has the bare hex words.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        namespace tc = tl::config;
        const Reader network = reader<tc::TLNetworkConfiguration>();
        const Reader endpoint = reader<tc::TLDcEndpoint>();
        // The value string leaves out the object's own id but keeps the vector's, so three words
        // on the wire print as two.
        QTest::newRow("networkConfiguration empty")
            << make<tc::TL_networkConfiguration>() << network
            << QList<quint32>{0xd4751865, kVector, 0}
            << QStringLiteral("\t[dcConfigurations] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        // Built from the inside out: the endpoint goes into a list, the list into data centre 1,
        // and that into the outer list.
        Endpoints one;
        one.append(plainAb());
        DcConfigurations dcs;
        dcs.append(QSharedPointer<tc::TL_dcConfiguration>::create(1, one));
        // Each level brings its id: the configuration, a vector of 1, data centre 1, a vector of
        // 1, then the endpoint with its host and port. In the value string only the vector ids are
        // left of these, and 443 prints as 1bb. Nested objects print with a single tab at each
        // depth.
        QTest::newRow("networkConfiguration one endpoint")
            << make<tc::TL_networkConfiguration>(dcs) << network
            << QList<quint32>{0xd4751865, kVector, 1,          0xf7f6f9eb, 1,
                              kVector,    1,       0x5039aa4f, kAb,        443}
            << QStringLiteral("\t[dcConfigurations] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[dcId] = 1\n\t[endpoints] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[host] = \"ab\"\n\t[port] = 443\n\t}\n\t}")
            << QStringLiteral("1cb5c415 00000001 00000001 1cb5c415 00000001 00626102 000001bb");
        // A data centre without endpoints is still four words, since the empty vector writes its
        // id and a zero count.
        QTest::newRow("dcConfiguration without endpoints")
            << make<tc::TL_dcConfiguration>(7, Endpoints()) << reader<tc::TLDcConfiguration>()
            << QList<quint32>{0xf7f6f9eb, 7, kVector, 0}
            << QStringLiteral("\t[dcId] = 7\n\t[endpoints] = ") + kEmptyVector
            << QStringLiteral("00000007 1cb5c415 00000000");
        // The three endpoint kinds share the same two fields, so the id is the one word that tells
        // them apart. Neither printed form shows it.
        QTest::newRow("dcEndpointPlain ab:443")
            << make<tc::TL_dcEndpointPlain>(TLstring("ab"), 443) << endpoint
            << QList<quint32>{0x5039aa4f, kAb, 443}
            << QStringLiteral("\t[host] = \"ab\"\n\t[port] = 443")
            << QStringLiteral("00626102 000001bb");
        QTest::newRow("dcEndpointTLS abc:8443")
            << make<tc::TL_dcEndpointTLS>(TLstring("abc"), 8443) << endpoint
            << QList<quint32>{0xc7117a34, kAbc, 8443}
            << QStringLiteral("\t[host] = \"abc\"\n\t[port] = 8443")
            << QStringLiteral("63626103 000020fb");
        // A default endpoint writes its empty host as one zero word and keeps the word for port 0,
        // so its length is that of the short hosts above.
        QTest::newRow("dcEndpointWS default")
            << make<tc::TL_dcEndpointWS>() << endpoint << QList<quint32>{0x9b5973ff, 0, 0}
            << QStringLiteral("\t[host] = \"\"\n\t[port] = 0")
            << QStringLiteral("00000000 00000000");
        // Negative numbers travel in two's complement, so -3 is the word 0xfffffffd. The text
        // prints it signed and the value string as the raw word. The country "de" is packed as 2,
        // 0x64, 0x65 and a zero byte.
        QTest::newRow("nearestDc")
            << make<tc::TL_nearestDc>(TLstring("de"), 2, -3) << reader<tc::TLNearestDc>()
            << QList<quint32>{0xecf0313a, 0x00656402, 2, 0xfffffffd}
            << QStringLiteral("\t[country] = \"de\"\n\t[thisDc] = 2\n\t[nearestDc] = -3")
            << QStringLiteral("00656402 00000002 fffffffd");

        // The nested configuration brings its own leading tab, which is why a tab follows
        // "[networkConfiguration] = " directly. 0xFD800 is printed as 1038336. The flag shows as a
        // word in the text and as the Bool's id in the value string.
        QTest::newRow("protocolConfig testMode false")
            << make<tc::TL_protocolConfig>(
                   TLBool(false), 2, 0,
                   QSharedPointer<tc::TLNetworkConfiguration>(
                       QSharedPointer<tc::TL_networkConfiguration>::create()),
                   0xFD800)
            << reader<tc::TLProtocolConfig>()
            << QList<quint32>{0xa49f5ebd, kFalse, 2, 0, 0xd4751865, kVector, 0, 0xFD800}
            << QStringLiteral(
                   "\t[testMode] = false\n\t[thisDc] = 2\n\t[sessionExpireTimeout] = 0\n"
                   "\t[networkConfiguration] = \t[dcConfigurations] = ") +
                   kEmptyVector + QStringLiteral("\n\t[maxPacketLength] = 1038336")
            << QStringLiteral("bc799737 00000002 00000000 1cb5c415 00000000 000fd800");
        QTest::newRow("callConfig")
            << make<tc::TL_callConfig>(30, 45) << reader<tc::TLCallConfig>()
            << QList<quint32>{0xb9415a82, 30, 45}
            << QStringLiteral("\t[callTimeout] = 30\n\t[acceptTimeout] = 45")
            << QStringLiteral("0000001e 0000002d");
        // The service is chosen by its constructor and has no fields. Both printed forms therefore
        // stop right after the separator, the value string with a trailing space.
        QTest::newRow("conferenceCallsConfig Janus")
            << make<tc::TL_conferenceCallsConfig>(
                   40, 7200, 12,
                   QSharedPointer<tl::calls::conference::TLConferenceCallService>(
                       QSharedPointer<
                           tl::calls::conference::TL_conferenceCallServiceJanus>::create()))
            << reader<tc::TLConferenceCallsConfig>()
            << QList<quint32>{0xbcbe4de1, 40, 7200, 12, 0xfe776461}
            << QStringLiteral(
                   "\t[timeout] = 40\n\t[maxDuration] = 7200\n\t[maxVideoPublishers] = 12\n"
                   "\t[service] = ")
            << QStringLiteral("00000028 00001c20 0000000c ");
        // The other service leaves the same gap in the text, so only the last word on the wire
        // tells the two apart: 0x9874d057 here, 0xfe776461 above.
        QTest::newRow("conferenceCallsConfig ZoomVideo")
            << make<tc::TL_conferenceCallsConfig>(
                   0, 0, 0,
                   QSharedPointer<tl::calls::conference::TLConferenceCallService>(
                       QSharedPointer<
                           tl::calls::conference::TL_conferenceCallServiceZoomVideo>::create()))
            << reader<tc::TLConferenceCallsConfig>()
            << QList<quint32>{0xbcbe4de1, 0, 0, 0, 0x9874d057}
            << QStringLiteral(
                   "\t[timeout] = 0\n\t[maxDuration] = 0\n\t[maxVideoPublishers] = 0\n"
                   "\t[service] = ")
            << QStringLiteral("00000000 00000000 00000000 ");

        QTest::newRow("authConfig")
            << make<tc::TL_authConfig>(6) << reader<tc::TLAuthConfig>()
            << QList<quint32>{0x362e0614, 6} << QStringLiteral("\t[minPasswordLength] = 6")
            << QStringLiteral("00000006");
        QTest::newRow("authCodeConfig")
            << make<tc::TL_authCodeConfig>(5) << reader<tc::TLAuthCodeConfig>()
            << QList<quint32>{0xf3368950, 5} << QStringLiteral("\t[codeLength] = 5")
            << QStringLiteral("00000005");
        // One id and ten numbers make 44 bytes, of which checkFieldsSize expects 40.
        QTest::newRow("userConfig 1..10")
            << userConfig() << reader<tc::TLUserConfig>() << withIdAndCount(0x5515726d, 1, 10)
            << intLines(kUserFields, 1) << hexWords(1, 10);
        QTest::newRow("contactConfig")
            << make<tc::TL_contactConfig>(64) << reader<tc::TLContactConfig>()
            << QList<quint32>{0xbea8a13e, 64} << QStringLiteral("\t[maxGroupNameLength] = 64")
            << QStringLiteral("00000040");
        QTest::newRow("aliasConfig")
            << make<tc::TL_aliasConfig>(5, 32) << reader<tc::TLAliasConfig>()
            << QList<quint32>{0xeea8046b, 5, 32}
            << QStringLiteral("\t[minAliasLength] = 5\n\t[maxAliasLength] = 32")
            << QStringLiteral("00000005 00000020");
        // A negative default id has to survive both ways: -5 is 0xfffffffb on the wire and is
        // printed signed in the text.
        QTest::newRow("organizationConfig negative default id")
            << make<tc::TL_organizationConfig>(1, 200, -5) << reader<tc::TLOrganizationConfig>()
            << QList<quint32>{0x9e4e9f77, 1, 200, 0xfffffffb}
            << QStringLiteral(
                   "\t[minNameLength] = 1\n\t[maxNameLength] = 200\n"
                   "\t[defaultOrganizationId] = -5")
            << QStringLiteral("00000001 000000c8 fffffffb");
        QTest::newRow("botConfig")
            << make<tc::TL_botConfig>(30) << reader<tc::TLBotConfig>()
            << QList<quint32>{0x4cdd8773, 30} << QStringLiteral("\t[feedbackResultTimeout] = 30")
            << QStringLiteral("0000001e");
        // Fourteen words in all. The last limit, 13, prints as 0000000d in the value string.
        QTest::newRow("conversationConfig 1..13")
            << conversationConfig() << reader<tc::TLConversationConfig>()
            << withIdAndCount(0xde4b7d7b, 1, 13) << intLines(kConversationFields, 1)
            << hexWords(1, 13);
        QTest::newRow("gifConfig")
            << make<tc::TL_gifConfig>(50) << reader<tc::TLGifConfig>()
            << QList<quint32>{0x497e2ef6, 50} << QStringLiteral("\t[maxLimit] = 50")
            << QStringLiteral("00000032");

        // The three fields that stay empty in both of the next rows. It begins with a newline
        // because it is appended to the phone line.
        const QString emptyContactLines =
            QStringLiteral("\n\t[email] = \"\"\n\t[firstName] = \"\"\n\t[lastName] = \"\"");
        // The client id takes two words even when it is zero, and each of the four empty strings
        // one, so six zero words follow the id.
        QTest::newRow("inputContact default")
            << make<tl::TL_inputContact>() << reader<tl::TLInputContact>()
            << QList<quint32>{0xed8727fb, 0, 0, 0, 0, 0, 0}
            << QStringLiteral("\t[clientId] = 0\n\t[phone] = \"\"") + emptyContactLines
            << QStringLiteral("00000000 00000000 00000000 00000000 00000000 00000000");
        // 0x100000002 is 4294967298 in the text and the words 2 and 1 on the wire. A client id
        // read with its halves exchanged would print another number.
        QTest::newRow("inputContact clientId low word first")
            << make<tl::TL_inputContact>(Q_UINT64_C(0x0000000100000002), TLstring("abc"),
                                         TLstring(""), TLstring(""), TLstring(""))
            << reader<tl::TLInputContact>() << QList<quint32>{0xed8727fb, 2, 1, kAbc, 0, 0, 0}
            << QStringLiteral("\t[clientId] = 4294967298\n\t[phone] = \"abc\"") + emptyContactLines
            << QStringLiteral("00000002 00000001 63626103 00000000 00000000 00000000");
        // The two flags are given different values, so an exchange of mutual and publicContact
        // would show. The flags are swapped again in the row below.
        QTest::newRow("contact without groups")
            << make<tl::TL_contact>(5, TLBool(true), TLBool(false), Longs())
            << reader<tl::TLContact>() << QList<quint32>{0x2cf013fa, 5, kTrue, kFalse, kVector, 0}
            << QStringLiteral(
                   "\t[userId] = 5\n\t[mutual] = true\n\t[publicContact] = false\n"
                   "\t[groupsIds] = ") +
                   kEmptyVector
            << QStringLiteral("00000005 997275b5 bc799737 1cb5c415 00000000");
        // The second group id uses both halves: 3 * 4294967296 + 4 = 12884901892, written as 4 and
        // then 3. The first fits into the low word, and its high word is still written as zero.
        Longs groups;
        groups.append(Q_UINT64_C(1));
        groups.append(Q_UINT64_C(0x0000000300000004));
        // The vector counts items and not words, so the count is 2 although four words follow it.
        // In the text the items are joined by " , " and a line break with a tab, and only the text
        // after the break is indented.
        QTest::newRow("contact with two groups")
            << make<tl::TL_contact>(7, TLBool(false), TLBool(true), groups)
            << reader<tl::TLContact>()
            << QList<quint32>{0x2cf013fa, 7, kFalse, kTrue, kVector, 2, 1, 0, 4, 3}
            << QStringLiteral(
                   "\t[userId] = 7\n\t[mutual] = false\n\t[publicContact] = true\n"
                   "\t[groupsIds] = ") +
                   kVectorHead + QStringLiteral("2\n\t{\n1 , \n\t12884901892\n\t}")
            << QStringLiteral(
                   "00000007 bc799737 997275b5 1cb5c415 00000002 00000001 00000000 "
                   "00000004 00000003");
        QTest::newRow("disabledFeature default")
            << make<tl::TL_disabledFeature>() << reader<tl::TLDisabledFeature>()
            << QList<quint32>{0xfdf9c179, 0, 0}
            << QStringLiteral("\t[feature] = \"\"\n\t[description] = \"\"")
            << QStringLiteral("00000000 00000000");

        // Five strings come before the type. The type has an id on the wire but no fields, so the
        // text ends after its name and the value string in a space.
        QTest::newRow("oAuthClientConfig")
            << make<tl::auth::TL_oAuthClientConfig>(
                   TLstring("ab"), TLstring("abc"), TLstring(""), TLstring(""), TLstring(""),
                   QSharedPointer<tl::auth::TLOAuthType>(
                       QSharedPointer<tl::auth::TL_oAuthTypeAzure>::create()))
            << reader<tl::auth::TLOAuthClientConfig>()
            << QList<quint32>{0xcc03fa30, kAb, kAbc, 0, 0, 0, 0xf6e28d0a}
            << QStringLiteral(
                   "\t[clientId] = \"ab\"\n\t[scope] = \"abc\"\n\t[baseUrl] = \"\"\n"
                   "\t[responseType] = \"\"\n\t[redirectUri] = \"\"\n\t[oauthType] = ")
            << QStringLiteral("00626102 63626103 00000000 00000000 00000000 ");
        // The empty form is a single id word with no fields. Both texts are empty and the expected
        // size of the fields is 0.
        QTest::newRow("oAuthClientConfigEmpty")
            << make<tl::auth::TL_oAuthClientConfigEmpty>()
            << reader<tl::auth::TLOAuthClientConfig>() << QList<quint32>{0x458f4eb6} << QString()
            << QString();
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
        // The fields take everything but the leading id, hence the 4 bytes less. The endpoint
        // ab:443 has three words, 12 bytes, and so 8 bytes of fields.
        checkFieldsSize(make, wire.size() * 4 - 4);
    }

    void requests_data()
    {
        QTest::addColumn<QSharedPointer<tl::TLRequest>>("request");
        QTest::addColumn<quint32>("id");

        // The columns need the exact types they were declared with. The id would be a plain int as
        // a literal, and the pointer one to the derived class, so both are converted here.
        QTest::newRow("getConfig")
            << QSharedPointer<tl::TLRequest>(QSharedPointer<tl::config::TLPGetConfig>::create())
            << quint32(0x4ddc6524);
        QTest::newRow("getNearestDc")
            << QSharedPointer<tl::TLRequest>(QSharedPointer<tl::config::TLPGetNearestDc>::create())
            << quint32(0x1ca7045c);
    }

    void requests()
    {
        QFETCH(QSharedPointer<tl::TLRequest>, request);
        QFETCH(quint32, id);

        // The lambda hands out the same request each time and keeps it alive through its own copy
        // of the pointer. No reader is given. The request has no fields, so the expected wire is
        // its id alone, and the value string is that id as eight hex digits.
        checkGolden([request] { return Object(request); }, Reader(), QList<quint32>{id}, QString(),
                    QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')));
        // Sent before sign-in and outside any organisation.
        QVERIFY(!request.dynamicCast<tl::RVLAuthorizedRequest>());
        // dynamicCast gives a null pointer when the object lacks that base, so each of these lines
        // passes only if the marker is absent.
        QVERIFY(!request.dynamicCast<tl::RVLSomehowAuthorizedRequest>());
        QVERIFY(!request.dynamicCast<tl::RVLOrganizationRequest>());
    }

    void requestAnswers()
    {
        // Checked when the file is compiled, so a changed answer type stops the build here before
        // any callback could decode the wrong object.
        static_assert(std::is_same_v<tl::config::TLPGetConfig::Answer, tl::config::TLConfig>);
        static_assert(std::is_same_v<tl::config::TLPGetNearestDc::Answer, tl::config::TLNearestDc>);
    }

    // The endpoint factory builds the constructor of the id; only that
    // constructor's accessor answers.
    void endpointDowncasts_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("slot");  // 0 TLS, 1 WS, 2 plain

        QTest::newRow("TLS") << quint32(0xc7117a34) << 0;
        QTest::newRow("WS") << quint32(0x9b5973ff) << 1;
        QTest::newRow("plain") << quint32(0x5039aa4f) << 2;
    }

    void endpointDowncasts()
    {
        QFETCH(quint32, id);
        QFETCH(int, slot);

        // The same host and port follow each of the three ids, so whatever differs afterwards
        // comes from the id alone.
        TLstream stream = streamOf({id, kAb, 443});
        const QSharedPointer<tl::config::TLDcEndpoint> endpoint =
            tl::config::TLDcEndpoint::create(stream);
        QCOMPARE(endpoint->typeId(), id);
        // Each accessor is compared with the slot, so the two that do not belong must return null
        // and the matching one must not.
        QCOMPARE(endpoint->asDcEndpointTLS() != nullptr, slot == 0);
        QCOMPARE(endpoint->asDcEndpointWS() != nullptr, slot == 1);
        QCOMPARE(endpoint->asDcEndpointPlain() != nullptr, slot == 2);
        // Port and host are read through the base pointer, without a downcast, so code that only
        // wants an address need not know which kind of endpoint it holds.
        QCOMPARE(endpoint->port.value, 443);
        QCOMPARE(endpoint->host, TLstring("ab"));
    }

    void oauthDowncasts()
    {
        // Two objects stand back to back: the empty form in one word, then the full one in seven,
        // made of its id, five empty strings and the id of its type.
        TLstream stream = streamOf({0x458f4eb6, 0xcc03fa30, 0, 0, 0, 0, 0, 0xbe0f1bfe});
        // Both calls read from one stream, so their order matters: the second starts where the
        // first stopped.
        const auto empty = tl::auth::TLOAuthClientConfig::create(stream);
        const auto full = tl::auth::TLOAuthClientConfig::create(stream);
        QCOMPARE(empty->asOAuthClientConfig(), nullptr);
        QVERIFY(empty->asOAuthClientConfigEmpty());
        QVERIFY(full->asOAuthClientConfig());
        QCOMPARE(full->asOAuthClientConfigEmpty(), nullptr);
        QCOMPARE(full->asOAuthClientConfig()->oauthType->typeId(), quint32(0xbe0f1bfe));
        // 1 + 7 words were consumed, which shows that the empty form took nothing from its
        // neighbour.
        QCOMPARE(stream.readCursor(), 8);
    }

    // The server's configuration, read from the words the server sends.
    void serverConfigRoundTrip()
    {
        const QList<quint32> wire = testsupport::serverconfig::words();
        TLstream stream = streamOf(wire);
        // An extra word behind the configuration. The cursor check below then shows that decoding
        // stops at the end of the object and does not run on into what follows.
        stream << static_cast<int>(kSentinel);
        const QSharedPointer<tl::config::TLConfig> object = tl::config::TLConfig::create(stream);
        QCOMPARE(stream.readCursor(), wire.size());

        // A plain pointer into the object, valid only as long as object lives. It is checked
        // before use because an accessor gives null for another constructor.
        tl::config::TL_config* config = object->asConfig();
        QVERIFY(config);
        QCOMPARE(config->date.value, testsupport::serverconfig::kDate);
        QCOMPARE(config->expires.value, testsupport::serverconfig::kExpires);
        QCOMPARE(config->fileSizeLimit.value, testsupport::serverconfig::kFileSizeLimit);
        // The sizes and numbers from here on describe the shared fixture, so a change to the
        // fixture has to be followed here. The size is checked first, so the index below stays
        // inside the list.
        QCOMPARE(config->disabledFeatures.size(), 2);
        QCOMPARE(config->disabledFeatures[0]->asDisabledFeature()->feature, TLstring("calls"));
        QCOMPARE(config->oauthClientConfig.size(), 3);
        // The empty form stands in the middle of the three entries, so the entry after it is only
        // found if the single word of the empty one was measured correctly.
        QVERIFY(config->oauthClientConfig[1]->asOAuthClientConfigEmpty());
        QCOMPARE(config->productConfig.size(), 2);
        // The product configuration is a map and is asked by key. The address is kept in the
        // fixture as bytes, so it is turned into a string of the schema's type before the
        // comparison.
        QCOMPARE(config->productConfig.value(TLstring("varelin-base-url")),
                 TLstring(std::string(testsupport::serverconfig::kPanelUrl.constData())));
        // Each nested object is held by its base type, so every step down needs the accessor of
        // its constructor before the fields can be reached.
        auto* protocol = config->protocolConfig->asProtocolConfig();
        QVERIFY(protocol->testMode.value);
        QCOMPARE(protocol->maxPacketLength.value, 2097152);
        auto* network = protocol->networkConfiguration->asNetworkConfiguration();
        QCOMPARE(network->dcConfigurations.size(), 1);
        QVERIFY(config->conferenceCallsConfig->asConferenceCallsConfig()
                    ->service->asConferenceCallServiceJanus());
        QCOMPARE(config->gifConfig->asGifConfig()->maxLimit.value, 25);
        QCOMPARE(config->contactConfig->asContactConfig()->maxGroupNameLength.value, 64);
        QCOMPARE(config->botConfig->asBotConfig()->feedbackResultTimeout.value, 7);

        // Writing the decoded object must give the received words in the same order, the entries
        // of the map included. A field that was read but dropped or moved would show here even if
        // no check above names it.
        TLstream again;
        object->write(again);
        QCOMPARE(words(again), wire);
        QCOMPARE(object->byteSize(), again.byteSize());
        // Three ways of measuring have to agree: the size the object reports, the bytes written,
        // and the size of the fields plus 4 for the id.
        QCOMPARE(config->fieldsByteSize() + 4, again.byteSize());
        QVERIFY(object->toString().startsWith(
            QStringLiteral("\t[date] = 1700000000\n\t[expires] = 3600\n\t[disabledFeatures] = ")));
        // The limit is 20 * 1024 * 1024 * 1024 and does not fit into 32 bits, so this also shows
        // that the number is printed in full width.
        QVERIFY(object->toString().contains(QStringLiteral("\n\t[fileSizeLimit] = 21474836480\n")));
    }

    // Empty containers take their id and a zero count each.
    void serverConfigEmptyContainers()
    {
        // The head of the configuration: its id, date and expiry as zeros, an empty vector of
        // disabled features, and the 64-bit file size limit as two zero words.
        QList<quint32> wire = {0x4d12806e, 0, 0, kVector, 0, 0, 0};
        // The nested objects in the order in which the configuration reads them. Zero will not do
        // everywhere: a Bool and the conference service are known by an id, so kFalse and
        // 0x9874d057 stand in those places.
        const QList<QList<quint32>> nested = {{0xa49f5ebd, kFalse, 0, 0, 0xd4751865, kVector, 0, 0},
                                              {0xb9415a82, 0, 0},
                                              {0x4cdd8773, 0},
                                              {0xf3368950, 0},
                                              {0x9e4e9f77, 0, 0, 0},
                                              {0xeea8046b, 0, 0},
                                              QList<quint32>{0x5515726d} + QList<quint32>(10, 0),
                                              QList<quint32>{0xde4b7d7b} + QList<quint32>(13, 0),
                                              {0x497e2ef6, 0},
                                              {0xbcbe4de1, 0, 0, 0, 0x9874d057},
                                              {0x362e0614, 0},
                                              {0xbea8a13e, 0}};
        for (const QList<quint32>& object : nested)
            wire += object;
        // The last two containers differ in their ids: the OAuth list is a vector, the product
        // configuration a map with the id 0x2dc6d526. That brings the whole to 7 + 58 + 4 = 69
        // words.
        wire += QList<quint32>{kVector, 0, 0x2dc6d526, 0};

        TLstream stream = streamOf(wire);
        const auto object = tl::config::TLConfig::create(stream);
        // With each count at zero, nothing but ids and fixed fields is left, so the cursor must
        // land exactly at the end.
        QCOMPARE(stream.readCursor(), wire.size());
        TLstream again;
        object->write(again);
        QCOMPARE(words(again), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        // The word at which the stream stands after the failure. It shows whether the refused word
        // was consumed or only looked at.
        QTest::addColumn<int>("cursor");

        namespace tc = tl::config;
        const QList<quint32> fixture = testsupport::serverconfig::words();
        // Most rows below damage one word of the fixture and read it through this reader, so the
        // error has to come up from inside the nested object.
        const Reader config = reader<tc::TLConfig>();
        // Each factory refuses the id of another type and leaves it unread.
        const QList<std::tuple<const char*, Reader>> factories = {
            {"TLConfig", config},
            {"TLNetworkConfiguration", reader<tc::TLNetworkConfiguration>()},
            {"TLDcConfiguration", reader<tc::TLDcConfiguration>()},
            {"TLDcEndpoint", reader<tc::TLDcEndpoint>()},
            {"TLNearestDc", reader<tc::TLNearestDc>()},
            {"TLProtocolConfig", reader<tc::TLProtocolConfig>()},
            {"TLCallConfig", reader<tc::TLCallConfig>()},
            {"TLConferenceCallsConfig", reader<tc::TLConferenceCallsConfig>()},
            {"TLAuthConfig", reader<tc::TLAuthConfig>()},
            {"TLAuthCodeConfig", reader<tc::TLAuthCodeConfig>()},
            {"TLUserConfig", reader<tc::TLUserConfig>()},
            {"TLContactConfig", reader<tc::TLContactConfig>()},
            {"TLAliasConfig", reader<tc::TLAliasConfig>()},
            {"TLOrganizationConfig", reader<tc::TLOrganizationConfig>()},
            {"TLBotConfig", reader<tc::TLBotConfig>()},
            {"TLConversationConfig", reader<tc::TLConversationConfig>()},
            {"TLGifConfig", reader<tc::TLGifConfig>()},
            {"TLInputContact", reader<tl::TLInputContact>()},
            {"TLContact", reader<tl::TLContact>()},
            {"TLDisabledFeature", reader<tl::TLDisabledFeature>()},
            {"TLOAuthClientConfig", reader<tl::auth::TLOAuthClientConfig>()}};
        // The name is used both for the row and for the start of the message, so a factory that
        // reported under another name would fail its row. The cursor stays at 0 because the id is
        // looked at before anything is consumed.
        for (const auto& [name, read] : factories) {
            // The request id is no model of any of these types.
            QTest::addRow("%s refuses 4ddc6524", name)
                << read << QList<quint32>{0x4ddc6524, 0, 0}
                << QStringLiteral("%1::create : [bad type id : 0x4ddc6524]")
                       .arg(QLatin1String(name))
                << 0;
        }
        // The two kinds of contact are separate types, so the id of one is refused by the other,
        // even with a complete and valid body behind it.
        QTest::newRow("TLContact on an input contact")
            << reader<tl::TLContact>() << QList<quint32>{0xed8727fb, 0, 0, 0, 0, 0, 0}
            << QStringLiteral("TLContact::create : [bad type id : 0xed8727fb]") << 0;
        // With no words at all the factory already fails when it looks at the id, which is done by
        // position. Hence the message comes from operator[] and not from a read.
        QTest::newRow("TLConfig at the end")
            << config << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;

        // Nested objects fail in their own factories.
        const int protocol = fixtureIndex(0xa49f5ebd);
        // The id of the call configuration is valid, but not in this place. The cursor stops at
        // the replaced word itself, since the factory does not consume an id it refuses.
        QTest::newRow("protocolConfig of another id")
            << config << replaced(fixture, protocol, 0xb9415a82)
            << QStringLiteral("TLProtocolConfig::create : [bad type id : 0xb9415a82]") << protocol;
        // The flag is the first field after the id. A Bool reads its word before judging it, so
        // the cursor is one past the bad word, at protocol + 2. The value 1 is refused because
        // only the two Bool ids count.
        QTest::newRow("testMode neither Bool")
            << config << replaced(fixture, protocol + 1, 1)
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << protocol + 2;
        // The next three objects lie inside one another: the network configuration, its data
        // centre and the endpoint. Each gets the id of some other type, and the message must name
        // the innermost factory that met it.
        const int network = fixtureIndex(0xd4751865);
        QTest::newRow("networkConfiguration of another id")
            << config << replaced(fixture, network, 0xf7f6f9eb)
            << QStringLiteral("TLNetworkConfiguration::create : [bad type id : 0xf7f6f9eb]")
            << network;
        const int dc = fixtureIndex(0xf7f6f9eb);
        QTest::newRow("dcConfiguration of another id")
            << config << replaced(fixture, dc, 0xd4751865)
            << QStringLiteral("TLDcConfiguration::create : [bad type id : 0xd4751865]") << dc;
        const int endpoint = fixtureIndex(0x5039aa4f);
        QTest::newRow("endpoint of another id")
            << config << replaced(fixture, endpoint, 0xecf0313a)
            << QStringLiteral("TLDcEndpoint::create : [bad type id : 0xecf0313a]") << endpoint;
        const int feature = fixtureIndex(0xfdf9c179);
        QTest::newRow("disabled feature of another id")
            << config << replaced(fixture, feature, 0x2cf013fa)
            << QStringLiteral("TLDisabledFeature::create : [bad type id : 0x2cf013fa]") << feature;
        // The objects that follow the protocol configuration, each with the factory that must
        // refuse a wrong id in its place.
        const QList<std::tuple<quint32, const char*>> nested = {
            {0xb9415a82, "TLCallConfig"},
            {0x4cdd8773, "TLBotConfig"},
            {0xf3368950, "TLAuthCodeConfig"},
            {0x9e4e9f77, "TLOrganizationConfig"},
            {0xeea8046b, "TLAliasConfig"},
            {0x5515726d, "TLUserConfig"},
            {0xde4b7d7b, "TLConversationConfig"},
            {0x497e2ef6, "TLGifConfig"},
            {0xbcbe4de1, "TLConferenceCallsConfig"},
            {0x362e0614, "TLAuthConfig"},
            {0xbea8a13e, "TLContactConfig"}};
        for (const auto& [id, name] : nested) {
            // The search begins at the protocol configuration, so an equal word among the fields
            // before it cannot be taken for the id.
            const int at = fixtureIndex(id, protocol);
            // The gif configuration's id serves as the wrong one. For the gif configuration itself
            // it would be right, so there the bot configuration's id is put in, and the expected
            // message changes with it.
            QTest::addRow("%s of a gif config id", name)
                << config << replaced(fixture, at, id == 0x497e2ef6 ? 0x4cdd8773 : 0x497e2ef6)
                << QStringLiteral("%1::create : [bad type id : 0x%2]")
                       .arg(QLatin1String(name),
                            QLatin1String(id == 0x497e2ef6 ? "4cdd8773" : "497e2ef6"))
                << at;
        }
        // The service is the last field of the conference settings. It gets the id of the object
        // around it, which its own factory must refuse.
        const int service = fixtureIndex(0xfe776461);
        QTest::newRow("conference service of another id")
            << config << replaced(fixture, service, 0xbcbe4de1)
            << QStringLiteral("TLConferenceCallService::create : [bad type id : 0xbcbe4de1]")
            << service;
        // Finds the first full entry of the OAuth list and gives it the id of the type nested in
        // it.
        const int oauth = fixtureIndex(0xcc03fa30);
        QTest::newRow("OAuth entry of another id")
            << config << replaced(fixture, oauth, 0xf6e28d0a)
            << QStringLiteral("TLOAuthClientConfig::create : [bad type id : 0xf6e28d0a]") << oauth;
        // One level deeper: the entry and its strings are read without trouble, and the failure
        // comes from the factory of the type.
        const int azure = fixtureIndex(0xf6e28d0a);
        QTest::newRow("OAuth type of another id")
            << config << replaced(fixture, azure, 0x458f4eb6)
            << QStringLiteral("TLOAuthType::create : [bad type id : 0x458f4eb6]") << azure;
        // The container id is checked by TLTypeBoxed, which consumes the word before comparing it.
        // So the cursor ends at map + 1, while the factories above leave it on the bad id.
        const int map = fixtureIndex(0x2dc6d526);
        QTest::newRow("productConfig without the map id")
            << config << replaced(fixture, map, kVector)
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, "
                   "bad id: 0x1cb5c415)]")
            << map + 1;
        // Word 4 is the count: the id, the date, the expiry and the vector id stand before it.
        // 0xffffffff is read as -1 and refused once it has been consumed, hence 5, and no item is
        // read.
        QTest::newRow("disabled features with a negative count")
            << config << replaced(fixture, 4, 0xffffffff)
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 5;
        // The mirror image of the map row: a map id where a vector is due. The contact's id, the
        // user and two flags fill the words 0 to 3, the wrong id is word 4, and the cursor is one
        // past it.
        QTest::newRow("group ids without the vector id")
            << reader<tl::TLContact>()
            << QList<quint32>{0x2cf013fa, 5, kTrue, kFalse, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 5;
        // A string read fails as a whole; the cursor stays on it.
        const int panel =
            fixture.size() -
            int(testsupport::tlStringWords(testsupport::serverconfig::kPanelUrl).size());
        // The panel address ends the fixture, so dropping the last word cuts into that string. Its
        // start is the length of the fixture less the words of the string, and this is where the
        // cursor is expected.
        QTest::newRow("cut in the last string")
            << config << fixture.mid(0, fixture.size() - 1)
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << panel;
        // The gif configuration follows the conversation limits directly, so the word before its
        // id is the last of those limits. The cut removes that word and what follows: twelve
        // limits are read, and the thirteenth fails with the cursor at the end of the input.
        const int gif = fixtureIndex(0x497e2ef6);
        QTest::newRow("cut in the conversation limits")
            << config << fixture.mid(0, gif - 1) << QStringLiteral("TLstream::operator>> : [EOS]")
            << gif - 1;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        // Message and position are checked together, because several types refuse an id in the
        // same words and only the cursor shows where the reading stopped.
        checkRefusal(read, wire, what, cursor);
    }
};

// These tests need no display, so a main without a GUI application is enough. As the test class
// lives in this source file, its moc output is included at the end.
QTEST_GUILESS_MAIN(ConfigTypesTest)
#include "tst_config.moc"
