// The icon table's load at 200 %: Style(2.0) and its load (icons, fonts,
// corners) against bare renders of the same SVG files at the same pixel sizes
// and plain loads of the same PNG files.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>
#include <memory>
#include <vector>

#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "tests/tl/core/benchutil.h"

namespace {

struct Render {
    QString path;
    QSize size;
};

// The files of the slots, read from the slot header's comments, with the
// pixel sizes the load gave them.
bool collect(const crv::gui::Style& s, std::vector<Render>& svgs, QStringList& pngs)
{
    QFile header(QStringLiteral(BRIVOLA_SOURCE_DIR "/gui/theme/iconslots.h"));
    if (!header.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QRegularExpression line(
        QStringLiteral("=\\s*(\\d+);[ \\t]*// (product )?(?:\"([^\"]+)\"|tray logo)( \\d+)?"));
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(header.readAll()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const unsigned slot = m.captured(1).toUInt();
        const crv::gui::RVPixmap* p = s.pixmap(slot);
        if (!p)
            return false;
        QString name = m.captured(3);
        if (!m.captured(2).isEmpty()) {
            if (name.isEmpty())
                name = QStringLiteral("logo_tray_mac11");
            svgs.push_back({QStringLiteral(":/product/%1.svg").arg(name), p->pixelSize()});
        } else if (name.startsWith(QLatin1String("svg/"))) {
            svgs.push_back({QStringLiteral(":/icons/%1.svg").arg(name), p->pixelSize()});
        } else {
            pngs << QStringLiteral(":/icons/%1@2x.png").arg(name);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    crv::config::setGuiScaleIndex(4);
    std::vector<Render> svgs;
    QStringList pngs;
    {
        crv::gui::Style probe(2.0f);
        probe.load();
        if (!collect(probe, svgs, pngs)) {
            std::fprintf(stderr, "bench_pixmaps: cannot read the slot list\n");
            return 2;
        }
    }
    std::printf("%zu SVG renders, %lld PNG loads\n", svgs.size(), qlonglong(pngs.size()));

    const auto subject = [] {
        return bench::timed([] {
            auto s = std::make_unique<crv::gui::Style>(2.0f);
            s->load();
            bench::keep(s);
        });
    };
    const auto baseline = [&] {
        return bench::timed([&] {
            std::vector<QPixmap> out;
            out.reserve(svgs.size() + size_t(pngs.size()));
            for (const Render& r : svgs) {
                QSvgRenderer renderer(r.path);
                QPixmap pixmap(r.size);
                pixmap.fill(Qt::transparent);
                QPainter p(&pixmap);
                renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(r.size)));
                p.end();
                out.push_back(pixmap);
            }
            for (const QString& path : pngs)
                out.emplace_back(path);
            bench::keep(out);
        });
    };
    const bench::Result r = bench::compare(9, subject, baseline);
    return bench::report("Style(2.0) + load vs bare renders and PNG loads", r, 1.3);
}
