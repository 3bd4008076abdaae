#pragma once

// The server side of the GIF and sticker searches: trending and searched
// lists, each a catalogue paged by the request's offset and limit, with
// injected errors, delays and unanswered requests. The requests themselves
// are in the session server's arrivals.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tl {
class TLInputMedia;
class TLMessageMedia;
}  // namespace tl

namespace testsupport {
class HttpServer;
}

namespace testserver {

struct GifServiceState;

// One rendition of a catalogue GIF.
struct GifSize {
    QString type;
    QString url;
    QString gifUrl;
    qint32 width = 0;
    qint32 height = 0;
};

struct GifEntry {
    QString id;
    QList<GifSize> sizes;
};

// A looping animated GIF of `frames` frames: a square of the colour moving
// across a light ground, or with `transparent` across a clear one.
QByteArray animatedGif(int width, int height, quint32 rgb, int frames, bool transparent = false);

class GifService {
public:
    // The methods the service answers: the four searches.
    static QList<quint32> methods();

    explicit GifService(SessionServer& sessions);
    // Takes its responders back.
    ~GifService();
    GifService(const GifService&) = delete;
    GifService& operator=(const GifService&) = delete;

    // The trending list of GIFs or stickers.
    void setTrending(bool stickers, const QList<GifEntry>& entries);
    // What a search for the query finds (nothing for an unknown query).
    void setResults(bool stickers, const QString& query, const QList<GifEntry>& entries);
    // The next `times` requests of the method get the error object.
    void failNext(quint32 methodId, const QByteArray& errorBody, int times = 1);
    // The next `times` requests of the method are never answered.
    void silenceNext(quint32 methodId, int times = 1);
    // Every answer of the method waits that long.
    void setDelay(quint32 methodId, int delayMs);
    void clear();

    // A sent GIF or sticker as the server files it: the catalogue entry of
    // its id with every rendition. Null for other media or an unknown id.
    QSharedPointer<tl::TLMessageMedia> filedMedia(tl::TLInputMedia& media) const;

    // A small catalogue for trying the client by hand: trending GIFs and
    // stickers and what a search for "cat", "hello" or "thanks" finds, each
    // in the sizes "s", "m" and "x", their addresses under "/gifs/" of the
    // web server, which serves them as animated GIF files made here.
    void serveSampleCatalogue(testsupport::HttpServer& web);

private:
    SessionServer& sessions_;
    std::shared_ptr<GifServiceState> state_;
};

}  // namespace testserver
