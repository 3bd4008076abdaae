// Renders the PNG rows of the icon manifest at build time.
//
// Usage: svg2png MANIFEST ICONS_DIR PRODUCT_DIR OUT_DIR
//
// Every png row <name> of MANIFEST (and every cutout row outside svg/) is read
// from ICONS_DIR/png/<name>.svg and written as OUT_DIR/icons/<name>.png (the
// row's size high) and OUT_DIR/icons/<name>@2x.png (twice that); the background tile
// PRODUCT_DIR/doodle.svg becomes OUT_DIR/images/bg.png at 350 px. Any file
// that can't be read, rendered or written fails the run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

bool render(const QString& source, int height, const QString& target)
{
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svg2png: %s: not a valid SVG document\n", qPrintable(source));
        return false;
    }
    const QRectF box = renderer.viewBoxF();
    const double ratio = box.height() > 0 ? box.width() / box.height() : 1.0;
    const int width = qMax(1, int(std::lround(ratio * height)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, width, height));
    }
    if (!image.save(target, "PNG")) {
        std::fprintf(stderr, "svg2png: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: svg2png MANIFEST ICONS_DIR PRODUCT_DIR OUT_DIR\n");
        return 2;
    }
    QFile manifest(args.at(1));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "svg2png: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QDir icons(args.at(2));
    const QDir product(args.at(3));
    const QDir out(args.at(4));
    if (!out.mkpath(QStringLiteral("icons")) || !out.mkpath(QStringLiteral("images"))) {
        std::fprintf(stderr, "svg2png: cannot make %s\n", qPrintable(args.at(4)));
        return 1;
    }
    QTextStream in(&manifest);
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = text.split(QLatin1Char(','));
        if (fields.size() != 5) {
            std::fprintf(stderr, "%s:%d: expected 5 fields\n", qPrintable(args.at(1)), line);
            return 1;
        }
        const QString& name = fields.at(0);
        // Cut-out rows outside svg/ are rendered like png rows.
        const bool cutout =
            fields.at(1) == QLatin1String("cutout") && !name.startsWith(QLatin1String("svg/"));
        if (fields.at(1) != QLatin1String("png") && !cutout)
            continue;
        bool ok = false;
        const int size = fields.at(4).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "%s:%d: bad size\n", qPrintable(args.at(1)), line);
            return 1;
        }
        const QString source = icons.filePath(QStringLiteral("png/%1.svg").arg(name));
        if (!render(source, size, out.filePath(QStringLiteral("icons/%1.png").arg(name))) ||
            !render(source, size * 2, out.filePath(QStringLiteral("icons/%1@2x.png").arg(name))))
            return 1;
    }
    if (!render(product.filePath(QStringLiteral("doodle.svg")), 350,
                out.filePath(QStringLiteral("images/bg.png"))))
        return 1;
    return 0;
}
