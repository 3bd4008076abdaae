// The settings page on the real facade's main screen after a phone sign-in at
// the loopback server: the preference bytes, the scale prompt, the rows of
// the account and the requests they send, the avatar, the log upload to a
// loopback collector and the layout.

#include "tests/gui/mainscreen/pagerig.h"

#include "app/appservicesimpl.h"
#include "app/core/applog.h"
#include "app/logsender.h"
#include "app/rvapp.h"
#include "base/account/account.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/appsettings.h"
#include "config/authkeyrecord.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/accountdialogs/profiledialogs.h"
#include "gui/accountdialogs/twostepdialogs.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagesettings.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/mediapreviewwindow.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/accountsecurityservice.h"
#include "tests/support/logcollector.h"
#include "tl/schema/account/account.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/users/users.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>
#include <memory>

using crv::config::AppSettings;
using crv::gui::PageSettings;
using crv::gui::PageSettingsContent;
using windowstest::kWait;

namespace {

// Aims at the centre in the widget's own coordinates, so the result does not depend on where the
// layout has put the widget. Tests whose target may be scrolled out call ensureWidgetVisible on
// the page's scroll area first.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The preferences as the "settings" file holds them now.
AppSettings storedSettings()
{
    // The loader writes into the global preferences, so these are set aside, reset to defaults,
    // filled from the file, copied out and then put back. Without the reset, a value that the load
    // leaves alone would keep its in-memory state and look as if it had been saved.
    const AppSettings inMemory = crv::config::appSettings();
    crv::config::setAppSettings(AppSettings());
    crv::config::UnsecureSettingsStorage().load();
    const AppSettings stored = crv::config::appSettings();
    // Nothing between the copy and this line returns early, so the caller's unsaved changes
    // survive the detour through the file.
    crv::config::setAppSettings(inMemory);
    return stored;
}

using BoxGetter = crv::gui::Checkbox* (PageSettingsContent::*)() const;
using PrefGetter = bool (AppSettings::*)() const;
using RowGetter = crv::gui::TextButton* (PageSettingsContent::*)() const;

// The requests of a method the server saw, decoded.
template <class Request>
QList<QSharedPointer<Request>> sent(const testserver::SessionServer& sessions)
{
    QList<QSharedPointer<Request>> out;
    // Arrivals are picked by constructor id and come out in the order the server lists them, which
    // lets callers compare whole lists or take the last one as the newest.
    for (const testserver::ClientItem& item : sessions.arrivals(Request::kTypeId)) {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        // The cast gives null for a record that does not decode to this request type. The null is
        // still appended, so the list stays as long as the arrivals, and callers test an entry
        // before reading its fields.
        out.append(tl::testsupport::readRequest(in).dynamicCast<Request>());
    }
    return out;
}

QString textOf(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

// The community's profiles editable while it lives, the page refreshed.
class EditableProfiles {
public:
    // Sets the flag and refreshes by hand, because the page is expected to read the flag in
    // updateContent. The earlier value is kept so that nesting or an already editable community
    // ends in the state it began with.
    explicit EditableProfiles(PageSettingsContent* content) : content_(content)
    {
        organization_ = crv::base::Context::current()->organization();
        was_ = organization_->editableProfiles();
        organization_->setEditableProfiles(true);
        content_->updateContent();
    }
    // Runs on every way out of a test, including the early return of a failed QVERIFY, so the next
    // data row meets the community's own setting again.
    ~EditableProfiles()
    {
        organization_->setEditableProfiles(was_);
        content_->updateContent();
    }

private:
    // Both pointers are borrowed: the page content and the organization have to outlive the guard,
    // because its destructor uses them.
    PageSettingsContent* content_;
    crv::base::RVOrganization* organization_ = nullptr;
    bool was_ = false;
};

// A context menu is a window of its own and not a child of the page, so it is searched for among
// the application's top-level widgets. Hidden menus are passed over: one that was closed but not
// yet destroyed does not count. Null means that no menu is open.
crv::gui::ContextMenu* visibleMenu()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* found = dynamic_cast<crv::gui::ContextMenu*>(top);
        if (found && found->isVisible())
            return found;
    }
    return nullptr;
}

}  // namespace

// All tests share one sign-in, one page and one server, set up once. A test that changes the
// account, the community, the layout or a preference therefore has to put it back, and request
// counts are taken either relative to an earlier count or after the records were cleared.
class TestPageSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        // The application's services as the program registers them; its log
        // goes to a file, which the log upload carries to the collector.
        QVERIFY(collector_.start());
        // The registry is given only a raw pointer, and the ownership stays in services_. The
        // object must live until the registration is withdrawn in cleanupTestCase.
        services_ = std::make_unique<crv::RVAppServices>();
        crv::AppServices::registerImplementation(services_.get());
        // The own user is known before the page is made.
        rig_.appManager->activateContext(7, ::PeerId(), false);
        // Activation finishes only after answers from the server, hence the polling. The first
        // half of the condition guards the second while there is no current context yet. The same
        // number 7 is used later to find this community again.
        QTRY_VERIFY_WITH_TIMEOUT(
            crv::base::Context::current() && crv::base::Context::current()->model()->selfUser(),
            kWait);
        page_ = rig_.showPage();
        QVERIFY(page_);
        QVERIFY(!page_->showsViews());
        QTRY_VERIFY_WITH_TIMEOUT(page_->isVisible(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagesettings_wide"));
    }
    void cleanupTestCase()
    {
        // The order matters: the rig stops first, while the services are still registered, then
        // the registration is withdrawn, and only then is the object destroyed. Destroying it
        // earlier would leave the registry with a dangling pointer.
        rig_.stopAll();
        crv::AppServices::registerImplementation(nullptr);
        services_.reset();
        crv::AppLog::instance()->init(crv::LogNormal, QString());
    }
    // Runs after each data row as well as after each plain test. A box left open by a failed row
    // would otherwise be the one that currentText reads in the next.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void boxFlipsByteInMemoryUntilSaved_data()
    {
        // The columns hold pointers to member functions, so one test body serves every box and
        // reads its matching preference without a switch over names.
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
        // Saving first makes the file agree with memory. Otherwise a difference left by an earlier
        // row could be taken for the effect of this click.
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
        // Only memory is flipped back here. With a preference that starts as true, the click makes
        // memory false while the file says true, the save makes both false, and this click makes
        // memory true while the file stays false. The save at the top of the next row brings them
        // together again.
        click(check);
        QCOMPARE((crv::config::appSettings().*pref)(), before);
    }

    // The tray menu's switch of the same preference shows on the box.
    void notificationsBoxFollowsTheTraySwitch()
    {
        crv::gui::Checkbox* check = content()->notificationsBox();
        const bool before = crv::config::appSettings().desktopNotifications();
        QCOMPARE(check->isChecked(), before);
        // Two switches, so the preference ends where it began: from true the expected values are
        // false, then true. Box and preference are both checked after each step, which would show
        // a box that lags one switch behind.
        for (const bool expected : {!before, before}) {
            rig_.window()->switchNotifications();
            QCOMPARE(crv::config::appSettings().desktopNotifications(), expected);
            QCOMPARE(check->isChecked(), expected);
        }
        // The box still switches the preference afterwards.
        click(check);
        QCOMPARE(crv::config::appSettings().desktopNotifications(), !before);
        click(check);
        QCOMPARE(crv::config::appSettings().desktopNotifications(), before);
    }

    void newLineRadiosStoreTheirKey()
    {
        PageSettingsContent* c = content();
        // The pairs give each radio the number it must store. Ctrl comes last, so memory and file
        // are left at 0 when the test ends, whatever the preference was before.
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
        // Items are picked by position, while their ids are values of the scale preference. The
        // text check on the next line pins position 3 to the intended choice, so a reordered bar
        // fails there and not in a puzzling way later.
        crv::gui::SwitchBarItem* item = bar->items().at(3);
        QCOMPARE(item->text(), QStringLiteral("150%"));
        click(item);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Application restart is needed to apply new GUI scale. Do you want to "
                           "do it now?"),
            kWait);
        // The bar shows the new choice as soon as it is clicked, while the question is still open.
        // That is why refusing has to move it back, and why the preference must not have been
        // touched in between.
        QCOMPARE(bar->currentItem(), item);
        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(bar->currentItem()->id(), before, kWait);
        QCOMPARE(int(crv::config::appSettings().guiScale()), before);
        // Saving after the refusal shows that no changed scale was left waiting in memory to reach
        // the file with the next ordinary save.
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
        // The kind is changed only while this second page is being built and restored straight
        // after, so the signed-in session and the shared page keep the real one. The checks below
        // therefore rest on what the constructor decided.
        PageSettings fresh(rig_.screen);
        record.kind = saved;
        fresh.resize(1200, 900);
        PageSettingsContent* c = fresh.content();
        // The fresh page is never shown, so isVisible would be false for every row. isHidden reads
        // the row's own flag and still tells a hidden row from one that would appear with its
        // page.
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

    // The own name is black whether the community lets it be edited (a
    // button) or not (plain text).
    void nameIsBlack_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("editable") << true;
        QTest::newRow("not editable") << false;
    }
    void nameIsBlack()
    {
        QFETCH(bool, editable);
        PageSettingsContent* c = content();
        crv::base::RVOrganization* organization = crv::base::Context::current()->organization();
        const bool was = organization->editableProfiles();
        organization->setEditableProfiles(editable);
        c->updateContent();
        // The guard restores the flag even when a check below returns early. It captures by
        // reference, so it has to be declared after the values it uses.
        const auto restore = qScopeGuard([&] {
            organization->setEditableProfiles(was);
            c->updateContent();
        });
        QCOMPARE(c->nameButton()->isActive(), editable);
        page_->scrollArea()->ensureWidgetVisible(c->nameButton());
        const QImage image = c->grab(c->nameButton()->geometry()).toImage();
        // Starts at the lightest value and keeps the minimum. Antialiasing makes the edges of the
        // glyphs lighter than their core, so the darkest pixel tells the text's colour better than
        // an average, which the background would dominate.
        int darkest = 255;
        // Pixels that are not fully opaque are left out: a transparent pixel usually reads as
        // black, with lightness 0, and would pass the check with no text drawn at all.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    darkest = qMin(darkest, image.pixelColor(x, y).lightness());
        QVERIFY2(darkest < 40, qPrintable(QStringLiteral("darkest %1").arg(darkest)));
        guitest::saveScreenshot(
            c, QStringLiteral("pagesettings_name_%1")
                   .arg(editable ? QStringLiteral("editable") : QStringLiteral("fixed")));
    }

    // The green "Online" line starts under the first letter of the name, not
    // under the edge of the padded name button, in both layouts.
    void onlineLineUnderTheName_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("wide") << false;
        QTest::newRow("narrow") << true;
    }
    void onlineLineUnderTheName()
    {
        QFETCH(bool, narrow);
        PageSettingsContent* c = content();
        // layoutBody lays the content out again for the page's real size, which undoes the forced
        // width below even if a check fails.
        const auto restore = qScopeGuard([&] { page_->layoutBody(); });
        // One pixel under the sum for two columns taken with the leave row as the widest one: a
        // row of 200 gives 120 + 300 + 200 - 1 = 619. If the scale bar is wider than that row, the
        // real limit is higher, so this width is still narrow.
        if (narrow)
            c->updateLayout(QSize(120 + 5 * 60 + c->leaveRow()->width() - 1, 800));
        QCOMPARE(c->isNarrow(), narrow);
        page_->scrollArea()->ensureWidgetVisible(c->nameButton());
        const QRect name = c->nameButton()->geometry();
        QVERIFY(!name.isEmpty());
        // The search area begins just under the button and reaches 20 pixels past both of its
        // sides: a button at x 200 with width 100 gives an area from 180 with width 140. A line
        // that starts at or left of the button's edge is thus found and measured, not missed.
        const QRect online(name.left() - 20, name.bottom() + 1, name.width() + 40,
                           crv::gui::style.fontRegular14->height + 10);
        // The whole content is drawn, so content coordinates serve directly as image coordinates.
        // This holds at a device pixel ratio of 1.
        const QImage image = c->grab().toImage();
        // The leftmost column of a rectangle that holds a pixel of the kind.
        const auto leftmost = [&](const QRect& area, auto isInk) {
            // Columns form the outer loop, so the first hit is the leftmost one at whatever height
            // it lies. The contains test is needed because the area may reach past the image, and
            // -1 reports that nothing matched.
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    if (image.rect().contains(x, y) && isInk(image.pixelColor(x, y)))
                        return x;
            return -1;
        };
        const int nameInk =
            leftmost(name, [](const QColor& p) { return p.alpha() == 255 && p.lightness() < 100; });
        // Green has to exceed both other channels by more than 60. A pixel of 60, 180, 75 counts,
        // while a grey of 150, 150, 150 or a pale antialiased edge does not.
        const int onlineInk = leftmost(online, [](const QColor& p) {
            return p.alpha() == 255 && p.green() > p.red() + 60 && p.green() > p.blue() + 60;
        });
        // Proves that the button really has padding before its first letter. Without it, aligning
        // to the button's edge and to the text would give the same column and the comparison below
        // could not tell them apart.
        QVERIFY(nameInk > name.left());
        QVERIFY(onlineInk >= 0);
        // The glyphs' own side bearings differ by a pixel or two.
        QVERIFY2(
            qAbs(onlineInk - nameInk) <= 2,
            qPrintable(QStringLiteral("name at %1, online at %2").arg(nameInk).arg(onlineInk)));
        guitest::saveScreenshot(
            c, QStringLiteral("pagesettings_online_%1")
                   .arg(narrow ? QStringLiteral("narrow") : QStringLiteral("wide")));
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
        // The row is found by its label, since the data names rows by text. If two buttons had the
        // same label the last would be used, and if none had it the null is caught before the
        // click.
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

    // With a user name the QR button shows the own public link as a QR
    // code; without one the button is hidden and a click shows nothing.
    void qrButtonShowsTheOwnLink()
    {
        crv::base::RVUser* self = crv::base::Context::current()->model()->selfUser()->toUser();
        const QString alias = self->alias();
        const QString host = crv::config::deployment().linkHost;
        // Host and alias are both restored and the change is announced again, so the shared page's
        // QR button goes back to the state that fits the real alias.
        const auto restore = qScopeGuard([&] {
            crv::config::deployment().linkHost = host;
            self->setAlias(alias);
            self->context()->peerUpdated(self, crv::base::RVPeerData::Alias);
        });
        crv::config::deployment().linkHost = QStringLiteral("links.test");
        self->setAlias(QStringLiteral("own_name"));
        // Setting the alias changes only the data here; this notice is what the test relies on to
        // make the page look again and show the button.
        self->context()->peerUpdated(self, crv::base::RVPeerData::Alias);
        crv::gui::IconButton* qr = content()->qrButton();
        QTRY_VERIFY_WITH_TIMEOUT(qr->isVisible(), kWait);
        click(qr);
        auto* dialog = rig_.waitFor<crv::gui::ScanPeerLinkQrDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->peer(), self);
        // The path is built from the organization's id and the alias: id 7 would give 7/own_name
        // after the test host. Taking the id from the user keeps the check right for another
        // community.
        QCOMPARE(dialog->link(),
                 QStringLiteral("https://links.test/%1/own_name").arg(self->organizationId()));
        QVERIFY(!dialog->qrImage().isNull());
        QVERIFY(rig_.clearOverlay());

        self->setAlias(QString());
        self->context()->peerUpdated(self, crv::base::RVPeerData::Alias);
        QTRY_VERIFY_WITH_TIMEOUT(!qr->isVisible(), kWait);
        // The signal is emitted directly because a user cannot press a hidden button. It shows
        // that the handler itself refuses to open a dialog without an alias and does not lean on
        // the button being hidden.
        emit qr->clicked();
        QVERIFY(!rig_.currentHolder());
    }

    void avatarIsACircle_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("inside");
        // The avatar is 120 wide, so its radius is 60. Offset 55, 0 lies inside; 56, 56 is about
        // 79 from the centre and so outside the circle though still inside the square; 0, 61 is
        // outside both.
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
        // QRect::center rounds down for an even width: a left edge of 60 gives 119 and not 120.
        // The offsets in the data stay clear of the rim by at least a pixel's rounding, so the
        // result does not hang on it.
        const QPoint point = avatar.center() + offset;
        QCOMPARE(c->isOnAvatar(point), inside);
        QTest::mouseMove(c, point);
        const bool editable = crv::base::Context::current()->hasEditableProfiles();
        // Being inside the circle is not enough for the hand: the community must also let profiles
        // be edited. The expected shape is worked out from both, so the test holds for either
        // setting.
        QTRY_COMPARE_WITH_TIMEOUT(c->cursor().shape(),
                                  inside && editable ? Qt::PointingHandCursor : Qt::ArrowCursor,
                                  kWait);
    }

    // A business account's button sends the downgrade at once, with no box
    // before it.
    void downgradeSendsAtOnce()
    {
        PageSettingsContent* c = content();
        crv::base::PersistentAccount* account = rig_.accounts->account()->asPersistent();
        QVERIFY(account);
        // The flag is set on the account alone, with no refresh of the page. The checks that
        // follow at once show that the page follows the account by itself.
        account->setBusiness(true);
        QCOMPARE(c->accountTypeValue()->text(), QStringLiteral("Business"));
        QVERIFY(!c->businessButton()->isHidden());
        const quint32 method = tl::business::TLPDowngradeFromBusiness::kTypeId;
        const int before = rig_.arrivals(method);
        page_->scrollArea()->ensureWidgetVisible(c->accountChangeButton());
        click(c->accountChangeButton());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), before + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(), QStringLiteral("Account downgraded to Basic successfully"), kWait);
        QVERIFY(!account->isBusiness());
        QCOMPARE(c->accountTypeValue()->text(), QStringLiteral("Basic"));
        QVERIFY(c->businessButton()->isHidden());
        // Counted again after the success message, to catch a second request that the first wait,
        // which ends as soon as the count fits, would not notice.
        QCOMPARE(rig_.arrivals(method), before + 1);
    }

    // With a profile photo, a left click opens it and the context menu
    // offers "Delete Photo", both only inside the avatar's circle.
    void avatarTakesClicksInsideTheCircle_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << QPoint(0, 0) << true;
        QTest::newRow("corner") << QPoint(56, 56) << false;
        QTest::newRow("below") << QPoint(0, 61) << false;
    }
    void avatarTakesClicksInsideTheCircle()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, inside);
        PageSettingsContent* c = content();
        const EditableProfiles editable(c);
        crv::base::RVPeerData* self = crv::base::Context::current()->model()->selfUser();
        // The photo is put straight into the model, with no upload, since the page only needs the
        // own user to have one. It is taken away at the end so that the next row starts without
        // it.
        self->setPhotoMedia(
            crv::base::Context::current()->model()->addPhoto(msgrig::photoOf(7901)));
        page_->scrollArea()->ensureWidgetVisible(c->nameButton());
        const QPoint point = c->avatarRect().center() + offset;
        QTest::mouseClick(c, Qt::LeftButton, {}, point);
        // Lets queued events run before the check. For the rows outside the circle there is
        // nothing to wait for, and a preview opened through a queued call would otherwise go
        // unseen.
        QCoreApplication::processEvents();
        QCOMPARE(rig_.facade()->isMediaPreviewVisible(), inside);
        if (inside)
            rig_.facade()->mediaPreviewWindow()->closePreview();
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.facade()->isMediaPreviewVisible(), kWait);

        // The event is built and sent by hand because a simulated right click on a widget does not
        // reliably bring a context menu event with it. It carries the local point, which decides
        // the hit, and the global one for placing the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, c->mapToGlobal(point));
        QApplication::sendEvent(c, &event);
        QCoreApplication::processEvents();
        crv::gui::ContextMenu* menu = visibleMenu();
        QCOMPARE(menu != nullptr, inside);
        if (menu) {
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete Photo"));
            menu->close();
        }
        self->setPhotoMedia(nullptr);
    }

    void deletePhotoSendsTheEmptyPhoto()
    {
        PageSettingsContent* c = content();
        const EditableProfiles editable(c);
        crv::base::RVPeerData* self = crv::base::Context::current()->model()->selfUser();
        self->setPhotoMedia(
            crv::base::Context::current()->model()->addPhoto(msgrig::photoOf(7902)));
        page_->scrollArea()->ensureWidgetVisible(c->nameButton());
        const QPoint centre = c->avatarRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, c->mapToGlobal(centre));
        QApplication::sendEvent(c, &event);
        crv::gui::ContextMenu* menu = nullptr;
        // The lambda stores the menu as it polls, so the pointer is the very menu that was found
        // visible when the wait ended.
        QVERIFY(QTest::qWaitFor([&menu] { return (menu = visibleMenu()) != nullptr; }, kWait));
        using Request = tl::photos::TLPEditProfilePhoto;
        const int before = rig_.arrivals(Request::kTypeId);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(0).center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Request::kTypeId), before + 1, kWait);
        // The count above has just grown, so the list is not empty and its last entry is the
        // request of this click. The deletion travels as an edit of the profile photo whose new
        // photo is the empty type.
        const auto requests = sent<Request>(*rig_.service.sessions);
        QVERIFY(requests.last());
        QVERIFY(requests.last()->photo.dynamicCast<tl::TL_inputPhotoEmpty>());
        self->setPhotoMedia(nullptr);
    }

    // A reset of the community's data, as after missed updates, clears the
    // header; once the context runs again and the own user is back, the
    // profile buttons and the leave row work again.
    void headerWorksAgainAfterReset()
    {
        PageSettingsContent* c = content();
        const EditableProfiles editable(c);
        QVERIFY(c->profileButton()->isActive());
        crv::base::Context* context = page_->context();
        QVERIFY(context);
        const qint64 selfId = context->model()->selfUserId();
        // The own user as the server gives it when the context loads again.
        tl::users::TL_users answer;
        // The record carries the same user id as before the reset, so the reloaded user is again
        // recognised as the own one.
        answer.users.append(msgrig::selfRecord(qint32(selfId), 7));
        rig_.service.sessions->setRule(
            tl::users::TLPGetUsers::kTypeId,
            {testserver::Reply::Answer, testserver::objectBytes(answer), 0, 1});
        // The buttons and the row are checked directly after the reset, with no waiting: the
        // header has to be cleared before the call returns, not when the event loop next runs.
        context->reset();
        QVERIFY(!c->profileButton()->isActive());
        QVERIFY(!c->photoButton()->isActive());
        QVERIFY(c->leaveRow()->isHidden());
        context->initialize();
        context->start();
        // The user arrives first and the page's name follows, so each is waited for in turn. Once
        // the name is there, the buttons are expected to be active with no further wait.
        QTRY_VERIFY_WITH_TIMEOUT(context->model()->selfUser(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c->nameButton()->text(), QStringLiteral("Me Myself"), kWait);
        QVERIFY(c->profileButton()->isActive());
        QVERIFY(c->photoButton()->isActive());
        QVERIFY(c->nameButton()->isActive());
        QVERIFY(!c->leaveRow()->isHidden());
        page_->scrollArea()->ensureWidgetVisible(c->profileButton());
        click(c->profileButton());
        QVERIFY(rig_.waitFor<crv::gui::EditUserInfoDialog>());
    }

    // The row's box, then the request; a creator's refusal asks again and
    // sends with force; the forced one is refused for the probation period.
    void leaveAndDeleteAskAgainWithForce_data()
    {
        QTest::addColumn<RowGetter>("row");
        QTest::addColumn<bool>("leave");
        // This column holds the encoded error for the first, unforced request. Leaving is refused
        // with the chat error and deleting with the channel error, and either must lead to the
        // second question.
        QTest::addColumn<QByteArray>("creator");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("leave community")
            << RowGetter(&PageSettingsContent::leaveRow) << true
            << testserver::objectBytes(tl::TL_errorBadRequestChatNonEmpty())
            << QStringLiteral(
                   "Warning! Leaving community will delete your chats and profile in "
                   "this community. This action can't be undone. Are you sure you "
                   "want to continue?")
            << QStringLiteral(
                   "You're creator of some chats in this community. Do you want to "
                   "leave the community anyway?")
            << QStringLiteral("Unable to leave community right now. Please repeat later");
        QTest::newRow("delete account")
            << RowGetter(&PageSettingsContent::deleteRow) << false
            << testserver::objectBytes(tl::TL_errorBadRequestChannelNonEmpty())
            << QStringLiteral(
                   "Warning! All account information (including messages, photos, "
                   "groups and channels) will be permanently deleted from our system "
                   "and cannot be undone or recovered. Please make sure you want to "
                   "do this before confirming this action. Are you sure you want to "
                   "continue?")
            << QStringLiteral(
                   "You're creator of some chats. Do you want to delete account "
                   "anyway?")
            << QStringLiteral("Unable to delete account right now. Please repeat later");
    }
    void leaveAndDeleteAskAgainWithForce()
    {
        QFETCH(RowGetter, row);
        QFETCH(bool, leave);
        QFETCH(QByteArray, creator);
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, refusal);
        const quint32 method = leave ? tl::organization::TLPLeaveOrganization::kTypeId
                                     : tl::account::TLPDeleteAccount::kTypeId;
        // The forces and passwords of the requests sent, in order.
        auto sentForces = [this, leave] {
            // The two request types have the same field names but no shared type to loop over,
            // hence the two branches. A request that did not decode becomes false with "?", which
            // matches no expected entry, so it fails the comparison instead of passing as an
            // unforced one.
            QList<QPair<bool, QString>> out;
            if (leave) {
                for (const auto& r :
                     sent<tl::organization::TLPLeaveOrganization>(*rig_.service.sessions))
                    out.append({r && r->force.value, r ? textOf(r->password) : QString("?")});
            } else {
                for (const auto& r : sent<tl::account::TLPDeleteAccount>(*rig_.service.sessions))
                    out.append({r && r->force.value, r ? textOf(r->password) : QString("?")});
            }
            return out;
        };
        // The records are emptied so that the counts and lists below are absolute: none before the
        // first "Yes", one after it, two after the second.
        rig_.service.sessions->clearRecords();
        // The refusals below come from the rules, not from the service that
        // answers a leave.
        rig_.service.sessions->setResponder(method, {});
        rig_.service.sessions->setRule(method, {testserver::Reply::Error, creator});
        // The leave row shows only where profiles are editable.
        const EditableProfiles editable(content());
        crv::gui::TextButton* button = (content()->*row)();
        QVERIFY(button->isVisible());
        page_->scrollArea()->ensureWidgetVisible(button);
        click(button);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), first, kWait);
        QCOMPARE(rig_.arrivals(method), 0);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), again, kWait);
        QCOMPARE(sentForces(), (QList<QPair<bool, QString>>{{false, QString()}}));
        // The rule is replaced while the second question is open, before its "Yes" is clicked.
        // Changed later, the forced request could still meet the creator's error and the final
        // refusal would not appear.
        rig_.service.sessions->setRule(
            method, {testserver::Reply::Error,
                     testserver::objectBytes(tl::TL_errorBadRequestAuthkeyProbationPeriod())});
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), refusal, kWait);
        // The whole list is compared and not only its last entry, so an extra request or a force
        // sent too early would fail as well.
        QCOMPARE(sentForces(),
                 (QList<QPair<bool, QString>>{{false, QString()}, {true, QString()}}));
        // Still signed in, with the community.
        QVERIFY(rig_.accounts->account()->asPersistent());
        QVERIFY(rig_.appManager->findContext(7));
    }

    // The two-step row's sequence for each password-settings answer.
    void twoStepRowRunsTheSequence_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no password") << QString() << false << QString() << QStringLiteral("enable");
        QTest::newRow("unconfirmed e-mail")
            << QStringLiteral("pw-1") << false << QString() << QStringLiteral("menu");
        QTest::newRow("confirmed, right password")
            << QStringLiteral("pw-1") << true << QStringLiteral("pw-1") << QStringLiteral("menu");
        QTest::newRow("confirmed, wrong password")
            << QStringLiteral("pw-1") << true << QStringLiteral("pw-2")
            << QStringLiteral("Incorrect Password");
    }
    void twoStepRowRunsTheSequence()
    {
        QFETCH(QString, password);
        QFETCH(bool, confirmed);
        QFETCH(QString, typed);
        QFETCH(QString, outcome);
        using namespace crv::gui;
        // The service lives only for this data row and sets up the password state that the row's
        // click will read. The records are cleared after the setup so that the request counts
        // below start from nothing.
        testserver::AccountSecurityService security(*rig_.service.sessions);
        security.setPassword(password, QString(), QStringLiteral("alice@example.test"), confirmed);
        rig_.service.sessions->clearRecords();
        // The row shows only with its feature, which is off here; its
        // action is the same.
        TextButton* row = content()->twoStepRow();
        row->show();
        // The hidden row has no place of its own in the layout and may lie under a neighbour, so
        // it is raised before the click. It is hidden again at once to leave the shared page as it
        // was.
        row->raise();
        click(row);
        row->hide();
        // An empty value in the data also means that no prompt is expected: without a password, or
        // with an unconfirmed e-mail, the sequence goes on without asking.
        if (!typed.isEmpty()) {
            auto* prompt = rig_.waitFor<TwoAuthPasswordDialog>();
            QVERIFY(prompt);
            prompt->passwordInput()->setFocus();
            QTest::keyClicks(prompt->passwordInput(), typed);
            QVERIFY(rig_.clickBox(true));
        }
        if (outcome == QLatin1String("enable")) {
            QVERIFY(rig_.waitFor<EnableTwoStepVerificationDialog>());
        } else if (outcome == QLatin1String("menu")) {
            QVERIFY(rig_.waitFor<TwoAuthDialog>());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), outcome, kWait);
            // A wrong password must stop the sequence: the error alone would not prove that the
            // menu stayed closed.
            QVERIFY(!rig_.current<TwoAuthDialog>());
        }
        // The password prompt reads the settings again for its hint.
        QCOMPARE(rig_.arrivals(tl::account::TLPGetTwoAuthPasswordSettings::kTypeId),
                 typed.isEmpty() ? 1 : 2);
        // Only the prompt leads to a check. The row with the right password thus gives two reads
        // of the settings and one check, the unconfirmed one gives one read and none.
        const auto checks = sent<tl::account::TLPVerifyTwoAuthPassword>(*rig_.service.sessions);
        QCOMPARE(checks.size(), typed.isEmpty() ? 0 : 1);
        // The dialogs are closed here and not left to cleanup, which runs only after the local
        // security service is gone.
        QVERIFY(rig_.clearOverlay());
    }

    // "Yes" uploads the application log under the account's name.
    void sendLogUploads()
    {
        // Writes a known line first, so that finding it in the upload proves that the real log was
        // sent and not an empty or different file.
        crv::AppLog::instance()->msgv(nullptr, crv::AppLog::Info, false, crv::LogNormal,
                                      QStringLiteral("before the log upload"));
        collector_.server().clearRequests();
        PageSettingsContent* c = content();
        page_->scrollArea()->ensureWidgetVisible(c->logRow());
        click(c->logRow());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Do you really want to send application log to Brivola team?"), kWait);
        QVERIFY(collector_.server().requests().isEmpty());
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(collector_.server().requests().size(), 1, kWait);
        const testsupport::HttpRequest upload = collector_.server().requests().first();
        QCOMPARE(upload.method, QByteArray("POST"));
        QCOMPARE(upload.path, QStringLiteral("/add_log"));
        // The user field is the prefix followed by the account's id: an id of 42 would be sent as
        // uid-42.
        QCOMPARE(testsupport::multipartField(upload.body, "user"),
                 QByteArray("uid-") + QByteArray::number(rig_.accounts->account()->id()));
        QVERIFY(testsupport::multipartField(upload.body, "log").contains("before the log upload"));
        // The collector has the request before the sender has dealt with the answer, so the state
        // is polled. Waiting here also keeps the shared sender from being busy when the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppLogSender::instance()->state() == 2, kWait);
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
        // The second column's widest row: the leave row, or the scale bar
        // at its full width.
        const int second =
            std::max(c->leaveRow()->width(), 80 * int(c->scaleBar()->items().size()));
        // With a bar of five segments at 80 and a leave row no wider than 400, this is 120 + 300 +
        // 400 = 820. That width still gets two columns, and 819 gets one.
        const int threshold = 120 + 5 * 60 + second;
        c->updateLayout(QSize(threshold - less, 800));
        QCOMPARE(c->isNarrow(), narrow);
        QCOMPARE(c->avatarRect().left(), narrow ? 30 : 60);
        if (narrow) {
            // One column: the account rows follow the first column.
            QCOMPARE(c->accountHeader()->x(), 30);
            QVERIFY(c->aboutRow()->y() > c->audioDownloadBox()->y());
            guitest::saveScreenshot(c, QStringLiteral("pagesettings_narrow"));
        } else {
            // In two columns the second starts at 360, past the avatar's 120 and four steps of 60.
            // The first column's left margin is one such step, and it halves to 30 when narrow.
            QCOMPARE(c->logoutRow()->x(), 120 + 4 * 60);
        }
        page_->layoutBody();
    }

    // In one column the scale bar keeps every choice inside the page; in two
    // columns its segments keep their width. The indicator stays under the
    // current choice and nothing is reported.
    void scaleBarFitsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("wide") << 900 << false;
        QTest::newRow("two columns, just room for the bar") << 820 << false;
        QTest::newRow("the bar would pass the edge") << 819 << true;
        QTest::newRow("a 640 px window's page") << 530 << true;
        QTest::newRow("one column, room for all") << 500 << true;
        QTest::newRow("one column, smallest window") << 366 << true;
        QTest::newRow("one column, narrower still") << 300 << true;
    }
    void scaleBarFitsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        PageSettingsContent* c = content();
        crv::gui::SwitchBar* bar = c->scaleBar();
        QVERIFY(bar->currentItem());
        // The spy has to be in place before the layout changes, since a signal sent while the bar
        // is being resized is exactly what it must catch.
        QSignalSpy selected(bar, &crv::gui::SwitchBar::itemSelected);
        c->updateLayout(QSize(width, 800));
        QCOMPARE(c->isNarrow(), narrow);
        const int margin = narrow ? 30 : 60;
        const QFontMetrics metrics = crv::gui::style.fontSemibold13->metrics;
        for (const crv::gui::SwitchBarItem* item : bar->items()) {
            // The comparison is strict: a segment exactly as wide as its text would have no room
            // around it. It matters most at the small widths, where the segments shrink.
            QVERIFY2(metrics.horizontalAdvance(item->text()) < item->width(),
                     qPrintable(item->text()));
            if (!narrow)
                QCOMPARE(item->width(), 80);
            // The right edge of each segment must stay within the page's margin. At 366 the limit
            // is 336 and the bar gets at most 306 after the left margin, so five segments of 80
            // would not fit and have to shrink to about 61.
            QVERIFY2(bar->x() + item->x() + item->width() <= width - margin,
                     qPrintable(item->text()));
        }
        // Holds only if the segments are equally wide with no gaps, which also means that the bar
        // itself shrinks with them.
        QCOMPARE(bar->width(), bar->items().size() * bar->items().first()->width());
        QCOMPARE(bar->indicatorPosition(), bar->currentItem()->x());
        // A new layout is not a choice by the user. A selection signal here could raise the
        // restart question merely because the window was resized.
        QCOMPARE(selected.count(), 0);
        page_->layoutBody();
        // Checked once more after the return to the real width, because the segments may have
        // moved again and the indicator has to move with them.
        QCOMPARE(bar->indicatorPosition(), bar->currentItem()->x());
    }

private:
    // Valid only after initTestCase has set page_; the same holds for selfName, which also needs
    // the own user to be loaded.
    PageSettingsContent* content() const { return page_->content(); }
    QString selfName() const { return crv::base::Context::current()->model()->selfUser()->name(); }

    pagetest::PageRig<PageSettings> rig_;
    PageSettings* page_ = nullptr;
    testsupport::LogCollector collector_;
    // Declared after the rig and so destroyed before it, which is why cleanupTestCase unregisters
    // and resets it explicitly once the rig has stopped.
    std::unique_ptr<crv::RVAppServices> services_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageSettings>(argc, argv);
}

#include "tst_pagesettings.moc"
