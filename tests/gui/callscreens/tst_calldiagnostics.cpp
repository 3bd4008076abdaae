// The call diagnostics window over a call record of the real call manager
// and over a real one-to-one call with the call peer program, and its log
// upload through the real log sender to a loopback collector.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/support/logcollector.h"
#include "tests/support/pulserig.h"

#include "app/appservicesimpl.h"
#include "app/core/applog.h"
#include "app/logsender.h"
#include "config/callsconfig.h"
#include "config/deployment.h"
#include "gui/callscreens/calldiagnosticwindow.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::gui::CallDiagnosticWidget;
using crv::gui::CallDiagnosticWindow;
using dialogtest::kWait;

namespace {

// The doubled backslashes leave a literal backslash-r backslash-n in the string instead of real
// line ends. signallingOfTheCall can therefore tell whether the pane turned the escapes into
// breaks.
const QString kOffer = QStringLiteral("v=0\\r\\no=- 1 2 IN IP4 127.0.0.1\\r\\ns=-\\r\\n");
const QString kAnswer = QStringLiteral("v=0\\r\\no=- 3 4 IN IP4 127.0.0.1\\r\\n");
const QString kLocal = QStringLiteral("candidate:1 1 udp 2122260223 127.0.0.1 40000 typ host");
const QString kRemote = QStringLiteral("candidate:2 1 udp 2122260223 127.0.0.1 40002 typ host");
// Goes into the TURN settings as the password. The tests look for this exact text in the pane and
// in the uploaded report and fail if it turns up in either.
const QString kTurnSecret = QStringLiteral("s3cret-credential");
// Given to the relay before the call is made, then expected back in the call record and in the
// user field of the upload.
constexpr qint64 kRealCallId = 8200;

// Titles come in tab order, so comparing the list checks which tabs exist and also how they are
// arranged.
QStringList tabTitles(const QTabWidget* tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->tabText(i));
    return titles;
}

}  // namespace

// The rigs, the collector and the services are built once and shared by all the tests. What a test
// leaves in them reaches the next one unless cleanup() or the test itself resets it, hence the
// calls to clearRequests() before counting uploads.
class TestCallDiagnostics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void inactiveCall();
    void signallingOfTheCall();
    void statsReportsAndTabs();
    void selectionStopsRefreshes();
    void subscriptionTabs();
    void sendLog();
    void noCallNothingSent();
    void realCall();

private:
    // Puts the rig into a call and fills its record with fixed signalling data, so the expected
    // pane text is known exactly. No peer takes part.
    void enterCall();

    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
    testsupport::LogCollector collector_;
    // Registered with AppServices by raw pointer, so the object has to live until that
    // registration is taken back.
    std::unique_ptr<crv::RVAppServices> services_;
};

void TestCallDiagnostics::initTestCase()
{
    // The helper returns an error text, and an empty one means success. Sound comes first here and
    // is stopped last in cleanupTestCase, so it is there for as long as the call library is in
    // use.
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    // Needs the started rig and the sound server, so it follows both. A failure here returns from
    // initTestCase, and Qt Test then runs none of the test functions.
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
    // The application log goes to a file, which the report carries.
    QVERIFY(collector_.start());
    services_ = std::make_unique<crv::RVAppServices>();
    crv::AppServices::registerImplementation(services_.get());
}

void TestCallDiagnostics::cleanupTestCase()
{
    // The registration is cleared before the object is destroyed; the other way round, AppServices
    // would be left with a dangling pointer.
    crv::AppServices::registerImplementation(nullptr);
    services_.reset();
    crv::AppLog::instance()->init(crv::LogNormal, QString());
    // The peer call runs on the rig and the rig on the call library, so they are taken down in
    // that order, the reverse of the set-up.
    call_.stop();
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

// Qt Test runs this after each test function, a failed one included. It removes a message such as
// the one noCallNothingSent raises and leaves any call, so inactiveCall and its like start without
// one.
void TestCallDiagnostics::cleanup()
{
    QVERIFY(rig_.clearOverlay());
    QVERIFY(rig_.leave());
}

void TestCallDiagnostics::enterCall()
{
    rig_.enter(Situation{});
    crv::CallEntity* call = rig_.call();
    // The data is written straight into the record under the P2P connection, which is the one
    // shown in the first tab.
    call->setOffer(crv::P2P, kOffer);
    call->setAnswer(crv::P2P, kAnswer);
    call->addLocalCandidate(crv::P2P, kLocal);
    call->addRemoteCandidate(crv::P2P, kRemote);
    // The last argument is the relay-only flag: false here reads "Relay only: 0" in the pane, and
    // signallingOfTheCall later passes true and expects 1.
    call->setTurnConfigs({crv::config::TurnConfig(QStringLiteral("turn:127.0.0.1:3478"),
                                                  QStringLiteral("alice"), kTurnSecret)},
                         false);
}

// Opens the window without entering a call. The three tabs exist even then, and both panes of each
// show their placeholder text.
void TestCallDiagnostics::inactiveCall()
{
    CallDiagnosticWindow window;
    window.show();
    QCOMPARE(tabTitles(window.tabs()), (QStringList{"Common", "Audio", "VideoPub"}));
    QCOMPARE(window.size(), QSize(640, 900));
    for (CallDiagnosticWidget* widget : window.widgets()) {
        QCOMPARE(widget->signalingPane()->toPlainText(), QStringLiteral("CALL STATE: INACTIVE"));
        QCOMPARE(widget->statsPane()->toPlainText(), QStringLiteral("---"));
    }
}

void TestCallDiagnostics::signallingOfTheCall()
{
    enterCall();
    CallDiagnosticWindow window;
    window.show();
    const QString text = window.widgets().at(0)->signalingPane()->toPlainText();
    // The state line has to be the very first text. The whole pane goes into the failure message,
    // since a bare mismatch would not show what was there instead.
    QVERIFY2(text.startsWith(QStringLiteral("CALL STATE: ACTIVE CALL\n")), qPrintable(text));
    // The escaped line ends are real ones (the pane shows CR LF as one break).
    QVERIFY(text.contains(QStringLiteral("Offer SDP\n======\nv=0\no=- 1 2 IN IP4 127.0.0.1\ns=-")));
    // In the source this is again the escaped form, four visible characters, so the check fails if
    // a single escape from kOffer or kAnswer was left unconverted.
    QVERIFY(!text.contains(QStringLiteral("\\r\\n")));
    QVERIFY(text.contains(QStringLiteral("Answer SPD\n=======\nv=0\no=- 3 4")));
    QVERIFY(text.contains(QStringLiteral("Local ICE candidates\n=================\n") + kLocal));
    QVERIFY(text.contains(QStringLiteral("Remote ICE candidates\n==================\n") + kRemote));
    QVERIFY(text.contains(QStringLiteral("Relay only: 0\nturn:127.0.0.1:3478 (alice)")));
    // The server line shows the address and the user name; the password set in enterCall must not
    // appear anywhere in the text.
    QVERIFY(!text.contains(kTurnSecret));
    QVERIFY(dialogtest::DialogRig::save(&window, QStringLiteral("call_diagnostics")));

    // The record's changes show at once; relay only reads 1.
    rig_.call()->setTurnConfigs(rig_.call()->turnConfigs(), true);
    // Made after the relay change on purpose: once this candidate is visible, the pane has been
    // rewritten later than both changes.
    rig_.call()->addRemoteCandidate(crv::P2P, QStringLiteral("candidate:3 late"));
    QTRY_VERIFY_WITH_TIMEOUT(window.widgets().at(0)->signalingPane()->toPlainText().contains(
                                 QStringLiteral("candidate:3 late")),
                             kWait);
    // Needs no wait of its own, because the candidate awaited above was added after the flag was
    // set.
    QVERIFY(window.widgets().at(0)->signalingPane()->toPlainText().contains("Relay only: 1"));
}

void TestCallDiagnostics::statsReportsAndTabs()
{
    enterCall();
    CallDiagnosticWindow window;
    window.show();
    // Qt signals are public, so the test can emit the manager's report itself and needs no running
    // connection. Connection type and id pick the pane: P2P with 0 is the first tab, and the other
    // tabs keep their placeholder.
    emit rig_.manager()->statsTextReport(crv::P2P, 0, QStringLiteral("bytesSent: 1200"));
    QCOMPARE(window.widgets().at(0)->statsPane()->toPlainText(), QStringLiteral("bytesSent: 1200"));
    QCOMPARE(window.widgets().at(1)->statsPane()->toPlainText(), QStringLiteral("---"));
    // A report for a connection without a tab is dropped.
    emit rig_.manager()->statsTextReport(crv::VideoSub, 77, QStringLiteral("lost"));
    // No subscription was created, so nothing matches VideoSub 77. Checking all the widgets shows
    // that the report did not fall through to some other pane.
    for (CallDiagnosticWidget* widget : window.widgets())
        QVERIFY(!widget->statsPane()->toPlainText().contains(QStringLiteral("lost")));
    // Another tab resets every statistics pane.
    window.tabs()->setCurrentIndex(1);
    // The first tab is no longer the current one, yet its report is gone too, so the reset is not
    // limited to the tab being opened.
    QCOMPARE(window.widgets().at(0)->statsPane()->toPlainText(), QStringLiteral("---"));
}

void TestCallDiagnostics::selectionStopsRefreshes()
{
    enterCall();
    // Eighty extra lines make the text taller than the pane; without a scroll range the position
    // check below would prove nothing.
    for (int i = 0; i < 80; ++i)
        rig_.call()->addLocalCandidate(crv::P2P, QStringLiteral("candidate:%1 filler").arg(i));
    CallDiagnosticWindow window;
    window.show();
    QTextEdit* pane = window.widgets().at(0)->signalingPane();
    QScrollBar* bar = pane->verticalScrollBar();
    // The range depends on the text layout, which may come after show(), so it is polled instead
    // of read once.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 10, kWait);
    // The middle is used because a refresh that jumps to the top or to the bottom would then
    // change the value.
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    // A refresh keeps the scroll position.
    rig_.call()->addRemoteCandidate(crv::P2P, QStringLiteral("candidate:9 fresh"));
    // No event loop runs between the change and this check, so the pane has to be refreshed within
    // the call that changes the record.
    QVERIFY(pane->toPlainText().contains(QStringLiteral("candidate:9 fresh")));
    QCOMPARE(bar->value(), position);

    // A selection holds the text until it is cleared.
    QTextCursor cursor = pane->textCursor();
    // Moving to 0 and then to 10 with the anchor kept selects the first ten characters.
    // textCursor() returns a copy, so the selection takes effect once the cursor is set back on
    // the pane.
    cursor.setPosition(0);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
    rig_.call()->addRemoteCandidate(crv::P2P, QStringLiteral("candidate:10 held"));
    // An immediate check is enough, since the same kind of change showed at once a few lines
    // above.
    QVERIFY(!pane->toPlainText().contains(QStringLiteral("candidate:10 held")));
    // The signalling pane still has its selection here, but the report gets through: a selection
    // holds back its own pane, not the one beside it.
    emit rig_.manager()->statsTextReport(crv::P2P, 0, QStringLiteral("first"));
    QTextEdit* stats = window.widgets().at(0)->statsPane();
    QCOMPARE(stats->toPlainText(), QStringLiteral("first"));
    QTextCursor statsCursor = stats->textCursor();
    statsCursor.select(QTextCursor::Document);
    stats->setTextCursor(statsCursor);
    emit rig_.manager()->statsTextReport(crv::P2P, 0, QStringLiteral("second"));
    // The report that came during the selection is not shown; the pane keeps the text the user is
    // selecting.
    QCOMPARE(stats->toPlainText(), QStringLiteral("first"));

    cursor.clearSelection();
    pane->setTextCursor(cursor);
    // This change triggers the refresh after the selection is gone. The check that follows looks
    // for candidate 10, the one held back, which proves that the pane is rebuilt from the whole
    // record and loses nothing.
    rig_.call()->addRemoteCandidate(crv::P2P, QStringLiteral("candidate:11 again"));
    QVERIFY(pane->toPlainText().contains(QStringLiteral("candidate:10 held")));
}

void TestCallDiagnostics::subscriptionTabs()
{
    rig_.enter(Situation{0});
    CallDiagnosticWindow window;
    window.show();
    // Ids 5 and 9 become VideoSub01 and VideoSub02: the titles count subscriptions in order of
    // creation and do not show the id.
    emit rig_.manager()->subscriptionCreated(5);
    emit rig_.manager()->subscriptionCreated(9);
    QCOMPARE(tabTitles(window.tabs()),
             (QStringList{"Common", "Audio", "VideoPub", "VideoSub01", "VideoSub02"}));
    emit rig_.manager()->statsTextReport(crv::VideoSub, 9, QStringLiteral("sub nine"));
    // Index 4 is the second subscription after the three fixed tabs, so the report was matched by
    // its id 9.
    QCOMPARE(window.widgets().at(4)->statsPane()->toPlainText(), QStringLiteral("sub nine"));
    // A subscription the call does not know shows empty sections.
    QVERIFY(window.widgets().at(4)->signalingPane()->toPlainText().contains(
        QStringLiteral("Offer SDP\n======\n\n")));
    // Removing the first subscription does not renumber the rest: id 9 keeps the title VideoSub02.
    emit rig_.manager()->subscriptionRemoved(5);
    QCOMPARE(tabTitles(window.tabs()), (QStringList{"Common", "Audio", "VideoPub", "VideoSub02"}));
    window.hide();
    // Hiding the window drops the subscription tabs. The widget list must shrink along with them,
    // or its indexes would no longer match the tabs.
    QCOMPARE(tabTitles(window.tabs()), (QStringList{"Common", "Audio", "VideoPub"}));
    QCOMPARE(window.widgets().size(), 3);
}

void TestCallDiagnostics::sendLog()
{
    enterCall();
    // The letter outside ASCII is there for the encoding check at the end of the test.
    crv::AppLog::instance()->msgv("calls", crv::AppLog::Info, false, crv::LogNormal,
                                  QStringLiteral("meeting with Ünal"));
    CallDiagnosticWindow window;
    window.show();
    // Drops what earlier uploads left, so the count of one below concerns this test alone.
    collector_.server().clearRequests();
    crv::AppLogSender* sender = crv::AppLogSender::instance();
    QTest::mouseClick(window.sendLogButton(), Qt::LeftButton);
    // The state is already 1 when the click returns, so the second click is certain to fall into
    // the running upload.
    QCOMPARE(sender->state(), 1);
    // A second click while uploading sends nothing more.
    QTest::mouseClick(window.sendLogButton(), Qt::LeftButton);
    // Either value ends the wait; whether the upload arrived as it should is decided by the
    // request checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(sender->state() == 2 || sender->state() == 3, kWait);
    QCOMPARE(collector_.server().requests().size(), 1);
    const testsupport::HttpRequest upload = collector_.server().requests().first();
    QCOMPARE(upload.method, QByteArray("POST"));
    QCOMPARE(upload.path, QStringLiteral("/add_log"));
    // The field is a fixed prefix with the call id appended directly, without a separator.
    QCOMPARE(testsupport::multipartField(upload.body, "user"),
             QByteArray("CALL-LOG-UUID") + QByteArray::number(callviewtest::kCallId));
    const QString report = QString::fromUtf8(testsupport::multipartField(upload.body, "log"));
    QVERIFY(report.contains(QStringLiteral("callId = %1\n").arg(callviewtest::kCallId)));
    QVERIFY(report.contains(QStringLiteral("uid = %1\n").arg(rig_.selfId())));
    QVERIFY(report.contains(QStringLiteral("duration = ")));
    QVERIFY(report.contains(QString(40, QLatin1Char('*')) + QLatin1Char('\n')));
    // Written as UTF-8: the name survives.
    QVERIFY(report.contains(QStringLiteral("meeting with Ünal")));
    // The report carries call data and the application log, so this covers both of them for the
    // TURN password.
    QVERIFY(!report.contains(kTurnSecret));
}

void TestCallDiagnostics::noCallNothingSent()
{
    CallDiagnosticWindow window;
    window.show();
    // The sender is a single shared object and may still hold the end state of an earlier upload.
    // The test therefore compares with the value before the click and not with a fixed number.
    const int before = crv::AppLogSender::instance()->state();
    QTest::mouseClick(window.sendLogButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("No active call."), kWait);
    // Nothing was handed to the sender.
    QCOMPARE(crv::AppLogSender::instance()->state(), before);
}

// A one-to-one call with the peer program: its real signalling, the library's
// statistics of the connection, and its log under the server's call id.
void TestCallDiagnostics::realCall()
{
    // The id and the TURN server are set before connect(), because the call made there has to
    // carry them.
    call_.relay->setNextCallId(kRealCallId);
    call_.relay->setTurnServers(
        {{QStringLiteral("turn:127.0.0.1:3478"), QStringLiteral("alice"), kTurnSecret}}, false);
    // A failing QVERIFY returns from the function at once; the guard ends the call on that path
    // too, before cleanup() runs.
    const auto hangUp = qScopeGuard([this] { call_.end(); });
    QVERIFY(call_.connect(rig_));
    QCOMPARE(rig_.call()->callId(), kRealCallId);
    CallDiagnosticWindow window;
    window.show();
    QTextEdit* pane = window.widgets().at(0)->signalingPane();
    // Candidates are gathered while the call runs, so the pane is polled until one is there before
    // the text is copied for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(pane->toPlainText().contains(QStringLiteral("typ host")), kWait);
    const QString text = pane->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("CALL STATE: ACTIVE CALL\n")), qPrintable(text));
    // The offer this side sent and the peer's answer, their line ends real.
    const qsizetype offer = text.indexOf(QStringLiteral("Offer SDP\n======\n"));
    const qsizetype answer = text.indexOf(QStringLiteral("Answer SPD\n=======\n"));
    // A missing heading gives -1 and fails here. The two offsets then serve as starting points, so
    // that the searches below begin inside the section they are about.
    QVERIFY(offer >= 0 && answer > offer);
    QVERIFY(text.indexOf(QStringLiteral("v=0\n"), offer) < answer);
    QVERIFY(text.indexOf(QStringLiteral("m=audio"), offer) < answer);
    // Searching from the answer heading skips the offer's own "v=0", and a missing line gives -1,
    // which fails the comparison as well.
    QVERIFY(text.indexOf(QStringLiteral("v=0\n"), answer) > answer);
    QVERIFY(text.indexOf(QStringLiteral("m=audio"), answer) > answer);
    QVERIFY(!text.contains(QStringLiteral("\\r\\n")));
    // Both sides' loopback candidates.
    const qsizetype local = text.indexOf(QStringLiteral("Local ICE candidates\n"));
    const qsizetype remote = text.indexOf(QStringLiteral("Remote ICE candidates\n"));
    // The sections have a fixed order: offer, answer, local candidates, remote candidates. The
    // address searches below rely on it.
    QVERIFY(local > answer && remote > local);
    QVERIFY(text.indexOf(QStringLiteral(" 127.0.0.1 "), local) < remote);
    QVERIFY(text.indexOf(QStringLiteral(" 127.0.0.1 "), remote) > remote);
    // The server's TURN server, without its credential.
    QVERIFY(text.contains(QStringLiteral("Relay only: 0\nturn:127.0.0.1:3478 (alice)")));
    QVERIFY(!text.contains(kTurnSecret));
    QVERIFY(dialogtest::DialogRig::save(&window, QStringLiteral("call_diagnostics_real_call")));

    // The library's statistics of the connection reach its pane.
    QTextEdit* stats = window.widgets().at(0)->statsPane();
    // The placeholder stays until the library delivers its first report, which takes its own time
    // in a real call.
    QTRY_VERIFY_WITH_TIMEOUT(stats->toPlainText() != QStringLiteral("---"), kWait);
    const QString report = stats->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("bytesSent")), qPrintable(report.left(400)));
    // Each new report replaces the last.
    QTRY_VERIFY_WITH_TIMEOUT(stats->toPlainText() != report, kWait);
    QVERIFY(stats->toPlainText().contains(QStringLiteral("bytesSent")));

    // The requests of sendLog may still be stored in the shared collector.
    collector_.server().clearRequests();
    QTest::mouseClick(window.sendLogButton(), Qt::LeftButton);
    // A click sets the state to 1 at once, as sendLog checks, so 2 or more here belongs to this
    // upload and not to an earlier one.
    QTRY_VERIFY_WITH_TIMEOUT(crv::AppLogSender::instance()->state() >= 2, kWait);
    QCOMPARE(collector_.server().requests().size(), 1);
    // With the id 8200 the field reads CALL-LOG-UUID8200, so the log is filed under the id the
    // relay gave out.
    QCOMPARE(testsupport::multipartField(collector_.server().requests().first().body, "user"),
             QByteArray("CALL-LOG-UUID") + QByteArray::number(kRealCallId));

    // The peer hangs up: the window follows.
    call_.peer.command("drop");
    // The record is awaited first and the window second, so a failure tells whether the hang-up or
    // the display of it went missing.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pane->toPlainText().startsWith(QStringLiteral("CALL STATE: INACTIVE")),
                             kWait);
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallDiagnostics>(argc, argv);
}

#include "tst_calldiagnostics.moc"
