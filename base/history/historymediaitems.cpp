// The long-message, location, contact and link-preview items of a message.

#include "app/core/textutils.h"
#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymediadraw.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/webpagemedia.h"
#include "config/deployment.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace crv::base {

using namespace mediadraw;

namespace {

using gui::style;

// The natural width in whole pixels, rounded up.
int naturalWidth(const gui::RichText& text)
{
    // Text widths are counted in 64ths of a pixel, so adding 63 before the shift rounds up: 128
    // gives 2 pixels, 129 gives 3.
    return (text.naturalWidth + 63) >> 6;
}

// Walks from the message to its history and on to the model, and gives null at the first missing
// step, so callers need to test only the result.
RVModel* modelOf(const HistoryBaseMessage* message)
{
    History* history = message ? message->history() : nullptr;
    return history ? history->model() : nullptr;
}

// The hover fill of a media-overview row.
void fillHovered(QPainter* painter, int x, int y, int width, int height, bool hovered)
{
    if (hovered)
        painter->fillRect(QRect(x, y, width, height), style.cardBackground->brush);
}

// The top of a row's s(40) square, centred in the row's padded height.
int rowSquareTop(int y, int height)
{
    // The offset works out as the plain centre of the row: with s(n) equal to n, y 0 and height 60
    // give 5 + (60 - 10 - 40) / 2 = 10. In a row lower than s(50) the second part turns negative
    // and the square still stays centred.
    return y + s(5) + (height - 2 * s(5) - s(40)) / 2;
}

const gui::Color& ownPinColor()
{
    // Built on the first call and kept, so the returned reference stays valid for the callers.
    static const gui::Color color(152, 210, 146, 255);
    return color;
}

}  // namespace

// Long messages.

HistoryLongMessage::HistoryLongMessage(RVDocumentMedia* document) : HistoryMedia(document)
{
    // Text commands are taken out before the text is parsed, so the content of the document cannot
    // restyle the label. A null document leaves only the dots.
    const QString preview =
        document ? gui::withoutTextCommands(document->textPreview()) : QString();
    text_.setText(style.fontRegular13, preview + QStringLiteral("\n..."), plainTextOptions());
    if (HistoryItemServices* services = HistoryItemServices::instance())
        setLink(services->longMessageLink(this));
}

// The copy shares the media data but gets its link from its own constructor, because the services
// make the link for one particular item.
HistoryMedia* HistoryLongMessage::clone() const
{
    return new HistoryLongMessage(static_cast<RVDocumentMedia*>(mediaData()));
}

// The whole item is one target, so the position does not matter.
bool HistoryLongMessage::linkAt(int, int, QSharedPointer<Link>& link) const
{
    link = this->link();
    return true;
}

QString HistoryLongMessage::typeText() const
{
    const auto* media = static_cast<const RVDocumentMedia*>(mediaData());
    return media ? media->textPreview() : QString();
}

int HistoryLongMessage::layout(int width)
{
    // The item is as wide as its text, or as the offered width when that is less, and the text is
    // wrapped at this width. Below it come a gap of s(8) and one line for the label that paint
    // draws.
    const int w = std::min(naturalWidth(text_), width);
    const int h = text_.blocks.isEmpty() ? 0 : text_.heightForWidth(w);
    const int height = style.fontRegular13->height + s(8) + h;
    setSize(w, height);
    return height;
}

void HistoryLongMessage::paint(QPainter* painter, int x, int y)
{
    painter->setPen(style.text->pen);
    text_.draw(*painter, x, y, width(), Qt::AlignLeft | Qt::AlignVCenter);

    const gui::Font& font = style.fontRegular13;
    painter->setPen(style.gray160->pen);
    painter->setFont(font->font);
    // The label shares the last line with the message's time and status: an item 200 wide with an
    // info label of 60 leaves 140. When the info label is the wider one, the space is 0 instead of
    // negative.
    const int available = std::max(0, width() - infoWidthOf(message()));
    const QString label = font->metrics.elidedText(
        QCoreApplication::translate("QApplication", "read more"), Qt::ElideRight, available);
    // Drawing at a point sets the baseline, not the top, so the descent is taken off the bottom
    // edge to keep letters like g and p inside the item.
    painter->drawText(QPoint(x, y + height() - font->descent), label);
}

// Locations.

HistoryGeoPoint::HistoryGeoPoint(double latitude, double longitude)
    : HistoryMedia(static_cast<RVMediaData*>(nullptr)), latitude_(latitude), longitude_(longitude)
{
    // Both ends of each range count as valid. A NaN fails every comparison and so ends up as an
    // invalid position too.
    const bool valid =
        latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
    // Four decimals are always written, so 52.5 shows as 52.5000.
    const QString text = valid ? QStringLiteral("%0, %1").arg(QString::number(latitude, 'f', 4),
                                                              QString::number(longitude, 'f', 4))
                               : HistoryTexts::tr("invalid position");
    text_.setText(style.fontRegular13, text, plainTextOptions());
    if (!valid)
        return;
    // No web map configured: the pin and the text show without a target.
    const QString url = mapLink({latitude, longitude});
    if (!url.isEmpty())
        setLink(QSharedPointer<Link>(new TextLink(url, true)));
}

// The coordinates are enough for a copy, since the constructor derives the text and the link from
// them again.
HistoryMedia* HistoryGeoPoint::clone() const
{
    return new HistoryGeoPoint(latitude_, longitude_);
}

QString HistoryGeoPoint::typeText() const
{
    return HistoryTexts::tr("Location");
}

int HistoryGeoPoint::layout(int width)
{
    // A pin, a gap and then the wider of the text and the info label, which do not share a line
    // here. With s(n) equal to n, a text of 120 and an info label of 60 give 40 + 8 + 120 = 168.
    // The height is fixed because the text is drawn on one line and cut when too long.
    const int w =
        std::min(width, s(40) + s(8) + std::max(naturalWidth(text_), infoWidthOf(message())));
    setSize(w, s(40));
    return s(40);
}

void HistoryGeoPoint::paint(QPainter* painter, int x, int y)
{
    const bool own = isOwnSide(message());
    const QRect pin(x, y, s(40), s(40));
    fillEllipse(painter, pin, own ? ownPinColor() : style.accent);
    drawPixmapCentered(painter, pin,
                       style.pixmap(own ? gui::icons::kGeoLocationOut : gui::icons::kGeoLocation));
    painter->setPen(style.mediaInfoText->pen);
    // The offered width may have been less than the pin and its gap, so the rest is held at 0 or
    // more.
    text_.drawElided(*painter, x + s(48), y + (s(40) - text_.font->height) / 2,
                     std::max(0, width() - s(48)), 1, Qt::AlignLeft | Qt::AlignVCenter);
}

// Works from the row's own width and height and not from the size that layout stored. The pin has
// the same colour here for both sides of a chat.
void HistoryGeoPoint::paintPreview(QPainter* painter, int x, int y, int width, int height,
                                   bool hovered)
{
    fillHovered(painter, x, y, width, height, hovered);
    const QRect pin(x + s(10), rowSquareTop(y, height), s(40), s(40));
    fillEllipse(painter, pin, style.accent);
    drawPixmapCentered(painter, pin, style.pixmap(gui::icons::kGeoLocation));
    painter->setPen(style.mediaInfoText->pen);
    // QRect::right() is the last column inside the pin, hence the + 1. With s(n) equal to n and x
    // 0, the pin covers 10 to 49 and the text starts at 58; a row of 300 leaves 232 for it, which
    // ends s(10) before the edge.
    text_.drawElided(*painter, pin.right() + 1 + s(8), pin.top() + (s(40) - text_.font->height) / 2,
                     std::max(0, width - 2 * s(10) - s(40) - s(8)), 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
}

// Contacts.

HistoryContact::HistoryContact(qint64 userId, const QString& firstName, const QString& lastName,
                               const QString& phoneNumber, const QString& email)
    : HistoryMedia(static_cast<RVMediaData*>(nullptr)),
      userId_(userId),
      firstName_(withoutFormattingCharacters(firstName)),
      lastName_(withoutFormattingCharacters(lastName)),
      phoneNumber_(phoneNumber),
      email_(email)
{
    // The names have already lost their formatting characters in the initializers, so the line
    // shown here and the one from typeText are built from the same strings.
    name_.setText(style.fontRegular13, QStringLiteral("%0 %1").arg(firstName_, lastName_),
                  plainTextOptions());
    detail_.setText(style.fontRegular13, detailText(), plainTextOptions());
}

// The link is not carried over: it depends on the model and is made in onAttach.
HistoryMedia* HistoryContact::clone() const
{
    return new HistoryContact(userId_, firstName_, lastName_, phoneNumber_, email_);
}

QString HistoryContact::typeText() const
{
    return QStringLiteral("%0 %1").arg(firstName_, lastName_);
}

int HistoryContact::layout(int width)
{
    // The info label stands on the second line, so its width counts only there. A name of 150, a
    // detail of 110 and an info label of 60 need max(150, 170) = 170 for the texts.
    const int texts = std::max(naturalWidth(name_), naturalWidth(detail_) + infoWidthOf(message()));
    setSize(std::min(width, s(40) + s(8) + texts), s(40));
    return s(40);
}

void HistoryContact::paintAvatar(QPainter* painter, const QRect& rect) const
{
    HistoryItemServices* services = HistoryItemServices::instance();
    if (!services)
        return;
    RVModel* model = modelOf(message());
    // An id of 0 stands for a contact without a known user. That case, a detached item and a user
    // the model does not find all get the unknown avatar.
    RVUser* user = model && userId_ != 0 ? model->user(userId_) : nullptr;
    if (user)
        services->paintPeerAvatar(*painter, user, rect, style.fontBold16);
    else
        services->paintUnknownAvatar(*painter, rect, style.fontBold16);
}

void HistoryContact::paint(QPainter* painter, int x, int y)
{
    paintAvatar(painter, QRect(x, y, s(40), s(40)));
    painter->setPen(style.text->pen);
    name_.drawElided(*painter, x + s(48), y, std::max(0, width() - s(48)), 1);
    painter->setPen(style.mediaInfoText->pen);
    // Only this line gives up room for the info label; the name above may use the full width.
    detail_.drawElided(*painter, x + s(48), y + name_.font->height,
                       std::max(0, width() - s(48) - infoWidthOf(message())), 1);
}

// A row shows no time and status label, so unlike in paint both lines get the same width.
void HistoryContact::paintPreview(QPainter* painter, int x, int y, int width, int height,
                                  bool hovered)
{
    fillHovered(painter, x, y, width, height, hovered);
    const QRect square(x + s(10), rowSquareTop(y, height), s(40), s(40));
    paintAvatar(painter, square);
    const int left = square.right() + 1 + s(8);
    const int textWidth = std::max(0, width - 2 * s(10) - s(40) - s(8));
    painter->setPen(style.text->pen);
    name_.drawElided(*painter, left, square.top(), textWidth, 1);
    painter->setPen(style.mediaInfoText->pen);
    detail_.drawElided(*painter, left, square.top() + name_.font->height, textWidth, 1);
}

void HistoryContact::onDetach(HistoryBaseMessage*)
{
    // The link was made with the context of the model the message belonged to, so it must not
    // outlive the attachment.
    setLink({});
}

void HistoryContact::onAttach(HistoryBaseMessage* message)
{
    HistoryItemServices* services = HistoryItemServices::instance();
    // Takes the model from the message passed in. Without services or a model the contact stays
    // without a new link.
    RVModel* model = modelOf(message);
    if (!services || !model)
        return;
    setLink(services->sharedContactLink(model->context(), userId_, phoneNumber_, email_));
}

// Link previews.

HistoryWebpage::HistoryWebpage(RVWebpageMedia* page) : HistoryMedia(page), margin_(s(7))
{
    // Uses the same path as a later update of the page, so the texts and the link are derived in
    // one place only.
    mediaUpdated();
}

HistoryWebpage::~HistoryWebpage()
{
    // Takes back the registration of the picture with the model, which would otherwise still name
    // this item's message.
    linkPicture(nullptr);
}

HistoryMedia* HistoryWebpage::clone() const
{
    return new HistoryWebpage(webpage());
}

// Derives the link, both texts and the picture's registration from the page again. It does not
// touch sizes or the picture mode; those are worked out by the next layout.
void HistoryWebpage::mediaUpdated()
{
    const RVWebpageMedia* page = webpage();
    const QString url = page ? page->url() : QString();
    setLink(QSharedPointer<Link>(new TextLink(url, true)));
    // Until the page has a title, its address takes the title's place.
    const QString title = page && !page->title().isEmpty() ? page->title() : url;
    title_.setText(style.fontRegular13.bold(), title, plainTextOptions());
    description_.setText(style.fontRegular13, page ? page->description() : QString(),
                         plainTextOptions());
    // An update can bring a photo or replace it, so the registration is compared with the current
    // one and exchanged when they differ.
    linkPicture(message());
}

QString HistoryWebpage::typeText() const
{
    return HistoryTexts::tr("Web page");
}

// A pending page counts as content, so the item can show its address before the preview has
// arrived. Any other state except loaded counts as empty.
bool HistoryWebpage::isEmpty() const
{
    const RVWebpageMedia* page = webpage();
    return !page ||
           (page->state() != RVWebpageMedia::Loaded && page->state() != RVWebpageMedia::Pending);
}

// The cast holds because the constructor accepts nothing but an RVWebpageMedia.
RVWebpageMedia* HistoryWebpage::webpage() const
{
    return static_cast<RVWebpageMedia*>(mediaData());
}

// First chooses how the picture is shown, then the width from texts and picture, then the height.
// The mode, the picture size and the title height are kept for paint, which depends on them.
int HistoryWebpage::layout(int width)
{
    const int m = margin_;
    // Results of an earlier pass are dropped first, so a page without a usable photo falls back to
    // text alone.
    pictureWidth_ = pictureHeight_ = 0;
    mode_ = NoPicture;
    setSize(0, 0);

    const RVWebpageMedia* page = webpage();
    const RVPhotoMedia* photo = page ? page->photo() : nullptr;
    int side = 0;
    if (photo) {
        // Sizes are the server's word: a picture without a positive size
        // has nothing to show.
        const auto shown = [](const QSharedPointer<AbstractPhoto>& picture) {
            return picture && picture->width() > 0 && picture->height() > 0 ? picture : nullptr;
        };
        const QSharedPointer<AbstractPhoto> big = shown(photo->photoAt(RVPhotoMedia::kFullSlot));
        // Only a landscape picture wider than s(300) is shown large. With s(n) equal to n, 800 x
        // 600 is large, while 600 x 600 and 300 x 200 become small squares.
        if (big && big->width() > big->height() && big->width() > s(300)) {
            mode_ = LargePicture;
            QSize size(big->width(), big->height());
            const QSize bound(std::max(0, width - m), s(340));
            // Pictures are only shrunk, never enlarged. With an offered width of 407 and a margin
            // of 7 the bound is 400 x 340, and 800 x 600 becomes 400 x 300.
            if (size.width() > bound.width() || size.height() > bound.height())
                size = size.scaled(bound, Qt::KeepAspectRatio);
            pictureWidth_ = size.width();
            pictureHeight_ = size.height();
        } else if (big) {
            side = std::min(big->width(), s(90));
        } else if (const auto small = shown(photo->photoForSize(s(90), 1))) {
            side = std::min(small->width(), s(90));
        }
        if (mode_ != LargePicture && (big || side > 0)) {
            mode_ = SmallPicture;
            pictureWidth_ = pictureHeight_ = side;
        }
    }

    const int texts = std::max(naturalWidth(title_), naturalWidth(description_));
    int w = 0;
    int textWidth = 0;
    if (mode_ == LargePicture) {
        // A large picture lies under the texts, so the wider of the two decides. A small one
        // stands beside them, so the widths add up: 7 + 90 + 10 + 200 = 307 for a text of 200, and
        // when only 250 is offered the text keeps 143.
        w = std::min(width, m + std::max(texts, pictureWidth_));
        textWidth = w - m;
    } else if (mode_ == SmallPicture) {
        w = std::min(width, m + side + s(10) + texts);
        textWidth = w - (m + side + s(10));
    } else {
        w = std::min(width, m + texts);
        textWidth = w - m;
    }
    // A very narrow offer can leave zero or less, and the texts below are measured with this
    // width.
    textWidth = std::max(textWidth, 1);

    // Both texts are limited to two lines, the same limit paint gives to drawElided. The title's
    // height is stored because paint places the description below it.
    titleHeight_ = std::min(title_.heightForWidth(textWidth), 2 * title_.font->height);
    const int descriptionHeight =
        std::min(description_.heightForWidth(textWidth), 2 * description_.font->height);
    int h = titleHeight_ + s(8) + descriptionHeight;
    // A large picture adds its height, a small one only sets a minimum. Texts of 56 beside a
    // picture of 90 give 90, and 95 with the bottom margin; above a picture of 300 they give 56 +
    // 8 + 300 + 5 = 369.
    if (mode_ == LargePicture)
        h += s(8) + pictureHeight_;
    else
        h = std::max(h, pictureHeight_);
    h += s(5);
    setSize(w, h);
    return h;
}

// Called from the paint methods, so a preview is fetched only once the item is shown. The checks
// keep repeated painting from starting a second download or retrying a failed one.
void HistoryWebpage::requestPreview() const
{
    RVWebpageMedia* page = webpage();
    if (page && page->state() != RVWebpageMedia::Loaded && !page->failed() &&
        !page->isDownloading())
        page->download(QString());
}

void HistoryWebpage::paintPicture(QPainter* painter, const QRect& rect, int family) const
{
    const RVWebpageMedia* page = webpage();
    const RVPhotoMedia* photo = page ? page->photo() : nullptr;
    if (!photo || rect.isEmpty())
        return;
    // In the device's pixels at a fractional ratio, as the photos.
    const qreal ratio = pictureRatio(painter);
    const int w = devicePixels(rect.width(), ratio);
    const int h = devicePixels(rect.height(), ratio);
    // Until the fitting size is loaded, the smallest one stands in, blurred, provided it is
    // already here. With neither, the area stays empty until a later paint.
    if (const auto fitting = photo->photoForSize(rect.width(), family);
        fitting && fitting->ensureLoaded()) {
        painter->drawPixmap(rect, fitting->pixmap(w, h, AbstractPhoto::RoundedCornersSmall, ratio));
        return;
    }
    const auto smallest = photo->smallestPhoto(0);
    if (smallest && smallest->isLoaded())
        painter->drawPixmap(
            rect, smallest->pixmap(w, h, AbstractPhoto::RoundedCornersSmall | AbstractPhoto::Blur,
                                   ratio));
}

void HistoryWebpage::paint(QPainter* painter, int x, int y)
{
    requestPreview();
    const int m = margin_;
    const bool own = isOwnSide(message());

    painter->save();
    QPen bar((own ? style.green157 : style.blue221)->color, 2.0 * style.scale, Qt::SolidLine,
             Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(bar);
    // The bar ends s(5) above the lower edge, which leaves out the bottom margin added by layout.
    painter->drawLine(x, y, x, y + height() - s(5));
    painter->restore();

    int textWidth = width() - m;
    if (mode_ == SmallPicture) {
        paintPicture(
            painter,
            QRect(x + m + width() - pictureWidth_ - s(5), y, pictureWidth_, pictureHeight_), 1);
        // Takes off the same picture width and gap as layout did, so the text wraps as it was
        // measured.
        textWidth -= pictureWidth_ + s(10);
    } else if (mode_ == LargePicture) {
        paintPicture(
            painter,
            QRect(x + m, y + height() - pictureHeight_ - s(8), pictureWidth_, pictureHeight_), 0);
    }

    textWidth = std::max(textWidth, 0);
    painter->setPen(style.black->pen);
    title_.drawElided(*painter, x + m, y, textWidth, 2);
    description_.drawElided(*painter, x + m, y + titleHeight_ + s(8), textWidth, 2);
}

void HistoryWebpage::paintPreview(QPainter* painter, int x, int y, int width, int height,
                                  bool hovered)
{
    requestPreview();
    fillHovered(painter, x, y, width, height, hovered);
    // The square fills the row between its paddings: a height of 60 gives a side of 50.
    const int side = height - 2 * s(5);
    paintPicture(painter, QRect(x + s(10), y + s(5), side, side), 1);
    const int left = x + s(10) + side + s(8) - 1;
    const int textWidth = std::max(0, width - 2 * s(10) - side - s(8));
    painter->setPen(style.black->pen);
    title_.drawElided(*painter, left, y + s(5), textWidth, 1);
    painter->setPen(style.mediaInfoText->pen);
    description_.drawElided(*painter, left, y + s(5) + title_.font->height, textWidth, 1);
}

void HistoryWebpage::onDetach(HistoryBaseMessage*)
{
    linkPicture(nullptr);
}

void HistoryWebpage::onAttach(HistoryBaseMessage* message)
{
    linkPicture(message);
}

// Keeps the model informed which message shows the page's photo. The three linked fields describe
// one registration and are set or cleared together; passing null ends it.
void HistoryWebpage::linkPicture(HistoryBaseMessage* message)
{
    HistoryMessage* owner = message ? message->toHistoryMessage() : nullptr;
    RVModel* model = modelOf(message);
    const RVWebpageMedia* page = webpage();
    // There is something to register only with a history message, a model and a photo all present.
    RVMediaData* picture = owner && model && page ? page->photo() : nullptr;
    if (picture == linkedPicture_ && owner == linkedMessage_)
        return;
    // The old registration is undone with the remembered model and message, since on detach the
    // caller passes null and they could not be found any more. This comes before the fields are
    // overwritten.
    if (linkedPicture_ && linkedModel_)
        linkedModel_->unlinkMedia(linkedPicture_, linkedMessage_);
    if (picture)
        model->linkMedia(picture, owner);
    linkedPicture_ = picture;
    linkedMessage_ = picture ? owner : nullptr;
    linkedModel_ = picture ? model : nullptr;
}

}  // namespace crv::base
