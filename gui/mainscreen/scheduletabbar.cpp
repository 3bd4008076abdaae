/*
 * Sets up a three-segment bar that reports clicks to a callback, can be marked silently and places
 * itself above a list.
 */
#include "gui/mainscreen/scheduletabbar.h"

#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QRect>
#include <QSignalBlocker>

#include <algorithm>

namespace crv::gui {

ScheduleTabBar::ScheduleTabBar(QWidget* page, std::function<void(int)> onSelected)
    : SegmentedButton(page, {tr("Upcoming"), tr("Previous"), tr("Invitations")}, gui::style.accent,
                      gui::style.panelBackground, scaled(5, gui::style.scale),
                      scaled(7, gui::style.scale), 0)
{
    // The connection ends with the page, so the callback may use it. It must not be empty, since
    // calling an empty std::function throws.
    connect(this, &SegmentedButton::segmentSelected, page,
            [onSelected = std::move(onSelected)](tint32 index) { onSelected(int(index)); });
}

ScheduleTabBar::~ScheduleTabBar() = default;

bool ScheduleTabBar::showTab(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return false;
    // Without the blocker, marking a segment could call back into the page's tab switch. It lifts
    // on return.
    const QSignalBlocker blocker(this);
    setCurrentIndex(tab);
    return true;
}

int ScheduleTabBar::placeAtTop(const QRect& rect)
{
    const float scale = gui::style.scale;
    const int margin = scaled(10, scale);
    // With a margin of 10, a width of 15 would give -5, so it is held at 0.
    setGeometry(rect.left() + margin, rect.top(), std::max(0, rect.width() - 2 * margin), height());
    return rect.top() + height() + scaled(12, scale);
}

}  // namespace crv::gui
