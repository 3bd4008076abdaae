// The settings page's scale prompt answered "Yes": the new scale is stored
// and the application manager stops for a restart. Its own program, as the
// stop takes the whole sign-in down.

#include "tests/gui/mainscreen/pagerig.h"

#include "app/rvapp.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/mainscreen/pagesettings.h"
#include "gui/widgets/switchbar.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"

using crv::config::AppSettings;
using crv::gui::PageSettings;
using windowstest::kWait;

// Drives the settings page through one scale change, from the click to the settings file. The
// set-up signs in, activates context 7 and keeps the page in page_; the single test then needs
// that live account, because its last steps wait for the account to go away. Nothing could run
// after it in the same process with the page still in use.
class TestPageSettingsRestart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        rig_.appManager->activateContext(7, ::PeerId(), false);
        // The context is tested first, as the model is reached through it; the own user may arrive
        // later than the context, so both are polled together.
        QTRY_VERIFY_WITH_TIMEOUT(
            crv::base::Context::current() && crv::base::Context::current()->model()->selfUser(),
            kWait);
        page_ = rig_.showPage();
        QVERIFY(page_);
        QTRY_VERIFY_WITH_TIMEOUT(page_->isVisible(), kWait);
    }
    void cleanupTestCase() { rig_.stopAll(); }

    void yesStoresTheScaleAndRestarts()
    {
        // Scale 1 goes into memory and into the file, so a 3 found in either place later must come
        // from the click and the answer.
        crv::config::appSettings().setGuiScale(1);
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::gui::SwitchBar* bar = page_->content()->scaleBar();
        bar->setCurrentItem(1, true);
        // Positions on the bar match the stored values: position 3 reads "150%" and guiScale()
        // becomes 3 below.
        crv::gui::SwitchBarItem* item = bar->items().at(3);
        QCOMPARE(item->text(), QStringLiteral("150%"));
        // Recording starts before the click, so the line logged after the answer falls within it.
        testsupport::LogRecorder log;
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Application restart is needed to apply new GUI scale. Do you want to "
                           "do it now?"),
            kWait);
        // Nothing changes before the answer.
        QCOMPARE(int(crv::config::appSettings().guiScale()), 1);
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRunning));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(crv::config::exitReason(), quint8(crv::ExitReasonRestart), kWait);
        QCOMPARE(int(crv::config::appSettings().guiScale()), 3);
        // One INFO line without a category.
        int lines = 0;
        // The matches are summed rather than searched for, so a restart logged twice gives 2 and
        // fails. Comparing the end of the line leaves out whatever precedes the level.
        for (const QString& line : log.lines())
            lines += line.trimmed().endsWith(
                         QLatin1String(" - INFO restarting app after gui scaling..."))
                         ? 1
                         : 0;
        QCOMPARE(lines, 1);
        // The stop took the account down.
        QTRY_VERIFY_WITH_TIMEOUT(!crv::base::Context::current(), kWait);
        // The settings file written at the end holds the scale and the
        // reason.
        QVERIFY(crv::rvApp()->saveSettings(0));
        // Memory goes back to the defaults and to the running reason before the load, so the two
        // values compared afterwards can come from the file alone.
        crv::config::setAppSettings(AppSettings());
        crv::config::setExitReason(crv::ExitReasonRunning);
        crv::config::UnsecureSettingsStorage().load();
        QCOMPARE(int(crv::config::appSettings().guiScale()), 3);
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonRestart));
    }

private:
    pagetest::PageRig<PageSettings> rig_;
    PageSettings* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageSettingsRestart>(argc, argv);
}

#include "tst_pagesettingsrestart.moc"
