// The sign-in screen's page flow on the real facade's main window, started
// against the loopback test server.

#include "tests/gui/signin/startuprig.h"

#include "config/globalconfig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/phone.h"

#include <QPointer>

using crv::SecureCodeData;
using crv::gui::MainWindow;
using crv::gui::RVAnimatedWidget;
using crv::gui::StartupScreen;
using startuptest::PlainPage;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLstring;
using windowstest::kWait;

namespace {

const QString kUnknown = QStringLiteral("StartupScreen::moveToPage() unknown page");
const QString kNotCreated = QStringLiteral("StartupScreen::moveToPage() failed to create page");

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestStartupScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase() { rig_.stop(); }
    void init()
    {
        StartupRig::setPlainRows();
        QVERIFY(rig_.setUp());
    }
    void cleanup()
    {
        rig_.window()->resetScreens();
        flushDeletes();
        rig_.tearDown();
        StartupRig::clearRows();
    }

    // A start without a stored sign-in shows the screen on its first page.
    void startShowsFirstPage()
    {
        QVERIFY(rig_.startConnected());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenStartup),
                                  kWait);
        StartupScreen* screen = rig_.startupScreen();
        QVERIFY(screen);
        QVERIFY(screen->isExclusive());
        QCOMPARE(crv::config::authKeyRecord().expiry, -1);
        QCOMPARE(screen->firstPage(), StartupScreen::QrCode);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::QrCode));
        PlainPage* first = rig_.plainPage(StartupScreen::QrCode);
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->isVisible(), kWait);
        QCOMPARE(first->initializes, 1);
        QCOMPARE(first->geometry(), screen->rect());
        QCOMPARE(screen->focusProxy(), first);
        for (int id = 0; id < StartupScreen::kPageCount; ++id) {
            if (id != StartupScreen::QrCode)
                QVERIFY(!screen->existingPage(id));
        }
        // Pages follow the screen's size.
        rig_.window()->resize(rig_.window()->width() + 40, rig_.window()->height());
        QTRY_COMPARE_WITH_TIMEOUT(first->geometry(), screen->rect(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("startupscreen_first_page"));
    }

    // Unknown and uncreatable pages are logged and leave the current page.
    void badMovesLogged_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("line");
        QTest::newRow("past the last") << 9 << kUnknown;
        QTest::newRow("negative") << -1 << kUnknown;
        QTest::newRow("OAuth while kind 11 is off") << 0 << kNotCreated;
        QTest::newRow("no row yet") << 2 << kNotCreated;
        QTest::newRow("Organization without a persistent account") << 7 << kNotCreated;
    }
    void badMovesLogged()
    {
        QFETCH(int, page);
        QFETCH(QString, line);
        StartupScreen* screen = showScreen();
        QVERIFY(screen);
        if (page == StartupScreen::Phone)
            StartupScreen::setPageMaker(page, {});
        PlainPage* first = rig_.plainPage(StartupScreen::QrCode);
        QVERIFY(first);
        const int initializes = first->initializes;

        LogRecorder log;
        screen->moveToPage(StartupScreen::Pages(page));
        QCOMPARE(log.count(line), 1);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::QrCode));
        QVERIFY(first->isVisible());
        QCOMPARE(first->initializes, initializes);
        QCOMPARE(first->animationState(), int(RVAnimatedWidget::NoAnimation));
        QCOMPARE(screen->page(page), nullptr);
        for (int id = 0; id < StartupScreen::kPageCount; ++id) {
            if (id != StartupScreen::QrCode)
                QVERIFY(!screen->existingPage(id));
        }
    }

    // Forward moves slide in from the right, backward ones from the left;
    // back() on the first page does nothing.
    void movesAndBack()
    {
        StartupScreen* screen = showScreen();
        QVERIFY(screen);
        PlainPage* first = rig_.plainPage(StartupScreen::QrCode);

        screen->back();
        QCOMPARE(screen->currentPageId(), int(StartupScreen::QrCode));
        QVERIFY(first->isVisible());
        QCOMPARE(first->animationState(), int(RVAnimatedWidget::NoAnimation));

        screen->moveToPage(StartupScreen::Code);
        PlainPage* code = rig_.plainPage(StartupScreen::Code);
        QVERIFY(code);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Code));
        QVERIFY(first->isHidden());
        QCOMPARE(code->initializes, 1);
        QCOMPARE(code->animationState(), int(RVAnimatedWidget::SlidingHorizontally));
        // The old content is on the left of the strip and leaves to the left.
        QCOMPARE(code->offset(), 0);
        QCOMPARE(screen->focusProxy(), code);
        QTRY_VERIFY_WITH_TIMEOUT(code->isAnimationStopped(), kWait);
        QCOMPARE(code->offset(), -code->width());

        // Backward: the new page starts off to the left and comes in.
        screen->back();
        PlainPage* recaptcha = rig_.plainPage(StartupScreen::Recaptcha);
        QVERIFY(recaptcha);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Recaptcha));
        QCOMPARE(recaptcha->animationState(), int(RVAnimatedWidget::SlidingHorizontally));
        QCOMPARE(recaptcha->offset(), -recaptcha->width());
        QTRY_VERIFY_WITH_TIMEOUT(recaptcha->isAnimationStopped(), kWait);
        QCOMPARE(recaptcha->offset(), 0);
        QVERIFY(code->isHidden());
        QVERIFY(recaptcha->isVisible());

        // Leaving the disposable page deletes it; coming back makes a new one.
        QPointer<PlainPage> left = recaptcha;
        screen->back();
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Phone));
        QVERIFY(!screen->existingPage(StartupScreen::Recaptcha));
        flushDeletes();
        QVERIFY(!left);
        screen->moveToPage(StartupScreen::Recaptcha);
        QPointer<PlainPage> again = rig_.plainPage(StartupScreen::Recaptcha);
        QVERIFY(again);
        QCOMPARE(again->initializes, 1);
        // Moved to again while it is shown, the disposable page stays as it is.
        screen->moveToPage(StartupScreen::Recaptcha);
        flushDeletes();
        QVERIFY(again);
        QCOMPARE(rig_.plainPage(StartupScreen::Recaptcha), again.data());
        QCOMPARE(again->initializes, 1);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Recaptcha));
        QCOMPARE(screen->focusProxy(), again.data());
        QTRY_VERIFY_WITH_TIMEOUT(again->isAnimationStopped(), kWait);
        QVERIFY(again->isVisible());

        // Kept pages are reused and initialised again.
        screen->moveToPage(StartupScreen::Code, true);
        QCOMPARE(rig_.plainPage(StartupScreen::Code), code);
        QCOMPARE(code->initializes, 2);
        QCOMPARE(code->offset(), -code->width());

        // toBegin: the first page again, without a slide.
        screen->toBegin();
        QCOMPARE(screen->currentPageId(), int(StartupScreen::QrCode));
        QVERIFY(first->isVisible());
        QCOMPARE(first->animationState(), int(RVAnimatedWidget::NoAnimation));
        QVERIFY(code->isHidden());
        QCOMPARE(screen->focusProxy(), first);
    }

    // The screen's own fade ends with only the current page shown, not the
    // kept pages behind it.
    void fadeShowsOnlyTheCurrentPage()
    {
        StartupScreen* screen = showScreen();
        QVERIFY(screen);
        PlainPage* first = rig_.plainPage(StartupScreen::QrCode);
        screen->moveToPage(StartupScreen::Code);
        PlainPage* code = rig_.plainPage(StartupScreen::Code);
        QVERIFY(code);
        QTRY_VERIFY_WITH_TIMEOUT(code->isAnimationStopped(), kWait);
        QVERIFY(first->isHidden());

        screen->showAnimated(QPixmap(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAnimationStopped(), kWait);
        QVERIFY(first->isHidden());
        QVERIFY(code->isVisible());
        screen->toBegin();
    }

    // With a stored expiry the screen opens the community choice; without a
    // persistent account that move fails and the page stays.
    void activateWithExpiry()
    {
        StartupScreen* screen = showScreen();
        QVERIFY(screen);
        screen->moveToPage(StartupScreen::Phone);
        crv::config::authKeyRecord().expiry = 1000;
        QCOMPARE(StartupScreen::nextPageAfterAuthorization(StartupScreen::Phone),
                 StartupScreen::Organization);

        LogRecorder log;
        screen->activate();
        QCOMPARE(log.count(kNotCreated), 1);
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Phone));
        QVERIFY(!screen->existingPage(StartupScreen::Organization));

        QVERIFY(rig_.signInByPhone());
        QVERIFY(crv::config::authKeyRecord().expiry > 0);
        // The sign-in moves the application on; the screen is asked again.
        rig_.facade()->showScreen(MainWindow::ScreenStartup);
        screen = rig_.startupScreen();
        QVERIFY(screen);
        screen->activate();
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Organization));
        QVERIFY(rig_.plainPage(StartupScreen::Organization));
        QCOMPARE(log.count(kNotCreated), 1);
    }

    // The stored record decides the page after an authorization.
    void nextPageAfterAuthorization_data()
    {
        QTest::addColumn<int>("expiry");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<int>("next");
        QTest::newRow("none") << -1 << true << int(StartupScreen::Password);
        QTest::newRow("expiry 0") << 0 << true << int(StartupScreen::Password);
        QTest::newRow("valid") << 1 << true << int(StartupScreen::Organization);
        QTest::newRow("key id 0") << 100 << false << int(StartupScreen::Password);
    }
    void nextPageAfterAuthorization()
    {
        QFETCH(int, expiry);
        QFETCH(bool, keyed);
        QFETCH(int, next);
        QVERIFY(rig_.startConnected());
        crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
        QVERIFY(record.key && record.key->keyId() != 0);
        if (!keyed)
            record.key = crv::config::restoreAuthKey(QByteArray(), 0);
        record.expiry = expiry;
        QCOMPARE(int(StartupScreen::nextPageAfterAuthorization(StartupScreen::Password)), next);
        record.key.reset();
        QCOMPARE(int(StartupScreen::nextPageAfterAuthorization(StartupScreen::Password)),
                 int(StartupScreen::Password));
    }

    // cleanup() empties one attempt's data but keeps the community id;
    // toBegin() runs it.
    void cleanupKeepsCommunityId()
    {
        StartupScreen* screen = showScreen();
        QVERIFY(screen);
        for (const bool viaToBegin : {false, true}) {
            screen->setPhoneNumber(QStringLiteral("15550100"));
            screen->setDeliveryType(2);
            screen->setOrganizationId(7);
            screen->setOrganizationName(QStringLiteral("Org 7"));
            screen->setSecureCodeData(SecureCodeData(
                tl::auth::TL_sentCode(TLBool(true), TLstring("hash"), {}, TLint(60))));
            screen->setCode(QStringLiteral("12345"));
            QCOMPARE(screen->secureCodeData().code(), QStringLiteral("12345"));
            QCOMPARE(screen->phoneNumber(), QStringLiteral("15550100"));
            if (viaToBegin)
                screen->toBegin();
            else
                screen->cleanup();
            QCOMPARE(screen->phoneNumber(), QString());
            QVERIFY(screen->secureCodeData().isDeliveryIdEmpty());
            QVERIFY(screen->secureCodeData().code().isEmpty());
            QCOMPARE(screen->deliveryType(), 0);
            QCOMPARE(screen->organizationId(), 7);
            QCOMPARE(screen->organizationName(), QString());
        }
    }

private:
    // Screen 1 made current, as the start-up shows it.
    StartupScreen* showScreen()
    {
        if (!rig_.startConnected())
            return nullptr;
        rig_.facade()->showScreen(MainWindow::ScreenStartup);
        StartupScreen* screen = rig_.startupScreen();
        if (!screen || rig_.window()->currentScreenId() != MainWindow::ScreenStartup)
            return nullptr;
        if (!QTest::qWaitFor([screen] { return screen->isAnimationStopped(); }, kWait))
            return nullptr;
        return screen;
    }

    StartupRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestStartupScreen>(argc, argv);
}

#include "tst_startupscreen.moc"
