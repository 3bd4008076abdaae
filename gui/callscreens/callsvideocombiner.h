// Records the call's video as the user sees it: a hidden copy of the call
// screen's video surface, rendered five times a second into a 1280 x 720
// picture that goes to the remote-video recorder.
#pragma once

#include "base/callwatcher.h"
#include "voxalin/voxalin.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QImage;
class QTimer;
class QWidget;
struct SwsContext;

namespace crv::gui {
class CallScreenAccess;
class CallVideoSurface;
}  // namespace crv::gui

namespace crv::calls {

class CallsVideoCombiner : public QObject, public CallWatcher {
    Q_OBJECT

public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr int kIntervalMs = 200;
    static constexpr quint64 kFrameBytes = quint64(kWidth) * kHeight * 3 / 2;

    // The process-wide combiner, made on first use on the GUI thread.
    static CallsVideoCombiner* instance();
    // The combiner if it was made, else null.
    static CallsVideoCombiner* existing();
    static void deleteInstance();

    CallsVideoCombiner();
    ~CallsVideoCombiner() override;

    void setRecordingEnabled(bool on, const QString& locationPath);
    bool isEnabled() const { return enabled_; }
    bool isFollowingCentral() const { return followCentral_; }
    // Whether the picture, frame and scaler of a recording exist.
    bool hasResources() const;
    gui::CallVideoSurface* surface() const { return surface_; }
    QTimer* timer() const { return timer_; }

    void callStateChanged(CallStates state) override;

public slots:
    void onTimer();

private:
    struct Frame {
        voxalin::VideoFrameData record;
        std::vector<quint8> pixels;
    };

    void prepare();
    void release();
    // The main window's call screen and its call view; null without them.
    static QWidget* callScreenWidget(gui::CallScreenAccess** access);

    gui::CallVideoSurface* surface_;
    QTimer* timer_;
    bool enabled_ = false;
    std::unique_ptr<QImage> image_;
    std::unique_ptr<Frame> frame_;
    SwsContext* scaler_ = nullptr;
    bool followCentral_ = false;
    qint64 startMs_ = 0;
    QList<QMetaObject::Connection> screenConnections_;
};

}  // namespace crv::calls
