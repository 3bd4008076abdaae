/*
 * Draws a rating as one coloured bar seen through star-shaped holes. The constructor cuts the hole
 * into a stencil of the background colour; paintEvent lays the bar down to filledRight, puts a
 * stencil over it for each star and covers the gaps between them. updateSize and starArea share
 * one layout sum, so a change to one must be made in the other. In interactive mode the hover
 * value replaces the real one on screen until a release stores it or the pointer leaves.
 */
#include "gui/widgets/rating.h"

#include "gui/theme/style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

Rating::Rating(QWidget* parent, int starCount, const RVPixmap& star, const Color& fill,
               const Color& background, const Font& font, int spacing, int margin, int flags)
    : RVWidget(parent),
      starCount_(starCount),
      fillColor_(fill),
      backgroundColor_(background),
      font_(font),
      spacing_(spacing),
      margin_(margin),
      flags_(flags)
{
    starStencil_ = QImage(qMax(0, star.width()), qMax(0, star.height()), QImage::Format_ARGB32);
    starStencil_.fill(backgroundColor_.isNull() ? QColor(Qt::transparent)
                                                : backgroundColor_->color);
    if (!star.isNull() && !starStencil_.isNull()) {
        QPainter painter(&starStencil_);
        // Xor with an opaque background erases it wherever the star is opaque. That leaves a
        // star-shaped hole, with soft edges where the star is partly transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Xor);
        painter.drawPixmap(star.rect(), star.pixmap());
    }
    if (flags_ & Interactive)
        setMouseTracking(true);
    updateSize();
}

Rating::~Rating() = default;

void Rating::setValue(float value)
{
    if (value == value_ && !std::isnan(value))
        return;
    value_ = value;
    update();
}

void Rating::setVotes(int votes)
{
    if (votes == votes_)
        return;
    votes_ = votes;
    updateSize();
}

void Rating::setStarCount(int count)
{
    if (count == starCount_)
        return;
    starCount_ = count;
    updateSize();
}

void Rating::setSpacing(int spacing)
{
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    updateSize();
}

void Rating::setMargin(int margin)
{
    if (margin == margin_)
        return;
    margin_ = margin;
    updateSize();
}

QString Rating::valueText() const
{
    if (!(flags_ & ShowValue))
        return QString();
    // A decimal is shown only when the fraction is above about 0.05: 4.03 reads "4", 4.5 reads
    // "4.5".
    const int decimals = int(1000 * value_) % 1000 > 50 ? 1 : 0;
    return QString::number(double(value_), 'f', decimals);
}

QString Rating::votesText() const
{
    if (!(flags_ & ShowVotes))
        return QString();
    if (votes_ >= 1000000) {
        const int decimals = votes_ % 1000000 > 50000 ? 1 : 0;
        return QStringLiteral("(%1M)").arg(QString::number(votes_ / 1000000.0, 'f', decimals));
    }
    // The decimal follows the same idea as in valueText: 1234 votes read "(1.2K)", 2040 read
    // "(2K)".
    if (votes_ >= 1000) {
        const int decimals = votes_ % 1000 > 50 ? 1 : 0;
        return QStringLiteral("(%1K)").arg(QString::number(votes_ / 1000.0, 'f', decimals));
    }
    return QStringLiteral("(%1)").arg(votes_);
}

int Rating::advance(const QString& text) const
{
    if (text.isEmpty() || font_.isNull())
        return 0;
    return font_->metrics.horizontalAdvance(text);
}

void Rating::updateSize()
{
    // Each star brings one full spacing, and half a spacing stands on either side of the band.
    // With 5 stars of 16, spacing 4, margin 2 and no texts this is 2 + 2 + 100 + 4 = 108; starArea
    // then takes the margins and halves off again and gets a band of 100 from x 4.
    const int width = spacing_ / 2 + advance(valueText()) + spacing_ / 2 +
                      (starStencil_.width() + spacing_) * starCount_ + advance(votesText()) +
                      2 * margin_;
    resize(width, starStencil_.height() + 2 * margin_);
}

QRect Rating::starArea() const
{
    return QRect(QPoint(margin_ + advance(valueText()) + spacing_ / 2, margin_),
                 QPoint(width() - 1 - margin_ - advance(votesText()) - spacing_ / 2,
                        height() - 1 - margin_));
}

int Rating::filledRight() const
{
    const QRect r = starArea();
    const float v = hovering_ ? hoverValue_ : value_;
    if (starCount_ <= 0)
        return r.left();
    // The unfilled part is measured from the right end. For 3.5 of 5 stars on a band of 100 from x
    // 4, 30 stay unfilled and the fill ends at 74, the middle of the fourth star.
    return r.left() + r.width() -
           int(std::lround((float(starCount_) - v) * float(r.width()) / float(starCount_)));
}

void Rating::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int m = margin_;
    painter.fillRect(rect(), backgroundColor_->color);

    painter.setPen(gui::style.mediaInfoText->color);
    if (!font_.isNull()) {
        painter.setFont(font_->font);
        const int baseline = m + (h - 2 * m + font_->ascent) / 2;
        const QString value = valueText();
        if (!value.isEmpty())
            painter.drawText(m, baseline, value);
        const QString votes = votesText();
        if (!votes.isEmpty())
            painter.drawText(w - m - advance(votes), baseline, votes);
    }

    const QRect r = starArea();
    painter.setPen(Qt::NoPen);
    painter.fillRect(r, gui::style.panelBackground->color);
    const Color fill = hovering_ ? fillColor_.lighter(120) : fillColor_;
    const int right = filledRight();
    if (right > r.left() && !fill.isNull())
        painter.fillRect(QRect(r.left(), r.top(), right - r.left(), r.height()), fill->color);

    // The stencils must come after the fill, which then shows only through their holes.
    const int stencilWidth = starStencil_.width();
    for (int i = 0; i < starCount_; ++i)
        painter.drawImage(QPoint(r.left() + spacing_ / 2 + i * (stencilWidth + spacing_), r.top()),
                          starStencil_);

    // The stencils cover just the star widths, so the fill would still show as stripes in the
    // gaps; these are painted over one by one.
    if (spacing_ > 0 && !backgroundColor_.isNull()) {
        const QColor gap = backgroundColor_->color;
        painter.fillRect(
            QRect(QPoint(r.left(), r.top()), QPoint(r.left() + spacing_ / 2 - 1, r.bottom())), gap);
        for (int i = 1; i < starCount_; ++i) {
            const int x = r.left() + spacing_ / 2 + i * (stencilWidth + spacing_);
            painter.fillRect(QRect(x - spacing_, r.top(), spacing_, r.height()), gap);
        }
        // An odd spacing loses a pixel when halved: with spacing 5 the left gap is 2 wide but 3
        // pixels remain after the last star, and px1 covers the third when it is 1.
        painter.fillRect(QRect(QPoint(r.right() - spacing_ / 2 - gui::style.px1 + 1, r.top()),
                               QPoint(r.right(), r.bottom())),
                         gap);
    }
}

void Rating::mouseMoveEvent(QMouseEvent* event)
{
    if (!(flags_ & Interactive) || !hovering_ || width() <= 0)
        return;
    // A drag keeps reporting past the widget's ends: the pick stays on the stars.
    const int x = std::clamp(event->position().toPoint().x(), 0, width() - 1);
    // With a step the pick goes up to the end of the step under the pointer: at x 46 of 100 with 5
    // stars and step 0.5, 2.3 becomes 2.5. The far left thus gives one step, not 0, and the clamp
    // above keeps the far right from going a step past the last star.
    const float r = float(x * starCount_) / float(width());
    hoverValue_ = step_ > 0.0f ? float(int(r / step_) + 1) * step_ : r;
    update();
}

void Rating::mouseReleaseEvent(QMouseEvent*)
{
    if ((flags_ & Interactive) && hovering_) {
        value_ = hoverValue_;
        // Ending the hover here makes later moves do nothing until the pointer enters again, so
        // the stored value stays in view.
        hovering_ = false;
    }
    update();
}

void Rating::enterEvent(QEnterEvent*)
{
    if (flags_ & Interactive)
        hovering_ = true;
}

void Rating::leaveEvent(QEvent*)
{
    if (!(flags_ & Interactive))
        return;
    hovering_ = false;
    update();
}

}  // namespace crv::gui
