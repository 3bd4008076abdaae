#pragma once

// Named set-ups of the standalone server for trying the client by hand or
// from a script: the services a scenario needs over one running server, and
// a line on standard output for every request that arrives.
//
//     testserver::TestServer server;
//     server.start(QHostAddress::LocalHost, 8085);
//     auto scenario = testserver::Scenario::make("signin", server);

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

namespace testsupport {
class HttpServer;
}

namespace testserver {

class TestServer;

class Scenario {
public:
    // The scenario of that name over a started server; null for an unknown
    // name.
    static std::unique_ptr<Scenario> make(const QString& name, TestServer& server);
    static QStringList names();

    virtual ~Scenario() = default;
    // What a person types to get in, as lines for the terminal.
    virtual QStringList instructions() const = 0;
    // Called with each token the reCAPTCHA test script issues.
    virtual void acceptRecaptchaToken(const QString& token) = 0;
    // Stands in for a signed-in phone that scans every QR code the clients
    // show now; each such client's next check signs it in.
    virtual void approveQrCodes() = 0;
    // Stands in for a community administrator who invites a demo account
    // into a community it may not register in now; nothing by default.
    virtual void invite() {}
    // Called once with a listening plain-HTTP server for the media files the
    // scenario's answers point at (the GIF catalogue's).
    virtual void serveMedia(testsupport::HttpServer& web) { (void)web; }
    // The next `times` requests of that method (-1: all) get the error
    // object instead of their answer; nothing by default.
    virtual void failNext(quint32 methodId, const QByteArray& errorBody, int times)
    {
        (void)methodId;
        (void)errorBody;
        (void)times;
    }
    // Parts of files of at least `minSize` bytes are answered `delayMs` late,
    // so that downloads take a while.
    virtual void setFilePace(qint64 minSize, qint32 delayMs)
    {
        (void)minSize;
        (void)delayMs;
    }
    // A scenario with a demo world gains a large group and channel of
    // `members` more users, its group chattering every `intervalMs`.
    virtual void gatherCrowd(int members, int intervalMs)
    {
        (void)members;
        (void)intervalMs;
    }
};

}  // namespace testserver
