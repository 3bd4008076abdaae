#pragma once

#include "base/model/filemedia.h"

#include <QByteArray>

namespace tl {
class TL_audio;
}

namespace crv::base {

// The medium of an audio message. Its file is downloaded into memory and
// kept in the media cache's audio store, where playback reads it.
class RVAudioMedia : public RVFileMedia {
public:
    RVAudioMedia(const tl::TL_audio& audio, RVModel* model);
    ~RVAudioMedia() override;

    QSharedPointer<tl::TLInputMedia> toInputMedia() const override;
    QSharedPointer<tl::TLMessageMedia> toMessageMedia() const override;
    // In the audio store, kept here, or at the location recorded for the id.
    bool isDownloaded() const override;
    QByteArray fileData() override;
    // Stores the bytes and measures a missing duration.
    void onLoaded() override;

    void update(const tl::TL_audio& audio);
    // Seconds.
    qint32 duration() const { return duration_; }

private:
    qint32 duration_ = 0;
    // Bytes the audio store refused, so that playback still finds them.
    QByteArray unstored_;
};

}  // namespace crv::base
