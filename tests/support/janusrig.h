#pragma once

// A private media server for the conference tests: one `janus` per test
// program, with a configuration folder of its own in a temporary folder
// (the HTTP API on 127.0.0.1 and a free port, only the AudioBridge and
// VideoRoom plugins, ICE gathering on the one media link, its candidates
// trickled), stopped by its pid. The program runs in the network namespace
// that tests/support/netnsrun.sh makes: there the media link is a veth
// interface carrying a 127.x address, since the media server gathers no
// candidate on a loopback interface. The folders of the installed plugins and transports come from
// the build (BRIVOLA_JANUS_PLUGINS and BRIVOLA_JANUS_TRANSPORTS).
//
//     testsupport::JanusRig janus;
//     QVERIFY2(janus.start(), qPrintable(janus.error()));
//     QJsonObject info = janus.call("/info");

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>

namespace testsupport {

class JanusRig {
public:
    JanusRig() = default;
    ~JanusRig() { stop(); }
    JanusRig(const JanusRig&) = delete;
    JanusRig& operator=(const JanusRig&) = delete;

    // Writes the configuration, starts the server and waits up to 10 s for
    // its info to answer.
    bool start()
    {
        if (process_)
            return true;
        link_ = qEnvironmentVariable("BRIVOLA_TEST_MEDIA_LINK");
        address_ = qEnvironmentVariable("BRIVOLA_TEST_MEDIA_ADDRESS");
        if (link_.isEmpty() || address_.isEmpty())
            return fail("no media link: the test must run through netnsrun.sh");
#if defined(BRIVOLA_JANUS_PLUGINS) && defined(BRIVOLA_JANUS_TRANSPORTS)
        const QString plugins = QStringLiteral(BRIVOLA_JANUS_PLUGINS);
        const QString transports = QStringLiteral(BRIVOLA_JANUS_TRANSPORTS);
#else
        const QString plugins;
        const QString transports;
#endif
        if (plugins.isEmpty() || transports.isEmpty())
            return fail("the build found no janus plugins (scripts/setup-debian.sh installs them)");
        if (!dir_.isValid())
            return fail("no temporary folder");
        port_ = freePort();
        if (port_ == 0)
            return fail("no free port on 127.0.0.1");
        if (!writeConfiguration(plugins, transports))
            return false;
        network_.setProxy(QNetworkProxy::NoProxy);

        process_ = std::make_unique<QProcess>();
        process_->setStandardOutputFile(dir_.filePath("janus.log"));
        process_->setStandardErrorFile(dir_.filePath("janus.log"), QIODevice::Append);
        // Ends with this program, also when a test crashes.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_->start("janus", {"--config=" + dir_.filePath("janus.jcfg"),
                                  "--configs-folder=" + dir_.path(), "--disable-colors"});
        if (!process_->waitForStarted(5000)) {
            process_.reset();
            return fail("cannot start janus");
        }
        QDeadlineTimer deadline(10000);
        while (true) {
            const QJsonObject info = call(QStringLiteral("/info"), {}, 1000);
            if (info.value("janus").toString() == QLatin1String("server_info"))
                return true;
            if (process_->state() != QProcess::Running || process_->waitForFinished(50)) {
                process_.reset();
                return fail("janus exited: " + log());
            }
            if (deadline.hasExpired()) {
                stop();
                return fail("janus does not answer its info: " + log());
            }
        }
    }

    // Stops the server by its pid.
    void stop()
    {
        if (!process_)
            return;
        if (process_->state() != QProcess::NotRunning) {
            ::kill(pid_t(process_->processId()), SIGTERM);
            if (!process_->waitForFinished(5000)) {
                ::kill(pid_t(process_->processId()), SIGKILL);
                process_->waitForFinished(3000);
            }
        }
        process_.reset();
    }

    bool running() const
    {
        return process_ && process_->state() == QProcess::Running;
    }
    qint64 pid() const
    {
        return process_ ? process_->processId() : 0;
    }
    QString error() const
    {
        return error_;
    }
    quint16 port() const
    {
        return port_;
    }
    // The root of the HTTP API ("http://127.0.0.1:<port>/janus").
    QUrl url() const
    {
        return QUrl(QString("http://127.0.0.1:%1/janus").arg(port_));
    }
    // The interface and address ICE gathers on.
    QString mediaLink() const
    {
        return link_;
    }
    QString mediaAddress() const
    {
        return address_;
    }

    // One request to the HTTP API below url(): a POST of `body` with a
    // transaction added, or a GET when `body` is empty. Gives the answer, or
    // an empty object on an HTTP error or after `timeoutMs`.
    QJsonObject call(const QString& path, QJsonObject body = {}, int timeoutMs = 5000)
    {
        QNetworkRequest request(QUrl(url().toString() + path));
        request.setTransferTimeout(timeoutMs);
        std::unique_ptr<QNetworkReply> reply;
        if (body.isEmpty()) {
            reply.reset(network_.get(request));
        } else {
            body.insert("transaction", QString::number(++transaction_));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            reply.reset(network_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        }
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QString log() const
    {
        QFile file(dir_.filePath("janus.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll().right(3000));
    }

private:
    // A port nobody listens on now; the namespace is the program's own, so
    // nothing else takes it before the server does.
    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    bool writeFile(const QString& name, const QString& text)
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return fail("cannot write " + name);
        return true;
    }

    // Folders holding links to the wanted modules only, so that nothing else
    // the package ships is loaded.
    bool linkModules(const QString& folder, const QString& from, const QStringList& names)
    {
        QDir(dir_.path()).mkpath(folder);
        for (const QString& name : names) {
            if (!QFile::link(from + "/" + name, dir_.filePath(folder + "/" + name)))
                return fail("cannot link " + name + " from " + from);
        }
        return true;
    }

    bool writeConfiguration(const QString& plugins, const QString& transports)
    {
        if (!linkModules("plugins", plugins,
                         {"libjanus_audiobridge.so", "libjanus_videoroom.so"}) ||
            !linkModules("transports", transports, {"libjanus_http.so"}))
            return false;
        for (const char* empty : {"events", "loggers"})
            QDir(dir_.path()).mkpath(empty);
        const QString root = dir_.path();
        return writeFile("janus.jcfg", QString("general: {\n"
                                               "\tconfigs_folder = \"%1\"\n"
                                               "\tplugins_folder = \"%1/plugins\"\n"
                                               "\ttransports_folder = \"%1/transports\"\n"
                                               "\tevents_folder = \"%1/events\"\n"
                                               "\tloggers_folder = \"%1/loggers\"\n"
                                               "\tdebug_level = 4\n"
                                               "}\n"
                                               "nat: {\n"
                                               "\tnice_debug = false\n"
                                               "\tfull_trickle = true\n"
                                               "\tice_enforce_list = \"%2\"\n"
                                               "}\n"
                                               "events: {\n"
                                               "\tbroadcast = false\n"
                                               "}\n")
                                           .arg(root, link_)) &&
               writeFile("janus.transport.http.jcfg", QString("general: {\n"
                                                              "\tjson = \"plain\"\n"
                                                              "\tbase_path = \"/janus\"\n"
                                                              "\thttp = true\n"
                                                              "\tip = \"127.0.0.1\"\n"
                                                              "\tport = %1\n"
                                                              "\thttps = false\n"
                                                              "}\n"
                                                              "admin: {\n"
                                                              "\tadmin_http = false\n"
                                                              "\tadmin_https = false\n"
                                                              "}\n")
                                                          .arg(port_)) &&
               writeFile("janus.plugin.audiobridge.jcfg", "general: {\n}\n") &&
               writeFile("janus.plugin.videoroom.jcfg", "general: {\n}\n");
    }

    bool fail(const QString& text)
    {
        error_ = text;
        return false;
    }

    QTemporaryDir dir_;
    QNetworkAccessManager network_;
    std::unique_ptr<QProcess> process_;
    QString link_;
    QString address_;
    QString error_;
    quint16 port_ = 0;
    int transaction_ = 0;
};

}  // namespace testsupport
