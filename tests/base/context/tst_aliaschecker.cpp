// The alias availability check, end to end: typed texts, the debounce, the
// request through the active context to the loopback test server and the
// states its answers give.

#include "base/context/aliaschecker.h"
#include "config/runtimeconfig.h"
#include "tests/base/api/apirig.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/root/errors.h"

#include <QElapsedTimer>
#include <QRegularExpressionValidator>
#include <QTest>

using crv::AliasChecker;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLstring;
using AliasTypePtr = QSharedPointer<tl::alias::TLAliasType>;

// Runs AliasChecker against a loopback server whose rule for the check request fixes the answer
// and its delay. A call of check() moves the checker to Checking at once; when the debounce ends,
// the text is either settled locally or sent, and the answer gives the final state. Tests set the
// server rule before the text that needs it, then read three things: the state, the list of states
// in StateLog and the requests that reached the server. The rig is started once, with begin and
// end around each test row.
Q_DECLARE_METATYPE(AliasTypePtr)

namespace {

// Upper limit in milliseconds for the polling macros. They return as soon as their condition
// holds, so a large value costs time only when a test fails. The fixed qWait calls always run in
// full.
constexpr int kWait = 20000;
// Used both to set the rule and to count arrivals, so the two always speak of the same request.
constexpr quint32 kCheckAlias = tl::alias::TLPCheckAlias::kTypeId;

QByteArray response(const QString& alias, bool available)
{
    return apitest::bytesOf(tl::alias::TL_checkAliasResponse(TLstring(alias.toStdString()),
                                                             tl::core::TLBool(available)));
}

AliasTypePtr chatType(qint32 id)
{
    // Returned as a pointer to the base type, which is what the checker and the test column take.
    return QSharedPointer<tl::alias::TL_aliasTypeChat>::create(tl::core::TLint(id));
}

AliasTypePtr userType()
{
    return QSharedPointer<tl::alias::TL_aliasTypeUser>::create();
}

// Every state a checker passes through, in order.
struct StateLog {
    explicit StateLog(AliasChecker* checker)
    {
        // The state is read when the signal arrives, so it must already be the new one when
        // stateChanged is emitted. The connection keeps the address of this log: the log must not
        // be moved, and the checker must not change state once the log is gone.
        QObject::connect(checker, &AliasChecker::stateChanged, checker,
                         [this, checker] { states.append(checker->state()); });
    }
    QList<int> states;
};

// Lines that carry the text at that level.
int linesWith(const LogRecorder& log, const QString& level, const QString& text)
{
    // Counts the lines instead of looking for one, so that a message logged twice fails a
    // comparison with 1.
    int n = 0;
    for (const QString& line : log.lines())
        n += line.contains(level) && line.contains(text) ? 1 : 0;
    return n;
}

}  // namespace

class TestAliasChecker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newCheckerIsEmpty_data();
    void newCheckerIsEmpty();
    void localStates_data();
    void localStates();
    void minimumComesFromConfiguration();
    void burstSendsOnceForLaterText_data();
    void burstSendsOnceForLaterText();
    void answers_data();
    void answers();
    void newerCheckCancelsOlder();
    void typingOnDropsOlderAnswer();
    void stateChangedOnlyOnChange();
    void errorKeepsChecking();
    void noActiveContextKeepsChecking();
    void aliasPattern_data();
    void aliasPattern();

private:
    // Waits until the debounce has run.
    void settle(AliasChecker& checker);

    apitest::ApiRig rig_;
};

void TestAliasChecker::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestAliasChecker::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestAliasChecker::init()
{
    rig_.begin();
}

void TestAliasChecker::cleanup()
{
    QVERIFY(rig_.server().faults().isEmpty());
    rig_.end();
}

void TestAliasChecker::settle(AliasChecker& checker)
{
    // The end of the debounce is not the end of the check: a request may just have gone out, and
    // the state is then still Checking.
    QTRY_VERIFY_WITH_TIMEOUT(!checker.isWaiting(), kWait);
}

void TestAliasChecker::newCheckerIsEmpty_data()
{
    QTest::addColumn<QString>("current");
    QTest::newRow("owner without alias") << QString();
    QTest::newRow("owner with alias") << QStringLiteral("present_1");
}

void TestAliasChecker::newCheckerIsEmpty()
{
    QFETCH(QString, current);
    AliasChecker checker(userType(), current);
    // Empty holds even when the owner has an alias: the present one counts only once check() has
    // been given a text.
    QCOMPARE(checker.state(), int(AliasChecker::Empty));
    QVERIFY(checker.isAcceptable());
    QVERIFY(!checker.isWaiting());
}

void TestAliasChecker::localStates_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("acceptable");
    // The states are cast to int because the column is an int, and a value of the enum type would
    // not match it.
    QTest::newRow("four characters") << QString() << "abcd" << int(AliasChecker::TooShort) << false;
    QTest::newRow("four, owner has one") << "present_1"
                                         << "abcd" << int(AliasChecker::TooShort) << false;
    QTest::newRow("cleared, owner has one") << "present_1"
                                            << "" << int(AliasChecker::Empty) << true;
    QTest::newRow("cleared, owner has none") << ""
                                             << "" << int(AliasChecker::Unchanged) << true;
    QTest::newRow("present alias retyped") << "present_1"
                                           << "present_1" << int(AliasChecker::Unchanged) << true;
}

void TestAliasChecker::localStates()
{
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(int, state);
    QFETCH(bool, acceptable);
    // Nothing should be sent in these rows. The rule answers "available", so a request sent by
    // mistake would also show as a wrong state.
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response(typed, true)));
    AliasChecker checker(userType(), current);
    StateLog log(&checker);
    checker.check(typed);
    // Even a text that can be judged locally passes through Checking and waits for the debounce,
    // and it is not acceptable until then.
    QCOMPARE(checker.state(), int(AliasChecker::Checking));
    QVERIFY(!checker.isAcceptable());
    settle(checker);
    QCOMPARE(checker.state(), state);
    QCOMPARE(checker.isAcceptable(), acceptable);
    QCOMPARE(log.states, (QList<int>{AliasChecker::Checking, state}));
    // Leaves time for a request to reach the server; without the wait the empty list would prove
    // little.
    QTest::qWait(300);
    QVERIFY(rig_.server().arrivals(kCheckAlias).isEmpty());
    QVERIFY(!checker.hasPendingRequests());
}

void TestAliasChecker::minimumComesFromConfiguration()
{
    // With the minimum at 3, "ab" is too short and "abc", exactly 3 long, goes to the server. The
    // one arrival at the end shows that "ab" was never sent.
    const testsupport::RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.minAliasLength = 3; });
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("abcd", true)));
    AliasChecker checker(userType(), QString());
    checker.check(QStringLiteral("ab"));
    settle(checker);
    QCOMPARE(checker.state(), int(AliasChecker::TooShort));
    checker.check(QStringLiteral("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(checker.state(), int(AliasChecker::Available), kWait);
    QCOMPARE(rig_.server().arrivals(kCheckAlias).size(), 1);
}

void TestAliasChecker::burstSendsOnceForLaterText_data()
{
    // The column works because the pointer type is declared as a metatype at the top of the file.
    QTest::addColumn<AliasTypePtr>("type");
    QTest::newRow("user") << userType();
    QTest::newRow("chat") << chatType(77);
    // Converted explicitly: the row takes a value by its static type, and a pointer to the derived
    // type would not match the column. chatType and userType already return the base pointer.
    QTest::newRow("channel") << AliasTypePtr(
        QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(tl::core::TLint(78)));
    QTest::newRow("anonymous chat") << AliasTypePtr(
        QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(tl::core::TLlong(79)));
}

void TestAliasChecker::burstSendsOnceForLaterText()
{
    QFETCH(AliasTypePtr, type);
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("second_x", true)));
    AliasChecker checker(type, QStringLiteral("present_1"));
    checker.check(QStringLiteral("first_x"));
    // Must stay shorter than the debounce. Otherwise "first_x" would be sent as well and two
    // requests would arrive.
    QTest::qWait(100);
    checker.check(QStringLiteral("second_x"));
    QTRY_COMPARE_WITH_TIMEOUT(checker.state(), int(AliasChecker::Available), kWait);
    // The state is already final here; the wait is for a late second request, which would break
    // the count below.
    QTest::qWait(300);
    const QList<testserver::ClientItem> asked = rig_.server().arrivals(kCheckAlias);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().inOrganization);
    QCOMPARE(asked.first().organizationId, apitest::kOrganization);
    // The alias, then the boxed type.
    QCOMPARE(asked.first().method,
             apitest::bytesOf(tl::alias::TLPCheckAlias(TLstring("second_x"), type)));
}

void TestAliasChecker::answers_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("available") << true << int(AliasChecker::Available) << true;
    QTest::newRow("taken") << false << int(AliasChecker::Occupied) << false;
}

void TestAliasChecker::answers()
{
    QFETCH(bool, available);
    QFETCH(int, state);
    QFETCH(bool, acceptable);
    // The answer's alias is not compared with the text.
    rig_.server().setRule(kCheckAlias,
                          RequestRule(Reply::Answer, response("other", available), 200));
    AliasChecker checker(chatType(5), QString());
    StateLog log(&checker);
    checker.check(QStringLiteral("new_alias"));
    // The answer is held back for 200 ms, so after the debounce the checker can still be seen in
    // Checking before the answer decides.
    settle(checker);
    QCOMPARE(checker.state(), int(AliasChecker::Checking));
    QTRY_COMPARE_WITH_TIMEOUT(checker.state(), state, kWait);
    QCOMPARE(checker.isAcceptable(), acceptable);
    QCOMPARE(log.states, (QList<int>{AliasChecker::Checking, state}));
}

void TestAliasChecker::newerCheckCancelsOlder()
{
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("older", true), 1500));
    AliasChecker checker(userType(), QString());
    checker.check(QStringLiteral("older_one"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(kCheckAlias).size(), 1, kWait);
    // The message id identifies the older request, so the test can later show that this one, and
    // no other, was dropped.
    const quint64 older = rig_.server().arrivals(kCheckAlias).first().msgId;
    // The two answers differ on purpose: the older would give Available, the newer gives Occupied,
    // so the state tells which one was used.
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("newer", false)));
    checker.check(QStringLiteral("newer_one"));
    QTRY_COMPARE_WITH_TIMEOUT(checker.state(), int(AliasChecker::Occupied), kWait);
    // The older request is cancelled at the server too, instead of its answer merely being ignored
    // when it comes.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{older}, kWait);
    StateLog log(&checker);
    // Long past the older answer's time.
    QTest::qWait(2000);
    QCOMPARE(checker.state(), int(AliasChecker::Occupied));
    QVERIFY(log.states.isEmpty());
    QCOMPARE(rig_.server().arrivals(kCheckAlias).size(), 2);
}

void TestAliasChecker::typingOnDropsOlderAnswer()
{
    // The older text is answered while the user is still typing: its answer
    // must not stand for the text in the field.
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("older", true), 300));
    AliasChecker checker(userType(), QString());
    checker.check(QStringLiteral("older_one"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(kCheckAlias).size(), 1, kWait);
    const quint64 older = rig_.server().arrivals(kCheckAlias).first().msgId;
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("newer", false)));
    StateLog log(&checker);
    QElapsedTimer typing;
    typing.start();
    // The typing lasts 700 ms and the older answer is due after 300, so it falls inside the loop,
    // before the newer text has been sent.
    for (int i = 0; typing.elapsed() < 700; ++i) {
        // The text alternates between newer_0 and newer_1 because the same text again is ignored
        // and would not restart the debounce. The 40 ms pause keeps the debounce from running out.
        checker.check(QStringLiteral("newer_%1").arg(i % 2));
        QTest::qWait(40);
        QCOMPARE(checker.state(), int(AliasChecker::Checking));
    }
    QVERIFY(log.states.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{older}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(checker.state(), int(AliasChecker::Occupied), kWait);
    // The log was connected while the checker was in Checking, and typing on does not announce
    // that state again, so the answer is the one entry.
    QCOMPARE(log.states, QList<int>{AliasChecker::Occupied});
    // One request for the older text and one for the last text typed; the steps in between sent
    // nothing.
    QCOMPARE(rig_.server().arrivals(kCheckAlias).size(), 2);
}

void TestAliasChecker::stateChangedOnlyOnChange()
{
    AliasChecker checker(userType(), QString());
    StateLog log(&checker);
    checker.check(QStringLiteral("ab"));
    QTest::qWait(50);
    checker.check(QStringLiteral("abc"));
    // The second text comes while the first is still waiting, so the state is Checking already and
    // is not announced twice.
    QCOMPARE(log.states, QList<int>{AliasChecker::Checking});
    settle(checker);
    QCOMPARE(log.states, (QList<int>{AliasChecker::Checking, AliasChecker::TooShort}));
    // The same state again is not announced.
    checker.onTimerTimeout();
    QCOMPARE(log.states.size(), 2);
    // The same text again changes nothing and does not wait again.
    checker.check(QStringLiteral("abc"));
    QVERIFY(!checker.isWaiting());
    QCOMPARE(checker.state(), int(AliasChecker::TooShort));
    QCOMPARE(log.states.size(), 2);
    // Clearing is never ignored, also twice.
    checker.check(QString());
    settle(checker);
    checker.check(QString());
    QVERIFY(checker.isWaiting());
    settle(checker);
    // The owner has no alias here, so a cleared text equals the present one and gives Unchanged,
    // not Empty. Each clearing waits again and adds its own pair of states.
    QCOMPARE(log.states, (QList<int>{AliasChecker::Checking, AliasChecker::TooShort,
                                     AliasChecker::Checking, AliasChecker::Unchanged,
                                     AliasChecker::Checking, AliasChecker::Unchanged}));
}

void TestAliasChecker::errorKeepsChecking()
{
    rig_.server().setRule(
        kCheckAlias,
        RequestRule(Reply::Error, apitest::bytesOf(tl::TL_errorInternalServerError())));
    LogRecorder log;
    AliasChecker checker(userType(), QString());
    checker.check(QStringLiteral("some_alias"));
    // The answer comes over the connection some time after the debounce, so the log is polled
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(
        linesWith(log, "WARN", "RpcCallback() unhandled rpc error: Error::InternalServerError"), 1,
        kWait);
    // An error decides nothing about the alias: the request is finished, but the state stays
    // Checking, which is not acceptable, so a failed check never passes as a free alias.
    QCOMPARE(checker.state(), int(AliasChecker::Checking));
    QVERIFY(!checker.hasPendingRequests());
}

void TestAliasChecker::noActiveContextKeepsChecking()
{
    rig_.server().setRule(kCheckAlias, RequestRule(Reply::Answer, response("x", true)));
    // Taken away before the check, so the send fails on the client. No answer has to be waited
    // for, and both log lines must be there once the debounce has run.
    rig_.service.environment.context = nullptr;
    LogRecorder log;
    AliasChecker checker(userType(), QString());
    checker.check(QStringLiteral("some_alias"));
    settle(checker);
    QCOMPARE(linesWith(log, "CRITICAL", "unable to send request with null context"), 1);
    QCOMPARE(linesWith(log, "WARN", "RpcCallback() unhandled rpc error: Error::RpcCallFailed"), 1);
    QCOMPARE(checker.state(), int(AliasChecker::Checking));
    QTest::qWait(300);
    QVERIFY(rig_.server().arrivals(kCheckAlias).isEmpty());
}

void TestAliasChecker::aliasPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("letters") << "abcXYZ" << true;
    QTest::newRow("digits and underscore") << "a_1_2" << true;
    QTest::newRow("underscore only") << "_" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "ab cd" << false;
    QTest::newRow("dash") << "ab-cd" << false;
    QTest::newRow("dot") << "ab.cd" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("abç") << false;
    // Guards the end of the pattern: in a regular expression a plain $ also matches just before a
    // final newline.
    QTest::newRow("newline at end") << "abc\n" << false;
}

void TestAliasChecker::aliasPattern()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const QRegularExpression pattern = AliasChecker::aliasRegularExpression();
    QVERIFY(pattern.isValid());
    // Options can widen what is accepted: with Unicode properties on, a class such as \w would
    // also take letters like ç.
    QCOMPARE(pattern.patternOptions(), QRegularExpression::NoPatternOption);
    // As the alias field uses it: the whole text must match.
    QRegularExpressionValidator validator(pattern);
    int position = 0;
    // The validator can also answer Intermediate for a text that might still become valid.
    // Comparing with Acceptable counts that as not accepted, together with Invalid.
    QCOMPARE(validator.validate(text, position) == QValidator::Acceptable, accepted);
}

QTEST_MAIN(TestAliasChecker)
#include "tst_aliaschecker.moc"
