#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace crv::base {

// (latitude, longitude) of a text such as "55.75, 37.61"; (9999, 9999) when
// the text is not a coordinate pair.
std::pair<double, double> parseCoordinates(const QString& text);

// First of "folder/base.ext", "folder/base (1).ext" ... "(199)" that does not
// exist and no running download claims; empty when all do. A name too long for a file system (255
// UTF-8 bytes) loses the end of its base.
QString uniqueFileName(const QString& folder, const QString& base, const QString& extension);
// Where a download to `target` is written until every byte is in: the
// hidden ".<name>.part" beside it, the name cut to fit when too long.
QString partialFilePath(const QString& target);
// Targets that a running download of this process writes: uniqueFileName
// hands out neither such a target nor its partial file. Claiming fails when
// the target or its partial file is claimed already.
bool claimDownloadTarget(const QString& target);
void releaseDownloadTarget(const QString& target);
// (base name, extension without the dot); (name, empty) without a usable dot.
std::pair<QString, QString> splitFileName(const QString& name);
// folder/prefix_yyyy-MM-dd_hh-mm-ss.extension of a Unix time, in local time.
QString timestampedFilePath(const QString& folder, const QString& prefix, const QString& extension,
                            qint64 time);

// Formats with a fixed English locale, whatever the user's locale is.
QString formatDateTimeEnglish(const QDateTime& dateTime, const QString& format);
// Day numbers (1 = Monday ... 7 = Sunday) from the system's first day of week.
QList<qint32> weekDays();
// Text of a counter badge: empty for 0, "99+" for limit 100 and above.
QString counterText(qint32 count, qint32 limit);
// The first character as a reader sees it, upper-cased: a pair of
// surrogates or a letter with its marks stays whole. Empty for an empty text.
QString firstLetter(const QString& text);
// An embedding, override, isolate or one of their closing marks.
bool isDirectionalFormatting(QChar c);
// The text without embeddings, overrides, isolates and their closing marks,
// so that a name put into a longer line cannot reorder the rest of it.
QString withoutDirectionalFormatting(QString text);
// A name, title or description from outside as the interface shows it: also
// without the control units but tab and newline, which would make text
// commands in the rich texts it is laid out in.
QString withoutFormattingCharacters(QString text);

}  // namespace crv::base

namespace crv {

// Formats with the application's default locale (the interface language).
QString formatDateTime(const QDateTime& dateTime, const QString& format);

}  // namespace crv
