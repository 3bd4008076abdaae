/*
 * Frames one event's text as a calendar and reports whether the device took it.
 */
#include "app/platform/calendarhandoff.h"

#include <QIODevice>
#include <QTextStream>

namespace crv::system {

bool writeIcsCalendar(const QString& event, QIODevice* device)
{
    if (!device || !device->isWritable())
        return false;
    QTextStream stream(device);
    stream << "BEGIN:VCALENDAR\r\n"
           << "VERSION:2.0\r\n"
           << QStringLiteral("%1\r\n").arg(event) << "END:VCALENDAR\r\n";
    // The stream buffers: without the flush a failed write would not show in status().
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

}  // namespace crv::system
