/*
 * Answers GIF and sticker searches on a test session server from catalogues held in memory, and
 * draws the animated GIF files of a sample catalogue. The setters and answer() meet in one
 * GifServiceState: a test fills its lists, faults and delays, and each search is then decoded,
 * matched to a list, cut to a page and passed through the fault queue. In the state's arrays index
 * 0 stands for GIFs and 1 for stickers. filedMedia() looks in the same lists, so an entry has to
 * be in one of them before it can be sent.
 */
#include "tests/server/gifservice.h"

#include "tests/server/faultqueue.h"
#include "tests/support/httpserver.h"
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

#include <memory>

namespace testserver {

namespace {

using tl::core::TLint;
using tl::core::TLstring;

// The sizes keep the entry's order; an entry without sizes gives an empty vector, not null.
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

// The GIFs and stickers of the sample catalogue, by the word that finds them.
struct Sample {
    const char* id;
    const char* word;
    // Red is in the high byte: 0xe8843a is red 0xe8, green 0x84, blue 0x3a.
    quint32 rgb;
};

// The order here becomes the order of the trending list and, within a word, of the search: "cat"
// finds demo-cat-1, then demo-cat-2.
constexpr Sample kSampleGifs[] = {
    {"demo-cat-1", "cat", 0xe8843a},       {"demo-hello-1", "hello", 0x3a7be8},
    {"demo-thanks-1", "thanks", 0x4caf50}, {"demo-cat-2", "cat", 0x8a6a4f},
    {"demo-hello-2", "hello", 0x2bb0a6},   {"demo-thanks-2", "thanks", 0xd94f8c}};
constexpr Sample kSampleStickers[] = {{"demo-sticker-cat", "cat", 0xf0a030},
                                      {"demo-sticker-hello", "hello", 0x5080f0},
                                      {"demo-sticker-thanks", "thanks", 0x40b060}};

struct SampleSize {
    const char* type;
    int width;
    int height;
};

// Both size tables need the same length: the `?:` in serveSampleCatalogue() yields an array for
// the range-for only while their types match.
constexpr SampleSize kGifSizes[] = {{"s", 80, 60}, {"m", 160, 120}, {"x", 200, 150}};
constexpr SampleSize kStickerSizes[] = {{"s", 64, 64}, {"m", 128, 128}, {"x", 160, 160}};

quint32 darker(quint32 rgb)
{
    // Each channel is cut out and halved before it is shifted back, so no bit spills into the
    // channel below: 0xe8843a gives 0x74421d.
    const auto half = [rgb](int shift) { return ((rgb >> shift) & 0xffu) / 2 << shift; };
    return half(16) | half(8) | half(0);
}

}  // namespace

// Writes the file in order: header, colour table, loop extension, then a control block and a
// full-size image for each frame. Width and height go into 16-bit fields, so they have to be
// positive and at most 65535.
QByteArray animatedGif(int width, int height, quint32 rgb, int frames, bool transparent)
{
    QByteArray out("GIF89a");
    // GIF stores its 16-bit numbers low byte first: 200 becomes c8 00.
    const auto word = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    word(width);
    word(height);
    // A table of 128 colours: with 8-bit codes and a clear code before every
    // 125 pixels the code width never grows, and each code is one byte.
    out.append(char(0xf6));
    // Background index 0, and no pixel aspect ratio given.
    out.append(2, '\0');
    const quint32 colours[] = {0xf4f1ea, rgb, darker(rgb)};
    for (int i = 0; i < 128; ++i) {
        // Index 0 is the ground, 1 the square and 2 its border. The other 125 entries are black
        // padding, since a reader expects the full 128 announced in the header.
        const quint32 colour = i < 3 ? colours[i] : 0;
        out.append(char(colour >> 16));
        out.append(char(colour >> 8));
        out.append(char(colour));
    }
    // Loops for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    // The square is half the shorter side, at least one pixel, and centred vertically. For 200 by
    // 150 this gives side 75, travel 125 and top 37.
    const int side = qMax(1, qMin(width, height) / 2);
    const int travel = width - side;
    const int top = (height - side) / 2;
    for (int frame = 0; frame < frames; ++frame) {
        // 100 ms each, the ground restored after it (index 0 clear).
        out.append("\x21\xf9\x04", 3);
        // 0x08 restores the background after the frame; the extra bit 0x01 makes the colour index
        // that follows the delay transparent.
        out.append(char(transparent ? 0x09 : 0x08));
        word(10);
        out.append(2, '\0');
        out.append(char(0x2c));
        word(0);
        word(0);
        word(width);
        word(height);
        // No local colour table, so the frame uses the global one.
        out.append('\0');
        // A minimum code size of 7 makes 128 the clear code and 129 the end code, and codes start
        // 8 bits wide.
        out.append(char(7));
        // There and back again over the frames.
        const int phase = frames > 0 ? frame * 2 * travel / frames : 0;
        // The second half of the phase is mirrored. With travel 125 and 8 frames the square stands
        // at 0, 31, 62, 93, 125, 94, 63 and 32, so the step back to frame 0 is about as long as
        // the others.
        const int left = phase <= travel ? phase : 2 * travel - phase;
        QByteArray codes;
        // Pixels since the last clear code, counted on across rows. The first free code is 130 and
        // 125 pixels add at most 124 entries, up to 253, so 9-bit codes are never needed.
        int run = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (run == 0)
                    codes.append(char(0x80));
                char index = 0;
                if (x >= left && x < left + side && y >= top && y < top + side) {
                    // The border is two pixels wide, so a square of side 4 or less is all border.
                    const bool edge =
                        x < left + 2 || x >= left + side - 2 || y < top + 2 || y >= top + side - 2;
                    index = edge ? 2 : 1;
                }
                codes.append(index);
                run = (run + 1) % 125;
            }
        }
        codes.append(char(0x81));
        // A data block starts with a one-byte length, hence the 255. A 200 by 150 frame has 30000
        // pixels, 240 clear codes and an end code: 30241 bytes in 119 blocks, the last of 151.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        // An empty block ends the frame's data.
        out.append('\0');
    }
    out.append(char(0x3b));
    return out;
}

// The service's methods lock `mutex`, but answer() doesn't, so its caller has to hold it.
struct GifServiceState {
    QMutex mutex;
    // By sticker flag: the trending list and the lists by query.
    QList<GifEntry> trending[2];
    // Found by the exact query text: "Cat" doesn't find what was set for "cat".
    QHash<QString, QList<GifEntry>> results[2];
    FaultQueue faults;
    QHash<quint32, int> delays;

    Response answer(const ClientItem& item);
};

Response GifServiceState::answer(const ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const QSharedPointer<tl::core::RVLRequest> request = tl::testsupport::readRequest(in);
    // Stays null if the request is none of the four searches, and the body is then left empty. An
    // unknown query points at `none` instead, which gives a proper answer with an empty page and
    // total 0.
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
        // mid() takes a length of -1 as "to the end", so a negative limit is raised to 0. With 6
        // entries, offset 4 and limit 4 the page holds the last two, and the answer repeats offset
        // 4 and gives total 6.
        for (const GifEntry& entry : entries->mid(qMax(0, offset), qMax(0, limit)))
            page.append(foundOf(entry));
        response.body =
            objectBytes(tl::gif::TL_foundGifs(page, TLint(offset), TLint(qint32(entries->size()))));
    }
    return faults.apply(item.methodId, response);
}

// Constructor and destructor both walk this list, so a search added to answer() needs its id here
// too.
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

// The session server is held by reference and used here, so it has to outlive the service.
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

// Replaces an earlier list for the query. An empty list looks to the client just like an unknown
// query.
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

// Takes the first entry with the id, trending before search results. The sticker flag picks the
// lists, so an id held only as a sticker isn't found when sent as a GIF.
QSharedPointer<tl::TLMessageMedia> GifService::filedMedia(tl::TLInputMedia& media) const
{
    tl::TL_inputMediaGiphy* giphy = media.asInputMediaGiphy();
    if (!giphy)
        return {};
    const QString id = textOf(giphy->id);
    const int kind = giphy->isSticker.value ? 1 : 0;
    QMutexLocker lock(&state_->mutex);
    // These point into the state's own lists, so the lock has to last until the answer is built.
    QList<const QList<GifEntry>*> lists{&state_->trending[kind]};
    for (const QList<GifEntry>& found : state_->results[kind])
        lists.append(&found);
    for (const QList<GifEntry>* list : lists) {
        for (const GifEntry& entry : *list) {
            if (entry.id != id)
                continue;
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
            // The file location is filled with zeros; type, addresses and dimensions come from the
            // entry.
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

// Takes no lock itself: the setters it calls lock the mutex, which isn't recursive, so holding it
// here would deadlock. Results set earlier for other queries stay.
void GifService::serveSampleCatalogue(testsupport::HttpServer& web)
{
    // Read once, so the catalogue keeps the base address the web server reports at this moment.
    const QString base = web.baseUrl() + QStringLiteral("/gifs/");
    // Shared with the route's handler, which still needs the files after this call returns.
    auto files = std::make_shared<QHash<QString, QByteArray>>();
    const auto fill = [&](bool stickers) {
        QList<GifEntry> trending;
        QHash<QString, QList<GifEntry>> found;
        // Copied into lists because the two tables differ in length, 6 and 3, and so in type.
        const auto& samples =
            stickers ? QList<Sample>(std::begin(kSampleStickers), std::end(kSampleStickers))
                     : QList<Sample>(std::begin(kSampleGifs), std::end(kSampleGifs));
        for (const Sample& sample : samples) {
            GifEntry entry{QString::fromLatin1(sample.id), {}};
            for (const SampleSize& size : stickers ? kStickerSizes : kGifSizes) {
                // Both addresses of a size serve the same file.
                const QString name = entry.id + QLatin1Char('-') + QLatin1String(size.type);
                const QByteArray gif =
                    animatedGif(size.width, size.height, sample.rgb, 8, stickers);
                // Keyed by path without the base, as the handler looks up request.path. Size "m"
                // of demo-cat-1 is stored as /gifs/demo-cat-1-m.gif and
                // /gifs/demo-cat-1-m-gif.gif.
                files->insert(QStringLiteral("/gifs/") + name + QStringLiteral(".gif"), gif);
                files->insert(QStringLiteral("/gifs/") + name + QStringLiteral("-gif.gif"), gif);
                entry.sizes.append(
                    {QString::fromLatin1(size.type), base + name + QStringLiteral(".gif"),
                     base + name + QStringLiteral("-gif.gif"), size.width, size.height});
            }
            trending.append(entry);
            found[QString::fromLatin1(sample.word)].append(entry);
        }
        setTrending(stickers, trending);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            setResults(stickers, it.key(), it.value());
    };
    fill(false);
    fill(true);
    // Added after both fills, so the handler finds the table complete, 54 paths for 27 pictures,
    // and only reads it.
    web.route(QStringLiteral("/gifs/"), [files](const testsupport::HttpRequest& request) {
        const auto file = files->constFind(request.path);
        if (file == files->constEnd())
            return testsupport::HttpResponse::error(404);
        testsupport::HttpResponse response;
        response.contentType = "image/gif";
        response.body = file.value();
        return response;
    });
}

// Responders and web routes stay: later searches get empty pages, while sample files are still
// served.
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
