// Organisation and anonymous-group requests and their answers: exact words,
// sizes, the server side reading them back, request kinds, conversation
// peers, refusals and the fields that print redacted.

#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::RVLObject;

namespace {

namespace an = tl::anonymous;
namespace org = tl::organization;

// "abcd" as a TL string.
const QList<quint32> kAbcd = {0x63626104, 0x00000064};

using Ids = tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>;

QSharedPointer<tl::TL_inputPeerAnonymousChat> anonPeer(quint64 id)
{
    return QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(id));
}

Ids ids(std::initializer_list<quint64> values)
{
    Ids list;
    for (quint64 v : values)
        list.append(TLlong(v));
    return list;
}

Maker staff(const QSharedPointer<tl::TLInputRole>& role)
{
    return [=] {
        return QSharedPointer<RVLObject>(
            QSharedPointer<an::TLPUpdateAnonymousConversationStaff>::create(anonPeer(9),
                                                                            ids({4, 5}), role));
    };
}

Maker createGroup(bool allowTemporaryUsers)
{
    return [=] {
        return QSharedPointer<RVLObject>(QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(
            QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(TLstring("abcd"),
                                                                          TLstring("abc")),
            allowTemporaryUsers));
    };
}

}  // namespace

// Request kinds decide how the sender sends them: the organisation ones
// inside the organisation envelope, the others unwrapped.
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, org::TLPRequestNewOrganization>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, org::TLPRequestNewOrganization>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, org::TLPSearchOrganizations>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, org::TLPGetPublicOrganizations>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, org::TLPGetOrganization>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, org::TLPGetFullOrganization>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, org::TLPLeaveOrganization>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, an::TLPCreateGroupAnonymousChat>);
static_assert(
    std::is_base_of_v<tl::TLOrganizationRequest, an::TLPJoinAnonymousConversationByToken>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, an::TLPJoinPublicAnonymousConversation>);
static_assert(
    std::is_base_of_v<tl::TLOrganizationRequest, an::TLPUpdateAnonymousChatInvitationToken>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, an::TLPCreateGroupAnonymousChat>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, an::TLPSuspendAnonymousChat>);
// Answers.
static_assert(std::is_same_v<org::TLPRequestNewOrganization::Answer, tl::RVLVoid>);
static_assert(
    std::is_same_v<org::TLPGetPublicOrganizations::Answer, org::TLSearchOrganizationsResponse>);
static_assert(std::is_same_v<org::TLPGetOrganization::Answer, void>);
static_assert(std::is_same_v<org::TLPGetFullOrganization::Answer, void>);
static_assert(std::is_same_v<an::TLPSuspendAnonymousChat::Answer, tl::TLEditResult>);
static_assert(std::is_same_v<an::TLPResumeAnonymousChat::Answer, tl::TLEditResult>);
static_assert(std::is_same_v<an::TLPJoinAnonymousConversationByToken::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<an::TLPCreateGroupAnonymousChat::Answer,
                             an::TLCreateGroupAnonymousChatResponse>);

class OrgRequestsTest : public QObject {
    Q_OBJECT

private slots:
    // Method id, parameters, size and value string; the server side reads
    // the words back into an equal request.
    void requests_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        QTest::newRow("getPublicOrganizations 20 0")
            << make<org::TLPGetPublicOrganizations>(20, 0) << QList<quint32>{0xb9350c7b, 20, 0}
            << QStringLiteral("b9350c7b 00000014 00000000");
        QTest::newRow("leaveOrganization false, no password")
            << make<org::TLPLeaveOrganization>(false, TLstring())
            << QList<quint32>{0x70032730, kFalse, 0}
            << QStringLiteral("70032730 bc799737 <redacted>");
        QTest::newRow("searchOrganizations empty 5 0")
            << make<org::TLPSearchOrganizations>(TLstring(), 5, 0)
            << QList<quint32>{0x6c9e3274, 0, 5, 0}
            << QStringLiteral("6c9e3274 00000000 00000005 00000000");
        QTest::newRow("getOrganization 7")
            << make<org::TLPGetOrganization>(7) << QList<quint32>{0x26030c00, 7}
            << QStringLiteral("26030c00 00000007");
        QTest::newRow("getFullOrganization 7")
            << make<org::TLPGetFullOrganization>(7) << QList<quint32>{0xbfefa5c9, 7}
            << QStringLiteral("bfefa5c9 00000007");
        // 48 bytes: 4 + four empty texts + category 12 + three empty objects + 8.
        QTest::newRow("requestNewOrganization empty texts, category 3")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<org::TLPRequestNewOrganization>::create(
                           TLstring(), TLstring(),
                           QSharedPointer<org::TL_inputOrganizationCategory>::create(TLlong(3)),
                           QSharedPointer<org::TL_inputOrganizationSubcategoryEmpty>::create(),
                           TLstring(), TLstring(),
                           QSharedPointer<org::TL_inputWelcomeBotEmpty>::create(), TLlong(0)));
               })
            << QList<quint32>{0x6d154c23, 0, 0, 0x695d078d, 3, 0,
                              0x0c10b451, 0, 0, 0xa6bb09b3, 0, 0}
            << QStringLiteral(
                   "6d154c23 00000000 00000000 00000003 00000000  00000000 00000000  "
                   "00000000 00000000");

        QTest::newRow("createGroupAnonymousChat private, temporary users")
            << createGroup(true)
            << QList<quint32>{0xf9e586d3, 0x56a8f0fc} + kAbcd + QList<quint32>{kAbc, kTrue}
            << QStringLiteral("f9e586d3 63626104 00000064 63626103 997275b5");
        QTest::newRow("createGroupAnonymousChat private, no temporary users")
            << createGroup(false)
            << QList<quint32>{0xf9e586d3, 0x56a8f0fc} + kAbcd + QList<quint32>{kAbc, kFalse}
            << QStringLiteral("f9e586d3 63626104 00000064 63626103 bc799737");
        QTest::newRow("createGroupAnonymousChat public")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(
                           QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
                               TLstring("abc"), TLstring(), TLstring("abc")),
                           true));
               })
            << QList<quint32>{0xf9e586d3, 0x64241f6a, kAbc, 0, kAbc, kTrue}
            << QStringLiteral("f9e586d3 63626103 00000000 63626103 997275b5");
        QTest::newRow("suspendAnonymousChat 2^32 + 2")
            << make<an::TLPSuspendAnonymousChat>(anonPeer(Q_UINT64_C(0x100000002)))
            << QList<quint32>{0xa2375805, 0x35eac33a, 2, 1}
            << QStringLiteral("a2375805 00000002 00000001");
        QTest::newRow("resumeAnonymousChat 2^32 + 2")
            << make<an::TLPResumeAnonymousChat>(anonPeer(Q_UINT64_C(0x100000002)))
            << QList<quint32>{0x7fc75828, 0x35eac33a, 2, 1}
            << QStringLiteral("7fc75828 00000002 00000001");
        QTest::newRow("deleteAnonymousConversationUsers one id")
            << make<an::TLPDeleteAnonymousConversationUsers>(anonPeer(9), ids({4}))
            << QList<quint32>{0x640974c7, 0x35eac33a, 9, 0, 0x1cb5c415, 1, 4, 0}
            << QStringLiteral("640974c7 00000009 00000000 1cb5c415 00000001 00000004 00000000");
        QTest::newRow("updateAnonymousConversationStaff two ids, admin")
            << staff(QSharedPointer<tl::TL_inputRoleAdmin>::create())
            << QList<quint32>{0xaceef174, 0x35eac33a, 9, 0, 0x1cb5c415, 2, 4, 0, 5, 0, 0x263a1c4a}
            << QStringLiteral(
                   "aceef174 00000009 00000000 1cb5c415 00000002 00000004 00000000 "
                   "00000005 00000000 ");
        QTest::newRow("updateAnonymousConversationStaff two ids, regular")
            << staff(QSharedPointer<tl::TL_inputRoleRegular>::create())
            << QList<quint32>{0xaceef174, 0x35eac33a, 9, 0, 0x1cb5c415, 2, 4, 0, 5, 0, 0xbff61fa1}
            << QStringLiteral(
                   "aceef174 00000009 00000000 1cb5c415 00000002 00000004 00000000 "
                   "00000005 00000000 ");
        QTest::newRow("updateAnonymousChatInvitationToken 5")
            << make<an::TLPUpdateAnonymousChatInvitationToken>(TLlong(5))
            << QList<quint32>{0xea993eb6, 5, 0} << QStringLiteral("ea993eb6 00000005 00000000");
        QTest::newRow("joinAnonymousConversationByToken empty")
            << make<an::TLPJoinAnonymousConversationByToken>(TLstring(), TLstring())
            << QList<quint32>{0x57786872, 0, 0} << QStringLiteral("57786872 <redacted> 00000000");
        QTest::newRow("joinPublicAnonymousConversation 1, empty name")
            << make<an::TLPJoinPublicAnonymousConversation>(TLlong(1), TLstring())
            << QList<quint32>{0xd253528e, 1, 0, 0}
            << QStringLiteral("d253528e 00000001 00000000 00000000");
    }

    void requests()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);
        // The client never reads a request back; the server does, to the same words.
        checkRequest(make, wire, value);
    }

    // The group inputs and the two answers.
    void models_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader input = reader<an::TLInputGroupAnonymousChat>();
        QTest::newRow("fresh public input")
            << make<an::TL_inputGroupAnonymousChatPublic>() << input
            << QList<quint32>{0x64241f6a, 0, 0, 0}
            << QStringLiteral("\t[title] = \"\"\n\t[alias] = \"\"\n\t[ownerName] = \"\"")
            << QStringLiteral("00000000 00000000 00000000");
        QTest::newRow("fresh private input")
            << make<an::TL_inputGroupAnonymousChatPrivate>() << input
            << QList<quint32>{0x56a8f0fc, 0, 0}
            << QStringLiteral("\t[title] = \"\"\n\t[ownerName] = \"\"")
            << QStringLiteral("00000000 00000000");
        QTest::newRow("private input abcd abc")
            << make<an::TL_inputGroupAnonymousChatPrivate>(TLstring("abcd"), TLstring("abc"))
            << input << QList<quint32>{0x56a8f0fc} + kAbcd + QList<quint32>{kAbc}
            << QStringLiteral("\t[title] = \"abcd\"\n\t[ownerName] = \"abc\"")
            << QStringLiteral("63626104 00000064 63626103");

        QTest::newRow("fresh token answer")
            << make<an::TL_updateAnonymousChatInvitationTokenResponse>()
            << reader<an::TLUpdateAnonymousChatInvitationTokenResponse>()
            << QList<quint32>{0x3f78d358, 0} << QStringLiteral("\t[token] = <redacted>")
            << QStringLiteral("<redacted>");

        QTest::newRow("creation answer")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<an::TL_createGroupAnonymousChatResponse>::create(
                           QSharedPointer<an::TL_anonymousChatEmpty>::create(TLlong(12)),
                           QSharedPointer<an::TL_anonymousConversationParticipant>::create(
                               QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(2)),
                               QSharedPointer<tl::TL_roleCreator>::create())));
               })
            << reader<an::TLCreateGroupAnonymousChatResponse>()
            << QList<quint32>{0x01036961, 0x93b731d1, 12, 0,         0xffad14d7,
                              0xe35a700f, 2,          0,  0x83b241ea}
            << QStringLiteral(
                   "\t[anonChat] = \t[id] = 12\n\t[owner] = \t[participantId] = "
                   "\t[anonUserId] = 2\n\t[role] = ")
            << QStringLiteral("0000000c 00000000 00000002 00000000 ");
    }

    void models()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("creation answer to TLInputGroupAnonymousChat")
            << reader<an::TLInputGroupAnonymousChat>() << QList<quint32>{0x01036961, 0, 0}
            << QStringLiteral("TLInputGroupAnonymousChat::create : [bad type id : 0x01036961]")
            << 0;
        QTest::newRow("token answer to TLCreateGroupAnonymousChatResponse")
            << reader<an::TLCreateGroupAnonymousChatResponse>() << QList<quint32>{0x3f78d358, 0}
            << QStringLiteral(
                   "TLCreateGroupAnonymousChatResponse::create : [bad type id : 0x3f78d358]")
            << 0;
        QTest::newRow("creation answer to TLUpdateAnonymousChatInvitationTokenResponse")
            << reader<an::TLUpdateAnonymousChatInvitationTokenResponse>()
            << QList<quint32>{0x01036961, 0}
            << QStringLiteral(
                   "TLUpdateAnonymousChatInvitationTokenResponse::create : [bad type "
                   "id : 0x01036961]")
            << 0;
        // A failure inside a nested object ends the whole read.
        QTest::newRow("creation answer whose owner is a role")
            << reader<an::TLCreateGroupAnonymousChatResponse>()
            << QList<quint32>{0x01036961, 0x93b731d1, 12, 0, 0x83b241ea}
            << QStringLiteral(
                   "TLAnonymousConversationParticipant::create : [bad type id : 0x83b241ea]")
            << 4;
        QTest::newRow("token with first byte 255")
            << reader<an::TLUpdateAnonymousChatInvitationTokenResponse>()
            << QList<quint32>{0x3f78d358, 0x000000ff}
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]") << 1;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The four conversation requests answer their own peer.
    void conversationPeers_data()
    {
        QTest::addColumn<Maker>("make");

        QTest::newRow("delete") << make<an::TLPDeleteAnonymousConversationUsers>(anonPeer(1),
                                                                                 Ids());
        QTest::newRow("staff") << make<an::TLPUpdateAnonymousConversationStaff>(
            anonPeer(1), Ids(), QSharedPointer<tl::TL_inputRoleAdmin>::create());
        QTest::newRow("suspend") << make<an::TLPSuspendAnonymousChat>(anonPeer(1));
        QTest::newRow("resume") << make<an::TLPResumeAnonymousChat>(anonPeer(1));
    }

    void conversationPeers()
    {
        QFETCH(Maker, make);

        const QSharedPointer<RVLObject> object = make();
        const auto request = qSharedPointerDynamicCast<tl::TLConversationRequest>(object);
        QVERIFY(request);
        const QSharedPointer<tl::TLInputPeer> peer = request->conversationPeer();
        QVERIFY(peer);
        QVERIFY(peer->asInputPeerAnonymousChat());
        QCOMPARE(peer->asInputPeerAnonymousChat()->anonChatId.value, Q_UINT64_C(1));
    }

    // The downcast accessors of the group input.
    void queries()
    {
        TLstream stream = streamOf({0x56a8f0fc, 0, 0});
        const auto input = an::TLInputGroupAnonymousChat::create(stream);
        QVERIFY(!input->asInputGroupAnonymousChatPublic());
        QCOMPARE(static_cast<void*>(input->asInputGroupAnonymousChatPrivate()),
                 static_cast<void*>(input.data()));
    }

    // Passwords and tokens print redacted, value and hex alike, and still
    // go out on the wire.
    void secrets_data()
    {
        QTest::addColumn<Maker>("make");

        const TLstring secret("Zq7-distinctive-secret");
        QTest::newRow("leaveOrganization password")
            << make<org::TLPLeaveOrganization>(true, secret);
        QTest::newRow("invitation token answer")
            << make<an::TL_updateAnonymousChatInvitationTokenResponse>(secret);
        QTest::newRow("joinAnonymousConversationByToken token")
            << make<an::TLPJoinAnonymousConversationByToken>(secret, TLstring("abc"));
        QTest::newRow("organisation envelope token") << make<tl::TL_invokeInOrganization>(
            3, secret,
            QSharedPointer<tl::TLRequest>(
                QSharedPointer<an::TLPUpdateAnonymousChatInvitationToken>::create(TLlong(5))));
    }

    void secrets()
    {
        QFETCH(Maker, make);

        const Object object = make();
        checkSecret(object, "Zq7-distinctive-secret", QString());
        // Neither printed form shows even the start of the secret.
        for (const QString& text : {object->toString(), object->valueString()}) {
            QVERIFY2(text.contains(QStringLiteral("<redacted>")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Zq7")), qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(OrgRequestsTest)
#include "tst_orgrequests.moc"
