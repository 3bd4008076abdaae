/*
 * Renders a floating widget's shadow and background into one pixmap, so that painting only has to
 * copy it. updateShadow() settles the window's shape first, because the outcome decides how the
 * background is filled, then turns a single corner image four ways and tiles a thin slice of it
 * along the sides. The band width and the corner image follow the same size index and have to
 * match.
 */
#include "gui/widgets/rvwidgetshadow.h"

#include "gui/theme/style.h"

#include <qpa/qplatformnativeinterface.h>
#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTransform>
#include <QWidget>

namespace crv::gui {
namespace {

// The style's icon slots of the two shadow corner images.
constexpr int kShadowSlots[2] = {166, 167};

}  // namespace

RVWidgetShadowImpl::RVWidgetShadowImpl(quint8 sizeIndex)
    : background_(Qt::white), sizeIndex_(sizeIndex > 1 ? 1 : sizeIndex)
{
}

RVWidgetShadowImpl::~RVWidgetShadowImpl() = default;

QPixmap RVWidgetShadowImpl::cornerImage(quint8 sizeIndex)
{
    const int index = sizeIndex > 1 ? 1 : sizeIndex;
    // A filled slot wins over the resource file, whatever band width the style has.
    const RVPixmap* loaded = gui::style.pixmaps[kShadowSlots[index]];
    if (loaded)
        return loaded->pixmap();
    // Until the icon table fills the slots, the images come from the
    // resources by their band width.
    const int band = index == 0 ? gui::style.shadow.margin : gui::style.shadow.size;
    return QPixmap(QStringLiteral(":/images/shadow%1px.png").arg(band));
}

bool RVWidgetShadowImpl::isComposited(QScreen* screen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    // A null screen is judged by the primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!screen || !native)
        return true;
    // The platform plugin follows the owner of the _NET_WM_CM_S<n> selection.
    return native->nativeResourceForScreen("compositingenabled", screen) != nullptr;
}

void RVWidgetShadowImpl::updateWindowShape(const QRect& rect, int radius)
{
    // Owners are widgets that take this class as their second base.
    auto* window = dynamic_cast<QWidget*>(this);
    if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The mask leaves the band out: with a band of 10, a 200 x 100 rect at the origin leaves a 180
    // x 80 shape at (10, 10). Without a band, or once compositing is back, only a mask set here
    // earlier is removed, so an owner's own mask survives.
    const int a = shadowMargin();
    if (a <= 0 || isComposited(window->screen())) {
        if (shaped_)
            window->clearMask();
        shaped_ = false;
        return;
    }
    QBitmap shape(window->size());
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(rect.adjusted(a, a, -a, -a), radius, radius, Qt::AbsoluteSize);
    p.end();
    window->setMask(shape);
    shaped_ = true;
}

int RVWidgetShadowImpl::shadowMargin() const
{
    if (!enabled_)
        return 0;
    return sizeIndex_ == 0 ? gui::style.shadow.margin : gui::style.shadow.size;
}

void RVWidgetShadowImpl::drawShadow(QPainter& painter) const
{
    if (enabled_)
        painter.drawPixmap(position_, shadow_);
}

void RVWidgetShadowImpl::updateShadow(const QRect& rect, int radius)
{
    const int w = rect.width();
    const int h = rect.height();
    shadow_ = QPixmap(qMax(w, 0), qMax(h, 0));
    shadow_.fill(Qt::transparent);
    position_ = rect.topLeft();
    // Has to precede the background below, which reads shaped_.
    updateWindowShape(rect, radius);

    // Only the soft outer part of the corner image is kept.
    QImage image = cornerImage(sizeIndex_).toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha 95 stays and 96 is cleared, so the image's solid body cannot darken the area behind
    // the background.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) >= 96)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    const QPixmap corner = QPixmap::fromImage(image);
    // Without a corner image the whole rect becomes plain grey, and no background is drawn.
    if (corner.isNull()) {
        shadow_.fill(Qt::gray);
        return;
    }

    const int a = shadowMargin();
    const int k = gui::style.px1;
    // The layout below takes the corner image to be 2a square; its last columns, cut to the band's
    // height, are the straight part that can be repeated.
    const QPixmap edge = corner.copy(corner.width() - k, 0, k, a);
    const auto turned = [](const QPixmap& pixmap, int degrees) {
        return pixmap.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    };

    QPainter p(&shadow_);
    p.setOpacity(opacity_);
    // With w = 200 and a = 10 the top corners cover x 0 to 19 and 180 to 199, and the edge tiles
    // fill the 160 pixels between them.
    if (a > 0) {
        p.drawPixmap(0, 0, corner);
        p.drawTiledPixmap(QRect(2 * a, 0, w - 4 * a, a), edge);
        p.drawPixmap(w - 2 * a, 0, turned(corner, 90));
        p.drawTiledPixmap(QRect(w - a, 2 * a, a, h - 4 * a), turned(edge, 90));
        p.drawPixmap(w - 2 * a, h - 2 * a, turned(corner, 180));
        p.drawTiledPixmap(QRect(2 * a, h - a, w - 4 * a, a), turned(edge, 180));
        p.drawPixmap(0, h - 2 * a, turned(corner, 270));
        p.drawTiledPixmap(QRect(0, 2 * a, a, h - 4 * a), turned(edge, 270));
    }
    const bool transparent = background_.isNull() || background_->color.alpha() == 0;
    // opacity_ weakens the shadow alone; the background returns to full opacity. A null or fully
    // transparent colour leaves just the shadow.
    if (!transparent) {
        p.setOpacity(1.0);
        p.setPen(Qt::transparent);
        p.setBrush(static_cast<const QBrush&>(background_));
        // A cut window shows a partly covered edge pixel darkened: there the
        // background fills the cut shape exactly, without antialiasing.
        p.setRenderHint(QPainter::Antialiasing, !shaped_);
        p.drawRoundedRect(QRect(a, a, w - 2 * a, h - 2 * a), radius, radius, Qt::AbsoluteSize);
    }
}

}  // namespace crv::gui
