/*
 * Puts a Qt interface test in a known state and gives it tools to act on widgets and look at them.
 * GuiTestSetup loads the scaled style, then registers its RecordingFacade, so the application's
 * facade calls become lines in `calls`, which a test reads through facade(). FakeAnimationClock
 * replaces the tick source of the application clock and drives the animation manager by hand; its
 * time is held in static members, so one such clock can be in use at a time. The scale index picks
 * both the style and the screenshot folder.
 */
#include "tests/gui/support/guitest.h"

#include "app/core/clock.h"
#include "app/core/guiscale.h"
#include "config/globalconfig.h"
#include "gui/core/animation.h"
#include "gui/theme/style.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace guitest {
namespace {

RecordingFacade* registeredFacade = nullptr;

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString pointerText(const void* p)
{
    return p ? QStringLiteral("object") : QStringLiteral("null");
}

}  // namespace

// Arguments are joined by single spaces with no quoting, so an empty one still leaves its
// separator: showInfo("Hi there", "") is kept as "showInfo Hi there " with a space at the end.
// Expected lines must match that exactly.
void RecordingFacade::record(const char* operation, const QStringList& arguments)
{
    QStringList line{QString::fromLatin1(operation)};
    line += arguments;
    calls.append(line.join(QLatin1Char(' ')));
}

void RecordingFacade::activateMainWindow()
{
    record("activateMainWindow");
}

void RecordingFacade::showInfo(const QString& text, const QString& dialogName)
{
    record("showInfo", {text, dialogName});
}

void RecordingFacade::showError(const QString& text, const QString& dialogName)
{
    record("showError", {text, dialogName});
}

QWindow* RecordingFacade::mainWindowHandle()
{
    record("mainWindowHandle");
    return mainWindow;
}

QScreen* RecordingFacade::screen()
{
    record("screen");
    return screenOverride ? screenOverride : QGuiApplication::primaryScreen();
}

bool RecordingFacade::isMainWindowMinimized()
{
    record("isMainWindowMinimized");
    return minimized;
}

bool RecordingFacade::isHistoryViewActive()
{
    record("isHistoryViewActive");
    return false;
}

void RecordingFacade::animateTrayBadge()
{
    record("animateTrayBadge");
}

QObject* RecordingFacade::createNotificationPopup(crv::DesktopNotifier* notifier)
{
    record("createNotificationPopup", {pointerText(notifier)});
    return nullptr;
}

void RecordingFacade::setNotification(QObject* popup, const crv::DesktopNotification&)
{
    record("setNotification", {pointerText(popup)});
}

void RecordingFacade::showScreen(int screen)
{
    record("showScreen", {QString::number(screen)});
}

void RecordingFacade::showMainWindow()
{
    record("showMainWindow");
}

void RecordingFacade::resetWindows()
{
    record("resetWindows");
}

void RecordingFacade::showConnectionStateDialog()
{
    record("showConnectionStateDialog");
}

void RecordingFacade::showAboutDialog(bool checkUpdates)
{
    record("showAboutDialog", {flag(checkUpdates)});
}

void RecordingFacade::updateCallGuiMode()
{
    record("updateCallGuiMode");
}

void RecordingFacade::requestConfirmation(const crv::ConfirmationRequest& request)
{
    record("requestConfirmation", {request.text, QString::number(request.buttons)});
}

void RecordingFacade::showPhotoUploadDialog(int purpose, const QSharedPointer<crv::FileReader>&,
                                            qint8 peerType, qint64 peerId)
{
    record("showPhotoUploadDialog",
           {QString::number(purpose), QString::number(peerType), QString::number(peerId)});
}

QWidget* RecordingFacade::createScreenshotEditWindow(QObject* toolBar)
{
    record("createScreenshotEditWindow", {pointerText(toolBar)});
    return nullptr;
}

void RecordingFacade::setScreenshotBackground(QWidget* window, const QPixmap&)
{
    record("setScreenshotBackground", {pointerText(window)});
}

QPixmap RecordingFacade::screenshotImage(QWidget* window)
{
    record("screenshotImage", {pointerText(window)});
    return QPixmap();
}

void RecordingFacade::showWaitingRoom(const crv::base::MeetingInvitationInfo&)
{
    record("showWaitingRoom");
}

// Shares its operation name with the overload above; the extra word tells them apart:
// "showWaitingRoom object" here, plain "showWaitingRoom" there.
void RecordingFacade::showWaitingRoom(crv::base::ScheduledEvent* meeting)
{
    record("showWaitingRoom", {pointerText(meeting)});
}

void RecordingFacade::showConferenceCallJoin(const crv::base::JoinableConferenceCall&)
{
    record("showConferenceCallJoin");
}

void RecordingFacade::showMainPage(int page)
{
    record("showMainPage", {QString::number(page)});
}

void RecordingFacade::showJoinAnonymousChatDialog(crv::base::anonymous::RVAnonymousChat* chat)
{
    record("showJoinAnonymousChatDialog", {pointerText(chat)});
}

void RecordingFacade::showPeerHistory(crv::base::RVPeerData* peer)
{
    record("showPeerHistory", {pointerText(peer)});
}

void RecordingFacade::requestUnreadCounterRefresh()
{
    record("requestUnreadCounterRefresh");
}

void RecordingFacade::showPeerInfo(crv::base::RVPeerData* peer, bool reload)
{
    record("showPeerInfo", {pointerText(peer), flag(reload)});
}

void RecordingFacade::showMediaPreview(crv::base::RVMediaData* media)
{
    previewedMedia = media;
    record("showMediaPreview", {pointerText(media)});
}

void RecordingFacade::showMediaPreview(int kind, crv::base::RVMediaData* media,
                                       crv::base::HistoryMessage* message, int index)
{
    previewedMedia = media;
    record("showMediaPreview", {QString::number(kind), pointerText(media), pointerText(message),
                                QString::number(index)});
}

// The callback is dropped without being called, which a caller sees as a prompt closed with no
// password.
void RecordingFacade::askAccountPassword(std::function<void(const QString&)>)
{
    record("askAccountPassword");
}

void RecordingFacade::confirmLeaveOrganization(bool creator, const QString&)
{
    // The password is never written down.
    record("confirmLeaveOrganization", {flag(creator)});
}

void RecordingFacade::confirmDeleteAccount(bool force, const QString&)
{
    record("confirmDeleteAccount", {flag(force)});
}

// Logs the object name; a dialog without one leaves an empty field, so two spaces follow the
// operation. deleteLater() leaves the deletion to the event loop, so a caller that still touches
// the dialog right after this returns finds it alive.
void RecordingFacade::showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll)
{
    record("showDialog", {dialog ? dialog->objectName() : QStringLiteral("null"),
                          flag(closeOnClickOutside), flag(replaceAll)});
    // Dismissed at once; the facade owned it.
    if (dialog)
        dialog->deleteLater();
}

void RecordingFacade::showConversationMembersDialog(crv::base::RVConversationPeer* conversation,
                                                    int mode, bool closeOnClickOutside,
                                                    bool replaceAll)
{
    record("showConversationMembersDialog", {pointerText(conversation), QString::number(mode),
                                             flag(closeOnClickOutside), flag(replaceAll)});
}

void RecordingFacade::showOrganizationInvitation(int organizationId, const QString& name,
                                                 std::function<void()>)
{
    record("showOrganizationInvitation", {QString::number(organizationId), name});
}

void RecordingFacade::showOrganizationRegistration(int organizationId, const QString& name)
{
    record("showOrganizationRegistration", {QString::number(organizationId), name});
}

RecordingFacade* facade()
{
    return registeredFacade;
}

int guiScaleIndex()
{
    bool ok = false;
    const int index = qEnvironmentVariableIntValue("BRIVOLA_TEST_GUI_SCALE", &ok);
    if (!ok || index < crv::GuiScale100 || index > crv::GuiScale200)
        return crv::GuiScale100;
    return index;
}

void initStyle()
{
    // As at program start: a high-density display is noted before the
    // style is built.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // At a ratio of 1.5 the float setting gets 1.5 and the integer one 1, since int() cuts the
    // fraction. At 1.0 or below the configuration is left untouched.
    if (ratio > 1.0) {
        crv::config::setHiDpi(true);
        crv::config::setDevicePixelRatio(float(ratio));
        crv::config::setIntegerDevicePixelRatio(int(ratio));
    }
    const quint8 index = quint8(guiScaleIndex());
    crv::config::setGuiScaleIndex(index);
    const crv::gui::Style scaled(float(crv::guiScaleFactor(index)));
    crv::gui::style = scaled;
    crv::gui::style.load();
}

// The fake clock.

FakeAnimationClock::FakeAnimationClock()
{
    // The application's time never goes back: the fake one starts 1000 ms
    // after the time so far, and goes on in real time once this is gone.
    const qint64 before = crv::appClock()->elapsedMs();
    // All three are set before start(), so ticks() returns 0 during that call. Only then are the
    // real values put in: with 250 ms elapsed before, ticks() reads 250 + 1000 = 1250 afterwards.
    running_ = false;
    base_ = 0;
    current_ = 0;
    crv::appClock()->start(1000000, 1, &FakeAnimationClock::ticks);
    base_ = quint64(std::max<qint64>(before, 0));
    current_ = 1000;
}

// The application clock goes on calling ticks() after this object is gone, which is why the state
// is static. resumedAt_ is set before running_, so ticks() doesn't measure from a stale moment.
FakeAnimationClock::~FakeAnimationClock()
{
    resumedAt_ = crv::Clock::monotonicTicks();
    running_ = true;
}

// Adds the time before the fake clock, the fake time and, after destruction, the real time since.
// The monotonic difference is divided by 1000000 to get milliseconds: 40 ms after the end, 250 +
// 1000 + 40 gives 1290.
quint64 FakeAnimationClock::ticks()
{
    const quint64 real = running_ ? (crv::Clock::monotonicTicks() - resumedAt_) / 1000000 : 0;
    return base_ + current_ + real;
}

qint64 FakeAnimationClock::now() const
{
    return qint64(current_);
}

// From 1000, advance(25) ticks at 1000, 1010 and 1020, then leaves the time at 1025 with no tick
// there. Steps count from the current time, not from multiples of the tick. A zero or negative
// `ms` gives just the one tick at the current time.
void FakeAnimationClock::advance(qint64 ms)
{
    const qint64 end = now() + std::max<qint64>(ms, 0);
    qint64 at = now();
    crv::AnimationManager::instance()->onTimer();
    while (at + crv::AnimationManager::kTickMs <= end) {
        at += crv::AnimationManager::kTickMs;
        current_ = quint64(at);
        crv::AnimationManager::instance()->onTimer();
    }
    current_ = quint64(end);
}

// The next advance() begins with a tick at the new time, so a running animation jumps there in one
// step.
void FakeAnimationClock::skip(qint64 ms)
{
    current_ += quint64(std::max<qint64>(ms, 0));
}

// Screenshots and pixels.

QString artifactsDir()
{
    QString base = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS");
    if (base.isEmpty())
        base = QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT);
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (program.isEmpty())
        program = QStringLiteral("test");
    const int index = guiScaleIndex();
    // Other scales get their own folder, so their pictures don't overwrite each other: a program
    // tst_label at index 3 gives "tst_label-scale3".
    if (index != crv::GuiScale100)
        program += QStringLiteral("-scale%1").arg(index);
    return QDir(base).filePath(program);
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return QString();
    const QString dir = artifactsDir();
    if (!QDir().mkpath(dir))
        return QString();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path, "PNG"))
        return QString();
    return path;
}

QColor pixelAt(QWidget* widget, const QPoint& point)
{
    if (!widget)
        return QColor();
    const QPixmap grabbed = widget->grab();
    const qreal ratio = grabbed.devicePixelRatio();
    const QImage image = grabbed.toImage();
    // Scales the logical point to the grab's device pixels and cuts fractions: at ratio 1.5, (3,
    // 5) becomes (4, 7).
    const QPoint device(int(point.x() * ratio), int(point.y() * ratio));
    if (!image.rect().contains(device))
        return QColor();
    return image.pixelColor(device);
}

QString crossIconMismatch(const QImage& grab, const QRect& icon, const QColor& surround,
                          const QColor& cross)
{
    const qreal ratio = grab.devicePixelRatio();
    // Rounds to the nearest device pixel, unlike pixelAt(), which cuts: 3 at ratio 1.5 gives 5
    // here and 4 there.
    const auto at = [&](QPoint p) { return grab.pixelColor((QPointF(p) * ratio).toPoint()); };
    // For a 20 x 20 icon at (0, 0), m is 2: the corner samples are (2, 2), (17, 2), (2, 17) and
    // (17, 17), the edge samples (9, 2) and (2, 9), and the centre (9, 9). Below a width of 10, m
    // is 0 and the outer samples lie on the border itself.
    const int m = icon.width() / 10;
    QList<std::pair<QPoint, QColor>> wanted;
    for (const QPoint p :
         {icon.topLeft() + QPoint(m, m), icon.topRight() + QPoint(-m, m),
          icon.bottomLeft() + QPoint(m, -m), icon.bottomRight() + QPoint(-m, -m),
          QPoint(icon.center().x(), icon.top() + m), QPoint(icon.left() + m, icon.center().y())})
        wanted.append({p, surround});
    wanted.append({icon.center(), cross});
    for (const auto& [point, colour] : wanted) {
        if (at(point) != colour)
            return QStringLiteral("%1,%2 is %3, not %4")
                .arg(point.x())
                .arg(point.y())
                .arg(at(point).name(QColor::HexArgb), colour.name(QColor::HexArgb));
    }
    return QString();
}

bool showAndExpose(QWidget* widget)
{
    if (!widget)
        return false;
    widget->show();
    return QTest::qWaitForWindowExposed(widget, 5000);
}

// Delivered directly, so the handlers have run when this returns and the event can live on the
// stack. The widget must not be null.
void sendEnter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Set-up of every interface test program.

GuiTestSetup::GuiTestSetup()
{
    initStyle();
    registeredFacade = &facade_;
    crv::UiFacade::registerImplementation(&facade_);
}

// Unregisters before facade_, a member, is destroyed, so neither pointer outlives it. In the main
// macros this object is declared after the application and before the test, so the test goes first
// and the application still exists when the animation manager is deleted.
GuiTestSetup::~GuiTestSetup()
{
    crv::UiFacade::registerImplementation(nullptr);
    registeredFacade = nullptr;
    crv::AnimationManager::deleteInstance();
}

// JPEG is lossy, so decoded pixels may be slightly off `colour`. A side of 0 gives a null image,
// the save fails and the bytes come back empty.
QByteArray jpegSquare(const QColor& colour, int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

}  // namespace guitest
