#include "tests/server/gifservice.h"

#include "tests/server/faultqueue.h"
#include "tl/core/tlstream.h"
#include "tl/schema/gif/gif.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace testserver {

namespace {

using tl::core::TLint;
using tl::core::TLstring;

QSharedPointer<tl::gif::TLFoundGif> foundOf(const GifEntry& entry)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::gif::TLFoundGifSize>> sizes;
    for (const GifSize& size : entry.sizes)
        sizes.append(QSharedPointer<tl::gif::TL_foundGifSize>::create(
            TLstring(size.type), TLstring(size.url), TLstring(size.gifUrl), TLint(size.width),
            TLint(size.height)));
    return QSharedPointer<tl::gif::TL_foundGif>::create(TLstring(entry.id), sizes);
}

QString textOf(const TLstring& text)
{
    return QString::fromStdString(text.cdata(TLstring::kTypeId)->value);
}

}  // namespace

struct GifServiceState {
    QMutex mutex;
    // By sticker flag: the trending list and the lists by query.
    QList<GifEntry> trending[2];
    QHash<QString, QList<GifEntry>> results[2];
    FaultQueue faults;
    QHash<quint32, int> delays;

    Response answer(const ClientItem& item);
};

Response GifServiceState::answer(const ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const QSharedPointer<tl::core::RVLRequest> request = tl::testsupport::readRequest(in);
    const QList<GifEntry>* entries = nullptr;
    static const QList<GifEntry> none;
    qint32 offset = 0;
    qint32 limit = 0;
    if (auto* r = dynamic_cast<tl::gif::TLPSearchGifs*>(request.data())) {
        const auto found = results[0].constFind(textOf(r->query));
        entries = found == results[0].constEnd() ? &none : &found.value();
        offset = r->offset.value;
        limit = r->limit.value;
    } else if (auto* r = dynamic_cast<tl::gif::TLPSearchStickers*>(request.data())) {
        const auto found = results[1].constFind(textOf(r->query));
        entries = found == results[1].constEnd() ? &none : &found.value();
        offset = r->offset.value;
        limit = r->limit.value;
    } else if (auto* r = dynamic_cast<tl::gif::TLPSearchTrendingGifs*>(request.data())) {
        entries = &trending[0];
        offset = r->offset.value;
        limit = r->limit.value;
    } else if (auto* r = dynamic_cast<tl::gif::TLPSearchTrendingStickers*>(request.data())) {
        entries = &trending[1];
        offset = r->offset.value;
        limit = r->limit.value;
    }
    Response response;
    response.delayMs = delays.value(item.methodId);
    if (entries) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::gif::TLFoundGif>> page;
        for (const GifEntry& entry : entries->mid(qMax(0, offset), qMax(0, limit)))
            page.append(foundOf(entry));
        response.body =
            objectBytes(tl::gif::TL_foundGifs(page, TLint(offset), TLint(qint32(entries->size()))));
    }
    return faults.apply(item.methodId, response);
}

QList<quint32> GifService::methods()
{
    return {tl::gif::TLPSearchGifs::kTypeId, tl::gif::TLPSearchTrendingGifs::kTypeId,
            tl::gif::TLPSearchStickers::kTypeId, tl::gif::TLPSearchTrendingStickers::kTypeId};
}

GifService::GifService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<GifServiceState>())
{
    setStateResponders(sessions_, methods(), state_);
}

GifService::~GifService()
{
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
}

void GifService::setTrending(bool stickers, const QList<GifEntry>& entries)
{
    QMutexLocker lock(&state_->mutex);
    state_->trending[stickers ? 1 : 0] = entries;
}

void GifService::setResults(bool stickers, const QString& query, const QList<GifEntry>& entries)
{
    QMutexLocker lock(&state_->mutex);
    state_->results[stickers ? 1 : 0].insert(query, entries);
}

void GifService::failNext(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.failNext(methodId, errorBody, times);
}

void GifService::silenceNext(quint32 methodId, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.silenceNext(methodId, times);
}

void GifService::setDelay(quint32 methodId, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->delays.insert(methodId, delayMs);
}

QSharedPointer<tl::TLMessageMedia> GifService::filedMedia(tl::TLInputMedia& media) const
{
    tl::TL_inputMediaGiphy* giphy = media.asInputMediaGiphy();
    if (!giphy)
        return {};
    const QString id = textOf(giphy->id);
    const int kind = giphy->isSticker.value ? 1 : 0;
    QMutexLocker lock(&state_->mutex);
    QList<const QList<GifEntry>*> lists{&state_->trending[kind]};
    for (const QList<GifEntry>& found : state_->results[kind])
        lists.append(&found);
    for (const QList<GifEntry>* list : lists) {
        for (const GifEntry& entry : *list) {
            if (entry.id != id)
                continue;
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
            for (const GifSize& size : entry.sizes)
                sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
                    TLstring(size.type), TLstring(size.url), TLstring(size.gifUrl),
                    QSharedPointer<tl::TL_fileLocation>::create(tl::core::TLlong(0), TLint(0),
                                                                tl::core::TLlong(0)),
                    tl::core::TLlong(0), TLint(size.width), TLint(size.height)));
            return QSharedPointer<tl::TL_messageMediaGiphy>::create(giphy->id, giphy->isSticker,
                                                                    sizes);
        }
    }
    return {};
}

void GifService::clear()
{
    QMutexLocker lock(&state_->mutex);
    for (int i = 0; i < 2; ++i) {
        state_->trending[i].clear();
        state_->results[i].clear();
    }
    state_->faults.clear();
    state_->delays.clear();
}

}  // namespace testserver
