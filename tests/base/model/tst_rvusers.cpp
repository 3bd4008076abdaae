// Users: names and initials, the status line under a set server clock, the
// flags and the rights that follow from them, the protocol objects naming a
// user, the extended profile and the sender and caller parts.

#include "app/core/clock.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "base/model/userstatustext.h"
#include "config/deployment.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/users.h"

#include <QTest>

#include <functional>
#include <memory>

using crv::appClock;
using crv::base::AvatarProvider;
using crv::base::CallerUser;
using crv::base::CallParticipantId;
using crv::base::PeerStatus;
using crv::base::RVBotInfo;
using crv::base::RVPeerData;
using crv::base::RVSender;
using crv::base::RVUser;
using crv::base::RVUserInfo;

namespace {

// Users are built on one shared model, changed through their setters and read back as names,
// status lines, rights or protocol objects. initTestCase() has to come first: it loads the
// colours, sets the link host and the clock, and creates the context that owns access to the
// model; cleanupTestCase() takes this down again. Tables store a user's kind as a number, which
// makeKind() turns into flags or bot info. The clock is shared by the process and moves on during
// a test, so the status tests read the second before and after and try again if it changed.
constexpr qint32 kOrganization = 7;
const QString kHost = QStringLiteral("links.example.test");

// Unscoped, so that a kind converts to the int columns of the tables and back into the switch of
// makeKind().
enum Kind {
    Plain,
    Self,
    Deleted,
    Blocked,
    DeletedBlocked,
    System,
    Deactivated,
    Bot,
    StartedBot,
    BlockedBot
};

// The machine's time in seconds, cut to the 32 bits in which a user's status is set. It ignores
// the server's offset, which the tests add themselves.
qint32 localNow()
{
    return qint32(appClock()->localTime());
}

// A colour handle may be null and must not be dereferenced then. The invalid QColor returned
// instead equals none of the expected colours, so the comparison fails cleanly.
QColor colorOf(const crv::gui::Color& color)
{
    return color.isNull() ? QColor() : color->color;
}

RVBotInfo botInfo(bool started)
{
    RVBotInfo info{tl::bot::TL_botInfo()};
    info.setStarted(started);
    return info;
}

// Expects a fresh user: it only switches things on and clears nothing left by an earlier call.
// Plain, like any number without a case, leaves the user as it is.
void makeKind(RVUser& user, int kind)
{
    switch (kind) {
        case Self:
            user.setSelf(true);
            break;
        case Deleted:
            user.setDeleted(true);
            break;
        case Blocked:
            user.setBlocked(true);
            break;
        case DeletedBlocked:
            user.setDeleted(true);
            user.setBlocked(true);
            break;
        case System:
            user.setSystem(true);
            break;
        case Deactivated:
            user.setDeactivated(true);
            break;
        case Bot:
            user.setBotInfo(botInfo(false));
            break;
        case StartedBot:
            user.setBotInfo(botInfo(true));
            break;
        case BlockedBot:
            // The bot counts as started, so when rights() finds it read-only, the block is the
            // reason and not a missing start.
            user.setBotInfo(botInfo(true));
            user.setBlocked(true);
            break;
        default:
            break;
    }
}

}  // namespace

class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fresh();
    void namesAndInitials_data();
    void namesAndInitials();
    void sameNameKeepsInitials();
    void phoneLosesPlus();
    void statusLine_data();
    void statusLine();
    void statusFollowsTheServerClock_data();
    void statusFollowsTheServerClock();
    void rights_data();
    void rights();
    void flagsStayApart();
    void contactState_data();
    void contactState();
    void protocolObjects();
    void link();
    void extendedInfo();
    void senderAndCaller();
    void businessAccountType_data();
    void businessAccountType();

private:
    std::unique_ptr<rig::TestContext> context_;
    // Usable only between initTestCase() and cleanupTestCase(); outside them context_ is null. The
    // pointer is borrowed, and the users made with it are locals that end before the context does.
    crv::base::RVModel* model() const { return context_->model(); }
};

void TestUsers::initTestCase()
{
    // statusLine() compares real colour values, so the colours must be loaded before the first
    // status is asked for.
    crv::gui::style.loadColors();
    crv::config::deployment().linkHost = kHost;
    // With both clocks equal, an offset from localNow() is also an offset from the server's
    // present, which statusLine() relies on.
    appClock()->setServerTime(localNow());
    context_ = std::make_unique<rig::TestContext>(kOrganization);
}

void TestUsers::cleanupTestCase()
{
    // The context goes first, while the host and clock it was used with are still set; the two
    // process-wide settings are put back after it.
    context_.reset();
    crv::config::deployment().linkHost.clear();
    appClock()->setServerTime(localNow());
}

void TestUsers::fresh()
{
    RVUser user(model(), 3, 42);
    QCOMPARE(user.type(), qint8(0));
    QVERIFY(user.isUser());
    // The peer id joins the type, 0 for a user, with the id given as the last constructor
    // argument.
    QCOMPARE(user.peerId(), (PeerId{0, 42}));
    QCOMPARE(user.id(), qint64(42));
    QCOMPARE(user.flags(), quint16(0));
    QCOMPARE(user.status(), 0);
    QCOMPARE(user.accessHash(), qint64(0));
    QCOMPARE(user.accountType(), 0);
    QVERIFY(!user.extendedInfo());
    QVERIFY(!user.inputPeer());
    QCOMPARE(user.toUser(), &user);
    // The const overload has to lead to the same object, while the conversions to other kinds of
    // peer below return null and do not fail.
    QCOMPARE(static_cast<const RVUser&>(user).toUser(), &user);
    QVERIFY(!user.toConversationPeer());
    QVERIFY(!user.toChat());
    QVERIFY(!user.toChannel());
    user.setAccountType(1);
    QCOMPARE(user.accountType(), 1);
}

void TestUsers::namesAndInitials_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("bot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");

    // First and last name win over alias and phone. The initials take one letter from each name
    // and are upper-cased even where the name is not.
    QTest::newRow("first and last") << "anna"
                                    << "berg"
                                    << "ab"
                                    << "123" << false << "anna berg"
                                    << "AB";
    QTest::newRow("lower-case first alone") << "anna"
                                            << ""
                                            << ""
                                            << "" << false << "anna"
                                            << "A";
    QTest::newRow("last alone") << ""
                                << "berg"
                                << ""
                                << "" << false << "berg"
                                << "B";
    // Without names the alias comes before the phone number. The initials do not follow this
    // fallback: they stay at two dashes unless a first or last name is there.
    QTest::newRow("alias, no names") << ""
                                     << ""
                                     << "nick"
                                     << "123" << false << "nick"
                                     << "--";
    QTest::newRow("phone, no names") << ""
                                     << ""
                                     << ""
                                     << "4915" << false << "4915"
                                     << "--";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "" << false << ""
                             << "--";
    // A first character outside the basic plane, or with a mark, stays whole.
    QTest::newRow("first letter of two units")
        << u"\U0001D49Cnna"_qs << "berg"
        << ""
        << "" << false << u"\U0001D49Cnna berg"_qs << u"\U0001D49CB"_qs;
    QTest::newRow("emoji first") << u"\U0001F31F"_qs << ""
                                 << ""
                                 << "" << false << u"\U0001F31F"_qs << u"\U0001F31F"_qs;
    QTest::newRow("letter with a mark")
        << u"\u05E9\u05C1ara"_qs << ""
        << ""
        << "" << false << u"\u05E9\u05C1ara"_qs << u"\u05E9\u05C1"_qs;
    // Overrides, embeddings and isolates would reorder the text after the
    // name wherever it is shown; they are left out of it.
    QTest::newRow("overrides in both names") << u"Ben\u202E"_qs << u"Kaya\u202D"_qs << ""
                                             << "" << false << "Ben Kaya"
                                             << "BK";
    QTest::newRow("isolate and embedding around the name")
        << u"\u2067\u202BAnna\u202C\u2069"_qs << ""
        << ""
        << "" << false << "Anna"
        << "A";
    // Once the controls are dropped both names are empty, so the user is treated as nameless and
    // the phone number steps in.
    QTest::newRow("direction controls only") << u"\u202E"_qs << u"\u2066\u2068"_qs << ""
                                             << "4915" << false << "4915"
                                             << "--";
    // Text commands in a name would format or link the words around it.
    QTest::newRow("text commands in both names")
        << u"\u0010\u0001\u0010Ben"_qs << u"Ka\u0010\u0007\u0001\u0010ya\u0010\u0002\u0010"_qs << ""
        << "" << false << "Ben Kaya"
        << "BK";
    // A bot goes by its alias alone. Without one its first and last name are ignored, the name is
    // "Unknown" and the initials are a single B.
    QTest::newRow("bot without alias") << "Help"
                                       << "Desk"
                                       << ""
                                       << "" << true << "Unknown"
                                       << "B";
    // The alias gives the first letter and a B for bot follows it: "helper" becomes "HB".
    QTest::newRow("bot with lower-case alias") << "Help"
                                               << ""
                                               << "helper"
                                               << "" << true << "helper"
                                               << "HB";
}

void TestUsers::namesAndInitials()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, alias);
    QFETCH(QString, phone);
    QFETCH(bool, bot);
    QFETCH(QString, name);
    QFETCH(QString, initials);

    RVUser user(model(), 0, 5);
    if (bot)
        user.setBotInfo(botInfo(true));
    user.setPhone(phone);
    user.setFirstName(first);
    user.setLastName(last);
    user.setAlias(alias);
    // In the row with nothing set the setters receive only empty strings. The explicit call makes
    // sure that name and initials are worked out there too.
    user.updateName();
    QCOMPARE(user.name(), name);
    QCOMPARE(user.avatarText(), initials);
    QCOMPARE(user.isBot(), bot);
}

void TestUsers::sameNameKeepsInitials()
{
    RVUser user(model(), 0, 5);
    user.setFirstName(QStringLiteral("anna"));
    QCOMPARE(user.avatarText(), QStringLiteral("A"));
    // A marker that any new calculation would overwrite. If it survives the next three setters,
    // setting an unchanged value does not touch the initials.
    user.setAvatarText(QStringLiteral("keep"));
    user.setFirstName(QStringLiteral("anna"));
    user.setLastName(QString());
    user.setAlias(QString());
    QCOMPARE(user.avatarText(), QStringLiteral("keep"));
    user.setLastName(QStringLiteral("berg"));
    QCOMPARE(user.avatarText(), QStringLiteral("AB"));

    // A bot's initials follow its alias.
    RVUser bot(model(), 0, 6);
    bot.setBotInfo(botInfo(true));
    bot.setAlias(QStringLiteral("helper"));
    QCOMPARE(bot.avatarText(), QStringLiteral("HB"));
    // Clearing the alias counts as a change as well, so the initials fall back from "HB" to the
    // single B.
    bot.setAlias(QString());
    QCOMPARE(bot.avatarText(), QStringLiteral("B"));
}

void TestUsers::phoneLosesPlus()
{
    RVUser user(model(), 0, 5);
    // Each plus sign is dropped, also one inside the number, while the space stays: "+49 151+2"
    // becomes "49 1512".
    user.setPhone(QStringLiteral("+49 151+2"));
    QCOMPARE(user.phone(), QStringLiteral("49 1512"));
    user.setPhone(QString());
    QCOMPARE(user.phone(), QString());
}

void TestUsers::statusLine_data()
{
    QTest::addColumn<int>("kind");
    // From now; -100000: no status, 0x7fffffff: the own user's status.
    QTest::addColumn<int>("statusOffset");
    QTest::addColumn<QString>("text");  // "last seen": RVUserStatus's text
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qint64>("delay");

    const QColor red(192, 47, 29);
    const QColor grey(153, 153, 153);
    const QColor green(0, 183, 0);
    // An offset of 30 would read "Online" for a plain user, so these rows also show that the kind
    // of user decides before the status time does.
    QTest::newRow("deleted") << int(Deleted) << 30 << "Deleted" << red << qint64(0);
    // Of two flags that each have a text of their own, deleted comes before blocked.
    QTest::newRow("deleted and blocked")
        << int(DeletedBlocked) << 30 << "Deleted" << red << qint64(0);
    QTest::newRow("blocked") << int(Blocked) << 30 << "Blocked" << red << qint64(0);
    QTest::newRow("blocked bot") << int(BlockedBot) << 30 << "Blocked" << red << qint64(0);
    QTest::newRow("bot") << int(Bot) << 30 << "bot" << grey << qint64(0);
    QTest::newRow("service account")
        << int(System) << 30 << "service notifications" << grey << qint64(0);
    // The refresh is due when the status runs out, plus a margin of 1.5 s: 30 × 1000 + 1500 =
    // 31500 ms.
    QTest::newRow("online 30 s ahead") << int(Plain) << 30 << "Online" << green << qint64(31500);
    // The second at which the status ends still counts as online, which leaves just the margin of
    // 1500 ms.
    QTest::newRow("online until now") << int(Plain) << 0 << "Online" << green << qint64(1500);
    // The delay counts from the clock read in the test.
    QTest::newRow("own user") << int(Self) << 0x7fffffff << "Online" << green << qint64(-1);
    QTest::newRow("seen a minute ago") << int(Plain) << -60 << "last seen" << grey << qint64(15000);
    // A user without a status gets an empty line but still the 15 s refresh, the same as one who
    // was last seen.
    QTest::newRow("no status") << int(Plain) << -100000 << "" << grey << qint64(15000);
}

void TestUsers::statusLine()
{
    QFETCH(int, kind);
    QFETCH(int, statusOffset);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(qint64, delay);

    RVUser user(model(), 0, 5);
    makeKind(user, kind);
    // Retried when the second changes while the line is made.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint32 now = localNow();
        // The two special table values are replaced and not added to the clock; now + 0x7fffffff
        // would overflow a qint32.
        if (statusOffset == -100000)
            user.setStatus(0);
        else if (statusOffset == 0x7fffffff)
            user.setStatus(RVUser::kOnlineForever);
        else
            user.setStatus(now + statusOffset);
        const PeerStatus status = user.statusText();
        const QString expected =
            text == "last seen" ? crv::base::RVUserStatus(user.status()).text() : text;
        // Comes before any comparison: if the second changed, the status and the expected text may
        // have been made from different times, so the result is thrown away.
        if (localNow() != now)
            continue;
        // The expected text comes from RVUserStatus itself, so its opening words are checked
        // separately; otherwise an empty text on both sides would pass.
        if (text == "last seen")
            QVERIFY(expected.startsWith(QStringLiteral("last seen")));
        QCOMPARE(status.text(), expected);
        QCOMPARE(colorOf(status.color()), color);
        // Widened to 64 bits before the multiplication, because the seconds left times 1000 far
        // exceed 32 bits.
        if (statusOffset == 0x7fffffff)
            QCOMPARE(status.refreshDelay(), (qint64(0x7fffffff) - now) * 1000 + 1500);
        else
            QCOMPARE(status.refreshDelay(), delay);
        return;
    }
    QFAIL("the clock kept changing");
}

void TestUsers::statusFollowsTheServerClock_data()
{
    // How far the server's clock is ahead of this machine's, and the status
    // time from the server's present.
    QTest::addColumn<int>("serverAhead");
    QTest::addColumn<int>("statusAhead");
    QTest::addColumn<bool>("online");
    QTest::addColumn<qint64>("delay");
    // The status ended 70 s ago by the server but lies 100 - 70 = 30 s ahead of this machine's
    // clock. Measured against the machine, the user would look online.
    QTest::newRow("server 100 s ahead, ran out") << 100 << -70 << false << qint64(15000);
    // "Online" lasts as long on the server's clock and turns once.
    QTest::newRow("server 100 s ahead, online") << 100 << 30 << true << qint64(31500);
    // The reverse case: the status time is 10800 - 30 = 10770 s in the past for this machine, yet
    // by the server's clock it lasts another 30 s.
    QTest::newRow("machine 3 h fast") << -3 * 3600 << 30 << true << qint64(31500);
    QTest::newRow("machine 2 days slow") << 2 * 86400 << 30 << true << qint64(31500);
    QTest::newRow("machine 10 min slow, ran out") << 600 << -70 << false << qint64(15000);
}

void TestUsers::statusFollowsTheServerClock()
{
    QFETCH(int, serverAhead);
    QFETCH(int, statusAhead);
    QFETCH(bool, online);
    QFETCH(qint64, delay);
    RVUser user(model(), 0, 5);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint32 now = localNow();
        appClock()->setServerTime(now + serverAhead);
        user.setStatus(now + serverAhead + statusAhead);
        const bool isOnline = user.isOnline();
        const PeerStatus status = user.statusText();
        // Put back before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the shifted clock to the tests that follow.
        appClock()->setServerTime(localNow());
        if (localNow() != now)
            continue;
        QCOMPARE(isOnline, online);
        // lastSeenText() takes the seconds passed as a positive number, so a status at -70 is
        // given as 70.
        QCOMPARE(status.text(), online ? QStringLiteral("Online")
                                       : crv::base::RVUserStatus::lastSeenText(-statusAhead));
        QCOMPARE(status.refreshDelay(), delay);
        return;
    }
    QFAIL("the clock kept changing");
}

void TestUsers::rights_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("canCall");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("canBeBlocked");
    QTest::newRow("plain") << int(Plain) << true << false << true;
    // The own user is read-only here and can be neither called nor blocked.
    QTest::newRow("own user") << int(Self) << false << true << false;
    QTest::newRow("deleted") << int(Deleted) << false << true << true;
    QTest::newRow("blocked") << int(Blocked) << false << true << true;
    // A service account can be neither called nor blocked, yet it is not read-only, unlike a
    // deleted or blocked user.
    QTest::newRow("service account") << int(System) << false << false << false;
    // The same three rights as a plain user: being deactivated takes none of them away.
    QTest::newRow("deactivated") << int(Deactivated) << true << false << true;
    // A bot stays read-only until it is started, as the next row shows. Calling and blocking are
    // ruled out for bots in either state.
    QTest::newRow("bot not started") << int(Bot) << false << true << false;
    QTest::newRow("started bot") << int(StartedBot) << false << false << false;
    QTest::newRow("blocked bot") << int(BlockedBot) << false << true << false;
}

void TestUsers::rights()
{
    QFETCH(int, kind);
    QFETCH(bool, canCall);
    QFETCH(bool, readOnly);
    QFETCH(bool, canBeBlocked);
    RVUser user(model(), 0, 5);
    makeKind(user, kind);
    QCOMPARE(user.canCall(), canCall);
    QCOMPARE(user.isReadOnly(), readOnly);
    QCOMPARE(user.canBeBlocked(), canBeBlocked);
}

void TestUsers::flagsStayApart()
{
    using Setter = void (RVUser::*)(bool);
    using Getter = bool (RVUser::*)() const;
    // Pairs each setter with its getter and its bit in flags(). The contact flag has no getter
    // here because isContact() also depends on contactLinkFlag2, which is set while the contact
    // bit is tested and would make it return false.
    const QList<std::tuple<Setter, Getter, quint16>> flags{
        {&RVUser::setSelf, &RVUser::isSelf, 0x1},
        {&RVUser::setContact, nullptr, 0x2},
        {&RVUser::setSystem, &RVUser::isSystem, 0x8},
        {&RVUser::setDeleted, &RVUser::isDeleted, 0x100},
        {&RVUser::setDeactivated, &RVUser::isDeactivated, 0x200},
        {&RVUser::setBlocked, &RVUser::isBlocked, 0x400},
        {&RVUser::setReportSpamBarHidden, &RVUser::isReportSpamBarHidden, 0x800},
        {&RVUser::setContactLinkFlag2, &RVUser::contactLinkFlag2, 0x1000},
    };
    for (const auto& [set, get, bit] : flags) {
        RVUser user(model(), 0, 5);
        // Switches on all flags except the one under test. Together the bits make 0x1f0b, so for
        // 0x8 the expected value is 0x1f0b & ~0x8 = 0x1f03.
        for (const auto& [otherSet, otherGet, otherBit] : flags)
            (user.*otherSet)(otherBit != bit);
        QCOMPARE(user.flags(), quint16(0x1f0b & ~bit));
        (user.*set)(true);
        // Comparing the whole word and not one bit shows that the setter left its neighbours
        // alone; clearing is checked the same way below.
        QCOMPARE(user.flags(), quint16(0x1f0b));
        if (get)
            QVERIFY((user.*get)());
        (user.*set)(false);
        QCOMPARE(user.flags(), quint16(0x1f0b & ~bit));
        if (get)
            QVERIFY(!(user.*get)());
    }
}

void TestUsers::contactState_data()
{
    QTest::addColumn<bool>("contact");
    QTest::addColumn<bool>("flag2");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("isContact");
    QTest::addColumn<bool>("hasInfo");
    QTest::newRow("contact with phone") << true << false << "123"
                                        << "" << true << true;
    QTest::newRow("contact with e-mail") << true << false << ""
                                         << "a@b.c" << true << true;
    // Being a contact is not enough for contact info: a phone number or an e-mail address has to
    // be there too.
    QTest::newRow("contact without details") << true << false << ""
                                             << "" << true << false;
    // The second flag cancels the first: with both set the user is no contact, and the phone
    // number does not count as contact info.
    QTest::newRow("both flags") << true << true << "123"
                                << "" << false << false;
    QTest::newRow("public contact only") << false << true << "123"
                                         << "" << false << false;
    QTest::newRow("no contact") << false << false << "123"
                                << "a@b.c" << false << false;
}

void TestUsers::contactState()
{
    QFETCH(bool, contact);
    QFETCH(bool, flag2);
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(bool, isContact);
    QFETCH(bool, hasInfo);
    RVUser user(model(), 0, 5);
    user.setContact(contact);
    user.setContactLinkFlag2(flag2);
    user.setPhone(phone);
    user.setEmail(email);
    QCOMPARE(user.isContact(), isContact);
    QCOMPARE(user.hasContactInfo(), hasInfo);
    // The address is kept whether or not the user is a contact; only hasContactInfo() makes that
    // distinction.
    QCOMPARE(user.email(), email);
}

void TestUsers::protocolObjects()
{
    RVUser user(model(), 0, 1234);
    user.setAccessHash(qint64(0x8877665544332211ll));
    // Held in a named pointer because byId points into the object and would dangle once the last
    // owner is gone.
    const QSharedPointer<tl::TLInputUser> input = user.inputUser();
    const auto* byId = dynamic_cast<const tl::TL_inputUser*>(input.data());
    QVERIFY(byId);
    QCOMPARE(byId->userId.value, 1234);
    // The hash is stored signed and sent unsigned. Its top bit is set, so the check would catch a
    // conversion that changes the bits.
    QCOMPARE(byId->accessHash.value, quint64(0x8877665544332211ull));

    // The self flag wins over id and access hash: the same user is now named by a type of its own.
    user.setSelf(true);
    QVERIFY(dynamic_cast<const tl::TL_inputUserSelf*>(user.inputUser().data()));

    const QSharedPointer<tl::TLPeer> peer = user.tlPeer();
    const auto* peerUser = dynamic_cast<const tl::TL_peerUser*>(peer.data());
    QVERIFY(peerUser);
    QCOMPARE(peerUser->userId.value, 1234);
    QVERIFY(dynamic_cast<const tl::alias::TL_aliasTypeUser*>(user.aliasType().data()));
}

void TestUsers::link()
{
    RVUser user(model(), 0, 5);
    QCOMPARE(user.link(), QString());
    user.setAlias(QStringLiteral("anna"));
    // The path holds the context's organization, 7, and then the alias. The 0 passed to the user's
    // constructor does not show up in it.
    QCOMPARE(user.link(), QStringLiteral("https://%1/7/anna").arg(kHost));
}

void TestUsers::extendedInfo()
{
    const RVUserInfo info(QStringLiteral("Real"), QStringLiteral("Name"), RVUserInfo::Female,
                          QDate(), QString(), QString(), QString(), QString(),
                          QStringLiteral("about"));

    RVUser other(model(), 0, 5);
    other.setFirstName(QStringLiteral("anna"));
    other.setUserInfo(info);
    QVERIFY(other.userInfo());
    QCOMPARE(other.userInfo()->about(), QStringLiteral("about"));
    QVERIFY(!other.botInfo());
    QVERIFY(!other.isBot());
    // For another user the profile is stored but its real names are not taken over, so "anna"
    // stays.
    QCOMPARE(other.firstName(), QStringLiteral("anna"));

    // The own user takes the real names, without new initials.
    RVUser self(model(), 0, 6);
    self.setSelf(true);
    self.setFirstName(QStringLiteral("anna"));
    self.setUserInfo(info);
    QCOMPARE(self.firstName(), QStringLiteral("Real"));
    QCOMPARE(self.lastName(), QStringLiteral("Name"));
    // New initials would read "RN"; the "A" from the first name set earlier shows that the profile
    // changed the names only.
    QCOMPARE(self.avatarText(), QStringLiteral("A"));
    const RVUserInfo reversing(u"Re\u202Eal"_qs, u"\u2067Name"_qs, RVUserInfo::Female, QDate(),
                               QString(), QString(), QString(), QString(), QString());
    self.setUserInfo(reversing);
    // Names from a profile pass through the same filter as those from the setters, so direction
    // controls do not reach the shown name by this route either.
    QCOMPARE(self.name(), QStringLiteral("Real Name"));
    const RVUserInfo commands(u"Re\u0010\u0001\u0010al"_qs, u"Name\u0010\u0002\u0010"_qs,
                              RVUserInfo::Female, QDate(), QString(), QString(), QString(),
                              QString(), QString());
    self.setUserInfo(commands);
    QCOMPARE(self.name(), QStringLiteral("Real Name"));

    // A bot's info replaces the profile; a reset leaves none.
    other.setBotInfo(botInfo(true));
    QVERIFY(other.isBot());
    QVERIFY(other.botInfo()->isStarted());
    QVERIFY(!other.userInfo());
    other.resetExtendedInfo();
    QVERIFY(!other.extendedInfo());
    QVERIFY(!other.isBot());
    // The first name outlasts the time as a bot, whose name would come from the alias, and gives
    // the user's name again after the reset.
    QCOMPARE(other.name(), QStringLiteral("anna"));
}

void TestUsers::senderAndCaller()
{
    RVUser user(model(), 0, 88);
    user.setFirstName(QStringLiteral("anna"));
    RVPeerData* peer = &user;
    // Reached through the base pointer, as code that knows only the peer would do it; the sender
    // has to lead back to that same peer.
    RVSender* sender = peer->toSender();
    QVERIFY(sender);
    QCOMPARE(sender->peer(), peer);
    QVERIFY(!sender->anonymousUser());
    // RVUser has several bases, so its AvatarProvider part may lie at another address than the
    // user. The cast picks the part that the sender should return.
    QCOMPARE(sender->avatarProvider(), static_cast<AvatarProvider*>(&user));
    QCOMPARE(sender->id(), qint64(88));
    QCOMPARE(sender->name(), QStringLiteral("anna"));

    CallerUser* caller = &user;
    // The participant id carries its kind beside the number, so a user with id 88 is not mixed up
    // with another kind of participant with the same number.
    QCOMPARE(caller->participantId(), CallParticipantId(CallParticipantId::User, 88));
    QCOMPARE(caller->avatarProvider(), static_cast<AvatarProvider*>(&user));
    QCOMPARE(caller->name(), QStringLiteral("anna"));
    QCOMPARE(sender->avatarProvider()->avatarText(), QStringLiteral("A"));
}

void TestUsers::businessAccountType_data()
{
    QTest::addColumn<QSharedPointer<tl::TLAccountType>>("type");
    QTest::addColumn<bool>("business");
    QTest::newRow("business") << QSharedPointer<tl::TLAccountType>(new tl::TL_accountTypeBusiness)
                              << true;
    QTest::newRow("regular") << QSharedPointer<tl::TLAccountType>(new tl::TL_accountTypeRegular)
                             << false;
    // A missing account type counts as not business, so callers may pass a null pointer without
    // checking it first.
    QTest::newRow("null") << QSharedPointer<tl::TLAccountType>() << false;
}

void TestUsers::businessAccountType()
{
    QFETCH(QSharedPointer<tl::TLAccountType>, type);
    QFETCH(bool, business);
    QCOMPARE(crv::base::isBusinessAccountType(type), business);
}

// Creates the application object and runs the slots in order of declaration, between
// initTestCase() and cleanupTestCase().
QTEST_MAIN(TestUsers)
#include "tst_rvusers.moc"
