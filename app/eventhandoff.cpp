#include "app/eventhandoff.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "app/filedialogs.h"
#include "app/platform/calendarhandoff.h"
#include "app/platform/system.h"
#include "config/deployment.h"
#include "config/globalconfig.h"

namespace crv::system {
namespace {

const QString kDateFormat = QStringLiteral("yyyyMMdd'T'hhmmss'Z'");

// Opens the file for writing, truncated; logs when it cannot.
bool openForWriting(QFile& file)
{
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             "failed to open temp ics file", file.fileName());
    return false;
}

// Writes the temporary calendar file; its path, or empty on failure.
QString writeTemporaryIcs(const QString& event)
{
    const QString folder = config::storageRootPath() + QStringLiteral("/tmp");
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    QFile file(QDir::toNativeSeparators(folder + QStringLiteral("/event.ics")));
    if (!openForWriting(file) || !writeIcsCalendar(event, &file))
        return QString();
    file.close();
    return file.fileName();
}

}  // namespace

bool openIcsEvent(const QString& event)
{
    const QString path = writeTemporaryIcs(event);
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool exportIcsEvent(const QString& suggestedName, const QString& event)
{
    const QString name = suggestedName.isEmpty() ? QStringLiteral("event") : suggestedName;
    selectSaveFileName(name, QStringLiteral("ICS files (*.ics)"), [event](const QString& chosen) {
        if (chosen.isEmpty())
            return;
        QFile file(QDir::toNativeSeparators(chosen));
        if (!openForWriting(file) || !writeIcsCalendar(event, &file))
            return;
        file.close();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(chosen).absolutePath()));
    });
    return true;
}

bool shareIcsEventByMail(const QString& recipient, const QString& subject, const QString& body,
                         const QString& event)
{
    const QString path = writeTemporaryIcs(event);
    if (path.isEmpty())
        return false;
    return sendMailWithAttachment(recipient, subject, body, path);
}

bool openMailDraft(const QString& recipient, const QString& subject, const QString& body)
{
    // Encoded, so that "&", "#" or "=" in a text cannot add fields to the
    // draft or cut it short.
    QStringList parts;
    if (!subject.isEmpty())
        parts << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (!body.isEmpty())
        parts << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    QString link = QStringLiteral("mailto:") + recipient;
    if (!parts.isEmpty())
        link += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

bool openWebCalendarEvent(const QString& title, const QString& details, const QDateTime& start,
                          const QDateTime& end)
{
    if (end < start)
        return false;
    const QString base = config::webCalendarUrl();
    if (base.isEmpty())
        return false;
    // Each value fully encoded: a "+" left as it is reads as a blank to the
    // web page, and "&", "#" or "=" would cut the text or add fields.
    QStringList items;
    const auto add = [&items](const char* key, const QString& value) {
        items << QLatin1String(key) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value, "/:"));
    };
    add("action", QStringLiteral("TEMPLATE"));
    add("text", title);
    if (!details.isEmpty())
        add("details", details);
    // ASCII digits whatever the interface language: the page reads them.
    add("dates", crv::base::formatDateTimeEnglish(start.toUTC(), kDateFormat) + QLatin1Char('/') +
                     crv::base::formatDateTimeEnglish(end.toUTC(), kDateFormat));
    QUrl url(base + QStringLiteral("/calendar/render"));
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return QDesktopServices::openUrl(url);
}

}  // namespace crv::system
