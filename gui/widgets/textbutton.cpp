/*
 * Draws a clickable text, either as a padded button or as a bare link, and shortens it with an
 * ellipsis where room is lacking. sizeHint() gives the natural size, capped at the maximum width,
 * and textRect() works out where the text lies within the actual one. paintEvent() chooses fill,
 * font and pen from the active, checked and hovered states and draws into that rectangle. Elided
 * strings and measured bounds are cached, so repeated paints measure again only when an input they
 * compare has changed.
 */
#include "gui/widgets/textbutton.h"

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QPainter>

namespace crv::gui {

TextButton::TextButton(QWidget* parent, const QString& text, Flag flags, const Color& textColor,
                       const Color& inactiveTextColor, const Font& font, int maxWidth)
    : AbstractButton(parent),
      flags_(flags),
      font_(font),
      textColor_(textColor),
      inactiveTextColor_(inactiveTextColor)
{
    // Set ahead of setText(), whose adjustSize() relies on sizeHint(), and that is capped at
    // maximumWidth().
    setMaximumWidth(qMax(maxWidth, 0));
    setText(text, true);
    setCursor(Qt::PointingHandCursor);
}

TextButton::~TextButton() = default;

void TextButton::setText(const QString& text, bool adjust)
{
    // An unchanged text returns before the resize too, so passing it again with adjust set does
    // nothing.
    if (text == text_)
        return;
    text_ = text;
    if (adjust)
        adjustSize();
    update();
}

void TextButton::setTextColor(const Color& color)
{
    textColor_ = color;
    update();
}

void TextButton::setInactiveTextColor(const Color& color)
{
    inactiveTextColor_ = color;
    update();
}

void TextButton::setCheckedTextColor(const Color& color)
{
    checkedTextColor_ = color;
    update();
}

void TextButton::setHoverBackground(const Color& color)
{
    hoverBackground_ = color;
    update();
}

void TextButton::setBackground(const Color& color)
{
    background_ = color;
    update();
}

void TextButton::setAlignment(int alignment)
{
    alignment_ = alignment;
    update();
}

void TextButton::setPadding(const QMargins& padding)
{
    padding_ = padding;
    // contentRect() reads the margins while sizeHint() reads padding_, so the two must hold the
    // same values.
    setContentsMargins(padding);
    adjustSize();
}

void TextButton::setMaxWidth(int width)
{
    AbstractButton::setMaxWidth(width);
    adjustSize();
}

void TextButton::copyText()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text_, QClipboard::Clipboard);
}

QRect TextButton::contentRect() const
{
    return rect().marginsRemoved(contentsMargins());
}

QRect TextButton::textRect() const
{
    QRect r = contentRect();
    // A button's text begins a little inside its left edge; a link's begins right at the content
    // edge.
    if (!(flags_ & LinkStyle))
        r.setLeft(r.left() + gui::style.px1 + gui::style.px5);
    if (font_.isNull())
        return r;
    const QString& elided = elide(boundsText_, text_, font_, r.width());
    // Bounds are measured again when the rectangle, the alignment or the elided string differs
    // from the last call.
    if (!boundsValid_ || r != boundsFrom_ || alignment_ != boundsAlignment_ ||
        elided != boundsElided_) {
        bounds_ = font_->metrics.boundingRect(r, alignment_, elided);
        boundsFrom_ = r;
        boundsAlignment_ = alignment_;
        boundsElided_ = elided;
        boundsValid_ = true;
    }
    return bounds_;
}

QSize TextButton::sizeHint() const
{
    // With px10 at 10, px4 at 4, no padding, a text 50 wide and a font height of 16, a button asks
    // for 64 by 26 and a link for 54 by 16. A maximum width of 60 would cut the 64 to 60.
    const int inner = (flags_ & LinkStyle) ? 0 : gui::style.px10;
    const int advance = text_.isEmpty() || font_.isNull()
                            ? 0
                            : font_->metrics.horizontalAdvance(text_) + gui::style.px4;
    const int w = advance + inner + padding_.left() + padding_.right();
    const int h = (font_.isNull() ? 0 : font_->height) + inner + padding_.top() + padding_.bottom();
    return QSize(qMin(w, maximumWidth()), h);
}

void TextButton::stateChanged(int)
{
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Hovering counts only on an active button without NoHover; the fill and the underline below
    // both depend on it.
    const bool hover = isActive() && !(flags_ & NoHover) && isHovered();
    Font font = font_;
    if (!font.isNull())
        p.setFont(font->font);
    Color fill = background_;
    if (hover && !(flags_ & LinkStyle)) {
        if (!hoverBackground_.isNull())
            fill = hoverBackground_;
        else if (!textColor_.isNull())
            fill = Color(textColor_->color.red(), textColor_->color.green(),
                         textColor_->color.blue(), 30);
    }
    if (hover && (flags_ & LinkStyle) && !font.isNull()) {
        // Only the local copy is underlined; font_ stays plain for the next paint and for
        // textRect().
        font = font.underline(true);
        p.setFont(font->font);
    }
    if (!fill.isNull()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(fill));
        p.drawRoundedRect(contentRect(), gui::style.common.radius, gui::style.common.radius);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Inactive comes before checked, and checked counts only once a colour has been set for it.
    const Color& pen = !isActive()                                  ? inactiveTextColor_
                       : isChecked() && !checkedTextColor_.isNull() ? checkedTextColor_
                                                                    : textColor_;
    p.setPen(static_cast<const QPen&>(pen));
    const QRect r = textRect();
    // Checked this late so that a button without a font still gets its background.
    if (font.isNull())
        return;
    // Uses a cache apart from textRect()'s: the underlined font and the narrower width would
    // otherwise make the two calls overwrite each other's entry.
    p.drawText(r, alignment_, elide(paintText_, text_, font, r.width()));
}

// Needs a font that isn't null, which both callers check. The result refers into the cache and
// changes with the next call that refills it.
const QString& TextButton::elide(Elided& cache, const QString& text, const Font& font, int width)
{
    // The font is compared by its data pointer, not by its properties.
    if (width != cache.width || font.data() != cache.font || text != cache.from) {
        cache.text = font->metrics.elidedText(text, Qt::ElideRight, width);
        cache.from = text;
        cache.font = font.data();
        cache.width = width;
    }
    return cache.text;
}

void TextButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (!copyable_)
        return;
    auto* menu = new ContextMenu(gui::scaled(160, gui::style.scale), Color(Qt::white),
                                 Color(Qt::black), gui::style.fontRegular13E, true);
    // The menu outlives this call, so Qt is told to delete it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuAction* copy = menu->addAction(tr("Copy Text"), RVPixmap(), Color());
    // Queued, so the copying runs later from the event loop and not inside the menu's own signal.
    connect(copy, &QAction::toggled, this, &TextButton::copyText, Qt::QueuedConnection);
    menu->popup(event->globalPos());
    // Treats the opening of the menu as the pointer leaving the button.
    leaveEvent(event);
}

}  // namespace crv::gui
