// Sign-in by QR code end to end: the real start-up steps against the
// loopback test server show the code page, the picture decodes to the
// approval link, and the server's approval signs the account in.

#include "tests/gui/signin/startuprig.h"

#include "base/appmanager/applink.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/qrcodepixmap.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/signin/startuporganizationpage.h"
#include "gui/signin/startuporganizationsignuppage.h"
#include "gui/signin/startupqrcodeauthpage.h"
#include "gui/widgets/textbutton.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using crv::gui::MainWindow;
using crv::gui::StartupQrCodeAuthPage;
using crv::gui::StartupScreen;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

const QString kLinkHost = QStringLiteral("links.test");
const quint32 kRequestCode = tl::auth::TLPRequestAuthentication::kTypeId;
const quint32 kCheck = tl::auth::TLPGetCurrentAuthorization::kTypeId;
constexpr int kPollMs = 300;

QString secureFile()
{
    return crv::config::storageRootPath() + QStringLiteral("/settings1");
}

// The record as the secure settings file holds it.
crv::config::AuthKeyRecord reread()
{
    crv::config::authKeyRecord() = crv::config::AuthKeyRecord();
    crv::rvApp()->unlock(QString());
    return crv::config::authKeyRecord();
}

// What zbarimg reads from the image scaled x4 without smoothing; empty when
// it finds no code.
QString decode(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path))
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(kWait) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

bool isWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
        }
    }
    return true;
}

}  // namespace

class TestQrCodeSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The defaults, before the tests shrink the pause between checks.
        QCOMPARE(StartupQrCodeAuthPage::timings().spinnerMs, 1000);
        QCOMPARE(StartupQrCodeAuthPage::timings().pollMs, 4000);
        StartupQrCodeAuthPage::timings().pollMs = kPollMs;
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        MainWindow::setScreenMaker(MainWindow::ScreenMain,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new crv::gui::MainScreen(window, context);
                                   });
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase()
    {
        StartupQrCodeAuthPage::timings() = StartupQrCodeAuthPage::Timings();
        MainWindow::setScreenMaker(MainWindow::ScreenMain, {});
        rig_.stop();
    }
    void init()
    {
        crv::config::deployment().linkHost = kLinkHost;
        QFile::remove(secureFile());
        // The rows as the program registers them.
        StartupScreen::setPageMaker(StartupScreen::QrCode, [](StartupScreen* screen) {
            return new StartupQrCodeAuthPage(screen);
        });
        StartupScreen::setPageMaker(StartupScreen::Organization,
                                    &crv::gui::StartupOrganizationPage::create);
        StartupScreen::setPageMaker(StartupScreen::OrganizationSignup, [](StartupScreen* screen) {
            return new crv::gui::StartupOrganizationSignupPage(screen);
        });
        QVERIFY(rig_.setUp());
    }
    void cleanup()
    {
        rig_.window()->resetScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
    }

    void signInByCode()
    {
        // One registered community: it is entered right after the sign-in.
        rig_.setAccount(42, {{3, 3}, {9, 1}});
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        // Screen 4 replaces the sign-in screen with its pages at the end.
        QPointer<StartupQrCodeAuthPage> page = qrPage();
        QVERIFY(page);
        QCOMPARE(crv::config::authKeyRecord().expiry, -1);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::QrCode));
        QVERIFY(page->isSpinning());
        // One turn every 750 ms, over and over.
        QCOMPARE(page->spinner().duration(), 750);
        QVERIFY(page->spinner().isLooping());
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("qrcodesignin_spinner"));

        // The picture is built with the answer and shown a second later.
        QTRY_VERIFY_WITH_TIMEOUT(!page->qrPicture().isNull(), kWait);
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        QVERIFY(page->isSpinning());
        QCOMPARE(page->spinnerTimer()->interval(), 1000);
        const int spinnerLeft = page->spinnerTimer()->remainingTime();
        // Polling starts with the answer (on a loaded machine the first check
        // may be out already).
        QVERIFY(page->pollTimer()->isActive() || rig_.arrivals(kCheck) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSpinning(), kWait);
        QVERIFY(sinceAnswer.elapsed() >= spinnerLeft - 100);
        page->repaint();
        guitest::saveScreenshot(rig_.window(), QStringLiteral("qrcodesignin_code"));

        const quint64 keyId = rig_.keyId();
        const QString code = rig_.signIn->authenticationCode(keyId);
        QVERIFY(!code.isEmpty());
        const QString link = QStringLiteral("https://%1/approve-auth?authKeyId=%2&code=%3")
                                 .arg(kLinkHost, QString::number(qint64(keyId)), code);
        QCOMPARE(decode(page->grab(page->qrRect()).toImage()), link);
        QCOMPARE(page->qrPicture().size(), QSize(page->qrSize(), page->qrSize()));

        // Checks fail until the phone approves; then the next one signs in.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(kCheck) >= 2, kWait);
        QVERIFY(!rig_.currentBox());
        QVERIFY(rig_.signIn->approve(keyId, code));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
        QVERIFY(rig_.appManager->activeContext());
        QCOMPARE(rig_.appManager->activeContext()->organizationId(), 3);
        QVERIFY(rig_.signIn->isSignedIn(keyId));
        if (page) {
            QVERIFY(!page->pollTimer()->isActive());
            QVERIFY(!page->spinnerTimer()->isActive());
            QVERIFY(!page->isSpinning());
        }
        QVERIFY(!rig_.currentBox());

        // Neither the code nor the link went to the log.
        QVERIFY(log.count(QStringLiteral("TLPGetCurrentAuthorization")) >= 1);
        QCOMPARE(log.count(code), 0);
        QCOMPARE(log.count(QStringLiteral("approve-auth")), 0);

        const crv::config::AuthKeyRecord stored = reread();
        QCOMPARE(stored.kind, int(crv::config::AuthKeyRecord::ByPhone));
        QVERIFY(stored.expiry > 0);
        QCOMPARE(stored.key->keyId(), keyId);
    }

    // Every failed check is logged once and brings the next one an interval
    // later; no box.
    void failedChecksPoll()
    {
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        StartupQrCodeAuthPage* page = qrPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(kCheck) >= 3, kWait);
        const int seen = rig_.arrivals(kCheck);
        QElapsedTimer interval;
        interval.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(kCheck) > seen, kWait);
        // The next check follows an interval after the error answer.
        QVERIFY(interval.elapsed() >= kPollMs - 100);
        QVERIFY(interval.elapsed() <= kPollMs + 3000);
        // One line per failed check: the request and the error's name.
        const QString prefix = QStringLiteral("TLPGetCurrentAuthorization ");
        const int checks = rig_.arrivals(kCheck);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(prefix) >= checks - 1, kWait);
        QVERIFY(log.count(prefix) <= checks);
        for (const QString& logged : log.lines()) {
            if (logged.contains(prefix))
                QVERIFY(!logged.section(prefix, 1).trimmed().isEmpty());
        }
        QVERIFY(!rig_.currentBox());
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::QrCode));
        QVERIFY(page->isVisible());
    }

    // A failed code request: the spinner stops after its second, the square
    // stays empty and no check is sent.
    void failedCodeRequest()
    {
        rig_.signIn->setError(kRequestCode, nettest::serializedBytes(tl::TL_errorForbidden()), 3);
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        StartupQrCodeAuthPage* page = qrPage();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("TLPRequestAuthentication ")), 1, kWait);
        QElapsedTimer sinceError;
        sinceError.start();
        QVERIFY(page->isSpinning());
        QVERIFY(page->spinnerTimer()->isActive());
        const int spinnerLeft = page->spinnerTimer()->remainingTime();
        QVERIFY(spinnerLeft > 0);
        QVERIFY(!page->pollTimer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSpinning(), kWait);
        QVERIFY(sinceError.elapsed() >= spinnerLeft - 100);
        QVERIFY(page->qrPicture().isNull());
        QVERIFY(isWhite(rig_.startupScreen()->grab(page->qrRect()).toImage()));
        QVERIFY(!page->pollTimer()->isActive());
        QCOMPARE(rig_.arrivals(kCheck), 0);
        QCOMPARE(rig_.arrivals(kRequestCode), 1);
        QVERIFY(!rig_.currentBox());
    }

    // Without a link host there is no link and no code is drawn.
    void noLinkHost()
    {
        crv::config::deployment().linkHost.clear();
        QVERIFY(crv::AppLink::approveAuthLink(1, QStringLiteral("c")).isEmpty());
        QVERIFY(rig_.startConnected());
        StartupQrCodeAuthPage* page = qrPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.signIn->authenticationCode(rig_.keyId()).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSpinning(), kWait);
        QVERIFY(page->qrPicture().isNull());
        page->repaint();
        QVERIFY(isWhite(rig_.startupScreen()->grab(page->qrRect()).toImage()));
    }

    // The phone button and Return stop both timers; a check already in
    // flight still signs in when its answer comes.
    void leaveStopsTimers_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("button") << false;
        QTest::newRow("Return") << true;
    }
    void leaveStopsTimers()
    {
        QFETCH(bool, byReturn);
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        StartupQrCodeAuthPage* page = qrPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page->qrPicture().isNull(), kWait);
        const quint64 keyId = rig_.keyId();
        // The next check goes unanswered until its resend.
        const int before = rig_.arrivals(kCheck);
        rig_.signIn->setSilence(kCheck, 1);
        QVERIFY(rig_.signIn->approve(keyId, rig_.signIn->authenticationCode(keyId)));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCheck), before + 1, kWait);
        QVERIFY(!page->pollTimer()->isActive());

        if (byReturn) {
            QTest::keyClick(page, Qt::Key_Return);
        } else {
            crv::gui::TextButton* button = page->phoneButton();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        QVERIFY(!page->pollTimer()->isActive());
        QVERIFY(!page->spinnerTimer()->isActive());
        QVERIFY(!page->isSpinning());
        // No phone page yet: the move is logged and the page stays.
        QCOMPARE(log.count(QStringLiteral("StartupScreen::moveToPage() failed to create page")), 1);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::QrCode));

        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        QVERIFY(rig_.signIn->isSignedIn(keyId));
        QCOMPARE(crv::config::authKeyRecord().kind, int(crv::config::AuthKeyRecord::ByPhone));
        QCOMPARE(rig_.arrivals(kCheck), before + 2);
    }

    // A request in flight when the page is left starts no check when its
    // answer comes: the page polls only while it is shown.
    void leftPageChecksNoMore_data()
    {
        QTest::addColumn<bool>("codeInFlight");
        QTest::newRow("check") << false;
        QTest::newRow("code request") << true;
    }
    void leftPageChecksNoMore()
    {
        QFETCH(bool, codeInFlight);
        // The request goes unanswered until its resend; a resent check gets
        // the error of a code nobody approved.
        if (codeInFlight)
            rig_.signIn->setSilence(kRequestCode, 1);
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        StartupQrCodeAuthPage* page = qrPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        const QString failed = QStringLiteral("TLPGetCurrentAuthorization ");
        const int checks = rig_.arrivals(kCheck);
        const int errors = log.count(failed);
        if (codeInFlight) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kRequestCode), 1, kWait);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!page->qrPicture().isNull(), kWait);
            rig_.signIn->setSilence(kCheck, 1);
            QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCheck), checks + 1, kWait);
        }

        QTest::keyClick(page, Qt::Key_Return);
        QVERIFY(!page->pollTimer()->isActive());
        if (codeInFlight) {
            QTRY_VERIFY_WITH_TIMEOUT(!page->qrPicture().isNull(), kWait);
            QCOMPARE(rig_.arrivals(kRequestCode), 2);
            QCOMPARE(rig_.arrivals(kCheck), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.count(failed) > errors, kWait);
            QCOMPARE(rig_.arrivals(kCheck), checks + 2);
        }
        QVERIFY(!page->pollTimer()->isActive());
        QVERIFY(!page->spinnerTimer()->isActive());
        QVERIFY(!page->isSpinning());
        QVERIFY(!rig_.currentBox());
    }

    // The error "already authorized" to either request logs out.
    void alreadyAuthorizedLogsOut_data()
    {
        QTest::addColumn<quint32>("method");
        QTest::newRow("code request") << kRequestCode;
        QTest::newRow("check") << kCheck;
    }
    void alreadyAuthorizedLogsOut()
    {
        QFETCH(quint32, method);
        rig_.signIn->setError(
            method, nettest::serializedBytes(tl::TL_errorBadRequestAlreadyAuthorized()), 3);
        QVERIFY(rig_.startConnected());
        QPointer<StartupQrCodeAuthPage> page = qrPage();
        QVERIFY(page);
        const quint32 logOut = tl::auth::TLPLogOut::kTypeId;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(logOut), 1, kWait);
        QCOMPARE(rig_.arrivals(method), 1);
        QVERIFY(!page || !page->pollTimer()->isActive());
        QVERIFY(!rig_.currentBox());
    }

    // The picture is always the asked square; a text too long for a code
    // gives a white one.
    void pixmapSizes()
    {
        for (const int size : {1, 57, 120, 333}) {
            const QPixmap shortCode = crv::gui::qrCodePixmap(QStringLiteral("a"), size);
            QCOMPARE(shortCode.size(), QSize(size, size));
        }
        const QString link = QStringLiteral("https://links.test/approve-auth?authKeyId=-5&code=x");
        QCOMPARE(decode(crv::gui::qrCodePixmap(link, 240).toImage()), link);
        const QPixmap tooLong = crv::gui::qrCodePixmap(QString(8000, QLatin1Char('x')), 64);
        QCOMPARE(tooLong.size(), QSize(64, 64));
        QVERIFY(isWhite(tooLong.toImage()));
    }

    void pixmapAtFractionalRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("1.75") << 1.75;
    }
    // For a display of a fractional ratio the code is drawn with its device
    // pixels: the very picture a square of that many pixels gets, not a
    // smaller one stretched, which would give modules of uneven width.
    void pixmapAtFractionalRatio()
    {
        QFETCH(qreal, ratio);
        const QString link = QStringLiteral("https://links.test/approve-auth?authKeyId=-5&code=x");
        const QPixmap dense = crv::gui::qrCodePixmap(link, 120, ratio);
        const int pixels = int(std::lround(120 * ratio));
        QCOMPARE(dense.size(), QSize(pixels, pixels));
        QCOMPARE(dense.devicePixelRatio(), ratio);
        const QImage expected =
            crv::gui::qrCodePixmap(link, pixels).toImage().convertToFormat(QImage::Format_RGB32);
        // Painted where a widget paints it, on a canvas of that density.
        QImage canvas(QSize(pixels, pixels), QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::red);
        {
            QPainter p(&canvas);
            p.drawPixmap(QPoint(0, 0), dense);
        }
        canvas.setDevicePixelRatio(1.0);
        QCOMPARE(canvas, expected);
        QCOMPARE(decode(canvas), link);
        const QPixmap tooLong = crv::gui::qrCodePixmap(QString(8000, QLatin1Char('x')), 64, ratio);
        QCOMPARE(tooLong.size(), QSize(int(std::lround(64 * ratio)), int(std::lround(64 * ratio))));
        QVERIFY(isWhite(tooLong.toImage()));
    }

    // The page painted for a denser display draws the code made for it.
    void pageAtFractionalRatio()
    {
        QVERIFY(rig_.startConnected());
        QPointer<StartupQrCodeAuthPage> page = qrPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page->qrPicture().isNull() && !page->isSpinning(), kWait);
        QCOMPARE(page->qrPicture().devicePixelRatio(), 1.0);
        const qreal ratio = 1.25;
        QImage canvas(page->size() * ratio, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::red);
        page->render(&canvas);
        const int pixels = int(std::lround(page->qrSize() * ratio));
        QCOMPARE(page->qrPicture().size(), QSize(pixels, pixels));
        QCOMPARE(page->qrPicture().devicePixelRatio(), ratio);
        const QRect square = page->qrRect();
        canvas.setDevicePixelRatio(1.0);
        const QImage drawn = canvas.copy(QRect(square.topLeft() * ratio, QSize(pixels, pixels)));
        const QString keyId = QString::number(qint64(rig_.keyId()));
        const QString code = rig_.signIn->authenticationCode(rig_.keyId());
        QCOMPARE(decode(drawn), QStringLiteral("https://%1/approve-auth?authKeyId=%2&code=%3")
                                    .arg(kLinkHost, keyId, code));
    }

private:
    StartupQrCodeAuthPage* qrPage()
    {
        if (!QTest::qWaitFor([this] { return rig_.startupScreen(); }, kWait))
            return nullptr;
        return qobject_cast<StartupQrCodeAuthPage*>(
            rig_.startupScreen()->existingPage(StartupScreen::QrCode));
    }

    StartupRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestQrCodeSignIn>(argc, argv);
}

#include "tst_qrcodesignin.moc"
