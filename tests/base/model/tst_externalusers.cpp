// External (e-mail) users and the bookmarks peer: names, initials, status
// lines and the protocol objects that name them.

#include "base/model/externaluser.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <memory>

using crv::base::AvatarProvider;
using crv::base::PeerStatus;
using crv::base::RVBookmarks;
using crv::base::RVExternalUser;
using crv::base::RVPeerData;
using crv::base::RVSender;

namespace {

// A null theme color becomes an invalid QColor, so a comparison with a real color fails as a
// normal test failure instead of reading through a null pointer.
QColor colorOf(const crv::gui::Color& color)
{
    return color.isNull() ? QColor() : color->color;
}

// Returns a copy of the characters, so the result outlives the protocol object it was read from.
// The pointer from cdata() is not checked, so the argument must be a string of the bare kTypeId
// form.
std::string bytesOf(const tl::core::TLstring& text)
{
    return text.cdata(tl::core::TLstring::kTypeId)->value;
}

}  // namespace

// One context serves all the tests here, while each test builds its own peers on the stack. The
// same type and id can therefore be used again and again without a name or an address carrying
// over.
class TestExternalUsers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
    // runs once per row. Rename them together, or the rows are lost.
    void namesAndInitials_data();
    void namesAndInitials();
    void sameNameKeepsInitials();
    void nameWithoutDirectionControls();
    void statusLine();
    void protocolPeersCarryTheAddress();
    void unknownIdHasNoAddress();
    void senderPart();
    void bookmarks();

private:
    std::unique_ptr<rig::TestContext> context_;
    crv::base::RVModel* model() const { return context_->model(); }
};

void TestExternalUsers::initTestCase()
{
    // Colors come first because statusLine() compares against a real gray, not merely against a
    // color being set.
    crv::gui::style.loadColors();
    context_ = std::make_unique<rig::TestContext>();
}

// Initials take the first letter of the first and of the last word, in upper case. A single word
// counts as both, so "anna" gives "AA", while "anna maria berg" skips the middle and gives "AB".
void TestExternalUsers::namesAndInitials_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("initials");
    // An address standing in for the name gives one letter, not the doubled letter of a one-word
    // name.
    QTest::newRow("no name") << "zoe@example.test"
                             << ""
                             << "zoe@example.test"
                             << "Z";
    QTest::newRow("two words") << "a@example.test"
                               << "anna berg"
                               << "anna berg"
                               << "AB";
    QTest::newRow("one word twice") << "a@example.test"
                                    << "anna"
                                    << "anna"
                                    << "AA";
    QTest::newRow("three words") << "a@example.test"
                                 << "anna maria berg"
                                 << "anna maria berg"
                                 << "AB";
    // The blank leaves an empty last word, which adds no letter: "A" here against "AA" for plain
    // "anna". The display name keeps the blank.
    QTest::newRow("blank at the end") << "a@example.test"
                                      << "anna "
                                      << "anna "
                                      << "A";
    QTest::newRow("blank at the start") << "a@example.test"
                                        << " berg"
                                        << " berg"
                                        << "B";
    QTest::newRow("two blanks inside") << "a@example.test"
                                       << "anna  berg"
                                       << "anna  berg"
                                       << "AB";
    // A lone blank is not an empty name, so it stays the display name. It has no letter to offer,
    // though, and the initial falls back to the address: "Q".
    QTest::newRow("blank only") << "q@example.test"
                                << " "
                                << " "
                                << "Q";
    // With neither a name nor an address there is no letter at all, and the fixed text "--" takes
    // the place of the initials.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "--";
}

void TestExternalUsers::namesAndInitials()
{
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QFETCH(QString, initials);
    RVExternalUser user(model(), 3, 1);
    user.setEmail(email);
    user.setName(name);
    // Setting a value the user already has does not touch the initials, as sameNameKeepsInitials()
    // shows. In the row where both strings are empty the setters may thus change nothing, and this
    // explicit call still gets the initials worked out.
    user.updateName();
    QCOMPARE(user.name(), displayName);
    QCOMPARE(user.avatarText(), initials);
    QCOMPARE(user.email(), email);
    QCOMPARE(user.externalName(), name);
}

void TestExternalUsers::sameNameKeepsInitials()
{
    RVExternalUser user(model(), 3, 1);
    user.setEmail(QStringLiteral("zoe@example.test"));
    QCOMPARE(user.avatarText(), QStringLiteral("Z"));
    user.setName(QStringLiteral("anna berg"));
    QCOMPARE(user.avatarText(), QStringLiteral("AB"));
    // A marker that no name or address here would produce. If either setter below recomputed the
    // initials for an unchanged value, "AB" would overwrite it.
    user.setAvatarText(QStringLiteral("keep"));
    user.setName(QStringLiteral("anna berg"));
    user.setEmail(QStringLiteral("zoe@example.test"));
    QCOMPARE(user.avatarText(), QStringLiteral("keep"));
}

// A name cannot reverse the text shown after it; an e-mail stands in for a
// name of such controls alone.
void TestExternalUsers::nameWithoutDirectionControls()
{
    RVExternalUser user(model(), 3, 1);
    user.setEmail(QStringLiteral("zoe@example.test"));
    // U+202E and U+2067 both switch the text to right-to-left. Dropping them takes the name from
    // 11 characters to 9, and externalName() is checked too, so the stripping is not limited to
    // the display name.
    user.setName(u"anna\u202E berg\u2067"_qs);
    QCOMPARE(user.name(), QStringLiteral("anna berg"));
    QCOMPARE(user.externalName(), QStringLiteral("anna berg"));
    QCOMPARE(user.avatarText(), QStringLiteral("AB"));
    // The characters between two U+0010 go along with them. If U+0010 alone were dropped, U+0001
    // and U+0002 would stay in the name and the comparison would fail.
    user.setName(u"\u0010\u0001\u0010anna\u0010\u0002\u0010 berg"_qs);
    QCOMPARE(user.name(), QStringLiteral("anna berg"));
    // Nothing is left once the controls are gone, so this counts as having no name and the address
    // takes over, unlike the lone blank in namesAndInitials_data(), which stays.
    user.setName(u"\u202D\u202B"_qs);
    QCOMPARE(user.name(), QStringLiteral("zoe@example.test"));
    QCOMPARE(user.avatarText(), QStringLiteral("Z"));
}

void TestExternalUsers::statusLine()
{
    RVExternalUser user(model(), 3, 1);
    user.setEmail(QStringLiteral("zoe@example.test"));
    user.setName(QStringLiteral("Zoe"));
    const PeerStatus status = user.statusText();
    QCOMPARE(status.text(), QStringLiteral("zoe@example.test"));
    QCOMPARE(colorOf(status.color()), QColor(153, 153, 153));
    QCOMPARE(status.refreshDelay(), qint64(0));
    QVERIFY(!user.isReadOnly());
    QVERIFY(!user.canCall());
    QCOMPARE(user.link(), QString());
}

void TestExternalUsers::protocolPeersCarryTheAddress()
{
    // The user below is built from the id alone and setEmail() is not called. The address in its
    // protocol objects can only be found through the id that externalUserPeerId() gave for it.
    const QString address = QStringLiteral("first.seen@example.test");
    const PeerId id = crv::base::externalUserPeerId(address);
    // The second argument is 0, yet type() must still be 3: an external user does not take its
    // type from the caller.
    RVExternalUser user(model(), 0, id.id);
    QCOMPARE(user.type(), qint8(3));
    QCOMPARE(user.peerId(), id);
    QCOMPARE(user.toExternalUser(), &user);

    const auto* input = dynamic_cast<const tl::TL_inputPeerEmail*>(user.inputPeer().data());
    QVERIFY(input);
    QCOMPARE(bytesOf(input->userId), address.toStdString());
    const QSharedPointer<tl::TLPeer> peer = user.tlPeer();
    const auto* email = dynamic_cast<const tl::TL_peerEmail*>(peer.data());
    QVERIFY(email);
    QCOMPARE(bytesOf(email->id), address.toStdString());
}

void TestExternalUsers::unknownIdHasNoAddress()
{
    // An id with no known address still yields both protocol objects. Their address is an empty
    // string, so callers get an object rather than null.
    RVExternalUser user(model(), 3, 999999);
    const auto* input = dynamic_cast<const tl::TL_inputPeerEmail*>(user.inputPeer().data());
    QVERIFY(input);
    QCOMPARE(bytesOf(input->userId), std::string());
    const QSharedPointer<tl::TLPeer> peer = user.tlPeer();
    QCOMPARE(bytesOf(dynamic_cast<const tl::TL_peerEmail&>(*peer).id), std::string());
}

void TestExternalUsers::senderPart()
{
    RVExternalUser user(model(), 3, 4);
    user.setEmail(QStringLiteral("zoe@example.test"));
    RVPeerData* peer = &user;
    RVSender* sender = peer->toSender();
    QVERIFY(sender);
    QCOMPARE(sender->peer(), peer);
    QVERIFY(!sender->anonymousUser());
    // The cast gives both sides of the comparison one pointer type, and it picks the
    // AvatarProvider part of the user, whose address may differ from that of the whole object.
    QCOMPARE(sender->avatarProvider(), static_cast<AvatarProvider*>(&user));
    QCOMPARE(sender->id(), qint64(4));
    QCOMPARE(sender->name(), QStringLiteral("zoe@example.test"));
    // The sender was fetched before this change and still reports the new name, so it reads the
    // live user and holds no copy of the name.
    user.setName(QStringLiteral("Zoe"));
    QCOMPARE(sender->name(), QStringLiteral("Zoe"));
}

void TestExternalUsers::bookmarks()
{
    RVBookmarks bookmarks(model());
    QCOMPARE(bookmarks.type(), qint8(4));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(bookmarks.peerId(), (PeerId{4, 1}));
    QVERIFY(bookmarks.isBookmarks());
    QCOMPARE(bookmarks.toBookmarks(), &bookmarks);
    // Bookmarks are a peer but not a sender, so code that goes from peer to sender has to expect
    // null here.
    QVERIFY(!bookmarks.toSender());
    QCOMPARE(bookmarks.name(), QStringLiteral("Saved Messages"));
    QVERIFY(!bookmarks.isReadOnly());
    const PeerStatus status = bookmarks.statusText();
    QVERIFY(status.isEmpty());
    QVERIFY(status.color().isNull());
    QCOMPARE(status.refreshDelay(), qint64(0));
    QVERIFY(dynamic_cast<const tl::TL_peerBookmarks*>(bookmarks.tlPeer().data()));
    QVERIFY(dynamic_cast<const tl::TL_inputPeerBookmarks*>(bookmarks.inputPeer().data()));
    // Bookmarks get no initials: two words such as "Saved Messages" would give an external user
    // "SM", but here the avatar text stays empty even after an update.
    bookmarks.updateName();
    QCOMPARE(bookmarks.avatarText(), QString());

    // The id stays 1 whatever else exists.
    RVExternalUser other(model(), 3, 1);
    // The first bookmarks object is still alive, and an external user also has id 1. The second
    // one gets 1 all the same, so the id is neither counted up nor kept unique; only the type
    // tells such peers apart.
    RVBookmarks second(model());
    QCOMPARE(second.id(), qint64(1));
}

QTEST_MAIN(TestExternalUsers)
#include "tst_externalusers.moc"
