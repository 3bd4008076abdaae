// Message senders, anonymous participants, external users and input users:
// exact words and texts, dispatch and the failures of decoding.

#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Accessor = std::function<RVLModel*(RVLModel*)>;

Q_DECLARE_METATYPE(Accessor)

namespace {

template <class T, class C>
Accessor accessor(C* (T::*get)())
{
    return [get](RVLModel* m) -> RVLModel* { return (dynamic_cast<T*>(m)->*get)(); };
}

QSharedPointer<tl::TLCompositeUserId> registered(int id)
{
    return QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(id));
}

QSharedPointer<tl::TLCompositeUserId> email(const char* address)
{
    return QSharedPointer<tl::TL_compositeUserIdEmail>::create(TLstring(address));
}

}  // namespace

class SendersTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader sender = reader<tl::TLSenderId>();
        QTest::newRow("senderIdChannel 17")
            << make<tl::TL_senderIdChannel>(17) << sender << QList<quint32>{0xb56f41a4, 17}
            << QStringLiteral("\t[channelId] = 17") << QStringLiteral("00000011");
        // The composite id prints its own field, which prints the user id's.
        QTest::newRow("senderIdUser registered 5")
            << make<tl::TL_senderIdUser>(registered(5)) << sender
            << QList<quint32>{0x17b5b693, 0xc06e88fb, 0x4db8459a, 5}
            << QStringLiteral("\t[userId] = \t[id] = \t[id] = 5") << QStringLiteral("00000005");
        QTest::newRow("senderIdUser temporary")
            << make<tl::TL_senderIdUser>(QSharedPointer<tl::TLCompositeUserId>(
                   QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                       QSharedPointer<tl::TL_corvantoUserIdTemp>::create(
                           Q_UINT64_C(0x0000000100000002)))))
            << sender << QList<quint32>{0x17b5b693, 0xc06e88fb, 0xf0470226, 2, 1}
            << QStringLiteral("\t[userId] = \t[id] = \t[id] = 4294967298")
            << QStringLiteral("00000002 00000001");
        QTest::newRow("senderIdUser abc")
            << make<tl::TL_senderIdUser>(email("abc")) << sender
            << QList<quint32>{0x17b5b693, 0x68f08a4c, kAbc}
            << QStringLiteral("\t[userId] = \t[id] = \"abc\"") << QStringLiteral("63626103");
        QTest::newRow("senderIdChannelSigned 3 abc")
            << make<tl::TL_senderIdChannelSigned>(3, email("abc")) << sender
            << QList<quint32>{0xd096a350, 3, 0x68f08a4c, kAbc}
            << QStringLiteral("\t[channelId] = 3\n\t[userId] = \t[id] = \"abc\"")
            << QStringLiteral("00000003 63626103");
        QTest::newRow("senderIdChannelSigned -1 registered 7")
            << make<tl::TL_senderIdChannelSigned>(-1, registered(7)) << sender
            << QList<quint32>{0xd096a350, 0xffffffff, 0xc06e88fb, 0x4db8459a, 7}
            << QStringLiteral("\t[channelId] = -1\n\t[userId] = \t[id] = \t[id] = 7")
            << QStringLiteral("ffffffff 00000007");
        QTest::newRow("senderIdAnonymousUser")
            << make<tl::TL_senderIdAnonymousUser>(Q_UINT64_C(0x0000000100000002)) << sender
            << QList<quint32>{0xf737fb9e, 2, 1} << QStringLiteral("\t[anonUserId] = 4294967298")
            << QStringLiteral("00000002 00000001");

        const Reader participant = reader<tl::TLAnonymousParticipantId>();
        QTest::newRow("anonymousParticipantId 9")
            << make<tl::TL_anonymousParticipantId>(Q_UINT64_C(9)) << participant
            << QList<quint32>{0xe35a700f, 9, 0} << QStringLiteral("\t[anonUserId] = 9")
            << QStringLiteral("00000009 00000000");
        QTest::newRow("anonymousParticipantIdSelf max")
            << make<tl::TL_anonymousParticipantIdSelf>(Q_UINT64_C(0x7fffffffffffffff))
            << participant << QList<quint32>{0xfd77ea00, 0xffffffff, 0x7fffffff}
            << QStringLiteral("\t[anonUserId] = 9223372036854775807")
            << QStringLiteral("ffffffff 7fffffff");

        const Reader input = reader<tl::TLInputUser>();
        QTest::newRow("inputUser 7")
            << make<tl::TL_inputUser>(7, Q_UINT64_C(0x0000000100000002)) << input
            << QList<quint32>{0x78e80271, 7, 2, 1}
            << QStringLiteral("\t[userId] = 7\n\t[accessHash] = 4294967298")
            << QStringLiteral("00000007 00000002 00000001");
        QTest::newRow("inputUser negative id")
            << make<tl::TL_inputUser>(-2, Q_UINT64_C(0xffffffffffffffff)) << input
            << QList<quint32>{0x78e80271, 0xfffffffe, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[userId] = -2\n\t[accessHash] = 18446744073709551615")
            << QStringLiteral("fffffffe ffffffff ffffffff");
        QTest::newRow("inputUserSelf") << make<tl::TL_inputUserSelf>() << input
                                       << QList<quint32>{0x0d248c94} << QString() << QString();

        const Reader external = reader<tl::TLExternalUser>();
        QTest::newRow("externalUserEmail empty")
            << make<tl::TL_externalUserEmail>() << external << QList<quint32>{0x2857e24e, 0, 0}
            << QStringLiteral("\t[id] = \"\"\n\t[name] = \"\"")
            << QStringLiteral("00000000 00000000");
        QTest::newRow("externalUserEmail abc")
            << make<tl::TL_externalUserEmail>(TLstring("abc"), TLstring("")) << external
            << QList<quint32>{0x2857e24e, kAbc, 0}
            << QStringLiteral("\t[id] = \"abc\"\n\t[name] = \"\"")
            << QStringLiteral("63626103 00000000");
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

        const Reader sender = reader<tl::TLSenderId>();
        const Reader participant = reader<tl::TLAnonymousParticipantId>();
        QTest::newRow("zero to TLSenderId")
            << sender << QList<quint32>{0, 1}
            << QStringLiteral("TLSenderId::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("TLSenderId at the end")
            << sender << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        // The outer id stays consumed; the nested factory names itself.
        QTest::newRow("senderIdUser with a zero user id")
            << sender << QList<quint32>{0x17b5b693, 0}
            << QStringLiteral("TLCompositeUserId::create : [bad type id : 0x00000000]") << 1;
        QTest::newRow("signed sender with a peer as user")
            << sender << QList<quint32>{0xd096a350, 3, 0xe18f6db2, 5}
            << QStringLiteral("TLCompositeUserId::create : [bad type id : 0xe18f6db2]") << 2;
        QTest::newRow("composite id with a zero user id")
            << sender << QList<quint32>{0xd096a350, 3, 0xc06e88fb, 0}
            << QStringLiteral("TLCorvantoUserId::create : [bad type id : 0x00000000]") << 3;
        QTest::newRow("participant to TLSenderId")
            << sender << QList<quint32>{0xe35a700f, 9, 0}
            << QStringLiteral("TLSenderId::create : [bad type id : 0xe35a700f]") << 0;
        QTest::newRow("sender to TLAnonymousParticipantId")
            << participant << QList<quint32>{0xf737fb9e, 9, 0}
            << QStringLiteral("TLAnonymousParticipantId::create : [bad type id : 0xf737fb9e]") << 0;
        // The low word is read; the high word is missing.
        QTest::newRow("participant cut in anonUserId")
            << participant << QList<quint32>{0xe35a700f, 9}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
        QTest::newRow("sender cut in channelId")
            << sender << QList<quint32>{0xb56f41a4}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 1;
        QTest::newRow("email sender longer than the stream")
            << sender << QList<quint32>{0x17b5b693, 0x68f08a4c, 0x00626109}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 2;

        const Reader input = reader<tl::TLInputUser>();
        const Reader external = reader<tl::TLExternalUser>();
        QTest::newRow("input user to TLExternalUser")
            << external << QList<quint32>{0x78e80271, 7, 2, 1}
            << QStringLiteral("TLExternalUser::create : [bad type id : 0x78e80271]") << 0;
        QTest::newRow("external user to TLInputUser")
            << input << QList<quint32>{0x2857e24e, 0, 0}
            << QStringLiteral("TLInputUser::create : [bad type id : 0x2857e24e]") << 0;
        QTest::newRow("input peer to TLInputUser")
            << input << QList<quint32>{0x65ddcb5d, 7, 2, 1}
            << QStringLiteral("TLInputUser::create : [bad type id : 0x65ddcb5d]") << 0;
        QTest::newRow("inputUser cut in accessHash")
            << input << QList<quint32>{0x78e80271, 7, 2}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;
        QTest::newRow("external user with a bad first byte")
            << external << QList<quint32>{0x2857e24e, kAbc, 0x000000ff}
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]") << 2;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void badIdCarriesBothIds()
    {
        TLstream stream = streamOf({0xf737fb9e, 1, 0});
        try {
            tl::TLAnonymousParticipantId::create(stream);
            QFAIL("read succeeded");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(e.location(), std::string("TLAnonymousParticipantId::create"));
            QCOMPARE(e.badId(), 0xf737fb9eu);
            QCOMPARE(e.validId(), 0u);
        }
    }

    // The own accessor gives the object; every other one gives null.
    void downcasts_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QList<Accessor>>("accessors");
        QTest::addColumn<int>("own");

        using S = tl::TLSenderId;
        const QList<Accessor> senders = {
            accessor(&S::asSenderIdUser), accessor(&S::asSenderIdChannel),
            accessor(&S::asSenderIdChannelSigned), accessor(&S::asSenderIdAnonymousUser)};
        QTest::newRow("senderIdUser")
            << reader<S>() << QList<quint32>{0x17b5b693, 0x68f08a4c, kAbc} << senders << 0;
        QTest::newRow("senderIdChannel")
            << reader<S>() << QList<quint32>{0xb56f41a4, 17} << senders << 1;
        QTest::newRow("senderIdChannelSigned")
            << reader<S>() << QList<quint32>{0xd096a350, 3, 0x68f08a4c, kAbc} << senders << 2;
        QTest::newRow("senderIdAnonymousUser")
            << reader<S>() << QList<quint32>{0xf737fb9e, 1, 0} << senders << 3;

        using P = tl::TLAnonymousParticipantId;
        const QList<Accessor> participants = {accessor(&P::asAnonymousParticipantId),
                                              accessor(&P::asAnonymousParticipantIdSelf)};
        QTest::newRow("anonymousParticipantId")
            << reader<P>() << QList<quint32>{0xe35a700f, 1, 0} << participants << 0;
        QTest::newRow("anonymousParticipantIdSelf")
            << reader<P>() << QList<quint32>{0xfd77ea00, 1, 0} << participants << 1;

        using I = tl::TLInputUser;
        const QList<Accessor> inputs = {accessor(&I::asInputUser), accessor(&I::asInputUserSelf)};
        QTest::newRow("inputUser")
            << reader<I>() << QList<quint32>{0x78e80271, 7, 2, 1} << inputs << 0;
        QTest::newRow("inputUserSelf") << reader<I>() << QList<quint32>{0x0d248c94} << inputs << 1;

        QTest::newRow("externalUserEmail")
            << reader<tl::TLExternalUser>() << QList<quint32>{0x2857e24e, kAbc, 0}
            << QList<Accessor>{accessor(&tl::TLExternalUser::asExternalUserEmail)} << 0;
    }

    void downcasts()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QList<Accessor>, accessors);
        QFETCH(int, own);

        TLstream stream = streamOf(wire);
        const QSharedPointer<RVLModel> object = qSharedPointerDynamicCast<RVLModel>(read(stream));
        QCOMPARE(stream.readCursor(), wire.size());
        for (int i = 0; i < accessors.size(); ++i)
            QCOMPARE(accessors[i](object.data()), i == own ? object.data() : nullptr);
    }

    // What the peer model takes from a read sender and participant.
    void fieldsThroughDowncasts()
    {
        TLstream stream = streamOf({0x17b5b693, 0xc06e88fb, 0x4db8459a, 5, 0xd096a350, 3,
                                    0x68f08a4c, kAbc, 0xfd77ea00, 0xffffffff, 0x7fffffff});
        const auto user = tl::TLSenderId::create(stream);
        QCOMPARE(stream.readCursor(), 4);
        const auto composite = user->asSenderIdUser()->userId;
        QCOMPARE(composite->asCompositeUserIdCorvanto()->id->asCorvantoUserId()->id.value, 5);
        QVERIFY(composite->asCompositeUserIdEmail() == nullptr);

        const auto signedBy = tl::TLSenderId::create(stream);
        QCOMPARE(signedBy->asSenderIdChannelSigned()->channelId.value, 3);
        QCOMPARE(signedBy->asSenderIdChannelSigned()
                     ->userId->asCompositeUserIdEmail()
                     ->id.cdata(TLstring::kTypeId)
                     ->value,
                 std::string("abc"));

        const auto self = tl::TLAnonymousParticipantId::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(self->anonUserId.value, Q_UINT64_C(0x7fffffffffffffff));
        QVERIFY(self->asAnonymousParticipantIdSelf() != nullptr);
    }

    void defaults()
    {
        QVERIFY(tl::TL_senderIdUser().userId.isNull());
        QVERIFY(tl::TL_senderIdChannelSigned().userId.isNull());
        QCOMPARE(tl::TL_senderIdChannel().byteSize(), 8);
        QCOMPARE(tl::TL_senderIdAnonymousUser().byteSize(), 12);
        QCOMPARE(tl::TL_anonymousParticipantId().byteSize(), 12);
        QCOMPARE(tl::TL_inputUser().byteSize(), 16);
        QCOMPARE(tl::TL_inputUserSelf().byteSize(), 4);
        QCOMPARE(tl::TL_externalUserEmail().byteSize(), 12);
        tl::TL_externalUserEmail a, b;
        QVERIFY(a.id.cdata(TLstring::kTypeId) != b.id.cdata(TLstring::kTypeId));
        QVERIFY(a.id.cdata(TLstring::kTypeId) != a.name.cdata(TLstring::kTypeId));
    }

    // A sender without its user cannot be written or sized; it prints the
    // missing object as empty text.
    void nullUserField()
    {
        const tl::TL_senderIdChannelSigned sender;
        TLstream stream;
        try {
            sender.write(stream);
            QFAIL("written");
        } catch (const RVException& e) {
            QCOMPARE(e.location(), std::string("TL_senderIdChannelSigned::writeFields"));
            QCOMPARE(e.message(), std::string("null field userId"));
        }
        try {
            (void)sender.byteSize();
            QFAIL("sized");
        } catch (const RVException& e) {
            QCOMPARE(e.location(), std::string("TL_senderIdChannelSigned::fieldsByteSize"));
        }
        QCOMPARE(sender.toString(), QStringLiteral("\t[channelId] = 0\n\t[userId] = "));
    }
};

QTEST_GUILESS_MAIN(SendersTest)
#include "tst_senders.moc"
