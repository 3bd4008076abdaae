/*
 * Helpers for text, file names and dates, plus a process-wide register of running downloads. A
 * download picks a path with uniqueFileName, claims it, writes to the path from partialFilePath
 * and releases the claim at the end. The register is shared by these functions under one mutex and
 * stores cleaned paths, so lookups must clean theirs too. The remaining functions keep no state
 * beyond values computed once.
 */
#include "app/core/textutils.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include "app/core/patterns.h"

namespace crv::base {

namespace {

// Outside the range of both latitude and longitude, so it cannot be taken for a real position.
constexpr double kNoCoordinate = 9999;
constexpr qsizetype kMaxCoordinatesLength = 23;
constexpr int kUniqueNameAttempts = 200;
// The longest file name that file systems commonly hold, in UTF-8 bytes
// (never fewer UTF-16 units).
constexpr qsizetype kMaxNameBytes = 255;

// `base` cut at its end, whole characters only, so that it fits with `tail`
// in one file name.
QString fitName(QString base, const QString& tail)
{
    // Negative when the tail alone exceeds 255 bytes; the base then shrinks to nothing and the
    // overlong tail comes back by itself.
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        const qsizetype last = base.size() - 1;
        // Half a surrogate pair is not a valid character, so both units of a pair go together.
        base.chop(last > 0 && base.at(last).isLowSurrogate() && base.at(last - 1).isHighSurrogate()
                      ? 2
                      : 1);
    }
    return base + tail;
}

struct DownloadClaims {
    QMutex mutex;
    QSet<QString> targets;
    QSet<QString> partials;

    // Caller holds the mutex.
    bool holds(const QString& path) const
    {
        // The last test catches two long names that differ only near their end: cut to fit, they
        // share one partial file.
        return targets.contains(path) || partials.contains(path) ||
               partials.contains(partialFilePath(path));
    }
};

DownloadClaims& downloadClaims()
{
    static DownloadClaims claims;
    return claims;
}

}  // namespace

std::pair<double, double> parseCoordinates(const QString& text)
{
    const std::pair<double, double> none{kNoCoordinate, kNoCoordinate};
    if (text.size() > kMaxCoordinatesLength)
        return none;

    static const QRegularExpression expression(coordinatesPattern());
    const QRegularExpressionMatch match = expression.match(text);
    // Entry 0 is the whole match, so 3 means that both numbers were captured.
    if (!match.hasMatch() || match.capturedTexts().size() != 3)
        return none;
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QString uniqueFileName(const QString& folder, const QString& base, const QString& extension)
{
    const QString dotted = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int i = 0; i < kUniqueNameAttempts; ++i) {
        QString tail;
        if (i > 0)
            tail = QStringLiteral(" (%1)").arg(i);
        // A long name is shortened so that it can be created; an extension
        // too long for that goes with it.
        QString name = fitName(base, tail + dotted);
        // The name equals its tail only when the base was cut away entirely. With base "a" and an
        // extension of 300 ASCII letters the room is 255 - 301 = -46, so the extension is joined
        // to the base and cut with it.
        if (!base.isEmpty() && name == tail + dotted)
            name = fitName(base + dotted, tail);
        const QString candidate = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(candidate))
            continue;
        DownloadClaims& claims = downloadClaims();
        QMutexLocker lock(&claims.mutex);
        // The candidate is only checked here, not claimed. Another thread may take it first, so
        // the caller must still look at the result of claimDownloadTarget.
        if (!claims.holds(QDir::cleanPath(candidate)))
            return candidate;
    }
    return QString();
}

QString partialFilePath(const QString& target)
{
    // Without a slash this is -1: the folder part is then empty and the whole target is the name.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) +
           fitName(QLatin1Char('.') + target.mid(slash + 1), QStringLiteral(".part"));
}

bool claimDownloadTarget(const QString& target)
{
    const QString path = QDir::cleanPath(target);
    DownloadClaims& claims = downloadClaims();
    QMutexLocker lock(&claims.mutex);
    if (claims.holds(path))
        return false;
    claims.targets.insert(path);
    claims.partials.insert(partialFilePath(path));
    return true;
}

void releaseDownloadTarget(const QString& target)
{
    const QString path = QDir::cleanPath(target);
    DownloadClaims& claims = downloadClaims();
    QMutexLocker lock(&claims.mutex);
    // The partial path is freed only along with a target that was really claimed; otherwise a
    // stray release could free the partial file of another download with the same shortened name.
    if (claims.targets.remove(path))
        claims.partials.remove(partialFilePath(path));
}

std::pair<QString, QString> splitFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not count, so ".profile" stays whole, and neither does a trailing one.
    // "a.tar.gz" gives "a.tar" and "gz".
    if (dot > 0 && dot < name.size() - 1)
        return {name.left(dot), name.mid(dot + 1)};
    return {name, QString()};
}

QString timestampedFilePath(const QString& folder, const QString& prefix, const QString& extension,
                            qint64 time)
{
    return folder + QLatin1Char('/') + prefix +
           formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(time),
                                 QStringLiteral("_yyyy-MM-dd_hh-mm-ss.")) +
           extension;
}

QString formatDateTimeEnglish(const QDateTime& dateTime, const QString& format)
{
    static const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return english.toString(dateTime, format);
}

QList<qint32> weekDays()
{
    static const QList<qint32> days = [] {
        QList<qint32> list;
        // Zero-based for the modulo below: a week starting on Sunday (7) gives d = 6 and the list
        // 7, 1, 2, 3, 4, 5, 6.
        qint32 d = qint32(QLocale::system().firstDayOfWeek()) - 1;
        for (int i = 0; i < 7; ++i) {
            list.append(d + 1);
            d = (d + 1) % 7;
        }
        return list;
    }();
    return days;
}

QString counterText(qint32 count, qint32 limit)
{
    if (count == 0)
        return QString();
    if (count < limit)
        return QString::number(count);
    // Widened first, so that subtracting 1 from the smallest limit does not overflow.
    return QStringLiteral("%1+").arg(qint64(limit) - 1);
}

QString firstLetter(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // Upper-casing can lengthen the result, as "ß" becomes "SS".
    return text.left(end > 0 ? end : 1).toUpper();
}

bool isDirectionalFormatting(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutDirectionalFormatting(QString text)
{
    text.removeIf(isDirectionalFormatting);
    return text;
}

QString withoutFormattingCharacters(QString text)
{
    text.removeIf([](QChar c) {
        // Carriage return is dropped too; only units below 0x20 count as control units here.
        return (c.unicode() < 0x20 && c != u'\n' && c != u'\t') || isDirectionalFormatting(c);
    });
    return text;
}

}  // namespace crv::base

namespace crv {

QString formatDateTime(const QDateTime& dateTime, const QString& format)
{
    return QLocale().toString(dateTime, format);
}

}  // namespace crv
