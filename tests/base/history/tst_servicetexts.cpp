// Service message texts: the line each action gives, with the model's names,
// on a real context and model; messages are written to a stream and read
// back by the generated factory.

#include "base/history/servicetexts.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/text/richtext.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QDateTime>
#include <QTest>

#include <functional>
#include <memory>

using namespace crv::base;
using namespace msgrig;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

constexpr qint32 kOrganization = 7;
constexpr qint32 kSelf = 100;
constexpr qint32 kIda = 80;
constexpr qint32 kOle = 81;
constexpr qint32 kStranger = 99;  // not in the model
constexpr qint32 kOdd = 82;       // named with markup, in one test only
// The first term is a multiple of 86400, so the sum falls at 13:07 UTC. The hour shown depends on
// the local time zone, which is why expected texts use at().
constexpr qint32 kDate = 1767225600 + 13 * 3600 + 7 * 60;

using ActionFactory = std::function<QSharedPointer<tl::TLMessageAction>()>;

// Supplies the organization name that ends the "just joined" line; the other texts do not use it.
class NamedContext : public rig::TestContext {
public:
    NamedContext() : rig::TestContext(kOrganization) {}
    QString organizationName() const override { return QStringLiteral("Acme"); }
};

// 0 for an anonymous sender of id 500.
QSharedPointer<tl::TLSenderId> senderFor(qint32 id)
{
    // Rows that need the anonymous sender to act on itself list participant 500; other ids stand
    // for somebody else.
    if (id == 0)
        return QSharedPointer<tl::TL_senderIdAnonymousUser>::create(TLlong(500));
    return senderOf(id);
}

// Only the user id differs between participants; the other two values are the same for each, so
// rows can vary nothing but who is listed. An empty id list gives an empty vector.
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> members(
    const QList<qint32>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> list;
    for (qint32 id : ids)
        list.append(
            QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(kSelf), TLint(1700)));
    return list;
}

// The anonymous counterpart of members(): ids are wrapped as anonymous participant ids, and each
// participant gets the regular role.
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>
anonymousMembers(const QList<qint64>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>
        list;
    for (qint64 id : ids)
        list.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(id))),
            QSharedPointer<tl::TL_roleRegular>::create()));
    return list;
}

// Sends the action through a stream inside a complete service message, so the texts are made from
// decoded objects. The message always names chat 4 as its peer, even in tests that pass a channel
// or no peer to the text function. The result is null if decoding gives nothing or another kind of
// message.
QSharedPointer<tl::TL_messageService> serviceMessage(
    qint32 from, const QSharedPointer<tl::TLMessageAction>& action)
{
    const QSharedPointer<tl::TLMessage> message = decoded<tl::TLMessage>(tl::TL_messageService(
        TLBool(false), TLBool(false), TLint(10), senderFor(from),
        QSharedPointer<tl::TL_peerChat>::create(TLint(4)), TLint(kDate), action));
    return message ? message.dynamicCast<tl::TL_messageService>() : nullptr;
}

// Returns a function that builds the action, not the action itself, so a table row can hold it.
// The arguments are evaluated when the row is added and captured by copy; each call then creates a
// new action from those copies. T cannot be deduced and has to be named.
template <typename T, typename... Args>
ActionFactory make(Args... args)
{
    return [=] { return QSharedPointer<tl::TLMessageAction>(QSharedPointer<T>::create(args...)); };
}

// Formats the message date in local time, so the expected call texts hold in whatever time zone
// the test runs. With the zone at UTC it gives "13:07".
QString at()
{
    return QDateTime::fromSecsSinceEpoch(kDate).toString(QStringLiteral("hh:mm"));
}

}  // namespace

// Needed for the action column of the tables and for fetching it in the tests.
Q_DECLARE_METATYPE(ActionFactory)

class TestServiceTexts : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init() and cleanup() around each test function and, for tests with a table,
    // around each row. No row sees users, chats or photos that another one added.
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void channelWording();
    void unknownActionIsLogged_data();
    void unknownActionIsLogged();
    void photoOfAction();
    void nameLists();
    void anonymousNames();
    void outsideTextShownAsItStands_data();
    void outsideTextShownAsItStands();
    void rightToLeftNameFirst();
    void directionControlsStayOutOfTheLine();

private:
    // Usable only between init() and cleanup(), while context_ is set. QTest calls a _data
    // function before init(), so rows must not touch the model while the table is being filled.
    RVModel* model() const { return context_->model(); }

    std::unique_ptr<NamedContext> context_;
};

void TestServiceTexts::init()
{
    context_ = std::make_unique<NamedContext>();
    model()->addUser(selfRecord(kSelf, kOrganization), true);
    // The record helper adds the last name, so this user appears as "Ida Last" in the expected
    // lines. The self user appears as "Me Myself".
    model()->addUser(userRecord(kIda, kOrganization, QStringLiteral("Ida")), true);
    model()->addUser(userRecord(kOle, kOrganization, QStringLiteral("Ole")), true);
    // The call and conference texts depend on who the self user is, so a wrong id here stops the
    // test before it compares any text.
    QCOMPARE(model()->selfUserId(), qint64(kSelf));
}

void TestServiceTexts::cleanup()
{
    context_.reset();
}

// A row holds the sender, the action and the complete line expected for chat 4. Rows for similar
// actions differ in one respect, mostly whether the sender, the self user or an unknown id is
// involved, to pin down which condition picks the wording.
void TestServiceTexts::texts_data()
{
    QTest::addColumn<qint32>("from");
    QTest::addColumn<ActionFactory>("action");
    QTest::addColumn<QString>("expected");

    using namespace tl;
    namespace cl = tl::calls;
    namespace cf = tl::calls::conference;
    const auto title = TLstring(QStringLiteral("Board"));

    // The line names the sender only: neither the title nor the member Ole appears in it.
    QTest::newRow("group created")
        << kIda << make<TL_messageActionChatCreate>(title, members({kOle}), TLint(1))
        << "Ida Last created the group";
    // A sender the model does not hold still gives a full line, with "Unknown" in place of the
    // name.
    QTest::newRow("group created by unknown")
        << kStranger << make<TL_messageActionChatCreate>(title, members({}), TLint(1))
        << "Unknown created the group";
    QTest::newRow("channel created") << kIda << make<TL_messageActionChannelCreate>(title, TLint(1))
                                     << "Ida Last created the channel";
    // This line has no actor, although the message has a known sender.
    QTest::newRow("anonymous chat")
        << kIda << make<TL_messageActionAnonymousChatCreate>(title, anonymousMembers({}), TLint(1))
        << "Conversation created";
    // "Joined" needs the sender to be the only member listed. The next row adds Ole to the list,
    // and the wording changes to "added", with the sender named among the added as well.
    QTest::newRow("joined") << kIda << make<TL_messageActionChatAddUsers>(members({kIda}), TLint(1))
                            << "Ida Last joined group";
    QTest::newRow("added self and other")
        << kIda << make<TL_messageActionChatAddUsers>(members({kIda, kOle}), TLint(1))
        << "Ida Last added Ida Last, Ole Last";
    QTest::newRow("added unknown")
        << kIda << make<TL_messageActionChatAddUsers>(members({kOle, kStranger}), TLint(1))
        << "Ida Last added Ole Last, Unknown";
    // Sender 0 becomes anonymous id 500, the same id as the one listed, so this counts as joining.
    // With 501 and 502 in the next row it becomes "added". The names are "Unknown" because the
    // model holds no anonymous users here.
    QTest::newRow("anonymous joined") << 0
                                      << make<TL_messageActionAnonymousConversationAddParticipants>(
                                             anonymousMembers({500}), TLint(1))
                                      << "Unknown joined group";
    QTest::newRow("anonymous added") << 0
                                     << make<TL_messageActionAnonymousConversationAddParticipants>(
                                            anonymousMembers({501, 502}), TLint(1))
                                     << "Unknown added Unknown, Unknown";
    QTest::newRow("left") << kIda
                          << make<TL_messageActionChatDeleteUsers>(members({kIda}), TLint(1))
                          << "Ida Last left group";
    // When the sender is listed with others, the line gives all names, the sender's included, and
    // then adds "and left group". The self user is shown by name here, not as "You".
    QTest::newRow("removed and left")
        << kIda << make<TL_messageActionChatDeleteUsers>(members({kOle, kIda, kSelf}), TLint(1))
        << "Ida Last removed Ole Last, Ida Last, Me Myself and left group";
    QTest::newRow("removed") << kIda
                             << make<TL_messageActionChatDeleteUsers>(members({kOle}), TLint(1))
                             << "Ida Last removed Ole Last";
    // As with user ids, a list holding just the sender gives "left" and not "removed".
    QTest::newRow("anonymous left")
        << 0
        << make<TL_messageActionAnonymousConversationDeleteParticipants>(anonymousMembers({500}),
                                                                         TLint(1))
        << "Unknown left group";
    QTest::newRow("admins granted")
        << kIda << make<TL_messageActionConversationAddAdmins>(members({kOle, kSelf}), TLint(1))
        << "Ida Last granted administrator permissions to Ole Last, Me Myself";
    // The known sender is named as usual; only the anonymous member falls back to "Unknown".
    QTest::newRow("anonymous admins granted")
        << kIda
        << make<TL_messageActionAnonymousConversationAddAdmins>(anonymousMembers({7}), TLint(1))
        << "Ida Last granted administrator permissions to Unknown";
    QTest::newRow("admins revoked")
        << kIda << make<TL_messageActionConversationDeleteAdmins>(members({kOle}), TLint(1))
        << "Ida Last revoked administrator permissions from Ole Last";
    QTest::newRow("anonymous admins revoked")
        << kIda
        << make<TL_messageActionAnonymousConversationDeleteAdmins>(anonymousMembers({7}), TLint(1))
        << "Ida Last revoked administrator permissions from Unknown";
    // The flag picks the wording: true makes all members admins, false in the next row makes them
    // regular.
    QTest::newRow("democracy on") << kIda
                                  << make<TL_messageActionChatEditDemocracy>(TLBool(true), TLint(1))
                                  << "Ida Last made all members admins";
    QTest::newRow("democracy off")
        << kIda << make<TL_messageActionChatEditDemocracy>(TLBool(false), TLint(1))
        << "Ida Last made all members regular";
    // The non-ASCII title also checks that text survives the trip through the stream; the line
    // puts it in double quotes.
    QTest::newRow("title") << kIda
                           << make<TL_messageActionConversationEditTitle>(
                                  TLstring(QString::fromUtf8("Caf\xC3\xA9")), TLint(1))
                           << QString::fromUtf8("Ida Last changed group name to \"Caf\xC3\xA9\"");
    // Written as a lambda, so photoOf() runs when the test calls the factory; with make() the
    // photo would be built while the table is filled.
    QTest::newRow("photo changed") << kIda << ActionFactory([] {
        return QSharedPointer<TLMessageAction>(
            QSharedPointer<TL_messageActionConversationEditPhoto>::create(photoOf(77), TLint(1)));
    }) << "Ida Last changed group photo";
    // An empty photo in the same action means removal, so the photo's type decides between
    // "changed" and "removed".
    QTest::newRow("photo removed") << kIda << ActionFactory([] {
        return QSharedPointer<TLMessageAction>(
            QSharedPointer<TL_messageActionConversationEditPhoto>::create(
                QSharedPointer<TL_photoEmpty>::create(), TLint(1)));
    }) << "Ida Last removed group photo";
    // "Acme" comes from NamedContext, by way of the model's context.
    QTest::newRow("contact joined")
        << kOle << make<TL_messageActionContactJoined>() << "Ole Last just joined Acme";
    QTest::newRow("auth code") << kIda << make<TL_messageActionAuthCode>(TLint(40721))
                               << "Account verification code: 40721";
    // The direction follows from the sender alone: self gives "Outgoing", anybody else "Incoming".
    QTest::newRow("outgoing call")
        << kSelf << make<TL_messageActionCallCreate>(TLlong(1)) << "Outgoing call at " + at();
    QTest::newRow("incoming call")
        << kIda << make<TL_messageActionCallCreate>(TLlong(1)) << "Incoming call at " + at();
    const auto userParticipant = [](qint32 id) {
        return QSharedPointer<cl::TLCallParticipant>(
            QSharedPointer<cl::TL_callParticipantUser>::create(TLint(id)));
    };
    // Three outcomes share one action. A call cancelled by the self user reads "cancelled". From
    // another sender it reads "rejected" if the participant is the self user, as in the next row,
    // and "missed" if it is someone else, as with Ole.
    QTest::newRow("call cancelled by self")
        << kSelf << make<TL_messageActionCallCancel>(TLlong(1), userParticipant(kIda))
        << "Call cancelled at " + at();
    QTest::newRow("call rejected")
        << kIda << make<TL_messageActionCallCancel>(TLlong(1), userParticipant(kSelf))
        << "Call rejected at " + at();
    QTest::newRow("call missed") << kIda
                                 << make<TL_messageActionCallCancel>(TLlong(1),
                                                                     userParticipant(kOle))
                                 << "Call missed at " + at();
    // For anonymous participants the type of the id tells whether it is the user's own. This row
    // and the next both use the value 3, yet the Self type gives "rejected" and the plain one
    // "missed".
    QTest::newRow("call rejected anonymously")
        << kIda
        << make<TL_messageActionCallCancel>(
               TLlong(1),
               QSharedPointer<cl::TLCallParticipant>(
                   QSharedPointer<cl::TL_callParticipantAnonymousUser>::create(
                       QSharedPointer<TL_anonymousParticipantIdSelf>::create(TLlong(3)))))
        << "Call rejected at " + at();
    QTest::newRow("call missed anonymously")
        << kIda
        << make<TL_messageActionCallCancel>(
               TLlong(1), QSharedPointer<cl::TLCallParticipant>(
                              QSharedPointer<cl::TL_callParticipantAnonymousUser>::create(
                                  QSharedPointer<TL_anonymousParticipantId>::create(TLlong(3)))))
        << "Call missed at " + at();
    // 65 seconds are 1 minute and 5 seconds, shown as 01:05. From 3600 seconds on an hour part
    // without padding is added, so the next row shows 1:00:00.
    QTest::newRow("call ended") << kIda << make<TL_messageActionCallFinish>(TLlong(1), TLint(65))
                                << "Call ended (01:05) at " + at();
    QTest::newRow("call ended long")
        << kIda << make<TL_messageActionCallFinish>(TLlong(1), TLint(3600))
        << "Call ended (1:00:00) at " + at();
    QTest::newRow("upgraded") << kIda
                              << make<TL_messageActionCallUpgraded>(TLlong(1), TLint(4), TLint(9))
                              << "Call upgraded to conference at " + at();
    // Neither this line nor the one for disconnecting says who it was, although both the sender
    // and the participant are known.
    QTest::newRow("participant connected")
        << kIda << make<TL_messageActionCallParticipantConnected>(userParticipant(kOle))
        << "Call participant connected";
    QTest::newRow("participant disconnected")
        << kIda << make<TL_messageActionCallParticipantDisconnected>(userParticipant(kOle))
        << "Call participant disconnected";
    // Varies only who started the conference; the call type and the service are fixed and do not
    // show in the text. make() takes its arguments by value, so the factory keeps its own copy of
    // the pointer after this lambda returns.
    const auto conference = [](const QSharedPointer<cf::TLConferenceParticipantId>& by) {
        return make<TL_messageActionConferenceCallCreated>(
            TLlong(1), by,
            QSharedPointer<cf::TLConferenceCallType>(
                QSharedPointer<cf::TL_conferenceCallTypeBroadcast>::create()),
            TLBool(false),
            QSharedPointer<cf::TLConferenceCallService>(
                QSharedPointer<cf::TL_conferenceCallServiceJanus>::create()));
    };
    const auto byUser = [](qint32 id) {
        return QSharedPointer<cf::TLConferenceParticipantId>(
            QSharedPointer<cf::TL_conferenceParticipantId>::create(TLint(id)));
    };
    // The message comes from Ida in all the conference rows, but the line names the starter held
    // in the action: "You" for the self user here, Ole in the next row.
    QTest::newRow("conference by self")
        << kIda << conference(byUser(kSelf)) << "You started a conference";
    QTest::newRow("conference by user")
        << kIda << conference(byUser(kOle)) << "Ole Last started a conference";
    QTest::newRow("conference by unknown")
        << kIda << conference(byUser(kStranger)) << "??? started a conference";
    QTest::newRow("conference by own anonymous identity")
        << kIda
        << conference(QSharedPointer<cf::TLConferenceParticipantId>(
               QSharedPointer<cf::TL_conferenceParticipantIdAnonymous>::create(
                   QSharedPointer<TL_anonymousParticipantIdSelf>::create(TLlong(3)))))
        << "You started a conference";
    QTest::newRow("conference by other anonymous")
        << kIda
        << conference(QSharedPointer<cf::TLConferenceParticipantId>(
               QSharedPointer<cf::TL_conferenceParticipantIdAnonymous>::create(
                   QSharedPointer<TL_anonymousParticipantId>::create(TLlong(3)))))
        << "??? started a conference";
    // 125 seconds are 2 minutes and 5 seconds. Unlike the line for an ended call, this one has no
    // time of day.
    QTest::newRow("conference ended")
        << kIda << make<TL_messageActionConferenceCallFinished>(TLlong(1), TLint(125))
        << "Conference ended (02:05)";
    // Texts are compared to the letter: this line has "canceled" where the call line has
    // "cancelled".
    QTest::newRow("conference cancelled")
        << kIda << make<TL_messageActionConferenceCallCancelled>(TLlong(1))
        << "Conference canceled";
}

void TestServiceTexts::texts()
{
    QFETCH(qint32, from);
    QFETCH(ActionFactory, action);
    QFETCH(QString, expected);

    // The recorder has to exist before the text is made. A count of 0 at the end shows that the
    // action was recognized and did not take the logged fallback.
    testsupport::LogRecorder log;
    const auto message = serviceMessage(from, action());
    QVERIFY(message);
    QCOMPARE(serviceMessageText(model(), model()->findOrCreateChat(4), *message), expected);
    QCOMPARE(log.count(QStringLiteral("unknown service message")), 0);
}

// The same decoded title message gives channel or group wording depending on the peer passed in,
// so the choice rests on that argument and not on the peer stored in the message.
void TestServiceTexts::channelWording()
{
    RVChannel* channel = model()->findOrCreateChannel(5);
    const auto title =
        serviceMessage(kIda, QSharedPointer<tl::TL_messageActionConversationEditTitle>::create(
                                 TLstring(QStringLiteral("News")), TLint(1)));
    QCOMPARE(serviceMessageText(model(), channel, *title),
             QStringLiteral("Ida Last changed channel name to \"News\""));
    const auto photo =
        serviceMessage(kIda, QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
                                 QSharedPointer<tl::TL_photoEmpty>::create(), TLint(1)));
    QCOMPARE(serviceMessageText(model(), channel, *photo),
             QStringLiteral("Ida Last removed channel photo"));
    // Without a peer the group wording is used.
    QCOMPARE(serviceMessageText(model(), nullptr, *title),
             QStringLiteral("Ida Last changed group name to \"News\""));
}

// The id column holds the hex digits as the log prints them, without a prefix; the test puts the
// "0x " in front.
void TestServiceTexts::unknownActionIsLogged_data()
{
    QTest::addColumn<ActionFactory>("action");
    QTest::addColumn<QString>("id");
    QTest::newRow("pinned message")
        << make<tl::TL_messageActionConversationEditPinnedMessage>(TLint(3), TLint(1))
        << "3002b6a6";
    QTest::newRow("empty") << make<tl::TL_messageActionEmpty>() << "3891f184";
}

// An action without a text of its own must not fail: the line becomes "---" and the log gets
// exactly one entry with the action's id.
void TestServiceTexts::unknownActionIsLogged()
{
    QFETCH(ActionFactory, action);
    QFETCH(QString, id);

    testsupport::LogRecorder log;
    const auto message = serviceMessage(kIda, action());
    QVERIFY(message);
    QCOMPARE(serviceMessageText(model(), model()->findOrCreateChat(4), *message),
             QStringLiteral("---"));
    QCOMPARE(log.count(QStringLiteral("unknown service message: 0x ") + id), 1);
}

// Asking for the photo also registers it with the model, which is why the lookup by id 77 finds
// the same object afterwards. The result is null for a removed photo and for an action that
// carries none, so callers have to check it.
void TestServiceTexts::photoOfAction()
{
    const auto change = serviceMessage(
        kIda,
        QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(photoOf(77), TLint(1)));
    RVPhotoMedia* photo = serviceMessagePhoto(model(), *change);
    QVERIFY(photo);
    QCOMPARE(photo->id(), qint64(77));
    QCOMPARE(model()->photo(77), photo);
    // The same photo again is the same object.
    QCOMPARE(serviceMessagePhoto(model(), *change), photo);

    const auto removed =
        serviceMessage(kIda, QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
                                 QSharedPointer<tl::TL_photoEmpty>::create(), TLint(1)));
    QVERIFY(!serviceMessagePhoto(model(), *removed));
    const auto other =
        serviceMessage(kIda, QSharedPointer<tl::TL_messageActionContactJoined>::create());
    QVERIFY(!serviceMessagePhoto(model(), *other));
}

// Names come in the order of the ids. An id without a record is not dropped but named "Unknown",
// so the number of names matches the number of ids; an empty list gives an empty string.
void TestServiceTexts::nameLists()
{
    QCOMPARE(userNames(model(), {kOle, kStranger, kIda}),
             QStringLiteral("Ole Last, Unknown, Ida Last"));
    QCOMPARE(userNames(model(), {}), QString());
    QCOMPARE(anonymousUserNames(model(), {1, 2}), QStringLiteral("Unknown, Unknown"));
}

// Anonymous members the model holds are named by the names they chose.
void TestServiceTexts::anonymousNames()
{
    // One account type object serves both users.
    const auto regular = QSharedPointer<tl::TL_accountTypeRegular>::create();
    model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(500), TLstring(QStringLiteral("Elf Boss")), regular));
    model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(501), TLstring(QStringLiteral("Wren")), regular));
    // The order given is kept, and id 2, which was not added, still takes its place between the
    // two known names.
    QCOMPARE(anonymousUserNames(model(), {501, 2, 500}), QStringLiteral("Wren, Unknown, Elf Boss"));
    // Sender 0 stands for anonymous id 500, so Elf Boss acts in both lines. If decoding fails, the
    // placeholder makes the comparison report a mismatch instead of dereferencing null.
    const auto textOf = [this](const QSharedPointer<tl::TLMessageAction>& action) {
        const auto message = serviceMessage(0, action);
        return message ? serviceMessageText(model(), model()->findOrCreateChat(4), *message)
                       : QStringLiteral("<none>");
    };
    QCOMPARE(
        textOf(QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::create(
            anonymousMembers({501}), TLint(2))),
        QStringLiteral("Elf Boss removed Wren"));
    QCOMPARE(
        textOf(QSharedPointer<tl::TL_messageActionAnonymousConversationAddParticipants>::create(
            anonymousMembers({501}), TLint(2))),
        QStringLiteral("Elf Boss added Wren"));
}

// The line is read as markup: names and titles that look like markup or
// carry text commands still show as they stand.
void TestServiceTexts::outsideTextShownAsItStands_data()
{
    QTest::addColumn<qint32>("from");
    QTest::addColumn<ActionFactory>("action");
    QTest::addColumn<QString>("shown");

    // A 0x10 character opens and closes the command.
    const QString command =
        QString(QChar(0x10)) + QChar(8) + QChar(3) + QStringLiteral("x.y") + QChar(0x10);
    // The expected text equals the raw title, character for character: the tags are not applied
    // and no backslash is lost.
    QTest::newRow("title with tags and backslashes")
        << kIda
        << make<tl::TL_messageActionConversationEditTitle>(
               TLstring(QStringLiteral("R\\D <b>team</b> \\o/")), TLint(1))
        << QStringLiteral("Ida Last changed group name to \"R\\D <b>team</b> \\o/\"");
    QTest::newRow("title with a link tag")
        << kIda
        << make<tl::TL_messageActionConversationEditTitle>(
               TLstring(QStringLiteral("<a href=\"https://x.example\">y</a>")), TLint(1))
        << QStringLiteral("Ida Last changed group name to \"<a href=\"https://x.example\">y</a>\"");
    // Only the two 0x10 characters are gone from the expected text. What stood between them
    // remains as ordinary characters, since without the frame it no longer forms a command.
    QTest::newRow("title with a text command")
        << kIda
        << make<tl::TL_messageActionConversationEditTitle>(
               TLstring(QStringLiteral("a") + command + QStringLiteral("b")), TLint(1))
        << QStringLiteral("Ida Last changed group name to \"a") + QChar(8) + QChar(3) +
               QStringLiteral("x.yb\"");
    // Covers a name in both places, as sender and as member. The user is added by the test itself,
    // because no model exists yet when this table is filled.
    QTest::newRow("names with markup")
        << kOdd << make<tl::TL_messageActionChatAddUsers>(members({kOdd, kOle}), TLint(1))
        << QStringLiteral("<i>Tom\\ Last added <i>Tom\\ Last, Ole Last");
}

void TestServiceTexts::outsideTextShownAsItStands()
{
    QFETCH(qint32, from);
    QFETCH(ActionFactory, action);
    QFETCH(QString, shown);

    model()->addUser(userRecord(kOdd, kOrganization, QStringLiteral("<i>Tom\\")), true);
    const auto message = serviceMessage(from, action());
    QVERIFY(message);
    const QString line = serviceMessageText(model(), model()->findOrCreateChat(4), *message);
    // The comparison is made after the markup has been converted, so it checks what a reader sees
    // and does not depend on how the line escapes special characters.
    QCOMPARE(crv::gui::markupToCommands(line), shown);
}

// A line that starts with a right-to-left name still reads left to right:
// the sender stays first and the added member after "added".
void TestServiceTexts::rightToLeftNameFirst()
{
    const QString name = QStringLiteral("\u05d1\u05e0\u05d9\u05de\u05d9\u05df");
    model()->addUser(userRecord(kOdd, kOrganization, name), true);
    const auto added =
        serviceMessage(kOdd, make<tl::TL_messageActionChatAddUsers>(members({kOle}), TLint(1))());
    QVERIFY(added);
    // 0x200E is the left-to-right mark. Text direction is commonly taken from the first strongly
    // directional character; without the mark that would be the first letter of the name, and the
    // whole line would run from right to left.
    QCOMPARE(crv::gui::markupToCommands(
                 serviceMessageText(model(), model()->findOrCreateChat(4), *added)),
             QChar(0x200E) + name + QStringLiteral(" Last added Ole Last"));
    // A line that starts in the interface's direction is left as it is.
    const auto back =
        serviceMessage(kOle, make<tl::TL_messageActionChatAddUsers>(members({kOdd}), TLint(1))());
    QVERIFY(back);
    QCOMPARE(crv::gui::markupToCommands(
                 serviceMessageText(model(), model()->findOrCreateChat(4), *back)),
             QStringLiteral("Ole Last added ") + name + QStringLiteral(" Last"));
}

// Overrides, embeddings and isolates in a name or a new title would reorder
// the words after them: the line holds the names without them.
void TestServiceTexts::directionControlsStayOutOfTheLine()
{
    // U+202E starts an override and U+2067 an isolate. Neither is closed within the name, so their
    // effect would run on into " Last added Ole Last".
    model()->addUser(userRecord(kOdd, kOrganization, QStringLiteral("Tom\u202E\u2067")), true);
    const auto added =
        serviceMessage(kOdd, make<tl::TL_messageActionChatAddUsers>(members({kOle}), TLint(1))());
    QVERIFY(added);
    QCOMPARE(crv::gui::markupToCommands(
                 serviceMessageText(model(), model()->findOrCreateChat(4), *added)),
             QStringLiteral("Tom Last added Ole Last"));
    // Here the controls surround the title: an override before it, an embedding and its closing
    // character after it. All three have to go, so that the quotes enclose just the word.
    const auto renamed =
        serviceMessage(kIda, make<tl::TL_messageActionConversationEditTitle>(
                                 TLstring(QStringLiteral("\u202Dnews\u202A\u202C")), TLint(1))());
    QVERIFY(renamed);
    QCOMPARE(crv::gui::markupToCommands(
                 serviceMessageText(model(), model()->findOrCreateChat(4), *renamed)),
             QStringLiteral("Ida Last changed group name to \"news\""));
}

// The tests need no window system, so a core application is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestServiceTexts)
#include "tst_servicetexts.moc"
