#include "gui/chatview/screenshottimerpopup.h"

#include "app/core/appservices.h"
#include "filetasks/screenshothelper.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "gui/windows/uifacadeimpl.h"

#include <QHideEvent>
#include <QShowEvent>

namespace crv::gui {

namespace {

constexpr int kStartSeconds = 10;
constexpr int kAddedSeconds = 5;
constexpr int kWindowFlags = RVFloatingWindow::NoMinMaxButtons;
const char kKeeperName[] = "screenshotTimerPopupKeeper";

// Deletes the popup with its owner.
class PopupKeeper : public QObject {
public:
    explicit PopupKeeper(QObject* owner) : QObject(owner)
    {
        setObjectName(QString::fromLatin1(kKeeperName));
    }
    ~PopupKeeper() override { delete popup; }

    ScreenshotTimerPopup* popup = nullptr;
};

FlatButton* makeButton(QWidget* parent, const QString& text)
{
    return new FlatButton(parent, text, gui::style.accent, gui::style.common.buttonPaddingX,
                          gui::style.common.buttonPaddingY, gui::style.fontSemibold13);
}

}  // namespace

ScreenshotTimerPopup::Timing& ScreenshotTimerPopup::timing()
{
    static Timing values;
    return values;
}

ScreenshotTimerPopup::ScreenshotTimerPopup()
    : RVFloatingWindow(kWindowFlags, Qt::Tool | Qt::WindowStaysOnTopHint, nullptr),
      pattern_(tr("Screenshot capture after <b>%1</b> sec...")),
      label_(
          new Label(this, QString(), gui::style.fontRegular12, Qt::AlignLeft | Qt::AlignVCenter)),
      addTime_(makeButton(this, QStringLiteral("+"))),
      captureNow_(makeButton(this, tr("Capture now"))),
      cancel_(makeButton(this, tr("Cancel")))
{
    const int small = scaled(32, gui::style.scale);
    addTime_->resizeAtLeast(small, small);
    addTime_->resize(small, small);
    timer_.setInterval(timing().tickMs);
    connect(&timer_, &QTimer::timeout, this, &ScreenshotTimerPopup::onTimerTick);
    connect(addTime_, &AbstractButton::clicked, this, &ScreenshotTimerPopup::onAddTimeClicked);
    connect(captureNow_, &AbstractButton::clicked, this,
            &ScreenshotTimerPopup::onCaptureNowClicked);
    connect(cancel_, &AbstractButton::clicked, this, &QWidget::hide);
    adjustSize();
}

ScreenshotTimerPopup::~ScreenshotTimerPopup() = default;

ScreenshotTimerPopup* ScreenshotTimerPopup::open(QObject* owner)
{
    auto* keeper = dynamic_cast<PopupKeeper*>(
        owner->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new PopupKeeper(owner);
    if (!keeper->popup)
        keeper->popup = new ScreenshotTimerPopup();
    ScreenshotTimerPopup* popup = keeper->popup;
    popup->show();
    popup->raise();
    popup->activateWindow();
    return popup;
}

void ScreenshotTimerPopup::adjustSize()
{
    setFixedSize(scaled(360, gui::style.scale), scaled(200, gui::style.scale));
}

void ScreenshotTimerPopup::updateLabel()
{
    label_->setText(pattern_.arg(secondsLeft_));
    label_->resize(label_->sizeHint());
    layoutContent(rect());
}

void ScreenshotTimerPopup::showEvent(QShowEvent* event)
{
    RVFloatingWindow::showEvent(event);
    if (UiFacadeImpl::exists())
        UiFacadeImpl::instance()->hideMainWindow();
    secondsLeft_ = kStartSeconds;
    updateLabel();
    timer_.setInterval(timing().tickMs);
    timer_.start();
}

void ScreenshotTimerPopup::hideEvent(QHideEvent* event)
{
    RVFloatingWindow::hideEvent(event);
    timer_.stop();
}

void ScreenshotTimerPopup::onTimerTick()
{
    // Locked meanwhile: the countdown ends without a capture.
    if (AppServices::instance()->isLocked()) {
        hide();
        return;
    }
    --secondsLeft_;
    updateLabel();
    if (secondsLeft_ <= 0)
        hideAndCapture();
}

void ScreenshotTimerPopup::onAddTimeClicked()
{
    secondsLeft_ += kAddedSeconds;
    updateLabel();
}

void ScreenshotTimerPopup::onCaptureNowClicked()
{
    hideAndCapture();
}

void ScreenshotTimerPopup::hideAndCapture()
{
    timer_.stop();
    hide();
    // The popup is off the screens by the time they are grabbed.
    QTimer::singleShot(timing().captureDelayMs, this, &ScreenshotTimerPopup::capture);
}

void ScreenshotTimerPopup::capture()
{
    auto* helper = new ScreenshotHelper(nullptr);
    helper->start(-1);
}

bool ScreenshotTimerPopup::isDragArea(const QPoint& point)
{
    for (const QWidget* button :
         {static_cast<QWidget*>(addTime_), static_cast<QWidget*>(captureNow_),
          static_cast<QWidget*>(cancel_)})
        if (button->geometry().contains(point))
            return false;
    return true;
}

void ScreenshotTimerPopup::layoutContent(const QRect& rect)
{
    const int m = gui::style.px4;
    const int v = gui::style.px12;
    const int w = rect.width();
    const int h = rect.height();
    const int y0 = (h - addTime_->height() - captureNow_->height() - v) / 2;
    const int x0 = (w - m - label_->width() - addTime_->width()) / 2;
    label_->move(x0, y0 + (addTime_->height() - label_->height()) / 2);
    addTime_->move(x0 + label_->width() + m, y0);
    captureNow_->move(x0, addTime_->geometry().bottom() + v);
    cancel_->move(addTime_->geometry().right() - cancel_->width() + 1, captureNow_->y());
}

void ScreenshotTimerPopup::paintContent(QPainter&, const QRect&) {}

}  // namespace crv::gui
