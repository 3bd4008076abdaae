#include "app/rvapp.h"

#include "app/appservicesimpl.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileOpenEvent>
#include <QLocale>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <memory>

#include "app/appupdater.h"
#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/guiscale.h"
#include "app/core/numbers.h"
#include "app/core/rvtypes.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "app/crashhandler.h"
#include "app/dumpssender.h"
#include "app/logsender.h"
#include "app/platform/environment.h"
#include "app/platform/signalbridge.h"
#include "app/platform/system.h"
#include "app/platformenvironment.h"
#include "app/singleinstance.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/history/mediatrackmodel.h"
#include "base/textlinkactions.h"
#include "base/values/peerid.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "calls/phonedevicesmanager.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/privatefiles.h"
#include "config/settingsfiles.h"
#include "filetasks/filetasksmanager.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callmeetingdialogs/securecodedata.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/callsvideocombiner.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/chatview/historyview.h"
#include "gui/core/animation.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/lists/modelusers.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/mainscreen/homescreen.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/meetingwaitingroomscreen.h"
#include "gui/mainscreen/pagecalendar.h"
#include "gui/mainscreen/pagecalls.h"
#include "gui/mainscreen/pagechannels.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/mainscreen/pagecontacts.h"
#include "gui/mainscreen/pagemeetings.h"
#include "gui/mainscreen/pagesettings.h"
#include "gui/profiles/infosections.h"
#include "gui/profiles/panel/businessprofileview.h"
#include "gui/profiles/panel/mediaoverview.h"
#include "gui/profiles/panel/profilecontents.h"
#include "gui/profiles/panel/profileview.h"
#include "gui/signin/startupcodepage.h"
#include "gui/signin/startupemailpage.h"
#include "gui/signin/startupoauthpage.h"
#include "gui/signin/startuporganizationpage.h"
#include "gui/signin/startuporganizationsignuppage.h"
#include "gui/signin/startuppasswordpage.h"
#include "gui/signin/startupphonepage.h"
#include "gui/signin/startupqrcodeauthpage.h"
#include "gui/signin/startuprecaptchapage.h"
#include "gui/signin/startupscreen.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "gui/windows/audioplayer.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/audiorecorder.h"
#include "mmedia/callsrecorder.h"
#include "mmedia/player.h"
#include "net/networkserviceimpl.h"
#include "net/servicelocator.h"

namespace crv {
namespace {

// The storage folder's "tmp" (pasted pictures, photos handed to a viewer).
void removeTemporaryFolder()
{
    const QString root = config::storageRootPath();
    if (root.isEmpty())
        return;
    QDir tmp(root + QStringLiteral("/tmp"));
    if (tmp.exists())
        tmp.removeRecursively();
}

const char* const kCategory = "app";
const QString kProductName = QStringLiteral("Brivola");
const QString kVersion = QStringLiteral("1.32.1 (Build 4833)");

QPointer<QNetworkAccessManager> sharedNetworkManager;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

void registerMetaTypes()
{
    qRegisterMetaType<tint8>("tint8");
    qRegisterMetaType<tint32>("tuint8");  // bound to the 32-bit type, as peers expect
    qRegisterMetaType<tint16>("tint16");
    qRegisterMetaType<tuint16>("tuint16");
    qRegisterMetaType<tint32>("tint32");
    qRegisterMetaType<tuint32>("tuint32");
    qRegisterMetaType<tint64>("tint64");
    qRegisterMetaType<tuint64>("tuint64");
    qRegisterMetaType<tfloat32>("tfloat32");
    qRegisterMetaType<tfloat64>("tfloat64");
    qRegisterMetaType<ttime>("ttime");
    qRegisterMetaType<ttime_ms>("ttime_ms");
    qRegisterMetaType<tbyte>("tbyte");
    qRegisterMetaType<treqid>("treqid");
    qRegisterMetaType<tmsgid>("tmsgid");
    qRegisterMetaType<PeerId>("PeerId");
    qRegisterMetaType<taudioid>("taudioid");
    qRegisterMetaType<CallStates>("CallStates");
    qRegisterMetaType<SecureCodeData::DeliveryType>("SecureCodeData::DeliveryType");
    qRegisterMetaType<voxalin::DesktopCaptureSourceId>("crv::voxalin::DesktopCaptureSourceId");
}

}  // namespace

namespace {

RVAppServices& appServices()
{
    static RVAppServices services;
    return services;
}

// Hands every call state to the call recorders, which live below the call
// manager's watcher list.
class RecorderStateWatcher : public calls::CallWatcher {
public:
    void callStateChanged(CallStates state) override
    {
        calls::CallsRecorder::notifyCallState(state);
    }
};

}  // namespace

RVApp* rvApp()
{
    return qobject_cast<RVApp*>(QCoreApplication::instance());
}

RVApp::RVApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The core reaches this object through its service seam.
    AppServices::registerImplementation(&appServices());
    startedAfterCrash_ = false;
    locked_ = true;
    base::randomBytes(reinterpret_cast<unsigned char*>(&instanceId_), sizeof(instanceId_));
    channel_ = new SingleInstanceChannel(kProductName, this);
    secureSettings_ = new config::SecureSettingsStorage();
    settings_ = new config::UnsecureSettingsStorage();
    environment_ = new PlatformEnvironment();

    setApplicationName(kProductName);
    setOrganizationName(QStringLiteral("Tolvenar"));
    setApplicationVersion(kVersion);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    registerMetaTypes();
    setQuitOnLastWindowClosed(false);
    // The system quits the application: stop with reason 3.
    connect(this, &QCoreApplication::aboutToQuit, this, [this] {
        if (!appManager_ || appManager_->runState() == base::RVAppManager::Stopped)
            return;
        // The event loop has ended: a loop of its own waits for the drafts.
        auto wait = std::make_shared<QEventLoop>();
        auto done = std::make_shared<bool>(false);
        UiFacade::instance()->keepDrafts([wait, done] {
            *done = true;
            wait->quit();
        });
        if (!*done)
            wait->exec();
        appManager_->stop(ExitReasonSystemQuit);
    });
}

RVApp::~RVApp()
{
    if (AppServices::instance() == &appServices())
        AppServices::registerImplementation(nullptr);
    delete accountManager_;
    delete appManager_;
    if (platform::environment() == environment_)
        platform::setEnvironment(nullptr);
    delete environment_;
    delete settings_;
    delete secureSettings_;
}

bool RVApp::init()
{
    // 1. Built-in defaults.
    config::resetConfiguration();

    // 2. Command line; an unknown option ends the process with code 1.
    QCommandLineParser parser;
    parser.setApplicationDescription(kProductName);
    const QCommandLineOption openOption(QStringList{QStringLiteral("o"), QStringLiteral("open")},
                                        QStringLiteral("Link to open"), QStringLiteral("link"));
    parser.addOption(openOption);
    parser.process(arguments());
    const QString linkText = parser.value(openOption);
    if (parser.isSet(openOption))
        AppLink::setPending(AppLink(linkText));

    // 3. Words on the command line.
    for (const QString& argument : arguments()) {
        if (argument == QLatin1String("restart")) {
            QThread::sleep(1);
        } else if (argument == QLatin1String("crash")) {
            QThread::sleep(2);
            startedAfterCrash_ = true;
        } else if (argument == QLatin1String("autoconferences")) {
            config::setAutoConferences(true);
        } else if (argument == QLatin1String("testmode")) {
            config::setTestMode(true);
        }
    }

    // 4-5. Hand over to a running copy.
    connect(channel_, &SingleInstanceChannel::messageReceived, this, &RVApp::onAppMessageReceived);
    if (channel_->isRunning()) {
        channel_->sendMessage(QStringLiteral("wakeup"), kSendTimeoutMs);
        if (!linkText.isEmpty())
            channel_->sendMessage(QStringLiteral("%1,%2").arg(QStringLiteral("open"), linkText),
                                  kSendTimeoutMs);
        return false;
    }

    // 6. Storage folder.
    initStorageRoot();
    // A run that ended without its clean-up (killed, crashed) left its
    // temporary files behind; only this copy uses the folder now.
    removeTemporaryFolder();

    // 7. Log file and banner.
    AppLog* log = AppLog::instance();
    log->init(LogNormal, config::storageRootPath() + QLatin1Char('/') +
                             QStringLiteral("%1.log").arg(kProductName));
    log->setLogLevel(LogExtended);
    writeBanner();

    // 8. System set-up.
    if (!system::initialize()) {
        logLine(AppLog::Critical, LogNormal, "system initialization failed");
        return false;
    }

    // 9. Crash-dump folder.
    if (!initCrashHandler(config::storageRootPath() + QStringLiteral("/dumps"),
                          applicationFilePath())) {
        logLine(AppLog::Error, LogNormal, "crash handler initialization failed");
    }

    // 10. Clock origin and the C library's generator.
    appClock()->start();

    // 11. The network service under its id.
    if (!ServiceLocator::instance()->registerService<NetworkService>(
            new net::NetworkServiceImpl())) {
        logLine(AppLog::Critical, LogNormal, "failed to register services");
        return false;
    }

    // 12. The platform layer with this application's environment.
    if (!initPlatform(environment_)) {
        logLine(AppLog::Critical, LogNormal, "platform initialization failed");
        return false;
    }

    // 13. The unencrypted settings.
    loadSettings();

    // 14. The audio output and the built-in sounds; without them the
    // program goes on silent.
    if (!mmedia::initialize())
        logLine(AppLog::Error, LogNormal, "initialization failed [multimedia module]");
    // The media model answers for the player's tracks.
    base::installMediaTrackModel();

    // 15. The call library with the saved devices; calls stay off without it.
    if (!calls::initializeCallLibrary())
        logLine(AppLog::Error, LogNormal, "initialization failed [phone module]");

    // 16. GUI scale and theme.
    if (!initGui()) {
        logLine(AppLog::Critical, LogNormal, "initialization failed [GUI]");
        return false;
    }

    // 17. The application manager on the registered service.
    NetworkService* service =
        ServiceLocator::exists() ? ServiceLocator::instance()->service<NetworkService>() : nullptr;
    if (!service) {
        logLine(AppLog::Critical, LogNormal, "unable to find network service");
        return false;
    }
    // Every Context gets its call controllers.
    calls::registerContextMembers();
    // And its shared list models.
    registerContextModels();
    // The update handlers reach the call manager through its seam.
    calls::registerCallSignalling();
    // The call recorders reset themselves when a call goes away.
    static RecorderStateWatcher recorderStateWatcher;
    appManager_ = new base::RVAppManager(&appServices(), service);
    // A link handed over while the program ends would be lost: from the stop
    // on, a new start becomes the running copy itself.
    connect(appManager_, &base::RVAppManager::runStateChanged, this, [this](qint32 state) {
        if (state == base::RVAppManager::Stopped)
            channel_->stopListening();
    });
    accountManager_ = new base::AccountManager();
    // Device watching exists before the first call; it is never deleted.
    calls::PhoneDevicesManager::instance();

    // 18. Unlocks unless a passcode protects the encrypted settings.
    unlock(QString());

    logLine(AppLog::Info, LogNormal, "initialization successful");
    return true;
}

void RVApp::stopOnRequest(int signo)
{
    if (signo != 0)
        logLine(AppLog::Info, LogNormal, "received signal", platform::stopSignalName(signo));
    // The same stop as the user's quit.
    if (appManager_ && appManager_->runState() != base::RVAppManager::Stopped) {
        base::RVAppManager::stopKeepingDrafts(ExitReasonQuit);
        return;
    }
    // Not started (the lock screen): only the event loop is left to end.
    config::setExitReason(ExitReasonQuit);
    quit();
}

void RVApp::writeBanner()
{
    AppLog* log = AppLog::instance();
    const QString stars(41, QLatin1Char('*'));
    const QString star = QStringLiteral("* ");
    log->msgv(nullptr, AppLog::None, false, LogNormal, "");
    log->msgv(nullptr, AppLog::None, false, LogNormal, stars);
    log->msgv(nullptr, AppLog::None, false, LogNormal, star,
              base::formatDateTimeEnglish(QDateTime::currentDateTime(),
                                          QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    log->msgv(nullptr, AppLog::None, false, LogNormal, star, applicationVersion());
    log->msgv(nullptr, AppLog::None, false, LogNormal, star, QSysInfo::productType(),
              QSysInfo::productVersion());
    log->msgv(nullptr, AppLog::None, false, LogNormal, star, QSysInfo::kernelVersion());
    log->msgv(nullptr, AppLog::None, false, LogNormal, stars);
}

void RVApp::initStorageRoot()
{
    // <root>/bin/brivola: the install root is one level above the program.
    QDir bundle(applicationDirPath());
    bundle.cdUp();
    config::setBundlePath(QDir::toNativeSeparators(bundle.absolutePath()));

    const QString support = system::applicationSupportFolder();
    const QString root = support.isEmpty() ? QString() : support + QStringLiteral("/data");
    config::setStorageRootPath(root);
    if (root.isEmpty())
        return;
    // Owner-only from the start, with the folders made on the way: under a
    // lax umask a shared parent would let others swap the folder.
    config::makePrivateFolder(root);
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool RVApp::initGui()
{
    const qreal ratio = devicePixelRatio();
    if (ratio > 1.0) {
        logLine(AppLog::Info, LogNormal,
                QStringLiteral("hidpi display found, devicePixelRatio(%1)").arg(ratio));
        config::setHiDpi(true);
        config::setDevicePixelRatio(float(ratio));
        config::setIntegerDevicePixelRatio(int(ratio));
    }

    const quint8 choice = config::appSettings().guiScale();
    const QScreen* screen = primaryScreen();
    const float dpi = screen ? float(screen->logicalDotsPerInch()) : 0.0f;
    const quint8 index = guiScaleIndexFor(choice, ratio, dpi);
    if (choice < GuiScale100 || choice > GuiScale200)
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("auto scale, dpi(%1), scale(%2)").arg(dpi).arg(int(index)));
    config::setGuiScaleIndex(index);

    if (index >= GuiScale100 && index <= GuiScale200) {
        const gui::Style scaled(float(guiScaleFactor(index)));
        gui::style = scaled;
    }
    // The theme's load hands the emoji sizes to the sprite loader.
    gui::Style::setEmojiLoader(&emoji::loadSprites);
    gui::style.load();
    // Clicks on links in rich text act in the current context.
    base::installTextLinkActions();
    // History items hand out the interface's click targets and painting.
    base::installHistoryItemServices();
    // 4. The interface facade, registered, and its main window.
    gui::MainWindow::setScreenMaker(
        gui::MainWindow::ScreenStartup,
        [](gui::MainWindow* window, base::Context*) { return new gui::StartupScreen(window); });
    // The screen itself refuses row 0 while the OAuth feature is off.
    gui::StartupScreen::setPageMaker(gui::StartupScreen::OAuth, [](gui::StartupScreen* screen) {
        return new gui::StartupOAuthPage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::QrCode, [](gui::StartupScreen* screen) {
        return new gui::StartupQrCodeAuthPage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Email, [](gui::StartupScreen* screen) {
        return new gui::StartupEmailPage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Phone, [](gui::StartupScreen* screen) {
        return new gui::StartupPhonePage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Recaptcha, [](gui::StartupScreen* screen) {
        return new gui::StartupRecaptchaPage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Code, [](gui::StartupScreen* screen) {
        return new gui::StartupCodePage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Password, [](gui::StartupScreen* screen) {
        return new gui::StartupPasswordPage(screen);
    });
    gui::StartupScreen::setPageMaker(gui::StartupScreen::Organization,
                                     &gui::StartupOrganizationPage::create);
    gui::StartupScreen::setPageMaker(
        gui::StartupScreen::OrganizationSignup,
        [](gui::StartupScreen* screen) { return new gui::StartupOrganizationSignupPage(screen); });
    gui::MainWindow::setScreenMaker(gui::MainWindow::ScreenHome,
                                    [](gui::MainWindow* window, base::Context* context) {
                                        return new gui::HomeScreen(window, context);
                                    });
    gui::MainWindow::setScreenMaker(gui::MainWindow::ScreenCall,
                                    [](gui::MainWindow* window, base::Context* context) {
                                        return new gui::CallScreen(window, context);
                                    });
    gui::CallSidePanel::setChatPanelMaker([](QWidget* parent, gui::CallScreen* screen) {
        return new gui::CallChatPanel(parent, screen);
    });
    gui::AudioOverviewPopup::setGridMaker([](QAbstractScrollArea* area, base::Context* context) {
        auto* grid = new gui::MediaOverviewContent(nullptr, area, context);
        return gui::AudioOverviewPopup::Grid{
            grid, [grid](base::History* history, int kind) { grid->load(history, kind); }};
    });
    gui::CallControlPanel::setAddUsersDialogMaker(
        [](base::Context* context) { return new gui::UpgradeCallDialog(context); });
    gui::MainWindow::setScreenMaker(gui::MainWindow::ScreenMain,
                                    [](gui::MainWindow* window, base::Context* context) {
                                        return new gui::MainScreen(window, context);
                                    });
    gui::MainWindow::setScreenMaker(gui::MainWindow::ScreenWaitingRoom,
                                    [](gui::MainWindow* window, base::Context* context) {
                                        return new gui::MeetingWaitingRoomScreen(window, context);
                                    });
    // Pages 0 and 1: the conversations and the anonymous ones.
    for (const int page : {0, 1})
        gui::MainScreen::setPageMaker(page, [page](gui::MainScreen* screen) {
            return new gui::PageChats(screen, page == 1);
        });
    gui::MainScreen::setPageMaker(gui::PageCalls::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageCalls(screen);
    });
    gui::MainScreen::setPageMaker(gui::PageCalendar::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageCalendar(screen);
    });
    gui::MainScreen::setPageMaker(gui::PageMeetings::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageMeetings(screen);
    });
    gui::MainScreen::setPageMaker(gui::PageChannels::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageChannels(screen);
    });
    gui::MainScreen::setPageMaker(gui::PageContacts::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageContacts(screen);
    });
    gui::MainScreen::setPageMaker(gui::PageSettings::kPageId, [](gui::MainScreen* screen) {
        return new gui::PageSettings(screen);
    });
    // View 2: the conversation.
    gui::MainScreen::setViewMaker(gui::HistoryView::kViewId, [](gui::MainScreen* screen) {
        return new gui::HistoryView(screen);
    });
    // Views 3 and 4: the profile panel and the shared-media overview.
    gui::MainScreen::setViewMaker(gui::ProfileView::kViewId, [](gui::MainScreen* screen) {
        return new gui::ProfileView(screen);
    });
    // The profile's "Link:" rows open the link dialogs.
    gui::InfoSection::setLinkDialogMaker(&gui::makeConversationLinkDialog);
    gui::MainScreen::setViewMaker(gui::MediaOverviewView::kViewId, [](gui::MainScreen* screen) {
        return new gui::MediaOverviewView(screen);
    });
    // View 5: the business profile.
    gui::MainScreen::setViewMaker(gui::BusinessProfileView::kViewId, [](gui::MainScreen* screen) {
        return new gui::BusinessProfileView(screen);
    });
    UiFacadeImpl::install();

    // 5. A change of the main window: the open conversation's notifications
    // go, and the status is evaluated within a second.
    connect(UiFacade::instance(), &UiFacade::mainWndStateChanged, this, [this] {
        base::Context* context = base::Context::current();
        if (context && !context->currentPeer().isEmpty() && DesktopNotifier::exists())
            DesktopNotifier::instance()->removeNotifications(context->organizationId(),
                                                             context->currentPeer(),
                                                             std::numeric_limits<qint32>::max());
        if (appManager_)
            appManager_->startStatusTimer(1000);
    });
    return true;
}

void RVApp::shutdown()
{
    // 1. The recently used emoji, once the GUI set-up has loaded them (an
    // empty list would replace the stored one).
    if (!emoji::recentOrCategory(-1)->isEmpty())
        config::appSettings().setRecentEmoji(emoji::serializeRecent());
    // 2. Both settings files; the encrypted one only while unlocked.
    saveSettings(AppServices::Settings);
    saveSettings(AppServices::SecureSettings);
    const quint8 reason = config::exitReason();
    if (reason == ExitReasonUpdateRestart || reason == ExitReasonRestart)
        restart();
    else
        cleanup();
}

void RVApp::restart()
{
    logLine(AppLog::Info, LogNormal, "restarting...");
    const QString program = applicationFilePath();
    cleanup();
    QProcess::startDetached(program, {QStringLiteral("restart")});
}

void RVApp::cleanup()
{
    logLine(AppLog::Info, LogNormal, "cleanup and finish");
    // 2. The interface's windows, the main window last.
    if (UiFacadeImpl::exists())
        UiFacadeImpl::instance()->destroyWindows();
    // The call video combiner with its hidden surface, while the calls
    // manager it watches is still there.
    calls::CallsVideoCombiner::deleteInstance();
    // 3. The desktop notifier; its destructor withdraws every notification.
    DesktopNotifier::deleteInstance();
    // 5. The animation manager the application manager's start-up made.
    AnimationManager::deleteInstance();
    // 6. The file-task manager, with every queued task.
    FileTasksManager::deleteInstance();
    // 7. The media player, with its playback threads; 8. the voice
    // recorder, with its capture thread.
    mmedia::Player::deleteInstance();
    mmedia::AudioRecorder::deleteInstance();
    AppLog::deleteInstance();
    // 10. The call signalling sender, its pending requests cancelled first.
    calls::CallsRpcSender::deleteInstance();
    // 11. The account manager, with its account and update stream.
    delete accountManager_;
    accountManager_ = nullptr;
    // 12-14. The maintenance services; a reply still running is aborted by
    // the updater and ends with the network manager for the two senders.
    autoupdate::AppUpdater::deleteInstance();
    AppLogSender::deleteInstance();
    crashdumps::DumpsSender::deleteInstance();
    // 15. The calls manager, with its call record.
    calls::unregisterCallSignalling();
    calls::CallsManager::deleteInstance();
    // 16. The shared network access manager, with any reply still open.
    delete sharedNetworkManager.data();
    // 17. The application manager, with its contexts.
    delete appManager_;
    appManager_ = nullptr;
    // 18-19. The settings stores; 20. the platform environment, forgotten
    // by the platform layer (24) before it goes.
    delete secureSettings_;
    secureSettings_ = nullptr;
    delete settings_;
    settings_ = nullptr;
    // 21. The interface facade: unregistered, then deleted.
    UiFacadeImpl::uninstall();
    // 22. The audio output device.
    mmedia::uninitialize();
    // 23. The call library, after every connection was released.
    calls::cleanupCallLibrary();
    // 26. The call recorders 0 to 3, each reset and then deleted.
    for (qint32 index = 0; index < calls::CallsRecorder::kCount; ++index)
        calls::CallsRecorder::deleteInstance(index);
    shutdownPlatform();
    delete environment_;
    environment_ = nullptr;
    system::releaseDelegates();
    removeTemporaryFolder();
}

void RVApp::loadSettings()
{
    switch (settings_->load()) {
        case config::SettingsLoadResult::NotFound:
            logLine(AppLog::Warn, LogNormal, "settings not exists");
            break;
        case config::SettingsLoadResult::BadPassword:
            logLine(AppLog::Warn, LogNormal, "failed to load settings bad pass");
            settings_->remove();
            break;
        case config::SettingsLoadResult::Failed:
            logLine(AppLog::Warn, LogNormal, "failed to load settings");
            settings_->remove();
            break;
        case config::SettingsLoadResult::Loaded:
            logLine(AppLog::Info, LogExtended, "settings loaded");
            break;
    }
    config::setPreviousExitReason(config::exitReason());
    config::setExitReason(ExitReasonRunning);
    noteSettingsSave(0, settings_->save());
    loadTranslation();
}

void RVApp::loadTranslation()
{
    // 4. The preferred language with the current territory.
    const QLocale locale(config::appSettings().language(), QLocale().territory());
    QLocale::setDefault(locale);
    // 5. The language part of the locale's name.
    const QString name = locale.name();
    languageCode_ = name.section(QLatin1Char('_'), 0, 0);
    if (languageCode_.isEmpty())
        languageCode_ = QStringLiteral("en");
    // 6. "im.<code>.qm" from <root>/lang, shorter names tried by the translator.
    removeTranslator(&translator_);
    const QString fileName = QStringLiteral("im.%1.qm").arg(languageCode_);
    translationLoaded_ = translator_.load(fileName, config::bundlePath() + QStringLiteral("/lang"));
    if (translationLoaded_)
        installTranslator(&translator_);
    else
        logLine(AppLog::Warn, LogNormal, "failed to load translation file:", fileName);
}

bool RVApp::saveSettings(int index)
{
    if (index == 0)
        return settings_ && noteSettingsSave(0, settings_->save());
    if (index == 1)
        return !locked_ && secureSettings_ && noteSettingsSave(1, secureSettings_->save());
    return false;
}

bool RVApp::noteSettingsSave(int index, bool saved)
{
    const int bit = 1 << index;
    if (saved) {
        failedSettings_ &= ~bit;
        if (failedSettings_ == 0)
            saveFailureShown_ = false;
        return true;
    }
    failedSettings_ |= bit;
    if (saveFailureShown_)
        return false;
    saveFailureShown_ = true;
    // Queued: the save at start-up runs before the main window exists.
    const QString folder = QDir::toNativeSeparators(config::storageRootPath());
    QTimer::singleShot(0, this, [folder] {
        UiFacade::instance()->showError(
            tr("Settings could not be saved in %1. Free some disk space or check the folder's "
               "permissions: until they can be saved, changes are lost when the program closes.")
                .arg(folder),
            QStringLiteral("dlg_failed_savesettings"));
    });
    return false;
}

void RVApp::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    if (locked_ && DesktopNotifier::exists())
        DesktopNotifier::instance()->onLocked();
    if (appManager_)
        appManager_->startStatusTimer(1000);
}

bool RVApp::unlock(const QString& passcode)
{
    secureSettings_->setPassword(passcode.toUtf8());
    switch (secureSettings_->load()) {
        case config::SettingsLoadResult::NotFound:
            secureSettings_->setPassword(QByteArray());
            setLocked(false);
            emit passcodeChanged(QString());
            break;
        case config::SettingsLoadResult::BadPassword:
            logLine(AppLog::Warn, LogNormal, "unable to unlock app");
            setLocked(true);
            break;
        case config::SettingsLoadResult::Failed:
            logLine(AppLog::Warn, LogNormal, "failed to load secure settings");
            secureSettings_->setPassword(QByteArray());
            secureSettings_->remove();
            setLocked(false);
            emit passcodeChanged(QString());
            break;
        case config::SettingsLoadResult::Loaded:
            logLine(AppLog::Info, LogExtended, "unlocked");
            setLocked(false);
            break;
    }
    return !locked_;
}

void RVApp::lock()
{
    if (!hasPasscode())
        return;
    if (locked_) {
        logLine(AppLog::Warn, LogExtended, "already locked");
        return;
    }
    noteSettingsSave(1, secureSettings_->save());
    UiFacade::instance()->showScreen(2);
    setLocked(true);
}

void RVApp::setPasscode(const QString& passcode)
{
    if (locked_) {
        logLine(AppLog::Error, LogExtended, "unable to set local passcode, because app is locked");
        return;
    }
    secureSettings_->setPassword(passcode.toUtf8());
    noteSettingsSave(1, secureSettings_->save());
    emit passcodeChanged(passcode);
}

void RVApp::removePasscode()
{
    secureSettings_->setPassword(QByteArray());
    if (locked_) {
        secureSettings_->remove();
        setLocked(false);
    }
    noteSettingsSave(1, secureSettings_->save());
    emit passcodeChanged(QString());
}

bool RVApp::hasPasscode() const
{
    return secureSettings_ && !secureSettings_->password().isEmpty();
}

void RVApp::onAppMessageReceived(const QString& message)
{
    if (message == QLatin1String("wakeup")) {
        UiFacade::instance()->activateMainWindow();
        return;
    }
    if (message.startsWith(QLatin1String("open"))) {
        const QStringList parts = message.split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            return;
        const AppLink link(parts.at(1));
        if (!link.isEmpty())
            AppLink::open(link);
    }
}

bool RVApp::isInForeground()
{
    return AppServices::instance()->isInForeground();
}

QNetworkAccessManager* RVApp::networkAccessManager()
{
    if (!sharedNetworkManager)
        sharedNetworkManager = new QNetworkAccessManager();
    return sharedNetworkManager;
}

QNetworkReply* RVApp::httpGet(const QUrl& url)
{
    return networkAccessManager()->get(QNetworkRequest(url));
}

QNetworkReply* RVApp::httpPost(const QUrl& url, QHttpMultiPart* body, int stallTimeoutMs)
{
    QNetworkRequest request(url);
    if (stallTimeoutMs > 0)
        request.setTransferTimeout(stallTimeoutMs);
    return networkAccessManager()->post(request, body);
}

void RVApp::checkUpdates()
{
    autoupdate::AppUpdater::instance()->checkUpdates();
}

void RVApp::installUpdate()
{
    autoupdate::AppUpdater::instance()->installUpdate();
}

QString RVApp::appLogName(bool afterCrash)
{
    base::AccountManager* accounts = base::AccountManager::instance();
    const qint64 id = accounts ? accounts->account()->id() : 0;
    QString name =
        QStringLiteral("uid-") + (id != 0 ? QString::number(id) : QStringLiteral("unknown"));
    if (afterCrash)
        name += QStringLiteral("-crash");
    return name;
}

void RVApp::sendAppLog(bool afterCrash)
{
    AppLogSender* sender = AppLogSender::instance();
    sender->send(AppLog::instance()->logContent(), appLogName(afterCrash));
}

void RVApp::onLogSenderStateChanged(tint32 state)
{
    if (state == 2)
        UiFacade::instance()->showInfo(
            tr("Log file was successfully sent to %1 team.").arg(kProductName), QString());
    else if (state == 3)
        UiFacade::instance()->showError(tr("Failed to send log file."), QString());
}

bool RVApp::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const auto* open = static_cast<QFileOpenEvent*>(event);
        const QString text = QString::fromUtf8(open->url().toEncoded(QUrl::FullyEncoded).trimmed());
        const AppLink link(text);
        if (!link.isEmpty()) {
            UiFacade::instance()->activateMainWindow();
            AppLink::open(link);
        }
    }
    return QApplication::event(event);
}

}  // namespace crv
