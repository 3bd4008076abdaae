// The notification popup made through the real interface facade and fed by
// the desktop notifier, on the test command's X server: its place on the
// screen, its buttons, its time-out and the answers the notifier receives.

#include "tests/gui/windows/facaderig.h"

#include "base/history/desktopnotifier.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/windows/notificationpopup.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

using crv::DesktopNotification;
using crv::DesktopNotifier;
using crv::gui::NotificationPopup;

namespace {

// Sends records to the desktop notifier and checks the popup it puts up: place, height, line
// order, pixels, buttons, timer and answers. Most tests go through show(), which passes a record
// on, waits until the popup is visible and lets the callback append answers to results_. The
// notifier and the popup timings are shared by the whole run, so cleanup() clears the notifier
// after each test, and the default timings are copied before they are shortened. Expected
// positions are worked out from the scale and font heights in use.
constexpr int kShortHideMs = 150;
// Short enough for the hide delay and the fade, 190 ms together, to fit easily into the 3 s that
// the time-out test allows. A test that runs the event loop for long should show a persistent
// record, or its popup may go in the meantime.
constexpr int kShortFadeMs = 40;

// Text and subtitle are filled in every time, so tests about missing lines build their own record.
// The defaults give no button labels and a popup that times out.
DesktopNotification record(const QString& title, const QString& accept = QString(),
                           const QString& cancel = QString(), bool persistent = false)
{
    DesktopNotification value;
    value.title = title;
    value.text = QStringLiteral("A message text");
    value.subtitle = QStringLiteral("A sender");
    value.acceptLabel = accept;
    value.rejectLabel = cancel;
    value.persistent = persistent;
    return value;
}

}  // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain test, so every row
// starts with no answers and no popup.
class TestNotificationPopup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
        crv::config::appSettings().setPlaySound(false);
        // timings() hands out the shared values themselves, so this copy must be taken before the
        // two assignments below; defaultTimings() checks the copy.
        defaults_ = NotificationPopup::timings();
        NotificationPopup::timings().hideDelayMs = kShortHideMs;
        NotificationPopup::timings().fadeMs = kShortFadeMs;
    }
    void cleanupTestCase()
    {
        // The notifier goes first, as its popup was made through the facade that the rig holds.
        DesktopNotifier::deleteInstance();
        rig_.finish();
    }
    void init() { results_.clear(); }
    void cleanup()
    {
        DesktopNotifier::instance()->clear();
        // The popup may outlive clear() for a moment. Without this wait the next test could pick
        // up the old one.
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopNotifier::instance()->popup(), 2000);
    }

    void defaultTimings()
    {
        QCOMPARE(defaults_.hideDelayMs, 4500);
        QCOMPARE(defaults_.fadeMs, 200);
    }

    // Right - 360 - 12 and bottom - height - 72 of the main window's screen.
    void placement()
    {
        NotificationPopup* popup = show(record(QStringLiteral("Placed")));
        QVERIFY(popup);
        QScreen* screen = rig_.facade()->screen();
        QVERIFY(screen);
        const QRect area = screen->geometry();
        QCOMPARE(popup->width(), crv::gui::scaled(360, crv::gui::style.scale));
        const float scale = crv::gui::style.scale;
        // QRect::right() and bottom() are the last pixel inside, one less than the size suggests.
        // At scale 1, on a 1920x1080 screen at the origin, a popup 360 wide and 48 high has x =
        // 1919 - 360 - 12 = 1547 and y = 1079 - 48 - 72 = 959.
        QCOMPARE(popup->pos(),
                 QPoint(area.right() - popup->width() - crv::gui::scaled(12, scale),
                        area.bottom() - popup->height() - crv::gui::scaled(72, scale)));
        QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        guitest::saveScreenshot(popup, QStringLiteral("notificationpopup_plain"));
    }

    // A title alone keeps the avatar's height.
    void titleAloneHeight()
    {
        DesktopNotification alone;
        alone.title = QStringLiteral("Only a title");
        NotificationPopup* popup = show(alone);
        QVERIFY(popup);
        const float scale = crv::gui::style.scale;
        // At scale 1 this is 32 for the avatar and 8 above and below, so 48.
        QCOMPARE(popup->height(), crv::gui::scaled(32, scale) + 2 * crv::gui::scaled(8, scale));
    }

    // Title, then the subtitle (a group message's sender), then the text. The
    // same record without its text keeps the rows down to the sender; the text
    // of a one-to-one message sits right under the title in the same font as
    // the third line of the group message.
    void lineOrder()
    {
        const float scale = crv::gui::style.scale;
        const int margin = crv::gui::scaled(8, scale);
        const int gap = crv::gui::scaled(2, scale);
        const int titleHeight = crv::gui::style.fontSemibold13->height;
        const int secondHeight = crv::gui::style.fontRegular13->height;
        const int thirdHeight = crv::gui::style.fontRegular13B->height;
        // Two lines already fill the avatar's height, so nothing is centred.
        QVERIFY(gap + titleHeight + thirdHeight >= crv::gui::scaled(32, scale));

        DesktopNotification group;
        group.title = QStringLiteral("Design team");
        group.subtitle = QStringLiteral("Alice Sender");
        group.text = QStringLiteral("See the new draft");
        NotificationPopup* popup = show(group);
        QVERIFY(popup);
        // With all three fonts 18 high at scale 1, the height is 2 + 18 + 18 + 2 + 18 + 16 = 74;
        // the second row starts at 8 + 2 + 18 = 28 and the third at 28 + 18 + 2 = 48.
        QCOMPARE(popup->height(),
                 gap + titleHeight + secondHeight + gap + thirdHeight + 2 * margin);
        guitest::saveScreenshot(popup, QStringLiteral("notificationpopup_group"));
        const int secondTop = margin + gap + titleHeight;
        const int thirdTop = secondTop + secondHeight + gap;
        // The bands are copied out before the next show(), which puts another record on display.
        const QImage groupTop = textBand(popup, 0, thirdTop);
        const QImage groupThird = textBand(popup, thirdTop, thirdHeight);
        // Two blank bands would also be equal, so the comparisons below mean something only if
        // there is text in these rows.
        QVERIFY(hasInk(textBand(popup, secondTop, secondHeight)));
        QVERIFY(hasInk(groupThird));

        DesktopNotification senderOnly = group;
        senderOnly.text.clear();
        popup = show(senderOnly);
        QVERIFY(popup);
        // Equal pixels down to the third row show that the message text adds nothing above it. The
        // shorter popup still holds the whole band: 54 rows against 48 in the example.
        QCOMPARE(textBand(popup, 0, thirdTop), groupTop);

        DesktopNotification direct = group;
        direct.subtitle.clear();
        popup = show(direct);
        QVERIFY(popup);
        QCOMPARE(popup->height(), gap + titleHeight + thirdHeight + 2 * margin);
        guitest::saveScreenshot(popup, QStringLiteral("notificationpopup_direct"));
        // The text moves up from the third row to the second, from 48 to 28 in the example, and
        // must look the same there. The band has the third font's height in both pictures.
        QCOMPARE(textBand(popup, secondTop, thirdHeight), groupThird);
    }

    void pictureAtDisplayRatio_data()
    {
        QTest::addColumn<bool>("hiDpi");
        QTest::addColumn<float>("ratio");
        QTest::newRow("1") << false << 1.0f;
        QTest::newRow("1.25") << true << 1.25f;
        QTest::newRow("1.75") << true << 1.75f;
        QTest::newRow("2") << true << 2.0f;
    }
    // The picture is made at the display's ratio, a fractional one too, and
    // painted over all of its pixels.
    void pictureAtDisplayRatio()
    {
        QFETCH(bool, hiDpi);
        QFETCH(float, ratio);
        // Both settings are global. They are put back right after show() and before the first
        // check, because a failing check returns at once and would leave them changed for later
        // tests.
        const bool wasHiDpi = crv::config::isHiDpi();
        const float wasRatio = crv::config::devicePixelRatio();
        crv::config::setHiDpi(hiDpi);
        crv::config::setDevicePixelRatio(ratio);
        NotificationPopup* popup = show(record(QStringLiteral("Sharp")));
        crv::config::setHiDpi(wasHiDpi);
        crv::config::setDevicePixelRatio(wasRatio);
        QVERIFY(popup);
        const QPixmap& picture = popup->picture();
        QCOMPARE(picture.devicePixelRatio(), qreal(ratio));
        // A fractional size is rounded up so that no part is cut off: a height of 54 at ratio 1.25
        // is 67.5 and takes 68 pixels.
        QCOMPARE(picture.width(), int(std::ceil(popup->width() * ratio)));
        QCOMPARE(picture.height(), int(std::ceil(popup->height() * ratio)));
        const QImage image = picture.toImage();
        // Samples one pixel in from the bottom right corner, (448, 66) in a 450x68 picture.
        // Painting that stopped at the logical size would not reach it.
        QCOMPARE(qAlpha(image.pixel(image.width() - 2, image.height() - 2)), 255);

        // Without a peer the logo fills the avatar's width, scaled in the
        // picture's pixels.
        const int side = crv::gui::scaled(32, crv::gui::style.scale);
        // The logo's width is 40 pixels at ratio 1.25 and 56 at 1.75; its height follows from its
        // own proportions.
        const int device = int(std::lround(side * ratio));
        const QPixmap logo = crv::gui::style.pixmap(crv::gui::icons::kLogoMain)
                                 ->pixmap()
                                 .scaledToWidth(device, Qt::SmoothTransformation);
        QVERIFY(!logo.isNull());
        // Laid on white, like the popup's ground, so that transparent parts of the logo compare
        // equal.
        QImage expected(logo.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&expected);
            p.drawPixmap(0, 0, logo);
        }
        // Halves round away from zero: at 1.25 the logical point (10, 8) is (12.5, 10) and becomes
        // (13, 10).
        const QPoint at(int(std::lround(crv::gui::scaled(10, crv::gui::style.scale) * ratio)),
                        int(std::lround(crv::gui::scaled(8, crv::gui::style.scale) * ratio)));
        const QImage shown =
            image.copy(QRect(at, logo.size())).convertToFormat(QImage::Format_RGB32);
        // Keeps the largest difference of any single colour channel. One pixel with red 20 against
        // 50 gives 30 and fails the limit of 24, however well the others match.
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = shown.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 24, qPrintable(QStringLiteral("differs by %1").arg(worst)));
    }

    // Without buttons there is no close button, and the popup goes by itself
    // with the answer Ignored, once.
    void timesOutIgnored()
    {
        NotificationPopup* popup = show(record(QStringLiteral("Fades")));
        QVERIFY(popup);
        QVERIFY(!popup->closeButton()->isVisible());
        QVERIFY(!popup->acceptButton()->isVisible());
        QVERIFY(!popup->cancelButton()->isVisible());
        // Read before the event loop runs again, while the short delay is still running.
        QVERIFY(popup->isHideTimerActive());
        QTRY_COMPARE_WITH_TIMEOUT(results_, QList<int>{crv::PopupIgnored}, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopNotifier::instance()->popup(), 2000);
        // Compared again once the popup is gone, so a second answer sent while it closes would be
        // noticed.
        QCOMPARE(results_, QList<int>{crv::PopupIgnored});
    }

    // The persistent flag starts no timer.
    void persistentStays()
    {
        NotificationPopup* popup =
            show(record(QStringLiteral("Stays"), QString(), QString(), true));
        QVERIFY(popup);
        // The timer itself is checked, so the test need not wait to see that the popup stays.
        QVERIFY(!popup->isHideTimerActive());
        QVERIFY(popup->isPending());
        QVERIFY(popup->isVisible());
        QVERIFY(results_.isEmpty());
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("accept only") << QStringLiteral("Accept") << QString();
        QTest::newRow("cancel only") << QString() << QStringLiteral("Cancel");
        QTest::newRow("both") << QStringLiteral("Accept") << QStringLiteral("Decline");
    }
    // One button is centred; two sit side by side 10 px apart, centred
    // together; the close button comes with them; texts in upper case.
    void buttons()
    {
        QFETCH(QString, accept);
        QFETCH(QString, cancel);
        NotificationPopup* popup = show(record(QStringLiteral("Buttons"), accept, cancel, true));
        QVERIFY(popup);
        QVERIFY(popup->closeButton()->isVisible());
        // right() is the button's last column, so adding 1 gives the first one past it: 355 in a
        // popup 360 wide, which leaves 5 pixels free.
        QCOMPARE(popup->closeButton()->geometry().right() + 1, popup->width() - 5);
        QCOMPARE(popup->closeButton()->y(), 4);
        QCOMPARE(popup->acceptButton()->isVisible(), !accept.isEmpty());
        QCOMPARE(popup->cancelButton()->isVisible(), !cancel.isEmpty());
        const int w = popup->width();
        crv::gui::FlatButton* a = popup->acceptButton();
        crv::gui::FlatButton* c = popup->cancelButton();
        if (!accept.isEmpty())
            QCOMPARE(a->text(), accept.toUpper());
        if (!cancel.isEmpty())
            QCOMPARE(c->text(), cancel.toUpper());
        if (!accept.isEmpty() && !cancel.isEmpty()) {
            QCOMPARE(a->x(), (w - a->width() - c->width() - 20) / 2);
            // With the first button at 75 and 100 wide, right() is 174 and the second button
            // starts at 185.
            QCOMPARE(c->x(), a->geometry().right() + 1 + 10);
        } else {
            // Each row has at least one label, so if accept is empty the cancel button is the
            // visible one.
            crv::gui::FlatButton* one = accept.isEmpty() ? c : a;
            QCOMPARE(one->x(), (w - one->width()) / 2);
            QCOMPARE(one->y(), popup->height() - one->height() - 9);
        }
        // The row name becomes part of the file name, with blanks replaced: "accept only" is saved
        // as notificationpopup_accept_only.
        guitest::saveScreenshot(popup, QStringLiteral("notificationpopup_%1")
                                           .arg(QString::fromLatin1(QTest::currentDataTag())
                                                    .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    // Body, accept, cancel and close each answer once; every answer shows
    // the next queued record; after the last the popup goes.
    void answersInOrder()
    {
        DesktopNotifier* notifier = DesktopNotifier::instance();
        // Queued with false where show() passes true, so the records wait their turn behind the
        // first.
        for (int i = 0; i < 4; ++i)
            notifier->notify(
                record(QStringLiteral("Record %1").arg(i), QStringLiteral("Accept"),
                       QStringLiteral("Cancel"), true),
                false, [this](int result) { results_.append(result); }, QString());
        // The same popup serves all four records and is deleted after the last answer. The guarded
        // pointer lets the test see that as null.
        QPointer<NotificationPopup> popup = current();
        QVERIFY(popup);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 2000);

        const auto clickOn = [](QWidget* target, const QPoint& at) {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
        };
        // Near the top and in the middle, clear of the close button on the right and of the
        // buttons at the bottom.
        clickOn(popup, QPoint(popup->width() / 2, 12));
        QCOMPARE(results_, QList<int>{crv::PopupClicked});
        // No wait is needed: the click has delivered its answer and moved on to the next record by
        // the time it returns.
        QCOMPARE(notifier->current().title, QStringLiteral("Record 1"));
        QVERIFY(popup->isPending());

        clickOn(popup->acceptButton(), popup->acceptButton()->rect().center());
        QCOMPARE(results_, (QList<int>{crv::PopupClicked, crv::PopupAccepted}));
        QCOMPARE(notifier->current().title, QStringLiteral("Record 2"));

        clickOn(popup->cancelButton(), popup->cancelButton()->rect().center());
        QCOMPARE(notifier->current().title, QStringLiteral("Record 3"));

        clickOn(popup->closeButton(), popup->closeButton()->rect().center());
        const QList<int> expected{crv::PopupClicked, crv::PopupAccepted, crv::PopupRejected,
                                  crv::PopupClosed};
        QCOMPARE(results_, expected);
        QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);
        // Checked a second time because the popup's own end must not add an answer.
        QCOMPARE(results_, expected);
        QVERIFY(!notifier->isShowing());
    }

private:
    // Null when the notifier has no popup or one of another type.
    NotificationPopup* current() const
    {
        return qobject_cast<NotificationPopup*>(DesktopNotifier::instance()->popup());
    }
    // Shown at once through the notifier, with its answers recorded.
    NotificationPopup* show(const DesktopNotification& content)
    {
        DesktopNotifier::instance()->notify(
            content, true, [this](int result) { results_.append(result); }, QString());
        NotificationPopup* popup = current();
        if (!popup || !QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000))
            return nullptr;
        return popup;
    }

    // Rows of the picture's text column, without the border.
    static QImage textBand(const NotificationPopup* popup, int top, int height)
    {
        const float scale = crv::gui::style.scale;
        const int left = crv::gui::scaled(52, scale);
        const int right = crv::gui::scaled(10, scale);
        return popup->picture().toImage().copy(left, top, popup->width() - left - right, height);
    }
    // Any pixel that is not pure opaque white counts, so the band must lie inside the border. An
    // empty image has no ink.
    static bool hasInk(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    }

    windowstest::FacadeRig rig_;
    NotificationPopup::Timings defaults_;
    QList<int> results_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestNotificationPopup>(argc, argv);
}

#include "tst_notificationpopup.moc"
