/*
 * Draws buttons made of an icon, a text and a coloured background, and a variant that adds a
 * counter badge. Setting a text also resizes the button and rebuilds its mask. stateChanged()
 * picks a target background and hands it to an animation, whose current colour is what
 * paintIconButton() reads. The icon's place follows the text and icon shown now, while the size
 * hint ignores the checked state. The variant paints the base button first and then places its
 * badge from iconRect().
 */
#include "gui/widgets/iconbutton.h"

#include "app/core/textutils.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace crv::gui {

// The mask is cut from the current rectangle, so adjustSize() has to run before updateMask(). The
// animated colour is set directly, so the first paint shows the background without a fade.
IconButton::IconButton(QWidget* parent, const RVPixmap& icon, int iconSize, const Color& background,
                       int flags, const Color& hoverBackground)
    : AbstractButton(parent),
      padding_(gui::style.px1),
      iconSize_(iconSize),
      flags_(flags),
      icon_(icon),
      background_(background),
      hoverBackground_(hoverBackground),
      animation_([this] { update(); }),
      hoverOffset_(easeLinear, [this] { update(); })
{
    Q_ASSERT(!background.isNull());
    animation_.setColor(background_);
    connect(this, &AbstractButton::toggled, this, &IconButton::onToggled);
    adjustSize();
    updateMask();
}

IconButton::~IconButton() = default;

int IconButton::iconSize() const
{
    if (iconSize_ >= 1 && iconSize_ <= 1000)
        return iconSize_;
    return icon_.height();
}

int IconButton::textAdvance(const QString& text) const
{
    if (text.isEmpty() || font_.isNull())
        return 0;
    return font_->metrics.horizontalAdvance(text);
}

int IconButton::fontHeight() const
{
    return font_.isNull() ? 0 : font_->height;
}

QString IconButton::shownText() const
{
    if (isChecked() && !checkedText_.isEmpty())
        return checkedText_;
    return text_;
}

const RVPixmap& IconButton::currentPixmap() const
{
    if (isChecked() && !checkedIcon_.isNull())
        return checkedIcon_;
    return icon_;
}

void IconButton::setFlags(int flags)
{
    flags_ = flags;
    updateMask();
    update();
}

// The fields are stored before adjustSize(), because sizeHint() measures the text with font_ and
// textSpacing_. With a null font the text counts as zero wide and is not painted.
void IconButton::setText(const QString& text, const Color& color, const Font& font, int spacing)
{
    text_ = text;
    textColor_ = color;
    font_ = font;
    textSpacing_ = spacing;
    adjustSize();
    updateMask();
}

void IconButton::setCheckedText(const QString& text)
{
    checkedText_ = text;
    adjustSize();
    updateMask();
}

void IconButton::setCheckedTextColor(const Color& color)
{
    checkedTextColor_ = color;
    update();
}

void IconButton::setBorderColor(const Color& color)
{
    borderColor_ = color;
    update();
}

void IconButton::setPixmaps(const RVPixmap& icon, const RVPixmap& checkedIcon)
{
    icon_ = icon;
    checkedIcon_ = checkedIcon;
    if (highlight_ && !highlightColor_.isNull())
        setHighlight(highlight_, highlightColor_, highlightThreshold_);
    update();
}

void IconButton::setBackgroundColor(const Color& color)
{
    background_ = color;
    // Starts from the colour on screen, not from the old background, so a change during a running
    // fade goes on without a jump.
    animation_.start(Color(animation_.color()), color, 150);
    update();
}

void IconButton::setHoverOffsetAnimation(int from, int to, int duration)
{
    offsetFrom_ = from;
    offsetTo_ = to;
    offsetDuration_ = duration;
}

// Checking can swap the shown icon, and the highlight is a recoloured copy of that icon, so it has
// to be made again.
void IconButton::onToggled(bool)
{
    if (highlight_ && !highlightColor_.isNull())
        setHighlight(highlight_, highlightColor_, highlightThreshold_);
}

// Builds a tinted copy of the shown icon in one of two ways. An opaque colour recolours the whole
// shape and keeps its alpha. A translucent one tints just the partly transparent pixels and
// prepares a mask, with which paintIconButton() fills the area around the shape and leaves the
// solid part open. With a null colour there is no copy and the plain icon is painted.
void IconButton::setHighlight(bool on, const Color& color, float threshold)
{
    highlight_ = on;
    highlightColor_ = color;
    highlightThreshold_ = threshold;
    if (!on || color.isNull()) {
        highlightPixmap_ = QPixmap();
        return;
    }
    const QPixmap& shown = currentPixmap().pixmap();
    QImage source = shown.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage mask(source.size(), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    const QColor c = color->color;
    if (c.alpha() == 255) {
        for (int x = 0; x < source.width(); ++x) {
            for (int y = 0; y < source.height(); ++y) {
                const int a = qAlpha(source.pixel(x, y));
                if (a > 0)
                    source.setPixel(x, y, qRgba(c.red(), c.green(), c.blue(), a));
            }
        }
        highlightMask_ = QBitmap();
        highlightFill_ = QPixmap();
    } else {
        // The threshold is a share of full alpha: 0.85 gives 216.75, so a pixel of alpha 217 is
        // cut out of the fill and one of 216 keeps it.
        const float limit = threshold * 255.0f;
        for (int x = 0; x < source.width(); ++x) {
            for (int y = 0; y < source.height(); ++y) {
                const int a = qAlpha(source.pixel(x, y));
                // Solid and empty pixels are cleared. An edge pixel gets the colour's alpha scaled
                // by its own, for instance 128 * 100 / 255 = 50.
                if (a == 255 || a <= 0)
                    source.setPixel(x, y, qRgba(0, 0, 0, 0));
                else
                    source.setPixel(x, y,
                                    qRgba(c.red(), c.green(), c.blue(), int(c.alpha() * a / 255)));
                mask.setPixel(x, y,
                              float(a) >= limit ? qRgba(0, 0, 0, 0) : qRgba(255, 255, 255, 255));
            }
        }
        // mask() is taken from the alpha channel: the opaque white pixels become the set bits, and
        // those are where the fill will show.
        highlightMask_ = QPixmap::fromImage(mask).mask();
        highlightFill_ = QPixmap(source.size());
    }
    highlightPixmap_ = QPixmap::fromImage(source);
    highlightPixmap_.setDevicePixelRatio(shown.devicePixelRatio());
}

QRect IconButton::contentRect() const
{
    return rect().marginsRemoved(contentsMargins());
}

int IconButton::contentWidth() const
{
    const QString t = shownText();
    if (t.isEmpty())
        return iconSize();
    if (flags_ & TextBelow)
        return qMax(iconSize(), textAdvance(t));
    return iconSize() + textSpacing_ + textAdvance(t);
}

int IconButton::contentHeight() const
{
    if (shownText().isEmpty())
        return iconSize();
    if (flags_ & TextBelow)
        return iconSize() + fontHeight() + ((flags_ & CompactText) ? 0 : textSpacing_);
    return qMax(iconSize(), fontHeight());
}

// Sized for the text with more characters, whichever is shown now, so checking the button needs no
// new size; on a tie the normal text is taken. With an icon size of 20 and a padding of 1, a
// button without text is 22 by 22 plus the contents margins.
QSize IconButton::sizeHint() const
{
    const int side = iconSize() + 2 * padding_;
    const QString u = checkedText_.size() > text_.size() ? checkedText_ : text_;
    QSize s;
    if (u.isEmpty()) {
        s = QSize(side, side);
    } else if (!(flags_ & TextBelow)) {
        s = QSize(textAdvance(u) + side + gui::style.px4 + textSpacing_, qMax(side, fontHeight()));
    } else {
        s = QSize(qMax(side, textAdvance(u) + gui::style.px4),
                  side + fontHeight() + ((flags_ & CompactText) ? 0 : textSpacing_));
    }
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The pixmap keeps its own size, which may differ from iconSize(). With a text it is centred in a
// slot of iconSize(), and the two together are centred in the button, or start at 0 if they do not
// fit. While pressed, the icon moves down by the padding.
QRect IconButton::iconRect() const
{
    const RVPixmap& shown = currentPixmap();
    const int pw = shown.width();
    const int ph = shown.height();
    const int shift = isPressed() ? padding_ : 0;
    int x = 0;
    int y = 0;
    if (shownText().isEmpty()) {
        const QRect r = contentRect();
        // QRect::right() is the last column inside, hence the - 1: columns 0..39 and an icon 20
        // wide give 19 - 9 = 10, which leaves 10 columns on either side.
        x = (r.left() + r.right()) / 2 - (pw - 1) / 2;
        y = (r.top() + r.bottom()) / 2 - (ph - 1) / 2 + shift;
    } else if (!(flags_ & TextBelow)) {
        const int cw = contentWidth();
        const int h = cw < width() ? (width() - cw) / 2 : 0;
        x = h + iconSize() / 2 - pw / 2;
        y = height() / 2 - ph / 2 + shift;
    } else {
        const int ch = contentHeight();
        const int v = ch < height() ? (height() - ch) / 2 : 0;
        x = width() / 2 - pw / 2;
        y = v + iconSize() / 2 - ph / 2 + shift;
    }
    return QRect(x, y, pw, ph);
}

// A widget mask limits painting and mouse input alike, so a round button does not react at its
// corners. A button with a text has no mask, as the region could cut the text. FillRect wins over
// Round, in the same order as in paintIconButton().
void IconButton::updateMask()
{
    if (shownText().isEmpty() && (flags_ & (FillRect | Round))) {
        const bool ellipse = !(flags_ & FillRect) && (flags_ & Round);
        setMask(QRegion(contentRect(), ellipse ? QRegion::Ellipse : QRegion::Rectangle));
    } else {
        clearMask();
    }
}

// Runs the icon's hover movement, then chooses the background to fade to. The first case that
// matches wins: inactive, checked with CheckedHover, hovered, plain. With CheckedHover and
// LightenOnHover a checked button gets lighter(130) under the pointer and lighter(120) otherwise.
void IconButton::stateChanged(int)
{
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);

    if (isActive() && isHovered() && offsetDuration_ != 0) {
        hoverOffset_.start(offsetFrom_, offsetTo_, offsetDuration_);
    } else {
        // A running movement is ended before the value is put to 0, so the icon rests at its
        // normal place whatever offsetTo_ was.
        hoverOffset_.finish();
        hoverOffset_.setValue(0);
        update();
    }

    if (background_.isNull())
        return;
    const bool h = isHovered() && !(flags_ & NoHoverEffect);
    Color target;
    if (!isActive()) {
        target = background_.lighter(120);
    } else if (isChecked() && (flags_ & CheckedHover)) {
        if (flags_ & LightenOnHover)
            target = background_.lighter(h ? 130 : 120);
        else
            target = h ? hoverBackground_.lighter(110) : hoverBackground_;
    } else if (h) {
        target = (flags_ & LightenOnHover) ? background_.lighter(120) : hoverBackground_;
    } else {
        target = background_;
    }
    // hoverBackground_ is null by default; the button then keeps the colour it has.
    if (target.isNull())
        return;
    if (isVisible())
        animation_.start(Color(animation_.color()), target, 150);
    else
        animation_.setColor(target);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIconButton(p);
}

// The painter belongs to the caller, who can go on drawing with it, but the clip, opacity and
// render hints set here stay in force. The background is the first that applies of FillRect,
// Round, highlight and rounded rectangle; a transparent colour skips them all. Text and icon go on
// top.
void IconButton::paintIconButton(QPainter& p)
{
    const QColor bg = animation_.color();
    const bool transparent = bg == QColor(Qt::transparent);
    const QRect content = contentRect();
    const QRect icon = iconRect();
    const int shift = isPressed() ? padding_ : 0;
    p.setRenderHint(QPainter::Antialiasing);

    if (flags_ & (RoundLeft | RoundRight)) {
        const int r = gui::style.px8;
        // A side that is not to be rounded is pushed out by the radius, so that its round corners
        // fall outside the content. With r = 8, RoundLeft alone and columns 0..99, the path spans
        // 0..107.
        const QRect clip =
            content.adjusted((flags_ & RoundLeft) ? 0 : -r, 0, (flags_ & RoundRight) ? 0 : r, 0);
        QPainterPath path;
        path.addRoundedRect(clip, r, r);
        p.setClipPath(path);
    }

    if (!transparent) {
        if (flags_ & FillRect) {
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRect(content);
        } else if (flags_ & Round) {
            if (borderColor_.isNull())
                p.setPen(Qt::NoPen);
            else
                p.setPen(QPen(static_cast<const QBrush&>(borderColor_),
                              double(gui::style.scale * 0.6f), Qt::SolidLine, Qt::SquareCap,
                              Qt::BevelJoin));
            p.setBrush(bg);
            const int px2 = gui::style.px2;
            p.drawEllipse(QRect(QPoint(content.left() + px2, content.top() + px2),
                                QPoint(content.left() + (content.bottom() - content.top()) - px2,
                                       content.bottom() - px2)));
        } else if (highlight_) {
            // Aliased like the icon drawn over it, so that both cover the
            // same device pixels at a fractional ratio.
            p.setRenderHint(QPainter::Antialiasing, false);
            if (!highlightMask_.isNull() && !highlightFill_.isNull()) {
                // The background may be in the middle of a fade, so the fill is renewed at each
                // paint. fill() covers the whole pixmap, which is why the mask must be set again
                // after it.
                highlightFill_.fill(bg);
                highlightFill_.setMask(highlightMask_);
                p.drawPixmap(icon, highlightFill_);
            } else {
                p.fillRect(icon, bg);
            }
            if (!highlightPixmap_.isNull())
                p.drawPixmap(icon, highlightPixmap_);
            p.setRenderHint(QPainter::Antialiasing);
        } else {
            p.setPen(bg);
            p.setBrush(bg);
            p.drawRoundedRect(content, gui::style.px3, gui::style.px3);
        }
    }

    const QString t = shownText();
    if (!t.isEmpty() && !font_.isNull()) {
        p.setFont(font_->font);
        if (highlight_)
            p.setPen(bg);
        else
            p.setPen(static_cast<const QPen&>(isCheckable() && isChecked() ? checkedTextColor_
                                                                           : textColor_));
        if (!(flags_ & TextBelow)) {
            const QRect r(QPoint(icon.right() + textSpacing_, shift),
                          QPoint(width() - 1, height() - 1 + shift));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                       font_->metrics.elidedText(t, Qt::ElideRight, r.width()));
        } else {
            // Compact text starts at the icon size less the spacing: for 24, a font height of 12
            // and a spacing of 4 that is 36 - 12 - 4 = 20.
            const int top = (flags_ & CompactText) ? contentHeight() - fontHeight() - textSpacing_
                                                   : icon.bottom() + textSpacing_;
            const QRect r(QPoint(0, top), QPoint(width() - 1, height() - 1));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop,
                       font_->metrics.elidedText(t, Qt::ElideRight, width()));
        }
    }

    if (highlight_ && !highlightPixmap_.isNull())
        return;
    // With no background to change colour, hovering shows as full opacity against 0.8.
    if (!(flags_ & NoHoverEffect) && transparent)
        p.setOpacity(isHovered() ? 1.0 : 0.8);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPixmap(icon.translated(0, hoverOffset_.value()), currentPixmap().pixmap());
}

// With a counter.

IconButtonWithCounter::IconButtonWithCounter(QWidget* parent, const RVPixmap& icon, int iconSize,
                                             int placement, const Color& background, int flags,
                                             const Color& hoverBackground)
    : IconButton(parent, icon, iconSize, background, flags, hoverBackground),
      placement_(placement),
      counterColor_(gui::style.accent)
{
}

void IconButtonWithCounter::setCounter(int count)
{
    counterText_ = base::counterText(count, 100);
    update();
}

void IconButtonWithCounter::setCounterColor(const Color& color)
{
    counterColor_ = color;
    update();
}

// Built on iconRect(), so the badge moves with the icon when the button is pressed. For an icon on
// columns and rows 10..29, placement 0 gives (29, 19).
QPoint IconButtonWithCounter::badgePoint() const
{
    const QRect r = iconRect();
    switch (placement_) {
        case 0:
            return QPoint(r.right(), (r.top() + r.bottom()) / 2);
        case 1:
            return QPoint(r.right() + gui::style.px2, r.top() + gui::style.px4);
        case 2:
            return QPoint(r.right() + gui::style.px10, r.bottom() + gui::style.px10);
        default:
            return QPoint();
    }
}

void IconButtonWithCounter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIconButton(p);
    if (counterText_.isEmpty())
        return;
    const QPoint point = badgePoint();
    if (point.isNull())
        return;
    // paintIconButton() may leave an opacity of 0.8 and a rounded clip behind, which would fade or
    // cut the badge.
    p.setOpacity(1.0);
    p.setClipping(false);
    const int anchor = placement_ == 2 ? AnchorBottomRight : AnchorLeftCenter;
    const float scale = gui::style.scale;
    paintCounterBadge(p, point, int(7.0f * scale), int(14.0f * scale), int(14.0f * scale),
                      gui::style.fontRegular9, counterText_, anchor, counterColor_,
                      Color(Qt::white), Color());
}

}  // namespace crv::gui
