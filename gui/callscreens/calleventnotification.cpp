/*
 * Runs one notice from fade-in to fade-out and paints it. showNotification() stores the content
 * and starts both the animation and a single-shot timer. The timeout starts the hiding animation,
 * whose end reaches animationFinished() and is passed on as fadedOut().
 */
#include "gui/callscreens/calleventnotification.h"

#include "base/model/conferencecall.h"
#include "gui/painting/painting.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/toolbox.h"

#include <QPainter>
#include <QTimer>

namespace crv::gui {
namespace {

constexpr int kShowMs = 250;
constexpr int kStayMs = 2500;
constexpr int kHideMs = 200;

}  // namespace

CallEventNotification::CallEventNotification(QWidget* parent)
    : RVAnimatedWidget(parent), hideTimer_(new QTimer(this))
{
    hideTimer_->setSingleShot(true);
    hideTimer_->setTimerType(Qt::PreciseTimer);
    hideTimer_->setInterval(kStayMs);
    connect(hideTimer_, &QTimer::timeout, this, [this] { hideAnimated(kHideMs); });
    resize(scaled(300, gui::style.scale), scaled(70, gui::style.scale));
    // Hidden explicitly, so that showing the parent does not reveal a notice without content.
    hide();
}

CallEventNotification::~CallEventNotification() = default;

void CallEventNotification::showNotification(
    QSharedPointer<base::ConferenceCallParticipant> participant, const QString& text,
    RVPixmap* icon)
{
    participant_ = std::move(participant);
    text_ = text;
    icon_ = icon;
    showAnimated(QPixmap(), kShowMs);
    raise();
    // A menu the user opened over the call stays above the passing notice.
    if (QWidget* parent = parentWidget()) {
        for (ToolBox* box : parent->findChildren<ToolBox*>(Qt::FindDirectChildrenOnly)) {
            if (box->isVisible())
                box->raise();
        }
    }
    // start() on a running timer begins the interval anew. It is set off together with the
    // fade-in, whose 250 ms are therefore part of the 2500.
    hideTimer_->start();
    update();
}

void CallEventNotification::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void CallEventNotification::paintEvent(QPaintEvent*)
{
    if (!participant_)
        return;
    QPainter p(this);
    if (paintAnimation(p))
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // QPainter's opacity replaces the former value instead of multiplying it: with opacity_ at 0.8
    // the background is drawn at 0.4 and the content at 0.8.
    p.setOpacity(opacity_ * 0.5);
    p.setBrush(QColor(52, 52, 52));
    p.drawRoundedRect(rect(), gui::style.px5, gui::style.px5);
    p.setOpacity(opacity_);
    const QRect content =
        rect().adjusted(gui::style.px8, gui::style.px8, -gui::style.px8, -gui::style.px8);
    TitleSubtext second{text_, gui::style.fontSemibold13, Color(Qt::white), icon_};
    paintCallerTitle(p, participant_->callerUser(), content, gui::style.fontSemibold14,
                     Color(Qt::white), second, TitleAvatar | TitleTwoLines);
}

// The empty body keeps the base class's handler from running on a resize.
void CallEventNotification::resizeEvent(QResizeEvent*) {}

void CallEventNotification::animationFinished(int state)
{
    if (state == Hiding)
        emit fadedOut();
}

}  // namespace crv::gui
