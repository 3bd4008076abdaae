#include "app/core/textutils.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "app/core/patterns.h"

namespace crv::base {

namespace {

constexpr double kNoCoordinate = 9999;
constexpr qsizetype kMaxCoordinatesLength = 23;
constexpr int kUniqueNameAttempts = 200;

}  // namespace

std::pair<double, double> parseCoordinates(const QString& text)
{
    const std::pair<double, double> none{kNoCoordinate, kNoCoordinate};
    if (text.size() > kMaxCoordinatesLength)
        return none;

    static const QRegularExpression expression(coordinatesPattern());
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch() || match.capturedTexts().size() != 3)
        return none;
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QString uniqueFileName(const QString& folder, const QString& base, const QString& extension)
{
    for (int i = 0; i < kUniqueNameAttempts; ++i) {
        QString candidate = folder + QLatin1Char('/') + base;
        if (i > 0)
            candidate += QStringLiteral(" (%1)").arg(i);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

std::pair<QString, QString> splitFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
    return QStringLiteral("%1+").arg(qint64(limit) - 1);
}

}  // namespace crv::base

namespace crv {

QString formatDateTime(const QDateTime& dateTime, const QString& format)
{
    return QLocale().toString(dateTime, format);
}

}  // namespace crv
