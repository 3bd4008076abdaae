/*
 * Takes one application object through its whole life, from construction through init() to
 * shutdown(), and checks what each stage leaves behind. Qt Test runs the private slots in the
 * order they are declared, and the cases rely on it: identity() needs the still locked
 * application, initWithCrashWord() starts it, cleanupRemovesTemporaryFolder() stops it, and the
 * last case reads back what the stop saved. main() sets up the sandbox folders, the environment
 * and a sound server before the application exists. Between start and stop a recording facade
 * replaces the real one, so that the cases can count what the core asks of the interface.
 */
#include <QtTest>

#include <QFileOpenEvent>
#include <QTemporaryDir>

#include <stdexcept>

#include "app/core/appservices.h"
#include "app/core/guiscale.h"
#include "app/core/uifacade.h"
#include "app/entry.h"
#include "app/rvapp.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/rvappmanager.h"
#include "base/textlinkactions.h"
#include "base/values/peerid.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/callscreens/callsvideocombiner.h"
#include "gui/text/emoji/sprites.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/audiorecorder.h"
#include "mmedia/callsrecorder.h"
#include "mmedia/callsrecorderworker.h"
#include "mmedia/player.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/pulserig.h"

namespace {

// init() resets the activation count but not the error list, so errors stay from one case to the
// next until a case clears them.
class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override { ++activations; }
    void showError(const QString& text, const QString&) override { errors.append(text); }
    int activations = 0;
    QStringList errors;
};

// Carries a peer id from a signal to a slot, both looked up by name.
class PeerCarrier : public QObject {
    Q_OBJECT

public:
    QList<PeerId> received;

signals:
    // The argument type is spelled exactly as in the SIGNAL and SLOT strings, because the string
    // form of connect() matches signatures as text.
    void peerChanged(PeerId peer);

public slots:
    void takePeer(PeerId peer) { received.append(peer); }
};

}  // namespace

// The sandbox belongs to main() and is only borrowed here. The facade is a member, so it must not
// stay registered after this object is gone.
class TestRVApp : public QObject {
    Q_OBJECT

public:
    explicit TestRVApp(QTemporaryDir* sandbox) : sandbox_(sandbox) {}

private slots:
    // This registration lasts until initWithCrashWord(), where start-up puts the real facade in
    // its place.
    void initTestCase() { crv::UiFacade::registerImplementation(&facade_); }
    // The application object in main() is destroyed after this object, so a pointer to facade_
    // must not be left for it to find.
    void cleanupTestCase() { crv::UiFacade::registerImplementation(nullptr); }

    // Qt Test calls this before each case and also before each data row. The tables can therefore
    // expect absolute values: no link or activation is left over from the row before.
    void init()
    {
        crv::AppLink::setPending(crv::AppLink());
        facade_.activations = 0;
    }

    // Runs before init(), so everything checked here must already hold once the application object
    // is constructed.
    void identity()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Brivola"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Tolvenar"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.32.1 (Build 4833)"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        // Closing or hiding the last window must not end the program; it stops through shutdown().
        QVERIFY(!qApp->quitOnLastWindowClosed());
        QVERIFY(crv::rvApp()->isLocked());
        // An alias name resolves to the built-in type itself, so the comparison is with that type.
        // tuint8 stands for a signed 32-bit integer, whatever the name suggests.
        QCOMPARE(QMetaType::fromName("tuint8"), QMetaType::fromType<qint32>());
        QCOMPARE(QMetaType::fromName("ttime_ms"), QMetaType::fromType<qint64>());
        QCOMPARE(QMetaType::fromName("taudioid"), QMetaType::fromType<quint64>());
    }

    // The call state type: compared and ordered as integers, streamed as a
    // 32-bit integer.
    void callStatesMetaType()
    {
        const QMetaType type = QMetaType::fromName("CallStates");
        QCOMPARE(type, QMetaType::fromType<crv::CallStates>());
        QVERIFY(type.isEqualityComparable());
        QVERIFY(type.isOrdered());
        QVERIFY(type.hasRegisteredDataStreamOperators());
        const crv::CallStates active = crv::ACTIVE;
        const crv::CallStates ending = crv::DISCONNECTING;
        QVERIFY(type.equals(&active, &active));
        QVERIFY(!type.equals(&active, &ending));
        QVERIFY(type.compare(&active, &ending) == QPartialOrdering::Less);

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QVERIFY(type.save(out, &ending));
        }
        // DISCONNECTING has the value 9, and QDataStream writes the most significant byte first by
        // default, giving 00 00 00 09. Renumbering the states would change these bytes.
        QCOMPARE(bytes, QByteArray::fromHex("00000009"));
        // Starts from a state other than the expected one, so that a load which writes nothing is
        // noticed.
        crv::CallStates read = crv::INACTIVE;
        QDataStream in(bytes);
        QVERIFY(type.load(in, &read));
        QCOMPARE(read, crv::DISCONNECTING);
    }

    void peerIdCrossesQueuedConnection()
    {
        QCOMPARE(QMetaType::fromName("PeerId"), QMetaType::fromType<PeerId>());
        PeerCarrier sender;
        PeerCarrier receiver;
        // A queued connection has to copy the argument into an event, so connect() fails here if
        // the meta-type system does not know the argument's type.
        QVERIFY(connect(&sender, SIGNAL(peerChanged(PeerId)), &receiver, SLOT(takePeer(PeerId)),
                        Qt::QueuedConnection));
        emit sender.peerChanged(PeerId{PeerId::Channel, 42});
        // The emit has only posted an event. The slot runs once the next line lets the event loop
        // turn.
        QVERIFY(receiver.received.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.received.size(), 1, 5000);
        QVERIFY(receiver.received.first() == (PeerId{PeerId::Channel, 42}));
    }

    // Runs with "crash" on the command line (see main): waits two seconds,
    // sets the flag, and prepares the storage folder and log.
    void initWithCrashWord()
    {
        QElapsedTimer timer;
        timer.start();
        QVERIFY(crv::rvApp()->init());
        // Only the lower bound is checked, since the rest of the start-up adds time of its own.
        QVERIFY(timer.elapsed() >= 2000);
        QVERIFY(crv::rvApp()->startedAfterCrash());

        // main() pointed XDG_DATA_HOME at the sandbox's data folder, and the application adds its
        // own two levels below that. Without the variable the test would work on the user's real
        // settings.
        const QString root = sandbox_->path() + QStringLiteral("/data/Brivola/data");
        QCOMPARE(crv::config::storageRootPath(), root);
        QVERIFY(QFileInfo(root).isDir());
        // None of the masked bits may be set. A folder with mode 0700 passes, while 0755 fails
        // because group and others could read it.
        QCOMPARE(QFileInfo(root).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo(root + QStringLiteral("/dumps")).isDir());
        QFile log(root + QStringLiteral("/Brivola.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // A crash handler that fails to start is logged as an error but does not stop the
        // start-up, so both lines are expected in the same log.
        QVERIFY(text.contains("ERROR - app - crash handler initialization failed\n"));
        QVERIFY(text.contains("INFO - app - initialization successful\n"));
        // The multimedia set-up opened the output of the private sound server.
        QVERIFY(!text.contains("initialization failed [multimedia module]"));
        QVERIFY(!text.contains("audio playback initialization failed"));
        // The call library started on the same sound server.
        QVERIFY(!text.contains("initialization failed [phone module]"));
        QVERIFY(QMetaType::fromName("crv::voxalin::DesktopCaptureSourceId").isValid());
        QVERIFY(crv::voxalin::GetDeviceManager()->hasAudioPlayoutDevices());
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->soundDuration(5) > 0);
        // Links in rich text act in the current context.
        QVERIFY(dynamic_cast<crv::base::ContextTextLinkActions*>(crv::textLinkActions()));
        // The interface facade is registered and has made its main window.
        QVERIFY(crv::UiFacadeImpl::exists());
        QCOMPARE(crv::UiFacade::instance(), crv::UiFacadeImpl::instance());
        QVERIFY(crv::UiFacadeImpl::instance()->mainWindow());
        // The other cases record what the core asks of the interface.
        crv::UiFacade::registerImplementation(&facade_);
    }

    // Start-up made the manager and unlocked; a main-window change asks for
    // a status evaluation within a second.
    void mainWindowChangeSchedulesStatus()
    {
        crv::base::RVAppManager* manager = crv::rvApp()->appManager();
        QVERIFY(manager);
        QVERIFY(!crv::rvApp()->isLocked());
        // The handler follows the real main window: its show and its hide.
        QWidget* window = crv::UiFacadeImpl::instance()->mainWindow();
        // The timer is checked with no turn of the event loop in between, so the handler must
        // start it during show() itself.
        window->show();
        QVERIFY(manager->statusTimer().isActive());
        // The timer has to run out first; otherwise the check after hide() could be met by the
        // timer that show() started.
        QTRY_VERIFY_WITH_TIMEOUT(!manager->statusTimer().isActive(), 5000);
        window->hide();
        QVERIFY(manager->statusTimer().isActive());
        QCOMPARE(manager->statusTimer().interval(), 1000);
    }

    void messagesFromSecondCopy_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("activations");
        QTest::addColumn<QString>("pendingToken");

        // The middle column is the number of window activations. The match is case-sensitive, so
        // the next row, in capitals, does nothing.
        QTest::newRow("wakeup") << "wakeup" << 1 << "";
        QTest::newRow("capital wakeup") << "WAKEUP" << 0 << "";
        // Opening a link this way only stores it as pending; the window is not activated by this
        // message.
        QTest::newRow("open") << "open,brivola:///org/12/abc" << 0 << "abc";
        // A second comma spoils the message even when it is part of the link, so no link is
        // stored, not even one shortened to "a".
        QTest::newRow("link with comma") << "open,brivola:///org/12/a,b" << 0 << "";
        QTest::newRow("three parts") << "open,a,b" << 0 << "";
        QTest::newRow("empty link") << "open," << 0 << "";
        QTest::newRow("not a link") << "open,https://127.0.0.1/1/a" << 0 << "";
        QTest::newRow("other") << "hello" << 0 << "";
    }

    void messagesFromSecondCopy()
    {
        QFETCH(QString, message);
        QFETCH(int, activations);
        QFETCH(QString, pendingToken);
        // Calls the handler directly, without a socket, so the results can be checked as soon as
        // it returns.
        crv::rvApp()->onAppMessageReceived(message);
        QCOMPARE(facade_.activations, activations);
        QCOMPARE(crv::AppLink::pending().token(), pendingToken);
        QCOMPARE(crv::AppLink::pending().isEmpty(), pendingToken.isEmpty());
    }

    // A link that arrives as an event to the application object activates the window as well as
    // being stored, unlike the "open" message above. Other addresses do neither.
    void fileOpenEvent()
    {
        QFileOpenEvent notALink(QUrl(QStringLiteral("https://127.0.0.1/1/abc")));
        QCoreApplication::sendEvent(qApp, &notALink);
        QCOMPARE(facade_.activations, 0);
        QVERIFY(crv::AppLink::pending().isEmpty());

        QFileOpenEvent link(QUrl(QStringLiteral("brivola:///org/12/joinchat/xyz")));
        // sendEvent() delivers before it returns, so no waiting is needed.
        QCoreApplication::sendEvent(qApp, &link);
        QCOMPARE(facade_.activations, 1);
        QCOMPARE(crv::AppLink::pending().type(), int(crv::AppLink::JoinChat));
    }

    void guiScaleRule_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<float>("dpi");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("factor");

        // Choice 0 leaves the scale to the screen. The limits lie halfway between two factors of
        // dpi / 96, and a tie goes to the smaller one: 108 / 96 = 1.125 stays at 1.0, 132 / 96 =
        // 1.375 at 1.25 and 168 / 96 = 1.75 at 1.5.
        QTest::newRow("96 dpi") << 0 << 1.0 << 96.0f << 1 << 1.0;
        QTest::newRow("108 dpi") << 0 << 1.0 << 108.0f << 1 << 1.0;
        QTest::newRow("108.5 dpi") << 0 << 1.0 << 108.5f << 2 << 1.25;
        QTest::newRow("132 dpi") << 0 << 1.0 << 132.0f << 2 << 1.25;
        QTest::newRow("168 dpi") << 0 << 1.0 << 168.0f << 3 << 1.5;
        QTest::newRow("169 dpi") << 0 << 1.0 << 169.0f << 4 << 2.0;
        // At a device pixel ratio of 2 the dpi no longer counts. By dpi alone, 200 would have
        // given index 4.
        QTest::newRow("ratio 2 ignores dpi") << 0 << 2.0 << 200.0f << 1 << 1.0;
        // A stored choice other than 0 is used as it is, whatever the dpi or the ratio of the
        // screen.
        QTest::newRow("stored 150%") << 3 << 1.0 << 96.0f << 3 << 1.5;
        QTest::newRow("stored 200% on ratio 2") << 4 << 2.0 << 96.0f << 4 << 2.0;
    }

    void guiScaleRule()
    {
        QFETCH(int, choice);
        QFETCH(double, ratio);
        QFETCH(float, dpi);
        QFETCH(int, index);
        QFETCH(double, factor);
        const quint8 result = crv::guiScaleIndexFor(quint8(choice), ratio, dpi);
        QCOMPARE(int(result), index);
        QCOMPARE(crv::guiScaleFactor(result), factor);
    }

    void exceptionGuard()
    {
        QTemporaryDir work;
        const QString old = QDir::currentPath();
        // The guard writes exceptions.log to the current folder, so the test moves to a temporary
        // one and goes back at the end.
        QVERIFY(QDir::setCurrent(work.path()));

        int code = crv::runGuarded([](int& exitCode) {
            exitCode = 7;  // the loop returned, then something threw
            throw std::runtime_error("boom");
        });
        // An exit code set before the throw is kept. In the next call nothing sets one, and the
        // result is -1.
        QCOMPARE(code, 7);
        code = crv::runGuarded([](int&) { throw 42; });
        QCOMPARE(code, -1);
        code = crv::runGuarded([](int& exitCode) { exitCode = 0; });
        QCOMPARE(code, 0);

        QFile file(work.path() + QStringLiteral("/exceptions.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both records are in one file, so the second was appended to the first. The comparison is
        // exact: only the record with a message ends in a line break, and the run that did not
        // throw adds nothing.
        QCOMPARE(file.readAll(),
                 QByteArray("Global exception occured: boom\nUnknown global exception occured"));
        QDir::setCurrent(old);
    }

    // The GUI set-up loaded the recent emoji; a pick before the stop.
    void recentEmojiBeforeShutdown()
    {
        // Index -1 selects the recent list rather than a category.
        QCOMPARE(crv::emoji::recentOrCategory(-1)->size(), crv::emoji::kRecentCount);
        // Picked twice on purpose: recentEmojiStoredAtShutdown() expects this emoji first in the
        // list, with a count of 2.
        crv::emoji::addRecent(crv::emoji::byIndex(2500));
        crv::emoji::addRecent(crv::emoji::byIndex(2500));
        // Empties the stored copy, so that a list found in the settings later can only have been
        // put there after this point.
        crv::config::appSettings().setRecentEmoji(QByteArray());
    }

    void callRecordersResetWhenTheCallGoes()
    {
        QTemporaryDir dir;
        crv::calls::CallsRecorder* recorder = crv::calls::CallsRecorder::instance(2);
        QVERIFY(recorder->init(dir.path(), nullptr, false));
        crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
        QVERIFY(call);
        call->setState(crv::ACTIVE);
        // ACTIVE must leave the recorder alone; it is the step to DISCONNECTING that resets it.
        QVERIFY(recorder->isInitialised());
        call->setState(crv::DISCONNECTING);
        // The reset may come only after the event loop has turned, so it is waited for rather than
        // checked at once.
        QTRY_VERIFY(!recorder->isInitialised());
        // Puts the shared call record back to rest, because the manager and its record stay in use
        // until the shutdown case.
        call->setState(crv::INACTIVE);
    }

    // Settings that cannot be written (no file may grow, as on a full disk)
    // are told once, not at every save; only once every file that failed has
    // been saved again is the next failure told again.
    void failedSettingsSaveToldOnce()
    {
        using crv::AppServices;
        crv::RVApp* app = crv::rvApp();
        // The limit of 16 bytes lasts for this one call, so saves made outside the lambda can
        // succeed. If the limit cannot be set the result is false, and the case fails instead of
        // passing without a real write error.
        const auto failing = [app](int index) {
            const testsupport::FileSizeLimit full(16);
            return full.isSet() && !app->saveSettings(index);
        };
        // The error reaches the facade through the event loop, so pending events are handled
        // before counting.
        const auto told = [this] {
            QCoreApplication::processEvents();
            return int(facade_.errors.size());
        };
        // Needed because init() does not clear the errors of earlier cases.
        facade_.errors.clear();
        QVERIFY(failing(AppServices::Settings));
        QVERIFY(failing(AppServices::SecureSettings));
        QVERIFY(failing(AppServices::Settings));
        QTRY_VERIFY_WITH_TIMEOUT(!facade_.errors.isEmpty(), 5000);
        // The wait above ends at the first error. told() then turns the event loop once more, so
        // that a second one already queued is counted too.
        QVERIFY2(told() == 1, qPrintable(facade_.errors.join(QLatin1Char('|'))));
        QVERIFY2(facade_.errors.first().contains(
                     QDir::toNativeSeparators(crv::config::storageRootPath())),
                 qPrintable(facade_.errors.first()));

        // The other file still fails: nothing new is told.
        QVERIFY(app->saveSettings(AppServices::SecureSettings));
        // Settings has not been saved since it failed, so the run of failures is still open
        // although the other file is fine.
        QVERIFY(failing(AppServices::Settings));
        QCOMPARE(told(), 1);
        // Both saved again: the next failure is told.
        QVERIFY(app->saveSettings(AppServices::Settings));
        QVERIFY(failing(AppServices::SecureSettings));
        QTRY_COMPARE_WITH_TIMEOUT(facade_.errors.size(), 2, 5000);
        // Ends this run of failures as well, and a successful save must add no message: the count
        // stays at 2.
        QVERIFY(app->saveSettings(AppServices::SecureSettings));
        QCOMPARE(told(), 2);
        // The shutdown case expects an empty list at its end.
        facade_.errors.clear();
    }

    void cleanupRemovesTemporaryFolder()
    {
        // Step 26: the call recorders go in turn, each reset first.
        QTemporaryDir recordings;
        QStringList recorderOrder;
        for (qint32 i = 0; i < crv::calls::CallsRecorder::kCount; ++i) {
            // The lambdas here and below write to locals of this function. That works because
            // shutdown() destroys the watched objects before the function returns.
            connect(crv::calls::CallsRecorder::instance(i), &QObject::destroyed, this,
                    [&recorderOrder, i] {
                        recorderOrder.append(QStringLiteral("recorder %1").arg(i));
                    });
        }
        // Only this recorder is initialised, so its worker is the one that can be watched. "worker
        // 1" must come before "recorder 1" in the result, which shows that the reset came first.
        QVERIFY(crv::calls::CallsRecorder::instance(1)->init(recordings.path(), nullptr, false));
        connect(crv::calls::CallsRecorder::instance(1)->worker(), &QObject::destroyed, this,
                [&recorderOrder] { recorderOrder.append(QStringLiteral("worker 1")); });
        // A nested folder, so that removing tmp has to include its contents.
        const QString tmp = crv::config::storageRootPath() + QStringLiteral("/tmp/sub");
        QVERIFY(QDir().mkpath(tmp));
        // Left in the queue on purpose: stopping with a waiting task must not raise an error,
        // which the last check of this case confirms.
        crv::FileTasksManager::instance()->addTask(crv::FileTaskPtr(
            new crv::FilesUploadTask(nullptr, ::PeerId{0, 1}, {}, crv::FilesUploadTask::Files)));
        QVERIFY(crv::calls::CallsManager::instance()->callEntity());
        // The video combiner goes while the calls manager it watches is there.
        bool combinerBeforeCalls = false;
        connect(
            crv::calls::CallsVideoCombiner::instance(), &QObject::destroyed, this,
            [&combinerBeforeCalls] { combinerBeforeCalls = crv::calls::CallsManager::exists(); });
        // These objects must exist before the stop; otherwise the exists() checks after it would
        // prove nothing.
        QVERIFY(crv::calls::CallsRpcSender::instance());
        QVERIFY(crv::mmedia::AudioRecorder::instance());
        // The main window goes at step 2, while the file tasks (6) are still
        // there; the facade at step 21, after the application manager (17)
        // and before the audio output (22).
        crv::UiFacade::registerImplementation(crv::UiFacadeImpl::instance());
        QStringList order;
        // The handler adds a second entry only if its condition holds at that moment, so the final
        // list shows both the order and the state of the other objects.
        connect(crv::UiFacadeImpl::instance()->mainWindow(), &QObject::destroyed, this, [&order] {
            order.append(QStringLiteral("window"));
            if (crv::FileTasksManager::exists() &&
                crv::UiFacade::instance() == crv::UiFacadeImpl::instance())
                order.append(QStringLiteral("before tasks"));
        });
        connect(crv::UiFacadeImpl::instance(), &QObject::destroyed, this, [&order] {
            order.append(QStringLiteral("facade"));
            if (!crv::rvApp()->appManager() && crv::mmedia::AudioPlayDevice::instance()->isOpen())
                order.append(QStringLiteral("between manager and audio"));
        });
        crv::config::setExitReason(crv::ExitReasonQuit);
        crv::rvApp()->shutdown();
        // A handler that ran at the wrong step would leave out its second entry, and one that
        // never ran would leave out both.
        QCOMPARE(order,
                 QStringList({"window", "before tasks", "facade", "between manager and audio"}));
        QVERIFY(!crv::UiFacadeImpl::exists());
        QVERIFY(!crv::UiFacade::isRegistered());
        // The stop left no facade registered. The recording one goes back in so that a late error
        // would still be seen.
        crv::UiFacade::registerImplementation(&facade_);
        QVERIFY(!QFileInfo::exists(crv::config::storageRootPath() + QStringLiteral("/tmp")));
        // The calls manager went with its call record.
        QVERIFY(!crv::calls::CallsManager::exists());
        QVERIFY(!crv::calls::CallsVideoCombiner::existing());
        QVERIFY(combinerBeforeCalls);
        QVERIFY(!crv::calls::CallsRpcSender::exists());
        // The file-task manager went with its queued task, which showed nothing.
        QVERIFY(!crv::FileTasksManager::exists());
        // The media player and the voice recorder went.
        QVERIFY(!crv::mmedia::Player::exists());
        QVERIFY(!crv::mmedia::AudioRecorder::exists());
        // The audio output device was closed.
        QVERIFY(!crv::mmedia::AudioPlayDevice::instance()->isOpen());
        QCOMPARE(recorderOrder,
                 QStringList({"recorder 0", "worker 1", "recorder 1", "recorder 2", "recorder 3"}));
        // Gives messages that are still queued time to arrive before the list is checked.
        QTest::qWait(100);
        QVERIFY(facade_.errors.isEmpty());
    }

    // The stop stored the list before it saved the settings file.
    void recentEmojiStoredAtShutdown()
    {
        const QByteArray expected = crv::emoji::serializeRecent();
        QCOMPARE(expected.size(), 260);
        // Clears the value in memory, so that the one compared below must come from the file just
        // loaded.
        crv::config::appSettings().setRecentEmoji(QByteArray());
        QCOMPARE(crv::config::UnsecureSettingsStorage().load(),
                 crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(crv::config::appSettings().recentEmoji(), expected);
        crv::emoji::loadRecent(crv::config::appSettings().recentEmoji());
        // Two picks of the same emoji in recentEmojiBeforeShutdown() make one entry with count 2,
        // placed first, and both facts must survive the file.
        QCOMPARE(crv::emoji::recentOrCategory(-1)->first(), crv::emoji::byIndex(2500));
        QCOMPARE(crv::emoji::recentCounts().first(), qint16(2));
    }

private:
    QTemporaryDir* sandbox_;
    RecordingFacade facade_;
};

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last: the folder is removed only after the
    // application and the sound server are gone.
    QTemporaryDir sandbox;
    QDir().mkpath(sandbox.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(sandbox.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the application is constructed, so that no path is worked out from the user's own
    // environment.
    qputenv("XDG_DATA_HOME", (sandbox.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (sandbox.path() + QStringLiteral("/runtime")).toUtf8());

    // The multimedia set-up plays into a private sound server.
    testsupport::PulseRig pulse;
    // Without a speaker the start-up checks on audio could not hold, so the program ends with 1
    // before any case runs.
    if (!pulse.start() || pulse.addSpeaker("speaker", "Test Speaker") < 0) {
        qWarning("no sound server: %s", qPrintable(pulse.error()));
        return 1;
    }

    // The application sees only the program name and the "crash" word; the
    // test runner's own options are passed to QTest separately.
    int appArgc = 2;
    // A writable array, since argv takes char* and not a literal. QCoreApplication keeps using
    // argc and argv, so these locals must live as long as app does.
    char crashWord[] = "crash";
    char* appArgv[] = {argv[0], crashWord, nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestRVApp test(&sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rvapp.moc"
