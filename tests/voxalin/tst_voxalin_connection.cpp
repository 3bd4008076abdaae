// Peer connections of the call library: negotiation, candidate hold-back,
// the command queue, statistics and the bad-input paths.
#include <limits>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "system_wrappers/include/field_trial.h"
#include "tests/voxalin/pairfixture.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

// Returns the first ufrag in the description, up to the next white space, or an empty string when
// there is none. Callers that compare two results have to rule out the empty string first.
QString iceUfrag(const std::string& sdp)
{
    const auto match = QRegularExpression("a=ice-ufrag:(\\S+)").match(QString::fromStdString(sdp));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Threads of this process with that name.
int threadsNamed(const QByteArray& name)
{
    int n = 0;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        // The name in comm ends with a line break, hence the trimming before the comparison. A
        // thread that ends between the listing and the open has no file left to open and is not
        // counted.
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++n;
    }
    return n;
}

// Waits until every command queued before on that connection has run.
void sync(IRtcConnection* connection)
{
    // Switching the record mode to Off logs a line ending in -1, which serves as a marker:
    // commands run in call order, so once a new marker shows up, the earlier ones are done.
    // Earlier calls left the same line, so the count must grow beyond its old value. Two side
    // effects matter: the connection's record mode is Off afterwards, and a timeout returns from
    // this helper, not from the test that called it.
    const int before = countLog("set media record mode -1");
    connection->setMediaRecordMode(Off, false);
    QTRY_VERIFY_WITH_TIMEOUT(countLog("set media record mode -1") > before, 5000);
}

}  // namespace

// The cases build on each other and have to run in the declared order. The first connects the
// shared pair and leaves behind the offer, answer and candidates that the following ones replay.
// statisticsReports() leaves the reports switched on, which the blocked-thread case needs for its
// handler and statisticsRestart() expects at its start. Cases that need a connection without this
// history create a ScopedConnection of their own.
class TestVoxalinConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pairConnectsAndHoldsCandidates();
    void secondRemoteAnswerIsRefused();
    void badCandidateAfterNegotiation();
    void candidateOfNoSectionRefused_data();
    void candidateOfNoSectionRefused();
    void restartIceHoldsCandidatesAgain();
    void operationsBeforeCreation();
    void refusedDescriptionReportsError();
    void fieldTrialsFollowLastConnection();
    void statisticsReports();
    void blockedSignallingThreadAndRelease();
    void statisticsRestart();

private:
    Pair pair_;
};

void TestVoxalinConnection::initTestCase()
{
    // The library is initialized before the pair is created, and cleanupTestCase() goes the other
    // way round: connections first, then the library.
    QVERIFY(Initialize(&recordLog, true, false));
    EnableLog(false);
    RtcConnectionOptions options;
    pair_.create(options);
}

void TestVoxalinConnection::cleanupTestCase()
{
    pair_.release();
    Cleanup();
}

// Carries the offer and the answer between A and B by hand instead of letting the pair connect by
// itself, so that the test can stop at each step and check what is still held back. Most calls
// only queue a command, so each step waits for an event or a log line before it looks at the
// result.
void TestVoxalinConnection::pairConnectsAndHoldsCandidates()
{
    IRtcConnection* a = pair_.a;
    IRtcConnection* b = pair_.b;
    a->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.count("offer") == 1, 10000);
    const std::string offer = pair_.eventsA.last("offer");
    for (const char* codec : {"opus/48000/2", "VP8/90000", "VP9/90000", "H264/90000"})
        QVERIFY2(offer.find(codec) != std::string::npos, codec);
    // The offer was rewritten before it was applied.
    QVERIFY(offer.find("http://www.webrtc.org/experiments/rtp-hdrext/") == std::string::npos);
    // The same two searches come out the other way round for the simulcast connection in
    // fieldTrialsFollowLastConnection(), whose offer is left as it was.
    QVERIFY(offer.find("a=extmap:1 urn:ietf:params:rtp-hdrext:encrypt "
                       "urn:ietf:params:rtp-hdrext:ssrc-audio-level") != std::string::npos);

    // A gathers but holds its candidates until the answer is applied.
    QTRY_VERIFY_WITH_TIMEOUT(countLog("RtcConnectionImpl::OnIceCandidateReady() candidate: [") > 0,
                             10000);
    // Without this a count of 0 could merely mean that a candidate was still on its way through
    // the queue.
    sync(a);
    QCOMPARE(pair_.eventsA.count("candidate"), 0);

    // A remote candidate queued before the offer is applied after it: an
    // unparsable one is reported only once the answer completes B's negotiation.
    b->setIceCandidate("not a candidate", 0);
    sync(b);
    // An absolute count works here because this is the first case. Later cases log the same text
    // and compare with a count taken before.
    QCOMPARE(countLog("setIceCandidate() unable to parse candidate message"), 0);

    // The offer has to be queued before the answer is asked for, since commands run in call order
    // and an answer needs a remote offer.
    b->setRemoteDescription(offer, true);
    b->createAnswer();
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsB.count("answer") == 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(countLog("setIceCandidate() unable to parse candidate message"), 1,
                              5000);

    // B's candidates wait until the answer: none before it in B's event order.
    {
        // B may have no candidate event yet, and then the loop passes without checking one. That
        // is enough: the answer is already recorded, so a later candidate can only come after it.
        const auto events = pair_.eventsB.events();
        bool seenAnswer = false;
        for (const Event& e : events) {
            if (e.kind == "answer")
                seenAnswer = true;
            if (e.kind == "candidate")
                QVERIFY2(seenAnswer, "candidate before the answer");
        }
    }

    // B's candidates reach A before the answer (held there), then the answer.
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsB.count("candidate") > 0, 10000);
    // The candidates go to A on purpose while it has no remote description, so that A has to keep
    // them until the answer queued next.
    pair_.pump();
    a->setRemoteDescription(pair_.eventsB.last("answer"), false);

    // A's held candidates arrive at once after the answer, in gathering order.
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.count("candidate") > 0, 5000);
    {
        std::vector<std::string> gathered;
        // The log does not say which connection gathered a candidate, so this list mixes A's with
        // B's. The text between the prefix and the last two characters of the line is the
        // candidate itself.
        for (const LogLine& line : logSnapshot()) {
            const std::string prefix = "RtcConnectionImpl::OnIceCandidateReady() candidate: [ ";
            if (line.text.rfind(prefix, 0) == 0)
                gathered.push_back(
                    line.text.substr(prefix.size(), line.text.size() - prefix.size() - 2));
        }
        // Taken after the log snapshot, so it may hold a candidate that was gathered in between
        // and is missing from the list above.
        std::vector<std::string> delivered;
        for (const Event& e : pair_.eventsA.events())
            if (e.kind == "candidate")
                delivered.push_back(e.text);
        std::vector<std::string> ofA;
        // Keeps the gathered candidates that A passed on, in gathering order. With a1, b1, a2
        // gathered and a1, a2, a3 delivered this leaves a1, a2. Only that many delivered entries
        // are compared below, so the late a3 does not fail the test.
        for (const std::string& c : gathered)
            if (std::find(delivered.begin(), delivered.end(), c) != delivered.end())
                ofA.push_back(c);
        QVERIFY(!delivered.empty());
        QCOMPARE(std::vector<std::string>(delivered.begin(),
                                          delivered.begin() + static_cast<long>(ofA.size())),
                 ofA);
    }

    // pump() is part of the condition, so candidates keep moving between the two sides on every
    // retry while the test waits for both to connect.
    QTRY_VERIFY_WITH_TIMEOUT(pair_.pump() && pair_.eventsA.count("connected") == 1 &&
                                 pair_.eventsB.count("connected") == 1,
                             10000);
    QCOMPARE(pair_.eventsA.count("error"), 0);
    QCOMPARE(pair_.eventsB.count("error"), 0);
    QVERIFY(!a->getRenderer(static_cast<VideoRendererType>(4)));
    QVERIFY(!a->getRenderer(RemoteVideo));
}

void TestVoxalinConnection::secondRemoteAnswerIsRefused()
{
    // A applied this same answer in the first case, so its negotiation is complete and a repeat
    // has nothing left to answer.
    const int before = countLog("SetRemoteDescription: sdp already proccesed", 2);
    pair_.a->setRemoteDescription(pair_.eventsB.last("answer"), false);
    QTRY_COMPARE_WITH_TIMEOUT(countLog("SetRemoteDescription: sdp already proccesed", 2),
                              before + 1, 5000);
}

void TestVoxalinConnection::badCandidateAfterNegotiation()
{
    // The first case already logged this failure for the candidate B had queued, so the increase
    // is what counts.
    const int before =
        countLog("PeerConnectionManager::setIceCandidate() unable to parse candidate message", 2);
    // The negotiation is over, so nothing holds the candidate back and the parse failure shows
    // without a further description.
    pair_.a->setIceCandidate("candidate:garbage", 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        countLog("PeerConnectionManager::setIceCandidate() unable to parse candidate message", 2),
        before + 1, 5000);
}

void TestVoxalinConnection::candidateOfNoSectionRefused_data()
{
    QTest::addColumn<int>("mlineIndex");
    QTest::newRow("past the last section") << 99;
    QTest::newRow("negative") << -1;
    // The lowest int has no positive counterpart, so it also covers index handling that would cope
    // with -1 but overflow when it changes the sign.
    QTest::newRow("lowest") << std::numeric_limits<int>::min();
}

// A well-formed candidate that names no media section of the session.
void TestVoxalinConnection::candidateOfNoSectionRefused()
{
    QFETCH(int, mlineIndex);
    // A candidate that B really sent is known to parse. The refusal must then come from the
    // section index and not from the text.
    const std::string candidate = pair_.eventsB.last("candidate");
    QVERIFY(!candidate.empty());
    const char* refused = "PeerConnectionManager::setIceCandidate() failed to add candidate";
    const int before = countLog(refused, 2);
    pair_.a->setIceCandidate(candidate, mlineIndex);
    QTRY_COMPARE_WITH_TIMEOUT(countLog(refused, 2), before + 1, 5000);
    // A refused candidate is a matter for the log; the host gets no error event for it.
    QCOMPARE(pair_.eventsA.count("error"), 0);
}

// Compares the ICE credentials of the two offers to show that a restart took place, then checks
// that the hold-back starts over. The second offer is not answered here or later, so A keeps an
// open negotiation through the remaining cases.
void TestVoxalinConnection::restartIceHoldsCandidatesAgain()
{
    const std::string firstOffer = pair_.eventsA.last("offer");
    const int candidatesBefore = pair_.eventsA.count("candidate");
    const int gatheredBefore = countLog("RtcConnectionImpl::OnIceCandidateReady() candidate: [");
    pair_.a->restartIce();
    pair_.a->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.count("offer") == 2, 10000);
    const std::string secondOffer = pair_.eventsA.last("offer");
    // Both must be present before they are compared: if one were missing, its empty string would
    // differ from the other and the last check would pass for the wrong reason.
    QVERIFY(!iceUfrag(firstOffer).isEmpty());
    QVERIFY(!iceUfrag(secondOffer).isEmpty());
    QVERIFY(iceUfrag(firstOffer) != iceUfrag(secondOffer));
    // New candidates are gathered but wait for the new answer.
    QTRY_VERIFY_WITH_TIMEOUT(
        countLog("RtcConnectionImpl::OnIceCandidateReady() candidate: [") > gatheredBefore, 10000);
    sync(pair_.a);
    QCOMPARE(pair_.eventsA.count("candidate"), candidatesBefore);
    // ICE is healthy: a renegotiation request is not passed on.
    QCOMPARE(pair_.eventsA.count("renegotiation"), 0);
}

// First runs the operations on a connection that has no peer connection yet, where each has to log
// its own failure, then creates the peer connection twice and feeds it a text that is no
// description. None of this may reach the host as an error event.
void TestVoxalinConnection::operationsBeforeCreation()
{
    ScopedConnection c;
    RecordingEvents& events = *c.events;
    QVERIFY(c.connection);
    // Taken before the "v=0" description below. The final count allows one parse failure, so that
    // description must be turned away for the missing peer connection before it is parsed.
    const int parseBefore = countLog(
        "PeerConnectionManager::setRemoteDescription() unable to parse "
        "session description message",
        2);
    const int existsBefore =
        countLog("PeerConnectionManager::createPeerConnection() peerconnection already exists", 2);
    c->createOffer();
    c->createAnswer();
    c->setRemoteDescription("v=0", true);
    c->restartIce();
    c->setTurnConfiguration(std::make_shared<TurnConfiguration>());
    sync(c.connection);
    for (const char* text :
         {"PeerConnectionManager::createOffer() peerconnection is null",
          "PeerConnectionManager::createAnswer() peerconnection is null",
          "PeerConnectionManager::setRemoteDescription() peerconnection is null",
          "PeerConnectionManager::restartIce() peerconnection is null",
          "PeerConnectionManager::setTurnConfiguration() peerconnection not exist"})
        QVERIFY2(countLog(text, 2) >= 1, text);

    c->createPeerConnection(0);
    // The second creation is refused and logged, and the first peer connection stays in use for
    // the call that follows.
    c->createPeerConnection(0);
    c->setRemoteDescription("this is not a session description", true);
    sync(c.connection);
    QCOMPARE(
        countLog("PeerConnectionManager::createPeerConnection() peerconnection already exists", 2),
        existsBefore + 1);
    QCOMPARE(countLog("PeerConnectionManager::setRemoteDescription() unable to parse session "
                      "description message",
                      2),
             parseBefore + 1);
    QCOMPARE(events.count("error"), 0);
    c.release();
    // The released connection can no longer be used to wait, so the wait goes through A. This
    // relies on both sharing one command order, in which the release comes first.
    sync(pair_.a);
    QCOMPARE(events.lateEvents.load(), 0);
}

// A text that cannot be parsed is only logged, as the case before shows. This one parses but is
// refused when it is applied, and that does reach the host as an error event.
void TestVoxalinConnection::refusedDescriptionReportsError()
{
    ScopedConnection c;
    RecordingEvents& events = *c.events;
    c->createPeerConnection(0);
    c->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(events.count("offer") == 1, 10000);
    const int before = countLog("DummySetSessionDescriptionObserver() failed to set SDP", 2);
    // Its own offer, applied as the remote answer, is refused by WebRTC.
    c->setRemoteDescription(events.last("offer"), false);
    QTRY_VERIFY_WITH_TIMEOUT(events.count("error") == 1, 10000);
    QVERIFY(events.last("error").rfind("failed to set SDP: ", 0) == 0);
    // The message has to be longer than its prefix, so that a reason follows it.
    QVERIFY(events.last("error").size() > std::string("failed to set SDP: ").size());
    QCOMPARE(countLog("DummySetSessionDescriptionObserver() failed to set SDP", 2), before + 1);
    c.release();
    sync(pair_.a);
    QCOMPARE(events.lateEvents.load(), 0);
}

// The field trial string belongs to the whole process, not to a connection. The first connection
// is still alive when the second one is created, so this shows that the newer string replaces the
// older one instead of being added to it.
void TestVoxalinConnection::fieldTrialsFollowLastConnection()
{
    RtcConnectionOptions layered;
    layered.videoLayering = 3;
    ScopedConnection c3(layered);
    c3->createPeerConnection(0);
    // The trials are set while the queued creation runs, so reading the string before this wait
    // could still show the old one.
    sync(c3.connection);
    QVERIFY(std::string(webrtc::field_trial::GetFieldTrialString())
                .find("WebRTC-SupportVP9SVC/EnabledByFlag_2SL3TL/") != std::string::npos);
    RtcConnectionOptions simulcast;
    simulcast.videoLayering = 1;
    ScopedConnection c1(simulcast);
    c1->createPeerConnection(0);
    sync(c1.connection);
    const std::string trials = webrtc::field_trial::GetFieldTrialString();
    QVERIFY(trials.find("WebRTC-SupportVP9SVC") == std::string::npos);
    QVERIFY(trials.find("WebRTC-LegacySimulcastLayerLimit/Disabled/") != std::string::npos);

    // A simulcast connection applies its offer unrewritten.
    c1->createOffer();
    QTRY_VERIFY_WITH_TIMEOUT(c1.events->count("offer") == 1, 10000);
    const std::string offer = c1.events->last("offer");
    QVERIFY(offer.find("http://www.webrtc.org/experiments/rtp-hdrext/") != std::string::npos);
    QVERIFY(offer.find("urn:ietf:params:rtp-hdrext:encrypt") == std::string::npos);
}

void TestVoxalinConnection::statisticsReports()
{
    pair_.manager->setStatsEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.stats().size() >= 2, 5000);
    pair_.manager->setStatsEnabled(true);  // changes nothing
    QCOMPARE(threadsNamed("rtc_stat"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.stats().size() >= 4, 6000);
    const auto times = pair_.eventsA.stats();
    // Reports come about a second apart, and the limits leave room for a busy machine. Two timers
    // side by side would put some neighbouring reports 500 ms or less apart, which the lower limit
    // of 600 catches.
    for (size_t i = 1; i < times.size(); ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
        QVERIFY2(gap.count() > 600 && gap.count() < 2500, QByteArray::number(qint64(gap.count())));
    }
    // B may still be waiting for its report of the latest round when A has its fourth, so one
    // fewer is accepted.
    QVERIFY(pair_.eventsB.stats().size() >= 3);

    const std::string json = pair_.eventsA.last("stats");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(doc.isObject());
    const QJsonObject reports = doc.object();
    QVERIFY(!reports.isEmpty());
    bool sawCandidatePair = false;
    // The keys are report ids, and their prefix tells the kind of report. Three kinds must have
    // been filtered out, while a candidate pair has to be there because the first case connected
    // the two sides.
    for (auto it = reports.begin(); it != reports.end(); ++it) {
        QVERIFY(it.value().isObject());
        QVERIFY2(!it.key().startsWith("googLibjingleSession") &&
                     !it.key().startsWith("googTrack") && !it.key().startsWith("googCertificate"),
                 qPrintable(it.key()));
        if (it.key().startsWith("Conn-"))
            sawCandidatePair = true;
    }
    QVERIFY(sawCandidatePair);
    // The layout is checked as well as the content: an indent of two spaces, and a line break
    // after the last brace.
    QVERIFY(json.rfind("{\n  \"", 0) == 0);
    QVERIFY(json.ends_with("\n  }\n}\n"));
}

void TestVoxalinConnection::blockedSignallingThreadAndRelease()
{
    // The next report of A sleeps on "rtc_sig" while the test queues commands.
    std::atomic<bool> inHandler{false};
    // Limits the sleep to the first report after the handler is set; later ones return at once, or
    // the thread would stall again every second.
    std::atomic<bool> once{false};
    pair_.eventsA.setStatsHandler([&] {
        if (once.exchange(true))
            return;
        inHandler = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        inHandler = false;
    });
    QTRY_VERIFY_WITH_TIMEOUT(inHandler.load(), 3000);
    QElapsedTimer timer;
    timer.start();
    // None of these calls may wait for the sleeping thread. If even one did, it would come back
    // after the handler had cleared inHandler.
    for (int i = 0; i < 1000; ++i)
        pair_.b->muteLocalMic(i % 2 == 0);
    // Read before the elapsed time, so the verdict rests on the handler still sleeping and not on
    // a time limit. The time is only printed on failure.
    const bool returnedWhileBlocked = inHandler.load();
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(returnedWhileBlocked, QByteArray::number(elapsed));

    // Commands of a released connection are dropped; only its delete runs.
    ScopedConnection r;
    RecordingEvents& released = *r.events;
    r->createPeerConnection(0);
    r->setMediaRecordMode(VideoRemote, true);
    r->setMediaRecordMode(VideoRemote, true);
    // Commands run in call order.
    pair_.b->setMediaRecordMode(AudioOnly, false);
    pair_.b->setMediaRecordMode(VideoLocal, false);
    pair_.b->setMediaRecordMode(VideoLocalRemote, false);
    // The thread must still be asleep here. Otherwise some of the commands above could have run
    // before the release, and the list of modes would prove nothing.
    QVERIFY(inHandler.load());
    const size_t from = logSize();
    r.release();
    sync(pair_.b);
    // The handler refers to local variables of this function, so it must not stay installed after
    // they are gone.
    pair_.eventsA.setStatsHandler(nullptr);

    std::vector<std::string> modes;
    const auto lines = logSnapshot();
    // Takes the last word of each mode line, so "... set media record mode 3" gives "3".
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].text.rfind("RtcConnection::handleCommand() set media record mode ", 0) == 0)
            modes.push_back(lines[i].text.substr(lines[i].text.rfind(' ') + 1));
    // 0, 1 and 3 are B's three modes in call order, and -1 comes from sync(). The two mode
    // commands of the released connection are missing because they were dropped.
    QCOMPARE(modes, (std::vector<std::string>{"0", "1", "3", "-1"}));
    QCOMPARE(countLogSince(from, "failed to create peerconnection"), 0);
    QCOMPARE(released.lateEvents.load(), 0);
    QCOMPARE(released.size(), size_t(0));
}

void TestVoxalinConnection::statisticsRestart()
{
    QCOMPARE(threadsNamed("rtc_stat"), 1);
    pair_.manager->setStatsEnabled(false);
    // The statistics queue is gone once the call returns: nothing ticks again.
    QCOMPARE(threadsNamed("rtc_stat"), 0);
    // Reports already asked for land after two rounds of the command loop.
    sync(pair_.a);
    sync(pair_.a);
    // Counted only after the outstanding reports have landed; one arriving later would be taken
    // for the first report after the restart.
    const size_t countAtStop = pair_.eventsA.stats().size();

    // Taken before the restart, so the age of the newest report includes the start of the queue. A
    // first tick delayed by a full second would miss the 900 ms limit.
    const auto restartedAt = std::chrono::steady_clock::now();
    pair_.manager->setStatsEnabled(true);
    QCOMPARE(threadsNamed("rtc_stat"), 1);
    // The first tick runs at once, not a second later.
    QTRY_VERIFY_WITH_TIMEOUT(pair_.eventsA.stats().size() > countAtStop, 900);
    QVERIFY(pair_.eventsA.stats().back() - restartedAt < std::chrono::milliseconds(900));
    pair_.manager->setStatsEnabled(false);
    QCOMPARE(threadsNamed("rtc_stat"), 0);
}

QTEST_GUILESS_MAIN(TestVoxalinConnection)
#include "tst_voxalin_connection.moc"
