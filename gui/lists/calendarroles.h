#pragma once

namespace crv {

// Item roles of the rows of the calendar's day list, for meetings and
// scheduled calls alike. A role that does not apply to a row gives an invalid
// value.
enum CalendarRole : int {
    // Signed 64-bit seconds since the epoch.
    CalendarStartTimeRole = 288,
    CalendarTitleRole = 289,
    // The request flag is set and the event is not closed.
    CalendarOpenRequestRole = 290,
    CalendarClosedRole = 291,
    // Meetings only.
    CalendarHasChatRole = 292,
    // Meetings only: the ScheduledMeeting, as a void pointer.
    CalendarMeetingRole = 294,
    CalendarScheduledByRole = 295,
    // "Host: %0".
    CalendarHostRole = 296,
    // Meetings only: the account's own user scheduled it.
    CalendarOwnMeetingRole = 297,
    CalendarCountdownRole = 298,
    // Meetings only: a list of signed 64-bit participant user ids.
    CalendarParticipantsRole = 299,
};

}  // namespace crv
