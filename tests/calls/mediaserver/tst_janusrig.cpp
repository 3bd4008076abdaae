/*
 * Checks a running Janus server through its HTTP API: which plugins and transports it loaded,
 * where it listens, which addresses it offers for media, and how it stops. One server, started
 * before the first test, serves all of them. Most requests go through the rig's call(), which
 * takes a path and a JSON body and returns the JSON reply; the listening test opens plain sockets
 * instead. The test that stops the server has to stay last, since the others need it running.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTcpSocket>

#include <cerrno>

#include <signal.h>

#include "tests/support/janusrig.h"

namespace {

// An audio offer of a peer that never connects: enough for the server to
// gather and answer.
const char kOffer[] =
    "v=0\r\n"
    "o=- 1 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=rtcp:9 IN IP4 0.0.0.0\r\n"
    "a=ice-ufrag:tst1\r\n"
    "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
    "a=ice-options:trickle\r\n"
    "a=fingerprint:sha-256 "
    "80:85:85:53:5C:35:53:68:79:14:BF:CE:C4:48:9B:C7:F9:9E:87:67:33:76:B7:A7:29:E5:E7:91:24:D6:E8:"
    "61\r\n"
    "a=setup:actpass\r\n"
    "a=mid:0\r\n"
    "a=sendrecv\r\n"
    "a=rtcp-mux\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=ssrc:1 cname:test\r\n";

// Comparing sets ignores order and still fails on an extra key as well as on a missing one.
QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// The connection addresses of the candidate lines of an SDP text.
QStringList candidateAddresses(const QString& sdp)
{
    QStringList addresses;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(QLatin1String("a=candidate:")))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Split at spaces, "a=candidate:1 1 udp 100 ADDR 5000 typ host" has ADDR at index 4. A
        // line that is too short adds an empty string, so it fails the later comparison instead of
        // vanishing.
        addresses.append(fields.size() > 4 ? fields[4] : QString());
    }
    return addresses;
}

}  // namespace

class TestJanusRig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(janus_.start(), qPrintable(janus_.error())); }
    void cleanupTestCase() { janus_.stop(); }

    void info();
    void apiOnLoopbackOnly();
    void candidateOnMediaLink();
    void stopsByPid();

private:
    testsupport::JanusRig janus_;
};

void TestJanusRig::info()
{
    const QJsonObject info = janus_.call(QStringLiteral("/info"));
    QCOMPARE(info.value("janus").toString(), QStringLiteral("server_info"));
    QCOMPARE(keysOf(info.value("plugins").toObject()),
             QSet<QString>({"janus.plugin.audiobridge", "janus.plugin.videoroom"}));
    QCOMPARE(keysOf(info.value("transports").toObject()), QSet<QString>({"janus.transport.http"}));
}

void TestJanusRig::apiOnLoopbackOnly()
{
    QTcpSocket local;
    local.connectToHost(QHostAddress::LocalHost, janus_.port());
    QVERIFY(local.waitForConnected(3000));
    local.abort();
    QTcpSocket media;
    media.connectToHost(QHostAddress(janus_.mediaAddress()), janus_.port());
    QVERIFY(!media.waitForConnected(3000));
    // A refusal, unlike a timeout, shows that the address was reached and nothing listens on that
    // port there.
    QCOMPARE(media.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestJanusRig::candidateOnMediaLink()
{
    // Each step builds on the reply before it: the session id makes the path "/S", and the plugin
    // handle's id extends it to "/S/H", where the room requests go.
    const QJsonObject created = janus_.call("", {{"janus", "create"}});
    QCOMPARE(created.value("janus").toString(), QStringLiteral("success"));
    const QString session =
        "/" + QString::number(created.value("data").toObject().value("id").toInteger());
    const QJsonObject attached =
        janus_.call(session, {{"janus", "attach"}, {"plugin", "janus.plugin.audiobridge"}});
    QCOMPARE(attached.value("janus").toString(), QStringLiteral("success"));
    const QString handle =
        session + "/" + QString::number(attached.value("data").toObject().value("id").toInteger());
    const QJsonObject room = janus_.call(
        handle,
        {{"janus", "message"},
         {"body", QJsonObject{{"request", "create"}, {"room", 5}, {"sampling_rate", 48000}}}});
    QCOMPARE(room.value("plugindata").toObject().value("data").toObject().value("audiobridge"),
             QJsonValue("created"));
    const QJsonObject joining = janus_.call(
        handle, {{"janus", "message"},
                 {"body", QJsonObject{{"request", "join"}, {"room", 5}, {"muted", false}}},
                 {"jsep", QJsonObject{{"type", "offer"}, {"sdp", QString::fromLatin1(kOffer)}}}});
    // The acknowledgement just says that the request was taken; the answer itself arrives later as
    // an event.
    QCOMPARE(joining.value("janus").toString(), QStringLiteral("ack"));

    // The answer and then the trickled candidates come as events of the
    // session, up to the end of gathering.
    QJsonObject answer;
    QStringList addresses;
    bool completed = false;
    QDeadlineTimer deadline(15000);
    // The answer and the end of gathering may come in either order, so the loop runs until both
    // are there or the deadline has passed.
    while (!(completed && !answer.isEmpty()) && !deadline.hasExpired()) {
        const QJsonObject event = janus_.call(session + "?maxev=1", {}, 10000);
        // Looked at before the trickle filter, because the answer comes in an event of another
        // kind that the filter would skip.
        if (event.contains("jsep"))
            answer = event.value("jsep").toObject();
        if (event.value("janus").toString() != QLatin1String("trickle"))
            continue;
        const QJsonObject candidate = event.value("candidate").toObject();
        if (candidate.value("completed").toBool())
            completed = true;
        else
            addresses += candidateAddresses("a=" + candidate.value("candidate").toString());
    }
    QVERIFY(completed);
    QCOMPARE(answer.value("type").toString(), QStringLiteral("answer"));
    addresses += candidateAddresses(answer.value("sdp").toString());
    // Without this check an empty list would pass, as the loop below would compare nothing.
    QVERIFY(!addresses.isEmpty());
    for (const QString& address : addresses)
        QCOMPARE(address, janus_.mediaAddress());

    const QJsonObject destroyed = janus_.call(session, {{"janus", "destroy"}});
    QCOMPARE(destroyed.value("janus").toString(), QStringLiteral("success"));
}

void TestJanusRig::stopsByPid()
{
    // Read before stopping, because the number is needed afterwards to look for the process.
    const qint64 pid = janus_.pid();
    QVERIFY(pid > 0);
    QVERIFY(janus_.running());
    janus_.stop();
    QVERIFY(!janus_.running());
    // Signal 0 sends nothing and just tests whether the process exists. ESRCH means it is gone and
    // has been reaped, since a zombie would still be found.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(janus_.call(QStringLiteral("/info"), {}, 1000).isEmpty());
}

QTEST_GUILESS_MAIN(TestJanusRig)
#include "tst_janusrig.moc"
