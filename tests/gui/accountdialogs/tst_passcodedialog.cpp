// The local passcode dialog on the real overlay of the signed-in main
// window, over the application's real "settings" and "settings1" files in
// the test's own data folder: setting it re-keys the secure file, typed
// mismatches mark the repeat input, the locked application changes nothing,
// and turning it off goes through the confirmation box.

#include "app/rvapp.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/accountdialogs/passcodedialog.h"
#include "gui/widgets/lineinput.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using crv::gui::LineInput;
using crv::gui::PasscodeDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;

namespace {

// The root is read from the configuration at call time, so the path points into whatever storage
// folder is in use then.
QString storedFile(const QString& name)
{
    return crv::config::storageRootPath() + QLatin1Char('/') + name;
}

// What a fresh storage makes of "settings1" with that passcode.
crv::config::SettingsLoadResult loadWith(const QString& passcode)
{
    // The reader is separate from the application's own storage object, so the result depends on
    // what lies on disk under the given passcode. Passing an empty string asks whether the file
    // opens without a passcode: BadPassword while one is set, Loaded after it has been turned off.
    crv::config::SecureSettingsStorage reader;
    reader.setPassword(passcode.toUtf8());
    return reader.load();
}

}  // namespace

// The tests share one running application through rig_, so a passcode set by one would reach the
// next. init() refuses to start on a leftover passcode and cleanup() removes it. Qt Test runs the
// slots in declaration order, which is what keeps lockedChangesNothing() at the end.
class TestPasscodeDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    // A failure here keeps Qt Test from running the test function, so a leftover passcode shows up
    // as itself and not as an unrelated mismatch.
    void init() { QVERIFY(!crv::rvApp()->hasPasscode()); }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        // Rejected rows never set a passcode, hence the condition.
        if (crv::rvApp()->hasPasscode())
            crv::rvApp()->removePasscode();
    }

    void setsThePasscode()
    {
        PasscodeDialog* dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Local Passcode"));
        QCOMPARE(dialog->name(), QStringLiteral("dlg_passcode"));
        QCOMPARE(dialog->passcodeInput()->caption(), QStringLiteral("Passcode"));
        QCOMPARE(dialog->repeatInput()->caption(), QStringLiteral("Repeat Passcode"));
        QCOMPARE(dialog->passcodeInput()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->repeatInput()->echoMode(), QLineEdit::Password);
        // QRect::bottom() is the last row inside the rectangle. An input at y 0 with height 40 has
        // bottom 39, so with px16 at 16 the repeat input starts at 55.
        QCOMPARE(dialog->repeatInput()->y(),
                 dialog->passcodeInput()->geometry().bottom() + crv::gui::style.px16);
        // The repeat input alone does not make Save active.
        QTest::keyClicks(dialog->repeatInput(), QStringLiteral("4321"));
        QVERIFY(!saveActive());
        QTest::keyClicks(dialog->passcodeInput(), QStringLiteral("4321"));
        // Text in the first input is enough for Save. The two texts are compared only on the
        // click, as the "empty repeat" row of typedTexts() shows.
        QVERIFY(saveActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("passcode")));

        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        QStringList atFinish;
        // The inputs have to be read while the dialog still exists, so they are captured when the
        // holder reports its end. Passing dialog as the context drops the connection if the dialog
        // is destroyed first.
        connect(rig_.currentHolder(), &crv::gui::DialogHolder::finished, dialog, [&] {
            atFinish << dialog->passcodeInput()->text() << dialog->repeatInput()->text();
        });
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PasscodeDialog>(), kWait);
        // Two empty strings mean that both inputs were already cleared at that moment. Had the
        // signal not arrived, the list would have no entries and the comparison would fail too.
        QCOMPARE(atFinish, (QStringList{QString(), QString()}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("4321"));
        QVERIFY(crv::rvApp()->hasPasscode());
        // Both checks are needed: a file written without regard to the passcode could pass one of
        // them, but not both.
        QCOMPARE(loadWith(QStringLiteral("4321")), crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(loadWith(QString()), crv::config::SettingsLoadResult::BadPassword);
    }

    void typedTexts_data()
    {
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("saved");
        QTest::newRow("one character differs") << "4321"
                                               << "4322" << false;
        QTest::newRow("empty repeat") << "4321"
                                      << "" << false;
        QTest::newRow("case differs") << "abC"
                                      << "abc" << false;
        QTest::newRow("letters and symbols") << "a%B c"
                                             << "a%B c" << true;
        // With room for six characters, typing "1234567" leaves "123456" in the first input, which
        // equals the repeat, so the row is saved.
        QTest::newRow("seventh character dropped") << "1234567"
                                                   << "123456" << true;
    }
    void typedTexts()
    {
        QFETCH(QString, passcode);
        QFETCH(QString, repeat);
        QFETCH(bool, saved);
        PasscodeDialog* dialog = open();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->passcodeInput(), passcode);
        QTest::keyClicks(dialog->repeatInput(), repeat);
        QVERIFY(dialog->passcodeInput()->text().size() <= PasscodeDialog::kMaxLength);
        QVERIFY(saveActive());
        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        QVERIFY(rig_.clickBox(true));
        // A mismatch keeps the dialog open without a message box. The first input can be compared
        // with the uncut passcode because the rejected rows are at most four characters long.
        if (!saved) {
            QVERIFY(dialog->repeatInput()->isError());
            QVERIFY(!rig_.currentBox());
            QCOMPARE(rig_.current<PasscodeDialog>(), dialog);
            QCOMPARE(dialog->passcodeInput()->text(), passcode);
            QVERIFY(!crv::rvApp()->hasPasscode());
            QCOMPARE(changed.size(), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PasscodeDialog>(), kWait);
        // Cut the same way as the input cuts it: "1234567" becomes "123456", while "a%B c" has
        // five characters and stays whole.
        const QString expected = passcode.left(PasscodeDialog::kMaxLength);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), expected);
        QCOMPARE(loadWith(expected), crv::config::SettingsLoadResult::Loaded);
    }

    void turnedOff()
    {
        crv::rvApp()->setPasscode(QStringLiteral("2468"));
        rig_.facade()->confirmDisablePasscode();
        // The box has to settle before its text is read.
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(), QStringLiteral("Do you really want to turn off passcode?"));
        QVERIFY(rig_.clickBox(false));
        // Waiting for the holder to go ensures that the next click lands on the second question
        // and not on the one just declined.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QVERIFY(crv::rvApp()->hasPasscode());
        rig_.facade()->confirmDisablePasscode();
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(!crv::rvApp()->hasPasscode(), kWait);
        QCOMPARE(loadWith(QString()), crv::config::SettingsLoadResult::Loaded);
    }

    void secretsStayOut()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        crv::AppLog* appLog = crv::AppLog::instance();
        QVERIFY(appLog->init(crv::LogExtended, dir.filePath(QStringLiteral("passcode.log"))));
        // A line of its own shows that the file takes what is written.
        appLog->msgv(nullptr, crv::AppLog::Info, true, crv::LogExtended, "secrets check");
        // Exactly six characters, so the input keeps it whole. A longer one would be cut, and the
        // searches below would look for a text that was never set.
        const QString passcode = QStringLiteral("Qz8pc!");
        PasscodeDialog* dialog = open();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->passcodeInput(), passcode);
        QTest::keyClicks(dialog->repeatInput(), passcode);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(crv::rvApp()->hasPasscode(), kWait);
        // Saving both while the passcode is set makes sure that the files read below were written
        // with it in effect.
        QVERIFY(crv::rvApp()->saveSettings(0));
        QVERIFY(crv::rvApp()->saveSettings(1));
        // The content is taken before the log is initialised again, and that happens before the
        // checks: a failing QVERIFY leaves the function and would otherwise leave the extended
        // level on.
        const QByteArray logged = appLog->logContent();
        QVERIFY(appLog->init(crv::LogNormal, QString()));
        // Without this line, an empty log would pass the next check.
        QVERIFY(logged.contains("secrets check"));
        QVERIFY(!logged.contains(passcode.toUtf8()));
        for (const QString& name : {QStringLiteral("settings"), QStringLiteral("settings1")}) {
            QFile file(storedFile(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QVERIFY2(!file.readAll().contains(passcode.toUtf8()), qPrintable(name));
        }
    }

    // Last: it locks the application.
    void lockedChangesNothing()
    {
        crv::rvApp()->setPasscode(QStringLiteral("1357"));
        // Built directly and not handed to the overlay, so the test calls onAccept() itself and
        // deletes the dialog. The passcode is typed before the lock, which gives a dialog that was
        // filled in time but accepted too late.
        auto* dialog = new PasscodeDialog;
        QTest::keyClicks(dialog->passcodeInput(), QStringLiteral("9999"));
        QTest::keyClicks(dialog->repeatInput(), QStringLiteral("9999"));
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());
        QSignalSpy changed(crv::rvApp(), &crv::RVApp::passcodeChanged);
        testsupport::LogRecorder log;
        // The result is true although nothing was stored, so the refusal can only be seen in the
        // log line, the silent signal and the old passcode still working.
        QVERIFY(dialog->onAccept());
        delete dialog;
        QCOMPARE(
            log.count(QStringLiteral("ERROR - app - unable to set local passcode, because app is "
                                     "locked")),
            1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(crv::rvApp()->unlock(QStringLiteral("1357")));
        QCOMPARE(loadWith(QStringLiteral("1357")), crv::config::SettingsLoadResult::Loaded);
        // Brings the window back to its main screen before cleanup() clears the overlay and
        // removes the passcode.
        rig_.facade()->showScreen(crv::gui::MainWindow::ScreenMain);
    }

private:
    // The result can be null when no dialog appears in time, so callers verify it before use.
    PasscodeDialog* open()
    {
        rig_.facade()->showPasscodeDialog();
        return rig_.waitFor<PasscodeDialog>();
    }
    // Needs a dialog on the overlay, since the current holder is used without a check.
    bool saveActive() const { return rig_.currentHolder()->acceptButton()->isActive(); }

    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestPasscodeDialog>(argc, argv);
}

#include "tst_passcodedialog.moc"
