// Connection requests, the organisation envelope, plug-in versions, session
// types, platforms, edit results and the test ping: exact words and texts,
// factories, refusals and the redacted organisation token.

#include "tl/core/requests.h"
#include "tl/schema/root/connection.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::RVLObject;

namespace {

using Plugins = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLRequiredPluginVersion>>;
using MsgIds = tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>;

// The value is a 64-bit TLlong and goes on the wire as two words, low word first, after the method
// id. So ping(1) writes bfbdd23c, 1, 0. Other tests use this request as a small query with known
// words.
QSharedPointer<tl::TLPTestPingRequest> ping(quint64 value)
{
    return QSharedPointer<tl::TLPTestPingRequest>::create(TLlong(value));
}

// deviceModel "m", systemName "s", systemVersion "v", deviceName "d",
// appVersion "1", desktop, layer 9010, the plug-ins, language "en", the session.
QSharedPointer<tl::TLPInitConnection> initConnection(
    const Plugins& plugins, const QSharedPointer<tl::TLSessionType>& session)
{
    // The arguments follow the order of the words on the wire, with the session last. Platform and
    // session are real objects here because write() throws when the platform is null, as the
    // nullFields rows show.
    return QSharedPointer<tl::TLPInitConnection>::create(
        TLstring("m"), TLstring("s"), TLstring("v"), TLstring("d"), TLstring("1"),
        QSharedPointer<tl::TL_appPlatformDesktop>::create(), 9010, plugins, TLstring("en"),
        session);
}

// The words that do not depend on the plug-ins or the session: method id, five strings, platform
// id, layer. A short string packs its length into the low byte and its characters above it, padded
// with zeros to a full word. "m" has length 1 and character 0x6d, which gives 0x00006d01. The last
// word is the layer, 9010 = 0x2332.
const QList<quint32> kInitHead = {0x4fafaf7e, 0x00006d01, 0x00007301, 0x00007601,
                                  0x00006401, 0x00003101, 0x3a61486c, 0x00002332};
// The same fields as kInitHead in value-string form. The platform has no fields and prints as
// nothing, but its separator stays, hence the two blanks before the layer. The text ends without a
// blank, so each row that appends to it starts its own part with one.
const QString kInitValueHead =
    QStringLiteral("4fafaf7e 00006d01 00007301 00007601 00006401 00003101  00002332");

}  // namespace

// Session types and plug-in versions are models but no TL objects: the
// generic model factories do not reach them.
static_assert(std::is_base_of_v<RVLModel, tl::TLSessionType>);
// If either of these two types became a TLObject, this would stop the build and the note above
// would no longer hold.
static_assert(!std::is_base_of_v<tl::TLObject, tl::TLSessionType>);
static_assert(!std::is_base_of_v<tl::TLObject, tl::TLRequiredPluginVersion>);
static_assert(std::is_base_of_v<tl::TLModel, tl::TLAppPlatform>);
static_assert(std::is_base_of_v<tl::TLModel, tl::TLEditResult>);
static_assert(std::is_base_of_v<tl::TLModel, tl::TLInvokeInOrganization>);
static_assert(std::is_base_of_v<tl::TLModel, tl::TLTestPingResponse>);
// The connection requests are plain requests, sent unwrapped.
static_assert(std::is_base_of_v<tl::TLRequest, tl::TLPInitConnection>);
// Neither request may derive from TLOrganizationRequest. This keeps them apart, at the type level,
// from requests that belong to an organisation.
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, tl::TLPInitConnection>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, tl::TLPTestPingRequest>);
// The answer type is the base TLTestPingResponse and not its single constructor, so it is the type
// whose create() reads the id from the stream.
static_assert(std::is_same_v<tl::TLPTestPingRequest::Answer, tl::TLTestPingResponse>);
// The field has the base request type, so the envelope can carry any request. The price is that
// reading needs TLRequest::create, which envelope() shows to throw.
static_assert(
    std::is_same_v<decltype(tl::TL_invokeInOrganization::query), QSharedPointer<tl::TLRequest>>);

// Qt Test runs each private slot. A slot whose name ends in _data fills the table for the slot it
// is named after, which then runs once per row. Renaming one of a pair without the other separates
// the test from its rows.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Models: words, size and texts; the factory reads exactly the object back.
    void models_data()
    {
        // Each row must stream its values in the order and with the exact types of these columns,
        // and models() fetches them by the same names. The row holds a function that makes the
        // object, not the object itself.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // One reader serves all four platforms: the base factory picks the constructor from the
        // first word. These constructors have no fields, so the wire is the id alone and both
        // texts are empty.
        const Reader platform = reader<tl::TLAppPlatform>();
        QTest::newRow("appPlatformIOS") << make<tl::TL_appPlatformIOS>() << platform
                                        << QList<quint32>{0x61ab4c71} << QString() << QString();
        QTest::newRow("appPlatformAndroid") << make<tl::TL_appPlatformAndroid>() << platform
                                            << QList<quint32>{0xf5122328} << QString() << QString();
        QTest::newRow("appPlatformWeb") << make<tl::TL_appPlatformWeb>() << platform
                                        << QList<quint32>{0x564d6f5e} << QString() << QString();
        QTest::newRow("appPlatformDesktop") << make<tl::TL_appPlatformDesktop>() << platform
                                            << QList<quint32>{0x3a61486c} << QString() << QString();

        const Reader session = reader<tl::TLSessionType>();
        QTest::newRow("sessionTypeFile") << make<tl::TL_sessionTypeFile>() << session
                                         << QList<quint32>{0x31a71faa} << QString() << QString();
        QTest::newRow("sessionTypeRpc") << make<tl::TL_sessionTypeRpc>() << session
                                        << QList<quint32>{0x3b2866c1} << QString() << QString();

        const Reader edit = reader<tl::TLEditResult>();
        QTest::newRow("editResultOk") << make<tl::TL_editResultOk>() << edit
                                      << QList<quint32>{0xe95fc0c8} << QString() << QString();
        QTest::newRow("editResultNoChanges")
            << make<tl::TL_editResultNoChanges>() << edit << QList<quint32>{0x56991006} << QString()
            << QString();

        // In the rows with fields the text lists the names with decimal numbers, while the value
        // string gives the field words in hex and leaves out the constructor id. Version 7 is "7"
        // in one and "00000007" in the other.
        const Reader plugin = reader<tl::TLRequiredPluginVersion>();
        // A default-made object must already be writable: the unset id counts as an empty string,
        // which still takes one zero word, and the version is 0.
        QTest::newRow("fresh requiredPluginVersion")
            << make<tl::TL_requiredPluginVersion>() << plugin << QList<quint32>{0xe531c182, 0, 0}
            << QStringLiteral("\t[pluginId] = \"\"\n\t[version] = 0")
            << QStringLiteral("00000000 00000000");
        QTest::newRow("requiredPluginVersion empty id, 7")
            << make<tl::TL_requiredPluginVersion>(TLstring(), 7) << plugin
            << QList<quint32>{0xe531c182, 0, 7}
            << QStringLiteral("\t[pluginId] = \"\"\n\t[version] = 7")
            << QStringLiteral("00000000 00000007");
        // "abc" fills one word exactly: the length byte 03 and three characters, printed as
        // 63626103. No padding is needed.
        QTest::newRow("requiredPluginVersion abc, 2")
            << make<tl::TL_requiredPluginVersion>(TLstring("abc"), 2) << plugin
            << QList<quint32>{0xe531c182, kAbc, 2}
            << QStringLiteral("\t[pluginId] = \"abc\"\n\t[version] = 2")
            << QStringLiteral("63626103 00000002");

        const Reader pong = reader<tl::TLTestPingResponse>();
        QTest::newRow("fresh testPingResponse")
            << make<tl::TL_testPingResponse>() << pong << QList<quint32>{0x56e0b8f4, 0, 0}
            << QStringLiteral("\t[pong] = 0") << QStringLiteral("00000000 00000000");
        // 4294967301 is 2^32 + 5, so the low word is 5 and the high word 1. A value that fits in
        // 32 bits would not reveal a lost high half or swapped words.
        QTest::newRow("testPingResponse 4294967301") << Maker([] {
            auto answer = QSharedPointer<tl::TL_testPingResponse>::create();
            answer->pong = TLlong(Q_UINT64_C(4294967301));
            return QSharedPointer<RVLObject>(answer);
        }) << pong << QList<quint32>{0x56e0b8f4, 5, 1}
                                                     << QStringLiteral("\t[pong] = 4294967301")
                                                     << QStringLiteral("00000005 00000001");
    }

    void models()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    // Requests: method id then parameters; the value string is the only text.
    void requests_data()
    {
        // There is no reader column, unlike in models_data(), as requests are only written. Their
        // value strings begin with the method id, whereas those of models leave the constructor id
        // out.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        QTest::newRow("testPingRequest 1")
            << Maker([] { return QSharedPointer<RVLObject>(ping(1)); })
            << QList<quint32>{0xbfbdd23c, 1, 0} << QStringLiteral("bfbdd23c 00000001 00000000");
        // 0x100000002 splits into 2 and 1. The two words differ, so a change in their order would
        // show.
        QTest::newRow("testPingRequest 2^32 + 2")
            << Maker([] { return QSharedPointer<RVLObject>(ping(Q_UINT64_C(0x100000002))); })
            << QList<quint32>{0xbfbdd23c, 2, 1} << QStringLiteral("bfbdd23c 00000002 00000001");

        // The platform and the session print empty: two blanks after the
        // version, a trailing one after the language.
        QTest::newRow("initConnection rpc, no plug-ins")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       initConnection(Plugins(), QSharedPointer<tl::TL_sessionTypeRpc>::create()));
               })
            << kInitHead + QList<quint32>{0x1cb5c415, 0, 0x006e6502, 0x3b2866c1}
            << kInitValueHead + QStringLiteral(" 1cb5c415 00000000 006e6502 ");
        // On the wire the item carries its constructor id e531c182 between the count and its
        // fields. The value string skips that id: after the count 00000001 comes 63626103
        // directly. The vector's own id 1cb5c415 appears in both.
        QTest::newRow("initConnection file, one plug-in")
            << Maker([] {
                   Plugins plugins;
                   plugins.append(
                       QSharedPointer<tl::TL_requiredPluginVersion>::create(TLstring("abc"), 7));
                   return QSharedPointer<RVLObject>(
                       initConnection(plugins, QSharedPointer<tl::TL_sessionTypeFile>::create()));
               })
            << kInitHead +
                   QList<quint32>{0x1cb5c415, 1, 0xe531c182, kAbc, 7, 0x006e6502, 0x31a71faa}
            << kInitValueHead + QStringLiteral(" 1cb5c415 00000001 63626103 00000007 006e6502 ");

        // An empty id list is still written in full, as vector id and count 0. The query follows
        // with its own method id and no length in front of it.
        QTest::newRow("invokeAfterMsgs no ids, ping")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<tl::TLPInvokeAfterMsgs>::create(MsgIds(), ping(1)));
               })
            << QList<quint32>{0x4e7a2f1d, 0x1cb5c415, 0, 0xbfbdd23c, 1, 0}
            << QStringLiteral("4e7a2f1d 1cb5c415 00000000 bfbdd23c 00000001 00000000");
        // The items are bare longs, so no id precedes them: 0x300000004 becomes 4, 3 right after
        // the count 1.
        QTest::newRow("invokeAfterMsgs one id above 2^32")
            << Maker([] {
                   MsgIds ids;
                   ids.append(TLlong(Q_UINT64_C(0x300000004)));
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<tl::TLPInvokeAfterMsgs>::create(ids, ping(1)));
               })
            << QList<quint32>{0x4e7a2f1d, 0x1cb5c415, 1, 4, 3, 0xbfbdd23c, 1, 0}
            << QStringLiteral(
                   "4e7a2f1d 1cb5c415 00000001 00000004 00000003 bfbdd23c 00000001 00000000");
    }

    void requests()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);
        // Never read back: the stream stays where it was.
        checkGolden(make, Reader(), wire, value, value);
    }

    // The envelope: 8 + token + query bytes, the token redacted, the query
    // printed as its value string; reading it back stops at the query.
    void envelope_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint32>>("tokenWords");

        // An empty string is not zero words long: its length byte 0 is padded to one word.
        QTest::newRow("empty token") << QString() << QList<quint32>{0};
        QTest::newRow("token abc") << QStringLiteral("abc") << QList<quint32>{kAbc};
        // Length byte plus four characters make 5 bytes, padded to 8. The second word holds only
        // 'd', 0x64. This row moves the query one word further than the other two.
        QTest::newRow("token abcd") << QStringLiteral("abcd") << QList<quint32>{0x63626104, 0x64};
    }

    void envelope()
    {
        QFETCH(QString, text);
        const TLstring token(text);
        QFETCH(QList<quint32>, tokenWords);

        const auto query = ping(1);
        const auto envelope = QSharedPointer<tl::TL_invokeInOrganization>::create(5, token, query);
        // The envelope keeps the very object it was given, not a copy. The conversion is there
        // because QCOMPARE wants the same type on both sides.
        QCOMPARE(envelope->query, QSharedPointer<tl::TLRequest>(query));

        const QList<quint32> wire =
            QList<quint32>{0x99ed7f32, 5} + tokenWords + QList<quint32>{0xbfbdd23c, 1, 0};
        TLstream stream;
        envelope->write(stream);
        QCOMPARE(words(stream), wire);
        // With the token "abcd" this is 8 + 8 + 12 = 28 bytes, which matches the 7 words of the
        // wire. The leading 8 covers the envelope's id and the organisation id.
        QCOMPARE(envelope->byteSize(), 8 + token.byteSize() + query->byteSize());
        QCOMPARE(envelope->byteSize(), wire.size() * 4);
        // Each row expects the same text, the empty token included, so the printout tells neither
        // the length of the token nor whether there is one. The wire still carries the real token.
        QCOMPARE(envelope->toString(),
                 QStringLiteral("\t[organizationId] = 5\n\t[organizationToken] = <redacted>\n"
                                "\t[query] = bfbdd23c 00000001 00000000"));
        QCOMPARE(envelope->valueString(),
                 QStringLiteral("00000005 <redacted> bfbdd23c 00000001 00000000"));

        // The words up to the query stay consumed.
        try {
            // This reads the words that write() put into the same stream. It relies on words()
            // above having left the read cursor at the start.
            tl::TLInvokeInOrganization::create(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromStdString(e.location()), QStringLiteral("TLRequest::create"));
            QCOMPARE(QString::fromStdString(e.message()), QStringLiteral("not implemented"));
        }
        // The cursor counts words. For "abcd" it stands at 4: envelope id, organisation id and two
        // token words. The query's method id is the next unread word.
        QCOMPARE(stream.readCursor(), 2 + tokenWords.size());
    }

    // Every factory knows its own ids only and leaves the stream unread.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("what");

        // The u suffix matters: without it this literal would be an int, and the row's value would
        // not have the quint32 type declared for the column. The ids used here are real ids of
        // other types, not random numbers.
        QTest::newRow("session type to TLAppPlatform")
            << reader<tl::TLAppPlatform>() << 0x3b2866c1u
            << QStringLiteral("TLAppPlatform::create : [bad type id : 0x3b2866c1]");
        QTest::newRow("platform to TLSessionType")
            << reader<tl::TLSessionType>() << 0x3a61486cu
            << QStringLiteral("TLSessionType::create : [bad type id : 0x3a61486c]");
        QTest::newRow("ping request to TLTestPingResponse")
            << reader<tl::TLTestPingResponse>() << 0xbfbdd23cu
            << QStringLiteral("TLTestPingResponse::create : [bad type id : 0xbfbdd23c]");
        QTest::newRow("pong to TLEditResult")
            << reader<tl::TLEditResult>() << 0x56e0b8f4u
            << QStringLiteral("TLEditResult::create : [bad type id : 0x56e0b8f4]");
        QTest::newRow("vector to TLRequiredPluginVersion")
            << reader<tl::TLRequiredPluginVersion>() << 0x1cb5c415u
            << QStringLiteral("TLRequiredPluginVersion::create : [bad type id : 0x1cb5c415]");
        QTest::newRow("pong to TLInvokeInOrganization")
            << reader<tl::TLInvokeInOrganization>() << 0x56e0b8f4u
            << QStringLiteral("TLInvokeInOrganization::create : [bad type id : 0x56e0b8f4]");
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(quint32, id);
        QFETCH(QString, what);
        // The two zero words after the id are a complete body for a ping response or a plug-in
        // version. The refusal therefore comes from the id and not from a stream that is too
        // short.
        checkRefusal(read, {id, 0, 0}, what, 0);
    }

    // A plug-in list with a foreign item fails inside the item.
    void pluginList()
    {
        // The list announces two items. The first is valid, with an empty id and version 1, and
        // the second starts with the id of a session type.
        TLstream stream = streamOf({0x1cb5c415, 2, 0xe531c182, 0, 1, 0x31a71faa});
        Plugins list;
        try {
            list.fromStream(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(
                QString::fromLatin1(e.what()),
                QStringLiteral("TLRequiredPluginVersion::create : [bad type id : 0x31a71faa]"));
        }
        // Vector id, count and the three words of the first item are consumed, which makes 5. The
        // foreign id itself stays unread, as with a refusal at the top level.
        QCOMPARE(stream.readCursor(), 5);
    }

    // Unset object parameters throw rather than crash.
    void nullFields_data()
    {
        // The flag chooses the call under test: true asks for byteSize(), false for write(). Both
        // have to check, since either may be called first.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<bool>("size");
        QTest::addColumn<QString>("what");

        // A default-made envelope has a null query. The expected text is "location : [message]";
        // the location is a fields function for this model, but write or byteSize itself for the
        // requests below.
        const Maker envelope = make<tl::TL_invokeInOrganization>();
        QTest::newRow("envelope write")
            << envelope << false
            << QStringLiteral("TL_invokeInOrganization::writeFields : [null field query]");
        QTest::newRow("envelope size")
            << envelope << true
            << QStringLiteral("TL_invokeInOrganization::fieldsByteSize : [null field query]");
        // Here the expected text names the platform, the first object parameter in wire order, so
        // the order of the checks is part of what these rows fix.
        const Maker init = make<tl::TLPInitConnection>();
        QTest::newRow("initConnection write")
            << init << false
            << QStringLiteral("TLPInitConnection::write : [null field appPlatform]");
        QTest::newRow("initConnection size")
            << init << true
            << QStringLiteral("TLPInitConnection::byteSize : [null field appPlatform]");
        const Maker after = make<tl::TLPInvokeAfterMsgs>();
        QTest::newRow("invokeAfterMsgs write")
            << after << false << QStringLiteral("TLPInvokeAfterMsgs::write : [null field query]");
    }

    void nullFields()
    {
        QFETCH(Maker, make);
        QFETCH(bool, size);
        QFETCH(QString, what);

        // The object is made outside the try block, so an exception from its construction cannot
        // pass for the expected one.
        const QSharedPointer<RVLObject> object = make();
        try {
            if (size) {
                object->byteSize();
            } else {
                TLstream stream;
                object->write(stream);
            }
            QFAIL("no exception");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    // The downcast accessors answer the object itself for its own constructor only.
    void queries()
    {
        // Two ids in one stream: the first create() consumes exactly one word, so the second call
        // starts at 0x3a61486c and gives the desktop platform.
        TLstream platforms = streamOf({0xf5122328, 0x3a61486c});
        const auto android = tl::TLAppPlatform::create(platforms);
        const auto desktop = tl::TLAppPlatform::create(platforms);
        QVERIFY(!android->asAppPlatformIOS());
        // The casts give QCOMPARE one pointer type on both sides and reduce the check to the
        // address: the accessor must answer this object and not a new one. The accessors of the
        // other constructors answer null.
        QCOMPARE(static_cast<void*>(android->asAppPlatformAndroid()),
                 static_cast<void*>(android.data()));
        QVERIFY(!android->asAppPlatformWeb());
        QVERIFY(!android->asAppPlatformDesktop());
        QVERIFY(desktop->asAppPlatformDesktop());
        QVERIFY(!desktop->asAppPlatformAndroid());

        TLstream sessions = streamOf({0x31a71faa, 0x3b2866c1});
        const auto file = tl::TLSessionType::create(sessions);
        const auto rpc = tl::TLSessionType::create(sessions);
        QVERIFY(file->asSessionTypeFile());
        QVERIFY(!file->asSessionTypeRpc());
        QVERIFY(rpc->asSessionTypeRpc());
        QVERIFY(!rpc->asSessionTypeFile());

        TLstream edits = streamOf({0x56991006});
        const auto edit = tl::TLEditResult::create(edits);
        QVERIFY(!edit->asEditResultOk());
        QVERIFY(edit->asEditResultNoChanges());

        // Unlike the types above, this one has fields, so the test also looks through the accessor
        // to see that the id and the version were read into the object.
        TLstream plugins = streamOf({0xe531c182, kAbc, 3});
        const auto plugin = tl::TLRequiredPluginVersion::create(plugins);
        QVERIFY(plugin->asRequiredPluginVersion());
        QVERIFY(plugin->asRequiredPluginVersion()->pluginId == TLstring("abc"));
        QCOMPARE(plugin->asRequiredPluginVersion()->version.value, 3);
    }
};

// The test needs no window system, so this main sets up a QCoreApplication only. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
