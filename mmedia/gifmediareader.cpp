/*
 * Plays an animated image from memory through a QImageReader and adds up the frame delays to time
 * each frame. The decoder only moves forward, so every step back goes through rewind(), which
 * builds a new decoder over the same buffer. open() has to succeed before frames are read;
 * framesLeft_ and timeMs_ then follow the decoder's position.
 */
#include "mmedia/gifmediareader.h"

#include <QIODevice>
#include <QImageReader>

namespace crv::mmedia {

GifMediaReader::GifMediaReader(const QByteArray& data, bool scanDuration)
    : data_(data), scanDuration_(scanDuration)
{
}

GifMediaReader::GifMediaReader(QIODevice* device, bool scanDuration) : scanDuration_(scanDuration)
{
    // The device is read to its end here and not needed afterwards. If it cannot be opened, data_
    // stays null and open() returns false.
    if (device && (device->isOpen() || device->open(QIODevice::ReadOnly)))
        data_ = device->readAll();
}

GifMediaReader::~GifMediaReader()
{
    close();
}

bool GifMediaReader::open()
{
    if (opened_)
        return true;
    if (data_.isNull())
        return false;
    // QBuffer ignores setBuffer() while it is open, so it is closed first.
    buffer_.close();
    buffer_.setBuffer(&data_);
    imageReader_ = std::make_unique<QImageReader>(&buffer_);
    imageReader_->setAutoTransform(true);
    if (!imageReader_->canRead() || !imageReader_->supportsAnimation())
        return false;
    framesLeft_ = imageReader_->imageCount();
    if (scanDuration_) {
        // The last frame's delay is not added: three frames of 100 ms give 200, the time at which
        // the last one starts.
        if (imageReader_->imageCount() >= 2) {
            // The image reader gives a frame's delay once it has read it.
            for (int i = 0; i < imageReader_->imageCount() - 1; ++i) {
                imageReader_->read();
                totalMs_ += imageReader_->nextImageDelay();
            }
        }
        // The scan has used up the frames, so playback needs a new decoder.
        rewind();
    }
    opened_ = true;
    return true;
}

void GifMediaReader::close()
{
    if (!opened_)
        return;
    opened_ = false;
    framesLeft_ = 0;
    timeMs_ = 0;
    totalMs_ = 0;
    imageReader_.reset();
}

void GifMediaReader::rewind()
{
    imageReader_.reset();
    timeMs_ = 0;
    // Closing drops the read position; the new QImageReader opens the buffer again from its start.
    buffer_.close();
    imageReader_ = std::make_unique<QImageReader>(&buffer_);
    framesLeft_ = imageReader_->imageCount();
}

void GifMediaReader::setPosition(ttime_ms position)
{
    rewind();
    // Without a duration scan, any position leads back to the first frame.
    if (!scanDuration_ || position <= 0)
        return;
    // A frame's delay is known once it was read: find the frame, then skip
    // the ones before it on a fresh reader.
    qint64 start = 0;
    int skip = -1;
    for (int i = 0; i < framesLeft_; ++i) {
        if (imageReader_->read().isNull())
            break;
        const int d = imageReader_->nextImageDelay();
        // With delays of 100 ms, position 250 passes frames 0 and 1 and stops at frame 2, as 250 <
        // 300; start is then 200. A position equal to a frame's start selects that frame.
        if (position < start + d) {
            skip = i;
            break;
        }
        start += d;
    }
    rewind();
    // A position past the last frame leaves the reader at the beginning.
    if (skip < 0)
        return;
    for (int i = 0; i < skip; ++i)
        imageReader_->read();
    framesLeft_ -= skip;
    timeMs_ = qint32(start);
}

QImage GifMediaReader::previewImage()
{
    if (!opened_)
        return QImage();
    if (preview_.isNull()) {
        // Without a scan totalMs_ is 0, so the preview is the first frame.
        setPosition(totalMs_ / 2);
        preview_ = imageReader_->read();
    }
    return preview_;
}

qint32 GifMediaReader::readVideoFrame(VideoFrame* frame, bool)
{
    if (!imageReader_)
        return NotOpen;
    if (framesLeft_ <= 0)
        return EndOfStream;
    QImage image;
    if (!imageReader_->read(&image) || image.isNull())
        return Error;
    const int d = imageReader_->nextImageDelay();
    frame->image = image;
    // The time stamp is the frame's start, taken before its own delay is added: delays of 40 ms
    // give 0, 0.04 and 0.08.
    frame->pts = timeMs_ / 1000.0;
    timeMs_ += d;
    --framesLeft_;
    return Ok;
}

}  // namespace crv::mmedia
