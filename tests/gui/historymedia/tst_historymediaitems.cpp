// The long-message, location, contact and link-preview items of a message,
// driven directly: laid out at a width, painted into an image, hit-tested.
// Messages, model and link previews come from a real context against the
// loopback test server.

#include "base/history/historymedia.h"
#include "base/model/documentmedia.h"
#include "base/model/photomedia.h"
#include "base/model/webpagemedia.h"
#include "config/deployment.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/historymedia/mediaimages.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/stripes.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

using crv::base::HistoryContact;
using crv::base::HistoryGeoPoint;
using crv::base::HistoryLongMessage;
using crv::base::HistoryMedia;
using crv::base::HistoryWebpage;
using crv::base::Link;
using crv::base::RVWebpageMedia;
using crv::gui::style;
using testserver::Reply;
using testserver::RequestRule;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using PagePtr = QSharedPointer<tl::opengraph::TLWebPage>;

namespace {

using namespace mediaimages;

// Upper bound in milliseconds for the QTRY waits on the loopback server; a wait ends as soon as
// its condition holds, so a large value costs time in a failing run and not in a passing one.
constexpr int kWait = 20000;
// The expected addresses in geoPoint_data() spell this host out as literals, so a change here has
// to be repeated in those rows.
const QString kMapHost = QStringLiteral("maps.example.test");

// The right-most column with a non-white pixel in rows [top, bottom); -1 when
// there is none.
int inkRight(const QImage& image, int top, int bottom)
{
    // Starting at -1 keeps "no ink" apart from ink in column 0. The row bounds are clamped to the
    // image, so a caller may pass a range that reaches past it. The comparison is exact: a faint
    // antialiased pixel counts as ink too.
    int right = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                right = std::max(right, x);
    return right;
}

// Fills the pictures made by pictureOf(), so that a sampled pixel tells picture from text and
// background. The samples allow a tolerance of 24, as the picture may be scaled before it is
// drawn.
const QColor kPictureColor(230, 120, 20);

// A photo whose one "full" size carries a plain picture of that size.
QSharedPointer<tl::TLPhoto> pictureOf(quint64 id, int width, int height)
{
    // The pixels travel inside the photo record as PNG bytes, so an item can paint the picture
    // without a file download. PNG is lossless, which keeps the fill colour exact up to the
    // scaling. The file location takes id + 1, so the ids given to two pictures should not be
    // neighbours.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kPictureColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("full")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(id + 1), TLint(7), TLlong(5)),
        TLint(width), TLint(height), TLstring(bytes.toStdString())));
    return QSharedPointer<tl::TL_photo>::create(TLlong(id), TLlong(5), TLint(1), TLstring(""),
                                                QSharedPointer<tl::TL_geoPointEmpty>::create(),
                                                sizes);
}

// Without a picture the page carries an explicit empty photo record and not a null pointer. The
// cast gives both arms of the conditional the same type. webpageLayout() compares the address
// below with the link it gets from the item.
PagePtr loadedPage(quint64 id, const QSharedPointer<tl::TLPhoto>& picture = {})
{
    return QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(id), TLstring("A page title"),
        picture ? picture
                : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
        TLstring("https://example.org/a"), TLstring("What the page is about"));
}

// A preview still without information: pending, unavailable, or empty.
PagePtr placeholderPage(RVWebpageMedia::State state, quint64 id)
{
    // An empty page has no address in its record, so the url goes into the other two. Loaded is
    // not a placeholder: passed here it would fall into the default branch and yield an empty
    // page.
    const TLstring url(QStringLiteral("https://example.org/placeholder"));
    switch (state) {
        case RVWebpageMedia::Pending:
            return QSharedPointer<tl::opengraph::TL_webPagePending>::create(TLlong(id), url);
        case RVWebpageMedia::Unavailable:
            return QSharedPointer<tl::opengraph::TL_webPageUnavailable>::create(TLlong(id), url);
        default:
            return QSharedPointer<tl::opengraph::TL_webPageEmpty>::create(TLlong(id));
    }
}

// The preview is carried by an attribute of the document, which is where HistoryLongMessage gets
// its text from; no file content is needed. An item built on this record returns the same string
// from typeText().
tl::TL_document longText(quint64 id, const QString& preview)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeTextPreview>::create(TLstring(preview)));
    return tl::TL_document(TLlong(id), TLlong(5), TLint(1700), TLstring("text/plain"), TLint(10),
                           QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3),
                           attributes, QSharedPointer<tl::TL_documentTypeFile>::create());
}

// Restores the web-map host on scope exit.
class MapHost {
public:
    // The deployment settings are shared by the whole process, so the old host is copied in the
    // initializer list, before the body overwrites it. A failing QCOMPARE returns early from a
    // test function, and the destructor still puts the host back then.
    explicit MapHost(const QString& host) : saved_(crv::config::deployment().webMapHost)
    {
        crv::config::deployment().webMapHost = host;
    }
    ~MapHost() { crv::config::deployment().webMapHost = saved_; }

private:
    QString saved_;
};

}  // namespace

// Lets PagePtr be a column type for QTest::addColumn() and QFETCH in webpageEmptyByState(). The
// macro specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PagePtr)

class TestHistoryMediaItems : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once before the tests, while init()
    // and cleanup() run around every test function and, for one with a _data() partner, around
    // each of its rows.
    void initTestCase();
    void init();
    void cleanup();

    void longMessageWidth_data();
    void longMessageWidth();
    void longMessageReadMoreIsElided();
    void longMessageHitsAnywhere();
    void longMessageWithoutMedia();

    void geoPoint_data();
    void geoPoint();
    void geoPointPinColours();
    void previewRows();

    void contactDetail_data();
    void contactDetail();
    void contactAvatars();
    void contactLinkWhileAttached();

    void webpageLayout_data();
    void webpageLayout();
    void webpagePictureOfBadSize_data();
    void webpagePictureOfBadSize();
    void webpageEmptyByState_data();
    void webpageEmptyByState();
    void webpagePendingRequestedOnce();
    void webpageFailedOrLoadedNotRequested();
    void webpagePictureFollowsMessage();
    void webpagePaintsBarAndTexts();
    void webpagePictureAtRatio_data();
    void webpagePictureAtRatio();

    void paintBeforeLayoutIsHarmless();
    void screenshots();

private:
    // Puts the record into the rig's model and returns the model's media object. The items take it
    // as a bare pointer and the tests do not delete it.
    crv::base::RVWebpageMedia* page(const PagePtr& record)
    {
        return rig_.model()->addWebpage(record, false);
    }
    crv::base::HistoryBaseMessage* message(qint32 id, bool outgoing)
    {
        return rig_.history->createMessage(histrig::message(histrig::kFriend, id, outgoing));
    }
    // The cast is unchecked: it relies on the model making an RVDocumentMedia for the kind of
    // record longText() builds.
    crv::base::RVDocumentMedia* document(quint64 id, const QString& preview)
    {
        return static_cast<crv::base::RVDocumentMedia*>(
            rig_.model()->addDocument(longText(id, preview)));
    }

    // One rig serves all tests: it is started in initTestCase(), and begin() and end() bracket
    // each test function or data row.
    histrig::Rig rig_;
};

void TestHistoryMediaItems::initTestCase()
{
    // The reason is filled in by start() and becomes the failure message. A failure in
    // initTestCase() makes Qt Test skip the test functions, so none of them runs against a rig
    // that did not start.
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
}

void TestHistoryMediaItems::init()
{
    rig_.begin();
}

void TestHistoryMediaItems::cleanup()
{
    rig_.end();
}

void TestHistoryMediaItems::longMessageWidth_data()
{
    QTest::addColumn<QString>("preview");
    QTest::addColumn<int>("available");
    // True when the text is expected to be narrower than the available width, so that the item
    // shrinks to the text; false when the item should take the whole width and wrap.
    QTest::addColumn<bool>("ownWidth");
    QTest::newRow("short at its own width") << "Short one" << 400 << true;
    QTest::newRow("long at the given width")
        << QString("A long preview of a message that runs well past the width ").repeated(4) << 200
        << false;
}

void TestHistoryMediaItems::longMessageWidth()
{
    QFETCH(QString, preview);
    QFETCH(int, available);
    QFETCH(bool, ownWidth);
    HistoryLongMessage item(document(501, preview));
    // Text widths are in 1/64 pixel, and adding 63 before the shift rounds up to whole pixels:
    // 6400 gives 100, 6401 gives 101. Rounding down could make the item narrower than its own text
    // and force a wrap.
    const int natural = (item.text().naturalWidth + 63) >> 6;
    const int height = item.layout(available);
    QCOMPARE(item.width(), ownWidth ? natural : available);
    // Guards the data row itself: with another font the short text might outgrow 400 or the long
    // one fit into 200, and the row would then no longer stand for its case.
    QCOMPARE(ownWidth, natural < available);
    QCOMPARE(height, item.height());
    // The height is made of the wrapped text at the final width, a gap of s(8) and one line for
    // the label. The text has to be measured at item.width(), which is known only after layout().
    QCOMPARE(height, style.fontRegular13->height + s(8) + item.text().heightForWidth(item.width()));
    // The list shows the preview itself.
    QCOMPARE(item.typeText(), preview);
    // Unlike typeText(), the text that is laid out has an ellipsis on a line of its own after the
    // preview.
    QCOMPARE(item.text().text.right(4), QStringLiteral("\n..."));
}

void TestHistoryMediaItems::longMessageReadMoreIsElided()
{
    HistoryLongMessage wide(document(502, QString("word ").repeated(30)));
    wide.layout(300);
    HistoryLongMessage narrow(document(503, QString("word ").repeated(30)));
    const int label = style.fontRegular13->metrics.horizontalAdvance(QStringLiteral("read more"));
    // Half of the label's width cannot hold the label: if it measures 60 pixels, the item gets 30
    // and has to cut it.
    narrow.layout(label / 2);
    QCOMPARE(narrow.width(), label / 2);

    // The label takes the last text line of the item, so its top is the item's height less one
    // line of the regular font. The lambda is called on the spot.
    const int lineTop = [](const HistoryMedia& item) {
        return item.height() - style.fontRegular13->height;
    }(wide);
    const QImage full = painted(wide);
    const QImage cut = painted(narrow);
    // The whole label is wider than the narrow item, the cut one stays in it.
    QVERIFY(inkRight(full, lineTop, full.height()) > label / 2);
    // Columns count from 0, so an item 30 pixels wide may have ink up to column 29. The check for
    // at least 0 comes first because inkRight() returns -1 for an empty line, which would pass the
    // upper bound although no label was drawn.
    const int cutRight = inkRight(cut, narrow.height() - style.fontRegular13->height, cut.height());
    QVERIFY(cutRight >= 0);
    QVERIFY(cutRight < label / 2);
    // The label is grey.
    bool grey = false;
    // Antialiased glyph edges blend towards white, hence the tolerance of 30. White itself is
    // excluded, so the background cannot count as a match.
    for (int x = 0; x < full.width() && !grey; ++x)
        for (int y = lineTop; y < full.height() && !grey; ++y)
            grey = near(full.pixelColor(x, y), style.gray160->color, 30) &&
                   full.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(grey);
}

void TestHistoryMediaItems::longMessageHitsAnywhere()
{
    HistoryLongMessage item(document(504, QStringLiteral("Line one\nLine two")));
    item.layout(300);
    // The last point is 40 pixels right of the box and 7 above it: the item does no bounds check
    // of its own and hands out its link for that point as well.
    const QList<QPoint> points{{0, 0},
                               {item.width() - 1, item.height() - 1},
                               {item.width() / 2, item.height() / 2},
                               {item.width() + 40, -7}};
    for (const QPoint& point : points) {
        QSharedPointer<Link> link;
        QVERIFY(item.linkAt(point.x(), point.y(), link));
        QVERIFY(link);
        QCOMPARE(link->type(), int(crv::base::LongMessageLinkType));
        // The static_cast depends on the type compared just before; QCOMPARE leaves the function
        // on a mismatch, so the cast is not reached with another kind of link. Both sides are
        // compared as HistoryMedia pointers, since QCOMPARE needs equal types.
        QCOMPARE(static_cast<crv::base::HistoryLongMessageLink*>(link.data())->item(),
                 static_cast<HistoryMedia*>(&item));
    }
}

void TestHistoryMediaItems::longMessageWithoutMedia()
{
    // A long message may have no document. It then has an empty type text, but still lays out and
    // paints.
    HistoryLongMessage item(nullptr);
    QCOMPARE(item.typeText(), QString());
    // Only the ellipsis line and the label.
    QCOMPARE(item.text().text, QStringLiteral("..."));
    // Strictly more than the label and its gap: the ellipsis line has to add to the height even
    // without a preview.
    QVERIFY(item.layout(300) > style.fontRegular13->height + s(8));
    const QImage image = painted(item);
    QVERIFY(inkRight(image, 0, image.height()) >= 0);
}

void TestHistoryMediaItems::geoPoint_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("text");
    // An empty address means that no link is expected. That covers both positions out of range and
    // a deployment without a map host; in the latter case the coordinates are still shown as text.
    QTest::addColumn<QString>("url");
    // The text is rounded to four decimals, 48.85837 to 48.8584 and 2.29448 to 2.2945, while the
    // address keeps the digits as given.
    QTest::newRow("four decimals")
        << 48.85837 << 2.29448 << kMapHost << "48.8584, 2.2945"
        << "https://maps.example.test/maps?q=48.85837,2.29448&ll=48.85837,2.29448&z=16";
    QTest::newRow("south west") << -33.8688 << -151.2093 << kMapHost << "-33.8688, -151.2093"
                                << "https://maps.example.test/maps?q=-33.8688,-151.2093"
                                   "&ll=-33.8688,-151.2093&z=16";
    // The limits belong to the valid range: latitude 90 and longitude -180 still make a link,
    // whereas 91 and 181 in the rows below do not.
    QTest::newRow("edge of the map") << 90.0 << -180.0 << kMapHost << "90.0000, -180.0000"
                                     << "https://maps.example.test/maps?q=90,-180&ll=90,-180&z=16";
    QTest::newRow("latitude 91") << 91.0 << 2.0 << kMapHost << "invalid position" << QString();
    QTest::newRow("longitude 181") << 10.0 << 181.0 << kMapHost << "invalid position" << QString();
    QTest::newRow("no map host") << 48.85837 << 2.29448 << QString() << "48.8584, 2.2945"
                                 << QString();
}

void TestHistoryMediaItems::geoPoint()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, host);
    QFETCH(QString, text);
    QFETCH(QString, url);
    // Set before the item exists and kept until the function returns, so that the link is built
    // with this row's host whether the item reads it early or late.
    const MapHost map(host);
    HistoryGeoPoint item(latitude, longitude);
    QCOMPARE(item.text(), text);
    QCOMPARE(item.typeText(), QStringLiteral("Location"));

    const int textWidth = style.fontRegular13->metrics.horizontalAdvance(text);
    // The height is that of the pin's square, independent of the width on offer.
    QCOMPARE(item.layout(400), s(40));
    // The text's own width, rounded up from fractions of a pixel.
    QVERIFY(std::abs(item.width() - (s(40) + s(8) + textWidth)) <= 1);
    // With less room than the pin and the text need, the item takes exactly the width it is given.
    // The layout at 400 that follows restores the full box for the hit tests and the painting.
    item.layout(60);
    QCOMPARE(item.width(), 60);
    item.layout(400);

    // The box edges hit like its middle.
    for (const QPoint& point : {QPoint(0, 0), QPoint(item.width() - 1, item.height() - 1)}) {
        // On a miss linkAt() has to leave the caller's pointer as it was. A null pointer at the
        // start could not tell "untouched" from "cleared", so a marker link is passed in and
        // compared afterwards.
        const auto sentinel = QSharedPointer<Link>(new crv::TextLink("sentinel", true));
        QSharedPointer<Link> link = sentinel;
        const bool hit = item.linkAt(point.x(), point.y(), link);
        QCOMPARE(hit, !url.isEmpty());
        if (url.isEmpty()) {
            QCOMPARE(link, sentinel);
            continue;
        }
        auto* textLink = dynamic_cast<crv::TextLink*>(link.data());
        QVERIFY(textLink);
        QCOMPARE(textLink->url(), url);
    }

    // The pin is drawn whatever the position.
    const QImage image = painted(item);
    // The sample lies half way down the square and s(5) in from its left edge, which is within the
    // circle. No message is attached here, and the pin then has the accent colour.
    QVERIFY(near(image.pixelColor(s(5), s(20)), style.accent->color));
}

void TestHistoryMediaItems::geoPointPinColours()
{
    crv::base::HistoryBaseMessage* own = message(601, true);
    crv::base::HistoryBaseMessage* incoming = message(602, false);
    QVERIFY(own && incoming);
    // The pin's colour depends on the side of the message, so the two messages are first shown to
    // be on different sides.
    QVERIFY(own->isOwnSide());
    QVERIFY(!incoming->isOwnSide());
    HistoryGeoPoint item(48.85837, 2.29448);
    item.setMessage(own);
    item.layout(400);
    QVERIFY(near(painted(item).pixelColor(s(5), s(20)), QColor(152, 210, 146)));
    item.setMessage(incoming);
    item.layout(400);
    // Painted at (3, 4) and not at the origin, so the samples below are shifted by as much; a pin
    // that ignored the given position would miss them.
    const QImage image = painted(item, 3, 4);
    QVERIFY(near(image.pixelColor(3 + s(5), 4 + s(20)), QColor(46, 125, 106)));
    // Outside the circle stays clear.
    QCOMPARE(image.pixelColor(3, 4), QColor(Qt::white));
    // The coordinates in grey to the right of the pin.
    bool text = false;
    // The text begins after the pin's square and the gap, s(40) and s(8), so any ink from here on
    // belongs to the coordinates.
    for (int x = 3 + s(48); x < image.width() && !text; ++x)
        for (int y = 4; y < 4 + s(40) && !text; ++y)
            text = image.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(text);
    item.setMessage(nullptr);
}

void TestHistoryMediaItems::previewRows()
{
    HistoryGeoPoint geo(48.85837, 2.29448);
    // This user id is not known to the model, so the row shows the placeholder avatar, whose
    // colour the table below expects.
    HistoryContact contact(9999, QStringLiteral("Ann"), QStringLiteral("Lee"), "+1", "");
    HistoryWebpage webpage(page(loadedPage(7061, pictureOf(7600, 200, 100))));
    constexpr int kWidth = 300;
    // With s(n) equal to n, the padding leaves 60 - 10 = 50 pixels and the 40 pixel square is
    // centred in them: top is 5 + (50 - 40) / 2 = 10.
    constexpr int kHeight = 60;
    // The square's top, centred in the padded row.
    const int top = s(5) + (kHeight - 2 * s(5) - s(40)) / 2;
    struct Row {
        HistoryMedia* item;
        QPoint inside;  // a point of the pin, the avatar or the thumbnail
        QColor color;
    };
    // The pin and the avatar are sampled relative to the s(40) square. The page is sampled at the
    // middle of a square as high as the padded row, at (35, 30) when s(n) is n, as its thumbnail
    // is larger.
    const QList<Row> rows{
        {&geo, QPoint(s(10) + s(5), top + s(20)), style.accent->color},
        {&contact, QPoint(s(10) + s(20), top + s(6)), style.unknownAvatar->color},
        {&webpage, QPoint(s(10) + (kHeight - 2 * s(5)) / 2, kHeight / 2), kPictureColor},
    };
    for (const Row& row : rows) {
        for (const bool hovered : {false, true}) {
            QImage image = canvas(kWidth, kHeight);
            QPainter painter(&image);
            row.item->paintPreview(&painter, 0, 0, kWidth, kHeight, hovered);
            painter.end();
            // The top right corner is free of content and shows the row's background. Without
            // hover the canvas white has to remain; with hover paintPreview() fills the row.
            QCOMPARE(image.pixelColor(kWidth - 1, 0),
                     hovered ? QColor(249, 249, 249) : QColor(Qt::white));
            QVERIFY(near(image.pixelColor(row.inside), row.color, 24));
            // The texts start right of the square.
            QVERIFY(inkRight(image, 0, kHeight) > s(10) + s(40) + s(8));
        }
    }
}

void TestHistoryMediaItems::contactDetail_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    // The one line expected under the name: the phone wins when both are given, the e-mail stands
    // in for a missing phone, and with neither the line is empty.
    QTest::addColumn<QString>("detail");
    QTest::newRow("phone") << "+1 555 0100"
                           << "ann@example.org"
                           << "+1 555 0100";
    QTest::newRow("e-mail without a phone") << ""
                                            << "ann@example.org"
                                            << "ann@example.org";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestHistoryMediaItems::contactDetail()
{
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(QString, detail);
    // User id 0 names no user; the name and the detail come from the contact's own fields and need
    // neither a message nor the model.
    HistoryContact item(0, QStringLiteral("Ann"), QStringLiteral("Lee"), phone, email);
    QCOMPARE(item.detail().text, detail);
    QCOMPARE(item.nameText().text, QStringLiteral("Ann Lee"));
    QCOMPARE(item.typeText(), QStringLiteral("Ann Lee"));
    const int name = (item.nameText().naturalWidth + 63) >> 6;
    const int detailWidth = (item.detail().naturalWidth + 63) >> 6;
    QCOMPARE(item.layout(500), s(40));
    // The wider of the two lines decides the width, each rounded up to whole pixels first. In the
    // "neither" row the detail measures 0, and the name alone counts.
    QCOMPARE(item.width(), s(40) + s(8) + std::max(name, detailWidth));
    item.layout(50);
    QCOMPARE(item.width(), 50);
}

void TestHistoryMediaItems::contactAvatars()
{
    crv::base::HistoryBaseMessage* carrier = message(611, false);
    HistoryContact unknown(9999, QStringLiteral("No"), QStringLiteral("Body"), "+1", "");
    HistoryContact known(histrig::kFriend, QStringLiteral("Friend"), QStringLiteral("Last"), "+2",
                         "");
    // The avatar of a known user is found through the message that carries the contact, so both
    // items are attached before they are painted.
    unknown.setMessage(carrier);
    known.setMessage(carrier);
    unknown.layout(300);
    known.layout(300);
    const QPoint inside(s(20), s(6));
    const QColor placeholder = painted(unknown).pixelColor(inside);
    QVERIFY(near(placeholder, style.unknownAvatar->color));
    const QColor avatar = painted(known).pixelColor(inside);
    QVERIFY(avatar != QColor(Qt::white));
    // With the small tolerance of 2, even an avatar in a similar shade counts as different from
    // the placeholder.
    QVERIFY(!near(avatar, style.unknownAvatar->color, 2));
    // Outside the circle, in the square's corner, nothing is drawn.
    QCOMPARE(painted(known).pixelColor(0, 0), QColor(Qt::white));
    // Detached, the model is out of reach: the placeholder.
    known.setMessage(nullptr);
    // Painted again without a new layout(): detaching leaves the box in place and changes just the
    // source of the avatar.
    QVERIFY(near(painted(known).pixelColor(inside), style.unknownAvatar->color));
    unknown.setMessage(nullptr);
}

void TestHistoryMediaItems::contactLinkWhileAttached()
{
    crv::base::HistoryBaseMessage* carrier = message(621, false);
    HistoryContact item(77, QStringLiteral("Ann"), QStringLiteral("Lee"), QString(),
                        QStringLiteral("ann@example.org"));
    item.layout(300);
    QSharedPointer<Link> link;
    // Layout works without a message, but the link does not: until the contact is attached,
    // linkAt() reports a miss.
    QVERIFY(!item.linkAt(0, 0, link));
    item.setMessage(carrier);
    // The opposite corners of the box show that the whole contact is clickable, not just its
    // avatar or its texts.
    for (const QPoint& point : {QPoint(0, 0), QPoint(item.width() - 1, item.height() - 1)}) {
        QVERIFY(item.linkAt(point.x(), point.y(), link));
        QCOMPARE(link->type(), int(crv::base::SharedContactLinkType));
        const auto* contact = static_cast<crv::base::SharedContactLink*>(link.data());
        QCOMPARE(contact->userId(), qint64(77));
        QCOMPARE(contact->phone(), QString());
        QCOMPARE(contact->email(), QStringLiteral("ann@example.org"));
    }
    item.setMessage(nullptr);
    // Drops the link from the loop above. Otherwise the pointer would still hold it, and the last
    // check could not tell whether the miss had filled it in.
    link.reset();
    QVERIFY(!item.linkAt(0, 0, link));
    QVERIFY(!link);
}

void TestHistoryMediaItems::webpageLayout_data()
{
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<int>("available");
    // The expected pictureMode(): 0 for no picture, 1 for a small one beside the texts, 2 for a
    // large one below them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    // The bar's inset of 7 leaves 400 - 7 = 393 pixels for the picture, and the height follows the
    // ratio: 393 * 600 / 1200 = 196.5, cut to 196.
    QTest::newRow("landscape below") << 1200 << 600 << 400 << 2 << QSize(393, 196);
    // Narrower than the 393 pixels available, so the picture keeps its size: large pictures are
    // reduced but not enlarged.
    QTest::newRow("landscape that fits") << 320 << 200 << 400 << 2 << QSize(320, 200);
    QTest::newRow("not wider than 300") << 200 << 100 << 400 << 1 << QSize(90, 90);
    // Wide enough for the large form, but higher than wide, so it becomes the small square beside
    // the texts.
    QTest::newRow("portrait") << 400 << 800 << 400 << 1 << QSize(90, 90);
    // The small form is at most 90 pixels a side, and a smaller picture is not blown up to that.
    QTest::newRow("small square") << 60 << 60 << 400 << 1 << QSize(60, 60);
    QTest::newRow("no picture") << 0 << 0 << 400 << 0 << QSize(0, 0);
}

void TestHistoryMediaItems::webpageLayout()
{
    QFETCH(int, pictureWidth);
    QFETCH(int, pictureHeight);
    QFETCH(int, available);
    QFETCH(int, mode);
    QFETCH(QSize, size);
    const auto picture = pictureWidth > 0 ? pictureOf(7100, pictureWidth, pictureHeight)
                                          : QSharedPointer<tl::TLPhoto>();
    HistoryWebpage item(page(loadedPage(7001, picture)));
    QVERIFY(!item.isEmpty());
    QCOMPARE(item.typeText(), QStringLiteral("Web page"));
    QVERIFY(!item.isAboveText());
    const int height = item.layout(available);
    QCOMPARE(item.pictureMode(), mode);
    QCOMPARE(QSize(item.pictureWidth(), item.pictureHeight()), size);

    // The space at the left that holds the coloured bar; the texts and a large picture begin after
    // it.
    const int m = s(7);
    const int texts = std::max((item.title().naturalWidth + 63) >> 6,
                               (item.description().naturalWidth + 63) >> 6);
    int width = 0;
    int textWidth = 0;
    // The expected box is computed here from the texts' own widths, so the rows do not depend on
    // the font. A picture below shares its width with the texts: 320 pixels of picture and
    // narrower texts give 7 + 320 = 327.
    if (mode == 2) {
        width = std::min(available, m + std::max(texts, size.width()));
        textWidth = width - m;
    } else if (mode == 1) {
        // Beside the texts the picture's width and a gap of s(10) are added to theirs, and what
        // the limit cuts off is taken from the texts, not from the picture.
        width = std::min(available, m + size.width() + s(10) + texts);
        textWidth = width - m - size.width() - s(10);
    } else {
        width = std::min(available, m + texts);
        textWidth = width - m;
    }
    QCOMPARE(item.width(), width);
    // Title and description are cut at two lines each, measured at the width left for the texts; a
    // narrower column can thus raise the height by a limited amount.
    const int title =
        std::min(item.title().heightForWidth(textWidth), 2 * style.fontRegular13.bold()->height);
    const int description =
        std::min(item.description().heightForWidth(textWidth), 2 * style.fontRegular13->height);
    QCOMPARE(item.titleHeight(), title);
    int expected = title + s(8) + description;
    // Below the texts the picture adds its height and a gap. Beside them the taller side counts:
    // texts of 50 pixels next to a 90 pixel picture give 90, and the bottom margin makes it 95.
    expected = mode == 2 ? expected + s(8) + size.height() : std::max(expected, size.height());
    QCOMPARE(height, expected + s(5));
    QCOMPARE(item.height(), height);

    // The picture: beside the texts at the right, or below them.
    if (mode != 0) {
        const QImage image = painted(item);
        const QRect where =
            mode == 1
                ? QRect(m + item.width() - size.width() - s(5), 0, size.width(), size.height())
                : QRect(m, height - size.height() - s(8), size.width(), size.height());
        // The middle of the picture is sampled, where scaling at its borders has no effect.
        QVERIFY(near(image.pixelColor(where.center()), kPictureColor, 24));
        // Three pixels to the left of the picture, or above it, its colour must be gone, which
        // catches a picture drawn too large or in the wrong place.
        const QPoint beside = mode == 1 ? QPoint(where.left() - 3, where.center().y())
                                        : QPoint(where.center().x(), where.top() - 3);
        QVERIFY(!near(image.pixelColor(beside), kPictureColor, 60));
    }

    // The box edges hit the page's address.
    for (const QPoint& point : {QPoint(0, 0), QPoint(item.width() - 1, item.height() - 1)}) {
        QSharedPointer<Link> link;
        QVERIFY(item.linkAt(point.x(), point.y(), link));
        QCOMPARE(static_cast<crv::TextLink*>(link.data())->url(),
                 QStringLiteral("https://example.org/a"));
    }
}

void TestHistoryMediaItems::webpagePictureOfBadSize_data()
{
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("negative height") << QSize(1000, -500) << 0 << QSize(0, 0);
    QTest::newRow("negative width") << QSize(-100, 50) << 0 << QSize(0, 0);
    // Two negative numbers have a positive ratio, so a check of the ratio alone would let this row
    // through; each side has to be positive.
    QTest::newRow("both negative") << QSize(-100, -200) << 0 << QSize(0, 0);
    QTest::newRow("no height") << QSize(400, 0) << 0 << QSize(0, 0);
    QTest::newRow("no width") << QSize(0, 400) << 0 << QSize(0, 0);
    // A valid size through the same path, with the result of the "landscape below" row; it shows
    // that the other rows fail on their size and not on the way the record is built.
    QTest::newRow("good") << QSize(1200, 600) << 2 << QSize(393, 196);
}

// The picture's declared size is the server's: one that is not positive
// shows no picture rather than a box of negative or made-up size.
void TestHistoryMediaItems::webpagePictureOfBadSize()
{
    QFETCH(QSize, declared);
    QFETCH(int, mode);
    QFETCH(QSize, size);
    // Static, so it goes on counting from row to row. Each row uses three new ids, for the file
    // location, the photo and the page: 7701 to 7703 in the first, 7704 to 7706 in the next.
    static quint64 id = 7700;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    // This kind of size declares dimensions without carrying any pixels. That is enough here,
    // because the item is laid out but not painted.
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring(QStringLiteral("full")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(++id), TLint(7), TLlong(5)),
        TLint(declared.width()), TLint(declared.height()), TLint(100)));
    const auto photo =
        QSharedPointer<tl::TL_photo>::create(TLlong(++id), TLlong(5), TLint(1), TLstring(""),
                                             QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
    HistoryWebpage item(page(loadedPage(++id, photo)));
    const int height = item.layout(400);
    QCOMPARE(item.pictureMode(), mode);
    QCOMPARE(QSize(item.pictureWidth(), item.pictureHeight()), size);
    // The texts take the item's width as without a picture.
    const int m = s(7);
    const int texts = std::max((item.title().naturalWidth + 63) >> 6,
                               (item.description().naturalWidth + 63) >> 6);
    // No row of this test expects the picture beside the texts, so that form has no formula here.
    const int width =
        mode == 2 ? std::min(400, m + std::max(texts, size.width())) : std::min(400, m + texts);
    QCOMPARE(item.width(), width);
    // A range in place of an exact height: it rejects a box that a bad size made negative, or one
    // stretched far beyond its texts.
    QVERIFY(height > 0 && height <= (mode == 2 ? s(340) + s(100) : s(100)));
}

void TestHistoryMediaItems::webpageEmptyByState_data()
{
    QTest::addColumn<PagePtr>("record");
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty") << placeholderPage(RVWebpageMedia::Empty, 7011) << true;
    QTest::newRow("unavailable") << placeholderPage(RVWebpageMedia::Unavailable, 7012) << true;
    // Pending counts as not empty although its record holds just an address: the item keeps its
    // place in the message while the information may still come.
    QTest::newRow("pending") << placeholderPage(RVWebpageMedia::Pending, 7013) << false;
    QTest::newRow("loaded") << loadedPage(7014) << false;
}

void TestHistoryMediaItems::webpageEmptyByState()
{
    QFETCH(PagePtr, record);
    QFETCH(bool, empty);
    HistoryWebpage item(page(record));
    QCOMPARE(item.isEmpty(), empty);
    // A pending page is laid out.
    if (!empty)
        QVERIFY(item.layout(400) > 0);
}

void TestHistoryMediaItems::webpagePendingRequestedOnce()
{
    constexpr quint64 kId = 0x4300000000000043ull;
    const quint32 byId = tl::opengraph::TLPGetWebPageById::kTypeId;
    auto& server = rig_.api.server();
    // The rule is set before the first painting, since painting is what sends the request. Holding
    // the reply keeps the download in flight for as long as the test needs, and the reply carries
    // the loaded page under the same id.
    server.setRule(byId, RequestRule(Reply::Hold, apitest::bytesOf(*loadedPage(kId))));
    RVWebpageMedia* media = page(placeholderPage(RVWebpageMedia::Pending, kId));
    HistoryWebpage item(media);
    item.layout(400);
    // Layout by itself must not start the download; the first painting does.
    QVERIFY(!media->isDownloading());
    painted(item);
    QVERIFY(media->isDownloading());
    // The request travels through the event loop, so its arrival is waited for. Two more paintings
    // while the reply is held must not lead to a second request.
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, kWait);
    painted(item);
    painted(item);
    QCOMPARE(server.arrivals(byId).size(), 1);
    server.releaseHeld();
    // The released reply turns the same media object from pending to loaded, so the item needs no
    // replacement.
    QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);
    QCOMPARE(int(media->state()), int(RVWebpageMedia::Loaded));
    // Loaded: painting asks for nothing more.
    painted(item);
    QVERIFY(!media->isDownloading());
    QCOMPARE(server.arrivals(byId).size(), 1);
}

void TestHistoryMediaItems::webpageFailedOrLoadedNotRequested()
{
    RVWebpageMedia* failed = page(placeholderPage(RVWebpageMedia::Pending, 0x4400000000000044ull));
    // A page that is still pending but marked as failed must not be asked for again; otherwise
    // each repaint would repeat a request that did not succeed.
    failed->setFailed(true);
    RVWebpageMedia* loaded = page(loadedPage(0x4500000000000045ull));
    for (RVWebpageMedia* media : {failed, loaded}) {
        HistoryWebpage item(media);
        item.layout(400);
        painted(item);
        // The row in a list has its own paint path, so it is held to the same rule as the full
        // item.
        QImage row = canvas(300, 60);
        QPainter painter(&row);
        item.paintPreview(&painter, 0, 0, 300, 60, false);
        painter.end();
        QVERIFY(!media->isDownloading());
    }
}

void TestHistoryMediaItems::webpagePictureFollowsMessage()
{
    RVWebpageMedia* media = page(loadedPage(7021, pictureOf(7200, 1200, 600)));
    QVERIFY(media->hasPhoto());
    crv::base::HistoryBaseMessage* first = message(631, false);
    crv::base::HistoryBaseMessage* second = message(632, false);
    // Collects the messages the model has linked to a media object. The model reports them as
    // HistoryMessage, hence the toHistoryMessage() calls in the comparisons.
    const auto messagesOf = [this](crv::base::RVMediaData* data) {
        QList<crv::base::HistoryMessage*> found;
        rig_.model()->forEachMediaMessage(
            data, [&found](crv::base::HistoryMessage* message) { found.append(message); });
        return found;
    };
    // On the heap, so that the test can destroy the item at a chosen moment and look at the model
    // afterwards.
    auto item = std::make_unique<HistoryWebpage>(media);
    // Building the item links nothing: the photo is tied to a message when setMessage() attaches
    // the item.
    QVERIFY(messagesOf(media->photo()).isEmpty());
    item->setMessage(first);
    QCOMPARE(messagesOf(media->photo()),
             QList<crv::base::HistoryMessage*>{first->toHistoryMessage()});
    // A refresh keeps one pair.
    item->mediaUpdated();
    QCOMPARE(messagesOf(media->photo()).size(), 1);
    // Moving the item has to undo the old link as well as make the new one, or the photo would
    // list both messages.
    item->setMessage(second);
    QCOMPARE(messagesOf(media->photo()),
             QList<crv::base::HistoryMessage*>{second->toHistoryMessage()});
    // Destroyed while still attached to the second message: the destructor has to remove the link
    // itself, or the model would keep a pair for an item that is gone.
    item.reset();
    QVERIFY(messagesOf(media->photo()).isEmpty());
}

void TestHistoryMediaItems::webpagePaintsBarAndTexts()
{
    crv::base::HistoryBaseMessage* own = message(641, true);
    crv::base::HistoryBaseMessage* incoming = message(642, false);
    HistoryWebpage item(page(loadedPage(7031)));
    // The same item serves both sides, so the bar's colour has to follow the current message and
    // not the one it was first painted with.
    for (const bool isOwn : {true, false}) {
        item.setMessage(isOwn ? own : incoming);
        item.layout(400);
        const QImage image = painted(item, 2, 2);
        // The item is painted at (2, 2), so column 2 is its first column, where the bar runs; half
        // of the height is well clear of the bar's end.
        const QColor bar = image.pixelColor(2, 2 + item.height() / 2);
        QVERIFY(near(bar, isOwn ? QColor(53, 157, 53) : QColor(34, 153, 221)));
        // The bar stops s(5) above the bottom.
        QCOMPARE(image.pixelColor(2, 2 + item.height() - 1), QColor(Qt::white));
        // The title in black right of the bar.
        bool black = false;
        for (int x = 2 + s(7); x < image.width() && !black; ++x)
            for (int y = 2; y < 2 + item.titleHeight() && !black; ++y)
                black = near(image.pixelColor(x, y), Qt::black, 40);
        QVERIFY(black);
    }
    item.setMessage(nullptr);
}

void TestHistoryMediaItems::webpagePictureAtRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1.25") << qreal(1.25);
    QTest::newRow("1.5") << qreal(1.5);
}

// At a fractional ratio the page's picture is made in the device's pixels: a
// square picture twice the device size in stripes two pixels wide shows
// stripes one device pixel wide.
void TestHistoryMediaItems::webpagePictureAtRatio()
{
    QFETCH(qreal, ratio);
    // The side of the small picture in device pixels: 90 * 1.25 = 112.5 becomes 113, and 90 * 1.5
    // is 135. The source is twice that, 226 or 270, so a single reduction by two turns two-pixel
    // stripes into one-pixel stripes. Scaling to 90 logical pixels first and enlarging later would
    // blur them.
    const int device = int(std::lround(s(90) * ratio));
    const int side = 2 * device;
    const QByteArray bytes = testsupport::stripedPng(side, side);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("a")),  // a square crop, what the small picture shows
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(7401), TLint(7), TLlong(5)), TLint(side),
        TLint(side), TLstring(bytes.toStdString())));
    HistoryWebpage item(
        page(loadedPage(7071, QSharedPointer<tl::TL_photo>::create(
                                  TLlong(7400), TLlong(5), TLint(1), TLstring(""),
                                  QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes))));
    item.layout(400);
    QCOMPARE(QSize(item.pictureWidth(), item.pictureHeight()), QSize(s(90), s(90)));
    // Painted where the picture's left edge falls on a whole device pixel
    // (4 logical pixels are 5 or 6 device pixels).
    const int left = s(7) + item.width() - item.pictureWidth() - s(5);
    // Shifts the item so that x + left is a multiple of 4: with left at 210 the remainder is 2, x
    // is 2, and the picture starts at 212, which is device pixel 265 or 318. The outer modulo
    // turns a shift of 4 into 0 when left already fits.
    const int x = (4 - left % 4) % 4;
    // Rounded up, so that a fraction of a device pixel at the right or the bottom still has room
    // in the image.
    QImage image(int(std::ceil((x + item.width()) * ratio)), int(std::ceil(item.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Has to come before the painter is made, which then works in logical coordinates and scales
    // them to the image's pixels. The block below ends the painter before the image is saved and
    // measured.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        item.paint(&painter, x, 0);
    }
    saveArtifact(image, QStringLiteral("webpage-ratio-%1").arg(ratio));
    // The longest run of device pixels in a row that alternate red and blue.
    const int longest = testsupport::longestStripeRun(image);
    // Half of the picture's width is enough, 56 of 113 or 67 of 135 device pixels; a blurred
    // picture has no long run of pure alternation.
    QVERIFY2(longest >= device / 2, qPrintable(QString::number(longest)));
}

void TestHistoryMediaItems::paintBeforeLayoutIsHarmless()
{
    HistoryLongMessage longMessage(nullptr);
    HistoryGeoPoint geo(1.0, 2.0);
    HistoryContact contact(0, "A", "B", "", "");
    HistoryWebpage webpage(page(loadedPage(7041, pictureOf(7300, 200, 100))));
    QImage image = canvas(200, 200);
    QPainter painter(&image);
    // The list type is written out because the four pointers have different types, from which none
    // could be deduced.
    for (HistoryMedia* item :
         std::initializer_list<HistoryMedia*>{&longMessage, &geo, &contact, &webpage}) {
        // Before layout() the box is 0 by 0, and painting must neither fail nor lay the item out
        // on its own.
        item->paint(&painter, 10, 10);
        QCOMPARE(item->width(), 0);
        QCOMPARE(item->height(), 0);
        // Narrower than the pin or the avatar: cut, never failing.
        item->layout(12);
        QVERIFY(item->width() <= 12);
        item->paint(&painter, 10, 10);
        // A row of 8 pixels is lower than its own padding: with s(5) equal to 5, the space for the
        // square is 8 - 10 = -2, and paintPreview() has to cope with it.
        item->paintPreview(&painter, 0, 0, 20, 8, true);
    }
}

void TestHistoryMediaItems::screenshots()
{
    const MapHost map(kMapHost);
    crv::base::HistoryBaseMessage* own = message(651, true);
    // Holds the items through their base class, each with the name its image files get; they live
    // until the function ends.
    std::vector<std::pair<QString, std::unique_ptr<HistoryMedia>>> items;
    items.emplace_back("long-message",
                       std::make_unique<HistoryLongMessage>(document(
                           505, QString("The first lines of a very long message. ").repeated(6))));
    items.emplace_back("location", std::make_unique<HistoryGeoPoint>(48.85837, 2.29448));
    items.emplace_back("location-invalid", std::make_unique<HistoryGeoPoint>(91.0, 2.0));
    items.emplace_back("contact", std::make_unique<HistoryContact>(histrig::kFriend, "Friend",
                                                                   "Last", "+1 555 0100", ""));
    items.emplace_back("contact-unknown",
                       std::make_unique<HistoryContact>(4242, "Ann", "Lee", "", "ann@example.org"));
    // The three page entries cover the three forms of webpageLayout(): the picture below the
    // texts, beside them, and none at all.
    items.emplace_back("webpage-large", std::make_unique<HistoryWebpage>(
                                            page(loadedPage(7051, pictureOf(7400, 1200, 600)))));
    items.emplace_back("webpage-small", std::make_unique<HistoryWebpage>(
                                            page(loadedPage(7052, pictureOf(7500, 200, 100)))));
    items.emplace_back("webpage-plain", std::make_unique<HistoryWebpage>(page(loadedPage(7053))));
    // Nothing is compared here. Each item yields two images, the laid-out one and, with the suffix
    // "-row", its hovered list row, so the names have to differ or one would overwrite the other.
    for (auto& [name, item] : items) {
        item->setMessage(own);
        item->layout(400);
        const QImage image = painted(*item, 10, 10);
        saveArtifact(image, name);
        QImage row = canvas(400, 60);
        QPainter painter(&row);
        item->paintPreview(&painter, 0, 0, 400, 60, true);
        painter.end();
        saveArtifact(row, name + QStringLiteral("-row"));
        item->setMessage(nullptr);
    }
}

// Q_OBJECT stands in a source file here, so the .moc file has to be included at the end, after the
// class is complete; without it the class's meta-object code would be missing at link time.
BRIVOLA_GUI_TEST_MAIN(TestHistoryMediaItems)
#include "tst_historymediaitems.moc"
