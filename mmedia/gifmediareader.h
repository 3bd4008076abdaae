/*
 * Declares a reader without sound: the audio methods return constants, and only the video side has
 * state. The source bytes, the buffer over them and the decoder on that buffer form a chain in
 * which each member uses the one before it.
 */
#pragma once

#include "mmedia/mediareader.h"

#include <QBuffer>
#include <QByteArray>
#include <memory>

class QIODevice;
class QImageReader;

namespace crv::mmedia {

// Media reader for animated GIF images over QImageReader.
class GifMediaReader : public MediaReader {
public:
    GifMediaReader(const QByteArray& data, bool scanDuration);
    GifMediaReader(QIODevice* device, bool scanDuration);
    // Defined in the source file, because unique_ptr needs the complete QImageReader type to
    // delete it.
    ~GifMediaReader() override;

    bool open() override;
    void close() override;
    // Stays 0 unless the reader was made with scanDuration and has been opened.
    ttime_ms duration() const override { return totalMs_; }
    void setPosition(ttime_ms position) override;
    QImage previewImage() override;
    qint32 rotation() const override { return 0; }
    bool isAnimation() const override { return false; }
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return false; }
    qint32 audioFormat() const override { return 0; }
    qint32 audioSampleRate() const override { return 0; }
    qint64 audioSamplesCount() const override { return 0; }
    double audioClock() const override { return 0.0; }
    qint32 readAudio(QByteArray&, qint64&) override { return NotOpen; }
    qint32 readVideoFrame(VideoFrame* frame, bool fromQueue) override;

private:
    void rewind();

    bool opened_ = false;
    QByteArray data_;
    // Declared after data_ and before imageReader_: members are destroyed in reverse, so the
    // decoder goes before the buffer it reads.
    QBuffer buffer_;
    std::unique_ptr<QImageReader> imageReader_;
    qint32 framesLeft_ = 0;
    qint32 timeMs_ = 0;
    QImage preview_;
    qint64 totalMs_ = 0;
    // When set, open() decodes nearly the whole animation once, and setPosition() can reach frames
    // other than the first.
    bool scanDuration_ = false;
};

}  // namespace crv::mmedia
