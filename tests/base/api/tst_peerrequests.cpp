// Contacts, typing, notification settings, alias resolution, bot message
// answers and leaving the organisation, end to end on loopback: the words
// the server receives, then what each answer or error does on the current
// Context and on another one, seen through a recording interface.

#include "profilerig.h"

#include "app/core/clock.h"
#include "base/context/pendingrequests.h"
#include "base/model/notificationsettings.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/useraction.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/ui/requests.h"
#include "tl/schema/users/users.h"

#include <functional>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::decoded;
using apitest::kWait;
using crv::base::ApiWrapper;
using crv::base::NotificationsState;
using crv::base::RVPeerData;
using profiletest::notFound;
using profiletest::personRecord;
using profiletest::wordBytes;
using profiletest::words;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The mentioned peers get separate ids, so a look-up under the wrong peer type does not succeed by
// chance.
constexpr qint32 kChatId = 300;
constexpr qint32 kChannelId = 400;
// Needs more than 32 bits: 0x123456789 is 4886718345, and its low word alone, 0x23456789, would be
// a different peer in the comparisons.
constexpr qint64 kAnonymousChatId = 0x123456789;

// The interface seen by the core, recording every call as one line.
class Interface : public rig::RecordingFacade {
public:
    void showPeerInfo(RVPeerData* peer, bool reload) override
    {
        // A null peer is written as type -1 with id 0, a pair that no expected line contains, so
        // the mismatch is readable and the test does not crash.
        record(QStringLiteral("showPeerInfo %1 %2 %3")
                   .arg(peer ? peer->peerId().type : -1)
                   .arg(peer ? peer->peerId().id : 0)
                   .arg(reload));
    }
    void askAccountPassword(std::function<void(const QString&)> onPassword) override
    {
        record(QStringLiteral("askAccountPassword"));
        // Kept instead of being answered at once, so that leavePasswordRetry() can look at the
        // state in between and then play the user who types a password.
        passwordCallback = std::move(onPassword);
    }
    void confirmLeaveOrganization(bool creator, const QString& password) override
    {
        // The password is recorded on purpose, because the tests compare what is handed to the
        // dialog. This list is separate from the log, where the password must not appear.
        record(QStringLiteral("confirmLeaveOrganization %1 %2").arg(creator).arg(password));
    }
    void showInfo(const QString& text, const QString& dialogName) override
    {
        record(QStringLiteral("showInfo %1|%2").arg(text, dialogName));
    }
    void showError(const QString& text, const QString& dialogName) override
    {
        record(QStringLiteral("showError %1|%2").arg(text, dialogName));
    }

    QStringList calls;
    // Empty until the core asks for a password. init() empties it again, so a test cannot call the
    // callback of an earlier one.
    std::function<void(const QString&)> passwordCallback;
    // With a log: how many "api" lines it held at each call.
    const LogRecorder* log = nullptr;
    // Runs parallel to `calls`, but only while `log` is set: entry i tells how many lines the log
    // held when call i came.
    QList<int> linesBefore;

private:
    void record(const QString& call)
    {
        calls.append(call);
        // Counting at the moment of the call is what proves the order. A count taken at the end
        // would be 1 whether the line came before or after the dialog.
        if (log)
            linesBefore.append(int(apiLines(*log).size()));
    }
};

// The lists of mentioned peers take pointers to the general chat type, and decoded() turns the
// concrete record into one.
QSharedPointer<tl::TLChat> chatRecord()
{
    return decoded<tl::TLChat>(tl::TL_chatPublic(
        TLint(kChatId), TLstring("Room"), TLstring("room"),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(1), TLint(0),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create()));
}

// The counterpart of chatRecord() for channels; here the role is an admin one, though the alias
// tests depend just on the id and the type.
QSharedPointer<tl::TLChannel> channelRecord()
{
    return decoded<tl::TLChannel>(tl::TL_channel(
        TLint(kChannelId), TLstring("News"), TLstring(""),
        QSharedPointer<tl::TL_roleAdmin>::create(), TLBool(false), TLBool(false), TLBool(false),
        TLlong(42), TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(1), TLint(1),
        TLstring(""), TLint(0), TLBool(false), TLBool(false), TLBool(false), TLint(0), TLint(0),
        {}));
}

// The answer to an alias: the resolved peer, and the person, the chat and
// the channel as mentioned peers.
QByteArray aliasAnswer(const QSharedPointer<tl::TLPeer>& resolved)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    users.append(personRecord(profiletest::kPersonId, profiletest::kPersonHash));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChat>> chats;
    chats.append(chatRecord());
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChannel>> channels;
    channels.append(channelRecord());
    // External users and anonymous users stay empty, but their places in the record still have to
    // be filled, since the fields go by position.
    const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLExternalUser>> external;
    const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousUser>> anonUsers;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousChat>> anonChats;
    anonChats.append(
        decoded<tl::anonymous::TLAnonymousChat>(tl::anonymous::TL_anonymousChatInPrivate(
            TLlong(quint64(kAnonymousChatId)), TLstring("Guests"),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_roleRegular>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1))));
    return bytesOf(tl::alias::TL_resolveAliasResponse(
        resolved, QSharedPointer<tl::TL_mentionedUserEntities>::create(
                      users, external, chats, channels, anonUsers, anonChats)));
}

// Keeps the order of the list, which matters because the first user of the answer decides whether
// a conversation opens.
QByteArray importAnswer(const QList<QSharedPointer<tl::TLUser>>& list)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    for (const QSharedPointer<tl::TLUser>& user : list)
        users.append(user);
    return bytesOf(tl::contacts::TL_importedContacts({}, users));
}

using UserList = QList<QSharedPointer<tl::TLUser>>;
using PeerPtr = QSharedPointer<tl::TLPeer>;
using ActionPtr = QSharedPointer<tl::TLSendMessageAction>;

}  // namespace

// Qt's meta-type system must know a type before it can be a test column. The macro has to stand
// outside any namespace and takes one plain name, hence the aliases for the template types.
Q_DECLARE_METATYPE(UserList)
Q_DECLARE_METATYPE(PeerPtr)
Q_DECLARE_METATYPE(ActionPtr)
Q_DECLARE_METATYPE(testserver::RequestRule)

class TestPeerRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every data row, together with cleanup() after it, so rows share neither a
    // current peer nor recorded calls.
    void init();
    void cleanup();

    // Qt Test joins a test to its table through the "_data" ending, so the two names have to
    // change together.
    void importContactPhone_data();
    void importContactPhone();
    void importContactDrawsFreshClientIds();
    void importContactAnswer_data();
    void importContactAnswer();
    void addContact_data();
    void addContact();

    void userTyping_data();
    void userTyping();

    void notifySettings_data();
    void notifySettings();
    void userControllerSendsItsPeerClass_data();
    void userControllerSendsItsPeerClass();

    void resolveAliasAnswer_data();
    void resolveAliasAnswer();
    void resolveAliasErrors_data();
    void resolveAliasErrors();
    void resolveAliasSecondCallCancelsFirst();
    void resolveAliasCancelledByReset();
    void resolveAliasSilence();

    void inlineRequests_data();
    void inlineRequests();
    void inlineErrorKeepsTheId();

    void leaveOrganization_data();
    void leaveOrganization();
    void leavePasswordRetry();

private:
    // The words the server received for `method`, once it has one.
    QByteArray arrived(quint32 method);
    // A second Context becomes the current one.
    void makeOtherCurrent();
    RVPeerData* person();

    apitest::ApiRig rig_;
    QTemporaryDir storage_;
    Interface ui_;
    // Null unless a test calls makeOtherCurrent(). The service environment then points to this
    // object without owning it.
    std::unique_ptr<apitest::ApiTestContext> other_;
};

// Storage root, rig, interface, in this order. If the rig does not start, its own reason is
// printed and Qt Test skips the tests.
void TestPeerRequests::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::UiFacade::registerImplementation(&ui_);
}

// Unregistering comes before the tear-down, so that late calls of the core do not land in the
// recording interface.
void TestPeerRequests::cleanupTestCase()
{
    crv::UiFacade::registerImplementation(nullptr);
    rig_.service.tearDown();
}

void TestPeerRequests::init()
{
    rig_.begin();
    rig_.context->model()->init();
    // Emptied after the model is set up, so calls caused by the start of the Context do not count
    // as results of a test.
    ui_.calls.clear();
    ui_.passwordCallback = {};
    // leaveOrganization() points this at a LogRecorder on its own stack. It has to be null again
    // before the next row, or record() would read an object that is gone.
    ui_.log = nullptr;
    ui_.linesBefore.clear();
}

// The rig ends before the second Context is released, since the environment may still point to it.
// The comparison of faults stands last because it returns on failure.
void TestPeerRequests::cleanup()
{
    rig_.end();
    other_.reset();
    QCOMPARE(rig_.server().faults(), QStringList());
}

// Waits for the first request of the type and returns its words, or an empty array after the
// timeout. It reads the first arrival in the server's records, so a test that sends the same type
// repeatedly has to clear the records or index the arrivals itself.
QByteArray TestPeerRequests::arrived(quint32 method)
{
    if (!QTest::qWaitFor([&] { return !rig_.server().arrivals(method).isEmpty(); }, kWait))
        return {};
    return rig_.server().arrivals(method).first().method;
}

// The API object in use stays that of the rig's Context; what changes is which Context counts as
// current when the answer comes.
void TestPeerRequests::makeOtherCurrent()
{
    other_ = std::make_unique<apitest::ApiTestContext>(8);
    rig_.service.environment.context = other_.get();
}

// Puts a known person into the model of the rig's Context and returns the peer, for the requests
// that need its inputPeer().
RVPeerData* TestPeerRequests::person()
{
    return rig_.context->model()->addUser(
        personRecord(profiletest::kPersonId, profiletest::kPersonHash), true);
}

// ---- contacts

void TestPeerRequests::importContactPhone_data()
{
    // The rule behind the rows: an empty number stays empty, one that begins with a plus is sent
    // as it is, and any other gets a plus in front. Spaces are left alone.
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty stays empty") << QString() << QString();
    QTest::newRow("plus unchanged") << "+44 20 1234"
                                    << "+44 20 1234";
    QTest::newRow("plus put in front") << "4420 1234"
                                       << "+4420 1234";
    // A plus further inside does not count, so "0+1" becomes "+0+1".
    QTest::newRow("only the front is looked at") << "0+1"
                                                 << "+0+1";
}

void TestPeerRequests::importContactPhone()
{
    QFETCH(QString, phone);
    QFETCH(QString, sent);
    using Request = tl::contacts::TLPImportContacts;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, importAnswer({})));
    rig_.api()->importContact("Ann", "Lee", phone, "ann@example.org");
    const QByteArray got = arrived(Request::kTypeId);
    // Six words of four bytes make 24, and the code below reads words 4 and 5. The check keeps a
    // timeout, which gives an empty array, from indexing past the end.
    QVERIFY(got.size() > 24);
    // The client id is random: take it from the words and check the rest.
    const QList<quint32> w = words(got);
    // The low word comes first on the wire. With w[4] = 5 and w[5] = 1 the id would be
    // 0x100000005.
    const quint64 clientId = quint64(w[4]) | quint64(w[5]) << 32;
    tl::core::TLptrVector<tl::TLInputContact> contacts;
    contacts.append(QSharedPointer<tl::TL_inputContact>::create(TLlong(clientId), TLstring(sent),
                                                                TLstring("ann@example.org"),
                                                                TLstring("Ann"), TLstring("Lee")));
    // With the random id put back in, the whole request can be rebuilt and compared, including the
    // position of the e-mail address before the two names and the fixed "ZZ" at the end.
    QCOMPARE(w, words(bytesOf(Request(contacts, TLstring("ZZ")))));
    // The line above builds its expectation from the same schema as the sender, so a wrong type id
    // would be wrong on both sides. The literals catch that for the leading words.
    QCOMPARE(w.mid(0, 4), (QList<quint32>{0xbdf88dac, 0x1cb5c415, 1, 0xed8727fb}));
    QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
}

// Sends the same contact twice. Words 4 and 5, the client id, must differ, while everything from
// word 6 on must be equal, so the id is the sole difference between the two contacts.
void TestPeerRequests::importContactDrawsFreshClientIds()
{
    using Request = tl::contacts::TLPImportContacts;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, importAnswer({})));
    rig_.api()->importContact("Ann", "Lee", "1", "");
    rig_.api()->importContact("Ann", "Lee", "1", "");
    // Both have to be in before they are compared, because the list is read by index below.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 2, kWait);
    const QList<testserver::ClientItem> both = rig_.server().arrivals(Request::kTypeId);
    const QList<quint32> first = words(both[0].method);
    const QList<quint32> second = words(both[1].method);
    QVERIFY(first.mid(4, 2) != second.mid(4, 2));
    QCOMPARE(first.mid(6), second.mid(6));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
}

// Covers three decisions: users of the answer always go into the model, the first one is opened if
// it is a plain user and the Context is current, and an empty answer gives a message only on the
// current Context.
void TestPeerRequests::importContactAnswer_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<UserList>("users");
    QTest::addColumn<RequestRule>("rule");
    QTest::addColumn<PeerId>("currentPeer");
    QTest::addColumn<QList<qint32>>("inModel");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");

    const auto person = personRecord(profiletest::kPersonId, profiletest::kPersonHash);
    const auto second = personRecord(203, 9);
    const auto bot = profiletest::botRecord();
    const PeerId none;
    const QStringList notFoundInfo{"showInfo User not found.|"};
    auto answered = [](const UserList& users) {
        return RequestRule(Reply::Answer, importAnswer(users));
    };
    // Both users are added, but it is the first that becomes the current peer; type 0 is the user
    // type.
    QTest::newRow("user found, current")
        << true << UserList{person, second} << answered({person, second})
        << PeerId{0, profiletest::kPersonId} << QList<qint32>{profiletest::kPersonId, 203}
        << QStringList() << QStringList();
    // Another current Context stops the opening but not the adding: the person is in the model
    // afterwards.
    QTest::newRow("user found, other current")
        << false << UserList{person} << answered({person}) << none
        << QList<qint32>{profiletest::kPersonId} << QStringList() << QStringList();
    // Just the first entry is considered. With a bot in front nothing opens, although a plain user
    // follows it.
    QTest::newRow("first is no plain user")
        << true << UserList{bot, person} << answered({bot, person}) << none
        << QList<qint32>{profiletest::kBotId, profiletest::kPersonId} << QStringList()
        << QStringList();
    // An answer without users is a success for the request, so there is no log line, but the user
    // is told that nobody was found.
    QTest::newRow("nobody, current") << true << UserList{} << answered({}) << none
                                     << QList<qint32>{} << notFoundInfo << QStringList();
    QTest::newRow("nobody, other current") << false << UserList{} << answered({}) << none
                                           << QList<qint32>{} << QStringList() << QStringList();
    // A failed request is the reverse of an empty answer: one log line and no message.
    QTest::newRow("failing") << true << UserList{} << RequestRule(Reply::Error, notFound()) << none
                             << QList<qint32>{} << QStringList()
                             << QStringList{"ERROR TLPImportContacts Error::NotFound"};
}

void TestPeerRequests::importContactAnswer()
{
    QFETCH(bool, current);
    QFETCH(RequestRule, rule);
    QFETCH(PeerId, currentPeer);
    QFETCH(QList<qint32>, inModel);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);

    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(tl::contacts::TLPImportContacts::kTypeId, rule);
    LogRecorder log;
    rig_.api()->importContact("Ann", "Lee", "123", "");
    // Waiting for the arrival first makes sure that the empty pending list means "answered" and
    // not "not yet sent".
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig_.server().arrivals(tl::contacts::TLPImportContacts::kTypeId).isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(rig_.context->currentPeer(), currentPeer);
    // Checks presence only. A row with an empty list checks nothing here and rests on the
    // comparisons around it.
    for (qint32 id : inModel)
        QVERIFY2(rig_.context->model()->findPeer(PeerId::User, id),
                 qPrintable(QString::number(id)));
    QCOMPARE(ui_.calls, calls);
    QCOMPARE(apiLines(log), lines);
}

void TestPeerRequests::addContact_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<RequestRule>("rule");
    QTest::addColumn<PeerId>("currentPeer");
    QTest::addColumn<QStringList>("lines");
    // One id shows two things: the request carries its low word, 0x100000005 becoming 5, while the
    // peer that opens afterwards keeps the full id.
    const qint64 id = 0x100000005;
    QTest::newRow("current") << true << RequestRule(Reply::Answer) << PeerId{0, id}
                             << QStringList();
    QTest::newRow("other current")
        << false << RequestRule(Reply::Answer) << PeerId() << QStringList();
    // On an error nothing opens, although the id to open was known from the call.
    QTest::newRow("failing") << true << RequestRule(Reply::Error, notFound()) << PeerId()
                             << QStringList{"ERROR TLPAddContact Error::NotFound"};
}

void TestPeerRequests::addContact()
{
    QFETCH(bool, current);
    QFETCH(RequestRule, rule);
    QFETCH(PeerId, currentPeer);
    QFETCH(QStringList, lines);
    using Request = tl::contacts::TLPAddContact;
    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(Request::kTypeId, rule);
    LogRecorder log;
    rig_.api()->addContact(0x100000005, "Ann", "Lee");
    // After the id and the two names comes an empty list: the list's type word and a count of
    // zero.
    QCOMPARE(words(arrived(Request::kTypeId)),
             words(wordBytes({0x3555ddc5, 5}) + bytesOf(TLstring("Ann")) +
                   bytesOf(TLstring("Lee")) + wordBytes({0x1cb5c415, 0})));
    QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(rig_.context->currentPeer(), currentPeer);
    QCOMPARE(apiLines(log), lines);
    // Holds for the failing row as well, so an error in adding a contact is logged but not shown.
    QCOMPARE(ui_.calls, QStringList());
}

// ---- typing

void TestPeerRequests::userTyping_data()
{
    // Maps the numeric kind of an action to the type that is sent. Kinds 0 to 8 have a type of
    // their own; 9 is the first number past the table.
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<quint32>("action");
    QTest::newRow("0 cancel") << 0 << tl::TL_sendMessageActionCancel::kTypeId;
    QTest::newRow("1 typing") << 1 << tl::TL_sendMessageActionTyping::kTypeId;
    QTest::newRow("2 upload photo") << 2 << tl::TL_sendMessageActionUploadPhoto::kTypeId;
    QTest::newRow("3 upload document") << 3 << tl::TL_sendMessageActionUploadDocument::kTypeId;
    QTest::newRow("4 upload audio") << 4 << tl::TL_sendMessageActionUploadAudio::kTypeId;
    QTest::newRow("5 upload video") << 5 << tl::TL_sendMessageActionUploadVideo::kTypeId;
    QTest::newRow("6 record audio") << 6 << tl::TL_sendMessageActionRecordAudio::kTypeId;
    QTest::newRow("7 record video") << 7 << tl::TL_sendMessageActionRecordVideo::kTypeId;
    QTest::newRow("8 geo location") << 8 << tl::TL_sendMessageActionGeoLocation::kTypeId;
    // An unknown kind is still sent, as a cancel, and the conversion leaves one log line about it.
    QTest::newRow("9 sent as cancel") << 9 << tl::TL_sendMessageActionCancel::kTypeId;
}

void TestPeerRequests::userTyping()
{
    QFETCH(qint32, kind);
    QFETCH(quint32, action);
    using Request = tl::messages::TLPSetTyping;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    RVPeerData* peer = person();
    QVERIFY(peer);
    // An action stamped long ago: the time sent is the time of the call.
    const crv::base::RVUserAction userAction(kind, 1000);
    // Together with the reading after the call this brackets the time stamp. The action itself is
    // stamped 1000, so sending its own time would fall far outside.
    const qint32 before = qint32(crv::appClock()->serverTime());
    LogRecorder log;
    rig_.api()->updateUserTyping(peer, userAction);
    // Only a kind outside the table is logged, by the conversion.
    QCOMPARE(log.count(QStringLiteral("RVUserAction::toTLaction() unknown action type")),
             kind > 8 ? 1 : 0);
    // Read right after the call and before the wait for the server, so the bracket covers the call
    // alone and not the time the request spends on its way.
    const qint32 after = qint32(crv::appClock()->serverTime());
    const QList<quint32> w = words(arrived(Request::kTypeId));
    QVERIFY(!w.isEmpty());
    // The time is the last word of the request. It is checked against the bracket and then put
    // into the expected words, as it cannot be known beforehand.
    const qint32 sentTime = qint32(w.last());
    QVERIFY(sentTime >= before && sentTime <= after);
    QCOMPARE(w, words(wordBytes({Request::kTypeId}) + bytesOf(*peer->inputPeer()) +
                      wordBytes({action, quint32(sentTime)})));
    const testserver::ClientItem arrival = rig_.server().arrivals(Request::kTypeId).first();
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
}

// ---- notification settings

void TestPeerRequests::notifySettings_data()
{
    // The mute time alone selects the state that is sent: 0 gives enabled, the largest 32-bit
    // value 0x7fffffff gives disabled, and a value in between gives muted until that time. The
    // preview flag goes along with all three.
    QTest::addColumn<qint32>("muteUntil");
    QTest::addColumn<bool>("showPreviews");
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("enabled") << 0 << true
                             << bytesOf(tl::TL_notifySettingStateEnabled(TLBool(true)));
    QTest::newRow("disabled") << 0x7fffffff << false
                              << bytesOf(tl::TL_notifySettingStateDisabled(TLBool(false)));
    QTest::newRow("muted") << 1700000000 << true
                           << bytesOf(
                                  tl::TL_notifySettingStateMuted(TLint(1700000000), TLBool(true)));
    // The smallest time that still counts as muted, right next to the 0 that means enabled.
    QTest::newRow("muted without previews")
        << 1 << false << bytesOf(tl::TL_notifySettingStateMuted(TLint(1), TLBool(false)));
}

void TestPeerRequests::notifySettings()
{
    QFETCH(qint32, muteUntil);
    QFETCH(bool, showPreviews);
    QFETCH(QByteArray, state);
    using Request = tl::users::TLPUpdateUserNotifySettings;
    // Every row starts from a "muted" record, even those for 0 and 0x7fffffff. The state on the
    // wire must therefore come from the number and not from the type the value was made from.
    const NotificationsState value(QSharedPointer<tl::TL_notifySettingStateMuted>::create(
        TLint(muteUntil), TLBool(showPreviews)));
    // Makes sure that the value took the number over unchanged, so a later mismatch points to the
    // request and not to its input.
    QCOMPARE(value.muteUntil(), muteUntil);
    const QSharedPointer<tl::TLNotifyPeer> peer = QSharedPointer<tl::TL_notifyPeer>::create(
        QSharedPointer<tl::TL_peerChat>::create(TLint(kChatId)));

    for (const RequestRule& rule :
         {RequestRule(Reply::Answer), RequestRule(Reply::Error, notFound())}) {
        // arrived() returns the first arrival on record. Without this the second round would look
        // at the request of the first one and not wait for its own.
        rig_.server().clearRecords();
        rig_.server().setRule(Request::kTypeId, rule);
        LogRecorder log;
        rig_.api()->updateNotifySettings(peer, value);
        QCOMPARE(words(arrived(Request::kTypeId)),
                 words(wordBytes({0xd5900114}) + bytesOf(*peer) + state));
        QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
        // The words sent are the same for both rules; an error adds one log line and nothing else.
        QCOMPARE(apiLines(log),
                 rule.reply == Reply::Answer
                     ? QStringList()
                     : QStringList{"ERROR TLPUpdateUserNotifySettings Error::NotFound"});
    }
    QCOMPARE(ui_.calls, QStringList());
}

// The four numbers 0 to 3 select a whole class of peers, and each class is a single type word
// without an id.
void TestPeerRequests::userControllerSendsItsPeerClass_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("peer");
    QTest::newRow("users") << 0 << 0xe0e68bdcu;
    QTest::newRow("chats") << 1 << 0xfdd9e22eu;
    QTest::newRow("channels") << 2 << 0xd24be0d1u;
    QTest::newRow("e-mails") << 3 << 0x48da9161u;
}

void TestPeerRequests::userControllerSendsItsPeerClass()
{
    QFETCH(int, type);
    QFETCH(quint32, peer);
    using Request = tl::users::TLPUpdateUserNotifySettings;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    crv::base::UserNotificationsController controller(rig_.context.get());
    // Notifications off with previews on: the state sent is "disabled", and it still carries the
    // preview flag as true.
    controller.updateState(type, NotificationsState(false, true));
    QCOMPARE(words(arrived(Request::kTypeId)),
             words(wordBytes({0xd5900114, peer}) +
                   bytesOf(tl::TL_notifySettingStateDisabled(TLBool(true)))));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
}

// ---- alias resolution

void TestPeerRequests::resolveAliasAnswer_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<PeerPtr>("resolved");
    QTest::addColumn<PeerId>("currentPeer");
    // Meaningful for rows that open a conversation. The others leave the current peer empty, and
    // the test then checks that no history of the chat was made.
    QTest::addColumn<bool>("historyMade");
    QTest::addColumn<QStringList>("calls");

    const PeerId none;
    QTest::newRow("chat opens its conversation")
        << true << PeerPtr(QSharedPointer<tl::TL_peerChat>::create(TLint(kChatId)))
        << PeerId{1, kChatId} << true << QStringList();
    QTest::newRow("channel opens its conversation")
        << true << PeerPtr(QSharedPointer<tl::TL_peerChannel>::create(TLint(kChannelId)))
        << PeerId{2, kChannelId} << true << QStringList();
    QTest::newRow("anonymous chat opens its conversation")
        << true
        << PeerPtr(
               QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(kAnonymousChatId))))
        << PeerId{5, kAnonymousChatId} << true << QStringList();
    // A profile does not make the user the current peer, so the row expects an empty one together
    // with the interface call.
    QTest::newRow("user opens the profile")
        << true << PeerPtr(QSharedPointer<tl::TL_peerUser>::create(TLint(profiletest::kPersonId)))
        << none << false
        << QStringList{QStringLiteral("showPeerInfo 0 %1 0").arg(profiletest::kPersonId)};
    // Bookmarks are found although the answer does not mention them; their peer prints as type 4
    // with id 1.
    QTest::newRow("bookmarks open their profile")
        << true << PeerPtr(QSharedPointer<tl::TL_peerBookmarks>::create()) << none << false
        << QStringList{"showPeerInfo 4 1 0"};
    // User 999 is not among the mentioned peers, so the alias resolves to an id the model cannot
    // look up. The request itself succeeded, so no log line is written.
    QTest::newRow("peer not found")
        << true << PeerPtr(QSharedPointer<tl::TL_peerUser>::create(TLint(999))) << none << false
        << QStringList{"showInfo Not found|"};
    // The answer is taken into the model but opens nothing and says nothing, as the user is
    // looking at another Context.
    QTest::newRow("other current, chat")
        << false << PeerPtr(QSharedPointer<tl::TL_peerChat>::create(TLint(kChatId))) << none
        << false << QStringList();
    QTest::newRow("other current, not found")
        << false << PeerPtr(QSharedPointer<tl::TL_peerUser>::create(TLint(999))) << none << false
        << QStringList();
}

void TestPeerRequests::resolveAliasAnswer()
{
    QFETCH(bool, current);
    QFETCH(PeerPtr, resolved);
    QFETCH(PeerId, currentPeer);
    QFETCH(bool, historyMade);
    QFETCH(QStringList, calls);
    using Request = tl::alias::TLPResolveAlias;
    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, aliasAnswer(resolved)));
    LogRecorder log;
    // The letter outside ASCII checks the text encoding of the alias, not just the plain case.
    rig_.api()->resolveAlias(QStringLiteral("näme"));
    QCOMPARE(words(arrived(Request::kTypeId)),
             words(wordBytes({0xaa92868f}) + bytesOf(TLstring(QStringLiteral("näme")))));
    QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);

    // The mentioned peers are added whatever follows.
    crv::base::RVModel* model = rig_.context->model();
    QVERIFY(model->findPeer(PeerId::User, profiletest::kPersonId));
    QVERIFY(model->findPeer(PeerId::Chat, kChatId));
    QVERIFY(model->findPeer(PeerId::Channel, kChannelId));
    QVERIFY(model->findPeer(PeerId::AnonymousChat, kAnonymousChatId));
    QCOMPARE(rig_.context->currentPeer(), currentPeer);
    // With `false` the look-up gives null where no history exists, so it can tell whether the
    // answer made one without making one itself.
    if (!currentPeer.isEmpty())
        QCOMPARE(model->history(currentPeer, false) != nullptr, historyMade);
    else
        QVERIFY(!model->history(PeerId{1, kChatId}, false));
    QCOMPARE(ui_.calls, calls);
    QCOMPARE(apiLines(log), QStringList());
}

// "Not found" is an expected outcome of typing an alias: it gives a message on the current Context
// and no log line. Any other code is logged and not shown.
void TestPeerRequests::resolveAliasErrors_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("not found, current")
        << true << notFound() << QStringList{"showInfo Not found|"} << QStringList();
    // With another Context current the error leaves no trace, neither a message nor a log line.
    QTest::newRow("not found, other current")
        << false << notFound() << QStringList() << QStringList();
    // The name resembles "not found", but it is a code of its own and has to take the path of the
    // other errors.
    QTest::newRow("other code") << true << bytesOf(tl::TL_errorNotFoundFile()) << QStringList()
                                << QStringList{"ERROR TLPResolveAlias Error::NotFoundFile"};
}

void TestPeerRequests::resolveAliasErrors()
{
    QFETCH(bool, current);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    using Request = tl::alias::TLPResolveAlias;
    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Error, error));
    LogRecorder log;
    rig_.api()->resolveAlias(QStringLiteral("nobody"));
    QVERIFY(!arrived(Request::kTypeId).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(ui_.calls, calls);
    QCOMPARE(apiLines(log), lines);
}

void TestPeerRequests::resolveAliasSecondCallCancelsFirst()
{
    using Request = tl::alias::TLPResolveAlias;
    // The held answer points to the bookmarks, the later one to a person. If the first were still
    // delivered it would add "showPeerInfo 4 1 0" to the calls and give itself away.
    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Hold, aliasAnswer(QSharedPointer<tl::TL_peerBookmarks>::create())));
    rig_.api()->resolveAlias(QStringLiteral("first"));
    // The first request has to be at the server before the second call, or there would be no
    // answer for the server to drop.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    const quint64 firstId = rig_.server().arrivals(Request::kTypeId).first().msgId;

    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Answer, aliasAnswer(QSharedPointer<tl::TL_peerUser>::create(
                                       TLint(profiletest::kPersonId)))));
    // The second call cancels the first by itself; the test does not touch a handle.
    rig_.api()->resolveAlias(QStringLiteral("second"));
    // The cancel must reach the server as well, with the message id of the first request and no
    // other.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{firstId}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!ui_.calls.isEmpty(), kWait);
    rig_.server().releaseHeld();
    // There is no event to wait for when something must not happen, so the late answer gets a
    // fixed time to arrive before the calls are compared.
    QTest::qWait(300);
    QCOMPARE(ui_.calls,
             QStringList{QStringLiteral("showPeerInfo 0 %1 0").arg(profiletest::kPersonId)});
    QVERIFY(!rig_.api()->hasPendingRequests());
}

void TestPeerRequests::resolveAliasCancelledByReset()
{
    using Request = tl::alias::TLPResolveAlias;
    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Hold, aliasAnswer(QSharedPointer<tl::TL_peerBookmarks>::create())));
    LogRecorder log;
    rig_.api()->resolveAlias(QStringLiteral("later"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    const quint64 msgId = rig_.server().arrivals(Request::kTypeId).first().msgId;
    // reset() must cancel a running alias request in the same way as a second call does: the
    // server is told to drop the answer, and the answer released afterwards has no effect.
    rig_.api()->reset();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    rig_.server().releaseHeld();
    QTest::qWait(300);
    QCOMPARE(ui_.calls, QStringList());
    // A cancelled request counts as neither answered nor failed, so it writes no error line.
    QCOMPARE(apiLines(log), QStringList());
}

// With no answer at all the request is sent a second time and then given up with a timeout error,
// which is logged but not shown to the user.
void TestPeerRequests::resolveAliasSilence()
{
    using Request = tl::alias::TLPResolveAlias;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Silence));
    LogRecorder log;
    rig_.api()->resolveAlias(QStringLiteral("quiet"));
    // The error comes after two waiting periods, so this wait has a longer limit of its own, 20
    // seconds, in place of kWait.
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log),
                              QStringList{"ERROR TLPResolveAlias Error::RequestTimeout"}, 20000);
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(Request::kTypeId);
    QCOMPARE(arrivals.size(), 2);
    // The lower bound shows that the repeat came from waiting in vain and was not sent right
    // behind the first request.
    QVERIFY(arrivals[1].msecs - arrivals[0].msecs >= 1800);
    QCOMPARE(ui_.calls, QStringList());
}

// ---- bot message answers

void TestPeerRequests::inlineRequests_data()
{
    // The sender is given with 64 bits and sent as one word, which is why the table lists both
    // forms.
    QTest::addColumn<qint64>("sender");
    QTest::addColumn<quint32>("senderWord");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("choice");
    QTest::newRow("click") << qint64(77) << 77u << QStringList() << false;
    QTest::newRow("click without sender") << qint64(0) << 0u << QStringList() << false;
    // 0x180000005 loses its upper part and goes out as 0x80000005. This value is above 2^31-1, so
    // it also shows that the top bit of the word survives.
    QTest::newRow("click, sender above 2^31-1")
        << qint64(0x180000005) << 0x80000005u << QStringList() << false;
    // The items are deliberately out of order, so the comparison fails if they are sorted on the
    // way.
    QTest::newRow("choice") << qint64(77) << 77u << QStringList{"b", "ä", "a"} << true;
    // An empty selection is still sent, as a list with the count 0.
    QTest::newRow("empty choice") << qint64(0) << 0u << QStringList() << true;
}

void TestPeerRequests::inlineRequests()
{
    QFETCH(qint64, sender);
    QFETCH(quint32, senderWord);
    QFETCH(QStringList, items);
    QFETCH(bool, choice);
    const quint32 method =
        choice ? tl::ui::TLPSubmitChoice::kTypeId : tl::ui::TLPClickButton::kTypeId;
    rig_.server().setRule(method, RequestRule(Reply::Answer));
    RVPeerData* peer = person();
    QVERIFY(peer);
    LogRecorder log;
    // Two calls take the ids 1 and 2, each sent last, low word first.
    for (int i = 0; i < 2; ++i) {
        if (choice)
            rig_.api()->inlineMultiChoiceSubmit(peer, sender, 11, items);
        else
            rig_.api()->inlineKeyboardButtonClick(peer, sender, 11, 3);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 2, kWait);
    // This is where the two requests differ: a choice has a list with its count and its texts, a
    // click has the single word 3. The words before and after are built the same way.
    QByteArray middle;
    if (choice) {
        // A list begins with its type word and the number of items, so three items give a count of
        // 3 followed by the three texts.
        middle = wordBytes({0x1cb5c415, quint32(items.size())});
        for (const QString& item : items)
            middle += bytesOf(TLstring(item));
    } else {
        middle = wordBytes({3});
    }
    const QByteArray head =
        wordBytes({method}) + bytesOf(*peer->inputPeer()) + wordBytes({senderWord, 11}) + middle;
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(method);
    // Compared as a set, because the test does not depend on which of the two requests reaches the
    // server first. It still needs both ids, since two equal requests would leave the set with one
    // entry.
    QSet<QList<quint32>> sent{words(arrivals[0].method), words(arrivals[1].method)};
    QCOMPARE(sent, (QSet<QList<quint32>>{words(head + wordBytes({1, 0})),
                                         words(head + wordBytes({2, 0}))}));
    QVERIFY(arrivals[0].inOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    // The next id handed out is 3, so the two calls took exactly one id each, and answers did not
    // use up any.
    QCOMPARE(rig_.context->pendingRequests()->add(), qint64(3));
    QCOMPARE(apiLines(log), QStringList());
}

// A failed click or choice must leave its id registered, because the entry is not tied to the
// direct answer of the request. The two kinds share one counter: the click takes 1 and the choice
// 2.
void TestPeerRequests::inlineErrorKeepsTheId()
{
    RVPeerData* peer = person();
    QVERIFY(peer);
    rig_.server().setRule(tl::ui::TLPClickButton::kTypeId, RequestRule(Reply::Error, notFound()));
    rig_.server().setRule(tl::ui::TLPSubmitChoice::kTypeId, RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    rig_.api()->inlineKeyboardButtonClick(peer, 1, 2, 3);
    rig_.api()->inlineMultiChoiceSubmit(peer, 1, 2, {QStringLiteral("x")});
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log).size(), 2, kWait);
    QStringList lines = apiLines(log);
    // The two errors may come back in either order, so the lines are sorted before they are
    // compared.
    lines.sort();
    QCOMPARE(lines, (QStringList{"ERROR TLPClickButton Error::NotFound",
                                 "ERROR TLPSubmitChoice Error::NotFound"}));
    QCOMPARE(ui_.calls, QStringList());
    crv::base::PendingRequests* pending = rig_.context->pendingRequests();
    // remove() tells whether the id was still there, so a true for both shows that the errors did
    // not remove them.
    QVERIFY(pending->remove(1));
    QVERIFY(pending->remove(2));
}

// ---- leaving the organisation

void TestPeerRequests::leaveOrganization_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");

    // Text and dialog name are joined by the bar, as showInfo() records them. The two messages
    // have different dialog names, so a swapped name is noticed as well.
    const QString lastAdmin =
        "showInfo Unable to leave community. You are the last super admin."
        "|dlg_unable_leave_community_1";
    const QString later =
        "showInfo Unable to leave community right now. Please repeat later"
        "|dlg_unable_leave_community_2";
    QTest::newRow("51 asks the password")
        << false << bytesOf(tl::TL_errorBadRequestPasswordInvalid()) << "BadRequestPasswordInvalid"
        << QStringList{"askAccountPassword"};
    QTest::newRow("93 last super admin")
        << false << bytesOf(tl::TL_errorForbiddenLastOrganizationSuperAdmin())
        << "ForbiddenLastOrganizationSuperAdmin" << QStringList{lastAdmin};
    // Codes 20 and 52 belong to different errors but lead to the same message; the rows differ in
    // the force flag to show that it plays no part.
    QTest::newRow("20 later") << false << bytesOf(tl::TL_errorBadRequestAuthkeyProbationPeriod())
                              << "BadRequestAuthkeyProbationPeriod" << QStringList{later};
    QTest::newRow("52 later") << true << bytesOf(tl::TL_errorBadRequestPasswordProbationPeriod())
                              << "BadRequestPasswordProbationPeriod" << QStringList{later};
    // The dialog receives 1 both here, where the request was sent without force, and in the row
    // for code 22, where it was sent with it. So the value is not a copy of the flag. The password
    // is passed along for the next attempt.
    QTest::newRow("23 asks again with force")
        << false << bytesOf(tl::TL_errorBadRequestChatNonEmpty()) << "BadRequestChatNonEmpty"
        << QStringList{"confirmLeaveOrganization 1 s3cret words"};
    QTest::newRow("22 asks again with force")
        << true << bytesOf(tl::TL_errorBadRequestChannelNonEmpty()) << "BadRequestChannelNonEmpty"
        << QStringList{"confirmLeaveOrganization 1 s3cret words"};
    QTest::newRow("other code") << false << notFound() << "NotFound"
                                << QStringList{"showError Failed to leave community.|"};
    // No error text stands for success, where neither a message nor a log line is expected.
    QTest::newRow("success") << false << QByteArray() << QString() << QStringList();
}

void TestPeerRequests::leaveOrganization()
{
    QFETCH(bool, force);
    QFETCH(QByteArray, error);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    using Request = tl::organization::TLPLeaveOrganization;
    rig_.server().setRule(Request::kTypeId, error.isEmpty() ? RequestRule(Reply::Answer)
                                                            : RequestRule(Reply::Error, error));
    LogRecorder log;
    // From here on the interface notes how many log lines exist at each call, which the check of
    // linesBefore needs; it must be set before the request goes out.
    ui_.log = &log;
    const QString password = QStringLiteral("s3cret words");
    rig_.api()->leaveOrganization(force, password);
    QCOMPARE(words(arrived(Request::kTypeId)),
             words(wordBytes({0x70032730}) + bytesOf(TLBool(force)) + bytesOf(TLstring(password))));
    QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(ui_.calls, calls);
    // The line comes first, whatever the code.
    QCOMPARE(ui_.linesBefore, calls.isEmpty() ? QList<int>() : QList<int>{1});
    const QStringList lines = apiLines(log);
    // Each failing code writes its line, even those that lead to a dialog and not to an error
    // message.
    QCOMPARE(lines, name.isEmpty()
                        ? QStringList()
                        : QStringList{QStringLiteral("ERROR TLPLeaveOrganization Error::") + name});
    // Goes through the whole log and not just the "api" lines, and searches for a part of the
    // password, so a shortened copy would be found too.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
    QCOMPARE(rig_.context->currentPeer(), PeerId());
}

// Plays the conversation through twice: the first attempt without a password is refused, the typed
// one is sent, and its own error is handled again from the start.
void TestPeerRequests::leavePasswordRetry()
{
    using Request = tl::organization::TLPLeaveOrganization;
    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Error, bytesOf(tl::TL_errorBadRequestPasswordInvalid())));
    LogRecorder log;
    rig_.api()->leaveOrganization(true, QString());
    QTRY_COMPARE_WITH_TIMEOUT(ui_.calls, QStringList{"askAccountPassword"}, kWait);
    // Checked before it is called further down, because calling an empty std::function throws.
    QVERIFY(ui_.passwordCallback);

    // The typed password retries with the same flag; its own failure runs
    // the table again.
    rig_.server().setRule(Request::kTypeId,
                          RequestRule(Reply::Error, bytesOf(tl::TL_errorBadRequestChatNonEmpty())));
    ui_.passwordCallback(QStringLiteral("typed words"));
    // The second request is read by index, since arrived() would return the first one again.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 2, kWait);
    // The force flag is still true although the callback receives nothing but the password, so the
    // flag is remembered from the first call.
    QCOMPARE(
        words(rig_.server().arrivals(Request::kTypeId)[1].method),
        words(wordBytes({0x70032730}) + bytesOf(TLBool(true)) + bytesOf(TLstring("typed words"))));
    // Waits for the second interface call, as the arrival of the request says nothing yet about
    // its error being handled.
    QTRY_COMPARE_WITH_TIMEOUT(ui_.calls.size(), 2, kWait);
    QCOMPARE(ui_.calls[1], QStringLiteral("confirmLeaveOrganization 1 typed words"));
    // The order is certain here, because the second request is not sent until the first has
    // failed.
    QCOMPARE(apiLines(log),
             (QStringList{"ERROR TLPLeaveOrganization Error::BadRequestPasswordInvalid",
                          "ERROR TLPLeaveOrganization Error::BadRequestChatNonEmpty"}));
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(QStringLiteral("typed words")), qPrintable(line));
}

// Q_OBJECT is used inside a .cpp file, so the moc output is included below and the class gets its
// meta-object code from there.
QTEST_MAIN(TestPeerRequests)
#include "tst_peerrequests.moc"
