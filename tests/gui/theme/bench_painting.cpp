// The painting helpers against the plain QPainter calls they build on: 10,000
// initials avatars of 40 px, and 1,000 bubbles of 300 x 80 with shadow.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "config/globalconfig.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "tests/tl/core/benchutil.h"

using crv::gui::style;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    crv::config::setGuiScaleIndex(1);
    style.load();
    QImage target(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    const crv::gui::Color fill(53, 140, 212, 255);
    const crv::gui::Font& font = style.fontBold16;
    const QString text = QStringLiteral("AB");

    const auto avatars = [&] {
        QPainter p(&target);
        return bench::timed([&] {
            for (int i = 0; i < 10000; ++i) {
                const QRect r((i % 24) * 40, ((i / 24) % 24) * 40, 40, 40);
                crv::gui::paintInitialsAvatar(p, r, fill, text, font, 0,
                                              crv::gui::AvatarShape::Ellipse);
            }
        });
    };
    const auto plainAvatars = [&] {
        QPainter p(&target);
        return bench::timed([&] {
            p.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < 10000; ++i) {
                const QRect r((i % 24) * 40, ((i / 24) % 24) * 40, 40, 40);
                p.setPen(Qt::NoPen);
                p.setBrush(fill->color);
                p.drawEllipse(r);
                p.setPen(Qt::white);
                p.setFont(font->font);
                p.drawText(r, Qt::AlignCenter, text);
            }
        });
    };

    const crv::gui::CornerImages& corners = style.incomingBubbleCorners;
    const int radius = style.historyItems.value10;
    const auto bubbles = [&] {
        QPainter p(&target);
        return bench::timed([&] {
            for (int i = 0; i < 1000; ++i)
                crv::gui::paintRoundedBox(p, (i % 3) * 320 + 10, ((i / 3) % 10) * 95 + 10, 300, 80,
                                          style.incomingBubble, style.incomingBubbleEdge, &corners);
        });
    };
    const auto plainBubbles = [&] {
        QPainter p(&target);
        return bench::timed([&] {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(style.incomingBubble->color);
            for (int i = 0; i < 1000; ++i)
                p.drawRoundedRect(QRect((i % 3) * 320 + 10, ((i / 3) % 10) * 95 + 10, 300, 80),
                                  radius, radius);
        });
    };

    int failed = 0;
    failed += bench::report("10,000 initials avatars vs drawEllipse + drawText",
                            bench::compare(9, avatars, plainAvatars), 1.2);
    failed += bench::report("1,000 bubbles with shadow vs antialiased drawRoundedRect",
                            bench::compare(9, bubbles, plainBubbles), 1.2);
    return failed ? 1 : 0;
}
