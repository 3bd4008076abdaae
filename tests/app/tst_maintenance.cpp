/*
 * Runs the crash dump sender, the log sender and the updater calls of the application against an
 * HTTPS server inside the same process. A test writes its input, calls the sender, and lets the
 * event loop turn in qWaitFor until the state settles; it then checks the recorded posts, log
 * lines, message boxes and files on disk. The server, the facade and the log list are shared by
 * all tests, so init() puts them back to a known state before each one. Qt Test runs the slots in
 * declared order, and the one that deletes the application's services comes last.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/appupdater.h"
#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "app/crashhandler.h"
#include "app/dumpssender.h"
#include "app/logsender.h"
#include "app/rvapp.h"
#include "config/deployment.h"
#include "tests/support/testtls.h"

using crv::crashdumps::DumpsSender;

namespace {

using testsupport::TlsMaterial;

struct FormPart {
    QByteArray disposition;
    QByteArray contentType;  // empty when the part has none
    QByteArray body;
};

// One complete HTTP request as the server saw it; parts stays empty when the content type names no
// boundary.
struct Upload {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QList<FormPart> parts;
};

// Splits a multipart/form-data body at its boundary.
QList<FormPart> parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<FormPart> parts;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    // The 9 is the length of "boundary=". The value may be quoted, and the quotes are not part of
    // the delimiter used in the body, so they are cut off.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    // For "--B CRLF headers CRLF CRLF data CRLF --B--", the first turn takes what lies between the
    // two delimiters, and the second sees "--" right after the delimiter and stops. A part without
    // a following delimiter is dropped.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2;  // CRLF after the delimiter
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        FormPart part;
        // Splitting at '\n' leaves a '\r' at the end of the lines, which trimmed() removes. Header
        // names are compared in lower case because HTTP-style headers ignore case.
        for (const QByteArray& line : chunk.left(split).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition")
                part.disposition = value;
            if (name == "content-type")
                part.contentType = value;
        }
        // The 4 skips the blank line (CRLF CRLF). The body is taken as raw bytes up to the CRLF
        // before the next delimiter, so zero bytes and line breaks inside it survive.
        part.body = chunk.mid(split + 4);
        parts.append(part);
        // Steps over the CRLF only, so that pos stands on the "--" of the next delimiter, as the
        // top of the loop expects.
        pos = next + 2;
    }
    return parts;
}

// HTTPS collector on 127.0.0.1 that records every post and answers with the
// next queued status (200 when none is queued).
class ReportServer : public QObject {
    Q_OBJECT

public:
    bool start(const TlsMaterial& tls)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls.certificate);
        config.setPrivateKey(tls.key);
        // Clients are not asked for a certificate. This setting concerns the server's side only;
        // the client still checks the server's certificate against the CA added in initTestCase().
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(config);
        connect(&server_, &QSslServer::pendingConnectionAvailable, this, &ReportServer::accept);
        // Port 0 lets the system pick a free port, so url() gives a usable address only after
        // start() has succeeded.
        return server_.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }

    QList<Upload> uploads;
    // Taken from the front, one per answered post, in the order in which posts are complete: {500}
    // fails the first post and lets the next ones get 200.
    QList<int> statuses;
    bool silent = false;    // records posts and never answers them
    qint64 answerSize = 2;  // bytes of the answer's body

private:
    void accept()
    {
        while (server_.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            if (!socket)
                continue;
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QSslSocket::readyRead, this, [this, socket]() { read(socket); });
            // Data may have arrived before readyRead was connected, and no further signal would
            // announce it, so the socket is read once by hand. With nothing there, read() finds no
            // header end and returns.
            read(socket);
        }
    }

    // Collects the bytes of one connection until a whole request is there, then records it and
    // answers. It can run many times per request, since TCP delivers the data in pieces of any
    // size.
    void read(QSslSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Upload upload;
        qsizetype length = 0;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        upload.method = request.value(0);
        upload.path = request.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            if (name == "content-type")
                upload.contentType = value;
        }
        // The 4 is the blank line after the headers. With the headers ending at byte 200 and a
        // Content-Length of 500, nothing is recorded until 704 bytes are in.
        if (buffer.size() < end + 4 + length)
            return;
        upload.parts = parseMultipart(upload.contentType, buffer.mid(end + 4, length));
        // buffer refers to this entry and dangles from here on, so the parts have to be parsed
        // before the removal.
        buffers_.remove(socket);
        uploads.append(upload);
        // The post is already recorded and the connection stays open, so the client has to end the
        // wait by its own timeout.
        if (silent)
            return;

        const int status = statuses.isEmpty() ? 200 : statuses.takeFirst();
        // The announced length must match the bytes that follow, or the client would see a broken
        // answer; the short branch below therefore belongs to size 2 alone.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      (status == 200 ? " OK" : " Error") + "\r\nContent-Length: " +
                      QByteArray::number(answerSize) + "\r\nConnection: close\r\n\r\n");
        if (answerSize == 2) {
            socket->write("ok");
            // disconnectFromHost() first lets the pending bytes go out and then closes, so "ok" is
            // not cut off.
            socket->disconnectFromHost();
            return;
        }
        // A large answer goes out in pieces as the client takes them.
        auto left = std::make_shared<qint64>(answerSize);
        auto more = [socket, left]() {
            const QByteArray chunk(1 << 20, 'x');
            // Adds pieces of 1 MiB while less than 4 MiB is waiting, counting both plain and
            // encrypted bytes. The server thus holds about 5 MiB at most, even for a 64 MiB
            // answer.
            while (*left > 0 &&
                   socket->encryptedBytesToWrite() + socket->bytesToWrite() < 4 << 20) {
                const qint64 n = qMin<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), n);
                *left -= n;
            }
            // Closes only when nothing is left to queue and both buffers have drained; until then
            // the next encryptedBytesWritten signal calls this again.
            if (*left == 0 && socket->bytesToWrite() == 0 && socket->encryptedBytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
        // The signal fires only after something has been written, so the first pieces have to be
        // started by hand.
        more();
    }

    QSslServer server_;
    // Unfinished requests by connection; the entry goes as soon as its request is complete.
    QHash<QSslSocket*, QByteArray> buffers_;
};

// Keeps message boxes as "kind:text:name" instead of showing them, so no test waits for a user. An
// empty name leaves a trailing colon, which the expected strings contain.
class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showInfo(const QString& text, const QString& name) override
    {
        boxes.append("info:" + text + ":" + name);
    }
    void showError(const QString& text, const QString& name) override
    {
        boxes.append("error:" + text + ":" + name);
    }
    QStringList boxes;
};

// Returns true only if the file opened and took every byte. The file is closed when the function
// returns, so the code under test reads the full content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

}  // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dumpsIndexAndParts();
    void dumpsFirstFailsSecondSent();
    void dumpsWithoutIndex();
    void dumpsSendWhileSending();
    void dumpsFolderMissing_data();
    void dumpsFolderMissing();
    void dumpsUnreadableDump();
    void dumpsStrayReply();
    void dumpsStalledServer();

    void logUploadAndResultBoxes();
    void logStateSequences();
    void logSendWhileRunning();
    void logStrayReply();
    void logWithoutServerAddress();
    void logStalledServer();
    void logLargeAnswerNotKept();
    void uploadsNeedHttps();

    void applicationForwardsToUpdater();
    void cleanupDeletesServices();

private:
    bool logged(const char* category, const QString& type, const QString& text) const;
    QString dumps() const { return dumpsDir_->path(); }

    QTemporaryDir tlsDir_;
    TlsMaterial tls_;
    ReportServer server_;
    RecordingFacade facade_;
    // Replaced in init(), which deletes the previous test's folder with whatever dumps were left
    // in it.
    std::unique_ptr<QTemporaryDir> dumpsDir_;
    QStringList log_;
};

void TestMaintenance::initTestCase()
{
    QVERIFY(tlsDir_.isValid());
    QVERIFY2(tls_.create(tlsDir_.path()), "openssl could not make the test certificates");
    // The CA goes into the default configuration before any request is made, so that the senders'
    // ordinary certificate check accepts the test server.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(tls_.ca);
    QSslConfiguration::setDefaultConfiguration(config);
    // A proxy set on the machine would otherwise receive the requests meant for the loopback
    // address.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(server_.start(tls_));
    crv::UiFacade::registerImplementation(&facade_);

    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    connect(crv::AppLog::instance(), &crv::AppLog::newMessage, this,
            [this](const QString& line) { log_.append(line); });
}

void TestMaintenance::cleanupTestCase()
{
    // The facade is a member of this object, so it is unregistered before it is destroyed.
    crv::UiFacade::registerImplementation(nullptr);
    crv::AppLog::deleteInstance();
}

void TestMaintenance::init()
{
    dumpsDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dumpsDir_->isValid());
    // Set before each test because some tests clear the address or point it elsewhere.
    crv::config::deployment().reportServerUrl = server_.url();
    server_.uploads.clear();
    server_.statuses.clear();
    server_.silent = false;
    server_.answerSize = 2;
    // Longer than the 20 second waits of the tests, so a stall timeout cannot pass for another
    // failure; the two stall tests lower it to 300 ms.
    crv::reportStallTimeoutMs() = 60000;
    facade_.boxes.clear();
    log_.clear();
}

// Compares only the end of a line, so what the log puts before the type does not matter. The tail
// for a sent dump reads "INFO - crashdumps::sender - dump: d1" plus a line break.
bool TestMaintenance::logged(const char* category, const QString& type, const QString& text) const
{
    const QString tail = type + " - " + QLatin1String(category) + " - " + text + "\n";
    for (const QString& line : log_)
        if (line.endsWith(tail))
            return true;
    return false;
}

void TestMaintenance::dumpsIndexAndParts()
{
    // Lies next to the dumps folder, not in it. The index names it as "../outside", and the test
    // checks that such a path is neither sent nor deleted.
    const QString outside = QFileInfo(dumps()).absolutePath() + "/outside.dmp";
    QVERIFY(writeFile(outside, "not a dump of ours"));
    QVERIFY(QDir().mkpath(dumps() + "/sub"));
    for (const char* name : {"d1", "five", "empty", "sub/x"})
        QVERIFY(writeFile(dumps() + "/" + name + ".dmp", QByteArray("MDMP-") + name));
    // An entry needs four fields: name, time, version and system. Of the seven lines only "d1" and
    // "empty" qualify; the others have three or five fields, name a file that is not there, or
    // carry a path in the name. The last line has no line break on purpose of the layout, so the
    // end of file must end a line too.
    QVERIFY(writeFile(dumps() + "/dumps.log",
                      "d1;2024-03-01 10:00:00;1.32.1 (Build 4833);Linux 6.1\n"
                      "three;fields;only\n"
                      "five;a;b;c;d\n"
                      "missing;t;v;o\n"
                      "empty;;;\n"
                      "../outside;t;v;o\n"
                      "sub/x;t;v;o"));

    // instance() takes no path, so the folder is handed over here first; the tests with a local
    // sender pass it to the constructor instead.
    QVERIFY(crv::initCrashHandler(dumps(), QString()) == false);
    DumpsSender* sender = DumpsSender::instance();
    QCOMPARE(sender->parent(), QCoreApplication::instance());
    QSignalSpy states(sender, &DumpsSender::stateChanged);
    sender->send();
    QVERIFY(QTest::qWaitFor([&]() { return sender->state() == DumpsSender::Finished; }, 20000));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).value<DumpsSender::States>(), DumpsSender::Sending);
    QCOMPARE(states.at(1).at(0).value<DumpsSender::States>(), DumpsSender::Finished);

    QCOMPARE(server_.uploads.size(), 2);
    const Upload& first = server_.uploads.at(0);
    QCOMPARE(first.method, QByteArray("POST"));
    QCOMPARE(first.path, QByteArray("/add_dmp"));
    QVERIFY(first.contentType.startsWith("multipart/form-data; boundary="));
    QCOMPARE(first.parts.size(), 5);
    const QList<QByteArray> dispositions{R"(form-data; name="prod")", R"(form-data; name="ver")",
                                         R"(form-data; name="minidump"; filename="minidump")",
                                         R"(form-data; name="timestamp")",
                                         R"(form-data; name="os")"};
    // The form's order differs from that of the index: the version is the third field there but
    // goes out second, and the time is the second field but goes out fourth.
    const QList<QByteArray> bodies{"Brivola", "1.32.1 (Build 4833)", "MDMP-d1",
                                   "2024-03-01 10:00:00", "Linux 6.1"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(first.parts.at(i).disposition, dispositions.at(i));
        QCOMPARE(first.parts.at(i).contentType,
                 QByteArray(i == 2 ? "application/octet-stream" : ""));
        QCOMPARE(first.parts.at(i).body, bodies.at(i));
    }
    const Upload& second = server_.uploads.at(1);
    QCOMPARE(second.parts.size(), 5);
    QCOMPARE(second.parts.at(2).body, QByteArray("MDMP-empty"));
    // Version, time and system were empty in the index. Their parts are still sent, with empty
    // bodies, so the count stays at five.
    for (int i : {1, 3, 4})
        QVERIFY(second.parts.at(i).body.isEmpty());

    QVERIFY(logged("crashdumps::sender", "INFO", "dump: d1"));
    QVERIFY(logged("crashdumps::sender", "INFO", "dump: empty"));
    QVERIFY(logged("crashdumps::sender", "INFO", "uploading dumps to server..."));
    QVERIFY(logged("crashdumps::sender", "INFO", "dump was sent successfully: empty"));
    // A dump is deleted once the server has taken it. The index goes too, since no upload failed;
    // the rejected lines do not keep it, and their files stay where they are.
    QVERIFY(!QFileInfo::exists(dumps() + "/d1.dmp"));
    QVERIFY(!QFileInfo::exists(dumps() + "/empty.dmp"));
    QVERIFY(!QFileInfo::exists(dumps() + "/dumps.log"));
    QVERIFY(QFileInfo::exists(dumps() + "/five.dmp"));
    QVERIFY(QFileInfo::exists(dumps() + "/sub/x.dmp"));
    QVERIFY(QFileInfo::exists(outside));
    QFile::remove(outside);
    DumpsSender::deleteInstance();
    QVERIFY(!DumpsSender::exists());
}

void TestMaintenance::dumpsFirstFailsSecondSent()
{
    QVERIFY(writeFile(dumps() + "/a.dmp", "A"));
    QVERIFY(writeFile(dumps() + "/b.dmp", "B"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\nb;t;v;o\n"));
    // Only the post for "a" fails; by the time "b" arrives the queue is empty and the server
    // answers 200.
    server_.statuses = {500};

    DumpsSender sender(dumps());
    sender.send();
    // A refused upload does not stop the pass: the state still ends at Finished, and the kept
    // files show what has to be sent again.
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == DumpsSender::Finished; }, 20000));
    QCOMPARE(server_.uploads.size(), 2);
    QVERIFY(logged(
        "crashdumps::sender", "ERROR",
        QStringLiteral("networkReply error: %1").arg(int(QNetworkReply::InternalServerError))));
    QVERIFY(logged("crashdumps::sender", "ERROR", "dump send failed: a"));
    QVERIFY(QFileInfo::exists(dumps() + "/a.dmp"));
    QVERIFY(!QFileInfo::exists(dumps() + "/b.dmp"));
    QVERIFY(QFileInfo::exists(dumps() + "/dumps.log"));

    // The next pass skips the line whose dump is gone and sends the other.
    server_.uploads.clear();
    sender.send();
    // The state was already Finished after the first pass, so the removal of the index marks the
    // end of the second one.
    QVERIFY(QTest::qWaitFor([&]() { return !QFileInfo::exists(dumps() + "/dumps.log"); }, 20000));
    QCOMPARE(server_.uploads.size(), 1);
    QCOMPARE(server_.uploads.first().parts.at(2).body, QByteArray("A"));
    QCOMPARE(sender.state(), DumpsSender::Finished);
}

// The first pass sends "a" and removes the index. A dump that no index mentions is then left
// alone: send() reports Idle at once and uploads nothing.
void TestMaintenance::dumpsWithoutIndex()
{
    QVERIFY(writeFile(dumps() + "/a.dmp", "A"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\n"));
    DumpsSender sender(dumps());
    sender.send();
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == DumpsSender::Finished; }, 20000));

    QVERIFY(writeFile(dumps() + "/b.dmp", "B"));
    QSignalSpy states(&sender, &DumpsSender::stateChanged);
    sender.send();
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().first().value<DumpsSender::States>(), DumpsSender::Idle);
    // Gives an unwanted upload time to reach the server; the one post counted below is from the
    // first pass.
    QTest::qWait(50);
    QCOMPARE(server_.uploads.size(), 1);
    QVERIFY(QFileInfo::exists(dumps() + "/b.dmp"));
}

void TestMaintenance::dumpsSendWhileSending()
{
    QVERIFY(writeFile(dumps() + "/a.dmp", "A"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\n"));
    DumpsSender sender(dumps());
    sender.send();
    // The reply needs the event loop, which has not run yet, so the second send() surely meets an
    // active one.
    QCOMPARE(sender.state(), DumpsSender::Sending);
    sender.send();
    QVERIFY(logged("crashdumps::sender", "WARN", "sending already active"));
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == DumpsSender::Finished; }, 20000));
    QTest::qWait(50);
    QCOMPARE(server_.uploads.size(), 1);
}

void TestMaintenance::dumpsFolderMissing_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty path") << true;
    QTest::newRow("no such folder") << false;
}

// Both a missing path and a path to nothing are refused before the state changes, which is why no
// signal is expected.
void TestMaintenance::dumpsFolderMissing()
{
    QFETCH(bool, empty);
    DumpsSender sender(empty ? QString() : dumps() + "/none");
    QSignalSpy states(&sender, &DumpsSender::stateChanged);
    sender.send();
    QVERIFY(logged("crashdumps::sender", "ERROR", "dumps root path not found"));
    QVERIFY(states.isEmpty());
    QCOMPARE(sender.state(), DumpsSender::Idle);
}

void TestMaintenance::dumpsUnreadableDump()
{
    // A folder with the dump's name exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(dumps() + "/a.dmp"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\n"));
    DumpsSender sender(dumps());
    QSignalSpy states(&sender, &DumpsSender::stateChanged);
    sender.send();
    // Unlike a refusal by the server, a dump that cannot be opened ends the pass as Failed, and it
    // does so before send() returns.
    QCOMPARE(sender.state(), DumpsSender::Failed);
    QCOMPARE(states.size(), 2);
    QVERIFY(logged("crashdumps::sender", "ERROR", "sendNextFile() unable to open file"));
    QTest::qWait(50);
    QVERIFY(server_.uploads.isEmpty());
}

// Calls the reply handler directly with no request under way; it has to log the case and go to
// Failed rather than use a reply that does not exist.
void TestMaintenance::dumpsStrayReply()
{
    DumpsSender sender(dumps());
    sender.onReplyFinished();
    QCOMPARE(sender.state(), DumpsSender::Failed);
    QVERIFY(logged("crashdumps::sender", "ERROR", "got reply, but there is no active requests"));
}

void TestMaintenance::dumpsStalledServer()
{
    QVERIFY(writeFile(dumps() + "/a.dmp", "A"));
    QVERIFY(writeFile(dumps() + "/b.dmp", "B"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\nb;t;v;o\n"));
    crv::reportStallTimeoutMs() = 300;
    server_.silent = true;

    // Every dump waits in vain for its answer; the pass ends and keeps them.
    DumpsSender sender(dumps());
    sender.send();
    // The two dumps time out one after the other, about 0.6 seconds in all, well within the wait.
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == DumpsSender::Finished; }, 20000));
    QCOMPARE(server_.uploads.size(), 2);
    QVERIFY(logged(
        "crashdumps::sender", "ERROR",
        QStringLiteral("networkReply error: %1").arg(int(QNetworkReply::OperationCanceledError))));
    QVERIFY(logged("crashdumps::sender", "ERROR", "dump send failed: b"));
    QVERIFY(QFileInfo::exists(dumps() + "/a.dmp"));
    QVERIFY(QFileInfo::exists(dumps() + "/b.dmp"));
    QVERIFY(QFileInfo::exists(dumps() + "/dumps.log"));
}

void TestMaintenance::logUploadAndResultBoxes()
{
    crv::AppLogSender* sender = crv::AppLogSender::instance();
    QCOMPARE(sender->parent(), QCoreApplication::instance());
    QSignalSpy states(sender, &crv::AppLogSender::stateChanged);
    // The length is given because a plain literal would end at the zero byte: 18 bytes for the two
    // lines, 1 zero, 6 for "binary" and the literal's closing zero make 26.
    const QByteArray data("line one\nline two\n\0binary", 26);
    sender->send(data, "uid-unknown-crash");
    // As the checks here and in logStateSequences() show, 1 means an upload is running, 2 that it
    // succeeded and 3 that it failed.
    QCOMPARE(sender->state(), 1);
    QVERIFY(logged("log::sender", "INFO", "uploading log to server..."));
    QVERIFY(QTest::qWaitFor([&]() { return sender->state() == 2; }, 20000));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), 1);
    QCOMPARE(states.at(1).at(0).toInt(), 2);

    QCOMPARE(server_.uploads.size(), 1);
    const Upload& upload = server_.uploads.first();
    QCOMPARE(upload.path, QByteArray("/add_log"));
    QCOMPARE(upload.parts.size(), 2);
    QCOMPARE(upload.parts.at(0).disposition, QByteArray(R"(form-data; name="user")"));
    QCOMPARE(upload.parts.at(0).contentType, QByteArray());
    QCOMPARE(upload.parts.at(0).body, QByteArray("uid-unknown-crash"));
    QCOMPARE(upload.parts.at(1).disposition,
             QByteArray(R"(form-data; name="log"; filename="log")"));
    QCOMPARE(upload.parts.at(1).contentType, QByteArray("application/octet-stream"));
    QCOMPARE(upload.parts.at(1).body, data);
    QCOMPARE(facade_.boxes, QStringList{"info:Log file was successfully sent to Brivola team.:"});

    server_.statuses = {500};
    sender->send(data, "uid-7");
    QVERIFY(QTest::qWaitFor([&]() { return sender->state() == 3; }, 20000));
    QCOMPARE(facade_.boxes.last(), QStringLiteral("error:Failed to send log file.:"));
    crv::AppLogSender::deleteInstance();
    QVERIFY(!crv::AppLogSender::exists());
}

void TestMaintenance::logStateSequences()
{
    crv::AppLogSender sender;
    QList<int> states;
    connect(&sender, &crv::AppLogSender::stateChanged, this,
            [&states](tint32 state) { states.append(state); });

    sender.send("data", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == 2; }, 20000));
    sender.send(QByteArray(), "uid-1");
    QVERIFY(logged("log::sender", "ERROR", "nothing to send"));
    // The first upload gives 1 and 2. The next call first returns to 0 and then, with no data,
    // goes straight to 3 without passing 1.
    QCOMPARE(states, (QList<int>{1, 2, 0, 3}));

    states.clear();
    server_.statuses = {500};
    sender.send("data", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == 3; }, 20000));
    QVERIFY(
        logged("log::sender", "ERROR",
               QStringLiteral("network error (%1)").arg(int(QNetworkReply::InternalServerError))));
    sender.send("data", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == 2; }, 20000));
    // The sender starts here from 3, so both uploads begin with a 0: 0, 1, 3 for the refused one
    // and 0, 1, 2 for the accepted one.
    QCOMPARE(states, (QList<int>{0, 1, 3, 0, 1, 2}));
}

// The second call is dropped, not queued: after the first upload has ended, the server holds one
// post with the first data.
void TestMaintenance::logSendWhileRunning()
{
    crv::AppLogSender sender;
    sender.send("first", "uid-1");
    sender.send("second", "uid-1");
    QVERIFY(logged("log::sender", "WARN", "log upload already started"));
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == 2; }, 20000));
    QTest::qWait(50);
    QCOMPARE(server_.uploads.size(), 1);
    QCOMPARE(server_.uploads.first().parts.at(1).body, QByteArray("first"));
}

void TestMaintenance::logStrayReply()
{
    crv::AppLogSender sender;
    sender.onReplyFinished();
    QCOMPARE(sender.state(), 3);
    QVERIFY(logged("log::sender", "ERROR", "reply, without active request"));
}

void TestMaintenance::logWithoutServerAddress()
{
    crv::config::deployment().reportServerUrl.clear();
    crv::AppLogSender sender;
    sender.send("data", "uid-1");
    // Without an address the request has no scheme, which Qt reports as an unknown protocol; the
    // sender treats it like any other network error.
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() == 3; }, 20000));
    QVERIFY(
        logged("log::sender", "ERROR",
               QStringLiteral("network error (%1)").arg(int(QNetworkReply::ProtocolUnknownError))));
    QVERIFY(server_.uploads.isEmpty());
}

void TestMaintenance::logStalledServer()
{
    crv::reportStallTimeoutMs() = 300;
    server_.silent = true;
    crv::AppLogSender* sender = crv::AppLogSender::instance();
    sender->send("first", "uid-1");
    QCOMPARE(sender->state(), 1);

    // The user is told, and a later attempt is not refused as still running.
    QVERIFY(QTest::qWaitFor([&]() { return sender->state() == 3; }, 20000));
    QVERIFY(logged(
        "log::sender", "ERROR",
        QStringLiteral("network error (%1)").arg(int(QNetworkReply::OperationCanceledError))));
    QCOMPARE(facade_.boxes, QStringList{"error:Failed to send log file.:"});
    server_.silent = false;
    sender->send("second", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return sender->state() == 2; }, 20000));
    QVERIFY(!logged("log::sender", "WARN", "log upload already started"));
    // The stalled post was recorded as well, so the successful one is the second.
    QCOMPARE(server_.uploads.size(), 2);
    QCOMPARE(server_.uploads.last().parts.at(1).body, QByteArray("second"));
    crv::AppLogSender::deleteInstance();
}

void TestMaintenance::logLargeAnswerNotKept()
{
    // The collector's answer is not used: a huge one is not held in memory.
    constexpr qint64 kAnswer = qint64(64) << 20;
    server_.answerSize = kAnswer;
    // Stays at -1 if the manager never reports a finished reply, which the check for kept >= 0
    // below catches.
    qint64 kept = -1;
    const QMetaObject::Connection watch =
        connect(crv::RVApp::networkAccessManager(), &QNetworkAccessManager::finished, this,
                [&kept](QNetworkReply* reply) { kept = reply->bytesAvailable(); });
    crv::AppLogSender sender;
    sender.send("data", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return sender.state() != 1; }, 60000));
    // The lambda writes to a local variable, so it must not stay connected after this function.
    disconnect(watch);
    QCOMPARE(sender.state(), 2);
    QVERIFY(kept >= 0);
    QVERIFY2(kept < (qint64(1) << 20), qPrintable(QString::number(kept)));
    server_.answerSize = 2;
}

void TestMaintenance::uploadsNeedHttps()
{
    // A plain listener: nothing may even connect to it.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&plain, &QTcpServer::newConnection, this, [&]() {
        ++connections;
        delete plain.nextPendingConnection();
    });
    crv::config::deployment().reportServerUrl =
        QStringLiteral("http://127.0.0.1:%1").arg(plain.serverPort());

    crv::AppLogSender logSender;
    // The plain http address must make the upload fail on the client's side, before any data
    // leaves; the count of connections proves it.
    logSender.send("secret data", "uid-1");
    QVERIFY(QTest::qWaitFor([&]() { return logSender.state() == 3; }, 20000));

    QVERIFY(writeFile(dumps() + "/a.dmp", "A"));
    QVERIFY(writeFile(dumps() + "/dumps.log", "a;t;v;o\n"));
    DumpsSender dumpsSender(dumps());
    dumpsSender.send();
    // As with a server error, the dump pass ends in Finished, and the dump and its index are kept
    // for a later try.
    QVERIFY(QTest::qWaitFor([&]() { return dumpsSender.state() == DumpsSender::Finished; }, 20000));
    QVERIFY(QFileInfo::exists(dumps() + "/a.dmp"));
    QVERIFY(QFileInfo::exists(dumps() + "/dumps.log"));
    // A connection would have been taken before either upload could end.
    QCOMPARE(connections, 0);
}

void TestMaintenance::applicationForwardsToUpdater()
{
    crv::config::deployment().autoUpdateUrl.clear();
    // Needs to run before anything else creates the updater, because checkUpdates() is what should
    // bring it to life.
    QVERIFY(!crv::autoupdate::AppUpdater::exists());
    crv::rvApp()->checkUpdates();
    QVERIFY(crv::autoupdate::AppUpdater::exists());
    QCOMPARE(crv::autoupdate::AppUpdater::instance()->parent(), QCoreApplication::instance());
    QVERIFY(logged("app::updater", "WARN", "autoupdate url not found (seems dev version)"));
    crv::rvApp()->installUpdate();
    QCOMPARE(crv::autoupdate::AppUpdater::instance()->state(), crv::autoupdate::Failed);
}

void TestMaintenance::cleanupDeletesServices()
{
    // Creates all three services first, so that the exists() checks after cleanup() show a real
    // deletion.
    crv::autoupdate::AppUpdater::instance();
    crv::AppLogSender::instance();
    DumpsSender::instance();
    // A QPointer turns null when its object is deleted, so the manager's end can be checked
    // without touching freed memory.
    QPointer<QNetworkAccessManager> manager = crv::RVApp::networkAccessManager();
    crv::rvApp()->cleanup();
    QVERIFY(!crv::autoupdate::AppUpdater::exists());
    QVERIFY(!crv::AppLogSender::exists());
    QVERIFY(!DumpsSender::exists());
    QVERIFY(manager.isNull());
}

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    const QString runtime = sandbox.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // Qt expects the runtime folder to be open to its owner only, so the mode is set explicitly
    // and not left to the umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both variables are set before the application exists, so it finds the temporary folders and
    // leaves the user's own data alone. The sandbox is declared first and therefore outlives the
    // application.
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_DATA_HOME", (sandbox.path() + QStringLiteral("/data")).toUtf8());

    // The application sees only the program name; the test options in argc and argv go to qExec().
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestMaintenance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_maintenance.moc"
