#pragma once

#include <QString>

class QIODevice;

namespace crv::system {

// Writes the event text (a VEVENT block without a line break after its last
// line) into an iCalendar frame: "BEGIN:VCALENDAR", "VERSION:2.0", the
// event, "END:VCALENDAR", each line ending with CR LF. False when the device
// is not writable or the write failed.
bool writeIcsCalendar(const QString& event, QIODevice* device);

}  // namespace crv::system
