/*
 * Shows rich text next to an optional icon and lets the user click its links or copy it. Most
 * changes go through setText(), which parses the markup, hides an empty label, resizes it and
 * places the text with updateGeometry(). Painting and link lookup use the same textLeft_, textTop_
 * and remaining width, so a change to one must be made in the other, or clicks miss the links
 * drawn. The hovered and pressed links belong to the current text and are dropped with it.
 */
#include "gui/widgets/label.h"

#include "gui/text/textcommand.h"
#include "gui/text/textentities.h"
#include "gui/text/textlink.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

constexpr int kMaxWidgetSize = 16777215;

int clampedMaxWidth(int width)
{
    if (width == -1)
        return kMaxWidgetSize;
    return std::clamp(width, 0, kMaxWidgetSize);
}

}  // namespace

QString Label::plainText(const QString& text)
{
    return markupEscaped(text);
}

// The maximum width is set first because sizeHint() fits the text to it. With a null font the text
// given is not parsed and the label stays empty.
Label::Label(QWidget* parent, const QString& text, const Font& font, int alignment, int maxWidth,
             const QString& caption, int flags, const RVPixmap& icon)
    : RVWidget(parent),
      flags_(flags),
      icon_(icon),
      iconPadding_(crv::gui::style.px10),
      iconBackground_(crv::gui::style.listActive),
      font_(font),
      alignment_(alignment),
      caption_(caption),
      textColor_(crv::gui::style.black),
      text_(0)
{
    setMaximumWidth(clampedMaxWidth(maxWidth));
    updateGeometry();
    adjustSize();
    setAttribute(Qt::WA_MouseTracking, (flags_ & Interactive) != 0);
    if (!font_.isNull())
        setText(text, Font());
    adjustSize();
}

Label::~Label() = default;

void Label::setText(const QString& text, const Font& font)
{
    if (!font.isNull())
        font_ = font;
    hoveredLink_.reset();
    pressedLink_.reset();
    if (font_.isNull()) {
        text_.clear();
        text_.text.clear();
    } else {
        TextParseOptions options;
        options.flags =
            (flags_ & Interactive)
                ? (TextParseFlag::Multiline | TextParseFlag::Links | TextParseFlag::RichText |
                   TextParseFlag::Mentions | TextParseFlag::Mono)
                : (TextParseFlag::Multiline | TextParseFlag::RichText);
        options.maxWidth = 0;
        options.maxHeight = 0;
        options.direction = Qt::LayoutDirectionAuto;
        text_.setRichText(font_, text, options);
    }
    // Works both ways: a text that is not empty also shows a label its owner had hidden, and an
    // icon alone does not keep the label visible.
    setVisible(!isEmpty());
    // The new width has to be in place first, since updateGeometry() wraps the text to width().
    adjustSize();
    updateGeometry();
    update();
}

void Label::setFont(const Font& font)
{
    // The plain text is read back as markup: escape what it holds.
    if (!font.isNull())
        setText(plainText(text()), font);
}

QString Label::text() const
{
    return text_.toString(0, 65535);
}

void Label::setMaxWidth(int width)
{
    setMaximumWidth(clampedMaxWidth(width));
    updateGeometry();
    adjustSize();
}

void Label::setColors(const Color& textColor, const Color&)
{
    textColor_ = textColor;
    update();
}

void Label::setIcon(const RVPixmap& icon, int padding, const Color& background)
{
    icon_ = icon;
    iconPadding_ = padding;
    iconBackground_ = background;
    updateGeometry();
    adjustSize();
}

bool Label::isEmpty() const
{
    return text_.blocks.isEmpty();
}

int Label::heightForWidth(int width) const
{
    if (flags_ & SingleLine)
        return font_.isNull() ? 0 : font_->height;
    return text_.heightForWidth(width);
}

// Hides QWidget::updateGeometry() rather than overriding it: a call places the text and notifies
// no layout. The text is centred against the icon with its padding. For an icon 20 high, a padding
// of 10 and a single line of 16, textTop_ is (40 - 16) / 2 = 12; wrapped text taller than the 40
// starts at 0.
void Label::updateGeometry()
{
    const int pad = iconPadding_;
    textLeft_ = icon_.isNull() ? 0 : icon_.width() + 2 * pad + crv::gui::style.px5;
    textTop_ = 0;
    if (icon_.isNull())
        return;
    const int block = icon_.height() + 2 * pad;
    if (flags_ & SingleLine) {
        textTop_ = (block - (font_.isNull() ? 0 : font_->height)) / 2;
    } else {
        const int h = text_.heightForWidth(width() - textLeft_);
        if (h < block)
            textTop_ = (block - h) / 2;
    }
}

QSize Label::sizeHint() const
{
    const bool hasIcon = !icon_.isNull();
    // Without text no circle is drawn around the icon, so its bare size is enough; paintEvent()
    // then puts it at (0, 0).
    if (isEmpty() && hasIcon)
        return QSize(icon_.width(), icon_.height());
    const int pad = iconPadding_;
    const int iconBlock = hasIcon ? icon_.width() + 2 * pad + crv::gui::style.px8 : 0;
    // naturalWidth counts 64ths of a pixel and is rounded up, so 6401 gives 101 and the end of the
    // line still fits. The maximum width limits the text here; the icon's block is added to it.
    const int w = std::min(maximumWidth(), (text_.naturalWidth + 63) / 64);
    int h = heightForWidth(w);
    if (hasIcon)
        h = std::max(h, icon_.height() + 2 * pad);
    return QSize(iconBlock + w, h);
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool hasText = !isEmpty();
    const int pad = iconPadding_;
    if (!icon_.isNull()) {
        QRect iconRect =
            hasText ? QRect(pad, (height() - icon_.height()) / 2, icon_.width(), icon_.height())
                    : QRect(0, 0, icon_.width(), icon_.height());
        if (hasText && pad != 0) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(static_cast<const QBrush&>(iconBackground_));
            p.drawEllipse(QRect(QPoint(iconRect.x() - pad, iconRect.y() - pad),
                                QPoint(iconRect.right() + pad, iconRect.bottom() + pad)));
            p.restore();
        }
        p.drawPixmap(iconRect, icon_.pixmap());
    }
    if (!hasText)
        return;
    const Color& color = textColor_.isNull() ? crv::gui::style.nearBlack : textColor_;
    p.setPen(static_cast<const QPen&>(color));
    const int w = width() - textLeft_;
    if (flags_ & SingleLine)
        text_.drawElided(p, textLeft_, textTop_, w, 1, Qt::Alignment(alignment_));
    else
        text_.draw(p, textLeft_, textTop_, w, Qt::Alignment(alignment_), nullptr);
}

void Label::contextMenuEvent(QContextMenuEvent* event)
{
    if (!(flags_ & CopyMenu))
        return;
    auto* menu =
        new ContextMenu(int(std::lround(160 * crv::gui::style.scale + 0.01)), Color(Qt::white),
                        Color(Qt::black), crv::gui::style.fontRegular13E, true);
    // No pointer to the menu is kept here once popup() has returned, so it deletes itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = caption_.isEmpty() ? tr("Text") : caption_;
    ContextMenuAction* action = menu->addAction(tr("Copy ") + name, RVPixmap(), Color());
    // Queued, so the copy runs from the event loop after the menu's own handling, and is dropped
    // if the label is gone by then.
    connect(action, &QAction::toggled, this, &Label::copyText, Qt::QueuedConnection);
    menu->popup(event->globalPos());
}

void Label::enterEvent(QEnterEvent*)
{
    emit mouseEntered();
}

void Label::leaveEvent(QEvent*)
{
    hoveredLink_.reset();
    pressedLink_.reset();
    emit mouseLeaved();
}

void Label::updateHoveredLink(const QPoint& pos)
{
    const int w = width() - textLeft_;
    hoveredLink_ =
        text_.linkAt(pos.x() - textLeft_, pos.y() - textTop_, w, Qt::Alignment(alignment_));
    setCursor(hoveredLink_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    if (!(flags_ & Interactive))
        return;
    updateHoveredLink(event->position().toPoint());
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (!(flags_ & Interactive))
        return;
    // A press can come without a move before it, so the link under the pointer is looked up
    // afresh.
    updateHoveredLink(event->position().toPoint());
    if (event->button() == Qt::LeftButton && hoveredLink_)
        pressedLink_ = hoveredLink_;
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    if (!(flags_ & Interactive) || !pressedLink_)
        return;
    // The local pointer keeps the link alive, because onClick() may lead to a new text. A click
    // needs the release on the link that was pressed; down on one and up on another does nothing.
    // onClick() comes last, so no member is touched after it.
    const QSharedPointer<AbstractTextLink> pressed = pressedLink_;
    pressedLink_.reset();
    updateHoveredLink(event->position().toPoint());
    if (event->button() == Qt::LeftButton && hoveredLink_ == pressed)
        pressed->onClick();
}

void Label::copyText()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text());
}

}  // namespace crv::gui
