/*
 * Plays the built-in sounds and one audio stream through a single OpenAL device and context. Each
 * built-in sound has its own source with its whole WAV data attached, while the stream is one
 * source, made at first use and fed through a ring of buffers. open leaves the device paused, and
 * starting a sound or the stream resumes it. When the output device is lost, reopenIfLost tears
 * everything down, opens the device again and registers the same sounds; failed tries are spaced
 * by a growing wait.
 */
#include "mmedia/audioplaydevice.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/platform/environment.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QtEndian>

#include <atomic>
#include <cstring>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

// Registers the compiled-in sound resources of this static library.
static void initSoundResources()
{
    // The macro declares an external function, which does not work inside a namespace, so this
    // helper stays at global scope. Without the call the linker may leave the resources out and
    // the ":/sounds/" paths would not open.
    Q_INIT_RESOURCE(brivola_sounds);
}

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia";
// The zero initialisers of the ring and the step "+ 2" in queuedStreamSamples are written for
// exactly three buffers; change them together with this number.
constexpr int kStreamBuffers = 3;
// Waits before a device that failed to open is tried again for a built-in
// sound: doubled after each failure up to the longest.
constexpr qint64 kFirstRetryMs = 2000;
// With the doubling in reopenIfLost the waits run 2000, 4000, 8000, 16000 and then 30000 ms, as
// 32000 is cut to this limit.
constexpr qint64 kLongestRetryMs = 30000;

using PauseDeviceFn = void(ALC_APIENTRY*)(ALCdevice*);

void logError(const char* text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, text);
}

// Held by every operation that calls into the shared context: the GUI thread
// (built-in sounds) and the audio thread (the stream) share its one error
// state, so a call and the check of its error run without the other
// thread's calls in between. An error left by an unchecked call before is
// dropped on entry instead of being reported by this operation.
class ContextCalls {
public:
    ContextCalls(QRecursiveMutex* mutex, bool current) : lock_(mutex)
    {
        // The error state belongs to the current context, so there is nothing to drop while the
        // device is closed.
        if (current)
            alGetError();
    }

private:
    // Recursive because operations nest: reopenIfLost calls isDisconnected, close, open and
    // registerSounds while it holds the lock, and queueStream calls createStreamSource.
    QMutexLocker<QRecursiveMutex> lock_;
};

// WAV fields are little-endian and may sit at odd addresses; the Qt call handles both on any host.
quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

}  // namespace

// Returns true when there was an error. A null device asks the current context, otherwise the
// given device is asked. Reading an error also clears it, so a second check after the same call
// would find nothing.
bool checkALError(const char* text, void* device)
{
    const int code = device ? int(alcGetError(static_cast<ALCdevice*>(device))) : int(alGetError());
    if (code == 0)
        return false;
    AppLog::instance()->msgv("mmedia:recoder", AppLog::Error, true, LogNormal,
                             QStringLiteral("%0 (AL errno: 0x%1)")
                                 .arg(QString::fromUtf8(text), QString::number(code, 16)));
    return true;
}

// registerSounds looks up the keys 0 to n-1 and uses them as array indexes, so the keys have to
// start at 0 and leave no gap.
QMap<int, QString> builtInSounds()
{
    return {
        {SoundCallRingtone, QStringLiteral(":/sounds/call_ringtone.wav")},
        {SoundCallDisconnect, QStringLiteral(":/sounds/call_disconnect.wav")},
        {SoundCallReconnecting, QStringLiteral(":/sounds/call_reconnecting.wav")},
        {SoundNewMessage, QStringLiteral(":/sounds/new_msg_ringtone.wav")},
        {SoundCat, QStringLiteral(":/sounds/cat.wav")},
        {SoundShutter, QStringLiteral(":/sounds/shutter.wav")},
    };
}

// Failures are logged and not returned: the result is true even without an output device. In that
// case registerSounds refuses too, because the device is closed, and both messages appear in the
// log.
bool initialize()
{
    initSoundResources();
    AudioPlayDevice* device = AudioPlayDevice::instance();
    if (!device->open()) {
        logError("audio playback initialization failed");
        // Hands over the sound list now, so that reopenIfLost can register it once a device can be
        // opened.
        device->openLater(builtInSounds());
    }
    if (!device->registerSounds(builtInSounds()))
        logError("embedded sounds initialization failed");
    return true;
}

void uninitialize()
{
    AudioPlayDevice::instance()->close();
}

// close resets this state except for the sound list, the lost and logged flags and the retry
// times, which have to outlive a reopening.
struct AudioPlayDevice::Private {
    bool opened = false;
    // The ring's state is also read by the GUI thread's playback clock
    // (queuedStreamSamples) while the audio thread queues.
    std::atomic<bool> streamReady{false};
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    QMutex deviceMutex;
    // Kept up to date even when the driver has no pause functions; then only the flag changes.
    bool devicePaused = true;
    // Taken before deviceMutex when both are held.
    QRecursiveMutex contextMutex;
    // The device went away and opening it again has not worked yet.
    bool lost = false;
    // A failed open is logged once until an open works again.
    bool openFailureLogged = false;
    // Built-in sounds try a lost device again from this time on.
    qint64 retryAtMs = 0;
    qint64 retryDelayMs = 0;
    // A list that is not empty makes registerSounds refuse. close keeps it, so reopenIfLost clears
    // it before registering again.
    QMap<int, QString> sounds;
    // The three arrays run in parallel: index i holds the source, the buffer and the length in
    // milliseconds of sound i.
    std::unique_ptr<ALuint[]> soundSources;
    std::unique_ptr<ALuint[]> soundBuffers;
    std::unique_ptr<qint32[]> soundDurations;
    // Stays 0 until both buffers and sources exist, so close never deletes names that were not
    // created.
    int soundCount = 0;
    ALuint streamSource = 0;
    ALuint streamBuffers[kStreamBuffers] = {0, 0, 0};
    // Samples held by the buffer in the same slot; 0 marks the slot as free, which is why
    // queueStream turns away a count of 0.
    std::atomic<qint64> queuedSamples[kStreamBuffers] = {0, 0, 0};
    // The slot queueStream fills next; the one before it, going round the ring, holds the newest
    // data.
    std::atomic<qint32> nextBuffer{0};
    // Samples of buffers already taken back from the source. Those still in its queue are covered
    // by the source's own offset.
    qint64 playedSamples = 0;
    // Buffers queued while the source stood still and not played since: a
    // stopped source counts them as processed with the ones it played.
    qint32 unplayedQueued = 0;
    PauseDeviceFn pause = nullptr;
    PauseDeviceFn resume = nullptr;
};

AudioPlayDevice::AudioPlayDevice() : d(std::make_unique<Private>()) {}

// The device itself is closed by uninitialize, not here.
AudioPlayDevice::~AudioPlayDevice() = default;

// Does nothing but return true when already open. Each failure path undoes the earlier steps in
// reverse and nulls the pointers, so a later open or close starts from a consistent state.
bool AudioPlayDevice::open()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (d->opened)
        return true;
    d->device = alcOpenDevice(nullptr);
    if (!d->device) {
        if (!d->openFailureLogged)
            logError("AudioPlayDevice: unable to open default audio device");
        d->openFailureLogged = true;
        return false;
    }
    d->context = alcCreateContext(d->device, nullptr);
    if (checkALError("audio playback init: unable to create context", d->device) || !d->context) {
        if (d->context)
            alcDestroyContext(d->context);
        d->context = nullptr;
        alcCloseDevice(d->device);
        d->device = nullptr;
        return false;
    }
    if (!alcMakeContextCurrent(d->context)) {
        AppLog::instance()->msgv(
            kCategory, AppLog::Error, true, LogNormal,
            QStringLiteral("audio playback init: alcMakeContextCurrent (%0)").arg(alGetError()));
        alcDestroyContext(d->context);
        d->context = nullptr;
        alcCloseDevice(d->device);
        d->device = nullptr;
        return false;
    }
    // The first three values are the direction the listener faces, the last three its up
    // direction.
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    // Turns off attenuation by distance, so loudness depends on the gains alone.
    alDistanceModel(AL_NONE);

    // The pause functions are an optional extension and have to be looked up at run time. Without
    // it both pointers stay null and the device simply keeps running.
    if (alcIsExtensionPresent(d->device, "ALC_SOFT_pause_device")) {
        d->pause =
            reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(d->device, "alcDevicePauseSOFT"));
        d->resume =
            reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(d->device, "alcDeviceResumeSOFT"));
    }
    {
        QMutexLocker lock(&d->deviceMutex);
        // Nothing plays yet, so the device starts out paused; playSound and playStream wake it
        // through resumeDevice.
        d->devicePaused = true;
        if (d->pause)
            d->pause(d->device);
    }
    d->opened = true;
    d->openFailureLogged = false;
    return true;
}

// May be called when nothing is open; the state is then just reset. Otherwise the order matters:
// sources go before the buffers attached to them, which OpenAL would refuse to delete, then the
// context is made non-current and destroyed, and the device is closed last.
void AudioPlayDevice::close()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (d->device) {
        if (d->context) {
            if (d->soundCount > 0) {
                alDeleteSources(d->soundCount, d->soundSources.get());
                alDeleteBuffers(d->soundCount, d->soundBuffers.get());
            }
            if (d->streamReady) {
                alSourceStop(d->streamSource);
                alDeleteSources(1, &d->streamSource);
                alDeleteBuffers(kStreamBuffers, d->streamBuffers);
            }
            d->soundSources.reset();
            d->soundBuffers.reset();
            d->soundDurations.reset();
            d->soundCount = 0;
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(d->context);
            d->context = nullptr;
        }
        alcCloseDevice(d->device);
        d->device = nullptr;
    }
    // From here on stream calls see no source; playStream or queueStream creates a new one when
    // next needed.
    d->streamReady = false;
    d->streamSource = 0;
    for (int i = 0; i < kStreamBuffers; ++i) {
        d->streamBuffers[i] = 0;
        d->queuedSamples[i] = 0;
    }
    d->nextBuffer = 0;
    d->playedSamples = 0;
    d->unplayedQueued = 0;
    d->pause = d->resume = nullptr;
    d->devicePaused = true;
    d->opened = false;
}

bool AudioPlayDevice::isOpen() const
{
    return d->opened;
}

// False means only that no loss is known: a closed device and a driver without the extension also
// give false.
bool AudioPlayDevice::isDisconnected() const
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened || !alcIsExtensionPresent(d->device, "ALC_EXT_disconnect"))
        return false;
    // Starts as connected, so a query that writes nothing is not taken for a lost device.
    ALCint connected = 1;
    alcGetIntegerv(d->device, ALC_CONNECTED, 1, &connected);
    return !connected;
}

// For a device that never opened: marks it as lost, so that reopenIfLost will try it although
// there was no working device before.
void AudioPlayDevice::openLater(const QMap<int, QString>& sounds)
{
    if (d->opened)
        return;
    d->sounds = sounds;
    d->lost = true;
    // The failed open at start-up counts as the first try.
    d->retryDelayMs = kFirstRetryMs;
    d->retryAtMs = platform::clock()->elapsedMs() + kFirstRetryMs;
}

// Returns true only if the device was opened anew in this call; a healthy device gives false.
// userAsked skips the waiting time, but not the condition that the device is lost. The stream is
// not rebuilt here, so its queue, position and gain are gone afterwards.
bool AudioPlayDevice::reopenIfLost(bool userAsked)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    const qint64 now = platform::clock()->elapsedMs();
    if (d->opened) {
        if (!isDisconnected())
            return false;
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal,
                                 "AudioPlayDevice: output device lost, opening it again");
        d->lost = true;
    } else if (!d->lost || (!userAsked && now < d->retryAtMs)) {
        return false;
    }
    // A copy, because the member must be empty for registerSounds to accept the list again, and
    // must be put back if opening fails.
    const QMap<int, QString> sounds = d->sounds;
    close();
    d->sounds.clear();
    if (!open()) {
        // Asked again at a later playback.
        d->sounds = sounds;
        // After openLater has set 2000, the first failure here waits 4000 ms. A device lost while
        // running starts from 0 and so waits 2000 ms first.
        d->retryDelayMs =
            d->retryDelayMs > 0 ? qMin(d->retryDelayMs * 2, kLongestRetryMs) : kFirstRetryMs;
        d->retryAtMs = now + d->retryDelayMs;
        return false;
    }
    // A working device ends the series, so a later loss starts again with the shortest wait.
    d->lost = false;
    d->retryDelayMs = 0;
    d->retryAtMs = 0;
    if (!sounds.isEmpty() && !registerSounds(sounds))
        logError("AudioPlayDevice: sounds not registered again");
    return true;
}

// Accepts uncompressed PCM, mono or stereo, with 8 or 16 bits. The size in the RIFF header must
// match the file exactly: a 1044-byte file has to state 1036. *out is written only on success.
bool AudioPlayDevice::parseWav(const QByteArray& file, WavData* out)
{
    const qint64 size = file.size();
    const char* p = file.constData();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || qint64(u32(p + 4)) + 8 != size ||
        std::memcmp(p + 8, "WAVE", 4) != 0)
        return false;
    const qint64 riffSize = u32(p + 4);
    qint64 offset = 12;
    bool haveFormat = false;
    int channels = 0;
    int bits = 0;
    WavData result;
    // Walks the chunks and skips unknown ones. With a 16-byte format chunk at offset 12, the next
    // header is at 12 + 16 + 8 = 36.
    while (offset < riffSize) {
        // A chunk header must fit in the file before it is read.
        if (offset + 8 > size)
            return false;
        const char* id = p + offset;
        const qint64 length = u32(p + offset + 4);
        // riffSize is the file size less 8, the same 8 as the chunk header, so this checks that
        // the body ends within the file. At offset 36 with 1000 bytes, 1036 against 1036 still
        // fits.
        if (offset + length > riffSize)
            return false;
        const char* body = p + offset + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16 || offset + 8 + 16 > size)
                return false;
            const quint16 audioFormat = u16(body);
            channels = u16(body + 2);
            const quint32 rate = u32(body + 4);
            const quint32 byteRate = u32(body + 8);
            const quint16 blockAlign = u16(body + 12);
            bits = u16(body + 14);
            // Format 1 is plain PCM. The derived fields must agree: 16-bit stereo at 44100 Hz
            // needs a block of 4 bytes and 176400 bytes per second. A byte rate of 0 is refused
            // because registerSounds divides by it.
            if (audioFormat != 1 || bits % 8 != 0 || blockAlign != bits / 8 * channels ||
                byteRate != quint32(blockAlign) * rate || byteRate == 0)
                return false;
            result.rate = qint32(rate);
            result.byteRate = qint32(byteRate);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // The format chunk has to come before the data; the first data chunk ends the search.
            if (!haveFormat || offset + 8 + length > size)
                return false;
            result.pcm = file.mid(offset + 8, length);
            break;
        }
        offset += length + 8;
    }
    // pcm is still null when the loop ended without finding a data chunk.
    if (!haveFormat || result.pcm.isNull())
        return false;
    const int bytes = bits / 8;
    if (bytes == 1 && channels == 1)
        result.format = AL_FORMAT_MONO8;
    else if (bytes == 1 && channels == 2)
        result.format = AL_FORMAT_STEREO8;
    else if (bytes == 2 && channels == 1)
        result.format = AL_FORMAT_MONO16;
    else if (bytes == 2 && channels == 2)
        result.format = AL_FORMAT_STEREO16;
    else
        return false;
    *out = result;
    return true;
}

// Needs an open device and an empty list, so it works once per opening. The list is stored before
// anything can fail, which also blocks a second attempt until it is cleared.
bool AudioPlayDevice::registerSounds(const QMap<int, QString>& sounds)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened || !d->sounds.isEmpty())
        return false;
    d->sounds = sounds;
    const int n = int(sounds.size());
    d->soundSources = std::make_unique<ALuint[]>(size_t(n));
    d->soundBuffers = std::make_unique<ALuint[]>(size_t(n));
    d->soundDurations = std::make_unique<qint32[]>(size_t(n));
    alGetError();
    alGenBuffers(n, d->soundBuffers.get());
    if (checkALError("AudioPlayDevice: unable to create buffer objects"))
        return false;
    alGenSources(n, d->soundSources.get());
    if (checkALError("AudioPlayDevice: unable to create source objects")) {
        // soundCount is still 0 here, so close would not free these buffers.
        alDeleteBuffers(n, d->soundBuffers.get());
        return false;
    }
    // Set before the files are loaded: if one fails below, close still frees all the names.
    d->soundCount = n;
    for (int i = 0; i < n; ++i) {
        QFile file(sounds.value(i));
        if (!file.open(QIODevice::ReadOnly)) {
            logError("AudioPlayDevice: unable to open sound file");
            return false;
        }
        WavData wav;
        // A file that cannot be parsed does not stop the others. Its source stays without a buffer
        // and its duration stays 0, yet the result can still be true.
        if (!parseWav(file.readAll(), &wav))
            continue;
        // Calculated in 64 bits, since 2,200,000 bytes times 1000 would already overflow 32 bits.
        d->soundDurations[i] = qint32((qint64(wav.pcm.size()) - 12) * 1000 / wav.byteRate);
        // OpenAL copies the samples, so wav may go away at the end of this pass.
        alBufferData(d->soundBuffers[i], wav.format, wav.pcm.constData(), ALsizei(wav.pcm.size()),
                     wav.rate);
        if (alGetError() != AL_NO_ERROR) {
            logError("AudioPlayDevice: alBufferData error");
            return false;
        }
        const ALuint source = d->soundSources[i];
        alSourcef(source, AL_PITCH, 1.0f);
        alSourcef(source, AL_GAIN, 1.0f);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        // The buffer stays attached, so a sound can be played again and again without loading it
        // anew.
        alSourcei(source, AL_BUFFER, ALint(d->soundBuffers[i]));
    }
    return true;
}

// Returns the bare samples without rate or format, or an empty array on failure. It does not touch
// the device and works while that is closed.
QByteArray AudioPlayDevice::loadSoundFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError("AudioPlayDevice: unable to open sound file");
        return {};
    }
    WavData wav;
    if (!parseWav(file.readAll(), &wav)) {
        logError("AudioPlayDevice: unable to read sound file");
        return {};
    }
    return wav.pcm;
}

// Index -1 stands for the stream, 0 and up for built-in sounds. The result is -1 if there is no
// such source or the query fails.
qint32 AudioPlayDevice::soundState(qint32 index)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened)
        return -1;
    ALuint source = 0;
    if (index == -1)
        source = d->streamReady ? d->streamSource : 0;
    else if (index >= 0 && index < d->soundCount)
        source = d->soundSources[index];
    if (!source || !alIsSource(source))
        return -1;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (checkALError("AudioPlayDevice: alGetSourcei(AL_SOURCE_STATE)"))
        return -1;
    // The OpenAL states are consecutive numbers, so this gives 0 for initial, 1 for playing, 2 for
    // paused and 3 for stopped.
    return state - AL_INITIAL;
}

// Playing a sound that is already playing starts it over from the beginning.
bool AudioPlayDevice::playSound(qint32 index, bool loop)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened || index < 0 || index >= d->soundCount)
        return false;
    const ALuint source = d->soundSources[index];
    if (!alIsSource(source))
        return false;
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    if (checkALError("AudioPlayDevice: alSourcePlay")) {
        alSourceStop(source);
        return false;
    }
    // Only after the source has started, so a failed start leaves a paused device paused.
    // contextMutex is held here and deviceMutex is taken inside, in the required order.
    resumeDevice();
    return true;
}

// True means the index was valid, not that the sound was playing. The device itself is not paused.
bool AudioPlayDevice::stopSound(qint32 index)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened || index < 0 || index >= d->soundCount)
        return false;
    alSourceStop(d->soundSources[index]);
    return true;
}

// In milliseconds; 0 for a bad index, a closed device or a sound whose file could not be parsed.
qint32 AudioPlayDevice::soundDuration(qint32 index) const
{
    if (!d->opened || index < 0 || index >= d->soundCount)
        return 0;
    return d->soundDurations[index];
}

// Looks at the built-in sounds only; a running stream does not count.
bool AudioPlayDevice::isAnySoundPlaying()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened || d->soundCount == 0)
        return false;
    for (int i = 0; i < d->soundCount; ++i) {
        ALint state = 0;
        alGetSourcei(d->soundSources[i], AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return true;
    }
    return false;
}

void AudioPlayDevice::resumeDevice()
{
    QMutexLocker lock(&d->deviceMutex);
    if (d->devicePaused) {
        d->devicePaused = false;
        if (d->resume)
            d->resume(d->device);
    }
}

// Halts the output of the whole device, the stream and built-in sounds alike, until the next
// playSound or playStream resumes it.
void AudioPlayDevice::pauseDevice()
{
    if (!d->opened)
        return;
    QMutexLocker lock(&d->deviceMutex);
    if (!d->devicePaused) {
        d->devicePaused = true;
        if (d->pause)
            d->pause(d->device);
    }
}

// Callers check streamReady first, as a second run would overwrite the names of the existing
// buffers and source.
bool AudioPlayDevice::createStreamSource()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->opened)
        return false;
    d->nextBuffer = 0;
    alGetError();
    alGenBuffers(kStreamBuffers, d->streamBuffers);
    if (checkALError("AudioPlayDevice: alGenBuffers"))
        return false;
    alGenSources(1, &d->streamSource);
    if (checkALError("AudioPlayDevice: alGenSources")) {
        alDeleteBuffers(kStreamBuffers, d->streamBuffers);
        return false;
    }
    alSourcef(d->streamSource, AL_PITCH, 1.0f);
    alSourcef(d->streamSource, AL_GAIN, 1.0f);
    alSource3f(d->streamSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(d->streamSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(d->streamSource, AL_LOOPING, AL_FALSE);
    // Set last, once the names are valid, because other operations use the source as soon as this
    // is true.
    d->streamReady = true;
    return true;
}

bool AudioPlayDevice::playStream()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady && !createStreamSource())
        return false;
    if (!alIsSource(d->streamSource))
        return false;
    // A paused source goes on where it stood; a stopped one starts at the front of its queue.
    alSourcePlay(d->streamSource);
    if (checkALError("AudioPlayDevice: alSourcePlay")) {
        alSourceStop(d->streamSource);
        return false;
    }
    // The source runs through the whole queue from now on, so what it later reports as processed
    // has really been played.
    d->unplayedQueued = 0;
    resumeDevice();
    return true;
}

bool AudioPlayDevice::pauseStream()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return false;
    // The queue and the position are kept for playStream to go on with.
    alSourcePause(d->streamSource);
    if (checkALError("PlayerWorker::pauseAudioJustNow() alSourcePause")) {
        alSourceStop(d->streamSource);
        return false;
    }
    return true;
}

// OpenAL gives back only processed buffers, so the source has to be stopped first, as stopStream
// does; stopping marks the whole queue as processed.
bool AudioPlayDevice::clearStream()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return false;
    for (int slot = 0; slot < kStreamBuffers; ++slot) {
        if (d->queuedSamples[slot] != 0) {
            // The source hands back its oldest buffer; the names stay where
            // they are, so each is queued and deleted exactly once.
            ALuint name = 0;
            alSourceUnqueueBuffers(d->streamSource, 1, &name);
            d->queuedSamples[slot] = 0;
        }
    }
    d->nextBuffer = 0;
    d->playedSamples = 0;
    d->unplayedQueued = 0;
    return true;
}

bool AudioPlayDevice::stopStream()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return false;
    alSourceStop(d->streamSource);
    return clearStream();
}

// First takes back the buffers that have been played, then fills the next slot and appends it. It
// does not start playback; that is left to playStream.
bool AudioPlayDevice::queueStream(const void* data, qint32 bytes, qint32 format, qint32 rate,
                                  qint64 samples)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!data || bytes <= 0 || samples <= 0)
        return false;
    if (!d->streamReady && !createStreamSource())
        return false;
    ALint state = 0;
    alGetSourcei(d->streamSource, AL_SOURCE_STATE, &state);
    ALint processed = 0;
    alGetSourcei(d->streamSource, AL_BUFFERS_PROCESSED, &processed);
    if (checkALError("AudioPlayDevice: alGetSourcei(AL_BUFFERS_PROCESSED)"))
        return false;
    const bool standing = state == AL_STOPPED || state == AL_INITIAL;
    // Example: one buffer is queued on a stopped source, and the next call sees 1 processed. Less
    // the 1 unplayed that makes 0, so the waiting buffer is kept instead of being dropped unheard.
    if (state == AL_STOPPED)
        processed = qMax(0, processed - d->unplayedQueued);
    // Each buffer taken back frees its own slot; the names never move.
    for (ALint i = 0; i < processed; ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(d->streamSource, 1, &name);
        if (checkALError("AudioPlayDevice: alSourceUnqueueBuffers"))
            return false;
        for (int slot = 0; slot < kStreamBuffers; ++slot) {
            if (d->streamBuffers[slot] == name) {
                // Moves the samples from the queue to the played total, so streamPosition does not
                // jump when the source's offset shrinks by the same amount.
                d->playedSamples += d->queuedSamples[slot];
                d->queuedSamples[slot] = 0;
                break;
            }
        }
    }
    const int next = d->nextBuffer.load();
    d->queuedSamples[next] = samples;
    // The data is copied, so the caller may reuse its memory after the call.
    alBufferData(d->streamBuffers[next], format, data, bytes, rate);
    if (checkALError("AudioPlayDevice: alBufferData"))
        return false;
    alSourceQueueBuffers(d->streamSource, 1, &d->streamBuffers[next]);
    if (checkALError("AudioPlayDevice: alSourceQueueBuffers"))
        return false;
    // Advances only after the buffer is in the queue, so the slots follow the queue order 0, 1, 2,
    // 0.
    d->nextBuffer = (next + 1) % kStreamBuffers;
    if (standing)
        ++d->unplayedQueued;
    return true;
}

qint64 AudioPlayDevice::streamPosition()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return -1;
    ALint offset = 0;
    alGetSourcei(d->streamSource, AL_SAMPLE_OFFSET, &offset);
    if (checkALError("AudioPlayDevice: alGetSourcei(AL_SAMPLE_OFFSET)"))
        return -1;
    // The offset counts from the front of the queue, not from the start of the stream. With 960
    // samples taken back and an offset of 1000, the position is 1960. A result of -1 means no
    // stream or a failed query.
    return d->playedSamples + offset;
}

qint64 AudioPlayDevice::queuedStreamSamples()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return 0;
    ALint queued = 0;
    alGetSourcei(d->streamSource, AL_BUFFERS_QUEUED, &queued);
    if (checkALError("AudioPlayDevice: alGetSourcei(AL_BUFFERS_QUEUED)") || queued <= 0)
        return 0;
    ALint offset = 0;
    alGetSourcei(d->streamSource, AL_SAMPLE_OFFSET, &offset);
    qint64 total = 0;
    // Adding 2 modulo 3 steps back by one to the newest slot; the loop then goes on towards the
    // oldest.
    int slot = (d->nextBuffer + 2) % kStreamBuffers;
    for (int i = 0; i < kStreamBuffers && queued > 0; ++i) {
        const qint64 count = d->queuedSamples[slot];
        if (count != 0) {
            // The offset is taken off once, at the oldest buffer, where queued has come down to 1.
            // Three buffers of 1024 with an offset of 300 give 1024 + 1024 + 724 = 2772 samples.
            total += queued == 1 ? count - offset : count;
            --queued;
        }
        slot = (slot + kStreamBuffers - 1) % kStreamBuffers;
    }
    return total;
}

// Works only while the stream source exists. A newly created source starts at gain 1, so the value
// has to be set again after the device was reopened.
bool AudioPlayDevice::setStreamGain(float gain)
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return false;
    alSourcef(d->streamSource, AL_GAIN, gain);
    return true;
}

float AudioPlayDevice::streamGain()
{
    ContextCalls calls(&d->contextMutex, d->opened);
    if (!d->streamReady)
        return -1.0f;
    ALfloat gain = 0.0f;
    alGetSourcef(d->streamSource, AL_GAIN, &gain);
    if (checkALError("AudioPlayDevice: alGetSourcei(AL_GAIN)"))
        return -1.0f;
    return gain;
}

// Maps FFmpeg's layout and sample format to an OpenAL format. On false, *format holds 16-bit
// stereo as a fallback and *bytesPerFrame is left untouched, so it must not be read.
bool AudioPlayDevice::alFormatFor(quint64 channelMask, qint32 sampleFormat, qint32 rate,
                                  qint32* format, qint32* bytesPerFrame)
{
    *format = AL_FORMAT_STEREO16;
    if (rate != 44100 && rate != 48000)
        return false;
    // Only interleaved stereo is accepted: planar stereo keeps each channel in its own plane,
    // which these OpenAL formats cannot take. A frame is channels times sample size, so 2 x 2 = 4
    // bytes for 16 bits.
    if (channelMask == AV_CH_LAYOUT_STEREO) {
        if (sampleFormat == AV_SAMPLE_FMT_U8) {
            *format = AL_FORMAT_STEREO8;
            *bytesPerFrame = 2;
            return true;
        }
        if (sampleFormat == AV_SAMPLE_FMT_S16) {
            *format = AL_FORMAT_STEREO16;
            *bytesPerFrame = 4;
            return true;
        }
    } else if (channelMask == AV_CH_LAYOUT_MONO) {
        // With one channel the planar and interleaved forms have the same bytes, so both are
        // accepted.
        if (sampleFormat == AV_SAMPLE_FMT_U8 || sampleFormat == AV_SAMPLE_FMT_U8P) {
            *format = AL_FORMAT_MONO8;
            *bytesPerFrame = 1;
            return true;
        }
        if (sampleFormat == AV_SAMPLE_FMT_S16 || sampleFormat == AV_SAMPLE_FMT_S16P) {
            *format = AL_FORMAT_MONO16;
            *bytesPerFrame = 2;
            return true;
        }
    }
    *format = AL_FORMAT_STEREO16;
    return false;
}

}  // namespace crv::mmedia
