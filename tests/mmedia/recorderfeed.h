#pragma once

// Frames and audio chunks laid out as the call library hands them to the
// call recorders, and producers that feed a recorder as fast as its rings
// take them.

#include "mmedia/callsrecorder.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstring>
#include <vector>

namespace testsupport {

// An I420 picture of one size, with its record.
struct I420Frame {
    std::vector<quint8> bytes;
    crv::voxalin::VideoFrameData record;

    I420Frame(qint32 width, qint32 height, qint32 track, quint8 luma = 128)
    {
        const qint32 cw = (width + 1) / 2;
        const qint32 ch = (height + 1) / 2;
        bytes.assign(size_t(width * height + 2 * cw * ch), 128);
        std::memset(bytes.data(), luma, size_t(width * height));
        record.direction = track;
        record.width = width;
        record.height = height;
        record.data = bytes.data();
        record.strideY = width;
        record.strideU = cw;
        record.strideV = cw;
        record.size = bytes.size();
    }
};

inline crv::voxalin::EncodedAudioData pcmChunk(const qint16* samples, quint64 frames,
                                               quint64 channels, qint32 rate, qint32 source)
{
    crv::voxalin::EncodedAudioData c;
    c.direction = source;
    c.data = samples;
    c.size = frames * channels * 2;
    c.samplesPerChannel = frames;
    c.bytesPerSample = 2;
    c.channels = channels;
    c.sampleRate = rate;
    return c;
}

// Waits, without sleeping, until the recorder's queue is below `limit`.
inline bool waitForRoom(crv::calls::CallsRecorder* recorder, qsizetype limit)
{
    QDeadlineTimer deadline(60000);
    while (recorder->pendingRecords() >= limit) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Offers a raw frame until the video ring takes it.
inline bool pushFrame(crv::calls::CallsRecorder* recorder,
                      const crv::voxalin::VideoFrameData& frame)
{
    QDeadlineTimer deadline(60000);
    while (!recorder->recordVideoFrame(frame)) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

}  // namespace testsupport
