#pragma once

#include "mmedia/mediareader.h"

#include <QByteArray>
#include <memory>

class QIODevice;

namespace crv::mmedia {

// Media reader over FFmpeg, from bytes in memory or from a device (not owned).
class FFmpegMediaReader : public MediaReader {
public:
    explicit FFmpegMediaReader(const QByteArray& data);
    explicit FFmpegMediaReader(QIODevice* device);
    ~FFmpegMediaReader() override;

    bool open() override;
    void close() override;
    ttime_ms duration() const override;
    void setPosition(ttime_ms position) override;
    QImage previewImage() override;
    qint32 rotation() const override;
    bool isAnimation() const override;
    bool hasVideo() const override;
    bool hasAudio() const override;
    qint32 audioFormat() const override;
    qint32 audioSampleRate() const override;
    qint64 audioSamplesCount() const override;
    double audioClock() const override;
    qint32 readAudio(QByteArray& pcm, qint64& samples) override;
    qint32 readVideoFrame(VideoFrame* frame, bool fromQueue) override;

    // Sound alone whose length was guessed from the bit rate (a VBR file
    // without an index): counts it from every packet and goes back to the
    // start. Reads the whole source: never on the GUI thread for a file of
    // any size. Call it after open and before any reading.
    bool measureLength();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace crv::mmedia
