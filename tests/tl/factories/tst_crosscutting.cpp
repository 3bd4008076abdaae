// The factories that cut across the abstract types: the interface and
// transport factories, the restricted subsets, the update tree and the
// generic object and model factories. Each row writes a filled object of the
// id's class (or the id and two zero words when no class has it) and reads it
// through one factory: accepted, the result's typeId is the id and the whole
// object is read; refused, the factory's own location and an unread stream.

#include "tl/schema/testsupport.h"

#include <QHash>
#include <QTest>

#include <functional>
#include <type_traits>
#include <utility>

using tl::core::TLstream;
namespace ts = tl::testsupport;
namespace up = tl::updates;

namespace {

using Reader = std::function<quint32(TLstream&)>;

template <class X>
Reader readerOf()
{
    return [](TLstream& stream) {
        const QSharedPointer<X> object = X::create(stream);
        return dynamic_cast<const tl::core::RVLObject&>(*object).typeId();
    };
}

const QHash<QString, Reader>& readers()
{
    static const QHash<QString, Reader> table = {
        {"RVLInstantUpdate", readerOf<tl::RVLInstantUpdate>()},
        {"RVLUser", readerOf<tl::RVLUser>()},
        {"RVLAccount", readerOf<tl::RVLAccount>()},
        {"RVLAuthorizationResponse", readerOf<tl::RVLAuthorizationResponse>()},
        {"RVLTempPermission", readerOf<tl::RVLTempPermission>()},
        {"RVLTempPermissionSet", readerOf<tl::RVLTempPermissionSet>()},
        {"RVLTempAuthorizationResponse", readerOf<tl::RVLTempAuthorizationResponse>()},
        {"RVLTempUserAuthorizationResponse", readerOf<tl::RVLTempUserAuthorizationResponse>()},
        {"RVLLogoutResponse", readerOf<tl::RVLLogoutResponse>()},
        {"MTObject", readerOf<tl::MTObject>()},
        {"MTModel", readerOf<tl::MTModel>()},
        {"TLNonEmptyDateTime", readerOf<tl::TLNonEmptyDateTime>()},
        {"TLNonEmptyChat", readerOf<tl::TLNonEmptyChat>()},
        {"TLNonUserPeer", readerOf<tl::TLNonUserPeer>()},
        {"TLNonAnonymousChatPeer", readerOf<tl::TLNonAnonymousChatPeer>()},
        {"TLInputNonUserPeer", readerOf<tl::TLInputNonUserPeer>()},
        {"TLInputNonConversationPeer", readerOf<tl::TLInputNonConversationPeer>()},
        {"TLInputNonAnonymousChatPeer", readerOf<tl::TLInputNonAnonymousChatPeer>()},
        {"TLNonEmptyUser", readerOf<tl::TLNonEmptyUser>()},
        {"TLBlockableUser", readerOf<tl::TLBlockableUser>()},
        {"TLNonEmptyAnonymousUser", readerOf<tl::anonymous::TLNonEmptyAnonymousUser>()},
        {"TLNonEmptyDraft", readerOf<tl::messages::TLNonEmptyDraft>()},
        {"TLStorageRequest", readerOf<tl::storage::TLStorageRequest>()},
        {"TLUpdate", readerOf<up::TLUpdate>()},
        {"TLPersistUpdate", readerOf<up::TLPersistUpdate>()},
        {"TLOrganizationUpdate", readerOf<up::TLOrganizationUpdate>()},
        {"TLUpdates", readerOf<up::TLUpdates>()},
        {"TLTransientUpdate", readerOf<up::TLTransientUpdate>()},
        {"TLChat", readerOf<tl::TLChat>()},
        {"TLObject", readerOf<tl::TLObject>()},
        {"TLModel", readerOf<tl::TLModel>()},
        {"TLRequest", readerOf<tl::TLRequest>()},
        {"RVLEvent", readerOf<tl::RVLEvent>()},
        {"RVLPluginTransientUpdate", readerOf<tl::RVLPluginTransientUpdate>()},
        {"RVLAuthorizationRequest", readerOf<tl::RVLAuthorizationRequest>()},
        {"RVLTempAuthorizationRequest", readerOf<tl::RVLTempAuthorizationRequest>()},
        {"RVLAuthorizedRequest", readerOf<tl::RVLAuthorizedRequest>()},
        {"RVLSomehowAuthorizedRequest", readerOf<tl::RVLSomehowAuthorizedRequest>()},
        {"RVLTempAuthorizedRequest", readerOf<tl::RVLTempAuthorizedRequest>()},
        {"RVLOrganizationRequest", readerOf<tl::RVLOrganizationRequest>()},
        {"RVLAnyAuthOrganizationRequest", readerOf<tl::RVLAnyAuthOrganizationRequest>()},
        {"RVLTempAuthOrganizationRequest", readerOf<tl::RVLTempAuthOrganizationRequest>()},
        {"RVLLogoutRequest", readerOf<tl::RVLLogoutRequest>()},
        {"RVLUnauthorizedRequest", readerOf<tl::RVLUnauthorizedRequest>()},
        {"MTRequest", readerOf<tl::MTRequest>()},
        {"TLAuthorizationRequest", readerOf<tl::TLAuthorizationRequest>()},
        {"TLTempAuthorizationRequest", readerOf<tl::TLTempAuthorizationRequest>()},
        {"TLAuthorizedRequest", readerOf<tl::TLAuthorizedRequest>()},
        {"TLSomehowAuthorizedRequest", readerOf<tl::TLSomehowAuthorizedRequest>()},
        {"TLTempAuthorizedRequest", readerOf<tl::TLTempAuthorizedRequest>()},
        {"TLLogoutRequest", readerOf<tl::TLLogoutRequest>()},
        {"TLUnauthorizedRequest", readerOf<tl::TLUnauthorizedRequest>()},
        {"TLOrganizationRequest", readerOf<tl::TLOrganizationRequest>()},
        {"TLAnyAuthOrganizationRequest", readerOf<tl::TLAnyAuthOrganizationRequest>()},
        {"TLTempAuthOrganizationRequest", readerOf<tl::TLTempAuthOrganizationRequest>()},
        {"TLConversationRequest", readerOf<tl::TLConversationRequest>()},
        {"TLConferenceCallRequest", readerOf<tl::TLConferenceCallRequest>()},
    };
    return table;
}

// The factories that read nothing: requests and interfaces no constructor has.
const QStringList& refusingNames()
{
    static const QStringList names = {
        "RVLEvent",
        "RVLPluginTransientUpdate",
        "RVLAuthorizationRequest",
        "RVLTempAuthorizationRequest",
        "RVLAuthorizedRequest",
        "RVLSomehowAuthorizedRequest",
        "RVLTempAuthorizedRequest",
        "RVLOrganizationRequest",
        "RVLAnyAuthOrganizationRequest",
        "RVLTempAuthOrganizationRequest",
        "RVLLogoutRequest",
        "RVLUnauthorizedRequest",
        "MTRequest",
        "TLRequest",
        "TLAuthorizationRequest",
        "TLTempAuthorizationRequest",
        "TLAuthorizedRequest",
        "TLSomehowAuthorizedRequest",
        "TLTempAuthorizedRequest",
        "TLLogoutRequest",
        "TLUnauthorizedRequest",
        "TLOrganizationRequest",
        "TLAnyAuthOrganizationRequest",
        "TLTempAuthOrganizationRequest",
        "TLConversationRequest",
        "TLConferenceCallRequest",
        "TLStorageRequest",
    };
    return names;
}

// A filled object of the id's class, written; the id and two zero words when
// the id is no class's.
TLstream streamFor(quint32 id)
{
    TLstream stream;
    for (const auto& m : ts::modelCases()) {
        if (m.id == id) {
            m.make()->write(stream);
            return stream;
        }
    }
    for (const auto& r : ts::requestCases()) {
        if (r.id == id) {
            r.make()->write(stream);
            return stream;
        }
    }
    stream << static_cast<int>(id) << 0 << 0;
    return stream;
}

QString badId(const QString& location, quint32 id)
{
    return location +
           QStringLiteral("::create : [bad type id : 0x%1]").arg(id, 8, 16, QLatin1Char('0'));
}

// Reads with the factory; the outcome as a text: "ok" with the typeId
// checked, or the exception's what().
QString outcome(const QString& factory, TLstream& stream)
{
    const Reader read = readers().value(factory);
    if (!read)
        return QStringLiteral("no factory ") + factory;
    try {
        const quint32 typeId = read(stream);
        return QStringLiteral("ok %1").arg(typeId, 8, 16, QLatin1Char('0'));
    } catch (const RVException& e) {
        return QString::fromLatin1(e.what());
    }
}

}  // namespace

class CrossCuttingTest : public QObject {
    Q_OBJECT

private:
    // accepted: the whole object is read; else refused by the factory, unread.
    static void accept(const char* factory, quint32 id, const char* why)
    {
        QTest::addRow("%s %08x %s", factory, id, why) << QString::fromLatin1(factory) << id << true;
    }

    static void refuse(const char* factory, quint32 id, const char* why)
    {
        QTest::addRow("%s %08x %s", factory, id, why)
            << QString::fromLatin1(factory) << id << false;
    }

private slots:
    void table_data()
    {
        QTest::addColumn<QString>("factory");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("accepted");

        // Interfaces and transport.
        refuse("RVLInstantUpdate", 0x69d116c8, "typing");
        accept("TLTransientUpdate", 0x69d116c8, "typing");
        accept("RVLInstantUpdate", 0x74a6d322, "new message");
        accept("RVLInstantUpdate", 0xa2ef6aba, "accept renegotiation");
        refuse("RVLInstantUpdate", 0x13d3eedd, "edit message");
        accept("RVLUser", 0x55bb490b, "empty user");
        accept("RVLUser", 0x53b00d4a, "bot");
        refuse("RVLUser", 0x794c0d15, "anonymous user");
        accept("RVLAccount", 0xad6d32f3, "account");
        accept("RVLAuthorizationResponse", 0x610f8c3c, "authorization");
        accept("RVLTempPermission", 0x14df3465, "join meeting");
        accept("RVLTempPermissionSet", 0x666d7819, "set");
        accept("RVLTempAuthorizationResponse", 0x37001289, "temp authorization");
        accept("RVLTempUserAuthorizationResponse", 0x6c0d4cfd, "temp user authorization");
        accept("RVLLogoutResponse", 0xa362e844, "alone");
        refuse("RVLLogoutResponse", 0x610f8c3c, "authorization");
        accept("MTObject", 0xe86aa18d, "pong");
        accept("MTModel", 0xe86aa18d, "pong");
        refuse("MTObject", 0x78b0d208, "ping request");
        refuse("MTModel", 0x78b0d208, "ping request");
        accept("MTObject", 0x9fcb503b, "rpc answer error");
        refuse("MTModel", 0xa73f9ba1, "date time");

        // Restricted subsets.
        refuse("TLNonEmptyChat", 0x2963da50, "empty chat");
        accept("TLNonEmptyChat", 0xed4896ca, "public chat");
        accept("TLNonEmptyChat", 0xf48111d4, "private chat");
        const struct {
            quint32 id;
            const char* name;
            bool nonUser;
            bool nonAnonymous;
        } peers[] = {
            {0xe18f6db2, "user", false, true},     {0x050dd725, "chat", true, true},
            {0x17107723, "channel", true, true},   {0xdaadd47e, "email", true, true},
            {0x0e56797c, "bookmarks", true, true}, {0xc625f86c, "anonymous chat", false, false},
        };
        for (const auto& p : peers) {
            (p.nonUser ? accept : refuse)("TLNonUserPeer", p.id, p.name);
            (p.nonAnonymous ? accept : refuse)("TLNonAnonymousChatPeer", p.id, p.name);
        }
        const struct {
            quint32 id;
            const char* name;
            bool nonUser;
            bool nonConversation;
            bool nonAnonymous;
        } inputPeers[] = {
            {0x65ddcb5d, "user", false, true, true},
            {0xe678ace1, "chat", true, false, true},
            {0xe5973516, "channel", true, false, true},
            {0x9ec55724, "email", true, true, true},
            {0xa547afc3, "bookmarks", true, true, true},
            {0x35eac33a, "anonymous chat", true, false, false},
        };
        for (const auto& p : inputPeers) {
            (p.nonUser ? accept : refuse)("TLInputNonUserPeer", p.id, p.name);
            (p.nonConversation ? accept : refuse)("TLInputNonConversationPeer", p.id, p.name);
            (p.nonAnonymous ? accept : refuse)("TLInputNonAnonymousChatPeer", p.id, p.name);
        }
        accept("TLNonEmptyDateTime", 0x05f87329, "real date time");
        accept("TLNonEmptyDateTime", 0xa73f9ba1, "date time");
        refuse("TLNonEmptyDateTime", 0x975a320d, "empty");
        for (quint32 id : {0x5a611771u, 0x53b00d4au, 0x29f4b1dcu}) {
            refuse("TLBlockableUser", id, "not blockable");
            accept("TLNonEmptyUser", id, "not blockable");
        }
        accept("TLBlockableUser", 0x5ea4c3bb, "deactivated");
        refuse("TLBlockableUser", 0x55bb490b, "empty");
        refuse("TLNonEmptyUser", 0x55bb490b, "empty");
        refuse("TLNonEmptyAnonymousUser", 0x9f13424c, "empty");
        refuse("TLNonEmptyAnonymousUser", 0xe55fa229, "self empty");
        accept("TLNonEmptyAnonymousUser", 0xdab6063a, "self");
        accept("TLNonEmptyDraft", 0x2535fcf8, "forward");
        refuse("TLNonEmptyDraft", 0xe3248270, "empty");

        // The update tree.
        for (quint32 id :
             {0x33c962c4u, 0x36bf4c63u, 0x7d30b265u, 0xd28773fau, 0x114fc276u, 0xef5b87a3u})
            refuse("TLUpdate", id, "container");
        accept("TLUpdate", 0xe867bc62, "join organization");
        refuse("TLOrganizationUpdate", 0xe867bc62, "join organization");
        accept("TLUpdate", 0x69d116c8, "typing");
        refuse("TLPersistUpdate", 0x69d116c8, "typing");
        for (quint32 id : {0xed93b605u, 0x0e34632du, 0xa84cebedu})
            accept("TLUpdate", id, "empty update");
        accept("TLPersistUpdate", 0x74a6d322, "new message");
        accept("TLPersistUpdate", 0xe867bc62, "join organization");
        accept("TLOrganizationUpdate", 0x74a6d322, "new message");
        accept("TLOrganizationUpdate", 0x69d116c8, "typing");
        refuse("TLPersistUpdate", 0x33c962c4, "container");
        refuse("TLOrganizationUpdate", 0x36bf4c63, "container");
        refuse("TLUpdates", 0x114fc276, "transient container");
        refuse("TLUpdates", 0xef5b87a3, "short transient container");
        refuse("TLUpdates", 0x74a6d322, "single update");
        for (quint32 id : {0x33c962c4u, 0x36bf4c63u, 0x7d30b265u, 0xd28773fau})
            accept("TLUpdates", id, "container");

        // The generic factories.
        accept("TLObject", 0xa362e844, "logout response");
        refuse("TLModel", 0xa362e844, "logout response");
        accept("TLObject", 0xc2b1ec14, "png");
        accept("TLModel", 0xc2b1ec14, "png");
        accept("TLObject", 0x004ecf4d, "drop reason finished");
        accept("TLModel", 0x114fc276, "transient container");
        accept("TLObject", 0x74a6d322, "new message");
        for (const char* f : {"TLObject", "TLModel"}) {
            refuse(f, 0x5f4e8401, "error");
            refuse(f, 0xd2c32163, "monday");
            refuse(f, 0x356ad5b9, "void");
            refuse(f, 0x1cb5c415, "vector");
            refuse(f, 0x2dc6d526, "map");
            refuse(f, 0x997275b5, "true");
            refuse(f, 0xbc799737, "false");
            refuse(f, 0xa8509bda, "int");
            refuse(f, 0x78b0d208, "ping request");
            refuse(f, 0xe86aa18d, "pong");
            refuse(f, 0, "zero");
            refuse(f, 0xffffffff, "all ones");
        }
    }

    void table()
    {
        QFETCH(QString, factory);
        QFETCH(quint32, id);
        QFETCH(bool, accepted);
        TLstream stream = streamFor(id);
        const QString result = outcome(factory, stream);
        if (accepted) {
            QCOMPARE(result, QStringLiteral("ok %1").arg(id, 8, 16, QLatin1Char('0')));
            QCOMPARE(stream.readCursor(), stream.size());
        } else {
            QCOMPARE(result, badId(factory, id));
            QCOMPARE(stream.readCursor(), 0);
        }
    }

    void requestIdsAreRefused()
    {
        for (const auto& r : ts::requestCases()) {
            TLstream stream = streamFor(r.id);
            for (const char* f : {"TLObject", "TLModel", "TLUpdate", "RVLUser"}) {
                QCOMPARE(outcome(QString::fromLatin1(f), stream), badId(f, r.id));
                QCOMPARE(stream.readCursor(), 0);
            }
        }
    }

    void emptyStream_data()
    {
        QTest::addColumn<QString>("factory");
        for (auto it = readers().cbegin(); it != readers().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void emptyStream()
    {
        // Nothing to peek: every reading factory fails in the stream; the refusing
        // ones fail without looking.
        QFETCH(QString, factory);
        TLstream stream;
        stream << 7;
        stream.moveReadCursor(1);
        const bool refusing = refusingNames().contains(factory);
        QCOMPARE(outcome(factory, stream),
                 refusing ? factory + QStringLiteral("::create : [not implemented]")
                          : QStringLiteral("TLstream::operator[] : [invalid position]"));
        QCOMPARE(stream.readCursor(), 1);
    }

    void refusingFactoriesReadNothing_data()
    {
        // Model ids, request ids (among them requests of the factory's own
        // kind) and words that are no class's: none is read.
        QTest::addColumn<QString>("factory");
        QTest::addColumn<quint32>("id");
        const QList<QPair<quint32, const char*>> ids = {
            {0xe18f6db2, "user peer"},
            {0xe86aa18d, "pong"},
            {tl::TLPTestPingRequest::kTypeId, "test ping request"},
            {0x78b0d208, "ping request"},
            {tl::bot::TLPSearchBots::kTypeId, "organisation request"},
            {tl::conversation::TLPDeleteChannel::kTypeId, "conversation request"},
            {0, "zero"},
            {0xffffffff, "all ones"},
        };
        for (const QString& factory : refusingNames()) {
            for (const auto& [id, why] : ids)
                QTest::addRow("%s %08x %s", qPrintable(factory), id, why) << factory << id;
        }
    }

    void refusingFactoriesReadNothing()
    {
        QFETCH(QString, factory);
        QFETCH(quint32, id);
        TLstream stream = streamFor(id);
        const TLstream before = stream;
        QCOMPARE(outcome(factory, stream),
                 factory + QStringLiteral("::create : [not implemented]"));
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(stream.size(), before.size());
        for (int i = 0; i < stream.size(); ++i)
            QCOMPARE(std::as_const(stream)[i], before[i]);
    }

    void refusedThenReadFromTheSameStream_data()
    {
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<quint32>("id");
        QTest::newRow("empty chat")
            << QStringLiteral("TLNonEmptyChat") << QStringLiteral("TLChat") << 0x2963da50u;
        QTest::newRow("typing") << QStringLiteral("TLPersistUpdate") << QStringLiteral("TLUpdate")
                                << 0x69d116c8u;
        QTest::newRow("logout") << QStringLiteral("TLModel") << QStringLiteral("TLObject")
                                << 0xa362e844u;
    }

    void refusedThenReadFromTheSameStream()
    {
        QFETCH(QString, refusing);
        QFETCH(QString, reading);
        QFETCH(quint32, id);
        TLstream stream = streamFor(id);
        QCOMPARE(outcome(refusing, stream), badId(refusing, id));
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(outcome(reading, stream),
                 QStringLiteral("ok %1").arg(id, 8, 16, QLatin1Char('0')));
        QCOMPARE(stream.readCursor(), stream.size());
    }

    void botThroughNonEmptyUser()
    {
        // The bot's fields stand in another order than the user's; the accessors
        // find them by name.
        const auto bot = ts::sample<tl::TL_userBot>();
        TLstream stream;
        bot->write(stream);
        const QSharedPointer<tl::TLNonEmptyUser> user = tl::TLNonEmptyUser::create(stream);
        QVERIFY(dynamic_cast<tl::TL_userBot*>(user.data()));
        QVERIFY(user->firstName() == bot->firstName_);
        QVERIFY(user->lastName() == bot->lastName_);
        QVERIFY(!(user->firstName() == user->lastName()));
        QCOMPARE(user->id().value, bot->id_.value);
        QCOMPARE(user->organizationId().value, bot->organizationId_.value);
        QCOMPARE(stream.readCursor(), stream.size());
    }

    void persistAndOrganizationParts()
    {
        const auto update = ts::sample<up::TL_userUpdateNewMessage>();
        TLstream stream;
        update->write(stream);
        update->write(stream);
        const QSharedPointer<up::TLPersistUpdate> persist = up::TLPersistUpdate::create(stream);
        const QSharedPointer<up::TLOrganizationUpdate> organization =
            up::TLOrganizationUpdate::create(stream);
        QCOMPARE(persist->seq().value, update->seq_.value);
        QCOMPARE(organization->organizationId().value, update->organizationId_.value);
        QVERIFY(persist->seq().value != organization->organizationId().value);
        QCOMPARE(stream.readCursor(), stream.size());
        QVERIFY(dynamic_cast<up::TL_userUpdateNewMessage*>(persist.data()));
        QVERIFY(dynamic_cast<up::TL_userUpdateNewMessage*>(organization.data()));
        // One TLUpdate part, reached along both paths.
        static_assert(std::is_convertible_v<up::TL_userUpdateNewMessage*, up::TLUpdate*>);
    }

    void instantUpdatePart()
    {
        TLstream stream = streamFor(0x74a6d322);
        const QSharedPointer<tl::RVLInstantUpdate> instant = tl::RVLInstantUpdate::create(stream);
        QVERIFY(dynamic_cast<up::TL_userUpdateNewMessage*>(instant.data()));
        QCOMPARE(stream.readCursor(), stream.size());
    }

    void cutObjects_data()
    {
        // Only the id: the first field is missing. The object is freed; the id stays
        // read.
        QTest::addColumn<QString>("factory");
        QTest::addColumn<quint32>("id");
        QTest::newRow("user update") << QStringLiteral("TLOrganizationUpdate") << 0x74a6d322u;
        QTest::newRow("transient update") << QStringLiteral("TLOrganizationUpdate") << 0x69d116c8u;
        QTest::newRow("update") << QStringLiteral("TLUpdate") << 0xe867bc62u;
        QTest::newRow("object") << QStringLiteral("TLObject") << 0xa73f9ba1u;
        QTest::newRow("model") << QStringLiteral("TLModel") << 0xed4896cau;
        QTest::newRow("subset") << QStringLiteral("TLNonEmptyUser") << 0xf26087d8u;
        QTest::newRow("transport") << QStringLiteral("MTModel") << 0xe86aa18du;
    }

    void cutObjects()
    {
        QFETCH(QString, factory);
        QFETCH(quint32, id);
        TLstream stream;
        stream << static_cast<int>(id);
        const QString result = outcome(factory, stream);
        QVERIFY2(result.endsWith(QLatin1String(" : [EOS]")), qPrintable(result));
        QVERIFY(!result.startsWith(factory));
        QCOMPARE(stream.readCursor(), 1);
    }

    void nestedFailureNamesTheNestedType()
    {
        // A new-message update whose message field holds a date time id.
        TLstream stream;
        stream << static_cast<int>(0x74a6d322u) << 5 << static_cast<int>(0xa73f9ba1u);
        QCOMPARE(outcome(QStringLiteral("TLObject"), stream),
                 badId(QStringLiteral("TLMessage"), 0xa73f9ba1u));
        QCOMPARE(stream.readCursor(), 2);
    }

    void consecutiveObjects()
    {
        TLstream stream = streamFor(0xc2b1ec14);
        ts::sample<tl::TL_account>()->write(stream);
        stream << static_cast<int>(0xa362e844u);
        QCOMPARE(tl::TLModel::create(stream)->typeId(), 0xc2b1ec14u);
        QCOMPARE(stream.readCursor(), 1);
        QCOMPARE(tl::TLModel::create(stream)->typeId(), tl::TL_account::kTypeId);
        QCOMPARE(dynamic_cast<const tl::core::RVLObject&>(*tl::TLObject::create(stream)).typeId(),
                 0xa362e844u);
        QCOMPARE(stream.readCursor(), stream.size());
    }

    void invokeInOrganizationIsNotRead()
    {
        // Its id, organizationId and token are read, then the query refuses.
        const auto invoke = ts::sample<tl::TL_invokeInOrganization>();
        TLstream stream;
        invoke->write(stream);
        TLstream token;
        invoke->organizationToken.write(token);
        try {
            tl::TLObject::create(stream);
            QFAIL("the wrapper was read back");
        } catch (const tl::core::TLBadTypeIdException&) {
            QFAIL("refused by id");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TLRequest::create : [not implemented]"));
        }
        QCOMPARE(stream.readCursor(), 2 + token.size());
        QVERIFY(stream.readCursor() < stream.size());
    }
};

QTEST_GUILESS_MAIN(CrossCuttingTest)
#include "tst_crosscutting.moc"
