// brivola-testserver: the loopback test server on its own, for trying the
// client by hand. Prints the address, the RSA key values for the client's
// test configuration and every event; runs until it is interrupted. With a
// scenario it also answers as that scenario's accounts and lists, on port
// 8085 unless another is given, and prints every request and, in place of
// mail, every code it mails. SIGUSR1 closes every client connection, for
// trying the clients' reconnection; SIGUSR2 approves the QR codes the
// clients show, as a phone signed in as the scenario's first account would;
// SIGURG has the scenario invite an account into a community, as that
// community's administrator would; SIGHUP fails the next user difference
// with the missed-updates error, so that the client starts the community
// over (send SIGUSR1 after it: the reconnected client asks for one).
// A scenario's media files (the GIF catalogue's) come from a plain-HTTP web
// server of their own on the same address, as the clients' media downloads
// trust only the system's certificate authorities. --slow-files answers the
// parts of large files late, so that a download's progress can be watched.
// --fail answers requests of a method with an error of the service, so that
// what a person sees of it can be tried.

#include "tests/server/dropsignal.h"
#include "tests/server/scenario.h"
#include "tests/server/sessions.h"
#include "tests/server/signalaction.h"
#include "tests/server/testserver.h"
#include "tests/support/httpserver.h"
#include "tests/support/recaptchascript.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/difference.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// One --fail value, "<request>=<error>[:<times>]": the request's class name
// (TLPSendMessage), the error flood, internal or forbidden, and how many
// requests get it (all by default).
struct Failure {
    quint32 methodId = 0;
    QByteArray errorBody;
    int times = -1;
};

std::optional<Failure> parseFailure(const QString& text)
{
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    const QString method = text.left(equals);
    QStringList rest = text.mid(equals + 1).split(u':');
    if (rest.size() > 2)
        return std::nullopt;
    Failure failure;
    if (rest.size() == 2) {
        bool ok = false;
        failure.times = rest.at(1).toInt(&ok);
        if (!ok || failure.times <= 0)
            return std::nullopt;
    }
    const QString& kind = rest.at(0);
    if (kind == QLatin1String("flood"))
        failure.errorBody = testserver::objectBytes(tl::TL_errorBadRequestFloodWait20());
    else if (kind == QLatin1String("internal"))
        failure.errorBody = testserver::objectBytes(tl::TL_errorInternalServerError());
    else if (kind == QLatin1String("forbidden"))
        failure.errorBody = testserver::objectBytes(tl::TL_errorForbidden());
    else
        return std::nullopt;
    const QString suffix = QStringLiteral("::") + method;
    for (const tl::testsupport::ManifestEntry& entry : tl::testsupport::manifest()) {
        if (entry.kind == tl::testsupport::IdKind::Request &&
            QLatin1String(entry.name).endsWith(suffix)) {
            failure.methodId = entry.id;
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivola-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback protocol server for tests."));
    parser.addHelpOption();
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Listen address (127.x.y.z)."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Listen port (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption skewOption(QStringLiteral("skew"),
                                        QStringLiteral("Server time skew in seconds."),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption scenarioOption(
        QStringLiteral("scenario"),
        QStringLiteral("Answer as a scenario: %1.")
            .arg(testserver::Scenario::names().join(QLatin1String(", "))),
        QStringLiteral("name"));
    const QCommandLineOption webCertOption(
        QStringLiteral("web-cert"),
        QStringLiteral("PEM certificate of the HTTPS web server (the reCAPTCHA test script)."),
        QStringLiteral("file"));
    const QCommandLineOption webKeyOption(QStringLiteral("web-key"),
                                          QStringLiteral("PEM key of that certificate."),
                                          QStringLiteral("file"));
    const QCommandLineOption webPortOption(QStringLiteral("web-port"),
                                           QStringLiteral("Port of the web server (0: any)."),
                                           QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption siteKeyOption(QStringLiteral("site-key"),
                                           QStringLiteral("The reCAPTCHA site key it accepts."),
                                           QStringLiteral("key"));
    const QCommandLineOption slowFilesOption(
        QStringLiteral("slow-files"),
        QStringLiteral("Answer each part of a file of 1 MiB or more this many milliseconds late, "
                       "to watch downloads (with a scenario)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption crowdOption(
        QStringLiteral("crowd"),
        QStringLiteral(
            "The demo world gains a group and a channel of this many more users (8000 at most)."),
        QStringLiteral("members"), QStringLiteral("0"));
    const QCommandLineOption failOption(
        QStringLiteral("fail"),
        QStringLiteral("Answer requests of a method with an error of the service (with a "
                       "scenario): <request>=<flood|internal|forbidden>[:<times>], for example "
                       "TLPSendMessage=flood:2; may be repeated."),
        QStringLiteral("failure"));
    parser.addOptions({addressOption, portOption, skewOption, scenarioOption, webCertOption,
                       webKeyOption, webPortOption, siteKeyOption, slowFilesOption, crowdOption,
                       failOption});
    parser.process(app);
    QList<Failure> failures;
    for (const QString& value : parser.values(failOption)) {
        const std::optional<Failure> failure = parseFailure(value);
        if (!failure) {
            QTextStream(stderr) << "not a failure: " << value << '\n';
            return 2;
        }
        failures.append(*failure);
    }
    const QString scenarioName = parser.value(scenarioOption);
    if (parser.isSet(scenarioOption) && !testserver::Scenario::names().contains(scenarioName)) {
        QTextStream(stderr) << "unknown scenario: " << scenarioName << '\n';
        return 2;
    }
    quint16 port = quint16(parser.value(portOption).toUInt());
    if (!parser.isSet(portOption) && parser.isSet(scenarioOption))
        port = 8085;

    const QHostAddress address(parser.value(addressOption));
    if (address.isNull() || !address.isLoopback()) {
        QTextStream(stderr) << "not a loopback address: " << parser.value(addressOption) << '\n';
        return 2;
    }
    testserver::TestServer server;
    server.setTimeSkew(parser.value(skewOption).toInt());
    QTextStream out(stdout);
    server.setEventObserver([](const testserver::ServerEvent& e) {
        QTextStream line(stdout);
        line << e.msecs << " ms [" << e.connection << "] " << testserver::eventKindName(e.kind);
        if (!e.detail.isEmpty())
            line << ": " << e.detail;
        line << Qt::endl;
    });
    if (!server.start(address, port)) {
        QTextStream(stderr) << "cannot listen on " << address.toString() << ':' << port << '\n';
        return 1;
    }
    const testserver::DropSignal drop(server, SIGUSR1);
    std::unique_ptr<testserver::Scenario> scenario;
    if (!scenarioName.isEmpty())
        scenario = testserver::Scenario::make(scenarioName, server);
    if (scenario) {
        scenario->setFilePace(qint64(1) << 20, parser.value(slowFilesOption).toInt());
        // The crowd's group chatters every two seconds.
        scenario->gatherCrowd(parser.value(crowdOption).toInt(), 2000);
        for (const Failure& failure : std::as_const(failures))
            scenario->failNext(failure.methodId, failure.errorBody, failure.times);
    }
    // A phone that scans the QR codes shown, on demand.
    const testserver::SignalAction approve(SIGUSR2, [&scenario] {
        if (scenario)
            scenario->approveQrCodes();
    });

    // A community administrator's invitation, on demand.
    const testserver::SignalAction invite(SIGURG, [&scenario] {
        if (scenario)
            scenario->invite();
    });

    // A community starting over on demand: the next user difference that a
    // client asks for (after a dropped connection, say) fails with the
    // missed-updates error.
    const testserver::SignalAction missed(SIGHUP, [&scenario] {
        if (scenario)
            scenario->failNext(
                tl::updates::TLPGetUserDifference::kTypeId,
                testserver::objectBytes(tl::TL_errorInternalServerErrorMissedUserUpdates()), 1);
    });

    // The web server: the reCAPTCHA test script in pass mode, its tokens
    // handed to the scenario.
    testsupport::HttpServer web;
    testsupport::RecaptchaScript recaptcha(parser.value(siteKeyOption));
    if (parser.isSet(webCertOption)) {
        QFile certificateFile(parser.value(webCertOption));
        QFile keyFile(parser.value(webKeyOption));
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read the web certificate or key\n";
            return 2;
        }
        const QSslCertificate certificate(&certificateFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || key.isNull()) {
            QTextStream(stderr) << "not a PEM certificate and RSA key\n";
            return 2;
        }
        web.setTls(certificate, key);
        recaptcha.install(web);
        recaptcha.setTokenHandler([&scenario](const QString& token) {
            QTextStream(stdout) << "recaptcha token " << token << Qt::endl;
            if (scenario)
                scenario->acceptRecaptchaToken(token);
        });
        if (!web.listen(address, quint16(parser.value(webPortOption).toUInt()))) {
            QTextStream(stderr) << "cannot listen for the web server\n";
            return 1;
        }
    }
    out << "listening on " << server.address().toString() << ':' << server.port() << '\n'
        << "rsa modulus " << server.rsaModulusHex() << '\n'
        << "rsa exponent " << server.rsaExponentHex() << '\n'
        << "key fingerprint " << server.keyFingerprintText() << Qt::endl;
    if (web.isListening())
        out << "web " << web.baseUrl() << Qt::endl;
    testsupport::HttpServer media;
    if (scenario) {
        if (!media.listen(address, 0)) {
            QTextStream(stderr) << "cannot listen for the media web server\n";
            return 1;
        }
        scenario->serveMedia(media);
        out << "gif files " << media.baseUrl() << Qt::endl;
    }
    if (drop.isActive())
        out << "drop connections kill -USR1 " << QCoreApplication::applicationPid() << Qt::endl;
    if (scenario && approve.isActive())
        out << "approve QR codes kill -USR2 " << QCoreApplication::applicationPid() << Qt::endl;
    if (scenario) {
        for (const QString& line : scenario->instructions())
            out << line << '\n';
        out << "scenario " << scenarioName << " ready" << Qt::endl;
    }
    // The stop signals end the event loop, so that the scenario's media
    // server stops and its temporary folder goes with it. SIGINT stays
    // ignored where it was, as shells start background jobs.
    const testserver::SignalAction terminate(SIGTERM, [] { QCoreApplication::quit(); });
    struct sigaction interruptHandling = {};
    std::optional<testserver::SignalAction> interrupt;
    if (::sigaction(SIGINT, nullptr, &interruptHandling) == 0 &&
        interruptHandling.sa_handler != SIG_IGN)
        interrupt.emplace(SIGINT, [] { QCoreApplication::quit(); });
    const int code = app.exec();
    scenario.reset();
    return code;
}
