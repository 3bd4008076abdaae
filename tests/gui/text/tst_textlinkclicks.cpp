// Mention and bot-command clicks in a context on the loopback test server:
// what the server receives and what the interface is asked to show.
#include "base/model/tltext.h"
#include "base/textlinkactions.h"
#include "tests/base/context/contextimplrig.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/peers.h"

#include <QTest>

using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;

namespace {

constexpr qint32 kFriend = 42;
const PeerId kFriendPeer{PeerId::User, kFriend};

QString textOf(const QSharedPointer<tl::messages::TLRichText>& text)
{
    auto* rich = dynamic_cast<tl::messages::TL_richText*>(text.data());
    return rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>");
}

}  // namespace

// One rig serves all the tests. A test sets the answer for a request type, chooses with
// makeCurrent() whether there is a current context, clicks a link object and reads the request
// back from the rig's arrivals.
class TestTextLinkClicks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mentionResolvesTheName_data();
    void mentionResolvesTheName();
    void mentionWithoutContextSendsNothing();
    void botCommandGoesToTheOpenConversation();
    void botCommandWithoutConversationSendsNothing();

private:
    ContextRig rig_;
    // Clicks act in the rig's context while the rig makes it the current one.
    crv::base::ContextTextLinkActions actions_{[this]() -> crv::base::Context* {
        // The lambda looks at the rig each time it runs and binds no fixed context, so
        // makeCurrent() between two clicks changes what it returns.
        return rig_.service.environment.context ? rig_.context.get() : nullptr;
    }};
};

void TestTextLinkClicks::initTestCase()
{
    QString reason;
    // QFAIL returns from the function, so no actions are installed when the rig did not start.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    crv::setTextLinkActions(&actions_);
}

void TestTextLinkClicks::cleanupTestCase()
{
    // The global pointer is cleared first, so that it refers neither to a finished rig nor, later,
    // to a destroyed member of this object.
    crv::setTextLinkActions(nullptr);
    rig_.finish();
}

void TestTextLinkClicks::init()
{
    // Qt Test calls init() and cleanup() around each data row too; the tests that expect exactly
    // one arrival count on it.
    rig_.begin();
    rig_.model()->addUser(ctxtest::selfRecord(), true);
}

void TestTextLinkClicks::cleanup()
{
    rig_.end();
}

void TestTextLinkClicks::mentionResolvesTheName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("button");
    QTest::newRow("left") << QString::fromUtf8("@näme") << QString::fromUtf8("näme")
                          << int(Qt::LeftButton);
    QTest::newRow("middle") << "@a_b"
                            << "a_b" << int(Qt::MiddleButton);
    // One leading character goes, not all the "@" signs: "@@x" must ask for "@x".
    QTest::newRow("only the first character dropped") << "@@x"
                                                      << "@x" << int(Qt::LeftButton);
}

void TestTextLinkClicks::mentionResolvesTheName()
{
    QFETCH(QString, text);
    QFETCH(QString, alias);
    QFETCH(int, button);
    using Request = tl::alias::TLPResolveAlias;
    rig_.makeCurrent(true);
    // The error answer gives the click a visible end: the request arrives, the error comes back,
    // and the interface is asked to show "Not found".
    rig_.fail(Request::kTypeId, tl::TL_errorNotFound(), -1, 0);

    crv::MentionLink(text).click(Qt::MouseButton(button));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Request::kTypeId).size(), 1, kWait);
    auto request = requestOf<Request>(rig_.arrivals(Request::kTypeId).first());
    QVERIFY(request);
    QCOMPARE(crv::base::fromTLstring(request->alias), alias);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.shown.size(), 1, kWait);
    QCOMPARE(rig_.facade.shown.first(), (QStringList{"showInfo", "Not found", ""}));
}

void TestTextLinkClicks::mentionWithoutContextSendsNothing()
{
    using Request = tl::alias::TLPResolveAlias;
    rig_.makeCurrent(false);
    rig_.fail(Request::kTypeId, tl::TL_errorNotFound(), -1, 0);
    crv::MentionLink(QStringLiteral("@abc")).click(Qt::LeftButton);
    // A right click on the current context does nothing either.
    rig_.makeCurrent(true);
    crv::MentionLink(QStringLiteral("@abc")).click(Qt::RightButton);
    // A later request that does arrive shows that nothing came before it.
    crv::MentionLink(QStringLiteral("@last")).click(Qt::LeftButton);
    // The wait ends as soon as one request is there, so the count alone would not reveal a stray
    // one. The alias does: had an earlier click sent something, the first arrival would carry
    // "abc" and not "last".
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Request::kTypeId).size(), 1, kWait);
    auto request = requestOf<Request>(rig_.arrivals(Request::kTypeId).first());
    QVERIFY(request);
    QCOMPARE(crv::base::fromTLstring(request->alias), QStringLiteral("last"));
}

void TestTextLinkClicks::botCommandGoesToTheOpenConversation()
{
    using Request = tl::messages::TLPSendMessage;
    rig_.addUser(kFriend, QStringLiteral("15550001"), true);
    rig_.answerDefault(Request::kTypeId);
    rig_.makeCurrent(true);
    rig_.context->setCurrentPeer(kFriendPeer, false);
    // This makes sure the conversation is open before the click, since the command takes its
    // receiver from there.
    QCOMPARE(rig_.context->currentPeer(), kFriendPeer);

    crv::BotCommandLink(QStringLiteral("/start")).click(Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Request::kTypeId).size(), 1, kWait);
    auto request = requestOf<Request>(rig_.arrivals(Request::kTypeId).first());
    QVERIFY(request);
    // The cast gives null for any other kind of peer, and QVERIFY stops the test before the
    // pointer is used.
    auto* peer = dynamic_cast<tl::TL_inputPeerUser*>(request->peer.data());
    QVERIFY(peer);
    QCOMPARE(peer->userId.value, kFriend);
    auto* content =
        dynamic_cast<tl::messages::TL_inputMessageContentText*>(request->content.data());
    QVERIFY(content);
    QCOMPARE(textOf(content->text), QStringLiteral("/start"));
}

void TestTextLinkClicks::botCommandWithoutConversationSendsNothing()
{
    using Request = tl::messages::TLPSendMessage;
    rig_.addUser(kFriend, QStringLiteral("15550001"), true);
    rig_.answerDefault(Request::kTypeId);
    rig_.makeCurrent(true);
    // The friend is known to the model but no conversation is open, which is the case under test.
    QVERIFY(rig_.context->currentPeer().isEmpty());
    crv::BotCommandLink(QStringLiteral("/start")).click(Qt::LeftButton);
    // Checked without waiting: the click must not leave even a local message in the model.
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
    // No current context: nothing either.
    rig_.context->setCurrentPeer(kFriendPeer, false);
    // The conversation stays set here and only the current context is taken away, so the two
    // conditions are tested apart.
    rig_.makeCurrent(false);
    crv::BotCommandLink(QStringLiteral("/start")).click(Qt::LeftButton);
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
    // Then a send that does arrive is the only one.
    rig_.makeCurrent(true);
    crv::BotCommandLink(QStringLiteral("/help")).click(Qt::LeftButton);
    // As with the mentions, a stray "/start" would be the first arrival and fail the text
    // comparison below.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Request::kTypeId).size(), 1, kWait);
    auto request = requestOf<Request>(rig_.arrivals(Request::kTypeId).first());
    QVERIFY(request);
    auto* content =
        dynamic_cast<tl::messages::TL_inputMessageContentText*>(request->content.data());
    QVERIFY(content);
    QCOMPARE(textOf(content->text), QStringLiteral("/help"));
}

QTEST_MAIN(TestTextLinkClicks)
#include "tst_textlinkclicks.moc"
