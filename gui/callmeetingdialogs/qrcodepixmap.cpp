/*
 * Turns text into a picture in two stages: the qrcodegen matrix is written out as SVG, and
 * QSvgRenderer paints that SVG into a white pixmap. The pixmap is filled before encoding starts,
 * so text that is too long or SVG that fails to load still gives a usable white image.
 */
#include "gui/callmeetingdialogs/qrcodepixmap.h"

#include "gui/theme/style.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

#include <qrcodegen/qrcodegen.hpp>

namespace crv::gui {
namespace {

// Puts one unit square per dark module into a single path, in module units. With a 21-module code
// and a border of 2, side is 25 and module (0,0) becomes "M2,2h1v1h-1z".
QByteArray svgOf(const qrcodegen::QrCode& code, int border)
{
    const int side = code.getSize() + 2 * border;
    QByteArray svg;
    svg +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " +
           QByteArray::number(side) + ' ' + QByteArray::number(side) + "\" stroke=\"none\">\n";
    svg += "\t<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n\t<path d=\"";
    bool first = true;
    for (int y = 0; y < code.getSize(); ++y) {
        for (int x = 0; x < code.getSize(); ++x) {
            if (!code.getModule(x, y))
                continue;
            if (!first)
                svg += ' ';
            first = false;
            svg += 'M' + QByteArray::number(x + border) + ',' + QByteArray::number(y + border) +
                   "h1v1h-1z";
        }
    }
    svg += "\" fill=\"#000000\"/>\n</svg>\n";
    return svg;
}

}  // namespace

QPixmap qrCodePixmap(const QString& text, int size, qreal ratio)
{
    // Drawn at the display's density: a picture of `size` device pixels
    // stretched over more of them would give modules of uneven width.
    const int pixels = ratio > 1.0 ? int(std::lround(size * ratio)) : size;
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::white);
    QByteArray svg;
    try {
        const QByteArray utf8 = text.toUtf8();
        svg = svgOf(qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM),
                    gui::style.px2);
    } catch (const qrcodegen::data_too_long&) {
        svg.clear();
    }
    QSvgRenderer renderer;
    if (!svg.isEmpty() && renderer.load(svg)) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(pixmap.rect()));
    }
    // Set only after painting: on a pixmap that already has a ratio, QPainter works in logical
    // units, and the device-pixel rectangle used above would overshoot. For size 240 and ratio 1.5
    // the pixmap has 360 device pixels and is shown 240 wide.
    if (ratio > 1.0)
        pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace crv::gui
