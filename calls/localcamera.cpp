/*
 * Shows the user's camera through a send-only library connection that lasts from start() until
 * stop() or destruction. The library reports the camera's renderer to OnRendererChanged(), which
 * stores it under mutex_ and passes it on with rendererChanged. The mutex guards renderer_ alone;
 * connection_ is used without a lock, so start(), stop() and the destructor belong on one thread.
 */
#include "calls/localcamera.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include "app/core/applog.h"
#include "calls/callsmodule.h"

namespace crv::calls {

namespace {

// Camera track, receiving neither video nor audio.
constexpr quint32 kPreviewFlags =
    voxalin::SendVideo | voxalin::NoReceiveVideo | voxalin::NoReceiveAudio;

}  // namespace

LocalCamera::LocalCamera()
{
    // Queued connections can carry the renderer only as a registered type.
    qRegisterMetaType<voxalin::VideoRendererPtr>("voxalin::VideoRendererPtr");
}

LocalCamera::~LocalCamera()
{
    if (connection_)
        closeConnection();
    QMutexLocker lock(&mutex_);
    renderer_.reset();
}

bool LocalCamera::start()
{
    if (connection_)
        return false;
    connection_ = rtcCreateConnection(this, 0);
    if (!connection_)
        return false;
    connection_->createPeerConnection(kPreviewFlags);
    return true;
}

void LocalCamera::stop()
{
    if (!connection_)
        return;
    // Listeners get a null renderer while the connection is still open, so they can drop the old
    // one before it closes. Clearing renderer_ afterwards makes a hand-over of the old renderer
    // still waiting in the event queue fail its comparison.
    emit rendererChanged(voxalin::VideoRendererPtr());
    closeConnection();
    QMutexLocker lock(&mutex_);
    renderer_.reset();
}

voxalin::VideoRendererPtr LocalCamera::renderer() const
{
    QMutexLocker lock(&mutex_);
    return renderer_;
}

void LocalCamera::closeConnection()
{
    if (voxalin::VideoRendererPtr local = connection_->getRenderer(voxalin::LocalVideo))
        local->removeAllListeners();
    connection_->close();
    rtcReleaseConnection(connection_);
    connection_ = nullptr;
}

void LocalCamera::OnRendererChanged(voxalin::VideoRendererPtr renderer,
                                    voxalin::VideoRendererType type)
{
    if (type != voxalin::LocalVideo)
        return;
    {
        // The lock ends before the signal, because a directly connected slot may call renderer(),
        // which takes the same non-recursive mutex.
        QMutexLocker lock(&mutex_);
        renderer_ = renderer;
    }
    if (QThread::currentThread() == thread()) {
        emit rendererChanged(renderer);
        return;
    }
    // Handed over on this object's thread, and only while still current: a
    // stop or a newer renderer may have come first.
    QMetaObject::invokeMethod(
        this,
        [this, renderer] {
            if (this->renderer() == renderer)
                emit rendererChanged(renderer);
        },
        Qt::QueuedConnection);
}

void LocalCamera::OnError(const std::string& text)
{
    AppLog::instance()->msgv("camera", AppLog::Error, true, LogNormal,
                             QStringLiteral("OnError(): %1")
                                 .arg(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

}  // namespace crv::calls
