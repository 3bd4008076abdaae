/*
 * Lays out one block of a column from top to bottom: margin band, title, then the content the
 * subclass places. updateLayout does the work and reports whether the size changed; changing the
 * flags or the margin runs it again at the current width.
 */
#include "gui/profiles/basesection.h"

#include "gui/painting/painting.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"

#include <QPainter>

namespace crv::gui {
namespace {

int sectionGap()
{
    return gui::style.px8;
}

}  // namespace

BaseSection::BaseSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent)
    : RVWidget(parent),
      titleLeft_(titleLeft),
      contentLeft_(contentLeft),
      topMargin_(gui::style.px12),
      title_(new Label(this, title, gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter, -1,
                       QString(), Label::SingleLine))
{
    title_->setColors(gui::style.black);
    title_->setVisible(false);
}

BaseSection::~BaseSection() = default;

bool BaseSection::updateLayout(int width)
{
    const QSize old = size();
    // A collapsed section has width 0, so once it has content again it needs updateLayout with the
    // column's real width.
    if (isEmpty()) {
        resize(0, 0);
        return old != size();
    }
    int y = 0;
    // With a margin of 12 and a gap of 8 the title starts at 20; a title 18 high then puts the
    // content at 20 + 18 + 8 = 46.
    if (flags_ & TopMargin)
        y = sectionGap() + topMargin_;
    if (flags_ & TitleShown) {
        title_->setMaxWidth(width - titleLeft_);
        title_->move(titleLeft_, y);
        y += title_->height() + sectionGap();
    }
    const QSize content = layoutSection(width, contentLeft_, y);
    if (content != size())
        resize(content);
    return old != size();
}

void BaseSection::setFlags(int flags)
{
    flags_ = flags;
    title_->setVisible(flags_ & TitleShown);
    updateLayout(width());
}

void BaseSection::setTopMargin(int margin)
{
    topMargin_ = margin;
    updateLayout(width());
}

void BaseSection::setTitle(const QString& title)
{
    // A new text does not lay out the section; a changed title height counts from the next
    // updateLayout.
    title_->setText(title);
}

void BaseSection::setTitleStyle(const Font& font, const Color& color)
{
    if (!font.isNull())
        title_->setFont(font);
    if (!color.isNull())
        title_->setColors(color);
}

void BaseSection::setTitleIcon(const RVPixmap& icon)
{
    title_->setIcon(icon, gui::style.px10, gui::style.listActive);
}

void BaseSection::paintEvent(QPaintEvent*)
{
    if (!(flags_ & TopMargin) || topMargin_ <= 0)
        return;
    QPainter painter(this);
    paintSectionGap(painter, QRect(0, 0, width(), topMargin_));
}

void PeerSection::setPeer(base::RVPeerData* peer)
{
    // Stored before the hook runs, so peer() already returns the new peer there.
    peer_ = peer;
    onPeerChanged(peer);
}

}  // namespace crv::gui
