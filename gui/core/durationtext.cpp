/*
 * Turns a length in seconds and a pair of byte counts into short display text, keeping no state
 * between calls.
 */
#include "gui/core/durationtext.h"

namespace crv::gui {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString formatDuration(int seconds)
{
    // A negative duration from outside reads as none.
    seconds = qMax(seconds, 0);
    // 3725 seconds give "1:02:05", while 3599 still go to the short form and give "59:59".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(QString::number(seconds / 3600), twoDigits((seconds % 3600) / 60),
                 twoDigits(seconds % 60));
    return QStringLiteral("%1:%2").arg(twoDigits(seconds / 60), twoDigits(seconds % 60));
}

QString formatBytesProgress(qint64 done, qint64 total)
{
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = 1024 * 1024;
    if (total < kKb)
        return QStringLiteral("%1 / %2 bytes").arg(done).arg(total);
    if (total >= kMb) {
        const float scale = 1.0f / float(kMb);
        return QStringLiteral("%1 / %2 MB")
            .arg(QString::number(float(done) * scale, 'f', 1),
                 QString::number(float(total) * scale, 'f', 1));
    }
    // Both divisions drop the remainder, so 1535 of 2048 bytes reads "1 / 2 Kb".
    return QStringLiteral("%1 / %2 Kb").arg(done / kKb).arg(total / kKb);
}

}  // namespace crv::gui
