#pragma once

#include <QDateTime>
#include <QString>

namespace crv::system {

// Hand-off of a meeting's calendar event (a VEVENT block) and of its
// invitation to the user's other applications. GUI thread only.

// Writes the event into "<storage root>/tmp/event.ics" (the folder made when
// missing) and opens it with the desktop's calendar application.
bool openIcsEvent(const QString& event);
// Asks where to save the event ("event" when no name is given) and returns
// true at once; once a file is chosen, writes it there and opens its folder.
bool exportIcsEvent(const QString& suggestedName, const QString& event);
// Writes the temporary file and hands it to the platform's mail function,
// which this desktop does not have: false.
bool shareIcsEventByMail(const QString& recipient, const QString& subject, const QString& body,
                         const QString& event);
// Opens a "mailto:" draft with the subject and body, each percent-encoded.
bool openMailDraft(const QString& recipient, const QString& subject, const QString& body);
// Opens the web calendar's event template; false when the end is before the
// start or no web calendar is configured.
bool openWebCalendarEvent(const QString& title, const QString& details, const QDateTime& start,
                          const QDateTime& end);

}  // namespace crv::system
