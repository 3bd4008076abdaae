#pragma once

// The screens of the test command's X server: two separate X screens,
// 1920 x 1080 and 640 x 480, each with its origin at (0, 0).

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

namespace testscreens {

inline QScreen* screenAt(int index)
{
    return QGuiApplication::screens().value(index);
}

// Empty when the application sees those two screens; else what it sees.
inline QString mismatch()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> expected{QRect(0, 0, 1920, 1080), QRect(0, 0, 640, 480)};
    QList<QRect> seen;
    for (const QScreen* screen : screens)
        seen.append(screen->geometry());
    if (seen == expected)
        return QString();
    QString text = QStringLiteral("screens:");
    for (const QRect& r : seen)
        text += QStringLiteral(" %1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return text;
}

}  // namespace testscreens
