#pragma once

#include <QString>

namespace crv::base {

class HistoryItem;

// While one lives, the local days already found are trusted without asking
// the clock again, and the default locale is looked at once: for runs of
// items worked through in one go, in which neither can change. They nest.
class HeldLocalDays {
public:
    HeldLocalDays();
    ~HeldLocalDays();
    HeldLocalDays(const HeldLocalDays&) = delete;
    HeldLocalDays& operator=(const HeldLocalDays&) = delete;
};

// The item's local time of day as "hh:mm" in the default locale.
QString timeOfDayText(const HistoryItem& item);

}  // namespace crv::base
