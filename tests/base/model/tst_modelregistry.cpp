// The model registry of a context: a fresh model, users from each protocol
// record, conversation pages, the notification settings and the media
// tables. Protocol objects are written to a stream and read back through the
// generated factories; the media cache is a real one in a temporary folder.

#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/externaluser.h"
#include "base/model/giphymedia.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/webpagemedia.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <limits>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using UserPtr = QSharedPointer<tl::TLUser>;
using NotifyPeerPtr = QSharedPointer<tl::TLNotifyPeer>;

// QFETCH and addColumn() hand values around as QVariant, so the shared pointer types of the data
// columns must be registered as metatypes. The aliases also keep template commas and brackets out
// of the macro.
Q_DECLARE_METATYPE(UserPtr)
Q_DECLARE_METATYPE(NotifyPeerPtr)

namespace {

// The contexts and the user records use the same organization, so the records belong to the
// context that receives them.
constexpr qint32 kOrganization = 7;
// The value a whole-user report carries. reportsOf() compares it for equality, so one bit more or
// less in a report makes the count drop to 0.
constexpr int kUserFlags = 0x4807ff;

// The object as the server sends it: written, then read by the factory of
// its abstract type.
template <typename Abstract, typename Concrete>
QSharedPointer<Abstract> decoded(const Concrete& object)
{
    // Writing and reading use the same stream. The result is a new object, not the argument, so a
    // field lost in either direction shows up in the tests that look at it.
    tl::core::TLstream stream;
    object.write(stream);
    // The factory of the abstract type chooses the concrete class from what was written. Callers
    // therefore get a base pointer and use the as...() accessors to reach the fields.
    return Abstract::create(stream);
}

QSharedPointer<tl::TLUserStatus> onlineUntil(qint32 expires)
{
    return QSharedPointer<tl::TL_userStatusOnline>::create(TLint(expires));
}

// Last name, alias, e-mail and access hash are fixed, and fullUserFields() compares against these
// literals, so a change here must be repeated there. The defaults give a regular account that is
// no contact and has no phone.
UserPtr fullUser(qint32 id, const QString& first, const QString& phone = QString(),
                 bool contact = false, bool business = false)
{
    // Both branches are converted to the base pointer by hand: pointers to two sibling classes
    // have no common type, and the conditional would not compile without it.
    const QSharedPointer<tl::TLAccountType> account =
        business ? QSharedPointer<tl::TLAccountType>(
                       QSharedPointer<tl::TL_accountTypeBusiness>::create())
                 : QSharedPointer<tl::TLAccountType>(
                       QSharedPointer<tl::TL_accountTypeRegular>::create());
    return decoded<tl::TLUser>(tl::TL_user(
        TLint(id), TLint(kOrganization), TLstring(first), TLstring("Last"), TLstring("alias"),
        TLlong(0x1122334455ull), TLstring(phone), TLstring("a@example.org"),
        QSharedPointer<tl::TL_photoEmpty>::create(), onlineUntil(1800000000),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(contact), TLBool(false),
                                                      TLBool(false)),
        TLBool(false), account));
}

// Carries just the two ids. The name "Deleted" that the tests expect afterwards comes from the
// model, not from this record.
UserPtr emptyUser(qint32 id)
{
    return decoded<tl::TLUser>(tl::TL_userEmpty(TLint(id), TLint(kOrganization)));
}

// Unlike fullUser() it has no access hash and no contact link, but brings an organization token
// and the status privacy. The online time of 5 is deliberately not what the model ends up with:
// selfUserRecord() expects 0x7fffffff.
UserPtr selfUser(qint32 id, const QSharedPointer<tl::TLUserStatusPrivacy>& privacy)
{
    return decoded<tl::TLUser>(tl::TL_userSelf(
        TLint(id), TLint(kOrganization), TLstring("Me"), TLstring("Myself"), TLstring("me"),
        TLstring("+44 1"), TLstring("me@example.org"), QSharedPointer<tl::TL_photoEmpty>::create(),
        onlineUntil(5), TLBool(false), TLstring("org-token"), privacy));
}

// The first name "Gone" differs from the names used with fullUser(), so a test can tell from the
// name alone whether this record was applied.
UserPtr deactivatedUser(qint32 id)
{
    return decoded<tl::TLUser>(tl::TL_userDeactivated(
        TLint(id), TLint(kOrganization), TLlong(9), TLstring("Gone"), TLstring(""),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLBool(true)));
}

// A user record of a kind the model does not know.
class OtherUser final : public tl::TLUser {
public:
    // The ids are real, so the model can find or create the user; just the type id matches none of
    // its cases. As write() does nothing, such a record cannot pass through decoded() and is
    // handed to the model directly.
    explicit OtherUser(qint32 id) : tl::TLUser(TLint(id), TLint(kOrganization)) {}
    quint32 typeId() const override { return 0x0badf00du; }
    int byteSize() const override { return 12; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

// A conversation entry of a kind the model does not know.
class OtherConversation final : public tl::conversation::TLConversation {
public:
    // Has no peer and no date to offer. A page holding it shows whether the parser gets past an
    // entry it cannot read.
    quint32 typeId() const override { return 0x0badf00du; }
    int byteSize() const override { return 4; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

// The date fills both date fields, so the tests do not depend on which of the two the model reads
// for its offset. The draft is the empty kind, which conversationCarriesDraft() uses to stand for
// a draft removed on the server.
QSharedPointer<tl::conversation::TLConversation> conversationWith(qint32 userId, qint32 topDate)
{
    return decoded<tl::conversation::TLConversation>(tl::conversation::TL_conversation(
        QSharedPointer<tl::TL_peerUser>::create(TLint(userId)), TLint(10), TLint(topDate),
        TLint(topDate), TLint(0), QSharedPointer<tl::messages::TL_messageDraftEmpty>::create()));
}

// Users are numbered from 100 by position: dates {1900, 1700, 1800} give users 100, 101 and 102.
// Numbering starts again with each page, so the first entry of two pages names the same user.
tl::core::TLptrVector<tl::conversation::TLConversation> pageOf(const QList<qint32>& dates)
{
    tl::core::TLptrVector<tl::conversation::TLConversation> page;
    for (int i = 0; i < dates.size(); ++i)
        page.append(conversationWith(100 + i, dates.at(i)));
    return page;
}

// The version matters to conversationFull(), where a full answer is applied or ignored depending
// on it; the other callers pass 1.
QSharedPointer<tl::TLChat> publicChat(qint32 id, const QString& title, qint32 version)
{
    return decoded<tl::TLChat>(tl::TL_chatPublic(
        TLint(id), TLstring(title), TLstring("room"), QSharedPointer<tl::TL_roleRegular>::create(),
        TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(version), TLint(0),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create()));
}

// Returned as the abstract type, ready to be appended to the channel vector of an answer. The
// fixed numbers serve as filler here; channelFullKeepsMembersCount() builds its own record because
// it has to vary the member counts.
QSharedPointer<tl::TLChannel> channelOf(qint32 id, const QString& title)
{
    return decoded<tl::TLChannel>(tl::TL_channel(
        TLint(id), TLstring(title), TLstring(""), QSharedPointer<tl::TL_roleAdmin>::create(),
        TLBool(false), TLBool(false), TLBool(false), TLlong(42), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(1), TLint(1), TLstring(""), TLint(0),
        TLBool(false), TLBool(false), TLBool(false), TLint(0), TLint(0), {}));
}

// The record always has previews off, so an applied state differs from a fresh one in both the
// mute time and the previews.
tl::TL_userNotifySettings notifySettingsFor(const NotifyPeerPtr& peer, qint32 muteUntil)
{
    const QSharedPointer<tl::TLUserNotifySettings> settings = decoded<tl::TLUserNotifySettings>(
        tl::TL_userNotifySettings(TLint(kOrganization), peer,
                                  QSharedPointer<tl::TL_notifySettingStateMuted>::create(
                                      TLint(muteUntil), TLBool(false))));
    // Returns a copy, because the decoded object belongs to the local shared pointer and goes away
    // with it.
    return *settings->asUserNotifySettings();
}

// Not passed through decoded(): addDocument() is given the concrete type, and the abstract factory
// would return a base pointer.
QSharedPointer<tl::TL_document> documentOf(quint64 id)
{
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(5), TLint(1700), TLstring("application/pdf"), TLint(10),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>(),
        QSharedPointer<tl::TL_documentTypeFile>::create());
}

// Counts the reports that match in name, object and flags together. The object is compared as a
// plain address, and the flags as a whole: a report with 0x4 among other bits does not count for
// 0x4.
int reportsOf(const rig::RecordingMember& member, const void* peer, int flags)
{
    int n = 0;
    for (const rig::Call& call : member.calls)
        n += (call.name == QLatin1String("onPeerUpdated") && call.object == peer &&
              call.value == flags)
                 ? 1
                 : 0;
    return n;
}

// Delivers the batched peer reports.
void deliver()
{
    QCoreApplication::processEvents();
}

// Default-constructed, without an organization. The override must be in place before initialize(),
// since the temporary model is set up differently from a regular one.
class TemporaryContext final : public rig::TestContext {
public:
    bool isTemporary() const override { return true; }
};

// Counts calls of the context's own hook, which is separate from the calls a RecordingMember
// collects.
class CountingContext final : public rig::TestContext {
public:
    void onUnreadCountChanged() override { ++hookCalls; }
    int hookCalls = 0;
};

}  // namespace

// Every test builds its own context, so models do not leak from one test or data row into the
// next. What they do share is the storage folder below dir_. Slots ending in _data feed the slot
// of the same name, which then runs once for each row.
class TestModelRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void freshRegularModel();
    void freshTemporaryModel();
    void noPeerClass_data();
    void noPeerClass();

    void addUserByRecord_data();
    void addUserByRecord();
    void newUserAnnouncedBeforeNames();
    void fullUserFields();
    void selfUserRecord();
    void unknownUserRecord();
    void peersOfAnAnswer();

    void chatsAndChannels();
    void conversationFull();
    void channelFullKeepsMembersCount();

    void conversationsOffsets();
    void conversationMarksUser();
    void unknownConversationSkipped();
    void conversationCarriesDraft();
    void unreadCounts();
    void resetKeepsPrivacyAndSettings();
    void statusPrivacyReported();

    void notifySettingsByKind_data();
    void notifySettingsByKind();
    void notifySettingsOfOnePeer();
    void resetNotifySettingsReportsChanged();

    void changeDocumentId_data();
    void changeDocumentId();
    void changeAudioIdRenamesCachedFile();
    void mediaEdgeCases();
    void unusedWebpageRemoved();
    void senders();

private:
    // Lives as long as the test object and removes its folder when destroyed, so the cache files
    // must not be needed after the run.
    QTemporaryDir dir_;
};

// QTest calls this ahead of all tests. The storage root has to be set before the first context
// sets up its data cache, or the cache would not go to the temporary folder.
void TestModelRegistry::initTestCase()
{
    QVERIFY(dir_.isValid());
    // A subfolder, so that a test can name a file next to it, such as upload.pdf, without it lying
    // inside the storage root.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
}

void TestModelRegistry::freshRegularModel()
{
    // Creating the context alone leaves the model empty; initialize() adds the bookmarks peer.
    // noPeerClass() leaves out that call and finds no bookmarks.
    rig::TestContext context(kOrganization);
    context.initialize();
    RVModel* model = context.model();

    RVPeerData* bookmarks = model->findPeer(PeerId::Bookmarks, 1);
    QVERIFY(bookmarks);
    QVERIFY(bookmarks->isBookmarks());
    QVERIFY(model->users().isEmpty());
    QVERIFY(!model->selfUser());
    QCOMPARE(model->selfUserId(), qint64(0));
    // The bookmarks peer has one id whatever is asked for.
    QCOMPARE(model->findOrCreatePeer(PeerId::Bookmarks, 9), bookmarks);
    // findOrCreatePeer() maps id 9 to the single bookmarks peer, while findPeer() looks up the
    // exact id. The call above must therefore not have registered a second entry under 9.
    QVERIFY(!model->findPeer(PeerId::Bookmarks, 9));
}

void TestModelRegistry::freshTemporaryModel()
{
    TemporaryContext context;
    context.initialize();
    RVModel* model = context.model();
    // The self user of a temporary context has no server id yet, so the largest qint64 takes its
    // place.
    constexpr qint64 kPlaceholder = std::numeric_limits<qint64>::max();

    QVERIFY(!model->findPeer(PeerId::Bookmarks, 1));
    const QList<RVUser*> users = model->users();
    QCOMPARE(users.size(), 1);
    RVUser* self = users.first();
    // The base is named explicitly because an RVUser can also be seen as an RVSender, and that
    // class has an id() too.
    QCOMPARE(self->RVPeerData::id(), kPlaceholder);
    QCOMPARE(self->firstName(), QStringLiteral("???"));
    QVERIFY(self->isSelf());
    QVERIFY(!self->isContact());
    // The status holds the time until which a user is online. The largest qint32 is a time that
    // does not run out, so the own user counts as online throughout.
    QCOMPARE(self->status(), 0x7fffffff);
    QCOMPARE(model->selfUser(), static_cast<RVPeerData*>(self));
    QCOMPARE(model->selfUserId(), kPlaceholder);
}

// Both numbers are narrowed to qint8 in the test: 6 stays 6, while 255 becomes -1. This covers a
// value above the known kinds and a negative one.
void TestModelRegistry::noPeerClass_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("6") << 6;
    QTest::newRow("255") << 255;
}

// The create call runs first on purpose: if it registered anything for an unknown kind, the lookup
// after it would find the entry.
void TestModelRegistry::noPeerClass()
{
    QFETCH(int, type);
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    QVERIFY(!model->findOrCreatePeer(qint8(type), 3));
    QVERIFY(!model->findPeer(qint8(type), 3));
    QVERIFY(model->users().isEmpty());
    // The context was not initialized, so bookmarks could be here only if one of the failed calls
    // had added them.
    QVERIFY(!model->findPeer(PeerId::Bookmarks, 1));
}

// The rows spell out when a record touches a known user. An empty record always renames, and
// reports only with update. A full record applies with update, or when the user was deleted or
// deactivated. A deactivated record applies only with update.
void TestModelRegistry::addUserByRecord_data()
{
    QTest::addColumn<UserPtr>("before");
    QTest::addColumn<UserPtr>("record");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("deactivated");
    QTest::addColumn<bool>("reported");

    // One record object serves several rows. That works because each row puts it into a new model,
    // so "Ann" is the starting name each time.
    const UserPtr known = fullUser(5, QStringLiteral("Ann"));
    QTest::newRow("empty, no update: renamed silently")
        << known << emptyUser(5) << false << "Deleted" << true << false << false;
    QTest::newRow("empty, update: renamed and reported")
        << known << emptyUser(5) << true << "Deleted" << true << false << true;
    // Here update is false, yet the record is applied and reported: a deleted user has no valid
    // fields left to protect.
    QTest::newRow("full on a deleted user revives it")
        << emptyUser(5) << fullUser(5, QStringLiteral("Bob")) << false << "Bob" << false << false
        << true;
    QTest::newRow("full on a deactivated user revives it")
        << deactivatedUser(5) << fullUser(5, QStringLiteral("Bob")) << false << "Bob" << false
        << false << true;
    QTest::newRow("full on a known user, no update: nothing")
        << known << fullUser(5, QStringLiteral("Bob")) << false << "Ann" << false << false << false;
    QTest::newRow("full on a known user, update")
        << known << fullUser(5, QStringLiteral("Bob")) << true << "Bob" << false << false << true;
    // In contrast to the empty record, this one leaves a known user alone when update is false, so
    // the name stays "Ann".
    QTest::newRow("deactivated, no update: nothing")
        << known << deactivatedUser(5) << false << "Ann" << false << false << false;
    QTest::newRow("deactivated, update")
        << known << deactivatedUser(5) << true << "Gone" << false << true << true;
}

void TestModelRegistry::addUserByRecord()
{
    QFETCH(UserPtr, before);
    QFETCH(UserPtr, record);
    QFETCH(bool, update);
    QFETCH(QString, firstName);
    QFETCH(bool, deleted);
    QFETCH(bool, deactivated);
    QFETCH(bool, reported);

    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // Brings the user into its starting state; the second argument does not matter for a new user,
    // whose record is applied either way.
    RVUser* user = model->addUser(before, true);
    QVERIFY(user);
    deliver();
    // Created after the first reports were delivered, so it sees just what the second addUser()
    // causes. Registered earlier, it would also record the onUserAdded call and the first report,
    // and the counts would be off by one.
    rig::RecordingMember member(&context);

    // The same object comes back in every row, even if the record is ignored: other code may keep
    // pointers to the user across updates.
    QCOMPARE(model->addUser(record, update), user);
    deliver();
    QCOMPARE(user->firstName(), firstName);
    QCOMPARE(user->isDeleted(), deleted);
    QCOMPARE(user->isDeactivated(), deactivated);
    QCOMPARE(reportsOf(member, user, kUserFlags), reported ? 1 : 0);
    QVERIFY(!member.names().contains(QStringLiteral("onUserAdded")));
}

void TestModelRegistry::newUserAnnouncedBeforeNames()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    // Starts with a text that no user has, so an empty name later proves the callback ran and
    // found the name still unset.
    QString nameWhenAnnounced = QStringLiteral("unset");
    RVUser* announced = nullptr;
    member.onCall = [&](const rig::Call& call) {
        if (call.name != QLatin1String("onUserAdded"))
            return;
        // The recorded object is an untyped const address. The cast back relies on onUserAdded
        // recording the RVUser itself.
        announced = static_cast<RVUser*>(const_cast<void*>(call.object));
        nameWhenAnnounced = announced->firstName();
    };

    // Applied although update is false: the user is new.
    RVUser* user = context.model()->addUser(fullUser(12, QStringLiteral("Cleo")), false);
    QCOMPARE(announced, user);
    // Members hear of the user before its fields are filled, so a handler of onUserAdded cannot
    // rely on the name. The values follow with the batched report.
    QCOMPARE(nameWhenAnnounced, QString());
    QCOMPARE(user->firstName(), QStringLiteral("Cleo"));
    // Checked before deliver(): the announcement is immediate, whereas onPeerUpdated waits for the
    // event loop. After processing events the list would hold more than this one name.
    QCOMPARE(member.names(), QStringList{QStringLiteral("onUserAdded")});
    deliver();
    QCOMPARE(reportsOf(member, user, kUserFlags), 1);
    QCOMPARE(context.model()->user(12), user);
}

void TestModelRegistry::fullUserFields()
{
    rig::TestContext context(kOrganization);
    RVUser* user = context.model()->addUser(
        fullUser(21, QStringLiteral("Dan"), QStringLiteral("+1 555"), true, true), false);
    // The leading plus is dropped when the number is stored: "+1 555" becomes "1 555".
    QCOMPARE(user->phone(), QStringLiteral("1 555"));
    QCOMPARE(user->email(), QStringLiteral("a@example.org"));
    QCOMPARE(user->alias(), QStringLiteral("alias"));
    QCOMPARE(user->lastName(), QStringLiteral("Last"));
    QVERIFY(user->isContact());
    // 1 comes from the business account type that the last argument of fullUser() selects.
    QCOMPARE(user->accountType(), 1);
    QCOMPARE(user->status(), 1800000000);
    QCOMPARE(user->accessHash(), qint64(0x1122334455));
    // An empty photo record yields no media object at all, so users of photoMedia() have to expect
    // null.
    QVERIFY(!user->photoMedia());
    tl::TL_inputPeerUser* input = user->inputPeer()->asInputPeerUser();
    QVERIFY(input);
    QCOMPARE(input->userId.value, 21);
    // The input peer is what requests use to name the user, so it must carry the access hash from
    // the record, here as an unsigned number while accessHash() is signed.
    QCOMPARE(input->accessHash.value, quint64(0x1122334455));
}

void TestModelRegistry::selfUserRecord()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    RVModel* model = context.model();
    RVUser* self = model->addUser(
        selfUser(30, QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create()), false);

    QCOMPARE(model->selfUser(), static_cast<RVPeerData*>(self));
    QCOMPARE(model->selfUserId(), qint64(30));
    QVERIFY(self->isSelf());
    QVERIFY(!self->isContact());
    // The record said online until 5, but the own user gets the largest time instead, the same as
    // the placeholder of a temporary context.
    QCOMPARE(self->status(), 0x7fffffff);
    QCOMPARE(self->phone(), QStringLiteral("44 1"));
    // The privacy record is stored as a number: nobody is 2, and contacts, further down, is 1.
    QCOMPARE(model->statusPrivacy(), 2);
    // Stored without telling the members.
    QVERIFY(!member.names().contains(QStringLiteral("onStatusPrivacyChanged")));
    QCOMPARE(context.organizationToken(), QStringLiteral("org-token"));
    // A self record has no access hash, so the input peer is built with 0.
    QCOMPARE(self->inputPeer()->asInputPeerUser()->accessHash.value, quint64(0));

    model->addUser(selfUser(30, QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create()),
                   true);
    // A repeated self record with update replaces the stored privacy, from 2 to 1.
    QCOMPARE(model->statusPrivacy(), 1);
}

void TestModelRegistry::unknownUserRecord()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    testsupport::LogRecorder log;
    // The user is created from the id before the type is examined, so the caller gets an object
    // even though none of its fields can be filled.
    RVUser* user = context.model()->addUser(QSharedPointer<OtherUser>::create(44), false);
    QVERIFY(user);
    QCOMPARE(log.count(QStringLiteral("addUser() unknown type id")), 1);
    QVERIFY(user->firstName().isEmpty());
    // The input peer is made while a known record is applied. For this user it stays null, and
    // code that sends requests has to allow for that.
    QVERIFY(!user->inputPeer());
    deliver();
    // New, so reported all the same.
    QCOMPARE(reportsOf(member, user, kUserFlags), 1);
}

void TestModelRegistry::peersOfAnAnswer()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->addUser(fullUser(50, QStringLiteral("Known")), false);

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    // One known and one new user in the same answer, to show that the rule for known users does
    // not hold back the new one.
    users.append(fullUser(50, QStringLiteral("Renamed")));
    users.append(fullUser(51, QStringLiteral("New")));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLExternalUser>> external;
    external.append(QSharedPointer<tl::TL_externalUserEmail>::create(TLstring("ext@example.org"),
                                                                     TLstring("Ext Name")));
    // Passing the whole answer through the stream also tests the nested vectors. Users and
    // external users go in as the first two lists; the others stay empty.
    const QSharedPointer<tl::TLMentionedUserEntities> entities =
        decoded<tl::TLMentionedUserEntities>(
            tl::TL_mentionedUserEntities(users, external, {}, {}, {}, {}));
    model->addPeers(*entities->asMentionedUserEntities());

    // Users come without update: a known one keeps its fields.
    QCOMPARE(model->user(50)->firstName(), QStringLiteral("Known"));
    QCOMPARE(model->user(51)->firstName(), QStringLiteral("New"));
    // External users have no number; the e-mail address is their key, which is why adding the same
    // address again finds the same object.
    RVExternalUser* ext = model->externalUser(QStringLiteral("ext@example.org"));
    QVERIFY(ext);
    QCOMPARE(ext->email(), QStringLiteral("ext@example.org"));
    QCOMPARE(ext->externalName(), QStringLiteral("Ext Name"));
    QVERIFY(ext->inputPeer()->asInputPeerEmail());

    // A known address is returned unchanged.
    QCOMPARE(model->addExternalUser(
                 tl::TL_externalUserEmail(TLstring("ext@example.org"), TLstring("Other"))),
             ext);
    QCOMPARE(ext->externalName(), QStringLiteral("Ext Name"));
}

void TestModelRegistry::chatsAndChannels()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChat>> chats;
    chats.append(publicChat(300, QStringLiteral("Room"), 1));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChannel>> channels;
    channels.append(channelOf(400, QStringLiteral("News")));
    const QSharedPointer<tl::TLMentionedUserEntities> entities =
        decoded<tl::TLMentionedUserEntities>(
            tl::TL_mentionedUserEntities({}, {}, chats, channels, {}, {}));
    model->addPeers(*entities->asMentionedUserEntities());

    RVChat* chat = model->chat(300);
    QVERIFY(chat);
    QCOMPARE(chat->title(), QStringLiteral("Room"));
    QCOMPARE(chat->inputPeer()->asInputPeerChat()->chatId.value, 300);
    // The typed lookup and the lookup by kind and id must lead to the same object.
    QCOMPARE(model->findPeer(PeerId::Chat, 300), static_cast<RVPeerData*>(chat));
    RVChannel* channel = model->channel(400);
    QVERIFY(channel);
    QCOMPARE(channel->title(), QStringLiteral("News"));
    // Chats and channels are looked up separately, so an id known as one kind must not turn up as
    // the other.
    QVERIFY(!model->chat(400));
    QVERIFY(!model->channel(300));

    // A known chat is updated in place; the version is not stored on this
    // path, so the same record applies again.
    QCOMPARE(model->addChat(publicChat(300, QStringLiteral("Renamed"), 1)), chat);
    QCOMPARE(chat->title(), QStringLiteral("Renamed"));
}

void TestModelRegistry::conversationFull()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    users.append(fullUser(90, QStringLiteral("Jo")));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> members;
    members.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(90), TLint(0), TLint(0)));
    // Captures the lists by reference and varies just the chat id and the version, so that the
    // three answers below differ in nothing else that could explain a different outcome.
    const auto answer = [&](qint32 chatId, qint32 version) {
        return decoded<tl::conversation::TLConversationFull>(
            tl::conversation::TL_conversationFullChat(
                publicChat(chatId, QStringLiteral("Full"), version), members, users));
    };

    // An unknown conversation gets only the users.
    model->addConversationFull(*answer(310, 5));
    // The users are added before the conversation is looked up, so they arrive even when the chat
    // is unknown and the rest of the answer is dropped.
    QVERIFY(model->user(90));
    QVERIFY(!model->chat(310));

    // Makes the chat known with version 1, so the answer with version 5 is newer and is applied
    // with title, version and members.
    RVChat* chat = model->addChat(publicChat(310, QStringLiteral("Before"), 1));
    model->addConversationFull(*answer(310, 5));
    QCOMPARE(chat->title(), QStringLiteral("Full"));
    QCOMPARE(chat->version(), 5);
    QVERIFY(chat->isParticipant(90));

    // Not newer: the members stay as they are.
    chat->clearParticipants();
    model->addConversationFull(*answer(310, 5));
    // The list was emptied by hand and the chat already has version 5. Had the equal version been
    // applied, user 90 would be a participant again.
    QVERIFY(!chat->isParticipant(90));
}

void TestModelRegistry::channelFullKeepsMembersCount()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    users.append(fullUser(91, QStringLiteral("Ann")));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> admins;
    admins.append(
        QSharedPointer<tl::TL_chatParticipantAdmin>::create(TLint(91), TLint(0), TLint(0)));
    // The count goes into both count fields of the channel, and it is far larger than the list of
    // at most one admin. A count taken from the list would be 1 or 0 and could not be mistaken for
    // 120 or 130.
    const auto answer = [&](qint32 count, bool withAdmin) {
        const QSharedPointer<tl::TLChannel> record = decoded<tl::TLChannel>(tl::TL_channel(
            TLint(410), TLstring("Big"), TLstring(""), QSharedPointer<tl::TL_roleRegular>::create(),
            TLBool(false), TLBool(false), TLBool(false), TLlong(42), TLint(0),
            QSharedPointer<tl::TL_photoEmpty>::create(), TLint(count), TLint(count), TLstring(""),
            TLint(0), TLBool(false), TLBool(false), TLBool(false), TLint(0), TLint(0), {}));
        return decoded<tl::conversation::TLConversationFull>(
            tl::conversation::TL_conversationFullChannel(
                record, withAdmin ? admins : decltype(admins)(), {}, users));
    };

    // The channel is made known first, so that the full answers have an object to fill in.
    RVChannel* channel = model->findOrCreateChannel(410);
    // A sample of the members (or none) does not replace the channel's count.
    model->addConversationFull(*answer(120, true));
    QVERIFY(channel->isParticipant(91));
    QCOMPARE(channel->membersCount(), 120);
    QCOMPARE(channel->statusText().text(), QStringLiteral("120 members"));
    model->addConversationFull(*answer(130, false));
    // An answer without members empties the list, while the count follows the channel record to
    // 130.
    QVERIFY(channel->participants().isEmpty());
    QCOMPARE(channel->membersCount(), 130);
}

void TestModelRegistry::conversationsOffsets()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // Before the first page the offset is the largest qint32, so any real date is smaller and the
    // first page can be requested from the newest end.
    QCOMPARE(model->conversationsOffset(0), 0x7fffffff);

    model->parseConversations(pageOf({1900, 1700, 1800}), 0);
    // The offset is the smallest date seen, not the last one in the page: of 1900, 1700 and 1800
    // it is 1700.
    QCOMPARE(model->conversationsOffset(0), 1700);
    model->parseConversations(pageOf({1500, 2000}), 0);
    QCOMPARE(model->conversationsOffset(0), 1500);
    model->parseConversations(pageOf({1600}), 0);
    // A page with nothing older than 1500 does not move the offset forward again, otherwise
    // loading would go over the same conversations once more.
    QCOMPARE(model->conversationsOffset(0), 1500);
    // Each list has its own offset; pages parsed for list 0 leave 1 and 2 at their starting value.
    QCOMPARE(model->conversationsOffset(1), 0x7fffffff);
    QCOMPARE(model->conversationsOffset(2), 0x7fffffff);
}

void TestModelRegistry::conversationMarksUser()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVUser* user = model->addUser(fullUser(100, QStringLiteral("Eve")), false);
    QVERIFY(!user->isReportSpamBarHidden());
    // The page names users 100 and 101. Just 100 was added before, which makes one entry with a
    // known peer and one without.
    model->parseConversations(pageOf({1000, 1001}), 0);
    QVERIFY(user->isReportSpamBarHidden());
    // The second entry's user is not in the model and is not created.
    QVERIFY(!model->user(101));
}

void TestModelRegistry::unknownConversationSkipped()
{
    rig::TestContext context(kOrganization);
    testsupport::LogRecorder log;
    tl::core::TLptrVector<tl::conversation::TLConversation> page;
    page.append(QSharedPointer<OtherConversation>::create());
    page.append(conversationWith(100, 1234));
    // The unreadable entry comes first, so the offset of 1234 proves that the loop logs it and
    // goes on rather than stopping there.
    context.model()->parseConversations(page, 1);
    QCOMPARE(log.count(QStringLiteral("parseConversations() unknown conversation type")), 1);
    QCOMPARE(context.model()->conversationsOffset(1), 1234);
}

// The conversation list's draft is the chat's saved draft and, unless the
// user has changed it since, the one the composer and the list show.
void TestModelRegistry::conversationCarriesDraft()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    model->addUser(fullUser(100, QStringLiteral("Eve")), false);
    // Same conversation each time apart from the draft text. The draft has its own date,
    // 1700000000, far from the 1000 of the conversation, so it is clear which of the two a time
    // came from.
    auto withDraft = [](const QString& text) {
        tl::core::TLptrVector<tl::conversation::TLConversation> page;
        page.append(decoded<tl::conversation::TLConversation>(tl::conversation::TL_conversation(
            QSharedPointer<tl::TL_peerUser>::create(TLint(100)), TLint(10), TLint(1000),
            TLint(1000), TLint(0),
            QSharedPointer<tl::messages::TL_messageDraft>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring(text),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
                TLint(1700000000)))));
        return page;
    };
    model->parseConversations(withDraft(QStringLiteral("draft two")), 0);
    // The conversation was for a known user, so its history must be reachable now. The pointer is
    // kept for the whole test, as later pages update this same object.
    History* history = model->history(PeerId::User, 100, false);
    QVERIFY(history);
    QVERIFY(history->serverDraft());
    QCOMPARE(history->serverDraft()->text(), QStringLiteral("draft two"));
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), QStringLiteral("draft two"));
    // The draft's date counts as activity: the history shows 1700000000 and not the 1000 of its
    // last message.
    QCOMPARE(history->lastActivityTime().toSecsSinceEpoch(), qint64(1700000000));

    // A newer server draft follows; one the user typed over stays.
    model->parseConversations(withDraft(QStringLiteral("draft three")), 0);
    // Follows, because the shown draft still equalled the previous server draft, "draft two".
    QCOMPARE(history->draft()->text(), QStringLiteral("draft three"));
    history->setDraftText(QStringLiteral("typed here"));
    model->parseConversations(withDraft(QStringLiteral("draft four")), 0);
    QCOMPARE(history->serverDraft()->text(), QStringLiteral("draft four"));
    // The two drafts have parted: the server's copy is updated, and what the user typed is left
    // alone so that no input is lost.
    QCOMPARE(history->draft()->text(), QStringLiteral("typed here"));

    // No draft on the server: none in the chat.
    model->parseConversations(pageOf({1000}), 0);
    QVERIFY(!history->serverDraft());
    // A draft removed on the server takes away the server copy, but not the text typed here.
    QCOMPARE(history->draft()->text(), QStringLiteral("typed here"));
    // With the typed text gone, neither side has a draft, and parsing the page must not bring one
    // back.
    history->setDraft(nullptr);
    model->parseConversations(pageOf({1000}), 0);
    QVERIFY(!history->draft());
}

void TestModelRegistry::unreadCounts()
{
    CountingContext context;
    RVModel* model = context.model();
    model->setUnreadCount(1, -3);
    // A negative count is stored as 0.
    QCOMPARE(model->unreadCount(1), 0);
    QCOMPARE(context.hookCalls, 1);
    model->setUnreadCount(1, -3);
    // The given value is compared with the stored one before it is limited: -3 differs from the
    // stored 0, so the hook runs a second time. Passing 0 next is equal and stays silent.
    QCOMPARE(context.hookCalls, 2);
    model->setUnreadCount(1, 0);
    QCOMPARE(context.hookCalls, 2);
    model->setUnreadCount(0, 4);
    model->setUnreadCount(2, 5);
    QCOMPARE(context.hookCalls, 4);
    // The total spans the lists 0, 1 and 2: 4 + 0 + 5.
    QCOMPARE(model->totalUnreadCount(), 9);
    // The sum stops at the largest count.
    model->setUnreadCount(1, std::numeric_limits<qint32>::max());
    // The exact sum would be 2147483647 + 4 + 5, which does not fit a qint32 and would come out
    // negative if added in that type.
    QCOMPARE(model->totalUnreadCount(), std::numeric_limits<qint32>::max());
}

void TestModelRegistry::resetKeepsPrivacyAndSettings()
{
    CountingContext context;
    // Needed so that the bookmarks peer exists and its absence after reset() means something. The
    // lines below likewise fill each part that is checked afterwards.
    context.initialize();
    RVModel* model = context.model();
    model->addUser(selfUser(30, QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create()),
                   true);
    model->parseConversations(pageOf({1500}), 0);
    model->setUnreadCount(2, 6);
    const NotificationsState muted(false, false);
    model->notificationsSettings()->setState(PeerId::Chat, muted);

    model->reset();
    // reset() drops what belongs to the loaded data: peers, self user, offsets and counts. Status
    // privacy and notification settings are kept, so they need no reload.
    QVERIFY(!model->selfUser());
    QCOMPARE(model->selfUserId(), qint64(0));
    QVERIFY(model->users().isEmpty());
    QVERIFY(!model->findPeer(PeerId::Bookmarks, 1));
    QCOMPARE(model->conversationsOffset(0), 0x7fffffff);
    QCOMPARE(model->unreadCount(2), 0);
    QCOMPARE(model->statusPrivacy(), 1);
    QCOMPARE(model->notificationsSettings()->state(PeerId::Chat), muted);

    // The context's reset empties the model, and setting up fills it again.
    model->init();
    // The init() just before matters: the model was already empty after its own reset, and without
    // refilling it the next check would pass even if the context's reset left the model alone.
    context.reset();
    QVERIFY(!model->findPeer(PeerId::Bookmarks, 1));
    context.initialize();
    QVERIFY(model->findPeer(PeerId::Bookmarks, 1));
}

void TestModelRegistry::statusPrivacyReported()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    context.model()->setStatusPrivacy(2);
    context.model()->setStatusPrivacy(2);
    // The second call sets the same value and is not reported. Comparing the whole list also
    // proves that no other call came along, and no deliver() is needed since this report is
    // immediate.
    const QList<rig::Call> expected{{QStringLiteral("onStatusPrivacyChanged"), nullptr, 2}};
    QCOMPARE(member.calls, expected);
}

void TestModelRegistry::notifySettingsByKind_data()
{
    QTest::addColumn<NotifyPeerPtr>("peer");
    // The other numbers are the peer kinds that state() takes: 0 users, 1 chats, 2 channels, 3
    // emails.
    QTest::addColumn<int>("kind");  // -1 all peers
    // The conversion to the alias is required: QTest checks that each streamed value has exactly
    // the type of its column, and a pointer to the concrete class would not match.
    QTest::newRow("all") << NotifyPeerPtr(QSharedPointer<tl::TL_notifyPeerAll>::create()) << -1;
    QTest::newRow("users") << NotifyPeerPtr(QSharedPointer<tl::TL_notifyPeerUsers>::create()) << 0;
    QTest::newRow("chats") << NotifyPeerPtr(QSharedPointer<tl::TL_notifyPeerChats>::create()) << 1;
    QTest::newRow("channels") << NotifyPeerPtr(QSharedPointer<tl::TL_notifyPeerChannels>::create())
                              << 2;
    QTest::newRow("emails") << NotifyPeerPtr(QSharedPointer<tl::TL_notifyPeerEmails>::create())
                            << 3;
}

void TestModelRegistry::notifySettingsByKind()
{
    QFETCH(NotifyPeerPtr, peer);
    QFETCH(int, kind);
    rig::TestContext context(kOrganization);
    NotificationsSettings* settings = context.model()->notificationsSettings();
    context.model()->updateNotifySettings(notifySettingsFor(peer, 1900000000));

    // Goes through the common state and all four kinds, so a record written to the wrong slot, or
    // to more than one, fails as well as one that is not written.
    for (int type = -1; type < 4; ++type) {
        const NotificationsState& state = type < 0 ? settings->allState() : settings->state(type);
        const bool expected = type == kind;
        QCOMPARE(state.muteUntil(), expected ? 1900000000 : 0);
        // The record turns previews off, so they stay on everywhere except in the addressed slot.
        QCOMPARE(state.showPreviews(), !expected);
    }
}

void TestModelRegistry::notifySettingsOfOnePeer()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVUser* user = model->addUser(fullUser(60, QStringLiteral("Finn")), false);
    // Sends out the report about the new user before the member starts to listen.
    deliver();
    rig::RecordingMember member(&context);
    const NotifyPeerPtr known = QSharedPointer<tl::TL_notifyPeer>::create(
        QSharedPointer<tl::TL_peerUser>::create(TLint(60)));

    model->updateNotifySettings(notifySettingsFor(known, 1900000000));
    deliver();
    QCOMPARE(user->notifySettings().muteUntil(), 1900000000);
    // A change of the notification state is reported with 0x4 alone, not with the flags of a
    // changed user record.
    QCOMPARE(reportsOf(member, user, 0x4), 1);
    // The same state again is no change.
    model->updateNotifySettings(notifySettingsFor(known, 1900000000));
    deliver();
    // The count stays at 1 over both updates, so the equal state caused no second report.
    QCOMPARE(reportsOf(member, user, 0x4), 1);

    // A peer that is not in the model is ignored.
    model->updateNotifySettings(
        notifySettingsFor(QSharedPointer<tl::TL_notifyPeer>::create(
                              QSharedPointer<tl::TL_peerUser>::create(TLint(61))),
                          5));
    // Settings neither create the missing user nor fall back to the common state, which the next
    // line shows is still the default.
    QVERIFY(!model->user(61));
    QCOMPARE(model->notificationsSettings()->allState(), NotificationsState());
}

void TestModelRegistry::resetNotifySettingsReportsChanged()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVUser* muted = model->addUser(fullUser(70, QStringLiteral("Gail")), false);
    RVUser* plain = model->addUser(fullUser(71, QStringLiteral("Hal")), false);
    // Two users, one with its own state and one with the default, so that the reset has something
    // to change in just one of them. The state for the whole user kind is changed too.
    muted->setNotifySettings(NotificationsState(false, true));
    model->notificationsSettings()->setState(PeerId::User, NotificationsState(false, false));
    deliver();
    rig::RecordingMember member(&context);

    model->resetNotifySettings();
    deliver();
    // One report in total: the untouched user is not mentioned, and resetting the state of the
    // kind does not produce a member call either.
    const QList<rig::Call> expected{{QStringLiteral("onPeerUpdated"), muted, 4}};
    QCOMPARE(member.calls, expected);
    QCOMPARE(reportsOf(member, plain, 4), 0);
    QCOMPARE(muted->notifySettings(), NotificationsState());
    QCOMPARE(model->notificationsSettings()->state(PeerId::User), NotificationsState());
}

// Covers both refusals and the one success. The document in the model always has id 100, so 101 is
// an id nobody knows.
void TestModelRegistry::changeDocumentId_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<bool>("changed");
    QTest::newRow("equal ids") << qint64(100) << qint64(100) << false;
    QTest::newRow("unknown old id") << qint64(101) << qint64(200) << false;
    QTest::newRow("moved") << qint64(100) << qint64(200) << true;
}

void TestModelRegistry::changeDocumentId()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(bool, changed);
    rig::TestContext context(kOrganization);
    // Sets up the data cache as well, which the location checks depend on.
    context.initialize();
    RVModel* model = context.model();
    crv::DataCache* cache = context.dataCache();
    RVMediaData* media = model->addDocument(*documentOf(100));
    QVERIFY(media);
    const QString path = dir_.filePath(QStringLiteral("upload.pdf"));
    // The cache remembers the file by document id, so changing the id must move this entry along
    // with the model's, or the uploaded file would no longer be found.
    cache->setLocation(100, path);

    QCOMPARE(model->changeDocumentId(from, to), changed);
    // Not simply "from" when nothing changed: in the row with the unknown id, from is 101, while
    // the document still sits under 100.
    const qint64 stored = changed ? to : 100;
    QCOMPARE(model->document(stored), media);
    // The same object is kept and gets the new id, so pointers held elsewhere stay usable.
    QCOMPARE(media->id(), stored);
    QCOMPARE(cache->location(quint64(stored)), path);
    if (changed) {
        QVERIFY(!model->document(100));
        QVERIFY(cache->location(100).isEmpty());
        // On disk too: a run after a crash finds the file under the new id.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        // A second cache of the same context reads the same storage, but has none of the first
        // one's memory, so its answers can come only from the disk.
        crv::DataCache reloaded(&context);
        QVERIFY(reloaded.initialize());
        QCOMPARE(reloaded.location(quint64(to)), path);
        QVERIFY(reloaded.location(100).isEmpty());
    } else if (to != stored) {
        // Skipped for equal ids, where "to" is 100 and the document is rightly there.
        QVERIFY(!model->document(to));
    }
}

void TestModelRegistry::changeAudioIdRenamesCachedFile()
{
    rig::TestContext context(kOrganization);
    context.initialize();
    RVModel* model = context.model();
    RVAudioMedia* audio = model->addAudio(tl::TL_audio(
        TLlong(500), TLlong(5), TLint(1700), TLint(3), TLstring("audio/ogg"), TLint(4), TLint(1)));
    // Puts real bytes under the old id. Unlike a document's location, which points to a file
    // elsewhere, the audio file belongs to the cache itself and is named by its id.
    QVERIFY(context.dataCache()->putAudio(500, QByteArray("voice")));
    QVERIFY(!model->changeAudioId(500, 500));
    QVERIFY(!model->changeAudioId(501, 600));
    // The refusals above come first and must leave everything in place, since this call still
    // needs the entry under 500.
    QVERIFY(model->changeAudioId(500, 600));
    QCOMPARE(model->audio(600), audio);
    QVERIFY(!model->audio(500));
    // Reading the bytes back shows that the content moved with the id, and the next line that no
    // copy stays behind under the old one.
    QCOMPARE(context.dataCache()->readAudio(600), QByteArray("voice"));
    QVERIFY(!context.dataCache()->hasAudio(500));
}

void TestModelRegistry::mediaEdgeCases()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    // An empty photo gives null, and nothing is registered under id 0 in its place.
    QVERIFY(!model->addPhoto(QSharedPointer<tl::TL_photoEmpty>::create()));
    QVERIFY(!model->photo(0));

    const tl::TL_messageMediaGiphy gif(
        TLstring("gif-1"), TLBool(false),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>>());
    RVGiphyMedia* first = model->addGiphy(gif);
    RVGiphyMedia* second = model->addGiphy(gif);
    // Unlike a known user, a known gif is not reused: each call makes a new object, and the lookup
    // by id then leads to the latest.
    QVERIFY(first != second);
    QCOMPARE(model->giphy(QStringLiteral("gif-1")), second);
    // The replaced object stays alive until the model is cleared.
    QCOMPARE(first->giphyId(), QStringLiteral("gif-1"));
    // Neither first nor second may be used after this, because the model's objects last only until
    // it is cleared.
    model->clear();
    QVERIFY(!model->giphy(QStringLiteral("gif-1")));
}

void TestModelRegistry::unusedWebpageRemoved()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVWebpageMedia* page =
        model->addWebpage(QSharedPointer<tl::opengraph::TL_webPagePending>::create(
                              TLlong(77), TLstring("https://example.org")),
                          false);
    QVERIFY(page);
    // Stands for a message. The test uses nothing but its address, as a key for the link and for
    // the comparison below.
    auto* message = rig::token<HistoryMessage>(1);
    model->linkMedia(page, message);
    model->removeUnusedWebpage(77);
    // A page with a linked message counts as used, so the request to remove it has no effect.
    QCOMPARE(model->webpage(77), page);
    int seen = 0;
    // Adds 1 just for the expected pointer, so a total of 1 means the message was visited exactly
    // once.
    model->forEachMediaMessage(page, [&](HistoryMessage* m) { seen += m == message ? 1 : 0; });
    QCOMPARE(seen, 1);

    // With the last link gone, the same removal call succeeds. From then on the page pointer must
    // not be used.
    model->unlinkMedia(page, message);
    model->removeUnusedWebpage(77);
    QVERIFY(!model->webpage(77));
}

// The second argument of sender() decides what happens to an unknown id: false gives null, true
// creates a sender that has the id but no peer.
void TestModelRegistry::senders()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    RVUser* user = model->addUser(fullUser(80, QStringLiteral("Ida")), false);
    const auto userSender = [](qint32 id) {
        return QSharedPointer<tl::TL_senderIdUser>::create(
            QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserId>::create(TLint(id))));
    };

    // A known user is its own sender, so the result is the same object seen through its other base
    // class.
    QCOMPARE(model->sender(userSender(80), false), static_cast<RVSender*>(user));
    QVERIFY(!model->sender(userSender(81), false));
    RVSender* unknown = model->sender(userSender(81), true);
    QVERIFY(unknown);
    QCOMPARE(unknown->id(), qint64(81));
    QVERIFY(!unknown->peer());
    // A created sender is remembered: asking again returns the same object instead of another one.
    QCOMPARE(model->sender(userSender(81), true), unknown);
    // Creating a sender does not add a user to the model; the two are kept apart until a user
    // record arrives.
    QVERIFY(!model->user(81));
    // Even with creation allowed, a channel id the model does not know gives null.
    QVERIFY(!model->sender(QSharedPointer<tl::TL_senderIdChannel>::create(TLint(3)), true));
}

// Provides main() with an application object, which processEvents() in deliver() relies on. The
// moc include that follows is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestModelRegistry)
#include "tst_modelregistry.moc"
