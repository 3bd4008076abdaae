// The other end of the two-client call tests: the core without its GUI,
// signed in as the second account at the loopback server the test names.
// The first line on standard input is the set-up (JSON); then one command a
// line: "call <user> audio|screen", "conference <chat> <call id> <creator>
// [video]" (an invitation to that conference, with video allowed when
// "video" is given, taken), "share" (shares the first screen in the
// running call), "microphone" (the switch; it prints
// "microphone on|off"), "camera" (the camera switch; it prints "camera
// on|off"), "videos" (subscribes to every participant's video;
// each subscription's frame colour then goes out as "subscription <id> colour
// <rrggbb>" whenever it changes), "substream <id> <n>", "unsubscribe <id>"
// (it prints "removed <id>" when a subscription goes), "drop",
// "quit". It accepts incoming calls and prints "ready", "state <n>" and
// "callid <id>" lines on standard output. With "selfUser" in the set-up the
// model holds that own user; with "errorLines" true every ERROR log line goes
// out too, as "error <line>". With "camera": "<rrggbb>" the only capture
// device is a generated camera sending 640 x 480 frames of that colour;
// "picture <width> <height> <rotation>" then has it send frames of that size
// and rotation (it prints the line back).

#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

#include "app/appservicesimpl.h"
#include "app/core/applog.h"
#include "app/core/authkey.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "config/authkeyrecord.h"
#include "config/callsconfig.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "net/backendipresolver.h"
#include "net/networkserviceimpl.h"
#include "net/servicelocator.h"
#include "tests/base/api/profilerig.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/calls/rendererframe.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/support/discoveryservers.h"
#include "voxalin/voxalin.h"

namespace {

using crv::calls::CallsManager;

void say(const QByteArray& line)
{
    // One write a line: log lines come from other threads too.
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

class CallPeer : public QObject {
public:
    CallPeer() : input_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&input_, &QSocketNotifier::activated, this, &CallPeer::readInput);
        connect(&connectTimer_, &QTimer::timeout, this, &CallPeer::checkConnected);
        connectTimer_.setInterval(50);
    }
    ~CallPeer() override { finish(); }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input_.setEnabled(false);
            quit();
            return;
        }
        pending_.append(chunk, qsizetype(got));
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (!setUp_)
                setUp(line);
            else
                command(line);
        }
    }

    void setUp(const QByteArray& line)
    {
        setUp_ = true;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // A log file for looking into a failed run.
        if (qEnvironmentVariableIsSet("BRIVOLA_CALLPEER_LOG"))
            crv::AppLog::instance()->init(crv::LogExtended,
                                          qEnvironmentVariable("BRIVOLA_CALLPEER_LOG"));
        if (o["errorLines"].toBool()) {
            crv::AppLog::instance()->setLogLevel(crv::LogExtended);
            QObject::connect(
                crv::AppLog::instance(), &crv::AppLog::newMessage, crv::AppLog::instance(),
                [](const QString& line) {
                    if (line.contains(QLatin1String("ERROR - ")))
                        say("error " + line.simplified().toUtf8());
                },
                Qt::DirectConnection);
        }
        crv::config::setStorageRootPath(storage_.path());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(o["ca"].toString().toLatin1()));
        QSslConfiguration::setDefaultConfiguration(tls);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

        crv::config::setTestServerKey(o["modulus"].toString(), o["exponent"].toString(),
                                      o["fingerprint"].toString());
        crv::config::setTestApiHost(o["apiHost"].toString());
        crv::config::setTestDefaultServerAddress(o["defaultAddress"].toString());
        QList<crv::config::DnsResolver> resolvers;
        for (const QJsonValue& entry : o["resolvers"].toArray())
            resolvers.append({entry.toArray().at(0).toString(), entry.toArray().at(1).toInt()});
        crv::config::setTestDnsResolvers(resolvers);
        crv::config::setTestWebArchive(o["archive"].toString(), o["snapshot"].toString());
        crv::net::BackendIpResolver::setTestDnsPort(quint16(o["dnsPort"].toInt()));
        crv::config::setDcEndpoints({});
        crv::config::setSavedEndpoint({});

        crv::config::CallsConfig settings = crv::config::callsConfig();
        settings.setAudioInputDevice(o["microphone"].toString());
        settings.setAudioPlaybackDevice(o["speaker"].toString());
        for (const QJsonValue& feature : o["featuresOff"].toArray())
            settings.setFeature(feature.toString(), false);
        crv::config::setCallsConfig(settings);
        if (o.contains("camera")) {
            const uint32_t colour = o["camera"].toString().toUInt(nullptr, 16);
            callscreenstest::Picture picture;
            picture.left = colour;
            picture.right = colour;
            callscreenstest::setCameraPicture(picture);
            cameraPicture_ = picture;
            generatedCamera_ = callscreenstest::initializeLibrary();
            if (!generatedCamera_) {
                say("failed camera");
                return;
            }
        }
        if (!crv::calls::initializeCallLibrary()) {
            say("failed call library");
            return;
        }

        service_ = new crv::net::NetworkServiceImpl();
        if (!crv::ServiceLocator::instance()->registerService(service_) ||
            !crv::initPlatform(&environment_)) {
            say("failed service");
            return;
        }
        const QByteArray key = QByteArray::fromHex(o["key"].toString().toLatin1());
        // The key the server signed in; the manager starts the service with it.
        crv::config::authKeyRecord().reset();
        crv::config::authKeyRecord().key = crv::base::makeAuthKey(key.constData());
        crv::config::setExitReason(crv::ExitReasonRunning);
        // The Context's update handlers hand call signalling to the manager,
        // and its call controllers ask for what the updates leave out.
        crv::calls::registerCallSignalling();
        crv::calls::registerContextMembers();
        manager_ =
            std::make_unique<crv::base::RVAppManager>(crv::AppServices::instance(), service_);
        organizationId_ = o["organization"].toInt();
        token_ = o["token"].toString();
        peerUser_ = o["peerUser"].toInt();
        selfUser_ = o["selfUser"].toInt();
        organization_ = std::make_unique<crv::base::RVOrganization>(
            nullptr, organizationId_, QStringLiteral("Org"), QString(), QString(), QString(), false,
            nullptr, nullptr, nullptr, crv::base::RVOrganization::Registered);

        // The colour of a subscription's frames, said whenever it changes.
        connect(CallsManager::instance(), &CallsManager::subscriptionRendererChanged, this,
                [this](tsubscriptionid id, crv::voxalin::VideoRendererPtr renderer,
                       crv::voxalin::VideoRendererType) {
                    subscriptionId_ = id;
                    subscription_ = std::move(renderer);
                    lastColour_.clear();
                    colourTimer_.start();
                });
        connect(CallsManager::instance(), &CallsManager::subscriptionRemoved, this,
                [this](tsubscriptionid id) {
                    say("removed " + QByteArray::number(qint64(id)));
                    if (id == subscriptionId_) {
                        colourTimer_.stop();
                        subscription_.reset();
                    }
                });
        colourTimer_.setInterval(100);
        connect(&colourTimer_, &QTimer::timeout, this, &CallPeer::sayColour);

        crv::CallEntity* call = CallsManager::instance()->callEntity();
        connect(call, &crv::CallEntity::stateChanged, this, [this, call](crv::CallStates state) {
            say("state " + QByteArray::number(int(state)));
            if (state == crv::CONNECTING && call->isIncoming())
                QTimer::singleShot(0, this, [] { CallsManager::instance()->acceptCall(); });
        });
        if (!manager_->start()) {
            say("failed start");
            return;
        }
        connectTimer_.start();
    }

    void checkConnected()
    {
        if (service_->state() != crv::net::ServiceConnected)
            return;
        connectTimer_.stop();
        manager_->createContext(organization_.get());
        crv::base::Context* context = manager_->findContext(organizationId_);
        if (!context) {
            say("failed context");
            return;
        }
        context->setOrganizationToken(token_);
        if (selfUser_ != 0)
            context->model()->addUser(callpeertest::selfRecordOf(selfUser_, token_), false);
        context->model()->addUser(profiletest::personRecord(peerUser_, 0x0a0b), false);
        context->startUpdates();
        say("ready");
    }

    void command(const QByteArray& line)
    {
        const QList<QByteArray> words = line.split(' ');
        CallsManager* calls = CallsManager::instance();
        if (words.first() == "call" && words.size() == 3) {
            crv::base::Context* context = manager_->findContext(organizationId_);
            const crv::base::RVPeerData* peer =
                context ? context->model()->findPeer(PeerId::User, words[1].toInt()) : nullptr;
            if (words[2] == "screen") {
                // The first screen of the display.
                const crv::voxalin::DesktopCaptureSourceList sources =
                    crv::voxalin::GetDeviceManager()->desktopCaptureSources();
                if (!sources || sources->empty()) {
                    say("failed no screen");
                    return;
                }
                calls->startCallP2P(peer, crv::Screen, sources->front().id);
            } else {
                calls->startCallP2P(peer, crv::Audio);
            }
        } else if (words.first() == "conference" &&
                   (words.size() == 4 || (words.size() == 5 && words[4] == "video"))) {
            joinByInvitation(words[1].toInt(), words[2].toLongLong(), words[3].toInt(),
                             words.size() == 5);
        } else if (words.first() == "share") {
            const crv::voxalin::DesktopCaptureSourceList sources =
                crv::voxalin::GetDeviceManager()->desktopCaptureSources();
            if (!sources || sources->empty()) {
                say("failed no screen");
                return;
            }
            calls->enableDesktopSharing(sources->front().id);
        } else if (words.first() == "microphone") {
            calls->switchMicrophone();
            say("microphone " +
                QByteArray(calls->callEntity()->testFlags(crv::MicrophoneMuted) ? "off" : "on"));
        } else if (words.first() == "camera") {
            calls->switchCamera();
            say("camera " +
                QByteArray(calls->callEntity()->testFlags(crv::CameraMuted) ? "off" : "on"));
        } else if (words.first() == "picture" && words.size() == 4 && generatedCamera_) {
            // The generated camera's frames from the next one on.
            callscreenstest::Picture picture = cameraPicture_;
            picture.width = words[1].toInt();
            picture.height = words[2].toInt();
            picture.rotation = words[3].toInt();
            callscreenstest::setCameraFrames(picture);
            say("picture " + words[1] + " " + words[2] + " " + words[3]);
        } else if (words.first() == "videos") {
            calls->subscribeVideos();
        } else if (words.first() == "substream" && words.size() == 3) {
            calls->switchSubscriptionSubstream(tsubscriptionid(words[1].toInt()), words[2].toInt());
        } else if (words.first() == "unsubscribe" && words.size() == 2) {
            calls->unsubscribeVideo(tsubscriptionid(words[1].toInt()));
        } else if (words.first() == "drop") {
            calls->dropCall();
        } else if (words.first() == "callid") {
            say("callid " + QByteArray::number(calls->callEntity()->callId()));
        } else if (words.first() == "quit") {
            quit();
        }
    }

    // The conference as an invitation brings it: into the model, offered,
    // then taken with the choices the offer left.
    void joinByInvitation(qint32 chatId, qint64 callId, qint32 creator, bool video)
    {
        crv::base::Context* context = manager_->findContext(organizationId_);
        if (!context || !context->model()->findOrCreateChat(chatId)) {
            say("failed conference");
            return;
        }
        crv::base::ConferenceCall* conference = context->model()->addConferenceCall(
            PeerId(PeerId::Chat, chatId), callId, crv::base::CallParticipantId(creator),
            crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, video, true));
        if (!conference) {
            say("failed conference");
            return;
        }
        CallsManager* calls = CallsManager::instance();
        calls->signalingJoinableConferenceCall(conference);
        calls->joinConferenceCall(crv::base::JoinableConferenceCall{conference, {}});
    }

    // A pixel of the subscription's frame away from the middle, where a
    // shared screen shows the pointer; the frame goes to the test's
    // artifacts.
    void sayColour()
    {
        if (!subscription_)
            return;
        const QImage frame = callstest::frameOf(subscription_);
        if (frame.isNull())
            return;
        const QRgb pixel = frame.pixel(frame.width() / 4, frame.height() * 3 / 4);
        const QByteArray colour = QByteArray::number(pixel & 0xffffff, 16).rightJustified(6, '0');
        if (colour == lastColour_)
            return;
        lastColour_ = colour;
        frame.save(callstest::artifactsDir() +
                   QStringLiteral("/callpeer-subscription-%1.png").arg(subscriptionId_));
        say("subscription " + QByteArray::number(qint64(subscriptionId_)) + " colour " + colour);
    }

    void quit()
    {
        finish();
        QCoreApplication::quit();
    }

    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        connectTimer_.stop();
        colourTimer_.stop();
        subscription_.reset();
        crv::calls::unregisterCallSignalling();
        crv::calls::unregisterContextMembers();
        crv::calls::CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        manager_.reset();
        organization_.reset();
        if (service_ && crv::ServiceLocator::exists())
            service_->stop(false);
        crv::shutdownPlatform();
        service_ = nullptr;
        crv::calls::cleanupCallLibrary();
        if (generatedCamera_)
            callscreenstest::cleanupLibrary();
        generatedCamera_ = false;
    }

    QSocketNotifier input_;
    QByteArray pending_;
    QTimer connectTimer_;
    QTimer colourTimer_;
    crv::voxalin::VideoRendererPtr subscription_;
    tsubscriptionid subscriptionId_ = 0;
    QByteArray lastColour_;
    QTemporaryDir storage_;
    testsupport::DiscoveryEnvironment environment_;
    crv::net::NetworkServiceImpl* service_ = nullptr;
    std::unique_ptr<crv::base::RVAppManager> manager_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    qint32 organizationId_ = 0;
    qint32 peerUser_ = 0;
    qint32 selfUser_ = 0;
    QString token_;
    bool setUp_ = false;
    bool generatedCamera_ = false;
    callscreenstest::Picture cameraPicture_;
    bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    callstest::CallsFacade facade;
    crv::UiFacade::registerImplementation(&facade);
    int result = 0;
    {
        CallPeer peer;
        result = QApplication::exec();
    }
    crv::UiFacade::registerImplementation(nullptr);
    return result;
}
