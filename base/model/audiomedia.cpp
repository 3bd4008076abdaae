/*
 * Fills an audio medium from its protocol object and decides where the downloaded bytes live. A
 * finished download reaches onLoaded(), which offers the bytes to the data cache and keeps them in
 * memory only when there is no cache or it refuses them. isDownloaded() and fileData() look at
 * that memory copy first and then ask the cache by media id, so the two agree on the source.
 */
#include "base/model/audiomedia.h"

#include "base/context/context.h"
#include "base/model/tltext.h"
#include "config/datacache.h"
#include "mmedia/player.h"
#include "net/filesloader.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"

namespace crv::base {

RVAudioMedia::RVAudioMedia(const tl::TL_audio& audio, RVModel* model) : RVFileMedia(model)
{
    update(audio);
}

RVAudioMedia::~RVAudioMedia() = default;

QSharedPointer<tl::TLInputMedia> RVAudioMedia::toInputMedia() const
{
    // Ids and hashes are signed in the model and unsigned on the wire; the cast keeps their bits,
    // and update() casts them back.
    return QSharedPointer<tl::TL_inputMediaAudio>::create(tl::core::TLlong(quint64(id())),
                                                          tl::core::TLlong(quint64(accessHash())));
}

QSharedPointer<tl::TLMessageMedia> RVAudioMedia::toMessageMedia() const
{
    return QSharedPointer<tl::TL_messageMediaAudio>::create(QSharedPointer<tl::TL_audio>::create(
        tl::core::TLlong(quint64(id())), tl::core::TLlong(quint64(accessHash())),
        tl::core::TLint(date()), tl::core::TLint(duration_), tl::core::TLstring(mimeType()),
        tl::core::TLint(size()), tl::core::TLint(dcId())));
}

bool RVAudioMedia::isDownloaded() const
{
    if (!unstored_.isEmpty())
        return true;
    Context* owner = context();
    if (owner && owner->dataCache()) {
        // A stored file of another size than the known one (cut short) is
        // fetched again rather than played as it is.
        const qint64 stored = owner->dataCache()->audioSize(quint64(id()));
        // A negative stored size counts as no file, and a known size of 0 or less accepts whatever
        // is stored. With size() 5000, a stored 5000 returns true and a stored 3000 falls through
        // to the base check.
        if (stored >= 0 && (size() <= 0 || stored == size()))
            return true;
    }
    return RVFileMedia::isDownloaded();
}

QByteArray RVAudioMedia::fileData()
{
    if (!unstored_.isEmpty())
        return unstored_;
    Context* owner = context();
    return owner && owner->dataCache() ? owner->dataCache()->readAudio(quint64(id()))
                                       : QByteArray();
}

void RVAudioMedia::onLoaded()
{
    const QByteArray bytes = loader() ? loader()->data() : QByteArray();
    Context* owner = context();
    const bool stored =
        owner && owner->dataCache() && owner->dataCache()->putAudio(quint64(id()), bytes);
    // Assigned in both cases, so a successful store also drops bytes kept from an earlier refusal.
    unstored_ = stored ? QByteArray() : bytes;
    // Milliseconds are cut to whole seconds: 2900 gives 2.
    if (duration_ == 0)
        duration_ = qint32(mmedia::Player::getDuration(bytes) / 1000);
}

void RVAudioMedia::update(const tl::TL_audio& audio)
{
    setId(qint64(audio.id.value));
    setAccessHash(qint64(audio.accessHash.value));
    setMimeType(fromTLstring(audio.mimeType));
    setDate(audio.date.value);
    duration_ = audio.duration.value;
    setDcId(audio.dcId.value);
    setSize(audio.size.value);
}

}  // namespace crv::base
