// The settings page on the real facade's main screen after a phone sign-in at
// the loopback server: the preference bytes, the scale prompt, the rows of
// the account and the layout.

#include "tests/gui/mainscreen/pagerig.h"

#include "app/rvapp.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagesettings.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/support/guitest.h"

#include <QDir>

using crv::config::AppSettings;
using crv::gui::PageSettings;
using crv::gui::PageSettingsContent;
using windowstest::kWait;

namespace {

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The preferences as the "settings" file holds them now.
AppSettings storedSettings()
{
    const AppSettings inMemory = crv::config::appSettings();
    crv::config::setAppSettings(AppSettings());
    crv::config::UnsecureSettingsStorage().load();
    const AppSettings stored = crv::config::appSettings();
    crv::config::setAppSettings(inMemory);
    return stored;
}

using BoxGetter = crv::gui::Checkbox* (PageSettingsContent::*)() const;
using PrefGetter = bool (AppSettings::*)() const;

}  // namespace

class TestPageSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        // The own user is known before the page is made.
        rig_.appManager->activateContext(7, ::PeerId(), false);
        QTRY_VERIFY_WITH_TIMEOUT(
            crv::base::Context::current() && crv::base::Context::current()->model()->selfUser(),
            kWait);
        page_ = rig_.showPage();
        QVERIFY(page_);
        QVERIFY(!page_->showsViews());
        QTRY_VERIFY_WITH_TIMEOUT(page_->isVisible(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagesettings_wide"));
    }
    void cleanupTestCase() { rig_.stopAll(); }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void boxFlipsByteInMemoryUntilSaved_data()
    {
        QTest::addColumn<BoxGetter>("box");
        QTest::addColumn<PrefGetter>("pref");
        QTest::newRow("notifications") << BoxGetter(&PageSettingsContent::notificationsBox)
                                       << PrefGetter(&AppSettings::desktopNotifications);
        QTest::newRow("sound") << BoxGetter(&PageSettingsContent::soundBox)
                               << PrefGetter(&AppSettings::playSound);
        QTest::newRow("geotagging") << BoxGetter(&PageSettingsContent::geotaggingBox)
                                    << PrefGetter(&AppSettings::geotagging);
        QTest::newRow("forwarding") << BoxGetter(&PageSettingsContent::forwardingBox)
                                    << PrefGetter(&AppSettings::anonymousForwarding);
        QTest::newRow("photos") << BoxGetter(&PageSettingsContent::photoDownloadBox)
                                << PrefGetter(&AppSettings::autoPhotoDownload);
        QTest::newRow("audio") << BoxGetter(&PageSettingsContent::audioDownloadBox)
                               << PrefGetter(&AppSettings::autoAudioDownload);
    }
    void boxFlipsByteInMemoryUntilSaved()
    {
        QFETCH(BoxGetter, box);
        QFETCH(PrefGetter, pref);
        QVERIFY(crv::rvApp()->saveSettings(0));
        crv::gui::Checkbox* check = (content()->*box)();
        const bool before = (crv::config::appSettings().*pref)();
        QCOMPARE(check->isChecked(), before);
        click(check);
        QCOMPARE((crv::config::appSettings().*pref)(), !before);
        // Nothing is written by the page itself.
        QCOMPARE((storedSettings().*pref)(), before);
        QVERIFY(crv::rvApp()->saveSettings(0));
        QCOMPARE((storedSettings().*pref)(), !before);
        click(check);
        QCOMPARE((crv::config::appSettings().*pref)(), before);
    }

    void newLineRadiosStoreTheirKey()
    {
        PageSettingsContent* c = content();
        for (auto [radio, key] : {std::pair{c->shiftRadio(), 2}, std::pair{c->altRadio(), 1},
                                  std::pair{c->ctrlRadio(), 0}}) {
            click(radio);
            QCOMPARE(int(crv::config::appSettings().newLineKey()), key);
            QVERIFY(crv::rvApp()->saveSettings(0));
            QCOMPARE(int(storedSettings().newLineKey()), key);
        }
    }

    void cancelledScaleRestoresTheBar()
    {
        crv::gui::SwitchBar* bar = content()->scaleBar();
        const int before = int(crv::config::appSettings().guiScale());
        QCOMPARE(bar->currentItem()->id(), before);
        crv::gui::SwitchBarItem* item = bar->items().at(3);
        QCOMPARE(item->text(), QStringLiteral("150%"));
        click(item);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Application restart is needed to apply new GUI scale. Do you want to "
                           "do it now?"),
            kWait);
        QCOMPARE(bar->currentItem(), item);
        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(bar->currentItem()->id(), before, kWait);
        QCOMPARE(int(crv::config::appSettings().guiScale()), before);
        QVERIFY(crv::rvApp()->saveSettings(0));
        QCOMPARE(int(storedSettings().guiScale()), before);
    }

    void rowsOfTheAuthorizationKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("password");
        QTest::newRow("phone") << int(crv::config::AuthKeyRecord::ByPhone) << false;
        QTest::newRow("email") << int(crv::config::AuthKeyRecord::ByEmail) << true;
    }
    void rowsOfTheAuthorizationKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, password);
        crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
        const qint32 saved = record.kind;
        record.kind = kind;
        PageSettings fresh(rig_.screen);
        record.kind = saved;
        fresh.resize(1200, 900);
        PageSettingsContent* c = fresh.content();
        QCOMPARE(!c->passwordRow()->isHidden(), password);
        // The two-step row's feature is off in this configuration.
        QVERIFY(c->twoStepRow()->isHidden());
        QCOMPARE(c->passwordRow()->text(), QStringLiteral("Change Account Password"));
    }

    void persistentAccountShowsAccountType()
    {
        PageSettingsContent* c = content();
        QVERIFY(!c->accountChangeButton()->isHidden());
        QVERIFY(!c->accountTypeRow()->isHidden());
        QCOMPARE(c->accountTypeValue()->text(), QStringLiteral("Basic"));
        // Not a business account: no business header nor button.
        QVERIFY(c->businessHeader()->isHidden());
        QVERIFY(c->businessButton()->isHidden());
        QCOMPARE(c->nameButton()->text(), selfName());
    }

    void rowsOpenTheirBoxes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("log out") << QStringLiteral("Log Out")
                                 << QStringLiteral("Do you really want to logout?");
        QTest::newRow("send log")
            << QStringLiteral("Send Log")
            << QStringLiteral("Do you really want to send application log to Brivola team?");
    }
    void rowsOpenTheirBoxes()
    {
        QFETCH(QString, row);
        QFETCH(QString, text);
        crv::gui::TextButton* button = nullptr;
        for (crv::gui::TextButton* candidate : content()->findChildren<crv::gui::TextButton*>())
            if (candidate->text() == row)
                button = candidate;
        QVERIFY(button);
        page_->scrollArea()->ensureWidgetVisible(button);
        click(button);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), text, kWait);
        // "No" does nothing: still signed in.
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QVERIFY(crv::base::Context::current());
    }

    void avatarIsACircle_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << QPoint(0, 0) << true;
        QTest::newRow("near the edge") << QPoint(55, 0) << true;
        QTest::newRow("corner") << QPoint(56, 56) << false;
        QTest::newRow("outside") << QPoint(0, 61) << false;
    }
    void avatarIsACircle()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, inside);
        PageSettingsContent* c = content();
        const QRect avatar = c->avatarRect();
        QCOMPARE(avatar.width(), 120);
        const QPoint point = avatar.center() + offset;
        QCOMPARE(c->isOnAvatar(point), inside);
        QTest::mouseMove(c, point);
        const bool editable = crv::base::Context::current()->hasEditableProfiles();
        QTRY_COMPARE_WITH_TIMEOUT(c->cursor().shape(),
                                  inside && editable ? Qt::PointingHandCursor : Qt::ArrowCursor,
                                  kWait);
    }

    void narrowBelowTheThreshold_data()
    {
        QTest::addColumn<int>("less");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("at") << 0 << false;
        QTest::newRow("one below") << 1 << true;
    }
    void narrowBelowTheThreshold()
    {
        QFETCH(int, less);
        QFETCH(bool, narrow);
        PageSettingsContent* c = content();
        QVERIFY(c->leaveRow()->width() > 0);
        const int threshold = 120 + 5 * 60 + c->leaveRow()->width();
        c->updateLayout(QSize(threshold - less, 800));
        QCOMPARE(c->isNarrow(), narrow);
        QCOMPARE(c->avatarRect().left(), narrow ? 30 : 60);
        if (narrow) {
            // One column: the account rows follow the first column.
            QCOMPARE(c->accountHeader()->x(), 30);
            QVERIFY(c->aboutRow()->y() > c->audioDownloadBox()->y());
            guitest::saveScreenshot(c, QStringLiteral("pagesettings_narrow"));
        } else {
            QCOMPARE(c->logoutRow()->x(), 120 + 4 * 60);
        }
        page_->layoutBody();
    }

private:
    PageSettingsContent* content() const { return page_->content(); }
    QString selfName() const { return crv::base::Context::current()->model()->selfUser()->name(); }

    pagetest::PageRig<PageSettings> rig_;
    PageSettings* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageSettings>(argc, argv);
}

#include "tst_pagesettings.moc"
