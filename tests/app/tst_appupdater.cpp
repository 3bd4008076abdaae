// The fake random source below replaces OpenSSL's generator through the
// (deprecated) method table, to reach the smallest value of randomInt.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <openssl/rand.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/appupdater.h"
#include "app/core/applog.h"
#include "app/rvapp.h"
#include "tests/support/procfs.h"
#include "tests/support/testtls.h"

using crv::autoupdate::AppUpdater;
using crv::autoupdate::AppVersion;
using crv::autoupdate::States;
using crv::autoupdate::UpdateFile;
using crv::autoupdate::UpdateInfo;

namespace {

// Qt permission flags of a Unix mode (user bits mirror the owner's on Unix).
qint32 qtPermissions(int mode)
{
    // Mode 0755 splits into 7, 5 and 5 and gives 0x7755; 0644 gives 0x6644. Qt keeps owner, user,
    // group and other in one hex digit each, so the owner's digit is written twice.
    const int owner = (mode >> 6) & 7, group = (mode >> 3) & 7, other = mode & 7;
    return (owner << 12) | (owner << 8) | (group << 4) | other;
}

QString md5Hex(const QByteArray& data)
{
    // toHex() writes lower-case digits. The updater's comparison depends on the case, as the
    // upper-case row of badCopyReplaced_data shows.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

UpdateFile record(const QString& path, const QString& name, const QByteArray& content, int mode)
{
    // Checksum and size are taken from the content, so the entry matches these bytes exactly.
    // Tests make a mismatch by serving or writing other bytes under the same entry.
    return UpdateFile{name, path, md5Hex(content), content.size(), qtPermissions(mode)};
}

bool writeFile(const QString& path, const QByteArray& content, int mode)
{
    // mkpath also succeeds when the folder is there already, so several files can go into one
    // folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, so that a test does not go on with half a file.
    if (file.write(content) != content.size())
        return false;
    file.close();
    // The mode is set explicitly and after the writing, so the umask of the process has no part in
    // it.
    return QFile::setPermissions(path, QFileDevice::Permissions::fromInt(qtPermissions(mode)));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so that a comparison
    // can also state that a file is not there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QJsonObject fileObject(const UpdateFile& file)
{
    return QJsonObject{{"name", file.name},
                       {"path", file.path},
                       {"checksum", file.checksum},
                       {"size", file.size},
                       {"permissions", file.permissions}};
}

// Both version lists need at least four numbers, as elements 0 to 3 are read. A null mandatory,
// the default, leaves the key out; other values go in as they are, a string too, which lets a test
// send the wrong type.
QByteArray feedJson(const QList<int>& version, const QList<int>& back,
                    const QList<UpdateFile>& files, const QJsonValue& mandatory = QJsonValue())
{
    QJsonArray list;
    for (const UpdateFile& file : files)
        list.append(fileObject(file));
    QJsonObject root{
        {"version", QJsonArray::fromVariantList({version[0], version[1], version[2], version[3]})},
        {"backCompatibility", QJsonArray::fromVariantList({back[0], back[1], back[2], back[3]})},
        {"files", list}};
    if (!mandatory.isNull())
        root.insert("isMandatory", mandatory);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Random source handing out prepared bytes.
QByteArray fakeRandom;
int fakeRandomBytes(unsigned char* buffer, int length)
{
    // Too few bytes left is reported as a failure of the generator. Each successful call takes its
    // bytes off the front, so an empty fakeRandom afterwards shows that the prepared bytes were
    // really drawn.
    if (fakeRandom.size() < length)
        return 0;
    std::memcpy(buffer, fakeRandom.constData(), size_t(length));
    fakeRandom.remove(0, length);
    return 1;
}
int fakeRandomStatus()
{
    // 1 tells OpenSSL that the generator is seeded and may be used.
    return 1;
}
// The slots are seed, bytes, cleanup, add, pseudorand and status. Both slots that hand out bytes
// lead to the same function, so it does not matter which of them a caller ends up with.
const RAND_METHOD fakeRandMethod = {nullptr, fakeRandomBytes, nullptr,
                                    nullptr, fakeRandomBytes, fakeRandomStatus};

// Counts the children a network manager gains: every request adds its reply.
class ChildWatch : public QObject {
public:
    // Child events are sent to the parent, so the filter sits on the watched object itself. Qt
    // takes the filter off when the watch is destroyed, which allows a watch on the stack of a
    // test.
    explicit ChildWatch(QObject* watched) { watched->installEventFilter(this); }
    int added = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++added;
        // false passes the event on, so the watched object behaves as it does without the watch.
        return false;
    }
};

// Newer than kOwnVersion by the third number, although its build number 0 is smaller than 4833.
// kNewFolder and kNewDisplay are the same version in its two written forms and have to change
// together with it.
const QList<int> kNewVersion{1, 32, 2, 0};
// Has to equal AppVersion::current(), which versionText pins down; the rows of versionRules_data
// are chosen around it.
const QList<int> kOwnVersion{1, 32, 1, 4833};
const QString kNewFolder = QStringLiteral("1.32.2.0");
const QString kNewDisplay = QStringLiteral("1.32.2 (0)");

using testsupport::TlsMaterial;

// HTTPS server on 127.0.0.1 serving fixed answers by path. One request per
// connection; every answer closes it.
class FeedServer : public QObject {
    Q_OBJECT

public:
    // One prepared answer. The defaults send status 200 and the whole body at once, so a test sets
    // just the field it needs through routes[path].
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray extra;          // sent after the body and counted in its length
        qint64 holdAfter = -1;     // bytes sent before waiting for release()
        bool unannounced = false;  // no Content-Length: the closing ends the body
    };

    bool start(const TlsMaterial& tls)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls.certificate);
        config.setPrivateKey(tls.key);
        // The server asks its clients for no certificate. The updater still checks the server's,
        // through the authority that initTestCase adds.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(config);
        connect(&server_, &QSslServer::pendingConnectionAvailable, this, &FeedServer::accept);
        // Port 0 lets the system pick a free port, so test runs side by side do not collide. url()
        // reads the chosen port back and is therefore of use once start() has succeeded.
        return server_.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path = QString()) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    void clear()
    {
        // A held answer carries its own copy of the remaining bytes, so emptying routes first does
        // not cut it short when release() sends it.
        routes.clear();
        targets.clear();
        release();
    }

    // Sends the rest of every held answer.
    void release()
    {
        // The list is emptied before the loop, so a call that comes in while the sockets are
        // written to finds nothing to send a second time.
        const auto held = std::exchange(held_, {});
        for (const auto& [socket, rest] : held) {
            // The client may have given up in the meantime; the socket is then deleted and the
            // QPointer is null. stalledReplyFails can lead here, as its reply times out before the
            // rest is sent.
            if (!socket)
                continue;
            socket->write(rest);
            // Closes after the write without losing data: disconnectFromHost() waits until the
            // buffered bytes are out.
            socket->disconnectFromHost();
        }
    }

    // True once a request has come in and its answer has stopped at the hold point, which gives a
    // test a fixed moment to act on.
    bool hasHeld() const { return !held_.isEmpty(); }

    QHash<QString, Route> routes;  // by decoded path
    QStringList targets;           // request targets as received, in order

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (server_.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            if (!socket)
                continue;
            // Frees the socket as soon as either side closes the connection, not just when the
            // server itself goes.
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QSslSocket::readyRead, this, [this, socket]() { read(socket); });
            // Bytes may have come in before readyRead was connected, and no further signal would
            // tell of them, so one read is made by hand.
            read(socket);
        }
    }

    void read(QSslSocket* socket)
    {
        // A request head can arrive in pieces, so each socket gathers its own until the blank line
        // is there. buffer refers into the hash and is gone after the remove() below, which is why
        // the request line is copied out before it.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffers_.remove(socket);
        // Without at least a method and a target there is nothing to look up, so the connection is
        // closed without an answer.
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        // targets keeps the target as it was sent, so tests can check the percent-encoding. Routes
        // are looked up by the decoded path: a request for /sub%20dir/ finds the route /sub dir/.
        const QString target = QString::fromLatin1(requestLine.at(1));
        targets.append(target);
        const QString path = QUrl::fromPercentEncoding(requestLine.at(1));

        const auto it = routes.constFind(path);
        // An unknown path gets 404 with an empty body and no hold. The route is copied, so a later
        // change to routes does not reach an answer that is already under way.
        const Route route = it != routes.constEnd() ? *it : Route{404, {}, {}, -1};
        const QByteArray payload = route.body + route.extra;
        // Without a length the client learns the end of the body from the closing of the
        // connection, so it cannot tell beforehand that too much is coming.
        const QByteArray length =
            route.unannounced ? QByteArray()
                              : "Content-Length: " + QByteArray::number(payload.size()) + "\r\n";
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) +
                                (route.status == 200 ? " OK" : " Error") +
                                "\r\nContent-Type: application/octet-stream\r\n" + length +
                                "Connection: close\r\n\r\n";
        // holdAfter counts bytes of the body, not of the head: with 1000 the client gets the head
        // and 1000 bytes. The connection stays open and the rest waits in held_, which keeps the
        // updater in the middle of a reply for as long as a test needs.
        if (route.holdAfter >= 0) {
            socket->write(head + payload.left(route.holdAfter));
            held_.append({QPointer<QSslSocket>(socket), payload.mid(route.holdAfter)});
            return;
        }
        socket->write(head + payload);
        socket->disconnectFromHost();
    }

    QSslServer server_;
    QHash<QSslSocket*, QByteArray> buffers_;
    QList<std::pair<QPointer<QSslSocket>, QByteArray>> held_;
};

}  // namespace

// Runs the updater against a local HTTPS server and two temporary folders, one as the installation
// and one as the storage for downloads. init() gives each test and each data row fresh folders and
// an installed bundle of two files. A test prepares a feed, calls checkUpdates() or
// installUpdate(), lets settle() turn the event loop, and then compares events_, the log, the
// request targets and the files on disk.
class TestAppUpdater : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void versionText();
    void feedParsing_data();
    void feedParsing();
    void feedRejected_data();
    void feedRejected();

    void versionRules_data();
    void versionRules();
    void badFeedFails();
    void feedAddressRefused_data();
    void feedAddressRefused();
    void nothingToUpdate();
    void permissionsOnlyDifference();
    void alreadyDownloaded_data();
    void alreadyDownloaded();
    void checkWhileChecking();
    void checkWhileReadyOrDownloading();
    void checkTimer();
    void checkTimerSpread_data();
    void checkTimerSpread();
    void scanFailures_data();
    void scanFailures();
    void scanRemovesBackups();
    void scanKeepsLoopTurning();
    void resetDuringScan_data();
    void resetDuringScan();
    void fileChecksKeepLoopTurning_data();
    void fileChecksKeepLoopTurning();

    void downloadStreamsToDisk();
    void moreBytesThanTotal();
    void bodyLimits_data();
    void bodyLimits();
    void badCopyReplaced_data();
    void badCopyReplaced();
    void errorReplyThenRetry();
    void downloadedFileChecked_data();
    void downloadedFileChecked();
    void stalledReplyFails_data();
    void stalledReplyFails();
    void downloadFolderBlocked();
    void downloadFileBlocked();
    void strayReplySignals();

    void installReplacesFiles();
    void installRollsBack();
    void installRenameFails();
    void installRefusesLinksOut_data();
    void installRefusesLinksOut();
    void installPreCheckFails();
    void installOutsideReadyToInstall();
    void installReplacesFileLinks_data();
    void installReplacesFileLinks();
    void installedModes_data();
    void installedModes();
    void installDiskFullRollsBack();

    void restartStartsInstalledProgram();
    void restartImpossibleKeepsProgram();

private:
    std::unique_ptr<AppUpdater> makeUpdater(const QString& feed = QString());
    bool settle(AppUpdater& updater, int timeout = 20000);
    bool logged(const QString& type, const QString& text) const;
    // Installs many files of 64 KiB; their records.
    QList<UpdateFile> writeManyFiles(int count);
    QString installPath(const UpdateFile& file) const
    {
        // A feed path starts and ends with a slash, so folder, path and name can be joined as they
        // are.
        return install_->path() + file.path + file.name;
    }
    QString downloadPath(const UpdateFile& file, const QString& folder = kNewFolder) const
    {
        // Downloads lie in the storage folder, sorted by version and below that by the same paths
        // as in the installation. The folder argument reaches other versions than the new one.
        return storage_->path() + "/updates/" + folder + file.path + file.name;
    }
    QString feedPath(const UpdateFile& file) const
    {
        // The address mirrors the download folder: version, path, name. This is the decoded form
        // used as the key of routes; it equals the entry in targets as long as the name needs no
        // encoding.
        return "/feed/version/" + kNewFolder + file.path + file.name;
    }
    // operator[] makes the route if there is none and otherwise leaves its other fields alone, so
    // a hold or extra bytes that are already set survive a new body.
    void serve(const QByteArray& feed) { server_.routes["/feed/version.json"].body = feed; }
    void serveFile(const UpdateFile& file, const QByteArray& content)
    {
        server_.routes[feedPath(file)].body = content;
    }

    // The update host as <sandbox>/install/bin/brivola, its data and runtime
    // folders in the sandbox.
    QProcess* startHost(const QTemporaryDir& sandbox);
    QProcess* startInSandbox(const QTemporaryDir& sandbox, const QString& program);
    static QString hostLog(const QTemporaryDir& sandbox);
    static QString installedProgram(const QTemporaryDir& sandbox)
    {
        return sandbox.path() + "/install/bin/brivola";
    }

    QTemporaryDir tlsDir_;
    TlsMaterial tls_;
    // Programs started by startInSandbox. cleanup() ends and deletes them, also when a test has
    // stopped at a failed check.
    QList<QProcess*> processes_;
    QList<qint64> detached_;  // copies started by a restart
    FeedServer server_;
    // Held by pointer so that init() can put in new folders for each test, and so that a test can
    // move storage_ to another file system.
    std::unique_ptr<QTemporaryDir> install_;
    std::unique_ptr<QTemporaryDir> storage_;
    QStringList log_;
    // The updater's signals as text, in the order they came: state:N, ready:version:mandatory and
    // new:version. The numbers stand for Checking (1), Downloading (2), ReadyToInstall (3),
    // Installing (4), Restarting (5) and Failed (6); 0 is the state of an updater at rest.
    QStringList events_;

    // The installed bundle of every test.
    const QByteArray oldProgram_ = "old program";
    const QByteArray oldTranslation_ = "old translation";
    // Computed from oldProgram_ when the object is made. Members are initialised in the order of
    // their declaration, so the two texts have to stay above the two records.
    UpdateFile program_ = record("/bin/", "brivola", oldProgram_, 0755);
    UpdateFile translation_ = record("/lang/", "im.en.qm", oldTranslation_, 0644);
};

void TestAppUpdater::initTestCase()
{
    QVERIFY(tlsDir_.isValid());
    QVERIFY2(tls_.create(tlsDir_.path()), "openssl could not make the test certificates");
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Requests without a TLS configuration of their own use the default one, so the test authority
    // has to be in it before the first connection is made.
    config.addCaCertificate(tls_.ca);
    QSslConfiguration::setDefaultConfiguration(config);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(server_.start(tls_));

    // Lines are collected through the log's signal, so logged() needs no log file. The level is
    // set first, as tests look for INFO and WARN lines as well as errors.
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    connect(crv::AppLog::instance(), &crv::AppLog::newMessage, this,
            [this](const QString& line) { log_.append(line); });
}

void TestAppUpdater::cleanupTestCase()
{
    // The manager is shared by the updaters of the whole run, so it is deleted here and not after
    // a single test, while the application object still exists.
    delete crv::RVApp::networkAccessManager();
    crv::AppLog::deleteInstance();
}

void TestAppUpdater::init()
{
    // Assigning a new folder deletes the previous one together with whatever the last test left in
    // it.
    install_ = std::make_unique<QTemporaryDir>();
    storage_ = std::make_unique<QTemporaryDir>();
    QVERIFY(install_->isValid() && storage_->isValid());
    QVERIFY(writeFile(installPath(program_), oldProgram_, 0755));
    QVERIFY(writeFile(installPath(translation_), oldTranslation_, 0644));
    server_.clear();
    log_.clear();
    events_.clear();
}

void TestAppUpdater::cleanup()
{
    // The limits are shared by the whole process, and bodyLimits and stalledReplyFails change
    // them. The defaults come back here, so a test that stops at a failed check does not pass its
    // limits on.
    crv::autoupdate::updaterLimits() = crv::autoupdate::UpdaterLimits();
    server_.release();
    for (QProcess* process : std::as_const(processes_)) {
        // A program may still run here when a check failed half-way. It is killed rather than
        // asked to end, so cleanup() does not depend on how it reacts.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    processes_.clear();
    // These copies were started by another program and not through a QProcess of this one, so the
    // process id is the one handle on them.
    for (qint64 pid : std::as_const(detached_))
        ::kill(pid_t(pid), SIGKILL);
    detached_.clear();
}

std::unique_ptr<AppUpdater> TestAppUpdater::makeUpdater(const QString& feed)
{
    // A null feed, the default argument, stands for the test server; another value is handed on as
    // it is given.
    auto updater = std::make_unique<AppUpdater>(feed.isNull() ? server_.url("/feed") : feed,
                                                storage_->path(), install_->path());
    AppUpdater* u = updater.get();
    // Connected before the updater is handed out, so events_ also holds the changes made inside
    // the very first call.
    connect(u, &AppUpdater::stateChanged, this,
            [this](States state) { events_.append(QStringLiteral("state:%1").arg(int(state))); });
    // In events_ this entry comes before state:3: the updater announces the version first and
    // changes its state afterwards. The mandatory flag is written as 0 or 1.
    connect(u, &AppUpdater::readyToUpdate, this, [this](const QString& version, bool mandatory) {
        events_.append(QStringLiteral("ready:%1:%2").arg(version).arg(mandatory));
    });
    connect(u, &AppUpdater::notifyNewVersion, this,
            [this](const QString& version) { events_.append("new:" + version); });
    return updater;
}

bool TestAppUpdater::settle(AppUpdater& updater, int timeout)
{
    // Waits until nothing is running any more. That does not mean success, so callers look at the
    // state or the events afterwards. An updater at rest returns at once; this works since
    // checkUpdates() and installUpdate() have already changed the state when they return.
    return QTest::qWaitFor(
        [&updater]() {
            return updater.state() != crv::autoupdate::Checking &&
                   updater.state() != crv::autoupdate::Downloading &&
                   updater.state() != crv::autoupdate::Installing;
        },
        timeout);
}

bool TestAppUpdater::logged(const QString& type, const QString& text) const
{
    // Compared with the end of the line, so whatever stands before the type does not matter, but
    // the text has to be complete up to the line break: "bad size: /a" does not match a line about
    // /ab.
    const QString tail = type + " - app::updater - " + text + "\n";
    for (const QString& line : log_)
        if (line.endsWith(tail))
            return true;
    return false;
}

QList<UpdateFile> TestAppUpdater::writeManyFiles(int count)
{
    QList<UpdateFile> files;
    // 600 files of 64 KiB, as the callers ask for, make about 37.5 MiB, so reading them gives the
    // event loop time to turn meanwhile.
    const QByteArray filler(64 * 1024, 'f');
    for (int i = 0; i < count; ++i) {
        // The number at the end gives each file a checksum of its own.
        const QByteArray content = filler + QByteArray::number(i);
        // Spread over twenty folders: files 0, 20 and 40 go to /share/0/, so a scan has to walk
        // into subfolders to find them.
        const UpdateFile file = record(QStringLiteral("/share/%1/").arg(i % 20),
                                       QStringLiteral("f%1.dat").arg(i), content, 0644);
        // An empty list reports a failed write; both callers check for it before they go on.
        if (!writeFile(installPath(file), content, 0644))
            return {};
        files.append(file);
    }
    return files;
}

void TestAppUpdater::versionText()
{
    // The build number stands in parentheses in the text for the user and as a fourth part in the
    // folder name. A version that was not set shows -1 in all four places, which badFeedFails uses
    // to see that no version was taken over.
    const AppVersion own = AppVersion::current();
    QCOMPARE(own.toString(), QStringLiteral("1.32.1 (4833)"));
    QCOMPARE(own.folderName(), QStringLiteral("1.32.1.4833"));
    QCOMPARE(AppVersion().toString(), QStringLiteral("-1.-1.-1 (-1)"));
}

void TestAppUpdater::feedParsing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint32>("permissions");

    const QByteArray head = R"({"version":[1,32,2,0],"backCompatibility":[1,0,0,0],)";
    // %S and %P are replaced by raw text, so a row can put in a number or, with quotes around it,
    // a string.
    const QByteArray file = R"({"name":"a","path":"/","checksum":"c","size":%S,"permissions":%P})";
    auto make = [&](const char* mandatory, const char* size, const char* permissions) {
        QByteArray entry = file;
        entry.replace("%S", size).replace("%P", permissions);
        // mandatory is either empty or a whole member with its comma, so the text is valid JSON in
        // both cases.
        return head + mandatory + R"("files":[)" + entry + "]}";
    };
    // 16384 is 0x4000, Qt's bit for reading by the owner. It lies within the mask and comes
    // through unchanged.
    QTest::newRow("mandatory true")
        << make(R"("isMandatory":true,)", "5", "16384") << true << qint64(5) << qint32(0x4000);
    // A string with the word true is not taken for the boolean, and it does not spoil the feed
    // either: the update is just not mandatory.
    QTest::newRow("mandatory as a string")
        << make(R"("isMandatory":"true",)", "5", "0") << false << qint64(5) << qint32(0);
    QTest::newRow("mandatory absent") << make("", "5", "0") << false << qint64(5) << qint32(0);
    // A size given as a string of digits is converted. Permissions given in the same way are not;
    // they become 0 in the row further down.
    QTest::newRow("size as a numeric string")
        << make("", "\"1234\"", "0") << false << qint64(1234) << qint32(0);
    // 1073741823 is 2^30 - 1. One more is refused, as feedRejected_data shows.
    QTest::newRow("largest size") << make("", "1073741823", "0") << false << qint64(1073741823)
                                  << qint32(0);
    // The string is neither converted to 493 nor a reason to refuse the feed. The result is 0,
    // which elsewhere means that no permissions are given.
    QTest::newRow("permissions not a number")
        << make("", "5", "\"493\"") << false << qint64(5) << qint32(0);
    // rwsrwsrwt and group/other write bits are dropped: at most rwxr-xr-x.
    QTest::newRow("permissions masked")
        << make("", "5", "65535") << false << qint64(5) << qint32(0x7755);
}

void TestAppUpdater::feedParsing()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, mandatory);
    QFETCH(qint64, size);
    QFETCH(qint32, permissions);
    UpdateInfo info;
    QVERIFY(info.fromJson(json));
    QCOMPARE(info.version, (AppVersion{1, 32, 2, 0}));
    QCOMPARE(info.backCompatibility, (AppVersion{1, 0, 0, 0}));
    QCOMPARE(info.isMandatory, mandatory);
    QCOMPARE(info.files.size(), 1);
    QCOMPARE(info.files.first().size, size);
    // In the masked row 65535 is 0xFFFF and 0x7755 is left of it, the same value that
    // qtPermissions gives for mode 0755.
    QCOMPARE(info.files.first().permissions, permissions);
}

void TestAppUpdater::feedRejected_data()
{
    QTest::addColumn<QByteArray>("json");

    // Ends with a comma because another member follows it in these feeds. The row without files
    // cuts the comma off again, so that it is still valid JSON and fails for the absent member
    // alone.
    const QByteArray ok = R"("backCompatibility":[1,0,0,0],)";
    auto withVersion = [&](const char* version) {
        return QByteArray(R"({"version":)") + version + "," + ok + R"("files":[]})";
    };
    // Version and back compatibility are valid here, so it is the file entry that gets the feed
    // refused.
    auto withFile = [&](const char* entry) {
        return QByteArray(R"({"version":[1,32,2,0],)") + ok + R"("files":[)" + entry + "]}";
    };
    QTest::newRow("not JSON") << QByteArray("version 1.32.2");
    QTest::newRow("top level array") << QByteArray("[1,32,2,0]");
    QTest::newRow("three numbers") << withVersion("[1,32,2]");
    // Exactly four numbers are required; a longer list is not cut down to its first four.
    QTest::newRow("five numbers") << withVersion("[1,32,2,0,1]");
    QTest::newRow("negative number") << withVersion("[1,32,-2,0]");
    QTest::newRow("version not an array") << withVersion("\"1.32.2.0\"");
    QTest::newRow("back compatibility missing")
        << QByteArray(R"({"version":[1,32,2,0],"files":[]})");
    QTest::newRow("files missing") << QByteArray(R"({"version":[1,32,2,0],)" + ok.chopped(1) + "}");
    QTest::newRow("files not an array")
        << QByteArray(R"({"version":[1,32,2,0],)" + ok + R"("files":{}})");
    QTest::newRow("entry not an object") << withFile("7");
    QTest::newRow("empty path") << withFile(
        R"({"name":"a","path":"","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("empty name") << withFile(
        R"({"name":"","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("empty checksum")
        << withFile(R"({"name":"a","path":"/","checksum":"","size":1,"permissions":0})");
    QTest::newRow("checksum not a string")
        << withFile(R"({"name":"a","path":"/","checksum":5,"size":1,"permissions":0})");
    // 1073741824 is 2^30, one above the largest size that is accepted.
    QTest::newRow("size too large")
        << withFile(R"({"name":"a","path":"/","checksum":"c","size":1073741824,"permissions":0})");
    QTest::newRow("negative size")
        << withFile(R"({"name":"a","path":"/","checksum":"c","size":-1,"permissions":0})");
    QTest::newRow("size missing") << withFile(
        R"({"name":"a","path":"/","checksum":"c","permissions":0})");
    // An absent member refuses the feed, unlike one of the wrong type, which feedParsing_data
    // shows to be read as 0.
    QTest::newRow("permissions missing")
        << withFile(R"({"name":"a","path":"/","checksum":"c","size":1})");
    // The name has to be a single folder entry. Joined to its path, ../a would land one folder
    // above the one the path names.
    QTest::newRow("name with a slash")
        << withFile(R"({"name":"../a","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("name with a backslash")
        << withFile(R"({"name":"a\\b","path":"/","checksum":"c","size":1,"permissions":0})");
    // The raw string keeps the backslash, so it is the JSON parser that makes the NUL character. A
    // system call would take the name to end there and see a different file.
    QTest::newRow("name with NUL")
        << withFile(R"({"name":"a\u0000b","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("name with a line break")
        << withFile(R"({"name":"a\nb","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("name with a control character")
        << withFile(R"({"name":"a\u001bb","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("path with a line break")
        << withFile(R"({"name":"a","path":"/b\rin/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("name dot dot") << withFile(
        R"({"name":"..","path":"/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("name dot") << withFile(
        R"({"name":".","path":"/","checksum":"c","size":1,"permissions":0})");
    // The path is put between folder and name as it is, so it needs both slashes: a root /install
    // and the path bin/ would run together to /installbin/.
    QTest::newRow("path without leading slash")
        << withFile(R"({"name":"a","path":"bin/","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("path without trailing slash")
        << withFile(R"({"name":"a","path":"/bin","checksum":"c","size":1,"permissions":0})");
    // The first pair of dots takes back bin, and the second climbs out of the install root into
    // the folder above it.
    QTest::newRow("path with dot dot")
        << withFile(R"({"name":"a","path":"/bin/../../","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("path with dot")
        << withFile(R"({"name":"a","path":"/./","checksum":"c","size":1,"permissions":0})");
    QTest::newRow("path with empty folder")
        << withFile(R"({"name":"a","path":"/bin//","checksum":"c","size":1,"permissions":0})");
    // The first entry is valid. One bad entry refuses the whole feed, so an update is not put
    // together from the good ones.
    QTest::newRow("second entry bad")
        << withFile(R"({"name":"a","path":"/","checksum":"c","size":1,"permissions":0},)"
                    R"({"name":"b","path":"","checksum":"c","size":1,"permissions":0})");
}

void TestAppUpdater::feedRejected()
{
    QFETCH(QByteArray, json);
    UpdateInfo info;
    QVERIFY(!info.fromJson(json));
}

void TestAppUpdater::versionRules_data()
{
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<QList<int>>("back");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("logType");
    QTest::addColumn<QString>("logText");

    const QList<int> back{1, 0, 0, 0};
    QTest::newRow("same version") << kOwnVersion << back << QStringList{"state:1", "state:0"}
                                  << "INFO"
                                  << "no updates available";
    // The numbers are compared from the left: 0 against 1 in the third place decides, and the
    // larger build 9999 is no longer looked at.
    QTest::newRow("smaller patch, larger build")
        << QList<int>{1, 32, 0, 9999} << back << QStringList{"state:1", "state:0"} << "INFO"
        << "no updates available";
    // With the first three numbers equal the build decides, and 4834 is above 4833.
    QTest::newRow("larger build only")
        << QList<int>{1, 32, 1, 4834} << back
        << QStringList{"state:1", "state:2", "ready:1.32.1 (4834):0", "state:3"} << QString()
        << QString();
    // back is the oldest version that this update can replace, and the running version may be
    // equal to it.
    QTest::newRow("back compatibility equal")
        << kNewVersion << kOwnVersion
        << QStringList{"state:1", "state:2", "ready:" + kNewDisplay + ":0", "state:3"} << QString()
        << QString();
    // The update asks for build 4834 at least, and 4833 is running. The new version is announced
    // through notifyNewVersion, but nothing is downloaded and the updater goes back to rest
    // without failing.
    QTest::newRow("back compatibility newer by build")
        << kNewVersion << QList<int>{1, 32, 1, 4834}
        << QStringList{"state:1", "new:" + kNewDisplay, "state:0"} << "WARN"
        << "new version isn't back compatible";
}

void TestAppUpdater::versionRules()
{
    QFETCH(QList<int>, version);
    QFETCH(QList<int>, back);
    QFETCH(QStringList, expected);
    QFETCH(QString, logType);
    QFETCH(QString, logText);
    // Put together here because feedPath() goes by kNewFolder, while the rows bring other versions
    // too.
    const QString folder = QStringLiteral("%1.%2.%3.%4")
                               .arg(version[0])
                               .arg(version[1])
                               .arg(version[2])
                               .arg(version[3]);
    const QByteArray content = "new program";
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    // translation_ is installed unchanged, so in the rows that lead to a download the program is
    // the one file to fetch.
    serve(feedJson(version, back, {file, translation_}));
    server_.routes["/feed/version/" + folder + "/bin/brivola"].body = content;

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, expected);
    if (!logType.isEmpty())
        QVERIFY(logged(logType, logText));
    // The updater adds version.json to the feed address itself.
    QCOMPARE(server_.targets.first(), QStringLiteral("/feed/version.json"));
}

void TestAppUpdater::badFeedFails()
{
    serve(R"({"version":[1,32,2],"backCompatibility":[1,0,0,0],"files":[]})");
    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    // Fetching the feed works and state 1 is reached; it is the content, with three numbers
    // instead of four, that fails the update.
    QCOMPARE(events_, (QStringList{"state:1", "state:6"}));
    QVERIFY(logged("ERROR", "bad format of update info"));
    // Still the text of a version that was not set, so the refused feed has left no version
    // behind.
    QCOMPARE(updater->availableVersion(), AppVersion().toString());
}

void TestAppUpdater::feedAddressRefused_data()
{
    QTest::addColumn<QString>("feed");
    QTest::newRow("empty") << QString("");
    QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1:1/feed");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/feed");
}

void TestAppUpdater::feedAddressRefused()
{
    QFETCH(QString, feed);
    auto updater = makeUpdater(feed);
    updater->checkUpdates();
    // Compared straight after the call: the address is refused at once and without passing through
    // state 1.
    QCOMPARE(events_, QStringList{"state:0"});
    QVERIFY(logged("WARN", "autoupdate url not found (seems dev version)"));
    // Gives a request that was sent after all the time to reach the server.
    QTest::qWait(50);
    QVERIFY(server_.targets.isEmpty());
}

void TestAppUpdater::nothingToUpdate()
{
    serve(feedJson(kNewVersion, kOwnVersion, {program_, translation_}));
    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    // The version is newer, but the installed files already match the feed. State 2 is skipped and
    // the updater goes back to rest, not to ReadyToInstall.
    QCOMPARE(events_, (QStringList{"state:1", "state:0"}));
    QVERIFY(logged("WARN", "nothing to update"));
}

void TestAppUpdater::permissionsOnlyDifference()
{
    UpdateFile executable = translation_;
    // The content equals the installed file; the mode does not, 0755 against 0644 on disk. That
    // alone makes the file part of the update, and it is downloaded like a changed one.
    executable.permissions = qtPermissions(0755);
    serve(feedJson(kNewVersion, kOwnVersion, {program_, executable}));
    serveFile(executable, oldTranslation_);
    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    // program_ matches in content and mode and is therefore not requested.
    QCOMPARE(server_.targets, (QStringList{"/feed/version.json", feedPath(executable)}));
    QCOMPARE(QFileInfo(downloadPath(executable)).permissions().toInt(), qtPermissions(0755));
}

void TestAppUpdater::alreadyDownloaded_data()
{
    QTest::addColumn<QJsonValue>("mandatory");
    QTest::addColumn<QString>("ready");
    QTest::newRow("mandatory") << QJsonValue(true) << "ready:" + kNewDisplay + ":1";
    QTest::newRow("mandatory as a string") << QJsonValue("true") << "ready:" + kNewDisplay + ":0";
}

void TestAppUpdater::alreadyDownloaded()
{
    QFETCH(QJsonValue, mandatory);
    QFETCH(QString, ready);
    const QByteArray content = "new program";
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    // In the feed but not installed, so it belongs to the update as well.
    const UpdateFile added = record("/lib/", "extra.so", "library", 0644);
    QVERIFY(writeFile(downloadPath(file), content, 0755));
    QVERIFY(writeFile(downloadPath(added), "library", 0644));
    serve(feedJson(kNewVersion, kOwnVersion, {file, translation_, added}, mandatory));

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:1", ready, "state:3"}));
    // The copies in the download folder match their entries, so state 2 is skipped and the feed is
    // the one thing requested.
    QCOMPARE(server_.targets, QStringList{"/feed/version.json"});
    QCOMPARE(updater->availableVersion(), kNewDisplay);
    // bytesTotal counts what has to be fetched, not the size of the update.
    QCOMPARE(updater->bytesTotal(), 0);
}

void TestAppUpdater::checkWhileChecking()
{
    serve(feedJson(kOwnVersion, kOwnVersion, {}));
    auto updater = makeUpdater();
    updater->checkUpdates();
    // Made while the first check is still running. Unlike a call during a download it is not
    // refused: the events show two starts and two ends.
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:1", "state:0", "state:1", "state:0"}));
}

void TestAppUpdater::checkWhileReadyOrDownloading()
{
    const QByteArray content(50000, 'p');
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    // The held answer keeps the updater in Downloading, so that the second check really meets a
    // running download.
    server_.routes[feedPath(file)].holdAfter = 1000;

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(QTest::qWaitFor([&]() { return updater->bytesLoaded() == 1000; }, 20000));
    QCOMPARE(updater->state(), crv::autoupdate::Downloading);
    events_.clear();
    // A check during a download is refused with an error in the log, but it does no harm: no event
    // follows and the state stays at Downloading instead of turning to Failed.
    updater->checkUpdates();
    QVERIFY(events_.isEmpty());
    QVERIFY(logged("ERROR", "failed to check, incorrect state (2)"));
    QCOMPARE(updater->state(), crv::autoupdate::Downloading);

    server_.release();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    events_.clear();
    const int requests = server_.targets.size();
    // With an update ready the call just repeats the announcement. It neither asks the server
    // again nor changes the state.
    updater->checkUpdates();
    QCOMPARE(events_, QStringList{"ready:" + kNewDisplay + ":0"});
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    QTest::qWait(50);
    QCOMPARE(server_.targets.size(), requests);
}

void TestAppUpdater::checkTimer()
{
    auto updater = makeUpdater(QString(""));
    // The timer is a child of the updater, so the test finds it without an accessor.
    auto* timer = updater->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());
    const int interval = timer->interval();
    // 30 minutes plus a random part below 5 minutes: from 1800000 to 1800000 + 299999
    // milliseconds.
    QVERIFY2(interval >= 1800000 && interval <= 2099999, qPrintable(QString::number(interval)));
    updater->checkUpdates();
    QVERIFY(timer->isActive());
    // The interval is drawn once, when the updater is made, and a check starts the timer with that
    // same value.
    QCOMPARE(timer->interval(), interval);
    // Leaves one second for the time that has passed since the timer was started.
    QVERIFY(timer->remainingTime() > interval - 1000);
}

void TestAppUpdater::checkTimerSpread_data()
{
    QTest::addColumn<qint32>("random");
    QTest::addColumn<int>("interval");
    QTest::newRow("zero") << qint32(0) << 1800000;
    // 2147483647 % 300000 is 83647, which makes an interval of 1883647 ms.
    QTest::newRow("largest") << qint32(INT_MAX) << 1800000 + INT_MAX % 300000;
    // The magnitude of INT_MIN, 2147483648, does not fit into an int, so it is worked out
    // unsigned: the remainder is 83648 and the interval 1883648 ms. The remainder of the signed
    // value would be negative and bring the interval below 30 minutes.
    QTest::newRow("smallest") << qint32(INT_MIN) << 1800000 + int(2147483648u % 300000u);
}

void TestAppUpdater::checkTimerSpread()
{
    QFETCH(qint32, random);
    QFETCH(int, interval);
    const RAND_METHOD* original = RAND_get_rand_method();
    // The generator fills an integer byte by byte, so the number is handed over in the machine's
    // own byte order.
    fakeRandom = QByteArray(reinterpret_cast<const char*>(&random), sizeof(random));
    QVERIFY(RAND_set_rand_method(&fakeRandMethod));
    auto updater = makeUpdater(QString(""));
    // Noted here but checked after the old method is back: a failed QVERIFY returns from the
    // function, and the fake generator would then stay in place for the tests that follow, their
    // TLS connections included.
    const bool used = fakeRandom.isEmpty();
    RAND_set_rand_method(original);
    QVERIFY(used);
    QCOMPARE(updater->findChild<QTimer*>()->interval(), interval);
}

void TestAppUpdater::scanFailures_data()
{
    QTest::addColumn<bool>("rootExists");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<QStringList>("events");
    // A missing root is noticed before the scan begins, so state 1 does not appear.
    QTest::newRow("missing root") << false << "root path not exists" << QStringList{"state:6"};
    // Known only once the scan has run.
    QTest::newRow("root without files") << true << QString() << QStringList{"state:1", "state:6"};
}

void TestAppUpdater::scanFailures()
{
    QFETCH(bool, rootExists);
    // Removes the whole folder with the two files that init() wrote. In the second row it is made
    // again with one empty folder inside: folders alone do not count as an installation.
    QVERIFY(install_->remove());
    if (rootExists)
        QVERIFY(QDir().mkpath(install_->path() + "/empty"));
    serve(feedJson(kNewVersion, kOwnVersion, {}));
    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QFETCH(QStringList, events);
    QCOMPARE(events_, events);
    QFETCH(QString, logText);
    if (!logText.isEmpty())
        QVERIFY(logged("ERROR", logText));
    QTest::qWait(50);
    // The feed was there to be fetched. That nobody asked for it shows the order of a check: first
    // the scan of the installation, then the request.
    QVERIFY(server_.targets.isEmpty());
}

void TestAppUpdater::scanRemovesBackups()
{
    // The form of a backup that an installation leaves behind: .rvbak and nine digits at the end
    // of the name. The scan deletes such a file.
    const QString backup = installPath(program_) + ".rvbak123456789";
    // The same mark in the middle of a name does not make a backup. The file has to stay and
    // counts as an installed one.
    const UpdateFile kept = record("/lang/", "notes.rvbak123456789.txt", "notes", 0644);
    QVERIFY(writeFile(backup, "backup", 0755));
    QVERIFY(writeFile(installPath(kept), "notes", 0644));
    // Every installed file is in the feed unchanged.
    serve(feedJson(kNewVersion, kOwnVersion, {program_, translation_, kept}));

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QVERIFY(logged("WARN", "nothing to update"));
    QVERIFY(!QFileInfo::exists(backup));
    QVERIFY(QFileInfo::exists(installPath(kept)));
}

void TestAppUpdater::scanKeepsLoopTurning()
{
    // Every installed file is in the feed unchanged.
    QList<UpdateFile> files = writeManyFiles(600);
    QVERIFY(!files.isEmpty());
    files << program_ << translation_;
    serve(feedJson(kNewVersion, kOwnVersion, files));

    // Each request adds a child to the shared manager, so a count of 0 means that the check is
    // still at its scan.
    ChildWatch requests(crv::RVApp::networkAccessManager());
    bool tickedDuringScan = false;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, this, [&] {
        // With interval 0 the timer fires on each turn of the loop. A tick before the first
        // request shows that the loop was turning while the files were read.
        if (requests.added == 0)
            tickedDuringScan = true;
    });
    ticker.start();
    auto updater = makeUpdater();
    updater->checkUpdates();
    // checkUpdates() has returned although the scan is not finished.
    QCOMPARE(updater->state(), crv::autoupdate::Checking);
    QCOMPARE(requests.added, 0);
    QVERIFY(settle(*updater));
    QVERIFY(tickedDuringScan);
    QCOMPARE(events_, (QStringList{"state:1", "state:0"}));
    QVERIFY(logged("WARN", "nothing to update"));
}

void TestAppUpdater::resetDuringScan_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("installation refused") << false;
    QTest::newRow("updater destroyed") << true;
}

void TestAppUpdater::resetDuringScan()
{
    QFETCH(bool, destroy);
    const QList<UpdateFile> files = writeManyFiles(600);
    QVERIFY(!files.isEmpty());
    serve(feedJson(kNewVersion, kOwnVersion, files));

    ChildWatch requests(crv::RVApp::networkAccessManager());
    auto updater = makeUpdater();
    updater->checkUpdates();
    // Two ways to drop a running scan: destroying the updater, or calling installUpdate(), which
    // is not allowed in this state and makes the updater fail.
    if (destroy)
        updater.reset();
    else
        updater->installUpdate();
    // The abandoned scan ends and nothing it found is used.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // Delivers whatever the worker has posted to this thread. A result that was still used would
    // lead to a request for the feed, which the next line rules out.
    QCoreApplication::processEvents();
    QCOMPARE(requests.added, 0);
    if (!destroy) {
        QCOMPARE(updater->state(), crv::autoupdate::Failed);
        QCOMPARE(events_, (QStringList{"state:1", "state:6"}));
    }
}

void TestAppUpdater::fileChecksKeepLoopTurning_data()
{
    QTest::addColumn<bool>("downloadedBefore");
    QTest::newRow("downloaded before") << true;
    QTest::newRow("downloaded now") << false;
}

void TestAppUpdater::fileChecksKeepLoopTurning()
{
    QFETCH(bool, downloadedBefore);
    // 8 MiB, so that computing a checksum takes longer than a turn of the loop.
    const QByteArray big(8 * 1024 * 1024, 'n');
    const QByteArray other = big + "2";
    const UpdateFile first = record("/bin/", "brivola", big, 0755);
    const UpdateFile second = record("/lib/", "extra.so", other, 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {first, translation_, second}));
    if (downloadedBefore) {
        QVERIFY(writeFile(downloadPath(first), big, 0755));
        QVERIFY(writeFile(downloadPath(second), other, 0644));
    } else {
        serveFile(first, big);
        serveFile(second, other);
    }
    // The reply after which the file checks begin: the feed when the copies are on disk already,
    // otherwise the last download.
    const QString lastTarget = downloadedBefore ? "/feed/version.json" : feedPath(second);

    // A turn of the loop between the end of the last reply and the ready
    // state: the files were checked off the GUI thread.
    auto updater = makeUpdater();
    bool ready = false;
    bool tickedBeforeReady = false;
    // Receiver of the lambdas below. It is destroyed before the flags they refer to, which cuts
    // their connection to the manager, as that one outlives this test.
    QObject context;
    QTimer ticker;
    ticker.setSingleShot(true);
    ticker.setInterval(0);
    // Fires on the first turn of the loop after the last reply. Had the checks run within the
    // handling of that reply, ready would be set by now and the flag would stay false.
    connect(&ticker, &QTimer::timeout, &context, [&] { tickedBeforeReady = !ready; });
    connect(crv::RVApp::networkAccessManager(), &QNetworkAccessManager::finished, &context,
            [&](QNetworkReply* reply) {
                if (reply->url().path() == lastTarget)
                    ticker.start();
            });
    connect(updater.get(), &AppUpdater::stateChanged, &context, [&](States state) {
        if (state == crv::autoupdate::ReadyToInstall)
            ready = true;
    });
    updater->checkUpdates();
    QVERIFY(settle(*updater, 60000));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    QVERIFY(tickedBeforeReady);
    QCOMPARE(readFile(downloadPath(second)), other);
}

void TestAppUpdater::downloadStreamsToDisk()
{
    // The different start makes the content uneven, so that a part written twice or in the wrong
    // place would show.
    const QByteArray big = QByteArray(300000, Qt::Uninitialized).fill('x').replace(0, 5, "head!");
    const QByteArray odd = "odd name";
    const UpdateFile first = record("/bin/", "brivola", big, 0755);
    // A blank, # and % have to be encoded in the address but stay as they are in the name on disk.
    const UpdateFile second = record("/sub dir/", "a b#c%.txt", odd, 0600);
    serve(feedJson(kNewVersion, kOwnVersion, {first, translation_, second}));
    serveFile(first, big);
    serveFile(second, odd);
    server_.routes[feedPath(first)].holdAfter = 1000;

    auto updater = makeUpdater();
    QSignalSpy progress(updater.get(), &AppUpdater::notifyDownloadProgress);
    updater->checkUpdates();
    QVERIFY(QTest::qWaitFor([&]() { return updater->bytesLoaded() == 1000; }, 20000));
    QCOMPARE(updater->state(), crv::autoupdate::Downloading);
    // 300000 + 8 = 300008 bytes; translation_ is installed unchanged and does not count.
    QCOMPARE(updater->bytesTotal(), big.size() + odd.size());
    // The first 1000 bytes are on disk while the reply is still running, so the body is not
    // gathered in memory first.
    QCOMPARE(QFileInfo(downloadPath(first)).size(), 1000);
    QCOMPARE(progress.last().at(0).toLongLong(), 1000);
    QCOMPARE(progress.last().at(1).toLongLong(), big.size() + odd.size());
    // The mode is already right while the file is still incomplete.
    QCOMPARE(QFileInfo(downloadPath(first)).permissions().toInt(), qtPermissions(0755));

    server_.release();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    QCOMPARE(events_,
             (QStringList{"state:1", "state:2", "ready:" + kNewDisplay + ":0", "state:3"}));
    QCOMPARE(readFile(downloadPath(first)), big);
    QCOMPARE(readFile(downloadPath(second)), odd);
    QCOMPARE(progress.last().at(0).toLongLong(), big.size() + odd.size());
    // The files are fetched one after the other in the order of the feed. # has become %23 and %
    // has become %25; left as they are, # would cut the address off there.
    QCOMPARE(server_.targets,
             (QStringList{"/feed/version.json", "/feed/version/1.32.2.0/bin/brivola",
                          "/feed/version/1.32.2.0/sub%20dir/a%20b%23c%25.txt"}));
}

void TestAppUpdater::moreBytesThanTotal()
{
    const QByteArray content = "new program";
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    // The server announces and sends 12 bytes for a file of 11. The size in the feed decides, not
    // the length the server gives.
    server_.routes[feedPath(file)].extra = "!";

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    QVERIFY(logged("ERROR", "loaded more bytes than needed"));
    // The failure has set the counter back; it does not stay at what had come in.
    QCOMPARE(updater->bytesLoaded(), 0);
}

// The feed is read up to its cap, a file up to its size in the feed, whether
// the server announces a length or not; one byte more fails the update.
void TestAppUpdater::bodyLimits_data()
{
    QTest::addColumn<int>("feedExtra");     // bytes past the feed's cap
    QTest::addColumn<int>("fileExtra");     // bytes past the first file's size
    QTest::addColumn<bool>("unannounced");  // no Content-Length
    QTest::addColumn<QString>("error");     // empty: ready to install
    QTest::newRow("at the caps") << 0 << 0 << false << QString();
    QTest::newRow("at the caps, unannounced") << 0 << 0 << true << QString();
    // A feed over its cap is reported as a network error, a file over its size by a text of its
    // own.
    QTest::newRow("feed one over")
        << 1 << 0 << false
        << QStringLiteral("network error: %1").arg(int(QNetworkReply::UnknownContentError));
    QTest::newRow("feed one over, unannounced")
        << 1 << 0 << true
        << QStringLiteral("network error: %1").arg(int(QNetworkReply::UnknownContentError));
    QTest::newRow("file one over")
        << 0 << 1 << false << QStringLiteral("loaded more bytes than needed");
    QTest::newRow("file one over, unannounced")
        << 0 << 1 << true << QStringLiteral("loaded more bytes than needed");
    QTest::newRow("file far over, unannounced")
        << 0 << 3000000 << true << QStringLiteral("loaded more bytes than needed");
}

void TestAppUpdater::bodyLimits()
{
    QFETCH(int, feedExtra);
    QFETCH(int, fileExtra);
    QFETCH(bool, unannounced);
    QFETCH(QString, error);
    // The second file leaves room in bytesTotal for the first one's excess.
    const QByteArray content(200000, 'p');
    // bytesTotal is 4200000. With 3000000 bytes too many the first file brings 3200000, which is
    // still below that, so a check against the total alone would let it through. The limit has to
    // hold for each file.
    const QByteArray other(4000000, 't');
    const UpdateFile first = record("/bin/", "brivola", content, 0755);
    const UpdateFile second = record("/lang/", "im.en.qm", other, 0644);
    const QByteArray feed = feedJson(kNewVersion, kOwnVersion, {first, second});
    // The cap is exactly the length of the feed, so a single blank added behind it is one byte too
    // many.
    crv::autoupdate::updaterLimits().feedMaxBytes = feed.size();
    // Padding keeps the feed valid JSON.
    serve(feed + QByteArray(feedExtra, ' '));
    serveFile(first, content);
    serveFile(second, other);
    server_.routes[feedPath(first)].extra = QByteArray(fileExtra, 'p');
    // Comes after the calls that make the routes, since the loop reaches just those that exist by
    // now.
    for (FeedServer::Route& route : server_.routes)
        route.unannounced = unannounced;

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    if (error.isEmpty()) {
        QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
        QCOMPARE(readFile(downloadPath(first)), content);
        return;
    }
    QCOMPARE(updater->state(), crv::autoupdate::Failed);
    QVERIFY(logged("ERROR", error));
    // Nothing past the file's size reached the disk.
    if (fileExtra > 0)
        QVERIFY(QFileInfo(downloadPath(first)).size() <= first.size);
}

void TestAppUpdater::badCopyReplaced_data()
{
    QTest::addColumn<QByteArray>("placed");
    QTest::addColumn<int>("placedMode");
    QTest::addColumn<bool>("upperCaseChecksum");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<bool>("fetchedAgain");
    QTest::addColumn<bool>("feedGivesPermissions");
    QTest::addColumn<int>("finalMode");
    QTest::addColumn<int>("finalState");

    const QByteArray content = "new program";
    const int ready = crv::autoupdate::ReadyToInstall;
    // 3 bytes instead of 11: the size gives the copy away, and the log names it as the reason.
    QTest::newRow("wrong size") << QByteArray("new") << 0755 << false << "bad size:" << true << true
                                << 0755 << ready;
    // This text also has 11 bytes, so it takes the checksum to tell the two apart.
    QTest::newRow("wrong checksum") << QByteArray("old program") << 0755 << false
                                    << "bad checksum:" << true << true << 0755 << ready;
    // Never matches: fetched again, and the fresh copy fails too.
    QTest::newRow("upper-case checksum") << content << 0755 << true << "bad checksum:" << true
                                         << true << 0755 << int(crv::autoupdate::Failed);
    // The content matches, so the mode of the copy on disk is put right and nothing is fetched.
    QTest::newRow("wrong permissions")
        << content << 0600 << false << QString() << false << true << 0755 << ready;
    // Permissions 0 give nothing to compare with: the copy keeps its own.
    QTest::newRow("no permissions given")
        << content << 0640 << false << QString() << false << false << 0640 << ready;
}

void TestAppUpdater::badCopyReplaced()
{
    QFETCH(QByteArray, placed);
    QFETCH(int, placedMode);
    QFETCH(bool, upperCaseChecksum);
    QFETCH(QString, logText);
    QFETCH(bool, fetchedAgain);
    QFETCH(bool, feedGivesPermissions);
    QFETCH(int, finalMode);
    QFETCH(int, finalState);
    const QByteArray content = "new program";
    UpdateFile file = record("/bin/", "brivola", content, 0755);
    if (upperCaseChecksum)
        file.checksum = file.checksum.toUpper();
    if (!feedGivesPermissions)
        file.permissions = 0;
    QVERIFY(writeFile(downloadPath(file), placed, placedMode));
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(int(updater->state()), finalState);
    if (!logText.isEmpty())
        QVERIFY(logged("ERROR", logText + " " + QDir::toNativeSeparators(downloadPath(file))));
    QCOMPARE(server_.targets.contains(feedPath(file)), fetchedAgain);
    if (finalState == crv::autoupdate::Failed) {
        // The fresh copy has failed its check too and is deleted, so a later check does not come
        // across it.
        QVERIFY(!QFileInfo::exists(downloadPath(file)));
        return;
    }
    QCOMPARE(readFile(downloadPath(file)), content);
    QCOMPARE(QFileInfo(downloadPath(file)).permissions().toInt(), qtPermissions(finalMode));
}

void TestAppUpdater::errorReplyThenRetry()
{
    const UpdateFile first = record("/bin/", "brivola", "new program", 0755);
    const UpdateFile second = record("/lang/", "im.en.qm", "new translation", 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {first, second}));
    serveFile(first, "new program");  // the second is not there: 404

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    QVERIFY(
        logged("ERROR",
               QStringLiteral("network error: %1").arg(int(QNetworkReply::ContentNotFoundError))));
    // The file that had arrived before the failure is kept.
    QCOMPARE(readFile(downloadPath(first)), QByteArray("new program"));

    serveFile(second, "new translation");
    server_.targets.clear();
    events_.clear();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    // The retry finds the first file in the download folder and fetches just the second.
    QCOMPARE(server_.targets, (QStringList{"/feed/version.json", feedPath(second)}));
}

// A file that does not match its feed entry fails the update when its
// download ends: no update is offered, and the bad copy is gone.
void TestAppUpdater::downloadedFileChecked_data()
{
    QTest::addColumn<QByteArray>("firstServed");
    QTest::addColumn<QByteArray>("secondServed");
    QTest::addColumn<int>("badIndex");  // -1: both match
    QTest::newRow("both match") << QByteArray("new program") << QByteArray("new translation") << -1;
    // The last letter differs and the length does not, so the count of bytes cannot notice it and
    // the checksum has to.
    QTest::newRow("first differs, same size")
        << QByteArray("new prograM") << QByteArray("new translation") << 0;
    QTest::newRow("second differs, same size")
        << QByteArray("new program") << QByteArray("new translatioN") << 1;
}

void TestAppUpdater::downloadedFileChecked()
{
    QFETCH(QByteArray, firstServed);
    QFETCH(QByteArray, secondServed);
    QFETCH(int, badIndex);
    const QList<UpdateFile> files{record("/bin/", "brivola", "new program", 0755),
                                  record("/lang/", "im.en.qm", "new translation", 0644)};
    serve(feedJson(kNewVersion, kOwnVersion, files));
    serveFile(files[0], firstServed);
    serveFile(files[1], secondServed);

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    if (badIndex < 0) {
        QCOMPARE(events_,
                 (QStringList{"state:1", "state:2", "ready:" + kNewDisplay + ":0", "state:3"}));
        return;
    }
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    const QString bad = downloadPath(files[badIndex]);
    QVERIFY(logged("ERROR", "bad checksum: " + QDir::toNativeSeparators(bad)));
    QVERIFY(!QFileInfo::exists(bad));
    // A file after the bad one is not fetched.
    QCOMPARE(server_.targets.contains(feedPath(files[1])), badIndex == 1);
    // A download goes to the storage folder; the installation is not touched before
    // installUpdate().
    QCOMPARE(readFile(installPath(program_)), oldProgram_);
}

// A feed that does not arrive whole, or a file download that stops sending,
// ends the check as failed instead of leaving it running.
void TestAppUpdater::stalledReplyFails_data()
{
    QTest::addColumn<bool>("holdFeed");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("feed held") << true << QStringList{"state:1", "state:6"};
    QTest::newRow("file held") << false << QStringList{"state:1", "state:2", "state:6"};
}

void TestAppUpdater::stalledReplyFails()
{
    QFETCH(bool, holdFeed);
    QFETCH(QStringList, events);
    // Short limits, so that the test need not sit through the usual ones. cleanup() brings those
    // back.
    crv::autoupdate::updaterLimits().feedTimeoutMs = 300;
    crv::autoupdate::updaterLimits().stallTimeoutMs = 300;
    const QByteArray content(100000, 'n');
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    // 10 bytes of the feed or 1000 of the file arrive, so in both rows the reply has begun and
    // then stands still.
    if (holdFeed)
        server_.routes["/feed/version.json"].holdAfter = 10;
    else
        server_.routes[feedPath(file)].holdAfter = 1000;

    auto updater = makeUpdater();
    updater->checkUpdates();
    // Makes sure that the server has answered and stopped. Without it, a failure that came earlier
    // for another reason could pass for a stall.
    QVERIFY(QTest::qWaitFor([&]() { return server_.hasHeld(); }, 20000));
    QVERIFY(settle(*updater));
    QCOMPARE(events_, events);
    QVERIFY(
        logged("ERROR", QStringLiteral("network error: %1").arg(int(QNetworkReply::TimeoutError))));

    // The next check starts afresh once the server answers again.
    server_.clear();
    // clear() has removed the routes together with their holds, so both are made again with whole
    // answers.
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    QCOMPARE(readFile(downloadPath(file)), content);
}

void TestAppUpdater::downloadFolderBlocked()
{
    // A plain file has the name of the folder for downloads, so no folder can be made below it.
    QVERIFY(writeFile(storage_->path() + "/updates", "not a folder", 0644));
    const UpdateFile file = record("/bin/", "brivola", "new program", 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, "new program");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    QVERIFY(logged("ERROR",
                   "failed to create local file: " + QDir::toNativeSeparators(downloadPath(file))));
    // The local file is opened before the request goes out; when that fails, the server is not
    // asked for the file.
    QCOMPARE(server_.targets, QStringList{"/feed/version.json"});
}

void TestAppUpdater::downloadFileBlocked()
{
    // A non-empty folder stands where the downloaded file goes: the bad copy
    // cannot be removed, and the file cannot be opened for writing.
    const UpdateFile file = record("/bin/", "brivola", "new program", 0755);
    QVERIFY(writeFile(downloadPath(file) + "/inner", "x", 0644));
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, "new program");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    // The failed removal does not end the check. The file still counts as one to fetch, so state 2
    // is reached, and opening it is what fails the update.
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    const QString path = QDir::toNativeSeparators(downloadPath(file));
    QVERIFY(logged("ERROR", "bad size: " + path));
    QVERIFY(logged("ERROR", "failed to remove: " + path));
    QVERIFY(logged("ERROR", "failed to create local file: " + path));
    QCOMPARE(server_.targets, QStringList{"/feed/version.json"});
}

void TestAppUpdater::strayReplySignals()
{
    auto updater = makeUpdater();
    // The slot is called by hand, so no reply stands behind it. Even an updater at rest goes to
    // Failed then.
    updater->onReplyFinished();
    QCOMPARE(events_, QStringList{"state:6"});
    QVERIFY(logged("ERROR", "unknown reply finished"));

    const QByteArray content(50000, 'p');
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    server_.routes[feedPath(file)].holdAfter = 1000;
    events_.clear();
    updater->checkUpdates();
    QVERIFY(QTest::qWaitFor([&]() { return updater->bytesLoaded() == 1000; }, 20000));
    updater->onReplyReadyRead();  // not from the current reply
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    QVERIFY(logged("ERROR", "unknown data were received"));
    // The running download has been given up and its count set back to 0.
    QCOMPARE(updater->bytesLoaded(), 0);
}

void TestAppUpdater::installReplacesFiles()
{
    const QByteArray program = "new program";
    const UpdateFile file = record("/bin/", "brivola", program, 0755);
    const UpdateFile added = record("/lib/", "extra.so", "library", 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {file, translation_, added}));
    serveFile(file, program);
    serveFile(added, "library");
    // Left from an earlier version. After an installation the whole updates folder goes, this one
    // included.
    QVERIFY(writeFile(storage_->path() + "/updates/1.30.0.1/bin/brivola", "older", 0755));

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    events_.clear();
    updater->installUpdate();
    // The files are checked and moved while the loop keeps turning; asking
    // again meanwhile changes nothing.
    QCOMPARE(updater->state(), crv::autoupdate::Installing);
    updater->installUpdate();
    QVERIFY(logged("ERROR", "incorrect state for update installation (4)"));
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:4", "state:5"}));
    QVERIFY(logged("INFO", "restarting app..."));
    QCOMPARE(readFile(installPath(file)), program);
    QCOMPARE(QFileInfo(installPath(file)).permissions().toInt(), qtPermissions(0755));
    QCOMPARE(readFile(installPath(added)), QByteArray("library"));
    QCOMPARE(readFile(installPath(translation_)), oldTranslation_);
    QVERIFY(!QFileInfo::exists(storage_->path() + "/updates"));

    const QStringList bin = QDir(install_->path() + "/bin").entryList(QDir::Files);
    QCOMPARE(bin.size(), 2);
    // The old program is not overwritten but renamed: .rvbak and nine digits are added to its
    // name.
    const QRegularExpression backupName(QStringLiteral("^brivola\\.rvbak\\d{9}$"));
    // value(0) gives an empty string when nothing matches, which the next check reports together
    // with the contents of the folder.
    const QString backup = bin.filter(backupName).value(0);
    QVERIFY2(!backup.isEmpty(), qPrintable(bin.join(',')));
    QCOMPARE(readFile(install_->path() + "/bin/" + backup), oldProgram_);
    // A new file gets no backup, as there was nothing to move aside.
    QCOMPARE(QDir(install_->path() + "/lib").entryList(QDir::Files), QStringList{"extra.so"});

    // The first check of the new version removes the backups.
    QCOMPARE(updater->state(), crv::autoupdate::Restarting);
    updater->checkUpdates();
    QVERIFY(logged("ERROR", "failed to check, incorrect state (5)"));
    // Installing again while the program stops does not report a failure.
    updater->installUpdate();
    QVERIFY(logged("ERROR", "incorrect state for update installation (5)"));
    QCOMPARE(updater->state(), crv::autoupdate::Restarting);
    QCOMPARE(events_, (QStringList{"state:4", "state:5"}));
    // Plays the program after its restart: a second updater on the same folders. Its own version
    // is still 1.32.1, so the feed counts as newer, but the installed files match it by now.
    auto restarted = makeUpdater();
    serve(feedJson(kNewVersion, kOwnVersion, {file, translation_, added}));
    restarted->checkUpdates();
    QVERIFY(settle(*restarted));
    QVERIFY(logged("WARN", "nothing to update"));
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
}

void TestAppUpdater::installRollsBack()
{
    // A new file, a replaced one, one whose folder cannot be made (a plain
    // file has its name) and one that is never reached.
    const UpdateFile added = record("/", "added.txt", "added", 0644);
    const UpdateFile first = record("/bin/", "brivola", "new program", 0755);
    const UpdateFile blocked = record("/sub/", "b.txt", "blocked", 0644);
    const UpdateFile last = record("/lang/", "im.en.qm", "new translation", 0644);
    // /sub is a plain file, so the folder /sub/ cannot be made in the installation. The download
    // is not affected, as it goes to the storage folder.
    QVERIFY(writeFile(install_->path() + "/sub", "plain file", 0644));
    // Files are installed in the order of the feed: added and first are in place when blocked
    // fails, and last has not been touched.
    serve(feedJson(kNewVersion, kOwnVersion, {added, first, blocked, last}));
    serveFile(added, "added");
    serveFile(first, "new program");
    serveFile(blocked, "blocked");
    serveFile(last, "new translation");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    events_.clear();
    updater->installUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:4", "state:6"}));
    QVERIFY(logged("ERROR", "failed to create folder: " +
                                QDir::toNativeSeparators(install_->path() + "/sub/")));
    QVERIFY(logged("WARN", "rollback..."));
    QVERIFY(logged("ERROR", "updates installation failed"));

    QCOMPARE(readFile(installPath(first)), oldProgram_);
    QCOMPARE(readFile(installPath(last)), oldTranslation_);
    // The added file had no old copy that could come back, and it stays where it was put.
    QCOMPARE(readFile(installPath(added)), QByteArray("added"));
    QCOMPARE(readFile(install_->path() + "/sub"), QByteArray("plain file"));
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
    // This download was moved into the installation and is gone after the rollback. The two files
    // that did not get that far keep theirs, as the next lines show.
    QVERIFY(!QFileInfo::exists(downloadPath(first)));
    QCOMPARE(readFile(downloadPath(blocked)), QByteArray("blocked"));
    QCOMPARE(readFile(downloadPath(last)), QByteArray("new translation"));
}

void TestAppUpdater::installRenameFails()
{
    // A name of the longest length a folder entry may have leaves no room for
    // the backup suffix, so moving the old copy aside fails.
    const QString longName(255, QLatin1Char('n'));
    QVERIFY(writeFile(install_->path() + "/" + longName, "old long", 0644));
    const UpdateFile first = record("/bin/", "brivola", "new program", 0755);
    // Downloading works, as 255 characters just fit. The backup name with its 15 more, .rvbak and
    // nine digits, would need 270.
    const UpdateFile stuck = record("/", longName, "new long", 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {first, stuck}));
    serveFile(first, "new program");
    serveFile(stuck, "new long");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    events_.clear();
    updater->installUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:4", "state:6"}));
    // The digits of the backup name are not known beforehand, so the text stops at .rvbak and is
    // searched for inside the lines instead of through logged(). arg() puts the path into both
    // places of %1.
    const QString renaming =
        QStringLiteral("ERROR - app::updater - unable to rename %1 => %1.rvbak")
            .arg(QDir::toNativeSeparators(installPath(stuck)));
    QVERIFY(std::any_of(log_.cbegin(), log_.cend(),
                        [&](const QString& line) { return line.contains(renaming); }));
    QVERIFY(logged("WARN", "rollback..."));
    // The first file had been installed already, so it has to come back from its backup.
    QCOMPARE(readFile(installPath(first)), oldProgram_);
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
    QCOMPARE(readFile(installPath(stuck)), QByteArray("old long"));
    QCOMPARE(readFile(downloadPath(stuck)), QByteArray("new long"));
}

void TestAppUpdater::installRefusesLinksOut_data()
{
    QTest::addColumn<QString>("link");    // made in the install root
    QTest::addColumn<QString>("target");  // what it points to; "<outside>": a folder outside
    QTest::addColumn<QString>("path");    // the feed path of the new file
    QTest::addColumn<bool>("refused");

    QTest::newRow("folder outside") << "ext"
                                    << "<outside>"
                                    << "/ext/" << true;
    // /ext/a/b/ does not exist yet, so there is nothing to resolve at the full path. The part that
    // does exist, the link, is what leads outside.
    QTest::newRow("deeper, missing below") << "ext"
                                           << "<outside>"
                                           << "/ext/a/b/" << true;
    // The link is there but its target is not, so it cannot be shown to lead to a folder inside
    // the root.
    QTest::newRow("dangling") << "gone"
                              << "/nonexistent-folder/x"
                              << "/gone/" << true;
    QTest::newRow("system folder") << "proc"
                                   << "/proc/self"
                                   << "/proc/" << true;
    // A link that stays within the root is allowed: the file for /alias/ ends up in /lang/.
    QTest::newRow("folder inside") << "alias"
                                   << "<root>/lang"
                                   << "/alias/" << false;
}

void TestAppUpdater::installRefusesLinksOut()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFETCH(bool, refused);

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // The data rows are built before init() makes the folders, so their marks are replaced by the
    // real paths here.
    target.replace("<outside>", outside.path()).replace("<root>", install_->path());
    QVERIFY(QFile::link(target, install_->path() + "/" + link));
    const UpdateFile first = record("/bin/", "brivola", "new program", 0755);
    const UpdateFile through = record(path, "through.txt", "through", 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {first, through}));
    serveFile(first, "new program");
    serveFile(through, "through");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    // The link plays no part in the download; the refusal comes with the installation.
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    events_.clear();
    updater->installUpdate();
    QVERIFY(settle(*updater));
    if (!refused) {
        QCOMPARE(events_.value(0), QStringLiteral("state:4"));
        QCOMPARE(readFile(install_->path() + "/lang/through.txt"), QByteArray("through"));
        return;
    }
    QCOMPARE(events_, (QStringList{"state:4", "state:6"}));
    QVERIFY(logged("ERROR", "folder leads outside the install root: " +
                                QDir::toNativeSeparators(install_->path() + path)));
    QVERIFY(logged("ERROR", "bad update file: " + path + "through.txt"));
    // Nothing moved: no rollback was needed, and nothing was written outside.
    QVERIFY(!logged("WARN", "rollback..."));
    // first stands before the refused file in the feed and is still not installed: the checks run
    // over the files before the first one is moved.
    QCOMPARE(readFile(installPath(first)), oldProgram_);
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(readFile(downloadPath(first)), QByteArray("new program"));
    QCOMPARE(readFile(downloadPath(through)), QByteArray("through"));
}

void TestAppUpdater::installPreCheckFails()
{
    const UpdateFile file = record("/bin/", "brivola", "new program", 0755);
    const UpdateFile second = record("/lang/", "im.en.qm", "new translation", 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {file, second}));
    serveFile(file, "new program");
    serveFile(second, "new translation");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    // Same length, other content. The files were in order when the update became ready, so this is
    // noticed only because installUpdate() checks them again.
    QVERIFY(writeFile(downloadPath(file), "new prograM", 0755));
    QVERIFY(QFile::remove(downloadPath(second)));
    events_.clear();
    updater->installUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(events_, (QStringList{"state:4", "state:6"}));
    // Both files are reported: the check does not stop at the first bad one.
    QVERIFY(logged("ERROR", "bad checksum: " + QDir::toNativeSeparators(downloadPath(file))));
    QVERIFY(logged("ERROR", "file not exists: " + QDir::toNativeSeparators(downloadPath(second))));
    QVERIFY(logged("ERROR", "bad update file: /bin/brivola"));
    QVERIFY(logged("ERROR", "bad update file: /lang/im.en.qm"));
    QVERIFY(!logged("WARN", "rollback..."));
    QVERIFY(logged("ERROR", "updates installation failed"));
    QCOMPARE(readFile(installPath(file)), oldProgram_);
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
}

void TestAppUpdater::installOutsideReadyToInstall()
{
    auto updater = makeUpdater();
    // Nothing has been checked or downloaded yet. The request is refused in state 0 too, and it
    // ends in Failed.
    updater->installUpdate();
    QCOMPARE(events_, QStringList{"state:6"});
    QVERIFY(logged("ERROR", "incorrect state for update installation (0)"));

    const QByteArray content(50000, 'p');
    const UpdateFile file = record("/bin/", "brivola", content, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, content);
    server_.routes[feedPath(file)].holdAfter = 1000;
    events_.clear();
    updater->checkUpdates();
    QVERIFY(QTest::qWaitFor([&]() { return updater->bytesLoaded() == 1000; }, 20000));
    // Asking for the installation too early does not just get refused, it also gives up the
    // running download.
    updater->installUpdate();
    QCOMPARE(events_, (QStringList{"state:1", "state:2", "state:6"}));
    QVERIFY(logged("ERROR", "incorrect state for update installation (2)"));
    server_.release();
    // The rest of the file is sent after the failure. A late answer must not bring the updater
    // back to life, so it gets time to arrive before the state is checked.
    QTest::qWait(100);
    QCOMPARE(updater->state(), crv::autoupdate::Failed);
    QCOMPARE(readFile(installPath(file)), oldProgram_);
}

// A link standing where a new file goes is moved aside like an old file,
// never written through, whether its target exists or not.
void TestAppUpdater::installReplacesFileLinks_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("otherFileSystem");
    // QFileInfo::exists() is false for a link without a target although its name is taken, so a
    // test for an old file by that call alone would overlook it.
    QTest::newRow("dangling") << false << false;
    QTest::newRow("dangling, other file system") << false << true;
    QTest::newRow("to a file outside") << true << false;
    QTest::newRow("to a file outside, other file system") << true << true;
}

void TestAppUpdater::installReplacesFileLinks()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, otherFileSystem);
    if (otherFileSystem) {
        // /dev/shm is a file system of its own on Linux, so the download cannot simply be renamed
        // into place and has to be copied. A copy that opened the link for writing would write
        // into the link's target.
        storage_ = std::make_unique<QTemporaryDir>("/dev/shm/tst_appupdater-XXXXXX");
        QVERIFY(storage_->isValid());
    }
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString planted = outside.path() + "/planted";
    if (targetExists)
        QVERIFY(writeFile(planted, "outside", 0644));
    const UpdateFile linked = record("/lib/", "libextra.so", "new library", 0644);
    QVERIFY(QDir().mkpath(install_->path() + "/lib"));
    QVERIFY(QFile::link(planted, installPath(linked)));
    // program_ is installed unchanged, so the file in place of the link is the one to install.
    serve(feedJson(kNewVersion, kOwnVersion, {program_, linked}));
    serveFile(linked, "new library");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    updater->installUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::Restarting);

    const QFileInfo installed(installPath(linked));
    QVERIFY(!installed.isSymLink());
    QCOMPARE(readFile(installPath(linked)), QByteArray("new library"));
    // The target is as it was before: its content is kept, or it has not been made.
    QCOMPARE(readFile(planted), targetExists ? QByteArray("outside") : QByteArray("<missing>"));
    // QDir::System is needed to list a link whose target does not exist.
    const QStringList lib = QDir(install_->path() + "/lib").entryList(QDir::Files | QDir::System);
    QCOMPARE(lib.size(), 2);
    const QString backup = lib.filter(QRegularExpression("^libextra\\.so\\.rvbak\\d{9}$")).value(0);
    QVERIFY2(!backup.isEmpty(), qPrintable(lib.join(',')));
    // The backup is the link itself, still pointing to planted, and not a copy of what it points
    // to.
    QCOMPARE(QFileInfo(install_->path() + "/lib/" + backup).symLinkTarget(), planted);
}

// Downloads on another file system than the install root are copied into
// place, and a lax umask would open new files and folders to everyone: the
// installed files still get the feed's bits, never group or other write.
void TestAppUpdater::installedModes_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::addColumn<bool>("laxUmask");
    QTest::newRow("other file system") << true << false;
    QTest::newRow("lax umask") << false << true;
    QTest::newRow("other file system, lax umask") << true << true;
}

void TestAppUpdater::installedModes()
{
    QFETCH(bool, otherFileSystem);
    QFETCH(bool, laxUmask);
    if (otherFileSystem) {
        storage_ = std::make_unique<QTemporaryDir>("/dev/shm/tst_appupdater-XXXXXX");
        QVERIFY(storage_->isValid());
        // The device numbers show whether the two folders really lie on different file systems. If
        // they did not, these rows would prove nothing about copying.
        struct stat storage, install;
        QVERIFY(::stat(QFile::encodeName(storage_->path()).constData(), &storage) == 0);
        QVERIFY(::stat(QFile::encodeName(install_->path()).constData(), &install) == 0);
        QVERIFY2(storage.st_dev != install.st_dev, "/dev/shm is on the temporary folder's device");
    }
    // The umask belongs to the whole process. 0 takes no bits from new files, 022 takes the write
    // bits of group and others. The guard below puts the old value back, also when a failed
    // QVERIFY returns early.
    const mode_t umaskBefore = ::umask(laxUmask ? 0 : 022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });

    const UpdateFile program = record("/bin/", "brivola", "new program", 0755);
    UpdateFile readme = record("/share/doc/", "readme", "read me", 0644);
    // 0 prescribes no mode, so the checks below ask not for fixed bits but that group and others
    // cannot write.
    readme.permissions = 0;
    serve(feedJson(kNewVersion, kOwnVersion, {program, translation_, readme}));
    serveFile(program, "new program");
    serveFile(readme, "read me");

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);
    updater->installUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::Restarting);

    QCOMPARE(readFile(installPath(program)), QByteArray("new program"));
    QCOMPARE(QFileInfo(installPath(program)).permissions().toInt(), qtPermissions(0755));
    QCOMPARE(readFile(installPath(readme)), QByteArray("read me"));
    // The installation has to make both folders itself, so their modes are checked along with the
    // file's.
    const QStringList written{install_->path() + "/share", install_->path() + "/share/doc",
                              installPath(readme)};
    for (const QString& path : written) {
        const QFileDevice::Permissions bits = QFileInfo(path).permissions();
        QVERIFY2(!(bits & (QFileDevice::WriteGroup | QFileDevice::WriteOther)),
                 qPrintable(path + QStringLiteral(": %1").arg(bits.toInt(), 0, 16)));
        // A path that does not exist has no bits at all and would pass the check above; this one
        // catches it.
        QVERIFY(bits & QFileDevice::ReadOwner);
    }
}

// The disk of the install root fills while a download is copied into place:
// the partial copy goes, and the old files come back.
void TestAppUpdater::installDiskFullRollsBack()
{
    // The downloads have to lie on another file system: a rename writes no data and would not meet
    // the size limit set below.
    storage_ = std::make_unique<QTemporaryDir>("/dev/shm/tst_appupdater-XXXXXX");
    QVERIFY(storage_->isValid());
    // 4 MiB is four times the limit, while the new program with its 11 bytes stays far below it.
    // So the first file is installed and the second one fails on the way.
    const QByteArray big(4 * 1024 * 1024, 'b');
    const UpdateFile first = record("/bin/", "brivola", "new program", 0755);
    const UpdateFile large = record("/lang/", "im.en.qm", big, 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {first, large}));
    serveFile(first, "new program");
    serveFile(large, big);

    auto updater = makeUpdater();
    updater->checkUpdates();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->state(), crv::autoupdate::ReadyToInstall);

    // No file of this process may grow past 1 MiB until the installation ends.
    struct rlimit before;
    // The limit would stop the download too, so it is set once the update is ready.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, much as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The soft limit alone is lowered, since a process without special rights could not raise the
    // hard one again.
    small.rlim_cur = 1024 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto undo = [&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    };
    // Covers a check that fails and returns before undo() is called below.
    auto restore = qScopeGuard(undo);
    events_.clear();
    updater->installUpdate();
    QVERIFY(settle(*updater));
    // Taken back as soon as the installation has ended, so that the checks do not run under the
    // limit. dismiss() then keeps the guard from doing it a second time.
    undo();
    restore.dismiss();
    QCOMPARE(events_, (QStringList{"state:4", "state:6"}));
    QVERIFY(logged("WARN", "rollback..."));

    QCOMPARE(readFile(installPath(first)), oldProgram_);
    QCOMPARE(QFileInfo(installPath(first)).permissions().toInt(), qtPermissions(0755));
    QCOMPARE(readFile(installPath(translation_)), oldTranslation_);
    QCOMPARE(QDir(install_->path() + "/bin").entryList(QDir::Files), QStringList{"brivola"});
    // Neither a backup nor a part of the copy is left beside the old file.
    QCOMPARE(QDir(install_->path() + "/lang").entryList(QDir::Files), QStringList{"im.en.qm"});
    QCOMPARE(readFile(downloadPath(large)), big);
}

using testsupport::commandLine;
using testsupport::findRunning;

namespace {

QString fileMd5(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The hash reads the file itself, so a whole program need not be held in memory. An empty
    // result reports a file that could not be read.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QProcess* TestAppUpdater::startInSandbox(const QTemporaryDir& sandbox, const QString& program)
{
    auto* process = new QProcess(this);
    processes_.append(process);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Data and runtime folders of their own: the copies in one sandbox share a log and a
    // single-instance channel, and do not meet a copy in use on the machine.
    env.insert("XDG_DATA_HOME", sandbox.path() + "/home");
    env.insert("XDG_RUNTIME_DIR", sandbox.path() + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // No sound server: the program runs silent and starts none of its own.
    env.insert("PULSE_SERVER", "unix:" + sandbox.path() + "/no-sound");
    // No session bus: the new version's notice goes nowhere.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + sandbox.path() + "/no-bus");
    // The TLS configuration set in initTestCase holds for this process alone, so the started
    // program is given the feed address and the test authority through its environment.
    env.insert("UPDATE_HOST_FEED", server_.url("/feed"));
    env.insert("UPDATE_HOST_CA", tlsDir_.path() + "/ca.crt");
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(sandbox.path());
    process->start(program, {});
    return process;
}

QProcess* TestAppUpdater::startHost(const QTemporaryDir& sandbox)
{
    // The host runs from the very path that the update replaces, so it has to install over its own
    // program file.
    const QString program = installedProgram(sandbox);
    // The runtime folder gets mode 0700, which the XDG rules ask of it.
    if (!QDir().mkpath(QFileInfo(program).absolutePath()) ||
        !QDir().mkpath(sandbox.path() + "/run") ||
        !QFile::setPermissions(sandbox.path() + "/run",
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return nullptr;
    // A second name for the built host, or a copy across file systems.
    if (::link(UPDATE_HOST_EXE, QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(QStringLiteral(UPDATE_HOST_EXE), program))
        return nullptr;
    return startInSandbox(sandbox, program);
}

QString TestAppUpdater::hostLog(const QTemporaryDir& sandbox)
{
    QFile file(sandbox.path() + "/home/Brivola/data/Brivola.log");
    // No log yet gives an empty text, so a wait can poll this from the start.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestAppUpdater::restartStartsInstalledProgram()
{
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QByteArray program = readFile(QStringLiteral(BRIVOLA_EXE));
    // readFile() returns a short marker when the program cannot be read. Without this check the
    // marker would be served as the update.
    QVERIFY(program.size() > 1024);
    const UpdateFile file = record("/bin/", "brivola", program, 0755);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, program);
    // Kept to recognise the backup at the end, which has to be the old host byte for byte.
    const QString hostMd5 = fileMd5(QStringLiteral(UPDATE_HOST_EXE));
    QVERIFY(!hostMd5.isEmpty());

    QProcess* old = startHost(sandbox);
    QVERIFY(old);
    QVERIFY(old->waitForStarted(10000));
    // Taken while the process runs; QProcess gives 0 once it has ended.
    const qint64 oldPid = old->processId();
    const QString installed = installedProgram(sandbox);

    // The old copy installs, quits and starts the installed program.
    // Bounds below stay inside the test function's time limit even when
    // every wait runs out.
    QVERIFY2(QTest::qWaitFor([old] { return old->state() == QProcess::NotRunning; }, 150000),
             qPrintable(hostLog(sandbox)));
    QCOMPARE(old->exitStatus(), QProcess::NormalExit);
    QCOMPARE(old->exitCode(), 0);
    const QString log = hostLog(sandbox);
    QVERIFY2(log.contains(" - INFO - app::updater - restarting app...\n"), qPrintable(log));
    QVERIFY(log.contains(" - INFO - app - restarting...\n"));
    QVERIFY(!log.contains(" - ERROR - app::updater - "));

    qint64 pid = -1;
    QVERIFY(QTest::qWaitFor([&] { return (pid = findRunning(installed, oldPid)) > 0; }, 20000));
    // From here on cleanup() kills the new copy if a later check fails.
    detached_.append(pid);
    QCOMPARE(commandLine(pid), (QStringList{QFileInfo(installed).canonicalFilePath(), "restart"}));
    // It waits for the old copy to be gone and then starts up for itself.
    QVERIFY(QTest::qWaitFor(
        [&] { return hostLog(sandbox).count(" - INFO - app - initialization successful") == 2; },
        60000));
    // The log has counted two start-ups, one for each copy. The process id is still the same, so
    // the new copy has not started itself once more.
    QCOMPARE(findRunning(installed, oldPid), pid);

    QCOMPARE(fileMd5(installed), file.checksum);
    const QStringList bin = QDir(QFileInfo(installed).absolutePath()).entryList(QDir::Files);
    QCOMPARE(bin.size(), 2);
    const QString backup = bin.filter(QRegularExpression("^brivola\\.rvbak\\d{9}$")).value(0);
    QVERIFY2(!backup.isEmpty(), qPrintable(bin.join(',')));
    QCOMPARE(fileMd5(QFileInfo(installed).absolutePath() + "/" + backup), hostMd5);
    QVERIFY(!QFileInfo::exists(sandbox.path() + "/home/Brivola/data/updates"));

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // The process is already killed and its number may be given to another one, so cleanup() must
    // not send a signal to it.
    detached_.removeAll(pid);
    QTRY_VERIFY_WITH_TIMEOUT(findRunning(installed, oldPid) < 0, 10000);
}

void TestAppUpdater::restartImpossibleKeepsProgram()
{
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    // Checked and installed like any file, but nothing can start it.
    const QByteArray program = "#!/bin/sh\nexit 0\n";
    // Mode 0644 has no execute bit: the file passes the checks and is installed, and then the
    // start fails.
    const UpdateFile file = record("/bin/", "brivola", program, 0644);
    serve(feedJson(kNewVersion, kOwnVersion, {file}));
    serveFile(file, program);
    const QString hostMd5 = fileMd5(QStringLiteral(UPDATE_HOST_EXE));

    QProcess* old = startHost(sandbox);
    QVERIFY(old);
    const QString installed = installedProgram(sandbox);
    // The old copy keeps running in this test, so the log tells when it is done and not the end of
    // the process.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return hostLog(sandbox).contains(
                         " - ERROR - app::updater - updates installation failed\n");
                 },
                 150000),
             qPrintable(hostLog(sandbox)));
    const QString log = hostLog(sandbox);
    QVERIFY2(log.contains(" - ERROR - app::updater - new version cannot be started: " +
                          QFileInfo(installed).canonicalFilePath() + "\n"),
             qPrintable(log));
    QVERIFY(log.contains(" - WARN - app::updater - rollback...\n"));
    // Neither the updater nor the application may announce a restart, as the old copy goes on
    // running.
    QVERIFY(!log.contains(" - INFO - app::updater - restarting app...\n"));
    QVERIFY(!log.contains(" - INFO - app - restarting...\n"));

    // Still running and serving its channel: another copy hands over to it.
    QProcess* second = startInSandbox(sandbox, QStringLiteral(BRIVOLA_EXE));
    // The second copy has the same runtime folder, so it finds the channel of the old one and ends
    // by itself. That the old one still answers is the point of this step.
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
    QCOMPARE(second->exitCode(), 255);
    QCOMPARE(old->state(), QProcess::Running);
    QVERIFY(!hostLog(sandbox).contains("cleanup and finish"));

    // The old program is back in place, with no backup beside it.
    QCOMPARE(fileMd5(installed), hostMd5);
    // The rollback has to bring back the mode with the content, or the program could not be
    // started the next time.
    QVERIFY(QFileInfo(installed).isExecutable());
    QCOMPARE(QDir(QFileInfo(installed).absolutePath()).entryList(QDir::Files),
             QStringList{"brivola"});
}

QTEST_GUILESS_MAIN(TestAppUpdater)

#include "tst_appupdater.moc"
