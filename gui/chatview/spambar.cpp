#include "gui/chatview/spambar.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {
namespace {

constexpr float kTintThreshold = 0.85f;

}  // namespace

ReportSpamBar::ReportSpamBar(QWidget* parent)
    : RVAnimatedWidget(parent),
      closeButton_(new IconButton(this, gui::style.pixmapCopy(icons::kSearchClear),
                                  gui::style.px24 + gui::style.px12, gui::style.controlIcon, 0,
                                  gui::style.accent))
{
    closeButton_->setHighlight(true, gui::style.white, kTintThreshold);
    connect(closeButton_, &AbstractButton::clicked, this, &ReportSpamBar::closed);
    setCursor(Qt::PointingHandCursor);
}

ReportSpamBar::~ReportSpamBar() = default;

void ReportSpamBar::mousePressEvent(QMouseEvent*)
{
    pressed_ = true;
}

void ReportSpamBar::mouseReleaseEvent(QMouseEvent* event)
{
    // While the button is held the bar keeps the mouse, and its leave
    // arrives only after the release: a release outside counts as leaving.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

void ReportSpamBar::enterEvent(QEnterEvent*)
{
    closeButton_->setHighlight(true, gui::style.listHighlight, kTintThreshold);
    update();
}

void ReportSpamBar::leaveEvent(QEvent*)
{
    pressed_ = false;
    closeButton_->setHighlight(true, gui::style.white, kTintThreshold);
    update();
}

void ReportSpamBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (paintAnimation(p))
        return;
    const QColor fill =
        testAttribute(Qt::WA_UnderMouse) ? gui::style.listHighlight->color : QColor(Qt::white);
    p.fillRect(rect(), fill);
    p.setPen(gui::style.separator->color);
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.setFont(gui::style.fontSemibold13->font);
    p.setPen(gui::style.link->color);
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, tr("Report Spam"));
}

void ReportSpamBar::resizeEvent(QResizeEvent*)
{
    closeButton_->move(width() - closeButton_->width(), (height() - closeButton_->height()) / 2);
}

}  // namespace crv::gui
