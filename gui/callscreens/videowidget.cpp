/*
 * Paints one call participant's tile from a camera and a desktop renderer, each behind its own
 * bridge, and runs the state machine that decides between picture, placeholder and avatar caption.
 * Renderer notices become queued calls: a new frame reaches updateContent(), which moves waiting
 * states to Active and rearms the weak connection timer, and a new size reaches adjustSize(),
 * which fits the tile into boundingSize_. setState() changes caption, colour and timers together.
 * Painting reads renderer memory directly, so pictures are drawn under the renderer's lock.
 * Geometry animations block the widget's signals until they end.
 */
#include "gui/callscreens/videowidget.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "base/model/calleruser.h"
#include "config/globalconfig.h"
#include "gui/painting/framebands.h"
#include "gui/painting/painting.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

const Style& theme()
{
    return style;
}

int roundS(int value)
{
    return scaled(value, style.scale);
}

int roundHalfAway(double v)
{
    return int(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

QPen outlinePen(const QColor& color, qreal width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

bool goodBuffer(const voxalin::RendererFrameBuffer& b)
{
    return b.width > 0 && b.height > 0 && b.size != 0 && b.pixels;
}

// No pixels are copied: the image points into the renderer's buffer and may be used only while the
// lock is held. Call goodBuffer() first, since nothing is checked here.
QImage wrap(const voxalin::RendererFrameBuffer& b)
{
    return QImage(b.pixels, b.width, b.height, b.width * 4, QImage::Format_RGB32);
}

// Holds a renderer's pixel lock for one picture.
class FrameLock {
public:
    // The renderer must not be null; callers test hasFrame() first, which is false without one.
    // Keeping its own pointer makes the unlock go to the renderer that was locked, even if the
    // bridge is given another one meanwhile.
    explicit FrameLock(voxalin::VideoRendererPtr renderer) : renderer_(std::move(renderer))
    {
        renderer_->lock();
    }
    ~FrameLock() { renderer_->unlock(); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    voxalin::RendererFrameBuffer buffer() const { return renderer_->frameBuffer(); }

private:
    voxalin::VideoRendererPtr renderer_;
};

}  // namespace

// Hands out a mutable reference to one shared set of values. init() copies them into a widget's
// timers, so a change reaches only widgets created afterwards.
VideoTileTimings& videoTileTimings()
{
    static VideoTileTimings timings;
    return timings;
}

VideoWidget::VideoWidget(QWidget* parent, Type type, const Color& background,
                         const Color& textColor, Flags flags)
    : QWidget(parent),
      type_(type),
      background_(background),
      textColor_(textColor),
      hoverColor_(&easeLinear, [this] { update(); }),
      pulseAnimation_(&easeLinear, [this] { pulseStep(); }),
      geometryAnimation_(
          &easeOutCubicRoot, [this] { geometryStep(); }, 0.0f),
      fade_(
          &easeLinear, [this] { update(); }, 0.0f)
{
    init(flags);
}

VideoWidget::VideoWidget(QWidget* parent, tsubscriptionid subscriptionId, const Color& background,
                         const Color& textColor, Flags flags)
    : VideoWidget(parent, Remote, background, textColor, flags)
{
    subscriptionId_ = subscriptionId;
}

VideoWidget::~VideoWidget()
{
    // The bridges are child objects, deleted by the QWidget base after this class's own members
    // are gone. Detaching them here takes them off the renderers while the widget is still whole.
    cameraBridge_->setRenderer(nullptr);
    desktopBridge_->setRenderer(nullptr);
}

void VideoWidget::init(Flags flags)
{
    flags_ = flags | AnimateGeometry;
    if (!flags.testFlag(ShowStatistics) && config::callsConfig().getFeature("videoStatsVisible"))
        flags_ |= ShowStatistics;
    cameraBridge_ = new VideoRendererWrapper(this);
    desktopBridge_ = new VideoRendererWrapper(this);
    cornerRadius_ = theme().px5;
    pulseColor_ = Color(0, 0xB7, 0, 255);
    hoverColor_.setColor(Color(255, 255, 255, 0));
    pulseAnimation_.setColor(Color(0, 0xB7, 0, 0));
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);

    const VideoTileTimings& timings = videoTileTimings();
    // The timers are members as well as children. They are destroyed before the QWidget base and
    // leave its child list then, so they are not deleted twice.
    for (QTimer* timer : {&weakTimer_, &disableTimer_, &hoverTimer_}) {
        timer->setParent(this);
        timer->setSingleShot(true);
    }
    weakTimer_.setInterval(timings.weakConnectionMs);
    disableTimer_.setInterval(timings.disableMs);
    hoverTimer_.setInterval(timings.hoverMs);
    connect(&weakTimer_, &QTimer::timeout, this, &VideoWidget::weakTimeout);
    connect(&disableTimer_, &QTimer::timeout, this, &VideoWidget::disableTimeout);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { setHovered(false); });

    // The bridges emit from the library's thread. With the widget as context object, Qt runs these
    // lambdas on the widget's thread, so the frame counter is not touched from the library's side.
    connect(cameraBridge_, &VideoRendererWrapper::frameSizeChanged, this,
            [this] { queue("adjustSize"); });
    connect(cameraBridge_, &VideoRendererWrapper::frameReady, this, [this] {
        countFrame();
        queue("updateContent");
    });
    connect(cameraBridge_, &VideoRendererWrapper::error, this, [](const QString& text) {
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal,
                                 QStringLiteral("VideoRenderer (1) error: %0").arg(text));
    });
    connect(desktopBridge_, &VideoRendererWrapper::frameSizeChanged, this,
            [this] { queue("adjustSize"); });
    connect(desktopBridge_, &VideoRendererWrapper::frameReady, this,
            [this] { queue("updateContent"); });
    connect(desktopBridge_, &VideoRendererWrapper::error, this, [](const QString& text) {
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal,
                                 QStringLiteral("VideoRenderer (2) error: %0").arg(text));
    });
}

// The slot is looked up by name at run time, so renaming one compiles but breaks the call. Queuing
// also lets the current handler finish before the tile is resized or repainted.
void VideoWidget::queue(const char* slot)
{
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

base::CallParticipantId VideoWidget::participantId() const
{
    return callerUser_ ? callerUser_->participantId() : base::CallParticipantId();
}

bool VideoWidget::hasVideo() const
{
    return state_ != Disabled && (cameraBridge_->hasFrame() || desktopBridge_->hasFrame());
}

// Tests hasValidFrameSize(), not hasFrame(), so a muted camera still supplies the size. The result
// is -1 x -1 when neither bridge holds an accepted size.
QSize VideoWidget::videoSize() const
{
    if (cameraBridge_->hasValidFrameSize())
        return cameraBridge_->frameSize();
    return desktopBridge_->frameSize();
}

// A renderer may arrive with a picture already in it, and videoStarted is then emitted at once,
// whether or not the bridge is muted. A null renderer only detaches the old one and refits the
// tile.
void VideoWidget::handOver(VideoRendererWrapper* bridge, const voxalin::VideoRendererPtr& renderer)
{
    bridge->setRenderer(renderer);
    if (renderer && renderer->hasFrame() &&
        VideoRendererWrapper::isAcceptedSize(renderer->frameWidth(), renderer->frameHeight()))
        emit videoStarted();
    queue("adjustSize");
}

void VideoWidget::setRenderer(const voxalin::VideoRendererPtr& renderer)
{
    handOver(cameraBridge_, renderer);
}

void VideoWidget::setDesktopRenderer(const voxalin::VideoRendererPtr& renderer)
{
    handOver(desktopBridge_, renderer);
}

void VideoWidget::clearRenderers()
{
    cameraBridge_->setRenderer(nullptr);
    desktopBridge_->setRenderer(nullptr);
}

// More than the size is ignored: muting makes hasFrame() false, which takes the camera out of
// hasVideo(), the layout and the painting. Bridges start muted, so a tile shows no camera picture
// until this is called with false.
void VideoWidget::setIgnoreRendererSize(bool ignore)
{
    cameraBridge_->setMuted(ignore);
    queue("adjustSize");
}

void VideoWidget::setIgnoreDesktopRendererSize(bool ignore)
{
    desktopBridge_->setMuted(ignore);
    queue("adjustSize");
}

void VideoWidget::setVideoDisabled(bool disabled)
{
    // Compares only whether the state is Disabled, so enabling an Active or Muted tile leaves it
    // alone instead of sending it back to Connecting.
    if (disabled != (state_ == Disabled))
        setState(disabled ? Disabled : Connecting);
}

void VideoWidget::setVideoMuted(bool muted)
{
    setState(muted ? Muted : Connecting);
}

void VideoWidget::setCallerUser(base::CallerUser* user)
{
    if (user == callerUser_)
        return;
    callerUser_ = user;
    update();
}

void VideoWidget::setSwitchingTo(base::CallerUser* user)
{
    if (!user)
        return;
    setCallerUser(user);
    setState(Switching);
}

void VideoWidget::setState(State state)
{
    if (state == state_)
        return;
    // Active and Disabled do not use the avatar caption, so leaving one of them fades it in over
    // 300 ms. Going between two caption states, such as Connecting to Switching, starts no new
    // fade, and neither does a change during a running one.
    const bool oldSteady = state_ == Disabled || state_ == Active;
    const bool newSteady = state == Disabled || state == Active;
    if (oldSteady && !newSteady && fade_.isFinished())
        fade_.start(0.0f, 1.0f, 300);
    state_ = state;
    const char* caption = "";
    switch (state) {
        case Disabled:
            caption = QT_TRANSLATE_NOOP("QWidget", "Video disabled");
            statusColor_ = Color(0xF9, 0xF9, 0xF9, 255);
            weakTimer_.stop();
            disableTimer_.stop();
            break;
        case Connecting:
            caption = QT_TRANSLATE_NOOP("QWidget", "Video connecting...");
            statusColor_ = Color(0x2E, 0x7D, 0x6A, 255);
            weakTimer_.stop();
            disableTimer_.stop();
            break;
        case Active:
            caption = QT_TRANSLATE_NOOP("QWidget", "Video active");
            statusColor_ = Color(0, 0xB7, 0, 255);
            disableTimer_.stop();
            break;
        case Switching:
            caption = QT_TRANSLATE_NOOP("QWidget", "Video switching...");
            statusColor_ = Color(0x2E, 0x7D, 0x6A, 255);
            weakTimer_.stop();
            disableTimer_.stop();
            break;
        case Muted:
            caption = QT_TRANSLATE_NOOP("QWidget", "Video muted");
            statusColor_ = Color(0x2E, 0x7D, 0x6A, 255);
            weakTimer_.stop();
            // A muted tile becomes Disabled when this timer runs out. Frames arriving meanwhile
            // only repaint, so they do not stop it.
            disableTimer_.start();
            break;
        case WeakConnection:
            caption = QT_TRANSLATE_NOOP("QWidget", "Weak connection...");
            statusColor_ = Color(0xF3, 0x4F, 0x49, 255);
            break;
    }
    statusText_ = QCoreApplication::translate("QWidget", caption).toUpper();
    if (state == Disabled)
        emit videoDisabled();
    // Passing true emits sizeChanged even when the size stays the same. state_ is set by now, so
    // hasVideo() already answers for the new state.
    adjustSize(true);
    update();
}

// Runs for each queued frame. Disabled ignores it, Muted only repaints, and the waiting states
// become Active, where setState() does the repaint.
void VideoWidget::updateContent()
{
    switch (state_) {
        case Disabled:
            return;
        case Active:
        case Muted:
            update();
            break;
        case Connecting:
        case Switching:
        case WeakConnection:
            setState(Active);
            break;
    }
    // Each frame pushes the deadline on, so WeakConnection comes only after a full interval
    // without one.
    if (state_ == Active)
        weakTimer_.start();
}

void VideoWidget::weakTimeout()
{
    setState(WeakConnection);
}

void VideoWidget::disableTimeout()
{
    setState(Disabled);
    if (flags_.testFlag(AutoHide))
        hide();
}

void VideoWidget::countFrame()
{
    if (!flags_.testFlag(ShowStatistics))
        return;
    // With a window started at 5000 ms, frames up to 6000 are counted, and the first one from 6001
    // on publishes the count and opens the next window. Only an arriving frame updates the rate,
    // so a stalled stream keeps its last value.
    const qint64 now = appClock()->elapsedMs();
    if (now - windowStart_ < 1001) {
        ++frameCount_;
    } else {
        windowStart_ = now;
        framesPerSecond_ = frameCount_;
        frameCount_ = 0;
    }
}

// A size of -1 x -1, meaning none, becomes 0 x 0. Without Upscale the box is first cut to the
// picture's own size, so it never grows: in a 640 x 360 box a 320 x 240 frame stays as it is, but
// with Upscale it becomes 480 x 360.
QSize VideoWidget::fittedSize(QSize size) const
{
    if (size.width() < 0 || size.height() < 0)
        return QSize(0, 0);
    if (flags_.testFlag(FixedSize))
        return size;
    const QSize target = flags_.testFlag(Upscale) ? boundingSize_ : boundingSize_.boundedTo(size);
    return size.scaled(target, Qt::KeepAspectRatio);
}

void VideoWidget::adjustSize(bool reset)
{
    QSize size = boundingSize_;
    // While there is video, a desktop frame sets the shape in preference to the camera's. An idle
    // tile takes the placeholder's logical size, so a 200 x 200 pixmap with a pixel ratio of 2
    // counts as 100 x 100.
    if (hasVideo() && !flags_.testFlag(FixedSize))
        size =
            desktopBridge_->hasFrame() ? desktopBridge_->frameSize() : cameraBridge_->frameSize();
    else if (!placeholder_.isNull())
        size = placeholder_.size() / placeholder_.devicePixelRatio();
    size = fittedSize(size);
    if (size != this->size() || reset) {
        resize(size);
        emit sizeChanged(size);
    }
    if (flags_.testFlag(AutoHide))
        setVisible(hasVideo());
}

void VideoWidget::setMaximumVideoSize(const QSize& size, bool fixed)
{
    if (size == boundingSize_ && fixed == flags_.testFlag(FixedSize))
        return;
    boundingSize_ = size;
    setFlag(FixedSize, fixed);
    adjustSize(false);
}

void VideoWidget::setUpscale(bool on)
{
    if (on == flags_.testFlag(Upscale))
        return;
    setFlag(Upscale, on);
    adjustSize(false);
}

void VideoWidget::setPlaceholder(const QPixmap& pixmap, bool squareWhenIdle)
{
    placeholder_ = pixmap;
    setFlag(SquareWhenIdle, squareWhenIdle);
    adjustSize(false);
    update();
}

void VideoWidget::setSquareWhenIdle(bool on)
{
    if (on == flags_.testFlag(SquareWhenIdle))
        return;
    setFlag(SquareWhenIdle, on);
    adjustSize(false);
    update();
}

void VideoWidget::setPlaceholderText(const QString& text)
{
    if (text == placeholderText_.toString(0, -1))
        return;
    placeholderText_.setText(theme().fontRegular14, text, TextParseOptions());
    update();
}

void VideoWidget::setHoverable(bool on)
{
    if (on == flags_.testFlag(Hoverable))
        return;
    setFlag(Hoverable, on);
    setHovered(false);
}

// Switching off only clears the flag; pulseStep() lets the running cycle reach transparent and
// then stops. Switching on while already on does not restart it.
void VideoWidget::setPulsing(bool on)
{
    const bool was = flags_.testFlag(Pulsing);
    setFlag(Pulsing, on);
    if (on && !was)
        pulseAnimation_.start(Color(0, 0xB7, 0, 0), pulseColor_, 650);
}

void VideoWidget::pulseStep()
{
    update();
    if (!pulseAnimation_.isFinished())
        return;
    // Each finished leg starts the opposite one, 650 ms each way. The cycle can end only on a
    // transparent colour, so a pulse switched off at full colour still fades out.
    const bool transparent = pulseAnimation_.color().alpha() == 0;
    if (!flags_.testFlag(Pulsing) && transparent)
        return;
    if (transparent)
        pulseAnimation_.start(Color(0, 0xB7, 0, 0), pulseColor_, 650);
    else
        pulseAnimation_.start(pulseColor_, Color(0, 0xB7, 0, 0), 650);
}

void VideoWidget::setBorderColor(const Color& color)
{
    borderColor_ = color;
    update();
}

void VideoWidget::setCornerRadius(int radius)
{
    cornerRadius_ = radius;
    update();
}

void VideoWidget::setNameIcons(const QList<RVPixmap*>& icons)
{
    nameIcons_ = icons;
    update();
}

void VideoWidget::setCornerIcons(const QList<RVPixmap*>& icons)
{
    cornerIcons_ = icons;
    update();
}

void VideoWidget::setHovered(bool on)
{
    // A repeated hover only restarts the timer, so the highlight ends one interval after the last
    // movement.
    if (on == hovered_) {
        if (on)
            hoverTimer_.start();
        return;
    }
    hovered_ = on;
    if (on) {
        // Starting from the current colour lets a new fade take over an unfinished one without a
        // jump. The full highlight has alpha 89, from qRound(89.25).
        hoverColor_.start(Color(hoverColor_.color()), Color(255, 255, 255, qRound(0.35 * 255)),
                          150);
        hoverTimer_.start();
        emit hovered();
    } else {
        hoverColor_.start(Color(hoverColor_.color()), Color(255, 255, 255, 0), 150);
    }
}

QSize VideoWidget::frameSizeForGeometry() const
{
    return videoSize();
}

// Moves the tile towards rect and calls done at the end. Without AnimateGeometry that happens
// before the function returns; with it, geometryStep() does the work over 250 ms and done comes
// later.
void VideoWidget::setGeometryAnimated(const QRect& rect, std::function<void()> done)
{
    if (!flags_.testFlag(AnimateGeometry)) {
        hovered_ = false;
        move(rect.topLeft());
        if (rect.size() != boundingSize_ || flags_.testFlag(FixedSize)) {
            boundingSize_ = rect.size();
            setFlag(FixedSize, false);
            adjustSize(false);
        }
        adjustSize(true);
        if (done)
            done();
        return;
    }
    // No signal of the widget, such as sizeChanged or clicked, gets out until geometryStep()
    // unblocks them. Its final adjustSize(true) then reports the resulting size.
    blockSignals(true);
    savedFlags_ = flags_;
    setFlag(Hoverable, false);
    hovered_ = false;
    if (!flags_.testFlag(FixedSize)) {
        geometryFrom_ = geometry();
    } else {
        // The picture's place inside the letterboxed tile.
        const QSize frame = frameSizeForGeometry();
        // With a 400 x 300 tile and a 1280 x 720 frame the picture is 400 x 225, so the animation
        // starts 37 pixels below the tile's top, (300 - 225) / 2 rounded down. With no frame size
        // it starts from a point in the tile's middle.
        QSize fitted = frame.width() < 0 || frame.height() < 0
                           ? QSize(0, 0)
                           : frame.scaled(boundingSize_, Qt::KeepAspectRatio);
        geometryFrom_ = QRect(x() + (boundingSize_.width() - fitted.width()) / 2,
                              y() + (boundingSize_.height() - fitted.height()) / 2, fitted.width(),
                              fitted.height());
    }
    geometryTo_ = rect;
    geometryDone_ = std::move(done);
    geometryAnimation_.start(0.0f, 1.0f, 250);
}

void VideoWidget::geometryStep()
{
    if (geometryAnimation_.isFinished()) {
        // Signals and flags must be back before adjustSize(true), or its sizeChanged would be
        // swallowed and the size worked out with the animation's flags.
        blockSignals(false);
        flags_ = savedFlags_;
        adjustSize(true);
        if (geometryDone_) {
            // The callback is moved out first because it may start another animation, which stores
            // its own callback in geometryDone_; clearing the member after the call would erase
            // that one.
            const std::function<void()> done = std::move(geometryDone_);
            geometryDone_ = nullptr;
            done();
        }
        return;
    }
    const double t = geometryAnimation_.value();
    auto mix = [t](int a, int b) { return roundHalfAway(a + (b - a) * t); };
    move(mix(geometryFrom_.left(), geometryTo_.left()),
         mix(geometryFrom_.top(), geometryTo_.top()));
    const QSize size(mix(geometryFrom_.width(), geometryTo_.width()),
                     mix(geometryFrom_.height(), geometryTo_.height()));
    // The interpolated size is only the box; adjustSize() fits the picture into it, so the tile
    // itself can be narrower or lower.
    if (size != boundingSize_ || flags_.testFlag(FixedSize)) {
        boundingSize_ = size;
        setFlag(FixedSize, false);
        adjustSize(false);
    }
}

void VideoWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void VideoWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (flags_.testFlag(Hoverable))
        setHovered(true);
    if (flags_.testFlag(PassMouseMoves))
        event->ignore();
}

void VideoWidget::enterEvent(QEnterEvent* event)
{
    if (flags_.testFlag(Hoverable))
        setHovered(true);
    QWidget::enterEvent(event);
}

void VideoWidget::leaveEvent(QEvent* event)
{
    if (flags_.testFlag(Hoverable))
        setHovered(false);
    QWidget::leaveEvent(event);
}

// All sizes follow the tile's height. At 400 pixels the bar is 22 high (400 * 0.055), provided
// roundS leaves its limits 20 and 60 unscaled, and the font size is roundS(22 / 10 + 9), which
// integer division makes roundS(11). An avatar needs a bar at least px48 high.
VideoWidget::NameLabelMetrics VideoWidget::nameLabelMetrics(int tileHeight)
{
    NameLabelMetrics m;
    m.pad = std::clamp(roundHalfAway(tileHeight * 0.015), theme().px2, theme().px6);
    m.height = std::clamp(roundHalfAway(tileHeight * 0.055), roundS(20), roundS(60));
    m.fontSize = roundS(m.height / 10 + 9);
    m.avatar = m.height >= theme().px48;
    return m;
}

void VideoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(opacity_);
    const int w = width();
    const int h = height();
    const int r = cornerRadius_;
    const bool video = hasVideo();

    const bool clip = video ? (flags_ & (Rounded | SquareBottom)) != 0
                            : !(flags_.testFlag(SquareWhenIdle) && !flags_.testFlag(Rounded));
    if (clip) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        // With SquareBottom the path is made r taller, so its lower curves fall below the widget:
        // at h = 200 and r = 5 they begin at 200, and the bottom corners stay square.
        path.addRoundedRect(QRectF(0, 0, w, flags_.testFlag(SquareBottom) ? h + r : h), r, r);
        p.setClipPath(path);
    }

    bool pictureDrawn = false;
    if (video && (state_ == Active || state_ == Switching || state_ == WeakConnection))
        pictureDrawn = paintPictures(p);
    else
        paintIdle(p);

    if (callerUser_ && state_ != Disabled) {
        // An active tile gets the name label if it is wider than px50. In the other states the
        // avatar caption appears, but not over a placeholder.
        if (state_ == Active) {
            if (w > theme().px50)
                paintNameLabel(p);
        } else if (placeholder_.isNull()) {
            paintAvatarCaption(p, pictureDrawn);
        }
    }

    const bool outlines = flags_.testFlag(Rounded) && !flags_.testFlag(SquareBottom);
    if (!pulseAnimation_.isFinished() && outlines) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outlinePen(pulseAnimation_.color(), theme().px3));
        p.setBrush(Qt::transparent);
        p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    }
    if ((hovered_ || !hoverColor_.isFinished()) && outlines && flags_.testFlag(Hoverable)) {
        QColor color = hoverColor_.color();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outlinePen(color, theme().px3));
        color.setAlphaF(0.1f);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    }
    if (!borderColor_.isNull()) {
        p.setPen(outlinePen(static_cast<const QPen&>(borderColor_).color(), theme().px2));
        p.setBrush(Qt::transparent);
        if (flags_.testFlag(Rounded))
            p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
        else
            p.drawRect(QRect(0, 0, w - 1, h - 1));
    }
}

// When both sources have frames, the desktop picture takes the tile and the camera the corner; a
// single source is the main picture. Returns true only if a usable main picture was painted, which
// tells paintAvatarCaption() to dim it instead of covering it.
bool VideoWidget::paintPictures(QPainter& p)
{
    const int w = width();
    const int h = height();
    VideoRendererWrapper* main = cameraBridge_;
    VideoRendererWrapper* inset = desktopBridge_;
    if (desktopBridge_->hasFrame())
        std::swap(main, inset);

    bool drawn = false;
    if (main->hasFrame()) {
        // The lock lasts to the end of this block because image points into the locked buffer. It
        // is released before the inset takes its own, so the two are never held together.
        FrameLock lock(main->renderer());
        const voxalin::RendererFrameBuffer buffer = lock.buffer();
        if (goodBuffer(buffer)) {
            const QImage image = wrap(buffer);
            QRect target(0, 0, w, h);
            if (flags_.testFlag(FixedSize)) {
                const QSize fitted = image.size().scaled(boundingSize_, Qt::KeepAspectRatio);
                target = QRect(QPoint((w - fitted.width()) / 2, (h - fitted.height()) / 2), fitted);
            }
            const QSize fitted = image.size() == target.size()
                                     ? image.size()
                                     : image.size().scaled(target.size(), Qt::KeepAspectRatio);
            const QRect place(target.topLeft(), fitted);
            // The opaque picture hides the background where it covers the
            // whole tile at full opacity.
            if (place != rect() || p.opacity() < 1.0)
                p.fillRect(rect(), static_cast<const QBrush&>(background_));
            // A large frame goes straight into the painted image in bands
            // where the painter would only copy it; a shrinking one is
            // averaged straight there.
            const DeviceRows rows = deviceRows(p, place);
            if (rows.first && fitted == image.size())
                copyRows(image, rows);
            else if (rows.first && canAverage(image, fitted))
                averageInto(image, fitted, rows);
            else
                p.drawImage(place.topLeft(), smoothScaled(image, fitted));
            if (flags_.testFlag(ShowStatistics))
                paintStatistics(p, buffer.width, buffer.height);
            drawn = true;
        } else {
            p.fillRect(rect(), Qt::red);
        }
    } else {
        p.fillRect(rect(), static_cast<const QBrush&>(background_));
    }

    if (inset->hasFrame()) {
        FrameLock lock(inset->renderer());
        const voxalin::RendererFrameBuffer buffer = lock.buffer();
        if (goodBuffer(buffer)) {
            const QImage image = wrap(buffer);
            // The inset gets at most a quarter of each side: in a 640 x 360 tile the box is 160 x
            // 90, and a 640 x 480 camera frame becomes 120 x 90.
            const QSize fitted =
                image.size().scaled(QSize(int(w * 0.25), int(h * 0.25)), Qt::KeepAspectRatio);
            const QImage small = smoothScaled(image, fitted);
            const QRect place(w - theme().px12 - fitted.width(), h - theme().px12 - fitted.height(),
                              small.width(), small.height());
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath path;
            path.addRoundedRect(QRectF(place), cornerRadius_, cornerRadius_);
            // This replaces the rounded clip from paintEvent(), and clipping is off after the
            // inset, so what paintEvent() draws later is not cut by either path.
            p.setClipPath(path);
            p.drawImage(place.topLeft(), small);
            QColor red(Qt::red);
            red.setAlphaF(0.5f);
            const QPen pen = outlinePen(red, theme().px1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const qreal half = pen.widthF() / 2;
            p.drawRoundedRect(QRectF(place).adjusted(half, half, -half, -half), cornerRadius_,
                              cornerRadius_);
            p.setClipping(false);
        }
    }
    return drawn;
}

void VideoWidget::paintIdle(QPainter& p)
{
    if (placeholder_.isNull())
        return;
    const int w = width();
    const int h = height();
    p.fillRect(rect(), static_cast<const QBrush&>(background_));
    const QSize size = placeholder_.size() / placeholder_.devicePixelRatio();
    const bool text = !placeholderText_.toString(0, -1).isEmpty();
    const int textHeight = text ? theme().fontRegular14->height + theme().px16 : 0;
    // Centres the pixmap, then moves it up by the whole text height if there is text. With h =
    // 300, a pixmap 100 high and no text, top is 149 - 49 = 100.
    const int top = (h - 1) / 2 - textHeight - (size.height() - 1) / 2;
    const int left = (w - 1) / 2 - (size.width() - 1) / 2;
    p.drawPixmap(left, top, placeholder_);
    if (text) {
        p.setPen(static_cast<const QPen&>(textColor_));
        placeholderText_.draw(p, 0, top + size.height() - 1 + theme().px16, w, Qt::AlignHCenter);
    }
}

void VideoWidget::paintNameLabel(QPainter& p)
{
    const int w = width();
    const int h = height();
    const NameLabelMetrics m = nameLabelMetrics(h);
    const Font font(m.fontSize, 0, 1);
    const QString name = callerUser_->name();
    const int avatarPart = m.avatar ? m.height : theme().px6;
    // The cap of w - px12 leaves a px6 margin on both sides of a long name, which is elided below.
    // Room for the icons is added afterwards.
    const int lw =
        std::min(font->metrics.horizontalAdvance(name) + theme().px6 + 2 * m.pad + avatarPart,
                 w - theme().px12);
    int iconsWidth = 0;
    for (RVPixmap* icon : nameIcons_)
        iconsWidth += (iconsWidth ? theme().px4 : 0) + (icon ? icon->width() : 0);
    const int top = h - theme().px6 - m.height;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x80));
    p.drawRoundedRect(QRect(theme().px6, top, lw + iconsWidth, m.height), theme().px3, theme().px3);
    QRect nameRect(QPoint(theme().px6 + m.pad + (m.avatar ? 0 : theme().px6), top + m.pad),
                   QPoint(theme().px6 + lw - 1 - m.pad, h - theme().px6 - 1 - m.pad));
    if (m.avatar) {
        const QRect avatarRect(nameRect.left(), nameRect.top(), nameRect.height(),
                               nameRect.height());
        if (base::AvatarProvider* provider = callerUser_->avatarProvider())
            paintAvatar(p, provider, avatarRect, theme().fontRegular14, 0, 0);
        nameRect.setLeft(avatarRect.right() + 1 + theme().px6);
    }
    p.setFont(font->font);
    p.setPen(Qt::white);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               font->metrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    int x = lw;
    for (RVPixmap* icon : nameIcons_) {
        if (!icon)
            continue;
        p.drawPixmap(x, top + (m.height - icon->height()) / 2, icon->pixmap());
        x += icon->width() + theme().px4;
    }
    x = theme().px6;
    for (RVPixmap* icon : cornerIcons_) {
        if (!icon)
            continue;
        p.drawPixmap(x, theme().px6, icon->pixmap());
        x += icon->width() + theme().px4;
    }
    p.restore();
}

void VideoWidget::paintAvatarCaption(QPainter& p, bool pictureDrawn)
{
    const int w = width();
    const int h = height();
    const float fade = fade_.value();
    // Over a picture the background reaches at most 0.75 opacity, so the last frame of a switching
    // or weak stream stays visible behind the caption. Without one it covers the tile once the
    // fade is done.
    p.setOpacity(pictureDrawn ? fade * 0.75 : fade);
    p.fillRect(rect(), static_cast<const QBrush&>(background_));
    p.setOpacity(fade);

    // The other sizes derive from the avatar side a. A tile 200 high gives a = 80, if roundS
    // leaves the limits unscaled, with pad 16, glow 8 and font sizes roundS(14) and roundS(11).
    const int a = std::clamp(roundHalfAway(h * 0.4), roundS(20), roundS(150));
    const Font nameFont(roundS(a / 20 + 10), 0, 1);
    const Font statusFont(roundS(a / 20 + 7), 0, 1);
    const int pad = roundHalfAway(a * 0.2);
    const QString name =
        nameFont->metrics.elidedText(callerUser_->name(), Qt::ElideRight, w - 2 * pad);
    QString status = statusText_;
    // A status that is too wide is cut to its last word before eliding: VIDEO CONNECTING... keeps
    // CONNECTING... with its leading blank. A text without a blank is elided whole.
    if (statusFont->metrics.horizontalAdvance(status) >= w - pad) {
        const int blank = status.lastIndexOf(QLatin1Char(' '));
        status = statusFont->metrics.elidedText(blank >= 0 ? status.mid(blank) : status,
                                                Qt::ElideRight, w - pad);
    }
    const int block = std::max({nameFont->metrics.horizontalAdvance(name),
                                statusFont->metrics.horizontalAdvance(status), a});
    const int x0 = (w - block) / 2;
    const int y0 = (h - (a + pad + theme().px12 + nameFont->height + statusFont->height)) / 2;
    const QRect square(x0 + (block - a) / 2, y0, a, a);

    const int glow = roundHalfAway(a * 0.1);
    QRadialGradient gradient(QRectF(square).center(), a / 2.0 + glow);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, Qt::transparent);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(square.adjusted(-glow, -glow, glow, glow));
    if (base::AvatarProvider* provider = callerUser_->avatarProvider()) {
        // Comparing for equality works because std::clamp returns the upper limit itself for any
        // tile tall enough.
        const Font initials =
            a == roundS(150) ? Font(roundS(35), 0, 1) : Font(roundS(14), Font::Bold, 0);
        paintAvatar(p, provider, square, initials, 0, 0);
    }
    p.setPen(Qt::white);
    p.setFont(nameFont->font);
    const int nameTop = y0 + a + pad;
    p.drawText(QRect(x0, nameTop, block, nameFont->height), Qt::AlignHCenter, name);
    p.setPen(static_cast<const QPen&>(statusColor_));
    p.setFont(statusFont->font);
    p.drawText(QRect(x0, nameTop + nameFont->height + theme().px12, block, statusFont->height),
               Qt::AlignHCenter, status);
}

void VideoWidget::paintStatistics(QPainter& p, int frameWidth, int frameHeight)
{
    const int w = width();
    const int h = height();
    const QRect badge(QPoint(w - roundS(120), h - roundS(18)), QPoint(w - 1, h - 1));
    const QString text =
        QStringLiteral("%0 x %1 x %2 FPS").arg(frameWidth).arg(frameHeight).arg(framesPerSecond_);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x80));
    p.drawRoundedRect(badge, theme().px5, theme().px5);
    p.setPen(Qt::white);
    // The font grows by one step per full 500 pixels of tile height: int(h * 0.002) is 0 below 500
    // and 2 at 1000.
    p.setFont(Font(roundS(int(h * 0.002) + 10), 0, 0)->font);
    p.drawText(badge, Qt::AlignCenter, text);
    p.restore();
}

}  // namespace crv::gui
