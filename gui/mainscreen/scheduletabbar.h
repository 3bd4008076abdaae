#pragma once

#include "gui/widgets/segmentedbutton.h"

#include <functional>

class QRect;

namespace crv::gui {

// The "Upcoming", "Previous" and "Invitations" tabs of the calls and meetings
// pages. A click on a segment goes to the page's tab switch; a tab set from
// code is marked without a signal.
class ScheduleTabBar : public SegmentedButton {
    Q_OBJECT

public:
    static constexpr int kTabCount = 3;

    ScheduleTabBar(QWidget* page, std::function<void(int)> onSelected);
    ~ScheduleTabBar() override;

    // Marks the tab's segment; false, and nothing marked, outside the bar.
    bool showTab(int tab);
    // Places the bar 10 px in from both sides at the top of `rect`; returns
    // the top of the list below it, 12 px lower.
    int placeAtTop(const QRect& rect);
};

}  // namespace crv::gui
