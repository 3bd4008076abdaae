/*
 * Turns a protocol web page record into display texts, a picture and a state, and builds protocol
 * media back from them. The constructor and later refreshes both go through update(), which picks
 * the state from the kind of record; toMessageMedia() picks the outgoing kind from that state, so
 * the two must stay matched. Input media, loading and the loading check need nothing but the
 * page's id.
 */
#include "base/model/webpagemedia.h"

#include "base/context/context.h"
#include "base/context/webpagesmanager.h"
#include "base/model/photomedia.h"
#include "base/model/tltext.h"
#include "gui/text/textcommand.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

// Stands in for the description in every state but Loaded: update() sets it first and only the
// loaded branch replaces it.
QString placeholderDescription()
{
    return QStringLiteral("...");
}

}  // namespace

RVWebpageMedia::RVWebpageMedia(const tl::opengraph::TLWebPage& page, RVModel* model)
    : RVMediaData(model)
{
    // The base has to hold the model by now, since update() calls model() for the picture.
    update(page);
}

RVWebpageMedia::~RVWebpageMedia() = default;

QSharedPointer<tl::TLInputMedia> RVWebpageMedia::toInputMedia() const
{
    return QSharedPointer<tl::TL_inputMediaWebPage>::create(tl::core::TLlong(quint64(id())));
}

QSharedPointer<tl::TLMessageMedia> RVWebpageMedia::toMessageMedia() const
{
    const tl::core::TLlong id(quint64(this->id()));
    QSharedPointer<tl::opengraph::TLWebPage> page;
    switch (state_) {
        case Unavailable:
            page = QSharedPointer<tl::opengraph::TL_webPageUnavailable>::create(
                id, tl::core::TLstring(url_));
            break;
        case Pending:
            page = QSharedPointer<tl::opengraph::TL_webPagePending>::create(
                id, tl::core::TLstring(url_));
            break;
        case Loaded:
            // A page without a picture goes out with a null photo. The title and description were
            // already stripped of text commands by update().
            page = QSharedPointer<tl::opengraph::TL_webPage>::create(
                id, tl::core::TLstring(title_),
                photo_ ? QSharedPointer<tl::TLPhoto>(photo_->toTLPhoto())
                       : QSharedPointer<tl::TLPhoto>(),
                tl::core::TLstring(url_), tl::core::TLstring(description_));
            break;
        // Covers Empty, where update() has cleared the address, so the id is all there is to send.
        default:
            page = QSharedPointer<tl::opengraph::TL_webPageEmpty>::create(id);
            break;
    }
    return QSharedPointer<tl::TL_messageMediaWebPage>::create(page);
}

void RVWebpageMedia::download(const QString&)
{
    if (Context* owner = context())
        owner->webpagesManager()->get(quint64(id()));
}

bool RVWebpageMedia::isDownloading() const
{
    Context* owner = context();
    return owner && owner->webpagesManager()->isLoading(quint64(id()));
}

void RVWebpageMedia::cancelDownload() {}

bool RVWebpageMedia::isDownloaded() const
{
    // Unavailable is an answer too, but it does not count as downloaded.
    return state_ == Loaded;
}

qint32 RVWebpageMedia::size() const
{
    return 0;
}

qint32 RVWebpageMedia::downloadedBytes() const
{
    return 0;
}

void RVWebpageMedia::update(const tl::opengraph::TLWebPage& page)
{
    auto& source = const_cast<tl::opengraph::TLWebPage&>(page);
    setId(qint64(page.id.value));
    // Reset before the kind is known, so a page that was Loaded and now comes back as another kind
    // keeps neither its old description nor its old picture.
    description_ = placeholderDescription();
    photo_ = nullptr;
    if (const tl::opengraph::TL_webPageUnavailable* unavailable = source.asWebPageUnavailable()) {
        url_ = fromTLstring(unavailable->url);
        title_ = QCoreApplication::translate("QApplication", "Web Page Unavailable");
        state_ = Unavailable;
    } else if (const tl::opengraph::TL_webPagePending* pending = source.asWebPagePending()) {
        url_ = fromTLstring(pending->url);
        title_ = QCoreApplication::translate("QApplication", "Getting Link Info...");
        state_ = Pending;
    } else if (const tl::opengraph::TL_webPage* loaded = source.asWebPage()) {
        title_ = gui::withoutTextCommands(fromTLstring(loaded->title));
        url_ = fromTLstring(loaded->url);
        description_ = gui::withoutTextCommands(fromTLstring(loaded->description));
        photo_ = model()->addPhoto(loaded->image);
        state_ = Loaded;
    } else {
        url_.clear();
        title_ = QCoreApplication::translate("QApplication", "Web Page Empty");
        state_ = Empty;
    }
}

}  // namespace crv::base
