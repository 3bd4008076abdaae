#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/uifacade.h"
#include "app/rvapp.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "calls/phonedevicesmanager.h"
#include "config/globalconfig.h"
#include "gui/core/animation.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/account.h"

using testsupport::LogRecorder;

namespace {

class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showScreen(int screen) override { screens.append(screen); }
    void showMainWindow() override { ++mainWindowShown; }
    void showError(const QString& text, const QString&) override { errors.append(text); }
    void requestConfirmation(const crv::ConfirmationRequest& request) override
    {
        confirmations.append(request);
    }
    QList<int> screens;
    QStringList errors;
    QList<crv::ConfirmationRequest> confirmations;
    int mainWindowShown = 0;
};

}  // namespace

// The manager's start after the program was started again after a crash: the
// offer to send the log, the update check, and the log's name.
class TestAppStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::UiFacade::registerImplementation(&facade_);
        QVERIFY(crv::rvApp()->init());
        // The start-up registered the interface's facade; this test records
        // what the core asks of it instead.
        crv::UiFacade::registerImplementation(&facade_);
        QVERIFY(crv::rvApp()->startedAfterCrash());
        QVERIFY(crv::rvApp()->appManager());
        // Device watching exists before the first call.
        QVERIFY(crv::calls::PhoneDevicesManager::exists());
    }
    void cleanupTestCase()
    {
        crv::calls::PhoneDevicesManager* devices = crv::calls::PhoneDevicesManager::instance();
        crv::rvApp()->cleanup();
        QVERIFY(!crv::AnimationManager::exists());
        // The clean-up keeps it.
        QVERIFY(crv::calls::PhoneDevicesManager::exists());
        QCOMPARE(crv::calls::PhoneDevicesManager::instance(), devices);
        crv::UiFacade::registerImplementation(nullptr);
    }

    void afterCrashOffersTheLog()
    {
        LogRecorder log;
        QVERIFY(crv::rvApp()->appManager()->init());
        QVERIFY(crv::AnimationManager::exists());
        QCOMPARE(facade_.mainWindowShown, 1);
        QCOMPARE(log.count("WARN - app::manager - startup after crash"), 1);
        // The update check ran (this build has no feed).
        QCOMPARE(log.count("autoupdate url not found"), 1);

        QCOMPARE(facade_.confirmations.size(), 1);
        const crv::ConfirmationRequest& box = facade_.confirmations.first();
        QCOMPARE(box.text, QStringLiteral("Unfortunately Brivola crashed due to some unexpected "
                                          "error. Do you want to send application log to "
                                          "Brivola team?"));
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.colorIndex, 1);
        QVERIFY(!box.cancelDisabled);
        QVERIFY(!box.replaceAll);
        QVERIFY(box.onConfirm);

        // Yes uploads the log; without a report server the upload fails and
        // says so.
        box.onConfirm();
        QTRY_COMPARE_WITH_TIMEOUT(facade_.errors,
                                  QStringList{QStringLiteral("Failed to send log file.")}, 10000);
    }

    // Locking and unlocking each ask for a status evaluation within a second.
    void lockChangesScheduleStatus()
    {
        crv::base::RVAppManager* manager = crv::rvApp()->appManager();
        crv::rvApp()->setPasscode(QStringLiteral("1234"));
        for (bool locking : {true, false}) {
            QTRY_VERIFY_WITH_TIMEOUT(!manager->statusTimer().isActive(), 5000);
            if (locking)
                crv::rvApp()->lock();
            else
                QVERIFY(crv::rvApp()->unlock(QStringLiteral("1234")));
            QCOMPARE(crv::rvApp()->isLocked(), locking);
            QVERIFY(manager->statusTimer().isActive());
            QCOMPARE(manager->statusTimer().interval(), 1000);
        }
        crv::rvApp()->removePasscode();
    }

    void logName_data()
    {
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<bool>("afterCrash");
        QTest::addColumn<QString>("name");
        QTest::newRow("signed out, crash") << false << true << "uid-unknown-crash";
        QTest::newRow("signed out") << false << false << "uid-unknown";
        QTest::newRow("account 42, crash") << true << true << "uid-42-crash";
        QTest::newRow("account 42") << true << false << "uid-42";
    }
    void logName()
    {
        QFETCH(bool, withAccount);
        QFETCH(bool, afterCrash);
        QFETCH(QString, name);
        // The account manager start-up made.
        crv::base::AccountManager* accounts = crv::base::AccountManager::instance();
        QVERIFY(accounts);
        accounts->reset();
        if (withAccount) {
            auto record = QSharedPointer<tl::TL_account>::create();
            record->id = tl::core::TLint(42);
            accounts->applyAuthorization(record);
        }
        QCOMPARE(crv::RVApp::appLogName(afterCrash), name);
    }

private:
    RecordingFacade facade_;
};

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", sandbox.path().toUtf8());
    // A runtime folder of its own: another program of the test run may hold
    // the shared one's single-instance channel.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // The application sees only the program name and the "crash" word.
    int appArgc = 2;
    char crashWord[] = "crash";
    char* appArgv[] = {argv[0], crashWord, nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestAppStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appstartup.moc"
