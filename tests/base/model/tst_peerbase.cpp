// What every peer shares: type tests, colours, notify settings, the alias,
// a conversation's initials, rights, versions and participants, the list a
// peer is filed in and the filters each list asks the server for.

#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/search/search.h"

#include <QTest>

#include <memory>

using crv::base::ConversationCategories;
using crv::base::NotificationsState;
using crv::base::RVChatParticipant;
using crv::base::RVChatParticipantUser;
using crv::base::RVConversationPeer;
using crv::base::RVModel;
using crv::base::RVPeerData;
using crv::base::RVUser;

namespace {

// The number turns up again as the path segment in link_data(), so the two change together.
constexpr qint32 kOrganization = 7;
// initTestCase() puts this into the deployment settings, and link_data() builds its expected link
// from it.
const QString kHost = QStringLiteral("links.example.test");

// A conversation peer of any type code, as the tests need one.
class TestConversation : public RVConversationPeer {
public:
    // The type is given to the base and kept here as well, because type() is overridden below and
    // answers from type_.
    TestConversation(RVModel* model, qint8 type, qint64 id)
        : RVConversationPeer(model, type, id), type_(type)
    {
    }

    qint8 type() const override { return type_; }
    bool isReadOnly() const override { return false; }
    QSharedPointer<tl::TLPeer> tlPeer() const override { return {}; }
    QSharedPointer<tl::alias::TLAliasType> aliasType() const override { return {}; }
    // Counts the calls of the hook, so aliasHookOnlyOnChange() can tell a real change from a
    // repeated value.
    void onAliasChanged() override { ++aliasChanges; }

    int aliasChanges = 0;

private:
    qint8 type_;
};

class TemporaryContext : public rig::TestContext {
public:
    // usableHistory() needs a context that answers true here, to show that a peer in it has no
    // usable history even with one set.
    bool isTemporary() const override { return true; }
};

// Turns a colour handle into a plain value, so that tests compare the colours and not the handles.
// A null handle becomes an invalid QColor, and two of those compare equal, so an equality check
// alone doesn't prove that a colour was found.
QColor colorOf(const crv::gui::Color& color)
{
    return color.isNull() ? QColor() : color->color;
}

using Adds = QList<QPair<qint64, int>>;  // user id, role

// Writes the filters in their wire form and returns the 32-bit words. The words are made unsigned
// because ids such as 0xad1d5597 have the top bit set and would otherwise not match the literals
// in filters_data().
QList<quint32> wordsOf(const crv::base::RVPeerData::ConversationsFilters& filters)
{
    tl::core::TLstream stream;
    filters.write(stream);
    QList<quint32> words;
    for (int i = 0; i < stream.size(); ++i)
        words.append(quint32(stream[i]));
    return words;
}

QList<quint32> wordsOf(const crv::base::RVPeerData::SearchMessagesFilters& filters)
{
    tl::core::TLstream stream;
    filters.write(stream);
    QList<quint32> words;
    for (int i = 0; i < stream.size(); ++i)
        words.append(quint32(stream[i]));
    return words;
}

// A profile photo whose sizes came with their bytes: "a" 100 and "b" 320
// pixels wide.
QSharedPointer<tl::TL_photo> profilePhoto(quint64 id)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    for (const int width : {100, 320}) {
        // The location id is derived from photo and width, so that each size has its own: photo 31
        // gives 31100 and 31320.
        const auto location = QSharedPointer<tl::TL_fileLocation>::create(
            tl::core::TLlong(id * 1000 + quint64(width)), tl::core::TLint(7), tl::core::TLlong(9));
        // The bytes are just the letter p repeated, 100 or 320 times, and not a real image. Tests
        // can compare which photo they get, but can't expect decoded pixels.
        sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
            tl::core::TLstring(width == 100 ? "a" : "b"), location, tl::core::TLint(width),
            tl::core::TLint(width), tl::core::TLstring(std::string(size_t(width), 'p'))));
    }
    return QSharedPointer<tl::TL_photo>::create(
        tl::core::TLlong(id), tl::core::TLlong(9), tl::core::TLint(1700), tl::core::TLstring(),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

}  // namespace

// Lets a test table hold Adds in a column. The macro specialises a Qt template, so it has to stand
// at global scope, outside the unnamed namespace, and before the first addColumn or QFETCH of the
// type.
Q_DECLARE_METATYPE(Adds)

class TestPeerBase : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs before the tests and
    // cleanupTestCase() after them, and a slot ending in _data fills the table for the test of the
    // same name. Renaming one half of a pair breaks the link between them.
    void initTestCase();
    void cleanupTestCase();

    void typeTests_data();
    void typeTests();
    void coloursFromTheId();
    void notifySettings();
    void aliasHookOnlyOnChange();
    void initials_data();
    void initials();
    void sameTitleKeepsInitials();
    void titleWithoutDirectionControls();
    void statusLine_data();
    void statusLine();
    void freshConversation();
    void rights_data();
    void rights();
    void isOlderThan_data();
    void isOlderThan();
    void participants_data();
    void participants();
    void presentParticipantIsReturnedAsStored();
    void removeRolesAndClear();
    void participantRecords_data();
    void participantRecords();
    void protocolRoles_data();
    void protocolRoles();
    void link_data();
    void link();
    void historyListIndex_data();
    void historyListIndex();
    void filters_data();
    void filters();
    void usableHistory();
    void activeFollowsCurrentPeer();
    void avatarPhotoLoadedReports();
    void avatarPhotoFromProfilePhoto();
    void senderIdIsTheOwnUser();

private:
    // Shared by the tests that call model(), so what one adds there, such as photo 31, can be met
    // by a later one. Tests that set the current peer, record calls or add the own user build a
    // context of their own instead.
    std::unique_ptr<rig::TestContext> context_;
    // Valid between initTestCase() and cleanupTestCase(); outside them context_ is empty.
    RVModel* model() const { return context_->model(); }
};

void TestPeerBase::initTestCase()
{
    // coloursFromTheId() asks the style for peer colours and needs two different ones, so the
    // colours are loaded before any test runs.
    crv::gui::style.loadColors();
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    crv::config::deployment().linkHost = kHost;
}

void TestPeerBase::cleanupTestCase()
{
    // The deployment settings are global and outlive the context, so the host set in
    // initTestCase() is taken out again here.
    crv::config::deployment().linkHost.clear();
    context_.reset();
}

void TestPeerBase::typeTests_data()
{
    QTest::addColumn<int>("type");
    // Naming one test per row lets typeTests() check the five others as false at the same time.
    QTest::addColumn<QString>("test");  // the one test that holds
    QTest::addColumn<bool>("conversation");
    QTest::newRow("user") << 0 << "user" << false;
    QTest::newRow("chat") << 1 << "chat" << true;
    QTest::newRow("channel") << 2 << "channel" << true;
    QTest::newRow("external user") << 3 << "external" << false;
    QTest::newRow("bookmarks") << 4 << "bookmarks" << false;
    QTest::newRow("anonymous chat") << 5 << "anonymous" << true;
}

void TestPeerBase::typeTests()
{
    QFETCH(int, type);
    QFETCH(QString, test);
    QFETCH(bool, conversation);
    // The class is the same in each row and just the type code changes, so the answers must come
    // from the code. With type 3, isExternalUser() holds while isConversation() is false, although
    // the object is an RVConversationPeer.
    const TestConversation peer(model(), qint8(type), 42);
    QCOMPARE(peer.isUser(), test == "user");
    QCOMPARE(peer.isChat(), test == "chat");
    QCOMPARE(peer.isChannel(), test == "channel");
    QCOMPARE(peer.isExternalUser(), test == "external");
    QCOMPARE(peer.isBookmarks(), test == "bookmarks");
    QCOMPARE(peer.isAnonymousChat(), test == "anonymous");
    QCOMPARE(peer.isConversation(), conversation);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(peer.peerId(), (PeerId{qint8(type), 42}));
    QCOMPARE(peer.organizationPeerId().organizationId, kOrganization);
    QCOMPARE(peer.organizationPeerId().peerId, (PeerId{qint8(type), 42}));
}

void TestPeerBase::coloursFromTheId()
{
    // Users hash the id itself, the other peers its negation.
    const qint64 id = 123457;
    // Both peers have the same id and differ in type, so a difference in colour can come from the
    // type alone.
    TestConversation user(model(), 0, id);
    TestConversation chat(model(), 1, id);
    for (quint8 set = 0; set < 2; ++set) {
        QCOMPARE(colorOf(user.avatarColor(set)), colorOf(crv::gui::style.peerColor(id, true, set)));
        QCOMPARE(colorOf(chat.avatarColor(set)),
                 colorOf(crv::gui::style.peerColor(id, false, set)));
    }
    // Shows that the user flag matters for this id. Without this check the loop would also pass if
    // both kinds of peer got one colour, or none.
    QVERIFY(colorOf(crv::gui::style.peerColor(id, true, 0)) !=
            colorOf(crv::gui::style.peerColor(id, false, 0)));
}

void TestPeerBase::notifySettings()
{
    TestConversation peer(model(), 1, 1);
    QCOMPARE(peer.notifySettings().muteUntil(), 0);
    QVERIFY(peer.notifySettings().showPreviews());
    // The setter returns whether anything changed. A new peer already has notifications and
    // previews on, so setting the same state gives false.
    QVERIFY(!peer.setNotifySettings(NotificationsState(true, true)));
    QVERIFY(peer.setNotifySettings(NotificationsState(true, false)));
    QVERIFY(!peer.notifySettings().showPreviews());
    // Switching notifications off shows up as the special mute time kDisabled, where a new peer
    // has 0. Setting the same state a second time is again no change.
    QVERIFY(peer.setNotifySettings(NotificationsState(false, false)));
    QCOMPARE(peer.notifySettings().muteUntil(), NotificationsState::kDisabled);
    QVERIFY(!peer.setNotifySettings(NotificationsState(false, false)));
}

void TestPeerBase::aliasHookOnlyOnChange()
{
    TestConversation peer(model(), 1, 1);
    QVERIFY(peer.alias().isEmpty());
    // A null string equals the empty alias of a new peer, so the hook must stay silent.
    peer.setAlias(QString());
    QCOMPARE(peer.aliasChanges, 0);
    peer.setAlias(QStringLiteral("team"));
    QCOMPARE(peer.aliasChanges, 1);
    peer.setAlias(QStringLiteral("team"));
    QCOMPARE(peer.aliasChanges, 1);
    // The comparison respects case: going from "team" to "Team" counts as a change and calls the
    // hook a second time.
    peer.setAlias(QStringLiteral("Team"));
    QCOMPARE(peer.aliasChanges, 2);
    QCOMPARE(peer.alias(), QStringLiteral("Team"));
}

void TestPeerBase::initials_data()
{
    // The initial is the first visible character after leading blanks, in upper case, or a
    // question mark if there is none. "  project team" gives "P" and three blanks give "?".
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("initials");
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("blanks only") << "   "
                                 << "?";
    QTest::newRow("two blanks then lower case") << "  project team"
                                                << "P";
    QTest::newRow("upper case") << "Board"
                                << "B";
    QTest::newRow("non-latin") << "\u00e9quipe"
                               << "\u00c9";
    QTest::newRow("digit") << "42 club"
                           << "4";
    // This character takes two UTF-16 units, so code that took the first QChar would cut it in
    // half.
    QTest::newRow("emoji first") << u"\U0001F31F team"_qs << u"\U0001F31F"_qs;
    // The mark is a code point of its own that belongs to the letter before it, so the initial
    // here is two code points long.
    QTest::newRow("letter with a mark") << u"\u05E9\u05C1alom"_qs << u"\u05E9\u05C1"_qs;
}

void TestPeerBase::initials()
{
    QFETCH(QString, title);
    QFETCH(QString, initials);
    TestConversation peer(model(), 1, 1);
    peer.setAvatarText(QStringLiteral("old"));
    // setTitle() leaves the initials alone when the title stays the same. In the "empty" row a
    // direct setTitle("") on a new peer would keep "old"; going through "x" first makes it a
    // change, and the result is "?".
    peer.setTitle(QStringLiteral("x") + title);  // a change in every row
    peer.setTitle(title);
    QCOMPARE(peer.avatarText(), initials);
    QCOMPARE(peer.name(), title);
    // Blanks are skipped for the initial only: the title and name keep them, so "  project team"
    // comes back with both leading blanks.
    QCOMPARE(peer.title(), title);
}

void TestPeerBase::sameTitleKeepsInitials()
{
    TestConversation peer(model(), 1, 1);
    peer.setTitle(QStringLiteral("alpha"));
    QCOMPARE(peer.avatarText(), QStringLiteral("A"));
    // A marker that setTitle() would overwrite if it worked out the initials again, so finding it
    // afterwards proves that it didn't.
    peer.setAvatarText(QStringLiteral("keep"));
    peer.setTitle(QStringLiteral("alpha"));
    QCOMPARE(peer.avatarText(), QStringLiteral("keep"));
    // An empty title on a fresh peer is no change either.
    TestConversation fresh(model(), 1, 2);
    // The result is an empty string and not the "?" of initials(), because that is set only when
    // the title really changes.
    fresh.setTitle(QString());
    QCOMPARE(fresh.avatarText(), QString());
}

// A title cannot reverse the text shown after it.
void TestPeerBase::titleWithoutDirectionControls()
{
    TestConversation peer(model(), 1, 1);
    // The override, embedding, isolate and pop characters go and the ordinary blank stays, which
    // leaves "team x". The initial is taken from the cleaned text, or it would be an invisible
    // character.
    peer.setTitle(u"\u202Eteam\u202A \u2066x\u2069\u202C\u202D"_qs);
    QCOMPARE(peer.title(), QStringLiteral("team x"));
    QCOMPARE(peer.name(), QStringLiteral("team x"));
    QCOMPARE(peer.avatarText(), QStringLiteral("T"));
    // Only controls added to the same title are no change.
    peer.setAvatarText(QStringLiteral("keep"));
    // The new title is cleaned before it is compared with the stored one. Compared raw, it would
    // differ and replace the marker.
    peer.setTitle(u"team x\u202E"_qs);
    QCOMPARE(peer.avatarText(), QStringLiteral("keep"));
    // Nor can it format or link the words around it.
    peer.setTitle(u"\u0010\u0001\u0010new\u0010\u0007\u0001\u0010 team"_qs);
    // The control codes U+0001, U+0007 and U+0010 are dropped wherever they stand, while the blank
    // before "team" is kept.
    QCOMPARE(peer.name(), QStringLiteral("new team"));
}

void TestPeerBase::statusLine_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<QString>("text");
    // Zero has its own wording, one takes the singular, and large numbers are written without a
    // group separator: 1500 gives "1500 members".
    QTest::newRow("none") << 0 << "no members";
    QTest::newRow("one") << 1 << "1 member";
    QTest::newRow("two") << 2 << "2 members";
    QTest::newRow("many") << 1500 << "1500 members";
}

void TestPeerBase::statusLine()
{
    QFETCH(int, members);
    QFETCH(QString, text);
    TestConversation peer(model(), 1, 1);
    peer.setMembersCount(members);
    const crv::base::PeerStatus status = peer.statusText();
    QCOMPARE(status.text(), text);
    QCOMPARE(colorOf(status.color()), QColor(153, 153, 153));
    // No delay means that the line doesn't run out with time; the count is what it depends on
    // here.
    QCOMPARE(status.refreshDelay(), qint64(0));
}

void TestPeerBase::freshConversation()
{
    const TestConversation peer(model(), 2, 9);
    // The -1 stands for no version yet, which makes version 0 count as newer in isOlderThan().
    QCOMPARE(peer.version(), -1);
    // A new peer counts as a regular member, so isNotJoined() stays false until some role of 0 is
    // set.
    QCOMPARE(peer.role(), 1);
    QVERIFY(!peer.isNotJoined());
    QVERIFY(peer.isMember());
    QCOMPARE(peer.membersCount(), 0);
    QCOMPARE(peer.pinnedMessageId(), -1);
    QCOMPARE(peer.createdAt(), 0);
    QVERIFY(!peer.isPublic());
    QVERIFY(!peer.creator());
    QVERIFY(peer.participants().isEmpty());
    QVERIFY(!peer.photoMedia());
    QVERIFY(!peer.inputPeer());
    QVERIFY(!peer.history());
    QCOMPARE(peer.toConversationPeer(), &peer);
    QVERIFY(!peer.toUser());
    // The peer is const in this test and toSender() is reached through a non-const reference,
    // hence the cast.
    QVERIFY(!const_cast<TestConversation&>(peer).toSender());
    QVERIFY(!peer.canCall());
    QVERIFY(!peer.isBot());
}

void TestPeerBase::rights_data()
{
    // Roles are bit sets: creator 6 is 4 + 2 and so contains the admin bit 2, which is why it is
    // an admin too. A plain admin, 2, gets none of the creator's rights in this table.
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("creatorRights");
    QTest::addColumn<bool>("notJoined");
    QTest::addColumn<bool>("admin");
    QTest::newRow("none") << 0 << false << true << false;
    QTest::newRow("regular") << 1 << false << false << false;
    QTest::newRow("admin") << 2 << false << false << true;
    QTest::newRow("creator") << 6 << true << false << true;
}

void TestPeerBase::rights()
{
    QFETCH(int, role);
    QFETCH(bool, creatorRights);
    QFETCH(bool, notJoined);
    QFETCH(bool, admin);
    TestConversation peer(model(), 1, 1);
    peer.setRole(role);
    QCOMPARE(peer.canAddMembers(), creatorRights);
    QCOMPARE(peer.canRemoveMembers(), creatorRights);
    QCOMPARE(peer.canEditInfo(), creatorRights);
    QCOMPARE(peer.canManageAdmins(), creatorRights);
    QCOMPARE(peer.canDeleteMessages(), creatorRights);
    QCOMPARE(peer.isNotJoined(), notJoined);
    QCOMPARE(peer.isMember(), !notJoined);
    QCOMPARE(peer.isAdmin(), admin);
    // Joining takes two conditions, a public conversation and a role of 0. The peer is still
    // private here, so the answer is no for each role; once it is public, the role decides.
    QVERIFY(!peer.canJoin());
    peer.setPublic(true);
    QCOMPARE(peer.canJoin(), notJoined);
}

void TestPeerBase::isOlderThan_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("older");
    // Older means strictly lower than the version asked about: stored 5 is older than 6, but not
    // than 5 or 4.
    QTest::newRow("fresh before 0") << -1 << 0 << true;
    QTest::newRow("fresh equal") << -1 << -1 << false;
    QTest::newRow("lower") << 5 << 4 << false;
    QTest::newRow("equal") << 5 << 5 << false;
    QTest::newRow("higher") << 5 << 6 << true;
}

void TestPeerBase::isOlderThan()
{
    QFETCH(int, stored);
    QFETCH(int, version);
    QFETCH(bool, older);
    TestConversation peer(model(), 1, 1);
    // The rows with -1 leave the peer untouched, so that they test the value a new peer starts
    // with and not one that was set.
    if (stored != -1)
        peer.setVersion(stored);
    QCOMPARE(peer.isOlderThan(version), older);
    // Asking must not store the version it was asked about.
    QCOMPARE(peer.version(), stored);
}

void TestPeerBase::participants_data()
{
    QTest::addColumn<Adds>("adds");
    QTest::addColumn<bool>("updateCount");
    QTest::addColumn<Adds>("roles");      // user id, expected participantRole
    QTest::addColumn<qint64>("creator");  // 0: none
    QTest::addColumn<int>("count");

    // An unknown id answers 1, the same as a regular member, so participantRole() can't tell
    // whether someone is in the list; isParticipant() does that.
    QTest::newRow("absent id is regular") << Adds{} << true << Adds{{9, 1}} << qint64(0) << 0;
    QTest::newRow("one regular") << Adds{{1, 1}} << true << Adds{{1, 1}, {2, 1}} << qint64(0) << 1;
    // Adding a user a second time doesn't change the stored role: 2 stays, although 6 was asked
    // for.
    QTest::newRow("present keeps its role")
        << Adds{{1, 2}, {1, 6}} << true << Adds{{1, 2}} << qint64(0) << 1;
    // Both entries keep role 6, but creator() stays with the first one, user 1.
    QTest::newRow("first creator kept")
        << Adds{{1, 6}, {2, 6}} << true << Adds{{1, 6}, {2, 6}} << qint64(1) << 2;
    QTest::newRow("creator after others")
        << Adds{{1, 1}, {2, 2}, {3, 6}} << true << Adds{{1, 1}, {2, 2}, {3, 6}} << qint64(3) << 3;
    QTest::newRow("role 0 is kept as 0") << Adds{{4, 0}} << true << Adds{{4, 0}} << qint64(0) << 1;
    // Without updateCount the count stays 0 while the entries and the creator are still recorded.
    QTest::newRow("count left alone")
        << Adds{{1, 1}, {2, 6}} << false << Adds{{1, 1}, {2, 6}} << qint64(2) << 0;
}

void TestPeerBase::participants()
{
    QFETCH(Adds, adds);
    QFETCH(bool, updateCount);
    QFETCH(Adds, roles);
    QFETCH(qint64, creator);
    QFETCH(int, count);

    // The peer is handed raw user pointers. Declaring the users before it means they are destroyed
    // after it.
    std::vector<std::unique_ptr<RVUser>> users;
    // Ids run from 0 to 9 so that an id is also its index in the vector. User 9 is in no row's
    // adds, which the last check relies on.
    for (qint64 id = 0; id < 10; ++id)
        users.push_back(std::make_unique<RVUser>(model(), 0, id));
    TestConversation peer(model(), 1, 1);
    for (const auto& [id, role] : adds)
        peer.addParticipant(users[size_t(id)].get(), role, updateCount);

    for (const auto& [id, role] : roles)
        QCOMPARE(peer.participantRole(id), role);
    // Zero stands for no creator, so a row can't use user 0 as one.
    QCOMPARE(peer.creator() ? peer.creator()->id() : qint64(0), creator);
    QCOMPARE(peer.membersCount(), count);
    for (const auto& [id, role] : adds) {
        QVERIFY(peer.isParticipant(id));
        QCOMPARE(peer.participants().value(id)->id(), id);
    }
    // Holds even in the row where participantRole(9) answers 1.
    QVERIFY(!peer.isParticipant(9));
}

void TestPeerBase::presentParticipantIsReturnedAsStored()
{
    RVUser user(model(), 0, 5);
    TestConversation peer(model(), 1, 1);
    const QSharedPointer<RVChatParticipant> first = peer.addParticipant(&user, 2, true);
    const QSharedPointer<RVChatParticipant> again = peer.addParticipant(&user, 6, true);
    // Shared pointers compare by address, so this proves that the second call returned the stored
    // record and made no new one. The role 6 it asked for is ignored, and with it the place of
    // creator.
    QCOMPARE(again, first);
    QCOMPARE(again->role(), 2);
    QVERIFY(!peer.creator());
    QCOMPARE(peer.participants().size(), 1);
}

void TestPeerBase::removeRolesAndClear()
{
    RVUser creator(model(), 0, 1);
    RVUser member(model(), 0, 2);
    TestConversation peer(model(), 1, 1);
    peer.addParticipant(&creator, 6, true);
    peer.addParticipant(&member, 1, true);
    QVERIFY(peer.isParticipantAdmin(1));
    QVERIFY(!peer.isParticipantAdmin(2));
    QVERIFY(!peer.isParticipantAdmin(3));

    QVERIFY(peer.setParticipantRole(2, 2));
    QCOMPARE(peer.participantRole(2), 2);
    QVERIFY(peer.isParticipantAdmin(2));
    // A role can't be given to an absent user: the call returns false and adds no entry.
    QVERIFY(!peer.setParticipantRole(3, 2));
    QVERIFY(!peer.isParticipant(3));

    // Removing an id that isn't there changes nothing, even when the count is to be updated.
    peer.removeParticipant(3, true);
    QCOMPARE(peer.membersCount(), 2);
    // The entry goes but the count stays at 2, so the count and the list can differ after this
    // call.
    peer.removeParticipant(2, false);
    QCOMPARE(peer.membersCount(), 2);
    QVERIFY(!peer.isParticipant(2));
    peer.removeParticipant(1, true);
    // The count is 0 and not 1, so it is taken anew from the list and not lowered by one: it was
    // still 2 from the removal before, which had left one entry behind.
    QCOMPARE(peer.membersCount(), 0);
    // The creator record outlives its entry until the list is cleared.
    QVERIFY(peer.creator());

    peer.addParticipant(&member, 1, true);
    // Clearing drops the entries, the count and the creator together, whereas removeParticipant()
    // left the creator in place.
    peer.clearParticipants();
    QVERIFY(peer.participants().isEmpty());
    QVERIFY(!peer.creator());
    QCOMPARE(peer.membersCount(), 0);
    // After a clear the next creator is taken again.
    peer.addParticipant(&member, 6, true);
    QCOMPARE(peer.creator()->id(), qint64(2));
}

void TestPeerBase::participantRecords_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("admin");
    QTest::newRow("regular") << 1 << false;
    QTest::newRow("admin") << 2 << true;
    QTest::newRow("creator") << 6 << true;
    QTest::newRow("none") << 0 << false;
}

void TestPeerBase::participantRecords()
{
    QFETCH(int, role);
    QFETCH(bool, admin);
    rig::TestContext context;
    RVUser user(context.model(), 0, 77);
    // This record is made by hand, apart from the one that the peer creates further down, so the
    // role is checked on a record alone and through a conversation.
    RVChatParticipantUser participant(&user, role);
    QCOMPARE(participant.role(), role);
    QCOMPARE(bool(participant.role() & RVChatParticipant::kAdminBit), admin);
    QCOMPARE(participant.id(), qint64(77));
    QCOMPARE(participant.user(), &user);
    QCOMPARE(participant.toUser(), &participant);
    QVERIFY(!participant.toAnonymousUser());

    TestConversation peer(context.model(), 1, 1);
    peer.addParticipant(&user, role, true);
    QCOMPARE(peer.isParticipantAdmin(77), admin);

    // Online follows the user's status against the server clock.
    crv::appClock()->setServerTime(qint32(crv::appClock()->localTime()));
    // The status is the time until which the user counts as online. Sixty seconds ahead of the
    // server clock is online and sixty behind is offline, which leaves room for a slow run.
    user.setStatus(crv::appClock()->serverTime() + 60);
    QVERIFY(participant.isOnline());
    user.setStatus(crv::appClock()->serverTime() - 60);
    QVERIFY(!participant.isOnline());
    participant.setRole(6);
    QCOMPARE(participant.role(), 6);
}

void TestPeerBase::protocolRoles_data()
{
    QTest::addColumn<QSharedPointer<tl::TLRole>>("role");
    QTest::addColumn<QSharedPointer<tl::TLChatParticipant>>("participant");
    QTest::addColumn<int>("code");
    // The pointers are built as the base type because QFETCH requires the column's exact type.
    // Each row pairs a role with the participant kind that must map to the same code.
    QTest::newRow("regular") << QSharedPointer<tl::TLRole>(new tl::TL_roleRegular)
                             << QSharedPointer<tl::TLChatParticipant>(new tl::TL_chatParticipant)
                             << 1;
    QTest::newRow("admin") << QSharedPointer<tl::TLRole>(new tl::TL_roleAdmin)
                           << QSharedPointer<tl::TLChatParticipant>(new tl::TL_chatParticipantAdmin)
                           << 2;
    QTest::newRow("creator") << QSharedPointer<tl::TLRole>(new tl::TL_roleCreator)
                             << QSharedPointer<tl::TLChatParticipant>(
                                    new tl::TL_chatParticipantCreator)
                             << 6;
    // Kinds beyond these three fall to 0, the code for not joined, and so does a null pointer,
    // which must not be followed.
    QTest::newRow("other") << QSharedPointer<tl::TLRole>(new tl::TL_roleOutsider)
                           << QSharedPointer<tl::TLChatParticipant>(
                                  new tl::TL_chatParticipantOutsider)
                           << 0;
    QTest::newRow("null") << QSharedPointer<tl::TLRole>() << QSharedPointer<tl::TLChatParticipant>()
                          << 0;
}

void TestPeerBase::protocolRoles()
{
    QFETCH(QSharedPointer<tl::TLRole>, role);
    QFETCH(QSharedPointer<tl::TLChatParticipant>, participant);
    QFETCH(int, code);
    QCOMPARE(RVConversationPeer::roleFromTL(role), code);
    QCOMPARE(RVConversationPeer::participantRoleFromTL(participant), code);
}

void TestPeerBase::link_data()
{
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("link");
    // The link is host, organization and alias in that order, and it needs both a public
    // conversation and an alias; if either is missing the result is empty.
    QTest::newRow("public with alias")
        << true << "team" << QStringLiteral("https://%1/7/team").arg(kHost);
    QTest::newRow("public without alias") << true << ""
                                          << "";
    QTest::newRow("private with alias") << false << "team"
                                        << "";
}

void TestPeerBase::link()
{
    QFETCH(bool, isPublic);
    QFETCH(QString, alias);
    QFETCH(QString, link);
    TestConversation peer(model(), 1, 1);
    peer.setPublic(isPublic);
    peer.setAlias(alias);
    QCOMPARE(peer.link(), link);
}

void TestPeerBase::historyListIndex_data()
{
    QTest::addColumn<int>("type");  // -1: null peer
    QTest::addColumn<int>("list");
    QTest::newRow("null") << -1 << 0;
    QTest::newRow("user") << 0 << 0;
    QTest::newRow("chat") << 1 << 0;
    // Channels are the one type in this table with a list of its own; the others, and a null peer,
    // go to list 0.
    QTest::newRow("channel") << 2 << 1;
    QTest::newRow("external user") << 3 << 0;
    QTest::newRow("bookmarks") << 4 << 0;
    QTest::newRow("anonymous chat without own list") << 5 << 0;
}

void TestPeerBase::historyListIndex()
{
    QFETCH(int, type);
    QFETCH(int, list);
    // Anonymous chats have no list of their own in this configuration.
    QVERIFY(!crv::config::isFeatureAvailable(13));
    std::unique_ptr<TestConversation> peer;
    // For -1 the pointer stays empty, so historyListIndex() gets a null peer.
    if (type >= 0)
        peer = std::make_unique<TestConversation>(model(), qint8(type), 3);
    QCOMPARE(RVPeerData::historyListIndex(peer.get()), list);
}

void TestPeerBase::filters_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QList<quint32>>("conversations");
    QTest::addColumn<QList<quint32>>("search");
    // Each expected list is this vector id, the number of filters, and then one id per filter.
    // Ordinary conversations have four filters and so six words.
    const quint32 vector = 0x1cb5c415;
    // Anonymous chats are filed in list 0 here: their filters join it.
    QTest::newRow("ordinary") << 0 << QList<quint32>{vector,     4,          0xad1d5597,
                                                     0xaf9cf560, 0x06341578, 0x80aeb5a7}
                              << QList<quint32>{vector, 3, 0x5cc41e30, 0x8bd8ee88, 0xd22d69a6};
    QTest::newRow("channels") << 1 << QList<quint32>{vector, 1, 0xa7a2a721}
                              << QList<quint32>{vector, 1, 0x73aa5327};
    // Asked for directly, list 2 still gives its own filter. The same two ids, 0x06341578 and
    // 0xd22d69a6, appear in the rows of list 0, where they were joined in.
    QTest::newRow("anonymous chats")
        << 2 << QList<quint32>{vector, 1, 0x06341578} << QList<quint32>{vector, 1, 0xd22d69a6};
    // An index outside the known lists gets the filters of list 0 and not an empty vector.
    QTest::newRow("out of range") << 7 << QList<quint32>{vector,     4,          0xad1d5597,
                                                         0xaf9cf560, 0x06341578, 0x80aeb5a7}
                                  << QList<quint32>{vector, 3, 0x5cc41e30, 0x8bd8ee88, 0xd22d69a6};
}

void TestPeerBase::filters()
{
    QFETCH(int, list);
    QFETCH(QList<quint32>, conversations);
    QFETCH(QList<quint32>, search);
    // The expected words hold just while this feature is off, since it decides whether list 0
    // takes in the anonymous chats. Checking it first makes a changed configuration fail here and
    // not as a puzzling list of words.
    QVERIFY(!crv::config::isFeatureAvailable(13));
    QCOMPARE(wordsOf(RVPeerData::conversationsFilters(list)), conversations);
    QCOMPARE(wordsOf(RVPeerData::searchMessagesFilters(list)), search);
}

void TestPeerBase::usableHistory()
{
    auto* history = rig::token<crv::base::History>(1);
    TestConversation peer(model(), 1, 1);
    QVERIFY(!peer.hasUsableHistory());
    peer.setHistory(history);
    QCOMPARE(peer.history(), history);
    // A history is usable when one is set and the context isn't temporary; the second half of the
    // test keeps the first condition and breaks the other.
    QVERIFY(peer.hasUsableHistory());
    peer.resetHistory();
    QVERIFY(!peer.history());

    // Declared before its peer, so that the model outlives it.
    TemporaryContext temporary;
    TestConversation inTemporary(temporary.model(), 1, 1);
    inTemporary.setHistory(history);
    QVERIFY(!inTemporary.hasUsableHistory());
}

void TestPeerBase::activeFollowsCurrentPeer()
{
    rig::TestContext context(kOrganization);
    // Has the same organization as the first context, so a match on organization, type and id
    // isn't enough: the peer must belong to the context whose current peer is set.
    rig::TestContext other(kOrganization);
    TestConversation chat(context.model(), 1, 7);
    TestConversation sameIdOtherType(context.model(), 2, 7);
    TestConversation elsewhere(other.model(), 1, 7);
    QVERIFY(!chat.isActive());

    context.setCurrentPeer(PeerId{1, 7}, false);
    QVERIFY(chat.isActive());
    QVERIFY(!sameIdOtherType.isActive());
    QVERIFY(!elsewhere.isActive());

    // Type and id must both match. Moving from {1, 7} to {2, 7} keeps the id, yet passes the
    // active state from the chat to the channel.
    context.setCurrentPeer(PeerId{2, 7}, true);
    QVERIFY(!chat.isActive());
    QVERIFY(sameIdOtherType.isActive());
}

void TestPeerBase::avatarPhotoLoadedReports()
{
    rig::TestContext context(kOrganization);
    rig::RecordingMember member(&context);
    TestConversation peer(context.model(), 1, 1);
    peer.onAvatarPhotoLoaded(0x55);
    const rig::Call told{QStringLiteral("onAvatarPhotoLoaded"), nullptr, 0x55};
    // Exactly one call at this point: the load is reported at once, while the peer's update comes
    // later through the event loop.
    QCOMPARE(member.calls, QList<rig::Call>{told});
    // Runs the event loop until the second call arrives. It has to come before at(1), which needs
    // that entry to exist.
    QTRY_COMPARE(member.calls.size(), 2);
    const rig::Call updated{QStringLiteral("onPeerUpdated"), &peer, RVPeerData::Photo};
    QCOMPARE(member.calls.at(1), updated);
}

void TestPeerBase::avatarPhotoFromProfilePhoto()
{
    TestConversation peer(model(), 1, 1);
    QVERIFY(!peer.avatarPhoto(0));
    QVERIFY(!peer.avatarPhoto(40));

    crv::base::RVPhotoMedia* media = model()->addPhoto(profilePhoto(31));
    QVERIFY(media);
    peer.setPhotoMedia(media);
    QCOMPARE(peer.photoMedia(), media);
    // A size asks the photo for it; none gives the avatar's own photo, the
    // size fitting 160 pixels.
    QCOMPARE(peer.avatarPhoto(40), media->photoForSize(40, 1));
    QCOMPARE(peer.avatarPhoto(200), media->photoForSize(200, 1));
    // Checked before the comparison, since two null photos would compare equal and hide a failure.
    QVERIFY(peer.avatarPhoto(0));
    QCOMPARE(peer.avatarPhoto(0), media->photoForSize(160, 1));
    // With only 100 and 320 pixels on offer, the requests for 40 and for 160 must have picked
    // different sizes for this to hold.
    QVERIFY(peer.avatarPhoto(0) != peer.avatarPhoto(40));

    // Taking the photo away must also drop the avatar's own photo that was derived from it;
    // otherwise avatarPhoto(0) would still return the old picture.
    peer.setPhotoMedia(nullptr);
    QVERIFY(!peer.photoMedia());
    QVERIFY(!peer.avatarPhoto(0));
    QVERIFY(!peer.avatarPhoto(40));
}

void TestPeerBase::senderIdIsTheOwnUser()
{
    // Adding an own user changes who the model belongs to, so this stays out of the shared
    // context.
    rig::TestContext context(kOrganization);
    auto self = QSharedPointer<tl::TL_userSelf>::create();
    self->id_ = 4321;
    self->photo = QSharedPointer<tl::TL_photoEmpty>::create();
    self->status = QSharedPointer<tl::TL_userStatusEmpty>::create();
    self->statusPrivacy = QSharedPointer<tl::TL_userStatusPrivacyForAll>::create();
    QVERIFY(context.model()->addUser(self, false));
    QCOMPARE(context.model()->selfUserId(), qint64(4321));

    const TestConversation peer(context.model(), 1, 1);
    const QSharedPointer<tl::TLSenderId> sender = peer.senderId();
    QVERIFY(sender);
    tl::core::TLstream stream;
    sender->write(stream);
    // Three nested type ids come first, the sender, the composite user id and the inner user id,
    // followed by the number itself as one 32-bit word: 4321.
    QCOMPARE(stream.size(), 4);
    QCOMPARE(quint32(stream[0]), tl::TL_senderIdUser::kTypeId);
    QCOMPARE(quint32(stream[1]), tl::TL_compositeUserIdCorvanto::kTypeId);
    QCOMPARE(quint32(stream[2]), tl::TL_corvantoUserId::kTypeId);
    QCOMPARE(stream[3], 4321);
}

// Creates the application that the event loop in avatarPhotoLoadedReports() needs. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestPeerBase)
#include "tst_peerbase.moc"
