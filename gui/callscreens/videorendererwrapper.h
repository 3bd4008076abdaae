// Ties one renderer of the call library to the GUI thread: keeps the accepted
// frame size, re-emits the library's notices as signals and gives locked
// access to the current picture.
#pragma once

#include "voxalin/voxalin.h"

#include <QObject>
#include <QPixmap>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <string>

namespace crv::gui {

class VideoRendererWrapper : public QObject, public voxalin::IVideoRendererEvents {
    Q_OBJECT

public:
    explicit VideoRendererWrapper(QObject* parent = nullptr);
    ~VideoRendererWrapper() override;

    void setRenderer(const voxalin::VideoRendererPtr& renderer);
    voxalin::VideoRendererPtr renderer() const { return renderer_; }

    // -1 x -1 when no accepted size is held.
    QSize frameSize() const;
    bool hasFrame() const;
    bool hasValidFrameSize() const;
    bool isMuted() const { return muted_; }
    void setMuted(bool muted) { muted_ = muted; }

    // Unlocked: the caller holds the renderer's lock and has a renderer.
    voxalin::RendererFrameBuffer frameBuffer() const;
    // A copy of the current picture, or a null pixmap.
    QPixmap grabFrame() const;

    static bool isAcceptedSize(int width, int height);

    // Library thread.
    void OnFrameSizeChanged(int32_t width, int32_t height) override;
    void OnFrameReady() override;
    void OnError(const std::string& text) override;

signals:
    void frameSizeChanged(int width, int height);
    void frameReady();
    void error(QString description);

private:
    static uint64_t pack(int width, int height);
    void storeSize(int width, int height);

    bool muted_ = true;
    voxalin::VideoRendererPtr renderer_;
    // Width in the high half, height in the low half: written by the
    // library's thread and read by the GUI thread together.
    std::atomic<uint64_t> frameSize_;
};

}  // namespace crv::gui
