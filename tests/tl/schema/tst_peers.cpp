// Peers, input peers and their subsets, user statuses, send-message actions,
// roles and chat participants: exact words and texts, dispatch and the
// failures of decoding.

#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/userstatus.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Probe = std::function<bool(RVLModel*)>;

Q_DECLARE_METATYPE(Probe)

namespace {

template <class T>
Probe is()
{
    return [](RVLModel* m) { return dynamic_cast<T*>(m) != nullptr; };
}

}  // namespace

class PeersTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader peer = reader<tl::TLPeer>();
        const Reader input = reader<tl::TLInputPeer>();
        QTest::newRow("peerUser 42")
            << make<tl::TL_peerUser>(42) << peer << QList<quint32>{0xe18f6db2, 42}
            << QStringLiteral("\t[userId] = 42") << QStringLiteral("0000002a");
        QTest::newRow("peerBookmarks") << make<tl::TL_peerBookmarks>() << peer
                                       << QList<quint32>{0x0e56797c} << QString() << QString();
        QTest::newRow("peerChannel 7")
            << make<tl::TL_peerChannel>(7) << peer << QList<quint32>{0x17107723, 7}
            << QStringLiteral("\t[channelId] = 7") << QStringLiteral("00000007");
        QTest::newRow("peerChat 9")
            << make<tl::TL_peerChat>(9) << peer << QList<quint32>{0x050dd725, 9}
            << QStringLiteral("\t[chatId] = 9") << QStringLiteral("00000009");
        QTest::newRow("peerEmail abc")
            << make<tl::TL_peerEmail>(tl::core::TLstring("abc")) << peer
            << QList<quint32>{0xdaadd47e, kAbc} << QStringLiteral("\t[id] = \"abc\"")
            << QStringLiteral("63626103");
        QTest::newRow("peerAnonymousChat")
            << make<tl::TL_peerAnonymousChat>(Q_UINT64_C(0x0000000100000002)) << peer
            << QList<quint32>{0xc625f86c, 2, 1} << QStringLiteral("\t[anonChatId] = 4294967298")
            << QStringLiteral("00000002 00000001");
        QTest::newRow("inputPeerChannel -1")
            << make<tl::TL_inputPeerChannel>(-1, Q_UINT64_C(5)) << input
            << QList<quint32>{0xe5973516, 0xffffffff, 5, 0}
            << QStringLiteral("\t[channelId] = -1\n\t[accessHash] = 5")
            << QStringLiteral("ffffffff 00000005 00000000");
        QTest::newRow("inputPeerChat 3")
            << make<tl::TL_inputPeerChat>(3) << input << QList<quint32>{0xe678ace1, 3}
            << QStringLiteral("\t[chatId] = 3") << QStringLiteral("00000003");
        QTest::newRow("inputPeerUser 7")
            << make<tl::TL_inputPeerUser>(7, Q_UINT64_C(0x0000000100000002)) << input
            << QList<quint32>{0x65ddcb5d, 7, 2, 1}
            << QStringLiteral("\t[userId] = 7\n\t[accessHash] = 4294967298")
            << QStringLiteral("00000007 00000002 00000001");
        QTest::newRow("inputPeerBookmarks") << make<tl::TL_inputPeerBookmarks>() << input
                                            << QList<quint32>{0xa547afc3} << QString() << QString();
        QTest::newRow("inputPeerEmail abc")
            << make<tl::TL_inputPeerEmail>(tl::core::TLstring("abc")) << input
            << QList<quint32>{0x9ec55724, kAbc} << QStringLiteral("\t[userId] = \"abc\"")
            << QStringLiteral("63626103");
        QTest::newRow("inputPeerAnonymousChat")
            << make<tl::TL_inputPeerAnonymousChat>(Q_UINT64_C(0xffffffffffffffff)) << input
            << QList<quint32>{0x35eac33a, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[anonChatId] = 18446744073709551615")
            << QStringLiteral("ffffffff ffffffff");

        const Reader status = reader<tl::TLUserStatus>();
        QTest::newRow("userStatusOnline")
            << make<tl::TL_userStatusOnline>(1700000000) << status
            << QList<quint32>{0x194ce944, 1700000000} << QStringLiteral("\t[expires] = 1700000000")
            << QStringLiteral("6553f100");
        QTest::newRow("userStatusOffline")
            << make<tl::TL_userStatusOffline>(1600000000) << status
            << QList<quint32>{0x4e400198, 1600000000}
            << QStringLiteral("\t[wasOnline] = 1600000000") << QStringLiteral("5f5e1000");
        QTest::newRow("userStatusLastWeek") << make<tl::TL_userStatusLastWeek>() << status
                                            << QList<quint32>{0x9306ea00} << QString() << QString();
        QTest::newRow("userStatusEmpty") << make<tl::TL_userStatusEmpty>() << status
                                         << QList<quint32>{0x79030a28} << QString() << QString();
        QTest::newRow("userStatusRecently") << make<tl::TL_userStatusRecently>() << status
                                            << QList<quint32>{0x4cfb8314} << QString() << QString();
        QTest::newRow("userStatusLastMonth")
            << make<tl::TL_userStatusLastMonth>() << status << QList<quint32>{0xe3b29530}
            << QString() << QString();

        const auto offline = QSharedPointer<tl::TL_userStatusOffline>::create(1600000000);
        QTest::newRow("userStatusContainer 9 offline")
            << make<tl::TL_userStatusContainer>(9, QSharedPointer<tl::TLUserStatus>(offline))
            << reader<tl::TLUserStatusContainer>()
            << QList<quint32>{0xe3f92fad, 9, 0x4e400198, 1600000000}
            << QStringLiteral("\t[userId] = 9\n\t[status] = \t[wasOnline] = 1600000000")
            << QStringLiteral("00000009 5f5e1000");
        QTest::newRow("usersStatuses empty")
            << make<tl::TL_usersStatuses>() << reader<tl::TLUsersStatuses>()
            << QList<quint32>{0xe6b8bb5e, 0x1cb5c415, 0}
            << QStringLiteral("\t[statuses] = ") + kVectorHead + QStringLiteral("0\n\t{\n\n\t}")
            << QStringLiteral("1cb5c415 00000000");
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUserStatusContainer>> two;
        two.append(QSharedPointer<tl::TL_userStatusContainer>::create(
            1, QSharedPointer<tl::TL_userStatusRecently>::create()));
        two.append(QSharedPointer<tl::TL_userStatusContainer>::create(
            2, QSharedPointer<tl::TL_userStatusOnline>::create(5)));
        QTest::newRow("usersStatuses two")
            << make<tl::TL_usersStatuses>(two) << reader<tl::TLUsersStatuses>()
            << QList<quint32>{0xe6b8bb5e, 0x1cb5c415, 2, 0xe3f92fad, 1,
                              0x4cfb8314, 0xe3f92fad, 2, 0x194ce944, 5}
            << QStringLiteral("\t[statuses] = ") + kVectorHead +
                   QStringLiteral(
                       "2\n\t{\n\t[userId] = 1\n\t[status] =  , \n\t\t[userId] = 2\n"
                       "\t[status] = \t[expires] = 5\n\t}")
            << QStringLiteral("1cb5c415 00000002 00000001  00000002 00000005");

        const QList<std::pair<const char*, quint32>> actions = {
            {"UploadAudio", 0xb3512415}, {"UploadDocument", 0x55877a83},
            {"RecordVideo", 0x297f7016}, {"UploadVideo", 0xa865d683},
            {"GeoLocation", 0xe763b68b}, {"Typing", 0xa5b1b630},
            {"UploadPhoto", 0x04e8fda1}, {"ChooseContact", 0xfecc0dac},
            {"RecordAudio", 0x324b8280}, {"Cancel", 0xfa255973}};
        const QList<Maker> actionMakers = {make<tl::TL_sendMessageActionUploadAudio>(),
                                           make<tl::TL_sendMessageActionUploadDocument>(),
                                           make<tl::TL_sendMessageActionRecordVideo>(),
                                           make<tl::TL_sendMessageActionUploadVideo>(),
                                           make<tl::TL_sendMessageActionGeoLocation>(),
                                           make<tl::TL_sendMessageActionTyping>(),
                                           make<tl::TL_sendMessageActionUploadPhoto>(),
                                           make<tl::TL_sendMessageActionChooseContact>(),
                                           make<tl::TL_sendMessageActionRecordAudio>(),
                                           make<tl::TL_sendMessageActionCancel>()};
        for (int i = 0; i < actions.size(); ++i)
            QTest::addRow("sendMessageAction%s", actions[i].first)
                << actionMakers[i] << reader<tl::TLSendMessageAction>()
                << QList<quint32>{actions[i].second} << QString() << QString();

        const Reader role = reader<tl::TLRole>();
        QTest::newRow("roleCreator") << make<tl::TL_roleCreator>() << role
                                     << QList<quint32>{0x83b241ea} << QString() << QString();
        QTest::newRow("roleRegular") << make<tl::TL_roleRegular>() << role
                                     << QList<quint32>{0x9333bf80} << QString() << QString();
        QTest::newRow("roleAdmin") << make<tl::TL_roleAdmin>() << role << QList<quint32>{0x3333420c}
                                   << QString() << QString();
        QTest::newRow("roleOutsider") << make<tl::TL_roleOutsider>() << role
                                      << QList<quint32>{0x72474c0c} << QString() << QString();
        const Reader inputRole = reader<tl::TLInputRole>();
        QTest::newRow("inputRoleCreator") << make<tl::TL_inputRoleCreator>() << inputRole
                                          << QList<quint32>{0xa0f8723f} << QString() << QString();
        QTest::newRow("inputRoleAdmin") << make<tl::TL_inputRoleAdmin>() << inputRole
                                        << QList<quint32>{0x263a1c4a} << QString() << QString();
        QTest::newRow("inputRoleRegular") << make<tl::TL_inputRoleRegular>() << inputRole
                                          << QList<quint32>{0xbff61fa1} << QString() << QString();

        const Reader participant = reader<tl::TLChatParticipant>();
        QTest::newRow("chatParticipant 5 7 0")
            << make<tl::TL_chatParticipant>(5, 7, 0) << participant
            << QList<quint32>{0xb4dc24ea, 5, 7, 0}
            << QStringLiteral("\t[userId] = 5\n\t[inviterId] = 7\n\t[date] = 0")
            << QStringLiteral("00000005 00000007 00000000");
        QTest::newRow("chatParticipantCreator 42")
            << make<tl::TL_chatParticipantCreator>(42) << participant
            << QList<quint32>{0x2b2a40f0, 42} << QStringLiteral("\t[userId] = 42")
            << QStringLiteral("0000002a");
        QTest::newRow("chatParticipantAdmin 1 2 -3")
            << make<tl::TL_chatParticipantAdmin>(1, 2, -3) << participant
            << QList<quint32>{0x4175f07f, 1, 2, 0xfffffffd}
            << QStringLiteral("\t[userId] = 1\n\t[inviterId] = 2\n\t[date] = -3")
            << QStringLiteral("00000001 00000002 fffffffd");
        QTest::newRow("chatParticipantOutsider 8")
            << make<tl::TL_chatParticipantOutsider>(8) << participant
            << QList<quint32>{0xad48e5c4, 8} << QStringLiteral("\t[userId] = 8")
            << QStringLiteral("00000008");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader peer = reader<tl::TLPeer>();
        const Reader input = reader<tl::TLInputPeer>();
        QTest::newRow("zero to TLPeer")
            << peer << QList<quint32>{0, 1}
            << QStringLiteral("TLPeer::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("input peer to TLPeer")
            << peer << QList<quint32>{0x65ddcb5d, 7, 2, 1}
            << QStringLiteral("TLPeer::create : [bad type id : 0x65ddcb5d]") << 0;
        QTest::newRow("peer to TLInputPeer")
            << input << QList<quint32>{0xe18f6db2, 42}
            << QStringLiteral("TLInputPeer::create : [bad type id : 0xe18f6db2]") << 0;
        QTest::newRow("TLPeer at the end")
            << peer << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("inputPeerChat without chatId")
            << input << QList<quint32>{0xe678ace1} << QStringLiteral("TLstream::operator>> : [EOS]")
            << 1;
        QTest::newRow("inputPeerUser cut in accessHash")
            << input << QList<quint32>{0x65ddcb5d, 7, 2}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;
        QTest::newRow("peerEmail longer than the stream")
            << peer << QList<quint32>{0xdaadd47e, 0x00626109}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 1;

        QTest::newRow("status to TLSendMessageAction")
            << reader<tl::TLSendMessageAction>() << QList<quint32>{0x79030a28}
            << QStringLiteral("TLSendMessageAction::create : [bad type id : 0x79030a28]") << 0;
        QTest::newRow("action to TLUserStatus")
            << reader<tl::TLUserStatus>() << QList<quint32>{0xa5b1b630}
            << QStringLiteral("TLUserStatus::create : [bad type id : 0xa5b1b630]") << 0;
        QTest::newRow("userStatusOnline without expires")
            << reader<tl::TLUserStatus>() << QList<quint32>{0x194ce944}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 1;
        QTest::newRow("container with a zero status")
            << reader<tl::TLUserStatusContainer>() << QList<quint32>{0xe3f92fad, 9, 0}
            << QStringLiteral("TLUserStatus::create : [bad type id : 0x00000000]") << 2;
        QTest::newRow("statuses with a negative count")
            << reader<tl::TLUsersStatuses>() << QList<quint32>{0xe6b8bb5e, 0x1cb5c415, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("statuses without the vector id")
            << reader<tl::TLUsersStatuses>() << QList<quint32>{0xe6b8bb5e, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 2;
        // A count far beyond the words left fails before anything is allocated.
        QTest::newRow("statuses count beyond the data")
            << reader<tl::TLUsersStatuses>() << QList<quint32>{0xe6b8bb5e, 0x1cb5c415, 0x7fffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 3;
        QTest::newRow("foreign item in statuses")
            << reader<tl::TLUsersStatuses>()
            << QList<quint32>{0xe6b8bb5e, 0x1cb5c415, 2, 0xe3f92fad, 1, 0x4cfb8314, 0x4cfb8314}
            << QStringLiteral("TLUserStatusContainer::create : [bad type id : 0x4cfb8314]") << 6;

        const Reader role = reader<tl::TLRole>();
        QTest::newRow("zero to TLRole")
            << role << QList<quint32>{0}
            << QStringLiteral("TLRole::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("input role to TLRole")
            << role << QList<quint32>{0x263a1c4a}
            << QStringLiteral("TLRole::create : [bad type id : 0x263a1c4a]") << 0;
        QTest::newRow("role to TLInputRole")
            << reader<tl::TLInputRole>() << QList<quint32>{0x3333420c}
            << QStringLiteral("TLInputRole::create : [bad type id : 0x3333420c]") << 0;
        QTest::newRow("participant cut before date")
            << reader<tl::TLChatParticipant>() << QList<quint32>{0xb4dc24ea, 5, 7}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 3;
        QTest::newRow("role to TLChatParticipant")
            << reader<tl::TLChatParticipant>() << QList<quint32>{0x83b241ea}
            << QStringLiteral("TLChatParticipant::create : [bad type id : 0x83b241ea]") << 0;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // Which subsets each peer belongs to: as a base class and by the subset's
    // own factory, which reads exactly its members.
    void subsets_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<Probe>>("probes");
        QTest::addColumn<QList<Reader>>("factories");
        QTest::addColumn<QList<bool>>("member");

        const QList<Probe> out = {is<tl::TLNonUserPeer>(), is<tl::TLNonAnonymousChatPeer>()};
        const QList<Reader> outRead = {
            [](TLstream& s) {
                return qSharedPointerDynamicCast<RVLModel>(tl::TLNonUserPeer::create(s));
            },
            [](TLstream& s) {
                return qSharedPointerDynamicCast<RVLModel>(tl::TLNonAnonymousChatPeer::create(s));
            }};
        const QList<Probe> in = {is<tl::TLInputNonUserPeer>(), is<tl::TLInputNonConversationPeer>(),
                                 is<tl::TLInputNonAnonymousChatPeer>()};
        const QList<Reader> inRead = {
            [](TLstream& s) {
                return qSharedPointerDynamicCast<RVLModel>(tl::TLInputNonUserPeer::create(s));
            },
            [](TLstream& s) {
                return qSharedPointerDynamicCast<RVLModel>(
                    tl::TLInputNonConversationPeer::create(s));
            },
            [](TLstream& s) {
                return qSharedPointerDynamicCast<RVLModel>(
                    tl::TLInputNonAnonymousChatPeer::create(s));
            }};
        using B = QList<bool>;
        QTest::newRow("peerUser") << make<tl::TL_peerUser>(1) << out << outRead << B{false, true};
        QTest::newRow("peerBookmarks")
            << make<tl::TL_peerBookmarks>() << out << outRead << B{true, true};
        QTest::newRow("peerChannel")
            << make<tl::TL_peerChannel>(1) << out << outRead << B{true, true};
        QTest::newRow("peerChat") << make<tl::TL_peerChat>(1) << out << outRead << B{true, true};
        QTest::newRow("peerEmail")
            << make<tl::TL_peerEmail>(tl::core::TLstring("a")) << out << outRead << B{true, true};
        QTest::newRow("peerAnonymousChat")
            << make<tl::TL_peerAnonymousChat>(Q_UINT64_C(1)) << out << outRead << B{false, false};
        QTest::newRow("inputPeerChannel") << make<tl::TL_inputPeerChannel>(1, Q_UINT64_C(2)) << in
                                          << inRead << B{true, false, true};
        QTest::newRow("inputPeerChat")
            << make<tl::TL_inputPeerChat>(1) << in << inRead << B{true, false, true};
        QTest::newRow("inputPeerUser")
            << make<tl::TL_inputPeerUser>(1, Q_UINT64_C(2)) << in << inRead << B{false, true, true};
        QTest::newRow("inputPeerBookmarks")
            << make<tl::TL_inputPeerBookmarks>() << in << inRead << B{true, true, true};
        QTest::newRow("inputPeerEmail") << make<tl::TL_inputPeerEmail>(tl::core::TLstring("a"))
                                        << in << inRead << B{true, true, true};
        QTest::newRow("inputPeerAnonymousChat")
            << make<tl::TL_inputPeerAnonymousChat>(Q_UINT64_C(1)) << in << inRead
            << B{true, false, false};
    }

    void subsets()
    {
        QFETCH(Maker, make);
        QFETCH(QList<Probe>, probes);
        QFETCH(QList<Reader>, factories);
        QFETCH(QList<bool>, member);

        const QSharedPointer<RVLModel> peer = qSharedPointerDynamicCast<RVLModel>(make());
        TLstream written;
        peer->write(written);
        for (int i = 0; i < member.size(); ++i) {
            QCOMPARE(probes[i](peer.data()), member[i]);
            TLstream stream = written;
            try {
                const Object back = factories[i](stream);
                QVERIFY(member[i]);
                QCOMPARE(back->typeId(), peer->typeId());
                QCOMPARE(stream.readCursor(), stream.size());
            } catch (const tl::core::TLBadTypeIdException&) {
                QVERIFY(!member[i]);
                QCOMPARE(stream.readCursor(), 0);
            }
        }
    }

    void downcasts()
    {
        TLstream stream = streamOf({0xe18f6db2, 42, 0x0e56797c});
        const QSharedPointer<tl::TLPeer> user = tl::TLPeer::create(stream);
        QCOMPARE(stream.readCursor(), 2);
        QVERIFY(user->asPeerUser() == dynamic_cast<tl::TL_peerUser*>(user.data()));
        QCOMPARE(user->asPeerUser()->userId.value, 42);
        QVERIFY(!user->asPeerBookmarks() && !user->asPeerChannel() && !user->asPeerChat() &&
                !user->asPeerEmail() && !user->asPeerAnonymousChat());

        const QSharedPointer<tl::TLPeer> bookmarks = tl::TLPeer::create(stream);
        QCOMPARE(stream.readCursor(), 3);
        QVERIFY(bookmarks->asPeerBookmarks() != nullptr);
        QVERIFY(bookmarks->asPeerUser() == nullptr);

        TLstream anon = streamOf({0xc625f86c, 2, 1});
        const auto chat = tl::TLPeer::create(anon);
        QCOMPARE(chat->asPeerAnonymousChat()->anonChatId.value, Q_UINT64_C(0x0000000100000002));

        TLstream roles = streamOf({0x9333bf80});
        const auto regular = tl::TLRole::create(roles);
        QVERIFY(regular->asRoleRegular() == dynamic_cast<tl::TL_roleRegular*>(regular.data()));
        QVERIFY(!regular->asRoleCreator() && !regular->asRoleAdmin() && !regular->asRoleOutsider());

        TLstream status = streamOf({0x194ce944, 1700000000});
        const auto online = tl::TLUserStatus::create(status);
        QCOMPARE(online->asUserStatusOnline()->expires.value, 1700000000);
        QVERIFY(!online->asUserStatusOffline() && !online->asUserStatusLastWeek() &&
                !online->asUserStatusEmpty() && !online->asUserStatusRecently() &&
                !online->asUserStatusLastMonth());

        // Every member entry has its user id without a downcast.
        TLstream creator = streamOf({0x2b2a40f0, 42});
        QCOMPARE(tl::TLChatParticipant::create(creator)->userId.value, 42);
    }

    void defaults()
    {
        QCOMPARE(tl::TL_inputPeerUser().accessHash.value, Q_UINT64_C(0));
        QCOMPARE(tl::TL_peerEmail().byteSize(), 8);
        QVERIFY(tl::TL_userStatusContainer().status.isNull());
        QCOMPARE(tl::TL_usersStatuses().byteSize(), 12);
        tl::TL_inputPeerEmail a, b;
        QVERIFY(a.userId.cdata(tl::core::TLstring::kTypeId) !=
                b.userId.cdata(tl::core::TLstring::kTypeId));
    }
};

QTEST_GUILESS_MAIN(PeersTest)
#include "tst_peers.moc"
