// The language and backend environment dialogs on the real overlay of the
// signed-in main window, over the application's real "settings" file: a
// new language is stored and offers a restart; a backend switch forgets the
// learned connection configuration and signs out.

#include "app/rvapp.h"
#include "config/appsettings.h"
#include "config/dcendpoints.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/backendenvdialog.h"
#include "gui/accountdialogs/languagedialog.h"
#include "gui/signin/startupscreen.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/windows/mainwindow.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/support/logrecorder.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using crv::gui::BackendEnvDialog;
using crv::gui::LanguageDialog;
using crv::gui::RadioButton;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::LogRecorder;

// The cases share one rig and the application-wide settings, and QtTest runs them in the order
// they are declared. That order matters: the language cases each start from English, the restart
// case leaves the application manager stopped, and the backend switch signs the window out, so it
// comes last. A case added after it would start on the start screen instead of in a signed-in
// window.
class TestEnvironmentDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // English is fixed before the rig starts, because languagesOffered() expects button 75 to
        // be checked and counts a save of that same choice as no change.
        crv::config::appSettings().setLanguage(QLocale::English);
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The start screen a sign-out leads to (its pages are not needed).
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenStartup,
                                             [](crv::gui::MainWindow* window, crv::base::Context*) {
                                                 return new crv::gui::StartupScreen(window);
                                             });
    }
    void cleanupTestCase()
    {
        // The maker was registered through a static call and would outlive this object, so an
        // empty one replaces it.
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenStartup, {});
        rig_.stop();
        // otherLanguageRestarts() chooses Arabic and does not switch back, so the shared setting
        // is returned to English here.
        crv::config::appSettings().setLanguage(QLocale::English);
    }
    // Runs after each case, including one that a failed check ended early, so the next case does
    // not find a leftover dialog on top.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void languagesOffered()
    {
        LanguageDialog* dialog = openLanguage();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Language"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Save"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QStringList texts;
        QList<int> ids;
        for (RadioButton* button : dialog->radioButtons()) {
            texts << button->text();
            ids << button->id();
        }
        // The texts are compared twice: with Qt's own language names, which also fixes the order,
        // and then with the literal spelling, so a change in either shows up.
        QCOMPARE(texts, (QStringList{QLocale::languageToString(QLocale::English),
                                     QLocale::languageToString(QLocale::Arabic)}));
        QCOMPARE(texts, (QStringList{"English", "Arabic"}));
        // The button ids are the numeric values of QLocale::Language. That is why checkedId() can
        // be compared directly with int(language()) in the cases below.
        QCOMPARE(ids, (QList<int>{75, 14}));
        QCOMPARE(dialog->group()->checkedId(), 75);
        QVERIFY(dialog->radioButtons().at(0)->isChecked());
        const int gap = crv::gui::style.px10;
        QCOMPARE(dialog->radioButtons().at(0)->pos(), QPoint(0, gap));
        // The column starts one gap down and has one gap between buttons: with a gap of 10 and a
        // button 20 high, the second starts at 10 + 20 + 10 = 40.
        QCOMPARE(dialog->radioButtons().at(1)->y(),
                 gap + dialog->radioButtons().at(0)->height() + gap);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("language")));

        // Save without a change only closes.
        QSignalSpy changed(dialog, &LanguageDialog::languageChanged);
        QVERIFY(rig_.clickBox(true));
        // Closing takes some turns of the event loop, so it is polled. The spy is read afterwards
        // and would therefore also show a signal sent during closing.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(crv::config::appSettings().language(), QLocale::English);
    }

    void otherLanguageLater()
    {
        LanguageDialog* dialog = openLanguage();
        QVERIFY(dialog);
        // The raw pointer must not be used once the dialog is gone. The guard tells whether the
        // dialog still lives under the restart question and whether it was destroyed after the
        // answer.
        QPointer<LanguageDialog> guard(dialog);
        QSignalSpy changed(dialog, &LanguageDialog::languageChanged);
        QTest::mouseClick(dialog->radioButtons().at(1), Qt::LeftButton);
        QCOMPARE(dialog->group()->checkedId(), 14);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(),
                 QStringLiteral("Application restart is needed to apply new language. Do you "
                                "want to do it now?"));
        // The choice is announced and stored while the question is still open, so the answer
        // decides about the restart alone and not about the language.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(int(crv::config::appSettings().language()), 14);
        QVERIFY(guard);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("language-restart")));

        // "No": both dialogs go; the choice is kept and saved with the file.
        QVERIFY(rig_.clickBox(false));
        // Two dialogs have to close here, so the wait is for the whole overlay to go.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
        QVERIFY(!guard);
        QCOMPARE(int(crv::config::appSettings().language()), 14);
        QVERIFY(crv::rvApp()->saveSettings(0));
        // Memory is set to English between saving and loading, so the 14 read afterwards can have
        // come from nowhere but the file.
        crv::config::appSettings().setLanguage(QLocale::English);
        crv::rvApp()->loadSettings();
        QCOMPARE(int(crv::config::appSettings().language()), 14);
        // Both memory and file go back to English, so that Arabic is a real change again in the
        // next case.
        crv::config::appSettings().setLanguage(QLocale::English);
        QVERIFY(crv::rvApp()->saveSettings(0));
    }

    // The restart stops the application manager: the backend switch after it
    // needs no connection.
    void otherLanguageRestarts()
    {
        LanguageDialog* dialog = openLanguage();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->radioButtons().at(1), Qt::LeftButton);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(),
                 QStringLiteral("Application restart is needed to apply new language. Do you "
                                "want to do it now?"));
        // The recorder starts just before the accepting click, so the lines it counts belong to
        // the restart and not to the opening of the dialogs.
        LogRecorder log;
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(
            log.lines().filter(QStringLiteral("restarting app after language change...")).size(), 1,
            kWait);
        QVERIFY(log.lines()
                    .filter(QStringLiteral("restarting app after language change..."))
                    .first()
                    .contains(QStringLiteral("INFO")));
        // QCOMPARE needs both sides to have the same type, hence the cast of the enum value to
        // quint8.
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRestart));
    }

    void backendSwitchSignsOut()
    {
        BackendEnvDialog* dialog = openBackend();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Backend"));
        const QStringList names{"Prod", "Demo", "Test", "Dev"};
        // Button 0 stands for the environment in use and is the inactive one; the other three can
        // be clicked. Names are compared in lower case, so the capitalisation of the labels is
        // left open.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog->button(i)->text().toLower(), names.at(i).toLower());
            QCOMPARE(dialog->button(i)->isActive(), i != 0);
            QCOMPARE(dialog->button(i)->width(), dialog->width());
        }
        QCOMPARE(dialog->button(0)->y(), 0);
        // QRect::bottom() is y + height - 1, so the step is one pixel less than height plus gap: a
        // button 40 high at 0 with a gap of 8 puts the next one at 47.
        QCOMPARE(dialog->button(1)->y(),
                 dialog->button(0)->geometry().bottom() + crv::gui::style.px8);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("backend")));
        // The current one cannot be chosen.
        QTest::mouseClick(dialog->button(0), Qt::LeftButton);
        QCOMPARE(rig_.current<BackendEnvDialog>(), dialog);

        // Learned configuration, saved with the file.
        crv::config::RuntimeConfig learned = crv::config::runtimeConfig();
        // The values must differ from those of a default RuntimeConfig, or the comparison after
        // the switch would pass without any reset.
        learned.date = 1700000000;
        learned.maxMessageLength = 17;
        crv::config::setRuntimeConfig(learned);
        crv::config::setSavedEndpoint(crv::config::DcEndpoint(QStringLiteral("127.0.0.9"), 443, 0));
        crv::config::DcEndpoints list;
        list.append(crv::config::DcEndpoint(QStringLiteral("127.0.0.9"), 443, 0));
        crv::config::setDcEndpoints(list);
        // The learned values go into the file as well, so the read-back at the end can tell a
        // switch that cleared memory alone from one that also rewrote the file.
        QVERIFY(crv::rvApp()->saveSettings(0));

        LogRecorder log;
        QPointer<BackendEnvDialog> guard(dialog);
        QTest::mouseClick(dialog->button(1), Qt::LeftButton);
        const crv::config::RuntimeConfig defaults;
        // No wait is needed: mouseClick() delivers its events before it returns, so the
        // configuration has to be reset by the click handler itself.
        QCOMPARE(crv::config::runtimeConfig().date, defaults.date);
        QCOMPARE(crv::config::runtimeConfig().maxMessageLength, defaults.maxMessageLength);
        QVERIFY(!crv::config::savedEndpoint().isValid());
        QVERIFY(crv::config::dcEndpoints().isEmpty());
        QCOMPARE(log.count(QStringLiteral("logout")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
        // The old screen is already gone and the start screen has not come yet; the id is 0 in
        // between.
        QCOMPARE(rig_.window()->currentScreenId(), 0);
        // The restart connects afresh and, signed out, shows the start screen.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(crv::gui::MainWindow::ScreenStartup), kWait);

        // The file read back holds neither.
        crv::config::setSavedEndpoint(crv::config::DcEndpoint(QStringLiteral("127.0.0.8"), 1, 0));
        // Memory is filled with an endpoint and a list again, so the empty results below must come
        // from loading the file and not from the earlier reset.
        crv::config::setDcEndpoints(list);
        crv::rvApp()->loadSettings();
        QVERIFY(!crv::config::savedEndpoint().isValid());
        QVERIFY(crv::config::dcEndpoints().isEmpty());
    }

private:
    LanguageDialog* openLanguage()
    {
        // The facade is given a new dialog, and waitFor() returns it once it is on the overlay.
        // Callers check the result for null before using it.
        rig_.facade()->showDialog(new LanguageDialog, true, false);
        return rig_.waitFor<LanguageDialog>();
    }
    BackendEnvDialog* openBackend()
    {
        rig_.facade()->showDialog(new BackendEnvDialog, true, false);
        return rig_.waitFor<BackendEnvDialog>();
    }

    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestEnvironmentDialogs>(argc, argv);
}

#include "tst_environmentdialogs.moc"
