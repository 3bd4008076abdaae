/*
 * Keeps one shared record, built on the first call.
 */
#include "gui/mainscreen/pagestimings.h"

namespace crv::gui {

PagesTimings& pagesTimings()
{
    static PagesTimings timings;
    return timings;
}

}  // namespace crv::gui
