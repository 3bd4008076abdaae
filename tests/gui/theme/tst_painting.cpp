// The shared painting helpers, painted into images on the loaded global style.
#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "base/model/avatarowner.h"
#include "base/model/businessinfo.h"
#include "base/model/calleruser.h"
#include "base/model/externaluser.h"
#include "base/model/organization.h"
#include "base/model/photo.h"
#include "base/model/rvuser.h"
#include "config/globalconfig.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"
#include "tests/support/stripes.h"
#include "tl/schema/root/photos.h"

using crv::gui::AvatarShape;
using crv::gui::Color;
using crv::gui::style;
using crv::gui::TitleSubtext;

namespace {

// Reads a corner size from the global style, so style.load() must have run first.
// roundedBoxShadow_data() uses it for its smallest box: two corner widths is the least that
// paintRoundedBox() draws, as roundedBox() shows with a box one pixel narrower.
int cornerWidth()
{
    return style.incomingBubbleCorners.image(0)->width();
}

// The environment variable wins over the directory compiled in. The result of mkpath() is not
// looked at here; if the directory cannot be made, the failure shows in the save() of the callers
// that verify it.
QString artifactsDir()
{
    const QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS",
                                             QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
    QDir().mkpath(dir);
    return dir;
}

// A new QImage holds undefined pixels, so the fill is needed before anything is painted or
// compared. The default is transparent, which lets a test tell untouched pixels (alpha 0) from
// painted ones.
QImage blank(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Gives the colour in the form QImage::pixel() returns, alpha included, so an expected style
// colour can be compared with a painted pixel in one step. Exact comparison suits opaque colours;
// translucent ones are changed by what lies beneath.
QRgb rgb(const Color& c)
{
    return c->color.rgba();
}

// The bounding box of the pixels that differ between two images.
QRect differences(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle. united() with a null rectangle gives the other one, so the first
    // differing pixel sets the box and later ones widen it. Equal images leave it null, which
    // callers test with isEmpty(). The loops follow the size of a, so b must be at least as large.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The bounding box of the pixels close to a colour.
QRect pixelsOf(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Close means nearly opaque and less than 40 away in each channel. Looking for pure
            // red on white, a half-covered edge pixel of about (255, 128, 128) is left out, so the
            // box follows the strongly covered pixels of a text and can be a pixel smaller than
            // its antialiased outline.
            if (qAlpha(p) > 200 && qAbs(qRed(p) - qRed(colour)) < 40 &&
                qAbs(qGreen(p) - qGreen(colour)) < 40 && qAbs(qBlue(p) - qBlue(colour)) < 40)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// Returns an empty path when the image cannot be saved, and callers verify the path before use.
// Without that check a failed write would look like a photo that cannot be loaded.
QString writePng(const QTemporaryDir& dir, const QString& name, QColor colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

// The file name is fixed, so a second call with the same directory overwrites the first picture.
// As in writePng(), an empty result means that saving failed.
QString writeStripes(const QTemporaryDir& dir, int side)
{
    const QString path = dir.filePath(QStringLiteral("stripes.png"));
    return testsupport::stripedImage(side, side).save(path) ? path : QString();
}

// The first device column of the middle row, between `from` and `to`, that
// is not the red or blue its parity asks for; -1 when there is none.
int firstBlurredColumn(const QImage& image, int from, int to)
{
    // Coordinates are device pixels, whatever the image's ratio. Even columns must be red and odd
    // ones blue, within 12 units in the red and blue channels. Two stripes run together give about
    // (128, 0, 128), which fails for either parity, and so does a white pixel, because one of its
    // two channels is 255 where 0 is asked for.
    const int row = image.height() / 2;
    for (int x = from; x < to; ++x) {
        const QColor seen = image.pixelColor(x, row);
        const QColor expected = x % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0);
        if (qAbs(seen.red() - expected.red()) > 12 || qAbs(seen.blue() - expected.blue()) > 12)
            return x;
    }
    return -1;
}

}  // namespace

// Qt Test runs initTestCase() first and then the other slots in the order they are declared, with
// a data function before its test. Data functions may therefore read the loaded style. They all
// share that one global style, so a test that changes it must put it back before it can return.
class TestPainting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The scale is chosen before the style is loaded. Index 1 belongs to scale 1, and the
        // fixed coordinates and badge rectangles in the tests below are written for that scale.
        crv::config::setGuiScaleIndex(1);
        style.load();
    }

    void initialsAvatarBorder_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("rect") << int(AvatarShape::Rect);
        QTest::newRow("rounded") << int(AvatarShape::RoundedRect);
        QTest::newRow("ellipse") << int(AvatarShape::Ellipse);
    }
    void initialsAvatarBorder()
    {
        // The text is empty so that nothing covers the middle of the shape and (20, 20) shows the
        // plain fill. With a border of 2 in a 40 pixel square, the white shape covers 0..39 and
        // the coloured one 2..37.
        QFETCH(int, shape);
        QImage image = blank(40, 40);
        {
            QPainter p(&image);
            crv::gui::paintInitialsAvatar(p, QRect(0, 0, 40, 40), Color(200, 0, 0, 255), QString(),
                                          style.fontRegular13, 2, shape);
            // The helper must hand the painter back with antialiasing off, as it came. A hint left
            // on would change how the caller's later drawing looks.
            QVERIFY(!p.testRenderHint(QPainter::Antialiasing));
        }
        const QRgb red = qRgb(200, 0, 0);
        QCOMPARE(image.pixel(20, 20), red);
        if (shape == AvatarShape::Rect) {
            // The coloured shape lies on (2, 2)..(37, 37), inside the white one.
            QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
            QCOMPARE(image.pixel(20, 1), qRgb(255, 255, 255));
            QCOMPARE(image.pixel(2, 2), red);
            QCOMPARE(image.pixel(37, 37), red);
            QCOMPARE(image.pixel(38, 20), qRgb(255, 255, 255));
            QCOMPARE(image.pixel(39, 39), qRgb(255, 255, 255));
        } else {
            // Rounded outer corners; white between the two shapes.
            QVERIFY(qAlpha(image.pixel(0, 0)) < 64);
            const QRgb ring = image.pixel(20, 1);
            // Thresholds instead of exact values, since a curved edge may be blended here. Blue
            // does the telling: it is 0 in the avatar's fill and 255 in the white border.
            QVERIFY(qAlpha(ring) > 128 && qRed(ring) > 240 && qBlue(ring) > 240);
            QCOMPARE(image.pixel(20, 4), red);
            QCOMPARE(image.pixel(35, 20), red);
        }
    }

    void initialsTextAndUnknownShape()
    {
        QImage image = blank(40, 40);
        QPainter p(&image);
        // Shape 7 is none of the three shapes tested above. The helper must then skip the
        // background yet still draw the text, so the pixel at (2, 2) stays transparent at the end.
        crv::gui::paintInitialsAvatar(p, QRect(0, 0, 40, 40), Color(0, 0, 200, 255),
                                      QStringLiteral("W"), style.fontBold16, 0, 7);
        p.end();
        // No shape, the white text alone, centred.
        const QRect text = pixelsOf(image, qRgb(255, 255, 255));
        QVERIFY(!text.isEmpty());
        // The box comes from the glyph's strongly covered pixels, not from its font metrics, so a
        // small offset from the middle is allowed, with a little more room vertically.
        QVERIFY(qAbs(text.center().x() - 20) <= 1);
        QVERIFY(qAbs(text.center().y() - 20) <= 2);
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    }

    void unknownAvatar()
    {
        QImage image = blank(40, 40);
        QPainter p(&image);
        crv::gui::paintUnknownAvatar(p, QRect(0, 0, 40, 40), style.fontBold16);
        p.end();
        // The point lies near the left edge, clear of the white sign in the middle. Together with
        // the transparent pixel at (0, 0) it shows a filled shape that does not reach the corner
        // of its square.
        QCOMPARE(image.pixel(6, 20), rgb(style.unknownAvatar));
        QVERIFY(!pixelsOf(image, qRgb(255, 255, 255)).isEmpty());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void avatarPixmaps()
    {
        // Without an owner the result is still a pixmap of the full size asked for, in opaque
        // black, not a null pixmap. The loop looks at all 600 pixels because a part left unfilled
        // could hold arbitrary content.
        const QPixmap none =
            crv::gui::avatarPixmap(nullptr, QSize(30, 20), AvatarShape::Rect, style.fontBold16);
        QCOMPARE(none.size(), QSize(30, 20));
        const QImage black = none.toImage();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(black.pixel(x, y), qRgb(0, 0, 0));

        crv::base::AvatarOwner owner;
        owner.setAvatarColors(Color(0, 120, 0, 255), Color(0, 60, 0, 255));
        // In a 30 by 20 pixmap the avatar keeps to a square at the left: x = 10 has the first of
        // the owner's two colours, x = 25 is still transparent. The rest must be cleared, not left
        // undefined or stretched over.
        const QImage avatar =
            crv::gui::avatarPixmap(&owner, QSize(30, 20), AvatarShape::Rect, style.fontBold16)
                .toImage();
        QCOMPARE(avatar.pixel(10, 10), qRgb(0, 120, 0));
        QCOMPARE(qAlpha(avatar.pixel(25, 10)), 0);

        // The upright case of the same rule: in 20 by 30 the square lies at the top, so y = 10 is
        // painted and y = 25 is transparent.
        const QImage initials =
            crv::gui::initialsPixmap(QSize(20, 30), Color(0, 0, 120, 255), QString(),
                                     style.fontBold16, 0, AvatarShape::Rect)
                .toImage();
        QCOMPARE(initials.pixel(10, 10), qRgb(0, 0, 120));
        QCOMPARE(qAlpha(initials.pixel(10, 25)), 0);
    }

    void avatarPhoto_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("border");
        // The rows separate three outcomes: the photo filling a rectangle, the photo within a
        // border or an ellipse, and a photo whose file does not exist, where the owner's colour
        // has to show instead.
        QTest::newRow("loaded, rect") << true << int(AvatarShape::Rect) << 0;
        QTest::newRow("loaded, rect, border") << true << int(AvatarShape::Rect) << 2;
        QTest::newRow("loaded, ellipse") << true << int(AvatarShape::Ellipse) << 0;
        QTest::newRow("not loaded") << false << int(AvatarShape::Rect) << 0;
    }
    void avatarPhoto()
    {
        QFETCH(bool, readable);
        QFETCH(int, shape);
        QFETCH(int, border);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writePng(dir, QStringLiteral("photo.png"), QColor(250, 120, 0));
        QVERIFY(!path.isEmpty());
        crv::base::AvatarOwner owner;
        owner.setAvatarColors(Color(0, 120, 0, 255), Color(0, 60, 0, 255));
        // The name missing.png is never written to the directory, so loading fails although the
        // owner does have a photo object. The expected pixel then is the first avatar colour (0,
        // 120, 0), the same as for an owner without a photo.
        owner.setAvatarPhoto(QSharedPointer<crv::PhotoLocal>::create(
            0, readable ? path : dir.filePath(QStringLiteral("missing.png")), 40, 40));
        QImage image = blank(40, 40);
        QPainter p(&image);
        crv::gui::paintAvatar(p, &owner, QRect(0, 0, 40, 40), style.fontBold16, border, shape);
        p.end();
        QCOMPARE(image.pixel(20, 20), readable ? qRgb(250, 120, 0) : qRgb(0, 120, 0));
        if (border)
            QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        // The centre of pixel (1, 1) is about 26 pixels from the middle of the square and the
        // radius is 20, so a photo clipped to the ellipse leaves it transparent.
        if (shape == AvatarShape::Ellipse)
            QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        // The row's tag becomes part of the file name, so rows do not overwrite one another.
        // Spaces turn into hyphens and commas go: "loaded, rect, border" gives
        // helper-avatar-loaded-rect-border.png.
        QVERIFY(
            image.save(artifactsDir() + QStringLiteral("/helper-avatar-%1.png")
                                            .arg(QString::fromLatin1(QTest::currentDataTag())
                                                     .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                     .remove(QLatin1Char(',')))));
    }

    // At a fractional ratio the photo is made in the device's pixels: a photo
    // twice the device size in stripes two pixels wide comes out in stripes
    // one device pixel wide. At whole ratios the logical picture is drawn.
    void avatarPhotoAtRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("deviceSized");
        // A 40 pixel avatar takes 50, 60 and 70 device pixels at the three fractional ratios and
        // 80 at ratio 2. The last column says whether the stripes must survive (true) or must run
        // together (false).
        QTest::newRow("1.25, ellipse") << qreal(1.25) << int(AvatarShape::Ellipse) << true;
        QTest::newRow("1.5, rect") << qreal(1.5) << int(AvatarShape::Rect) << true;
        QTest::newRow("1.75, rounded") << qreal(1.75) << int(AvatarShape::RoundedRect) << true;
        QTest::newRow("2, ellipse") << qreal(2.0) << int(AvatarShape::Ellipse) << false;
    }
    void avatarPhotoAtRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, shape);
        QFETCH(bool, deviceSized);
        const int side = 40;
        const int device = int(std::lround(side * ratio));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The photo is twice the device size so that one scaling step to the device size halves
        // its stripes to one pixel. At 1.5 that is 120 source pixels to 60. Going through the 40
        // logical pixels would squeeze three source columns into one and mix red with blue.
        const QString path = writeStripes(dir, 2 * device);
        QVERIFY(!path.isEmpty());
        crv::base::AvatarOwner owner;
        owner.setAvatarColors(Color(0, 120, 0, 255), Color(0, 60, 0, 255));
        const auto photo = QSharedPointer<crv::PhotoLocal>::create(0, path, 2 * device, 2 * device);
        owner.setAvatarPhoto(photo);
        QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set on the image, the painter works in logical units: the rectangle of 40
        // fills the whole device image. pixelColor() in the check still counts device pixels.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            crv::gui::paintAvatar(p, &owner, QRect(0, 0, side, side), style.fontBold16, 0, shape);
        }
        // Saved before the checks, so the picture is there to look at when one of them fails.
        image.save(artifactsDir() + QStringLiteral("/helper-avatar-ratio-%1.png")
                                        .arg(QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                 .remove(QLatin1Char(','))));
        // Looks at the middle half of the row, for 50 device pixels columns 12 to 37. Near the
        // ends a rounded shape blends with the white background, which would count as blurred
        // although the photo itself is sharp.
        const int blurred = firstBlurredColumn(image, device / 4, device - device / 4);
        if (deviceSized) {
            // The column is -1 when the stripes are intact. On failure the message names the first
            // column that is off, counted in device pixels.
            QVERIFY2(blurred < 0, qPrintable(QStringLiteral("column %1").arg(blurred)));
            return;
        }
        // The logical picture stretched by the painter: columns run together.
        QVERIFY(blurred >= 0);
    }

    // An avatar pixmap keeps its logical size and is made at the ratio it is
    // given: a photo twice its device size in stripes two pixels wide comes
    // out in stripes one device pixel wide.
    void avatarPixmapAtRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.25") << qreal(1.25);
        QTest::newRow("1.5") << qreal(1.5);
        QTest::newRow("1.75") << qreal(1.75);
    }
    void avatarPixmapAtRatio()
    {
        QFETCH(qreal, ratio);
        const int side = 40;
        const int device = int(std::lround(side * ratio));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeStripes(dir, 2 * device);
        QVERIFY(!path.isEmpty());
        crv::base::AvatarOwner owner;
        owner.setAvatarColors(Color(0, 120, 0, 255), Color(0, 60, 0, 255));
        // The pixmap is made without a painter on a target, so the helper cannot read the ratio
        // from one; it gets the ratio as its last argument.
        owner.setAvatarPhoto(
            QSharedPointer<crv::PhotoLocal>::create(0, path, 2 * device, 2 * device));
        const QPixmap pixmap = crv::gui::avatarPixmap(&owner, QSize(side, side), AvatarShape::Rect,
                                                      style.fontBold16, ratio);
        // Three values that must agree: at 1.25 the pixmap has 50 by 50 device pixels and carries
        // the ratio 1.25, which makes 40 by 40 logical ones. If the ratio were not set on the
        // pixmap, it would be drawn 50 wide.
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(side, side));
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        QCOMPARE(pixmap.size(), QSize(device, device));
        const int blurred = firstBlurredColumn(pixmap.toImage(), device / 4, device - device / 4);
        QVERIFY2(blurred < 0, qPrintable(QStringLiteral("column %1").arg(blurred)));

        // Without a provider: black at the device size.
        const QPixmap none = crv::gui::avatarPixmap(nullptr, QSize(side, side), AvatarShape::Rect,
                                                    style.fontBold16, ratio);
        QCOMPARE(none.size(), QSize(device, device));
        // The last device pixel is checked because a fill of the logical size would stop short of
        // it: at 1.25 it would cover 0..39 and leave column 49 unpainted.
        QCOMPARE(none.toImage().pixel(device - 1, device - 1), qRgb(0, 0, 0));
    }

    // The same for an organisation's round photo.
    void organizationPhotoAtRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("deviceSized");
        // Device sides are 50, 70 and 80. Ratio 2 is the counter-case, as for the owner's photo:
        // there the logical picture is stretched and the stripes must not come out clean.
        QTest::newRow("1.25") << qreal(1.25) << true;
        QTest::newRow("1.75") << qreal(1.75) << true;
        QTest::newRow("2") << qreal(2.0) << false;
    }
    void organizationPhotoAtRatio()
    {
        using tl::core::TLint;
        using tl::core::TLlong;
        using tl::core::TLstring;
        QFETCH(qreal, ratio);
        QFETCH(bool, deviceSized);
        const int side = 40;
        const int device = int(std::lround(side * ratio));
        // The picture is encoded to PNG in memory and travels inside the photo object as a cached
        // size, so the organisation's avatar needs no file on disk.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(testsupport::stripedImage(2 * device, 2 * device).save(&buffer, "PNG"));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
        // Width and height are given as 2 * device, matching the encoded picture. toStdString()
        // copies by length, so the zero bytes within the PNG data are kept.
        sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring(QStringLiteral("a")),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(91), TLint(5), TLlong(1)),
            TLint(2 * device), TLint(2 * device), TLstring(bytes.toStdString())));
        const auto photo = QSharedPointer<tl::TL_photo>::create(
            TLlong(90), TLlong(1), TLint(1), TLstring(QString()),
            QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
        // The photo goes in next to last and the state last. State 1 is one of those for which
        // organizationColours() expects the peer colour; here the photo has to cover that colour.
        crv::base::RVOrganization org(nullptr, 5, QStringLiteral("acme"), QString(), QString(),
                                      QString(), false, {}, {}, photo, 1);
        QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            crv::gui::paintOrganizationAvatar(p, &org, QRect(0, 0, side, side), style.fontBold16);
        }
        const int blurred = firstBlurredColumn(image, device / 4, device - device / 4);
        if (deviceSized) {
            // The scan stays in the middle half of the row, so the white outside the round photo
            // does not count as a blurred column.
            QVERIFY2(blurred < 0, qPrintable(QStringLiteral("column %1").arg(blurred)));
            return;
        }
        QVERIFY(blurred >= 0);
    }

    void peerIcons_data()
    {
        QTest::addColumn<bool>("bookmarks");
        QTest::newRow("bookmarks") << true;
        QTest::newRow("system user") << false;
    }
    void peerIcons()
    {
        QFETCH(bool, bookmarks);
        // Both peers live on the stack for the whole test and only one is painted. The casts to
        // the common base are needed because the two branches of a conditional expression must
        // have one type.
        crv::base::RVBookmarks saved(nullptr);
        crv::base::RVUser user(nullptr, 0, 777000);
        user.setSystem(true);
        crv::base::RVPeerData* peer = bookmarks ? static_cast<crv::base::RVPeerData*>(&saved)
                                                : static_cast<crv::base::RVPeerData*>(&user);
        const QRect rect(10, 10, 60, 60);
        // The reference is the same circle in the same colour but without text or icon. What
        // differs between it and the peer's avatar is therefore the icon alone. The rectangle
        // starts at (10, 10), not at the origin, so an icon placed without regard to the
        // rectangle's position would be noticed.
        QImage plain = blank(80, 80);
        {
            QPainter p(&plain);
            crv::gui::paintInitialsAvatar(p, rect, style.serviceAvatar, QString(), style.fontBold16,
                                          0, AvatarShape::Ellipse);
        }
        QImage image = blank(80, 80);
        {
            QPainter p(&image);
            crv::gui::paintPeerAvatar(p, peer, rect, style.fontBold16, 0, AvatarShape::Ellipse);
        }
        QCOMPARE(image.pixel(15, 40), rgb(style.serviceAvatar));
        const QRect icon = differences(plain, image);
        QVERIFY(!icon.isEmpty());
        const crv::gui::RVPixmap* source =
            style.pixmap(bookmarks ? crv::gui::icons::kBookmarks : crv::gui::icons::kLogoWhite);
        // The box may be smaller than the pixmap, since transparent margins leave no difference,
        // but it must not be larger: the icon is drawn at its own size and not stretched to the 60
        // pixel avatar.
        QVERIFY(icon.width() <= source->width() && icon.height() <= source->height());
        QVERIFY(qAbs(icon.center().x() - rect.center().x()) <= 1);
        QVERIFY(qAbs(icon.center().y() - rect.center().y()) <= 1);
    }

    void organizationColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("peerColour");
        // States 1 and 3 use the colour belonging to the id, states 0 and 4 the hint grey. State 0
        // appears with two ids to show that the grey does not depend on the id.
        QTest::newRow("state 0") << 0 << 5 << false;
        QTest::newRow("state 0, other id") << 0 << 12345 << false;
        QTest::newRow("state 1") << 1 << 5 << true;
        QTest::newRow("state 3") << 3 << 12345 << true;
        QTest::newRow("state 4") << 4 << 5 << false;
    }
    void organizationColours()
    {
        QFETCH(int, state);
        QFETCH(int, id);
        QFETCH(bool, peerColour);
        crv::base::RVOrganization org(nullptr, id, QStringLiteral("acme"), QString(), QString(),
                                      QString(), false, {}, {}, {}, state);
        QImage image = blank(40, 40);
        QPainter p(&image);
        crv::gui::paintOrganizationAvatar(p, &org, QRect(0, 0, 40, 40), style.fontBold16);
        p.end();
        // The expected colour comes from the style's own peerColor(), so this test pins which
        // colour is chosen for a state, not the values in the palette.
        const QRgb expected =
            peerColour ? rgb(style.peerColor(qint64(id), true, 0)) : rgb(style.hintText);
        // Five pixels from the left edge and at half height the point is inside the shape, but
        // clear of the initial in the middle.
        QCOMPARE(image.pixel(5, 20), expected);
        // The initial in white.
        QVERIFY(!pixelsOf(image, qRgb(255, 255, 255)).isEmpty());
    }

    void businessCard()
    {
        crv::base::RVUser user(nullptr, 0, 31);
        // The card points to the user, who is declared first and so outlives it. The avatar must
        // take the user's own colour; (3, 3) is read because a rectangle reaches there while the
        // initials stay near the middle.
        crv::base::RVBusinessCard card(&user);
        QImage image = blank(40, 40);
        QPainter p(&image);
        crv::gui::paintBusinessCardAvatar(p, &card, QRect(0, 0, 40, 40), style.fontBold16, 0,
                                          AvatarShape::Rect);
        p.end();
        QCOMPARE(image.pixel(3, 3), rgb(user.avatarColor(0)));

        crv::base::RVBusinessCard orphan(nullptr);
        QImage empty = blank(40, 40);
        QPainter q(&empty);
        crv::gui::paintBusinessCardAvatar(q, &orphan, QRect(0, 0, 40, 40), style.fontBold16, 0,
                                          AvatarShape::Rect);
        q.end();
        // A card without a user paints nothing at all: the whole image is compared, so neither a
        // background nor a placeholder may appear.
        QCOMPARE(empty, blank(40, 40));
    }

    void titleLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("twoLines");
        QTest::addColumn<bool>("centred");
        QTest::newRow("one line") << 400 << 0 << false << false;
        QTest::newRow("forced two lines") << 400 << int(crv::gui::TitleTwoLines) << true << false;
        // No flag asks for two lines here. At 90 pixels the name, the gap and the status do not
        // fit side by side, so the helper has to break by itself.
        QTest::newRow("narrow: two lines") << 90 << 0 << true << false;
        QTest::newRow("centred, one line") << 400 << int(crv::gui::TitleCentered) << false << true;
        QTest::newRow("centred, two lines")
            << 400 << int(crv::gui::TitleCentered | crv::gui::TitleTwoLines) << true << true;
    }
    void titleLines()
    {
        QFETCH(int, width);
        QFETCH(int, flags);
        QFETCH(bool, twoLines);
        QFETCH(bool, centred);
        // Name and status get pure red and pure blue so that pixelsOf() can find each of them
        // apart from the other on the white background.
        const TitleSubtext sub{QStringLiteral("online"), style.fontRegular13B,
                               Color(0, 0, 255, 255), nullptr};
        QImage image = blank(width, 50, Qt::white);
        QPainter p(&image);
        crv::gui::paintTitle(p, QStringLiteral("Mona Lisa"), nullptr, QRect(0, 0, width, 50),
                             style.fontSemibold13D, Color(255, 0, 0, 255), sub, flags);
        p.end();
        const QRect name = pixelsOf(image, qRgb(255, 0, 0));
        const QRect status = pixelsOf(image, qRgb(0, 0, 255));
        QVERIFY(!name.isEmpty() && !status.isEmpty());
        if (twoLines) {
            // The status has to start below the name, with two pixels of tolerance where the
            // bounding boxes touch.
            QVERIFY(status.top() > name.bottom() - 2);
        } else {
            QVERIFY(status.left() > name.right());
            // Being to the right is not enough for one line; the vertical extents of the two texts
            // must also overlap.
            QVERIFY(status.bottom() >= name.top() && status.top() <= name.bottom());
        }
        // The position is judged for both texts together. On one line neither text is centred by
        // itself: the pair is, gap included, so in 400 pixels the middle of the union has to be at
        // 200, give or take 3.
        const QRect group = name.united(status);
        if (centred)
            QVERIFY(qAbs(group.center().x() - width / 2) <= 3);
        else
            QVERIFY(group.left() <= 2);
        // The union alone would not show this: its middle is that of the wider line, so a shorter
        // line still aligned to the left would pass. Comparing the two middles catches it.
        if (twoLines && centred)
            QVERIFY(qAbs(name.center().x() - status.center().x()) <= 3);
    }

    void titleElidedWithAvatar()
    {
        crv::base::RVUser user(nullptr, 0, 42);
        user.setFirstName(QStringLiteral("Bartholomew Maximilian Fitzgerald-Worthington"));
        const TitleSubtext sub{QStringLiteral("a very long line of status text here"),
                               style.fontRegular13B, Color(0, 0, 255, 255), nullptr};
        // The image is 60 pixels wider than the title's rectangle. Text that is not shortened
        // would run on into those columns and be seen there instead of being cut off by the
        // image's edge.
        const QRect rect(0, 0, 200, 40);
        QImage image = blank(260, 40, Qt::white);
        QPainter p(&image);
        crv::gui::paintPeerTitle(p, &user, rect, style.fontSemibold13D, Color(255, 0, 0, 255), sub,
                                 crv::gui::TitleAvatar | crv::gui::TitleAvatarBorder);
        p.end();
        const QRect name = pixelsOf(image, qRgb(255, 0, 0));
        const QRect status = pixelsOf(image, qRgb(0, 0, 255));
        // The avatar is a square as high as the rectangle, 40 pixels, followed by a gap of px12.
        // The check also fails when no name is drawn, since left() of an empty box is 0.
        QVERIFY(name.left() >= 40 + style.px12);
        QVERIFY(name.right() <= rect.right());
        QVERIFY(status.right() <= rect.right());
        QVERIFY(status.top() > name.top());
        // The avatar square: border white, the user's colour inside.
        QCOMPARE(image.pixel(6, 20), rgb(user.avatarColor(0)));
        // The alpha bits are set in the value read, so that just the three colour channels are
        // compared.
        QCOMPARE(image.pixel(20, 0) | 0xff000000u, qRgb(255, 255, 255));
        QVERIFY(image.save(artifactsDir() + QStringLiteral("/helper-title.png")));
    }

    // The title's avatar square is the peer's own avatar: the bookmarks chat
    // and the service user show their icon, a user the initials.
    void peerTitleAvatar_data()
    {
        // The number selects the peer in the test: 0 the bookmarks, 1 the system user, 2 the
        // ordinary user with first and last name.
        QTest::addColumn<int>("kind");
        QTest::newRow("bookmarks") << 0;
        QTest::newRow("system user") << 1;
        QTest::newRow("user") << 2;
    }
    void peerTitleAvatar()
    {
        QFETCH(int, kind);
        crv::base::RVBookmarks saved(nullptr);
        crv::base::RVUser system(nullptr, 0, 777000);
        system.setSystem(true);
        crv::base::RVUser user(nullptr, 0, 42);
        user.setFirstName(QStringLiteral("Anna"));
        user.setLastName(QStringLiteral("Berg"));
        crv::base::RVPeerData* peer = kind == 0   ? static_cast<crv::base::RVPeerData*>(&saved)
                                      : kind == 1 ? static_cast<crv::base::RVPeerData*>(&system)
                                                  : static_cast<crv::base::RVPeerData*>(&user);
        const QRect square(0, 0, 40, 40);
        // The reference is painted directly with paintPeerAvatar(). It fixes what the title has to
        // use for its avatar: fontBold16, no border and an ellipse as high as the title. Changing
        // one of these in the title alone makes the copies differ.
        QImage expected = blank(300, 40, Qt::white);
        {
            QPainter p(&expected);
            crv::gui::paintPeerAvatar(p, peer, square, style.fontBold16, 0, AvatarShape::Ellipse);
        }
        QImage image = blank(300, 40, Qt::white);
        {
            QPainter p(&image);
            const TitleSubtext sub{QStringLiteral("online"), style.fontRegular13B,
                                   Color(0, 0, 255, 255), nullptr};
            crv::gui::paintPeerTitle(p, peer, QRect(0, 0, 300, 40), style.fontSemibold13D,
                                     Color(255, 0, 0, 255), sub, crv::gui::TitleAvatar);
        }
        // Only the avatar's square is compared, because the title goes on to paint name and status
        // to its right while the reference has nothing there.
        QCOMPARE(image.copy(square), expected.copy(square));
        // Equality alone would also hold if both ways of painting lost the icon. For the two peers
        // with an icon the square must therefore also differ from the bare circle.
        if (kind != 2) {
            // The icon is there, not just the plain circle.
            QImage plain = blank(40, 40, Qt::white);
            {
                QPainter p(&plain);
                crv::gui::paintInitialsAvatar(p, square, style.serviceAvatar, QString(),
                                              style.fontBold16, 0, AvatarShape::Ellipse);
            }
            QVERIFY(!differences(plain, image.copy(square)).isEmpty());
        }
    }

    void callerTitle()
    {
        crv::base::CallerUserUnknown caller(crv::base::CallParticipantId(qint64(4242)));
        QImage image = blank(300, 40, Qt::white);
        QPainter p(&image);
        // The subtitle is left empty, so the title has the name alone. The name is not known here,
        // only that some red text appears right of the avatar: with no text the box would be
        // empty, its left() 0, and the last check would fail.
        crv::gui::paintCallerTitle(p, &caller, QRect(0, 0, 300, 40), style.fontSemibold13D,
                                   Color(255, 0, 0, 255), TitleSubtext{}, crv::gui::TitleAvatar);
        p.end();
        QCOMPARE(image.pixel(5, 20), rgb(caller.avatarColor(0)));
        QVERIFY(pixelsOf(image, qRgb(255, 0, 0)).left() >= 40 + style.px12);
    }

    void titleWidth()
    {
        crv::base::RVUser user(nullptr, 0, 42);
        user.setFirstName(QStringLiteral("Anna"));
        const crv::gui::Font& nf = style.fontSemibold13D;
        const crv::gui::Font& sf = style.fontRegular13B;
        const QString sub = QStringLiteral("online");
        // The expected widths are measured with the same fonts the function is given, so the test
        // holds the formula and not pixel counts that vary with the font.
        const int w1 = nf->metrics.horizontalAdvance(QStringLiteral("Anna"));
        const int w2 = sf->metrics.horizontalAdvance(sub);
        const int S = style.px12;
        // Room for one line.
        QCOMPARE(crv::gui::peerTitleWidth(&user, QRect(0, 0, 400, 40), nf, sub, sf, false),
                 w1 + S + w2);
        // An avatar adds one more gap and a square of the rectangle's height. If the texts were 30
        // and 40 wide and the gap 12, this would be 30 + 12 + 40 = 82 without the avatar and 82 +
        // 12 + 40 = 134 with it.
        QCOMPARE(crv::gui::peerTitleWidth(&user, QRect(0, 0, 400, 40), nf, sub, sf, true),
                 w1 + S + w2 + S + 40);
        // Too narrow for even the shorter text: the minimum.
        QCOMPARE(crv::gui::peerTitleWidth(&user, QRect(0, 0, 20, 40), nf, sub, sf, false),
                 S + std::min(w1, w2));
        // Without a peer the width is 0, even though an avatar is asked for; neither the gap nor
        // the square may be counted.
        QCOMPARE(crv::gui::peerTitleWidth(nullptr, QRect(0, 0, 400, 40), nf, sub, sf, true), 0);
    }

    void titleHits_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("hit");
        // Reading the style here works because initTestCase() has run before. The points are built
        // from the same gap and ascent as the title's layout, so they follow the font.
        const int S = style.px12;
        const int ascent = style.fontSemibold13D->ascent;
        // The expected codes are 1 for the avatar, 2 for the name, 3 for the subtitle and 0 for
        // anything else.
        QTest::newRow("avatar") << QPoint(20, 20) << 1;
        QTest::newRow("gap after the avatar") << QPoint(40 + S / 2, 5) << 0;
        QTest::newRow("name") << QPoint(40 + S + 3, 3) << 2;
        // Same x as the row before, but below the name's ascent plus px8. The hit test thus has
        // the subtitle under the name here, although the rectangle of 400 is wide enough for one
        // line.
        QTest::newRow("subtitle") << QPoint(40 + S + 3, ascent + style.px8 + 3) << 3;
        // Level with the name but far to its right: only the text's own width counts as the name,
        // not the rest of the line.
        QTest::newRow("after the name") << QPoint(390, 3) << 0;
        QTest::newRow("outside") << QPoint(20, 45) << 0;
    }
    void titleHits()
    {
        QFETCH(QPoint, point);
        QFETCH(int, hit);
        crv::base::RVUser user(nullptr, 0, 42);
        user.setFirstName(QStringLiteral("Anna"));
        QCOMPARE(crv::gui::hitTestPeerTitle(point, QRect(0, 0, 400, 40), &user,
                                            QStringLiteral("online"), true),
                 hit);
    }

    void counterBadge_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("covered");
        // QRect built from two points includes both. A single digit gets the minimum width:
        // 81..100 is 20 columns, 35..50 is 16 rows, and for anchor 0 the given point is the last
        // pixel at the bottom right.
        QTest::newRow("7 bottom-right") << 1.0f << QStringLiteral("7") << 0 << QPoint(100, 50)
                                        << QRect(QPoint(81, 35), QPoint(100, 50));
        QTest::newRow("128 bottom-right") << 1.0f << QStringLiteral("128") << 0 << QPoint(100, 50)
                                          << QRect(QPoint(69, 35), QPoint(100, 50));
        // The same text and font as before, yet 44 columns instead of 32. The 12 more come from
        // the side padding, which follows style.scale, while the height of 16 is passed in and
        // stays.
        QTest::newRow("128 at scale 2") << 2.0f << QStringLiteral("128") << 0 << QPoint(100, 50)
                                        << QRect(QPoint(57, 35), QPoint(100, 50));
        QTest::newRow("bottom-left") << 1.0f << QStringLiteral("7") << 1 << QPoint(10, 50)
                                     << QRect(QPoint(10, 35), QPoint(29, 50));
        QTest::newRow("top-right") << 1.0f << QStringLiteral("7") << 2 << QPoint(100, 10)
                                   << QRect(QPoint(81, 10), QPoint(100, 25));
        // A badge with an even size has no middle pixel: here 9 columns lie left of the point and
        // 10 right of it, 7 rows above and 8 below. The two side anchors that follow round the
        // other way, 8 rows above and 7 below, so their rows are 22..37 instead of 23..38.
        QTest::newRow("centre") << 1.0f << QStringLiteral("7") << 3 << QPoint(50, 30)
                                << QRect(QPoint(41, 23), QPoint(60, 38));
        QTest::newRow("right-middle") << 1.0f << QStringLiteral("7") << 4 << QPoint(100, 30)
                                      << QRect(QPoint(81, 22), QPoint(100, 37));
        QTest::newRow("left-middle") << 1.0f << QStringLiteral("7") << 5 << QPoint(10, 30)
                                     << QRect(QPoint(10, 22), QPoint(29, 37));
        // A number that is no known anchor is handled like the centre, with the same rectangle as
        // in the row for anchor 3.
        QTest::newRow("other anchor: centre") << 1.0f << QStringLiteral("7") << 9 << QPoint(50, 30)
                                              << QRect(QPoint(41, 23), QPoint(60, 38));
        // With empty text nothing is painted, not even a badge of minimum width. pixelsOf() then
        // returns a null rectangle, which equals the default one given here.
        QTest::newRow("empty text") << 1.0f << QString() << 0 << QPoint(100, 50) << QRect();
    }
    void counterBadge()
    {
        QFETCH(float, scale);
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(QPoint, point);
        QFETCH(QRect, covered);
        // The scale is changed for the one paint call and put back before the comparison. A
        // failing QCOMPARE returns from the function at once, so a later restore would be skipped
        // and the following tests would run at the wrong scale.
        const float saved = style.scale;
        style.scale = scale;
        QImage image = blank(120, 60);
        QPainter p(&image);
        // Square corners and the text in the badge's colour: the badge's
        // pixels are exactly its rectangle.
        crv::gui::paintCounterBadge(p, point, 0, 16, 20, style.fontRegular9, text, anchor,
                                    Color(200, 0, 0, 255), Color(200, 0, 0, 255), Color());
        p.end();
        style.scale = saved;
        QCOMPARE(pixelsOf(image, qRgb(200, 0, 0)), covered);
    }

    void roundedBox()
    {
        const crv::gui::CornerImages& corners = style.incomingBubbleCorners;
        const int cw = corners.image(0)->width();
        const QImage empty = blank(200, 100);
        // The two images share their data until the painter opens image for writing, which gives
        // it a copy of its own. The reference therefore stays blank.
        QImage image = empty;
        QPainter p(&image);
        // Narrower than two corners: nothing, shadow included.
        crv::gui::paintRoundedBox(p, 10, 10, 2 * cw - 1, 60, style.incomingBubble,
                                  Color(0, 0, 0, 255), &corners);
        QCOMPARE(image, empty);
        // The same limit for the height: one pixel less than two corners is too low and nothing
        // may be painted, the shadow included.
        crv::gui::paintRoundedBox(p, 10, 10, 60, 2 * cw - 1, style.incomingBubble,
                                  Color(0, 0, 0, 255), &corners);
        QCOMPARE(image, empty);
        crv::gui::paintRoundedBox(p, 10, 10, 100, 40, Color(0, 100, 200, 255), Color(0, 0, 0, 255),
                                  &corners);
        QVERIFY(!p.testRenderHint(QPainter::Antialiasing));
        p.end();
        QCOMPARE(image.pixel(60, 30), qRgb(0, 100, 200));
        // The second row of the box, midway between the corners: the fill has to reach up between
        // the corner images and not start below them.
        QCOMPARE(image.pixel(60, 11), qRgb(0, 100, 200));
        // The strip under the box in the shadow colour.
        QCOMPARE(image.pixel(60, 50), qRgb(0, 0, 0));
        // The soft shadow around it.
        QVERIFY(qAlpha(image.pixel(60, 10 - style.px2)) > 0);
        // The box starts at y = 10. The soft shadow reaches just a few pixels outward, so five
        // pixels above the box must still be transparent.
        QCOMPARE(qAlpha(image.pixel(60, 5)), 0);
    }

    void roundedBoxShadow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<bool>("antialiased");
        QTest::addColumn<int>("fillAlpha");
        // The rows vary what could change the way the shadow is drawn: the painter's antialiasing,
        // the device ratio, the length of the edges, a box with no room between its corners, and a
        // fill through which the shadow can be seen.
        QTest::newRow("bubble") << QSize(300, 80) << 1 << false << 255;
        QTest::newRow("bubble, antialiased painter") << QSize(300, 80) << 1 << true << 255;
        QTest::newRow("bubble at ratio 2") << QSize(300, 80) << 2 << false << 255;
        QTest::newRow("tall and narrow") << QSize(40, 200) << 1 << false << 255;
        QTest::newRow("edges longer than 512") << QSize(1100, 700) << 1 << false << 255;
        QTest::newRow("edges longer than 512 at ratio 2") << QSize(600, 540) << 2 << true << 255;
        QTest::newRow("just two corners")
            << QSize(2 * cornerWidth(), 2 * cornerWidth()) << 1 << false << 255;
        QTest::newRow("translucent fill") << QSize(300, 80) << 1 << false << 128;
    }

    // The shadow equals the two translucent rounded rectangles it stands for,
    // whatever way it is drawn.
    void roundedBoxShadow()
    {
        QFETCH(QSize, size);
        QFETCH(int, ratio);
        QFETCH(bool, antialiased);
        QFETCH(int, fillAlpha);
        const crv::gui::CornerImages& corners = style.incomingBubbleCorners;
        const int cw = corners.image(0)->width();
        const Color fill(40, 120, 200, fillAlpha);
        const Color shadow(10, 20, 30, 255);
        const int x = 20;
        const int y = 30;
        const int w = size.width();
        const int h = size.height();
        // Both pictures get the same white canvas. The box stands at (20, 30), and the extra 60
        // and 80 leave room for the shadow on all sides. For 300 by 80 at ratio 2 the image is 720
        // by 320 device pixels.
        const auto canvas = [&] {
            QImage image((w + 60) * ratio, (h + 80) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        QImage drawn = canvas();
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            crv::gui::paintRoundedBox(p, x, y, w, h, fill, shadow, &corners);
        }
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            const int p1 = style.px1;
            const int p2 = style.px2;
            const int r = style.historyItems.value10;
            const int e = style.shadow.edge;
            QColor c = shadow->color;
            // The outer layer: px2 beyond the box on each side, alpha 35, and lower by the edge
            // strip. Its pen has the same translucent colour as the brush, and its antialiasing is
            // the caller's.
            c.setAlpha(35);
            p.setPen(c);
            p.setBrush(c);
            p.drawRoundedRect(QRect(x - p2, y - p2, w + 2 * p2, h + 2 * p2 + e), p2 + r, p2 + r);
            // The inner layer, px1 beyond the box, is antialiased whatever the caller has set, and
            // has no visible outline. Over white, the red channel goes from 255 to about 221 under
            // the first layer and to about 163 under both.
            c.setAlpha(70);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::transparent);
            p.setBrush(c);
            p.drawRoundedRect(QRect(x - p1, y - p1, w + 2 * p1, h + 2 * p1 + e), p1 + r, p1 + r);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            // The box itself comes after both layers, with a null shadow colour, so that the
            // helper adds no shadow of its own to the reference.
            crv::gui::paintRoundedBox(p, x, y, w, h, fill, Color(), &corners);
            // The strip under the box is filled just between the corners, because the lower corner
            // images are higher by the shadow edge and bring their own part. With a width of
            // exactly two corners nothing is left between them.
            if (w > 2 * cw)
                p.fillRect(QRect(x + cw, y + h, w - 2 * cw, e), shadow->color);
        }
        int worst = 0;
        QPoint where;
        for (int py = 0; py < drawn.height(); ++py) {
            for (int px = 0; px < drawn.width(); ++px) {
                const QRgb a = drawn.pixel(px, py);
                const QRgb b = expected.pixel(px, py);
                // The largest of the three channel differences decides, and the place of the worst
                // pixel is kept for the message. Alpha is not compared: the canvas is opaque white
                // to begin with.
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                if (d > worst) {
                    worst = d;
                    where = QPoint(px, py);
                }
            }
        }
        // Blending the two rectangles first rounds differently, by two units
        // at most.
        QVERIFY2(worst <= 2, qPrintable(QString("largest channel difference %1 at (%2, %3)")
                                            .arg(worst)
                                            .arg(where.x())
                                            .arg(where.y())));
    }

    void roundedBoxFractionalRatio_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<bool>("antialiased");
        // At 1.5 an odd coordinate falls between two device pixels: 11 becomes 16.5 and 7 becomes
        // 10.5. Even ones come out whole, 10 as 15. The rows mix both, so the joints lie on and
        // between pixel borders.
        QTest::newRow("odd edges") << QRect(11, 7, 63, 31) << false;
        QTest::newRow("odd edges, antialiased") << QRect(11, 7, 63, 31) << true;
        QTest::newRow("even edges, antialiased") << QRect(10, 8, 64, 30) << true;
        QTest::newRow("odd right edge, antialiased") << QRect(10, 8, 65, 33) << true;
    }

    // At a ratio of 1.5 the corners meet the fill between them without a
    // lighter pixel anywhere along the box's straight parts.
    void roundedBoxFractionalRatio()
    {
        QFETCH(QRect, box);
        QFETCH(bool, antialiased);
        const Color fill(40, 120, 200, 255);
        const int r = 6;
        crv::gui::CornerImages corners;
        // The corners are made for this test with the radius and fill it needs and no shadow,
        // instead of using the style's bubble corners. Radius and fill must match those used in
        // the check below.
        style.makeCorners(r, fill, Color(), corners);
        const qreal ratio = 1.5;
        QImage image(int(100 * ratio), int(60 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            crv::gui::paintRoundedBox(p, box.x(), box.y(), box.width(), box.height(), fill, Color(),
                                      &corners);
        }
        // Device pixels whose whole area is inside the box and outside the
        // four corner squares.
        const auto inside = [&](int from, int length, int device) {
            // Device pixel n covers n to n + 1. For a start of 11 and a length of 63 the box runs
            // from 16.5 to 111, so pixels 17 to 110 count. Pixel 16 is half covered and may
            // rightly be lighter.
            return device >= std::ceil(from * ratio) && device + 1 <= (from + length) * ratio;
        };
        int wrong = 0;
        QPoint first;
        for (int py = 0; py < image.height(); ++py) {
            for (int px = 0; px < image.width(); ++px) {
                if (!inside(box.x(), box.width(), px) || !inside(box.y(), box.height(), py))
                    continue;
                // A pixel is on a straight part if it is clear of the corners in at least one
                // direction. With the box of 63 from 11 and a radius of 6, that is 25.5 to 102
                // across, so pixels 26 to 101.
                const bool straightX = inside(box.x() + r, box.width() - 2 * r, px);
                const bool straightY = inside(box.y() + r, box.height() - 2 * r, py);
                if (!straightX && !straightY)
                    continue;
                // The fill is opaque, so the comparison can be exact: a pixel even one unit
                // lighter counts as a seam. Counting on to the end shows whether a whole line is
                // off or a single pixel.
                if (image.pixel(px, py) != rgb(fill)) {
                    if (wrong++ == 0)
                        first = QPoint(px, py);
                }
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QString("%1 pixels off the fill, first at (%2, %3)")
                                            .arg(wrong)
                                            .arg(first.x())
                                            .arg(first.y())));
    }

    void roundedBoxSeams_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<int>("alpha");
        // Makes 2 * 3 * 4 = 24 rows. Since the ratios are multiples of a quarter, four
        // neighbouring origins give each fractional position there is: at 1.25 they fall on 12.5,
        // 13.75, 15 and 16.25. The y offsets run 0, 3, 2, 1, so x and y do not move in step.
        for (const int alpha : {255, 48}) {
            for (const qreal ratio : {1.25, 1.5, 1.75}) {
                for (int i = 0; i < 4; ++i) {
                    QTest::addRow("alpha %d, ratio %.2f, at %d", alpha, ratio, 10 + i)
                        << ratio << QPoint(10 + i, 10 + (i * 3) % 4) << alpha;
                }
            }
        }
    }

    // Where a corner ends and the fill beside it starts, no device row or
    // column is left out or laid twice: a line through the middle of a
    // corner, across to the next corner, is the fill colour all the way, the
    // pixel that straddles the joint included; a translucent fill over white
    // too.
    void roundedBoxSeams()
    {
        QFETCH(qreal, ratio);
        QFETCH(QPoint, origin);
        QFETCH(int, alpha);
        const Color fill(40, 120, 200, alpha);
        const int r = 9;
        crv::gui::CornerImages corners;
        style.makeCorners(r, fill, Color(), corners);
        const int w = 61;
        const int h = 37;
        QImage image(int(100 * ratio), int(70 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            crv::gui::paintRoundedBox(p, origin.x(), origin.y(), w, h, fill, Color(), &corners);
        }
        // The device column and row through the middle of the upper left corner. With origin 10,
        // radius 9 and ratio 1.25 this is 14.5 * 1.25 = 18.125, so 18.
        const int middleX = int((origin.x() + r / 2.0) * ratio);
        const int middleY = int((origin.y() + r / 2.0) * ratio);
        // The fill over white.
        QImage over(1, 1, QImage::Format_ARGB32_Premultiplied);
        over.fill(Qt::white);
        {
            QPainter p(&over);
            // The expected colour is blended by the painter itself, so its rounding is the same as
            // in the box. With alpha 48 over white the red channel is about 214; a pixel laid
            // twice would be about 182 and one left out 255.
            p.fillRect(over.rect(), fill->color);
        }
        const QRgb expected = over.pixel(0, 0);
        if (alpha == 255)
            QCOMPARE(expected, rgb(fill));
        QList<int> off;
        // Runs from two logical pixels before the end of the upper corner to two past the start of
        // the lower one. For origin 10 at ratio 1.25 those are rows 21 to 49; the first joint is
        // at 23.75, so row 23 is the one that straddles it.
        for (int py = int((origin.y() + r - 2) * ratio); py < int((origin.y() + h - r + 2) * ratio);
             ++py) {
            if (image.pixel(middleX, py) != expected)
                off << py;
        }
        // The same walk along the middle row of the corner, from the left corner over the fill
        // into the right one.
        for (int px = int((origin.x() + r - 2) * ratio); px < int((origin.x() + w - r + 2) * ratio);
             ++px) {
            if (image.pixel(px, middleY) != expected)
                off << -px;
        }
        // Rows as they are, columns negated.
        QCOMPARE(off, QList<int>());
    }

    void loadingRing()
    {
        // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive. The
        // negative span therefore runs clockwise, and a full ring is one unit short of 360 * 16 =
        // 5760. Likewise 90 degrees gives 1439 and not 1440.
        QCOMPARE(crv::gui::loadingArc(1.0f, 0.0f).span, -5759);
        QCOMPARE(crv::gui::loadingArc(1.0f, 0.0f).start, 0);
        QCOMPARE(crv::gui::loadingArc(0.5f, 90.0f).start, -1439);
        QImage image = blank(60, 60);
        QPainter p(&image);
        // A quarter from three o'clock, clockwise: the lower right quarter.
        crv::gui::paintLoadingProgress(p, QRect(0, 0, 60, 60), Color(255, 0, 0, 255),
                                       Color(0, 0, 255, 255), 4, 0.25f, 0.0f);
        p.end();
        // The point is 18 right of and 18 below the middle, about 25.5 from it, which lies on the
        // ring of width 4. The edge may be blended, hence the thresholds.
        const QRgb ring = image.pixel(30 + 18, 30 + 18);
        QVERIFY(qRed(ring) > 200 && qBlue(ring) < 60);
        // The mirrored point in the upper right is not reached by the quarter and shows the second
        // colour, as does the middle: that colour fills the disc under the ring.
        QCOMPARE(image.pixel(30 + 18, 30 - 18), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(30, 30), qRgb(0, 0, 255));
    }

    void arrow()
    {
        const QImage empty = blank(100, 40);
        QImage image = empty;
        QPainter p(&image);
        // Start and end are the same point, so the arrow has no direction. Nothing may be painted
        // then, which the comparison of the whole image confirms.
        crv::gui::paintArrow(p, QPointF(50, 20), QPointF(50, 20), Qt::red, 4, 0.2);
        QCOMPARE(image, empty);
        crv::gui::paintArrow(p, QPointF(10, 20), QPointF(90, 20), Qt::red, 4, 0.2);
        p.end();
        // The shaft is 4 wide around y = 20: the axis is red and five pixels below it is clear.
        // The same distance at x = 80 is red, since the head is there, and at x = 95 the arrow has
        // ended at its tip.
        QCOMPARE(image.pixel(30, 20), qRgb(255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(30, 25)), 0);
        // The head is wider than the shaft.
        QCOMPARE(image.pixel(80, 25), qRgb(255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(95, 20)), 0);
    }

    void sections()
    {
        QImage image = blank(200, 60);
        QPainter p(&image);
        crv::gui::paintSectionHeader(p, QRect(0, 0, 200, 30), QStringLiteral("Today"));
        crv::gui::paintSectionGap(p, QRect(0, 30, 200, 30));
        p.end();
        // The header covers rows 0 to 29 and has a separator line in the first and the last of
        // them, with the panel background between.
        QCOMPARE(image.pixel(5, 0), rgb(style.separator));
        QCOMPARE(image.pixel(5, 15), rgb(style.panelBackground));
        QCOMPARE(image.pixel(5, 29), rgb(style.separator));
        // The crop leaves out both separator lines, so what differs from the flat grey is the
        // text. This needs the panel background to be exactly that grey; otherwise the box would
        // span the full width and the next check would fail.
        const QRect text =
            differences(image.copy(0, 1, 200, 28), blank(200, 28, QColor(242, 242, 242)));
        QVERIFY(text.right() <= 200 - 2 * style.businessCardList.paddingX);
        // The text is aligned to the right: it ends at most three pixels before a margin of twice
        // the list's padding.
        QVERIFY(text.right() >= 200 - 2 * style.businessCardList.paddingX - 3);
        // The gap: shaded at its top, plain grey from 30 % down.
        QVERIFY(qRed(image.pixel(5, 30)) < 240);
        // The shading fades over the first rows, so two rows down the pixel is allowed to be
        // lighter than at the top but must still be darker than the plain 243.
        QVERIFY(qRed(image.pixel(5, 32)) < 243);
        QCOMPARE(image.pixel(5, 50), qRgb(243, 243, 243));
        QVERIFY(image.save(artifactsDir() + QStringLiteral("/helper-sections.png")));
    }
    // Paints the helpers side by side into one picture for looking at. Just three pixels are
    // checked, so a change in a detail here shows in the saved sheet and not as a failure.
    void helperSheet()
    {
        crv::base::RVBookmarks saved(nullptr);
        crv::base::RVUser user(nullptr, 0, 42);
        user.setFirstName(QStringLiteral("Anna"));
        user.setLastName(QStringLiteral("Berg"));
        crv::base::RVUser system(nullptr, 0, 777000);
        system.setSystem(true);
        crv::base::RVOrganization org(nullptr, 9, QStringLiteral("acme"), QString(), QString(),
                                      QString(), false, {}, {}, {}, 1);
        QImage sheet = blank(640, 420, Qt::white);
        QPainter p(&sheet);
        crv::gui::paintInitialsAvatar(p, QRect(10, 10, 40, 40), Color(53, 140, 212, 255),
                                      QStringLiteral("AB"), style.fontBold16, 2,
                                      AvatarShape::Ellipse);
        crv::gui::paintPeerAvatar(p, &user, QRect(60, 10, 40, 40), style.fontBold16, 0,
                                  AvatarShape::RoundedRect);
        crv::gui::paintPeerAvatar(p, &saved, QRect(110, 10, 40, 40), style.fontBold16, 0,
                                  AvatarShape::Ellipse);
        crv::gui::paintPeerAvatar(p, &system, QRect(160, 10, 40, 40), style.fontBold16, 0,
                                  AvatarShape::Ellipse);
        crv::gui::paintOrganizationAvatar(p, &org, QRect(210, 10, 40, 40), style.fontBold16);
        crv::gui::paintUnknownAvatar(p, QRect(260, 10, 40, 40), style.fontBold16);
        // The rotated logo is painted in no other test here, so its look can be judged from the
        // sheet alone.
        crv::gui::paintRotatedLogo(p, QRect(310, 0, 64, 64), 30);
        // Unlike the subtitles in the tests above, this one also carries an icon, which puts the
        // layout with a pixmap beside the status on the sheet.
        const TitleSubtext sub{QStringLiteral("last seen recently"), style.fontRegular13B,
                               style.secondaryText, style.pixmap(crv::gui::icons::kGreenCheck1)};
        crv::gui::paintPeerTitle(p, &user, QRect(10, 70, 300, 40), style.fontSemibold13D,
                                 style.text, sub, crv::gui::TitleAvatar);
        crv::gui::paintPeerTitle(p, &user, QRect(320, 70, 300, 40), style.fontSemibold13D,
                                 style.text, sub,
                                 crv::gui::TitleCentered | crv::gui::TitleTwoLines);
        crv::gui::paintRoundedBox(p, 20, 130, 300, 80, style.incomingBubble,
                                  style.incomingBubbleEdge, &style.incomingBubbleCorners);
        crv::gui::paintRoundedBox(p, 330, 130, 300, 80, style.outgoingBubble, Color(),
                                  &style.outgoingBubbleCorners);
        crv::gui::paintLoadingProgress(p, QRect(20, 230, 40, 40), style.accent, style.separator, 3,
                                       0.7f, 45.0f);
        crv::gui::paintCounterBadge(p, QPoint(120, 260), 8, 16, 16, style.fontRegular9,
                                    QStringLiteral("128"), 0, style.unreadCounter, Color(Qt::white),
                                    Color(Qt::white));
        crv::gui::paintArrow(p, QPointF(150, 250), QPointF(300, 270), style.accent->color, 4, 0.15);
        crv::gui::paintSectionHeader(p, QRect(0, 300, 640, 30), QStringLiteral("Yesterday"));
        crv::gui::paintSectionGap(p, QRect(0, 340, 640, 40));
        p.end();
        QVERIFY(sheet.save(artifactsDir() + QStringLiteral("/helper-sheet.png")));
        // Two points well inside the two bubbles and one at the left of the section header, whose
        // text stands at the right. They show that the fills reached the sheet in their style
        // colours.
        QCOMPARE(sheet.pixel(170, 160), rgb(style.incomingBubble));
        QCOMPARE(sheet.pixel(480, 160), rgb(style.outgoingBubble));
        QCOMPARE(sheet.pixel(5, 315), rgb(style.panelBackground));
    }
};

// Creates the application object before the tests run, which fonts and pixmaps need when
// initTestCase() loads the style. The moc output is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPainting)
#include "tst_painting.moc"
