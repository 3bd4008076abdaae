#pragma once

#include "app/core/rvsingleton.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

namespace crv::mmedia {

// Logs a pending OpenAL error (of `device` when given, else of the current
// context) as "<text> (AL errno: 0x..)"; true when there was one.
bool checkALError(const char* text, void* device = nullptr);

// Start-up and clean-up of the media subsystem: opens the output device and
// registers the built-in sounds; always true, so the program runs without
// sound when that fails.
bool initialize();
void uninitialize();

// The built-in sounds, by the index that play and stop take.
enum BuiltInSound : qint32 {
    SoundCallRingtone = 0,
    SoundCallDisconnect = 1,
    SoundCallReconnecting = 2,
    SoundNewMessage = 3,
    SoundCat = 4,
    SoundShutter = 5,
};
QMap<int, QString> builtInSounds();

// The process-wide OpenAL output: one source per built-in sound and one
// streaming source fed through a ring of three buffers. The output device
// is paused while nothing plays.
class AudioPlayDevice : public RVSingleton<AudioPlayDevice> {
public:
    AudioPlayDevice();
    ~AudioPlayDevice() override;
    AudioPlayDevice(const AudioPlayDevice&) = delete;
    AudioPlayDevice& operator=(const AudioPlayDevice&) = delete;

    bool open();
    void close();
    bool isOpen() const;
    // When the output device has gone (unplugged, sound server restarted),
    // opens the default one again with the sounds registered before; true
    // when it did. Only while nothing streams: the workers use the device.
    // After a failed open the next try waits (2 s, doubled after each failure
    // up to 30 s) unless `userAsked` (a track the user started).
    bool reopenIfLost(bool userAsked = false);
    // The open output device has gone.
    bool isDisconnected() const;
    // No device could be opened: a later playback tries again and then
    // registers these sounds.
    void openLater(const QMap<int, QString>& sounds);
    bool registerSounds(const QMap<int, QString>& sounds);

    // Source state minus AL_INITIAL (0 initial, 1 playing, 2 paused,
    // 3 stopped), -1 when unknown; index -1 is the streaming source.
    qint32 soundState(qint32 index);
    bool playSound(qint32 index, bool loop = false);
    bool stopSound(qint32 index);
    qint32 soundDuration(qint32 index) const;
    bool isAnySoundPlaying();

    bool playStream();
    bool pauseStream();
    bool stopStream();
    bool clearStream();
    bool queueStream(const void* data, qint32 bytes, qint32 format, qint32 rate, qint64 samples);
    qint64 streamPosition();
    qint64 queuedStreamSamples();
    bool setStreamGain(float gain);
    float streamGain();
    void pauseDevice();

    // Whether OpenAL takes PCM of this channel mask, FFmpeg sample format and
    // rate as it is; gives its OpenAL format (stereo 16-bit when not).
    static bool alFormatFor(quint64 channelMask, qint32 sampleFormat, qint32 rate, qint32* format,
                            qint32* bytesPerFrame);
    // The PCM samples of a WAV file; empty when it cannot be read.
    static QByteArray loadSoundFile(const QString& path);

    struct WavData {
        QByteArray pcm;
        qint32 format = 0;
        qint32 rate = 0;
        qint32 byteRate = 0;
    };
    // Parses a whole WAV file (integer PCM, 8 or 16 bits, one or two
    // channels); false when it is not one.
    static bool parseWav(const QByteArray& file, WavData* out);

private:
    bool createStreamSource();
    void resumeDevice();

    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace crv::mmedia
