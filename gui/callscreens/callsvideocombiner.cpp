/*
 * Turns a hidden video surface into the frames of a recording. setRecordingEnabled() builds the
 * buffers, ties the surface to clicks in the visible call view and starts a timer; each tick
 * paints the surface into image_, converts it to planar YUV in frame_ and passes that to the
 * recorder. Switching off, which a disconnecting call also causes, undoes all of this. The
 * buffers, the scaler and the screen connections live only as long as one recording, while the
 * surface and the timer stay for the combiner's life.
 */
#include "gui/callscreens/callsvideocombiner.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "calls/callentity.h"
#include "gui/callscreens/callscreenaccess.h"
#include "gui/callscreens/callvideolayout.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/callwidget.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/callsrecorder.h"
#include "mmedia/mediareader.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>

extern "C" {
#include <libswscale/swscale.h>
}

namespace crv::calls {

namespace {

constexpr const char* kCategory = "calls:videocombiner";
// Both setRecordingEnabled() and onTimer() must use this index, or the ticks would look at another
// recorder than the one set up.
constexpr qint32 kRemoteRecorder = 2;

CallsVideoCombiner* g_combiner = nullptr;

QColor background()
{
    const gui::Color& c = gui::style.callBackground;
    return c.isNull() ? QColor(Qt::black) : c->color;
}

}  // namespace

CallsVideoCombiner* CallsVideoCombiner::instance()
{
    if (!g_combiner)
        g_combiner = new CallsVideoCombiner;
    return g_combiner;
}

CallsVideoCombiner* CallsVideoCombiner::existing()
{
    return g_combiner;
}

void CallsVideoCombiner::deleteInstance()
{
    delete g_combiner;
    g_combiner = nullptr;
}

CallsVideoCombiner::CallsVideoCombiner()
    : surface_(new gui::CallVideoSurface(
          nullptr, QSize(gui::scaled(120, gui::style.scale), gui::scaled(120, gui::style.scale)),
          gui::style.callBackground.lighter(115))),
      timer_(new QTimer)
{
    surface_->resize(kWidth, kHeight);
    surface_->hide();
    surface_->setPagingButtonsHidden(true);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &CallsVideoCombiner::onTimer);
}

// release() drops the screen connections first, as their lambdas hold the bare surface pointer.
// Clearing g_combiner also covers a combiner deleted other than through deleteInstance().
CallsVideoCombiner::~CallsVideoCombiner()
{
    release();
    delete timer_;
    surface_->deleteLater();
    if (g_combiner == this)
        g_combiner = nullptr;
}

bool CallsVideoCombiner::hasResources() const
{
    return image_ || frame_ || scaler_;
}

// The main window is recognised by its native handle, then its descendants are searched for the
// one that implements CallScreenAccess. The interface is no QWidget, hence the dynamic_cast and
// the two results: the widget is returned and the interface goes into access, both null when
// nothing is found.
QWidget* CallsVideoCombiner::callScreenWidget(gui::CallScreenAccess** access)
{
    *access = nullptr;
    QWindow* handle = UiFacade::isRegistered() ? UiFacade::instance()->mainWindowHandle() : nullptr;
    if (!handle)
        return nullptr;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowHandle() != handle)
            continue;
        const QList<QWidget*> children = window->findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (auto* screen = dynamic_cast<gui::CallScreenAccess*>(child)) {
                *access = screen;
                return child;
            }
        }
    }
    return nullptr;
}

void CallsVideoCombiner::setRecordingEnabled(bool on, const QString& locationPath)
{
    CallEntity* call = callEntity();
    // Only switching on needs an active call; switching off has to work while the call is already
    // disconnecting.
    if (on && (!call || call->state() != ACTIVE)) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "CallsVideoCombiner::setRecordingEnabled() call is not active");
        return;
    }
    // Repeated requests stop here, so prepare() cannot connect the screen's signals twice.
    if (on == enabled_)
        return;
    CallsRecorder* recorder = CallsRecorder::instance(kRemoteRecorder);
    if (on) {
        prepare();
        surface_->activate();
        surface_->clickCentralVideo();
        gui::CallScreenAccess* screen = nullptr;
        callScreenWidget(&screen);
        const tsubscriptionid central = screen ? screen->centralSubscriptionId() : 0;
        // The user already has a central video that the hidden surface does not show. The surface
        // may not have that stream yet, so onTimer() makes the switch once it does.
        if (central != 0 && central != surface_->centralSubscriptionId())
            followCentral_ = true;
        if (!recorder->isInitialised())
            recorder->init(locationPath, nullptr, true);
        timer_->start();
        enabled_ = true;
        return;
    }
    if (recorder->isInitialised())
        recorder->reset();
    timer_->stop();
    // Zero makes the next recording count its frame times from its own first frame.
    startMs_ = 0;
    surface_->deactivate();
    followCentral_ = false;
    release();
    enabled_ = false;
}

void CallsVideoCombiner::prepare()
{
    if (!image_)
        image_ = std::make_unique<QImage>(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // The record points into the pixel vector, so the vector gets its full size before data() is
    // taken and must not grow afterwards.
    if (!frame_) {
        frame_ = std::make_unique<Frame>();
        frame_->pixels.assign(size_t(kFrameBytes), 0);
        voxalin::VideoFrameData& r = frame_->record;
        r.direction = 1;
        r.width = kWidth;
        r.height = kHeight;
        r.data = frame_->pixels.data();
        r.strideY = kWidth;
        r.strideU = kWidth / 2;
        r.strideV = kWidth / 2;
        r.renderTimeMs = 0;
        r.size = kFrameBytes;
        // Source and destination have the same size, so only the pixel format is converted.
        // Premultiplied ARGB32 lies in memory as B, G, R, A on little-endian machines, which is
        // what BGRA names.
        if (!scaler_)
            scaler_ = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight,
                                     AV_PIX_FMT_YUV420P, 0, nullptr, nullptr, nullptr);
    }
    gui::CallScreenAccess* screen = nullptr;
    QWidget* screenWidget = callScreenWidget(&screen);
    auto* view = screenWidget ? screenWidget->findChild<gui::CallWidget*>() : nullptr;
    // Recording goes on without a call view; the hidden surface then just does not follow the
    // user's clicks.
    if (!view)
        return;
    gui::CallVideoSurface* surface = surface_;
    screenConnections_.append(connect(
        view, &gui::CallWidget::videoClicked, this,
        [surface](tsubscriptionid subscriptionId) { surface->selectRemoteVideo(subscriptionId); }));
    screenConnections_.append(
        connect(view, &gui::CallWidget::videoHovered, this, [surface](tsubscriptionid) {
            if (surface->centralSubscriptionId() != 0)
                surface->ensureVideoLayoutVisible();
        }));
    // Paging moves the call's subscriptions, which the hidden surface follows
    // by itself; paging it again would skip a page. Only its row scrolls here.
    screenConnections_.append(
        connect(view, &gui::CallWidget::scrollVideosButtonClicked, this, [surface](int direction) {
            gui::CallVideoLayout* layout = surface->videoLayout();
            if (surface->centralVideo() && layout &&
                (layout->canScrollLeft() || layout->canScrollRight()))
                surface->scrollVideos(direction);
        }));
}

// Can be called repeatedly: each pointer is null and the list empty after the first time. The
// destructor uses it too, recording or not.
void CallsVideoCombiner::release()
{
    image_.reset();
    frame_.reset();
    if (scaler_) {
        sws_freeContext(scaler_);
        scaler_ = nullptr;
    }
    for (const QMetaObject::Connection& c : std::as_const(screenConnections_))
        disconnect(c);
    screenConnections_.clear();
}

void CallsVideoCombiner::onTimer()
{
    // Nothing is written unless the recorder and all buffers are ready. The time base is set below
    // this check, so it starts with the first frame really rendered.
    CallsRecorder* recorder = CallsRecorder::existing(kRemoteRecorder);
    if (!recorder || !recorder->isInitialised() || !image_ || !frame_ || !scaler_)
        return;
    if (followCentral_) {
        gui::CallScreenAccess* screen = nullptr;
        callScreenWidget(&screen);
        const tsubscriptionid s = screen ? screen->centralSubscriptionId() : 0;
        if (s != 0 && surface_->hasRemoteVideo(s)) {
            surface_->selectRemoteVideo(s);
            followCentral_ = false;
        } else {
            // Keeps waiting while the screen has a central video that the surface lacks, and gives
            // up once the screen has none.
            followCentral_ = s != 0;
        }
    }
    // The image is reused, so without the fill the last frame would remain wherever the surface
    // paints nothing.
    image_->fill(background());
    const qint64 now = appClock()->elapsedMs();
    if (startMs_ == 0)
        startMs_ = now;
    frame_->record.renderTimeMs = now - startMs_;
    surface_->render(image_.get(), QPoint(0, 0), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const uint8_t* source[1] = {image_->constBits()};
    const int sourceStride[1] = {int(image_->bytesPerLine())};
    // The three planes lie one after another: 921600 bytes of Y, then U and V of 640 x 360 =
    // 230400 bytes each. U starts at 921600, V at 1152000, and the end at 1382400 is kFrameBytes.
    quint8* y = frame_->pixels.data();
    quint8* u = y + kWidth * kHeight;
    quint8* v = u + (kWidth / 2) * (kHeight / 2);
    uint8_t* destination[3] = {y, u, v};
    const int destinationStride[3] = {kWidth, kWidth / 2, kWidth / 2};
    const int rows =
        sws_scale(scaler_, source, sourceStride, 0, kHeight, destination, destinationStride);
    // sws_scale returns the number of rows written; a frame with any other count than 720 is
    // logged and dropped, and the next tick tries again.
    if (rows != kHeight) {
        mmedia::logFFmpegError(rows, "FFmpeg: sws_scale");
        return;
    }
    recorder->recordVideoFrame(frame_->record);
}

// Harmless when nothing is being recorded, as setRecordingEnabled() returns early. The path is not
// read when switching off.
void CallsVideoCombiner::callStateChanged(CallStates state)
{
    if (state == DISCONNECTING)
        setRecordingEnabled(false, QString());
}

}  // namespace crv::calls
