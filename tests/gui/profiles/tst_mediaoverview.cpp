// The shared-media overview as view 4 of the real main screen, signed in at
// the loopback test server, whose history store answers the media pages:
// the kinds menu, day headers, gallery tiles, duplicates and paging.

#include "tests/gui/profiles/panelrig.h"
#include "tests/gui/support/guitest.h"

#include "base/api/apiwrapper.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "gui/historylinks/historylinks.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/mediapreviewwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "tests/support/stripes.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QBuffer>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using paneltest::kWait;
using namespace crv::gui;

namespace {

constexpr qint32 kDay = 86400;
// Starting at 08:00 leaves room for the minutes that tests add: seeded() goes up to 60 of them,
// 09:00, still the same UTC day. The day headers themselves go by local dates.
constexpr qint32 kMorning = 1700035200;  // 08:00 UTC

// A message from `peer` to the signed-in user, dated in Unix seconds. Its text is empty, so the
// media alone decides under which kinds the history files it. It is passed through
// msgrig::decoded() instead of being handed on as built.
QSharedPointer<tl::TLMessage> mediaMessage(qint32 peer, qint32 id, qint32 date,
                                           const QSharedPointer<tl::TLMessageMedia>& media)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    const tl::TL_message message(TLBool(false), TLBool(false), TLBool(false), TLBool(false),
                                 TLint(id), msgrig::senderOf(peer),
                                 msgrig::userPeer(chatviewtest::selfId), TLint(date),
                                 msgrig::richText(QString()), media, TLint(0),
                                 QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return msgrig::decoded<tl::TLMessage>(message);
}

// The photo id is what tells media apart: two messages built with the same id show as one tile, so
// tests that count tiles need different ids.
QSharedPointer<tl::TLMessageMedia> photoMedia(qint64 photoId)
{
    return QSharedPointer<tl::TL_messageMediaPhoto>::create(msgrig::photoOf(photoId));
}

// The order of `ids` becomes the order in the gallery, so the first id is the photo with gallery
// index 0.
QSharedPointer<tl::TLMessageMedia> galleryMedia(const QList<qint64>& ids)
{
    auto gallery = QSharedPointer<tl::TL_messageMediaPhotoGallery>::create();
    for (qint64 id : ids)
        gallery->photos.append(msgrig::photoOf(id));
    return gallery;
}

// A photo with one cached square size of `side` pixels.
QSharedPointer<tl::TLPhoto> squarePhoto(qint64 id, qint32 side)
{
    using msgrig::TLint;
    using msgrig::TLlong;
    using msgrig::TLstring;
    // The 64 cached bytes are just letters and not a picture. These photos serve the layout tests,
    // which depend on the declared side and not on the pixels. The file location is made from the
    // id, so different photos don't share one.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("m")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id)), TLint(1), TLlong(5)),
        TLint(side), TLint(side), TLstring(std::string(64, 'p'))));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// A photo whose one cached size declares `width` x `height`.
QSharedPointer<tl::TLPhoto> shapedPhoto(qint64 id, qint32 width, qint32 height)
{
    using msgrig::TLint;
    using msgrig::TLlong;
    using msgrig::TLstring;
    // The declared size is independent of the cached bytes, so a shape that no real picture could
    // have, such as 2147483647 x 1, can be given without building an image.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("m")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id)), TLint(1), TLlong(5)),
        TLint(width), TLint(height), TLstring(std::string(64, 'p'))));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// A photo with one cached square size of red and blue columns two pixels
// wide.
QSharedPointer<tl::TLPhoto> stripedPhoto(qint64 id, int side)
{
    // Unlike the two builders above, this one carries a real PNG. Its stripes are so narrow that
    // scaling at the wrong size, or scaling twice, would change the pixels.
    return msgrig::photoOf(id, side, side, testsupport::stripedPng(side, side).toStdString());
}

// Only the first name varies, which is enough to tell the cards of a test apart.
QSharedPointer<tl::TLMessageMedia> contactMedia(const QString& firstName)
{
    using msgrig::TLint;
    using tl::core::TLstring;
    return QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring("+4915100000001"), TLstring(""), TLstring(firstName.toStdString()),
        TLstring("Card"), TLint(0));
}

// The longitude is fixed, so two places differ by their latitude alone.
QSharedPointer<tl::TLMessageMedia> geoMedia(double latitude)
{
    using tl::core::TLdouble;
    return QSharedPointer<tl::TL_messageMediaGeo>::create(
        QSharedPointer<tl::TL_geoPoint>::create(TLdouble(latitude), TLdouble(13.4)));
}

// The page has an empty photo, so a row made from it has no picture to wait for. Give each message
// a different id.
QSharedPointer<tl::TLMessageMedia> webPageMedia(qint64 id)
{
    using msgrig::TLlong;
    using msgrig::TLstring;
    return QSharedPointer<tl::TL_messageMediaWebPage>::create(
        QSharedPointer<tl::opengraph::TL_webPage>::create(
            TLlong(quint64(id)), TLstring("A page"), QSharedPointer<tl::TL_photoEmpty>::create(),
            TLstring("https://example.org/page"), TLstring("About the page")));
}

// The cast is unchecked: `index` has to lie between 0 and count() - 1. Day headers are items of
// the same type and are told from tiles by their null media().
MediaOverviewItem* tileAt(MediaOverviewContent* content, int index)
{
    return static_cast<MediaOverviewItem*>(content->itemAt(index));
}

}  // namespace

// The rig and its main screen are shared by all the tests. Most number their messages from 1 and
// count tiles exactly, so they need person() to give them a conversation that holds nothing from
// an earlier test.
class TestMediaOverview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startPanel(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stopPanel(); }

    // Feature kind 0 is off: no meeting-document kinds.
    void filterMenuOrder()
    {
        MediaOverviewView* view = show(rig_.person(), 1);
        QVERIFY(view);
        QStringList texts;
        QList<int> ids;
        for (const MenuToolBoxItem* item : view->filterMenu()->items()) {
            texts.append(item->text());
            ids.append(item->id());
        }
        // The menu order is not the order of the ids: "Files", id 1, stands before "Photos", id 0.
        // Ids 2 to 5 are absent, so an entry's position can't be used as its kind.
        QCOMPARE(texts, (QStringList{"Files", "Photos", "Voice messages", "Web links", "Contacts",
                                     "Giphy GIFs", "Geo points"}));
        QCOMPARE(ids, (QList<int>{1, 0, 6, 7, 8, 9, 10}));
        QCOMPARE(view->titleBar()->title(), QStringLiteral("FILES"));
        // The facade has to know the kind on show as well, not just the view.
        QCOMPARE(rig_.facade()->mediaOverviewFilter(), 1);
    }

    void filterIds_data()
    {
        // `id` is what the menu reports, `kind` the filter the view ends up with. Ids outside the
        // known range fall back to 0, photos: both 11 and -1 give "PHOTOS".
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("voice") << 6 << 6 << "VOICE MESSAGES";
        QTest::newRow("above 10") << 11 << 0 << "PHOTOS";
        QTest::newRow("negative") << -1 << 0 << "PHOTOS";
    }
    void filterIds()
    {
        QFETCH(int, id);
        QFETCH(int, kind);
        QFETCH(QString, title);
        // Starts from kind 1, so that a fallback to 0 is a visible change and not simply the kind
        // the view already had.
        MediaOverviewView* view = show(rig_.person(), 1);
        QVERIFY(view);
        // Calls the menu's slot directly, which allows ids that no entry of the menu has.
        view->onFilterMenuItemSelected(id);
        QCOMPARE(view->filter(), kind);
        QCOMPARE(view->titleBar()->title(), title);
    }

    // A kind outside 0..10 shows only its title and asks nothing.
    void unknownKind()
    {
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        // The conversation holds a photo, so that the empty list below is due to the unknown kind
        // and not to a lack of messages.
        history->prependTlMessages({mediaMessage(qint32(user->id()), 1, kMorning, photoMedia(71))});
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        // Taken after the view is up, since showing the photos may ask the server for a page by
        // itself.
        const int asked = mediaRequests();
        // setFilter() doesn't replace an unknown kind by photos as the menu's slot does; it goes
        // on to the title for unknown media.
        view->setFilter(12);
        QCOMPARE(view->titleBar()->title(), QStringLiteral("UNKNOWN MEDIA"));
        QVERIFY(view->content()->isEmpty());
        QCOMPARE(mediaRequests(), asked);
    }

    // "MEDIA TYPE" stays as high as the bar, at its right edge, however often
    // the bar is laid out again.
    void typeButtonFillsTheBar()
    {
        MediaOverviewView* view = show(rig_.person(), 1);
        QVERIFY(view);
        MediaOverviewTitleBar* bar = view->titleBar();
        TextButton* button = bar->typeButton();
        const int height = button->height();
        // One pixel of difference is allowed between the button and the bar.
        QVERIFY(height >= bar->height() - 1);
        // Three rounds, because a height computed from the button's previous height would drift a
        // little further with each layout.
        for (int step = 1; step <= 3; ++step) {
            bar->resize(bar->width() - 20, bar->height());
            QCOMPARE(button->height(), height);
            QCOMPARE(button->y(), 0);
            // QRect::right() is left + width - 1, so a button flush with the bar ends at width -
            // 1.
            QCOMPARE(button->geometry().right(), bar->width() - 1);
        }
    }

    // Three photos one day and one the next: the newer header with one tile,
    // then the older with three.
    void dayHeaders()
    {
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        history->prependTlMessages({mediaMessage(peer, 1, kMorning, photoMedia(81)),
                                    mediaMessage(peer, 2, kMorning + 60, photoMedia(82)),
                                    mediaMessage(peer, 3, kMorning + 120, photoMedia(83)),
                                    mediaMessage(peer, 4, kMorning + kDay, photoMedia(84))});
        // Marks the photos of this history as complete. The messages exist only on this side and
        // not in the server's store, so the list has to be built from them without asking for
        // pages.
        history->setMediaLoaded(0, true);
        QCOMPARE(history->mediaCount(0), 4);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        // Four photos and a header for each of the two days make six items.
        QCOMPARE(content->count(), 6);
        // Both dates are taken in local time, so the comparison holds whatever time zone the test
        // runs in.
        const QDate newer = QDateTime::fromSecsSinceEpoch(kMorning + kDay).date();
        const QDate older = QDateTime::fromSecsSinceEpoch(kMorning).date();
        // Newest first: item 0 is the newer day's header and item 1 its photo, item 2 the older
        // day's header and items 3 to 5 its three photos. True stands for a header, an item
        // without media.
        const QList<bool> headers{true, false, true, false, false, false};
        for (int i = 0; i < headers.size(); ++i)
            QCOMPARE(tileAt(content, i)->media() == nullptr, headers.at(i));
        QCOMPARE(tileAt(content, 0)->date().date(), newer);
        QCOMPARE(tileAt(content, 2)->date().date(), older);
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "overview_photos").isEmpty());
    }

    // A gallery of four gives four tiles; a click on the third points the
    // gallery link at index 2 and opens the preview window there.
    void gallery()
    {
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        history->prependTlMessages(
            {mediaMessage(qint32(user->id()), 1, kMorning, galleryMedia({91, 92, 93, 94}))});
        history->setMediaLoaded(0, true);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        // The day header takes index 0, so the four gallery tiles are items 1 to 4 and gallery
        // index i is found at item i + 1.
        QCOMPARE(content->count(), 5);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tileAt(content, i + 1)->galleryIndex(), i);
        MediaOverviewItem* third = tileAt(content, 3);
        // The slot takes the item's id, not its position in the list. Item 3 is the photo with
        // gallery index 2.
        content->onItemSelected(third->id());
        // dynamicCast gives null for any other kind of link, so the check below also proves that
        // the tile leads to the gallery and not to a single photo.
        const auto link = third->media()->link().dynamicCast<crv::base::HistoryPhotoGalleryLink>();
        QVERIFY(link);
        QCOMPARE(link->index(), 2);
        // The click opened the media preview window.
        QTRY_VERIFY_WITH_TIMEOUT(crv::UiFacade::instance()->isMediaPreviewVisible(), kWait);
        // The preview is closed and its end awaited, so that it is not still in front of the main
        // window when the next test begins.
        crv::UiFacadeImpl::instance()->mediaPreviewWindow()->closePreview();
        QTRY_VERIFY_WITH_TIMEOUT(!crv::UiFacade::instance()->isMediaPreviewVisible(), kWait);
    }

    // At a fractional ratio a gallery tile's photo is made in the device's
    // pixels: the tile shows what the photo gives for its device size.
    void galleryTileAtRatio()
    {
        const qreal ratio = 1.5;
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        // Built by hand and not with galleryMedia(), because this test compares pixels and needs
        // photos with real picture data.
        auto gallery = QSharedPointer<tl::TL_messageMediaPhotoGallery>::create();
        gallery->photos.append(stripedPhoto(95, 601));
        gallery->photos.append(stripedPhoto(96, 601));
        history->prependTlMessages({mediaMessage(qint32(user->id()), 1, kMorning, gallery)});
        history->setMediaLoaded(0, true);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        QCOMPARE(content->count(), 3);
        MediaOverviewItem* tile = tileAt(content, 1);
        QVERIFY(tile->media());
        const QRect rect(tile->left(), tile->top(), tile->width(), tile->height());
        // Guards the comparison at the end: two tiny or empty images would be equal without
        // proving anything.
        QVERIFY(rect.width() > 10 && rect.height() > 10);
        // Both images come from this one lambda, so they differ only in what is painted. The size
        // is rounded up to cover a fractional edge: a tile 101 wide needs 151.5 device pixels and
        // gets 152. The white fill makes pixels that neither painter touches equal.
        const auto canvas = [&] {
            QImage image(int(std::ceil(rect.width() * ratio)),
                         int(std::ceil(rect.height() * ratio)),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        QImage drawn = canvas();
        {
            QPainter painter(&drawn);
            // The tile paints at its place in the list, so the painter is moved back by that
            // offset to bring its corner to 0, 0 of the image.
            painter.translate(-rect.topLeft());
            tile->draw(painter);
        }
        // The cast is unchecked and relies on the conversation holding nothing but this gallery.
        const auto* media = static_cast<crv::base::HistoryPhotoGallery*>(tile->media());
        // Asks for the photo by the tile's logical width, with 0 for the height. It has to be
        // loaded, or there would be no striped pixels to compare.
        const QSharedPointer<crv::AbstractPhoto> photo =
            media->photoAt(tile->galleryIndex())->photoForSize(rect.width(), 0);
        QVERIFY(photo && photo->isLoaded());
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            // The expected picture is requested in device pixels, 152 for a width of 101, and
            // drawn at 0, 0 with the ratio passed along. If the tile used a pixmap of logical size
            // and let the painter enlarge it, the stripes would blur and the images differ.
            painter.drawPixmap(0, 0,
                               photo->pixmap(int(std::lround(rect.width() * ratio)),
                                             int(std::lround(rect.height() * ratio)),
                                             crv::AbstractPhoto::ExactSize, ratio));
        }
        QCOMPARE(drawn, expected);
    }

    // Photos lie in justified rows: two square photos share the first row.
    void photosShareRows()
    {
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        history->prependTlMessages(
            {mediaMessage(peer, 1, kMorning,
                          QSharedPointer<tl::TL_messageMediaPhoto>::create(squarePhoto(71, 100))),
             mediaMessage(peer, 2, kMorning + 60,
                          QSharedPointer<tl::TL_messageMediaPhoto>::create(squarePhoto(72, 100)))});
        // With the photos marked complete, no server page can add tiles and move the two being
        // compared.
        history->setMediaLoaded(0, true);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        QCOMPARE(content->count(), 3);
        // States the precondition of the checks below: the list has to be wide enough for two
        // squares of 100 side by side.
        QVERIFY2(content->width() >= 300, qPrintable(QString::number(content->width())));
        MediaOverviewItem* first = tileAt(content, 1);
        MediaOverviewItem* second = tileAt(content, 2);
        // The same top means the same row; the next check makes sure the second tile starts no
        // earlier than where the first one ends.
        QCOMPARE(second->top(), first->top());
        QVERIFY(second->left() >= first->left() + first->width());
    }

    // Declared sizes come from the server: a photo of 2147483647 x 1 (or
    // 1 x 2147483647) still gets a tile with some height and width, inside
    // the list's width, and its neighbours keep theirs.
    void extremePhotoShapes_data()
    {
        QTest::addColumn<QSize>("shape");
        // The largest 32-bit value: scaling such a photo to a height of 100 gives a width of
        // 214748364700, far beyond an int, so the layout can't simply multiply.
        QTest::newRow("widest") << QSize(2147483647, 1);
        QTest::newRow("tallest") << QSize(1, 2147483647);
    }
    void extremePhotoShapes()
    {
        QFETCH(QSize, shape);
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        const auto photo = [](const QSharedPointer<tl::TLPhoto>& p) {
            return QSharedPointer<tl::TL_messageMediaPhoto>::create(p);
        };
        // The odd photo lies between two ordinary squares, so a tile that took all the space or
        // none would show in its neighbours as well.
        history->prependTlMessages(
            {mediaMessage(peer, 1, kMorning, photo(squarePhoto(61, 100))),
             mediaMessage(peer, 2, kMorning + 60,
                          photo(shapedPhoto(62, shape.width(), shape.height()))),
             mediaMessage(peer, 3, kMorning + 120, photo(squarePhoto(63, 100)))});
        history->setMediaLoaded(0, true);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        // The photo must not be left out because of its shape: all three have to get a tile.
        QCOMPARE(photoTiles(content), 3);
        for (int i = 0; i < content->count(); ++i) {
            MediaOverviewItem* tile = tileAt(content, i);
            if (!tile->media())
                continue;
            // right() and bottom() name the last pixel inside the rectangle, so comparing them
            // with < keeps the whole tile within the content. Headers were skipped above and are
            // not measured.
            const QRect rect(tile->left(), tile->top(), tile->width(), tile->height());
            QVERIFY2(rect.width() > 0 && rect.height() > 0 && rect.left() >= 0 &&
                         rect.right() < content->width() && rect.bottom() < content->height(),
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                                    .arg(i)
                                    .arg(rect.left())
                                    .arg(rect.top())
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(content->width())
                                    .arg(content->height())));
        }
    }

    void cardsAndPlaces_data()
    {
        // `kind` is the filter number of the overview, `mediaType` the type that the history's
        // media object reports; the two numberings are separate.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mediaType");
        QTest::newRow("contacts") << 8 << int(crv::base::HistoryMedia::Contact);
        QTest::newRow("geo points") << 10 << int(crv::base::HistoryMedia::GeoPoint);
    }
    // Contact cards and places carry no media object of their own; each
    // still gets its row under the day header, and the rows are painted.
    void cardsAndPlaces()
    {
        QFETCH(int, kind);
        QFETCH(int, mediaType);
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        const bool cards = kind == 8;
        history->prependTlMessages(
            {mediaMessage(peer, 1, kMorning, cards ? contactMedia("Ada") : geoMedia(52.5)),
             mediaMessage(peer, 2, kMorning + 60, cards ? contactMedia("Bo") : geoMedia(48.1))});
        // The completeness mark is kept per kind, so it is set for the kind this row shows and not
        // for photos.
        history->setMediaLoaded(kind, true);
        QCOMPARE(history->mediaCount(kind), 2);
        MediaOverviewView* view = show(user, kind);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        // Both messages fall on one day, which gives one header and two rows.
        QCOMPARE(content->count(), 3);
        QVERIFY(!tileAt(content, 0)->media());
        for (int i = 1; i < 3; ++i) {
            MediaOverviewItem* tile = tileAt(content, i);
            QVERIFY(tile->media());
            QCOMPARE(int(tile->media()->type()), mediaType);
            QVERIFY(tile->height() > 0);
            // Each row has to begin at or below the end of the item before it; for the first row
            // that item is the day header.
            QVERIFY(tile->top() >=
                    tileAt(content, i - 1)->top() + tileAt(content, i - 1)->height());
        }
        QVERIFY(!guitest::saveScreenshot(rig_.window(), QStringLiteral("overview_kind%1").arg(kind))
                     .isEmpty());
    }

    // One media id in two messages gives one tile.
    void duplicateMedia()
    {
        crv::base::RVUser* user = rig_.person();
        MediaOverviewView* view = showTwoPhotos(user, 101, 101);
        QVERIFY(view);
        QCOMPARE(photoTiles(view->content()), 1);
    }

    // A message deleted while its tile is shown takes the tile with it; the
    // others still paint, and the next page comes whole behind them.
    void deletedWhileShown()
    {
        crv::base::RVUser* user = seeded(60);
        crv::base::History* history = rig_.historyOf(user);
        ScrollArea area(nullptr, ScrollArea::ScrollBarOnHoverOnly);
        MediaOverviewContent* content = firstPage(area, history);
        QVERIFY(content);
        QScrollBar* bar = area.verticalScrollBar();
        // A place other than the top, so that a jump back to 0 when the tile goes would be
        // noticed.
        bar->setValue(40);
        rig_.model()->deleteMessage(crv::base::MessageKey{user->peerId(), 60});
        // The first page held messages 60 down to 46, 15 tiles. Without 60 there are 14, and this
        // is checked without waiting: the tile must be gone when deleteMessage() returns, before a
        // paint could reach its freed media.
        QCOMPARE(photoTiles(content), 14);
        QVERIFY(!content->grab().isNull());
        QCOMPARE(shownIds(content).first(), 59);
        // Where the user was.
        QCOMPARE(bar->value(), 40);
        bar->setValue(bar->maximum());
        // The next page brings messages 45 down to 31, so 14 + 15 = 29 tiles. A smaller number
        // would mean that the deletion had shifted the paging and a message was skipped.
        QTRY_COMPARE_WITH_TIMEOUT(photoTiles(content), 29, kWait);
        const QList<qint32> shown = shownIds(content);
        QCOMPARE(shown.first(), 59);
        QCOMPARE(shown.last(), 31);
    }

    // An edit that takes a message's media away takes its tile with it.
    void editedAwayWhileShown()
    {
        crv::base::RVUser* user = rig_.person();
        MediaOverviewView* view = showTwoPhotos(user, 111, 112);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        QCOMPARE(photoTiles(content), 2);
        // The lookup can give null and the cast needs a HistoryMessage, so both are covered by the
        // one check that follows.
        auto* message = dynamic_cast<crv::base::HistoryMessage*>(
            rig_.model()->message(crv::base::MessageKey{user->peerId(), 2}));
        QVERIFY(message);
        // As an edit of the message applies it.
        message->updateMedia(QSharedPointer<tl::TL_messageMediaEmpty>::create());
        // The media is replaced first and the index updated after it, since the index has to
        // follow the new, empty media.
        message->updateMediaIndex();
        message->repaint(true);
        // Nothing paints the gone media meanwhile; then the tiles are made anew.
        QVERIFY(!content->grab().isNull());
        // Polled, as the list is rebuilt later and not inside the calls above. What is left is the
        // day header and the tile of message 1.
        QTRY_COMPARE_WITH_TIMEOUT(content->count(), 2, kWait);
        QCOMPARE(shownIds(content), QList<qint32>{1});
    }

    void arrivesWhileShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("photos") << 0;
        QTest::newRow("contacts") << 8;
    }
    // A message of the kind that arrives while the list is shown goes on
    // top, once.
    void arrivesWhileShown()
    {
        QFETCH(int, kind);
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        // `n` makes each medium different: photos 121, 122 and 123, or cards C1, C2 and C3. Equal
        // photos would be merged into one tile and hide an arrival.
        const auto media = [kind](int n) {
            return kind == 0 ? photoMedia(120 + n) : contactMedia(QStringLiteral("C%1").arg(n));
        };
        history->prependTlMessages({mediaMessage(peer, 1, kMorning, media(1)),
                                    mediaMessage(peer, 2, kMorning + 60, media(2))});
        history->setMediaLoaded(kind, true);
        MediaOverviewView* view = show(user, kind);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        QCOMPARE(shownIds(content), (QList<qint32>{2, 1}));
        // As a live update files it.
        QVERIFY(history->addMessage(mediaMessage(peer, 3, kMorning + 120, media(3)), false));
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(content), (QList<qint32>{3, 2, 1}), kWait);
        // Three tiles and still one header, as the new message falls on the same day as the
        // others.
        QCOMPARE(content->count(), 4);
        // A reload builds the list from the history again. Finding the same three ids shows that
        // the live insertion agrees with the history's own index.
        view->reload();
        QCOMPARE(shownIds(content), (QList<qint32>{3, 2, 1}));
    }

    void editGainsMedia_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("photos") << 0;
        QTest::newRow("web links") << 7;
    }
    // A message between two shown ones that an edit gives media of the kind
    // shows at its place, once.
    void editGainsMedia()
    {
        QFETCH(int, kind);
        crv::base::RVUser* user = rig_.person();
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        // Static, so the ids go on rising from the first data row to the second and no medium is
        // taken for one seen before.
        static qint64 nextMedia = 7000;
        const auto media = [kind] {
            const qint64 id = nextMedia++;
            return kind == 0 ? photoMedia(id) : webPageMedia(id);
        };
        // Message 2 starts with empty media and so has no tile, which leaves 3 and 1 on show
        // before the edit.
        history->prependTlMessages(
            {mediaMessage(peer, 1, kMorning, media()),
             mediaMessage(peer, 2, kMorning + 60,
                          QSharedPointer<tl::TL_messageMediaEmpty>::create()),
             mediaMessage(peer, 3, kMorning + 120, media())});
        history->setMediaLoaded(kind, true);
        MediaOverviewView* view = show(user, kind);
        QVERIFY(view);
        MediaOverviewContent* content = view->content();
        QCOMPARE(shownIds(content), (QList<qint32>{3, 1}));
        // The edit as the server's stream brings it.
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        // The organization in the update and the one it is appended under are the same constant
        // and have to stay in step.
        update->organizationId_ = msgrig::TLint(chatviewtest::kOrganization);
        update->peer = msgrig::userPeer(peer);
        update->messageId = msgrig::TLint(2);
        update->newText = msgrig::richText(QStringLiteral("https://example.org/page"));
        // A new id from the counter; with the photo id of message 1 or 3 the edit would count as a
        // duplicate and give no tile.
        update->newMedia = media();
        rig_.updates->appendUser(chatviewtest::kOrganization, update);
        // The update comes over the connection, so the list is polled. Message 2 has to land
        // between its neighbours by its own place and not on top, as a newly arrived message does.
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(content), (QList<qint32>{3, 2, 1}), kWait);
        // One day header and the three tiles.
        QCOMPARE(content->count(), 4);
        view->reload();
        QCOMPARE(shownIds(content), (QList<qint32>{3, 2, 1}));
    }

    // Resizing the view keeps the place in the list.
    void resizeKeepsThePlace()
    {
        crv::base::RVUser* user = seeded(60);
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        // The range grows as tiles are laid out; a value set before that would be clamped to the
        // smaller maximum.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 40, kWait);
        // The middle of the range leaves room on both sides, so a slightly different maximum after
        // the resize doesn't by itself force the bar to move.
        const int value = bar->maximum() / 2;
        bar->setValue(value);
        view->resize(view->width() - 40, view->height());
        QCOMPARE(bar->value(), value);
        view->resize(view->width() + 40, view->height());
        QCOMPARE(bar->value(), value);
    }

    // No peer: the empty picture, nothing asked.
    void noPeer()
    {
        crv::base::RVUser* user = rig_.person();
        MediaOverviewView* view = show(user, 0);
        QVERIFY(view);
        // Counted after the first view is up, so that the pages which that view may have asked for
        // are not blamed on the change to no peer.
        const int asked = mediaRequests();
        view->setPeer(nullptr);
        QVERIFY(!view->content()->history());
        QVERIFY(view->content()->isEmpty());
        QVERIFY(view->content()->placeholderRect().isValid());
        // A later request on the same session marks that no page went before.
        using Full = tl::users::TLPGetFullUser;
        const int full = rig_.arrivals(Full::kTypeId);
        // The full user request serves as a marker: waiting for its arrival gives a page request
        // sent earlier the time to be counted, where an immediate comparison would pass too soon.
        rig_.context()->apiWrapper()->requestFullUserInfo(user);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Full::kTypeId), full + 1, kWait);
        QCOMPARE(mediaRequests(), asked);
    }

    // Shorter than the view: pages one after another until complete.
    void shortListLoadsToTheEnd()
    {
        crv::base::RVUser* user = seeded(20);
        crv::base::History* history = rig_.historyOf(user);
        ScrollArea area(nullptr, ScrollArea::ScrollBarOnHoverOnly);
        // Tall enough that 20 photos don't fill it, so no scrolling can trigger the next page and
        // the list has to go on by itself.
        area.resize(1200, 3000);
        auto* content = new MediaOverviewContent(nullptr, &area, rig_.context());
        area.setWidget(content);
        content->load(history, 0);
        // The history counts as loaded once the paging has reached the end, so this waits for the
        // last answer and not just for the first.
        QTRY_VERIFY_WITH_TIMEOUT(history->isMediaLoaded(0), kWait);
        QCOMPARE(history->mediaCount(0), 20);
        QTRY_COMPARE_WITH_TIMEOUT(photoTiles(content), 20, kWait);
        // A page brings 15 photos, so 20 need at least two requests. The count is a lower bound,
        // which leaves room for another request that finds the end.
        QVERIFY(rig_.requests(tl::conversation::TLPGetMedia::kTypeId, history).size() >= 2);
    }

    // At the top of a long list no page is asked until the end is within
    // one view.
    void longListWaitsForScrolling()
    {
        crv::base::RVUser* user = seeded(60);
        crv::base::History* history = rig_.historyOf(user);
        ScrollArea area(nullptr, ScrollArea::ScrollBarOnHoverOnly);
        MediaOverviewContent* content = firstPage(area, history);
        QVERIFY(content);
        QScrollBar* bar = area.verticalScrollBar();
        // Confirms the starting point: with more than two views below the top, the end is clearly
        // farther away than the one view that triggers a page.
        QVERIFY(bar->maximum() > 2 * area.height());
        // A later request on the same session marks that no page went before.
        using Full = tl::users::TLPGetFullUser;
        const int full = rig_.arrivals(Full::kTypeId);
        rig_.context()->apiWrapper()->requestFullUserInfo(user);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Full::kTypeId), full + 1, kWait);
        // Counts requests for this history alone, so pages asked by other tests don't matter. The
        // marker has arrived by now, and still there is just the first page.
        QCOMPARE(rig_.requests(tl::conversation::TLPGetMedia::kTypeId, history).size(), 1);
        bar->setValue(bar->maximum());
        // Scrolling to the end brings exactly one more page, 15 + 15 = 30 tiles from two requests,
        // although 30 more messages remain on the server.
        QTRY_COMPARE_WITH_TIMEOUT(photoTiles(content), 30, kWait);
        QCOMPARE(rig_.requests(tl::conversation::TLPGetMedia::kTypeId, history).size(), 2);
    }

private:
    // The overview of the peer's kind through the facade, at rest.
    MediaOverviewView* show(crv::base::RVPeerData* peer, int kind)
    {
        // The facade creates or reuses the view, which is then looked up by its number. A null
        // result means that it did not come to rest within kWait, so callers check it first.
        rig_.facade()->showMediaOverview(kind, peer);
        MediaOverviewView* view = nullptr;
        const bool shown = QTest::qWaitFor(
            [this, &view] {
                view = qobject_cast<MediaOverviewView*>(rig_.mainScreen()->existingView(4));
                // Waiting for the animation matters as much as visibility: sizes and positions
                // read while the view slides in would not be the final ones.
                return view && view->isVisible() && view->isAnimationStopped();
            },
            kWait);
        return shown ? view : nullptr;
    }
    // Counts the media requests of the whole session and not of one conversation, so it is useful
    // only as a difference between two moments.
    int mediaRequests() const { return rig_.arrivals(tl::conversation::TLPGetMedia::kTypeId); }
    // The photos overview of the person's conversation, which holds messages
    // 1 and 2 with those photos and nothing more.
    MediaOverviewView* showTwoPhotos(crv::base::RVUser* user, qint64 first, qint64 second)
    {
        crv::base::History* history = rig_.historyOf(user);
        const qint32 peer = qint32(user->id());
        history->prependTlMessages({mediaMessage(peer, 1, kMorning, photoMedia(first)),
                                    mediaMessage(peer, 2, kMorning + 60, photoMedia(second))});
        history->setMediaLoaded(0, true);
        return show(user, 0);
    }
    // The history's photos in a 300×200 list of `area`, once its first 15
    // tiles show; null when they do not.
    MediaOverviewContent* firstPage(ScrollArea& area, crv::base::History* history)
    {
        // Small enough that 15 tiles reach far beyond the view, which keeps the second page from
        // being asked before the test scrolls.
        area.resize(300, 200);
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            return nullptr;
        auto* content = new MediaOverviewContent(nullptr, &area, rig_.context());
        // The content is placed in the area before load(), so that the first layout and the paging
        // can go by the area's size.
        area.setWidget(content);
        content->show();
        content->load(history, 0);
        // Waits for exactly 15 tiles: a list that ran on to a second page at once would miss the
        // condition and be reported as null, just like one that never loaded.
        const bool shown = QTest::qWaitFor([content] { return photoTiles(content) == 15; }, kWait);
        return shown ? content : nullptr;
    }
    // The message ids of the media tiles, in order.
    static QList<qint32> shownIds(MediaOverviewContent* content)
    {
        // Headers have no media and are left out. A gallery gives its message's id once for each
        // of its tiles, so repeated ids are possible.
        QList<qint32> ids;
        for (int i = 0; i < content->count(); ++i) {
            if (crv::base::HistoryMedia* media = tileAt(content, i)->media())
                ids.append(media->message()->id());
        }
        return ids;
    }
    // Counts the items that carry media, whatever their kind; only the day headers are left out.
    static int photoTiles(MediaOverviewContent* content)
    {
        int tiles = 0;
        for (int i = 0; i < content->count(); ++i)
            tiles += tileAt(content, i)->media() ? 1 : 0;
        return tiles;
    }
    // A person whose conversation the server holds with `count` photos.
    crv::base::RVUser* seeded(int count)
    {
        crv::base::RVUser* user = rig_.person();
        // The store files messages under the encoded input peer, so these bytes have to be those
        // of the peer that the client will ask for.
        const QByteArray input = chatviewtest::bytesOf(*user->inputPeer());
        // The encoded media type is stored beside each message, to match them with a request for
        // photos.
        const QByteArray type = chatviewtest::bytesOf(tl::conversation::TL_inputMediaTypePhoto());
        const qint32 peer = qint32(user->id());
        // Static, so that all seeded conversations of the run get different photo ids. The four
        // calls take 200 of them, 5000 to 5199, clear of the 7000 where editGainsMedia() starts.
        static qint64 nextPhoto = 5000;
        for (int id = 1; id <= count; ++id) {
            // Higher ids get later dates, one minute apart, so the newest-first list begins with
            // `count` and ends with 1.
            const auto message =
                mediaMessage(peer, id, kMorning + id * 60, photoMedia(nextPhoto++));
            rig_.store->addMessage(input, id, chatviewtest::bytesOf(*message), type);
        }
        // Called for its effect after the store is filled; the result is not needed here, as the
        // tests fetch the history themselves.
        rig_.historyOf(user);
        return user;
    }

    paneltest::Rig rig_;
};

// Runs the tests under the window manager helper, as several of them wait for windows to be
// exposed or shown.
int main(int argc, char** argv)
{
    return paneltest::runWithWindowManager<TestMediaOverview>(argc, argv);
}

#include "tst_mediaoverview.moc"
