/*
 * Builds one cell of the call bar around an icon button and keeps its wording in step with the
 * checked state, and paints the pulsing mark of the record cell. The constructor settles where the
 * text goes: into a caption when the flags hold TextBelow, otherwise into a tooltip. Later changes
 * to the texts or the state pass through refreshText(), which updates whichever of the two exists.
 * The record cell adds an animation whose steps repaint a pixmap and hand it to the icon button.
 */
#include "gui/callscreens/callpanelbutton.h"

#include "gui/callscreens/callcontrolpanel.h"
#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"
#include "gui/widgets/iconbutton.h"

#include <QPainter>
#include <QtMath>

#include <cmath>

namespace crv::gui {

// The flags go to the icon button unchanged and also choose between caption and tooltip here. With
// an empty text the cell gets neither, so tooltip_ stays null and its users test for that.
CallPanelButton::CallPanelButton(CallControlPanel* panel, int width, const QString& text,
                                 const RVPixmap& icon, int iconSize, const Color& background,
                                 int flags, const Color& checkedBackground)
    : RVWidget(panel),
      panel_(panel),
      width_(width),
      text_(text),
      iconButton_(new IconButton(this, icon, iconSize, background, flags, checkedBackground))
{
    if (!text_.isEmpty()) {
        if (flags & IconButton::TextBelow) {
            updateLabel(text_);
            iconButton_->setCheckedTextColor(Color(Qt::white));
        } else {
            // A child widget is clipped to its parent, and the tooltip stands above the cell, so
            // it is hosted by the bar's parent when there is one.
            QWidget* host = panel->parentWidget() ? panel->parentWidget() : panel;
            tooltip_ = new ButtonTooltip(host, text_, gui::style.fontSemibold13, Color(Qt::white),
                                         Color(41, 41, 41, 255));
            tooltip_->setArrowSide(3);
            tooltip_->adjustSize();
            tooltip_->hide();
        }
    }
    // Comes last because sizeHint() reads the icon button's height, after the caption has been
    // set.
    resize(sizeHint());
}

CallPanelButton::~CallPanelButton() = default;

void CallPanelButton::updateLabel(const QString& text)
{
    iconButton_->setText(text, Color(Qt::white).darker(105), gui::style.fontRegular11, 20);
}

QString CallPanelButton::shownText() const
{
    return iconButton_->isChecked() && !checkedText_.isEmpty() ? checkedText_ : text_;
}

void CallPanelButton::refreshText()
{
    // Unlike shownText(), this does not fall back to text_. A checked button without a checked
    // text gives an empty string here and returns, which leaves the normal wording in place.
    const QString t = iconButton_->isChecked() ? checkedText_ : text_;
    if (t.isEmpty())
        return;
    if (iconButton_->flags() & IconButton::TextBelow) {
        updateLabel(t);
    } else if (tooltip_) {
        tooltip_->setText(t);
        tooltip_->adjustSize();
    }
}

void CallPanelButton::setChecked(bool checked)
{
    // The earlier blocking state is kept and put back, so a caller that had already blocked the
    // signals still has them blocked afterwards.
    const bool blocked = iconButton_->blockSignals(true);
    iconButton_->setChecked(checked);
    iconButton_->blockSignals(blocked);
    refreshText();
    iconButton_->move((width_ - iconButton_->width()) / 2, 0);
    updateTooltipPosition();
}

void CallPanelButton::setText(const QString& text)
{
    text_ = text;
    refreshText();
}

void CallPanelButton::setCheckedText(const QString& text)
{
    checkedText_ = text;
    refreshText();
}

void CallPanelButton::updateTooltipPosition()
{
    if (!tooltip_ || !panel_)
        return;
    // Centres the tooltip on the cell but keeps its right edge inside the bar. With a cell at x
    // 300, 80 wide, a tooltip 120 wide and a bar 390 wide, centring gives 280, the limit is 270,
    // and 270 is used.
    const int x = std::min(this->x() + (width() - tooltip_->width()) / 2,
                           panel_->width() - tooltip_->width());
    // Bar coordinates: for a cell at the bar's top this is normally negative, that is, above the
    // bar. The px6 lets the tooltip reach slightly into the cell.
    const int y = this->y() - tooltip_->height() + gui::style.px6;
    QPoint point(x, y);
    // The point is converted only when the tooltip's parent is not the bar itself; mapTo() needs
    // that parent to be an ancestor of the bar.
    if (QWidget* host = tooltip_->parentWidget(); host && host != panel_)
        point = panel_->mapTo(host, point);
    tooltip_->move(point);
}

QSize CallPanelButton::sizeHint() const
{
    return QSize(width_, iconButton_->height());
}

void CallPanelButton::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    iconButton_->move((width() - iconButton_->width()) / 2, 0);
    updateTooltipPosition();
}

void CallPanelButton::enterEvent(QEnterEvent* event)
{
    RVWidget::enterEvent(event);
    if (tooltip_) {
        // Placed again on each entry, because a cell that was moved without being resized has not
        // passed through resizeEvent().
        updateTooltipPosition();
        tooltip_->show();
        tooltip_->raise();
    }
}

void CallPanelButton::leaveEvent(QEvent* event)
{
    RVWidget::leaveEvent(event);
    if (tooltip_)
        tooltip_->hide();
}

// A button hidden under the mouse (the accepted call's Accept) gets no leave
// event, and its tooltip stands on the bar's parent: it goes with the button.
void CallPanelButton::hideEvent(QHideEvent* event)
{
    RVWidget::hideEvent(event);
    if (tooltip_)
        tooltip_->hide();
}

// The record button.

namespace {

constexpr int kRecordFlags = IconButton::CheckedHover | IconButton::CompactText |
                             IconButton::TextBelow | IconButton::FillRect;
constexpr int kPulseMs = 500;

}  // namespace

// The mark's pixmap must hold the ring at its largest scale, 1.1, plus px5 for the pen and a
// margin. With px10 as 10 and px5 as 5 that is 5 + 10 * 1.1 * 2 = 27.
CallPanelRecordButton::CallPanelRecordButton(CallControlPanel* panel, int width, int iconSize,
                                             const Color& checkedBackground)
    : CallPanelButton(panel, width, QWidget::tr("Start record"), RVPixmap(), iconSize,
                      Color(Qt::transparent), kRecordFlags, checkedBackground),
      markRadius_(gui::style.px10),
      markPixmapSize_(int(std::lround(gui::style.px5 + markRadius_ * 1.1 * 2))),
      pulse_(
          easeOutCubicRoot, [this] { onPulseStep(); }, 1.0f)
{
    pulse_.setValue(1.0f);
    setCheckedText(QWidget::tr("Stop record"));
    iconButton()->setCheckable(true);
    QPixmap mark(markPixmapSize_, markPixmapSize_);
    mark.fill(Qt::transparent);
    iconButton()->setPixmaps(RVPixmap(mark, false, 1.0f), RVPixmap());
    drawMark();
    QObject::connect(iconButton(), &IconButton::toggled, iconButton(), [this](bool checked) {
        if (checked)
            pulse_.start(pulse_.value(), 1.1f, kPulseMs);
    });
}

CallPanelRecordButton::~CallPanelRecordButton() = default;

void CallPanelRecordButton::onPulseStep()
{
    if (pulse_.isFinished()) {
        // Each finished leg starts the next: from 0.9 up to 1.1 while checked, otherwise to 0.9.
        // Unchecking during a rise therefore lets it reach 1.1 and then brings the mark back to
        // 0.9. The exact comparison relies on a finished leg holding its target value.
        const float target = pulse_.value() == 0.9f && iconButton()->isChecked() ? 1.1f : 0.9f;
        pulse_.start(pulse_.value(), target, kPulseMs);
    }
    drawMark();
    iconButton()->update();
}

void CallPanelRecordButton::drawMark()
{
    QPixmap mark(markPixmapSize_, markPixmapSize_);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    const float s = pulse_.value();
    const QRect r = mark.rect();
    const QPointF centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const qreal d1 = 2.0 * markRadius_ * s;
    QPen ring(Qt::white);
    ring.setWidthF(gui::style.px1 * 1.5);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(centre.x() - d1 / 2, centre.y() - d1 / 2, d1, d1));
    // The disc's radius is the ring's less px3, so the gap stays the same while both scale. With
    // px10 as 10 and px3 as 3, the radii are 9 and 6 at scale 0.9, and 11 and 8 at 1.1.
    const qreal d2 = 2.0 * (markRadius_ * s - gui::style.px3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(252, 36, 71));
    painter.drawEllipse(QRectF(centre.x() - d2 / 2, centre.y() - d2 / 2, d2, d2));
    // Painting must end before the pixmap is passed on, since a pixmap should not be copied while
    // a painter is active on it.
    painter.end();
    iconButton()->setPixmaps(RVPixmap(mark, false, 1.0f), RVPixmap());
}

}  // namespace crv::gui
