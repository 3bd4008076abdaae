/*
 * Draws the unread badge and the round button beneath it that asks to go to the bottom of the
 * list. A count passed to the button goes on to the badge, which rebuilds its text and width, and
 * the button then centres it again. Clicks on the inner button come out as the outer widget's own
 * signal.
 */
#include "gui/chatview/historyoverlay.h"

#include "app/core/textutils.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"
#include "gui/widgets/iconbutton.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kCounterLimit = 1000;

int px(int value)
{
    return scaled(value, gui::style.scale);
}

}  // namespace

UnreadCounterWidget::UnreadCounterWidget(QWidget* parent) : RVWidget(parent) {}

UnreadCounterWidget::~UnreadCounterWidget() = default;

void UnreadCounterWidget::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    text_ = base::counterText(count, kCounterLimit);
    const Font& font = gui::style.fontRegular10;
    const int charWidth = font.isNull() ? 0 : font->metrics.averageCharWidth();
    // One average character width is added per character to a square of the badge's height: 16 px
    // high with 6 px characters, a two-character text gives 28.
    resize(height() + charWidth * int(text_.size()), height());
    update();
}

void UnreadCounterWidget::paintEvent(QPaintEvent*)
{
    if (count_ == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int h = height();
    paintCounterBadge(p, rect().center(), h / 2, h, h, gui::style.fontRegular10, text_, 3,
                      gui::style.unreadCounter, gui::style.white, Color());
}

JumpToBottomButton::JumpToBottomButton(QWidget* parent)
    : RVAnimatedWidget(parent),
      button_(new IconButton(this, gui::style.pixmapCopy(icons::kToBottom), px(42),
                             gui::style.white, IconButton::Round, gui::style.listHighlight)),
      counter_(new UnreadCounterWidget(this))
{
    button_->setHoverOffsetAnimation(0, 4, 400);
    button_->setBorderColor(Color(QColor(172, 172, 172, 255)));
    connect(button_, &AbstractButton::clicked, this, &JumpToBottomButton::clicked);
    const int side = px(42);
    // The extra 6 px on top let the 16 px badge overlap the button by 10 at scale 1.
    resize(side, side + px(6));
    counter_->resize(px(16), px(16));
    counter_->move((width() - counter_->width()) / 2, 0);
    button_->setGeometry(0, px(6), side, side);
}

JumpToBottomButton::~JumpToBottomButton() = default;

void JumpToBottomButton::setCount(int count)
{
    counter_->setCount(count);
    counter_->move((width() - counter_->width()) / 2, 0);
}

}  // namespace crv::gui
