// Peer ids from protocol ids, external-user numbering, user actions and
// status lines.

#include "base/model/peerstatus.h"
#include "base/model/useraction.h"
#include "base/values/peerid.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/userstatus.h"

#include <QTest>

#include <functional>

using crv::base::RVUserAction;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace QTest {
// Qt Test calls this when a QCOMPARE of two peers fails, and frees the result with delete[], so
// the text has to come from qstrdup(). The specialisation must stand before the first QCOMPARE on
// a PeerId, or that comparison would already have used the general template.
template <>
char* toString(const PeerId& peer)
{
    // The type is a signed byte, so it goes through quint8 first: a default PeerId prints as {255,
    // 0}, not {-1, 0}.
    return qstrdup(QStringLiteral("{%1, %2}").arg(int(quint8(peer.type))).arg(peer.id).toUtf8());
}
}  // namespace QTest

namespace {

// Takes the type as a bare number, so the rows below pin the stored values themselves: 0 user, 1
// chat, 2 channel, 3 external user, 4 bookmarks, 5 anonymous chat. Renumbering the types would
// fail here even if every name still matched.
PeerId peer(int type, qint64 id)
{
    return PeerId{qint8(type), id};
}

// A user id is wrapped twice: the plain id sits inside a composite id, which can hold a temporary
// id or an e-mail address instead.
QSharedPointer<tl::TLCompositeUserId> corvantoUser(qint32 id)
{
    return QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(id));
}

QSharedPointer<tl::TLCompositeUserId> emailUser(const QString& email)
{
    return QSharedPointer<tl::TL_compositeUserIdEmail>::create(TLstring(email));
}

using PeerMaker = std::function<QSharedPointer<tl::TLPeer>()>;
using SenderMaker = std::function<QSharedPointer<tl::TLSenderId>()>;
using ActionMaker = std::function<QSharedPointer<tl::TLSendMessageAction>()>;

}  // namespace

// Test data columns pass through Qt's meta-type system, so the function types need declaring, and
// the macro has to stand outside any namespace. The columns hold makers, not ready objects, so
// each call in a test builds a fresh protocol object.
Q_DECLARE_METATYPE(PeerMaker)
Q_DECLARE_METATYPE(SenderMaker)
Q_DECLARE_METATYPE(ActionMaker)

class TestPeerIds : public QObject {
    Q_OBJECT

private slots:
    // Runs first: the numbering is process-wide and starts at 1.
    void emailNumbering();
    void emailOutsideTheList_data();
    void emailOutsideTheList();

    void senderIds_data();
    void senderIds();
    void compositeIds();

    void toPeerId_data();
    void toPeerId();
    void toPeerIdSameEmailTwice();

    void actionFromProtocol_data();
    void actionFromProtocol();
    void unknownActionConstructor();
    void actionTexts_data();
    void actionTexts();
    void actionToProtocol_data();
    void actionToProtocol();

    void peerStatus();
    void ordering();
};

// Numbers are given in the order addresses are first seen. A slot placed before this one that
// turns an e-mail into a peer would shift the 1, 2 and 3 expected here.
void TestPeerIds::emailNumbering()
{
    using namespace crv::base;
    QCOMPARE(externalUserPeerId(QStringLiteral("ann@example.org")), peer(3, 1));
    QCOMPARE(externalUserPeerId(QStringLiteral("bob@example.org")), peer(3, 2));
    // A known address gets its old number back and uses up no new one, which is why the next new
    // address gets 3 and not 4.
    QCOMPARE(externalUserPeerId(QStringLiteral("ann@example.org")), peer(3, 1));
    // Letter case counts.
    QCOMPARE(externalUserPeerId(QStringLiteral("Ann@example.org")), peer(3, 3));
    QCOMPARE(externalUserEmail(peer(3, 1)), QStringLiteral("ann@example.org"));
    QCOMPARE(externalUserEmail(peer(3, 2)), QStringLiteral("bob@example.org"));
    QCOMPARE(externalUserEmail(peer(3, 3)), QStringLiteral("Ann@example.org"));
}

void TestPeerIds::emailOutsideTheList_data()
{
    QTest::addColumn<PeerId>("id");
    // Numbers start at 1, so 0 must not reach the first entry.
    QTest::newRow("id 0") << peer(3, 0);
    // This row holds as long as the whole process has numbered fewer than 1000 addresses.
    QTest::newRow("beyond the list") << peer(3, 1000);
    QTest::newRow("negative") << peer(3, -1);
    // Number 1 is in the list by now, so this row passes only if the peer's type is looked at
    // before its id.
    QTest::newRow("a user") << peer(0, 1);
    QTest::newRow("no peer") << PeerId();
}

void TestPeerIds::emailOutsideTheList()
{
    QFETCH(PeerId, id);
    QVERIFY(crv::base::externalUserEmail(id).isEmpty());
}

void TestPeerIds::senderIds_data()
{
    QTest::addColumn<SenderMaker>("make");
    QTest::addColumn<PeerId>("expected");

    QTest::newRow("user") << SenderMaker([] {
        return QSharedPointer<tl::TL_senderIdUser>::create(corvantoUser(-5));
    }) << peer(0, -5);
    QTest::newRow("channel") << SenderMaker([] {
        return QSharedPointer<tl::TL_senderIdChannel>::create(77);
    }) << peer(2, 77);
    // The channel id 77 is dropped; a signed post counts as coming from the user who signed it.
    QTest::newRow("signed channel gives the user") << SenderMaker([] {
        return QSharedPointer<tl::TL_senderIdChannelSigned>::create(77, corvantoUser(9));
    }) << peer(0, 9);
    // The anonymous id 12 is not carried over: the result equals a default PeerId, the same answer
    // as for a null sender.
    QTest::newRow("anonymous sender") << SenderMaker([] {
        return QSharedPointer<tl::TL_senderIdAnonymousUser>::create(TLlong(12));
    }) << PeerId();
    QTest::newRow("null") << SenderMaker([] { return QSharedPointer<tl::TLSenderId>(); })
                          << PeerId();
}

void TestPeerIds::senderIds()
{
    QFETCH(SenderMaker, make);
    QFETCH(PeerId, expected);
    QCOMPARE(crv::base::peerIdFromSenderId(make()), expected);
}

void TestPeerIds::compositeIds()
{
    using namespace crv::base;
    QCOMPARE(peerIdFromCompositeUserId(corvantoUser(42)), peer(0, 42));
    // The same 42 as a temporary id gives no peer, so it can't be mistaken for user 42.
    QCOMPARE(peerIdFromCompositeUserId(QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                 QSharedPointer<tl::TL_corvantoUserIdTemp>::create(TLlong(42)))),
             PeerId());
    const PeerId email = peerIdFromCompositeUserId(emailUser(QStringLiteral("cid@example.org")));
    // Only the type and the way back to the address are checked, since the number depends on how
    // many addresses earlier tests have used.
    QCOMPARE(email.type, PeerId::ExternalUser);
    QCOMPARE(externalUserEmail(email), QStringLiteral("cid@example.org"));
    QCOMPARE(peerIdFromCompositeUserId({}), PeerId());
    const PeerId none = PeerId();
    // "No peer" is type 255 with id 0. It can't be told from the id alone, and type 0 would mean a
    // user.
    QCOMPARE(int(quint8(none.type)), 255);
    QCOMPARE(none.id, 0);
}

void TestPeerIds::toPeerId_data()
{
    QTest::addColumn<PeerMaker>("make");
    QTest::addColumn<PeerId>("expected");

    QTest::newRow("user") << PeerMaker([] { return QSharedPointer<tl::TL_peerUser>::create(1234); })
                          << peer(0, 1234);
    // The 32-bit id is widened to 64 bits with its sign: -2 must stay -2 and not become
    // 4294967294.
    QTest::newRow("negative user sign-extends")
        << PeerMaker([] { return QSharedPointer<tl::TL_peerUser>::create(-2); }) << peer(0, -2);
    QTest::newRow("chat") << PeerMaker([] { return QSharedPointer<tl::TL_peerChat>::create(-7); })
                          << peer(1, -7);
    QTest::newRow("channel") << PeerMaker([] {
        return QSharedPointer<tl::TL_peerChannel>::create(0x7fffffff);
    }) << peer(2, 0x7fffffff);
    // Bookmarks carry no id in the protocol, so they get the fixed id 1.
    QTest::newRow("bookmarks") << PeerMaker([] {
        return QSharedPointer<tl::TL_peerBookmarks>::create();
    }) << peer(4, 1);
    // This id needs more than 32 bits; cut to 32 it would come out as 0x34567890.
    QTest::newRow("anonymous chat") << PeerMaker([] {
        return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(0x1234567890ull));
    }) << peer(5, 0x1234567890ll);
    QTest::newRow("null") << PeerMaker([] { return QSharedPointer<tl::TLPeer>(); }) << PeerId();
}

void TestPeerIds::toPeerId()
{
    QFETCH(PeerMaker, make);
    QFETCH(PeerId, expected);
    QCOMPARE(crv::base::toPeerId(make()), expected);
}

void TestPeerIds::toPeerIdSameEmailTwice()
{
    // Each call builds a separate protocol object, so the two peers can only be equal through the
    // address text. The accented letter also checks that the text survives the trip through the
    // protocol string.
    const auto email = [] {
        return QSharedPointer<tl::TL_peerEmail>::create(TLstring(QStringLiteral("dé@example.org")));
    };
    const PeerId first = crv::base::toPeerId(email());
    QCOMPARE(first.type, PeerId::ExternalUser);
    QCOMPARE(crv::base::toPeerId(email()), first);
    QCOMPARE(crv::base::externalUserEmail(first), QStringLiteral("dé@example.org"));
}

void TestPeerIds::actionFromProtocol_data()
{
    QTest::addColumn<ActionMaker>("make");
    QTest::addColumn<int>("kind");
// The name is used twice, as the row label and as the end of the class name, which a function
// could not do. ROW(Typing, 1) makes a row "Typing" that creates a TL_sendMessageActionTyping and
// expects kind 1.
#define ROW(name, k)                                                     \
    QTest::newRow(#name) << ActionMaker([] {                             \
        return QSharedPointer<tl::TL_sendMessageAction##name>::create(); \
    }) << int(k)
    ROW(Cancel, 0);
    ROW(Typing, 1);
    ROW(UploadPhoto, 2);
    ROW(UploadDocument, 3);
    ROW(UploadAudio, 4);
    ROW(UploadVideo, 5);
    ROW(RecordAudio, 6);
    ROW(RecordVideo, 7);
    ROW(GeoLocation, 8);
#undef ROW
}

void TestPeerIds::actionFromProtocol()
{
    QFETCH(ActionMaker, make);
    QFETCH(int, kind);
    // The recorder has to exist before the action, because the conversion and its log line happen
    // in the constructor.
    testsupport::LogRecorder log;
    const RVUserAction action(make(), 1700000000);
    QCOMPARE(action.kind(), kind);
    QCOMPARE(action.time(), 1700000000);
    // Converts back and compares constructor ids, so kind and constructor have to agree in both
    // directions.
    QCOMPARE(action.toTLaction()->typeId(), make()->typeId());
    QCOMPARE(log.count(QStringLiteral("unknown action type")), 0);
}

void TestPeerIds::unknownActionConstructor()
{
    testsupport::LogRecorder log;
    // This constructor has no kind of its own. It falls back to 0, the kind of Cancel, keeps its
    // time, and leaves one log line.
    const RVUserAction action(QSharedPointer<tl::TL_sendMessageActionChooseContact>::create(), 5);
    QCOMPARE(action.kind(), 0);
    QCOMPARE(action.time(), 5);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().contains(
        QLatin1String("INFO RVUserAction::RVUserAction() unknown action type")));
}

void TestPeerIds::actionTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Kind 0 has no text, and neither do 9 and -1, the values just outside the known range of 0 to
    // 8.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << QStringLiteral("typing");
    QTest::newRow("2") << 2 << QStringLiteral("uploading photo");
    QTest::newRow("3") << 3 << QStringLiteral("uploading document");
    QTest::newRow("4") << 4 << QStringLiteral("uploading audio");
    QTest::newRow("5") << 5 << QStringLiteral("uploading video");
    QTest::newRow("6") << 6 << QStringLiteral("recording audio");
    QTest::newRow("7") << 7 << QStringLiteral("recording video");
    QTest::newRow("8") << 8 << QStringLiteral("sending geolocation");
    QTest::newRow("9") << 9 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void TestPeerIds::actionTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(RVUserAction(kind, 0).text(), text);
}

void TestPeerIds::actionToProtocol_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("typeId");
    QTest::addColumn<bool>("logged");
    QTest::newRow("0") << 0 << tl::TL_sendMessageActionCancel::kTypeId << false;
    QTest::newRow("1") << 1 << tl::TL_sendMessageActionTyping::kTypeId << false;
    QTest::newRow("8") << 8 << tl::TL_sendMessageActionGeoLocation::kTypeId << false;
    // Kinds out of range are sent as Cancel, the same constructor as kind 0; only the log line
    // tells the two cases apart.
    QTest::newRow("9") << 9 << tl::TL_sendMessageActionCancel::kTypeId << true;
    QTest::newRow("-1") << -1 << tl::TL_sendMessageActionCancel::kTypeId << true;
}

void TestPeerIds::actionToProtocol()
{
    QFETCH(int, kind);
    QFETCH(quint32, typeId);
    QFETCH(bool, logged);
    testsupport::LogRecorder log;
    QCOMPARE(RVUserAction(kind, 0).toTLaction()->typeId(), typeId);
    QCOMPARE(log.count(QStringLiteral("INFO RVUserAction::toTLaction() unknown action type")),
             logged ? 1 : 0);
}

void TestPeerIds::peerStatus()
{
    using crv::base::PeerStatus;
    QVERIFY(PeerStatus().isEmpty());
    // A colour and a refresh delay do not make a status: without text it still counts as empty.
    const PeerStatus empty(QString(), crv::gui::Color(0, 183, 0, 255), 60000);
    QVERIFY(empty.isEmpty());
    const PeerStatus online(QStringLiteral("Online"), crv::gui::Color(0, 183, 0, 255), 60000);
    QVERIFY(!online.isEmpty());
    const PeerStatus copy = online;
    QCOMPARE(copy.text(), QStringLiteral("Online"));
    // QColor(0, 183, 0) has an alpha of 255 by default, so it equals the colour given with four
    // values.
    QCOMPARE(copy.color()->color, QColor(0, 183, 0));
    QCOMPARE(copy.refreshDelay(), 60000);
}

void TestPeerIds::ordering()
{
    // The type decides before the id: user 5 sorts ahead of chat 1 although its id is larger.
    QVERIFY(peer(0, 5) < peer(1, 1));
    QVERIFY(peer(1, 1) < peer(1, 2));
    QVERIFY(peer(2, 3) != peer(3, 3));
    // The round trip needs PeerId to be known to the meta-type system, which the PeerId columns
    // above rely on too.
    QCOMPARE(QVariant::fromValue(peer(2, 3)).value<PeerId>(), peer(2, 3));
}

// A core application is enough here: QColor is a plain value and no pixmap is made.
QTEST_GUILESS_MAIN(TestPeerIds)
#include "tst_peerids.moc"
