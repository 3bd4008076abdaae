// The icon and image table: every slot after a load at each GUI scale and
// density, SVG sizing and recolouring, the derived slots and missing files.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

#include "app/core/guiscale.h"
#include "config/globalconfig.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

using crv::gui::Color;
using crv::gui::RVPixmap;
using crv::gui::Style;
namespace icons = crv::gui::icons;

namespace {

// Gives the directory for the pictures the tests save. The environment variable wins when it is
// set; otherwise the path compiled in as BRIVOLA_TEST_ARTIFACTS_DEFAULT is used. mkpath() also
// creates missing parent directories and accepts a directory that already exists, so repeated
// calls do no harm.
QString artifactsDir()
{
    const QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS",
                                             QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
    QDir().mkpath(dir);
    return dir;
}

// Sets the process-wide display configuration, so the values stay in force after the call until
// cleanup() resets them. The integer ratio is the fractional one cut off: 1.25, 1.5 and 1.75 all
// give 1, and 2.0 gives 2.
void configure(int index, bool hiDpi, float ratio)
{
    crv::config::setGuiScaleIndex(quint8(index));
    crv::config::setHiDpi(hiDpi);
    crv::config::setDevicePixelRatio(ratio);
    crv::config::setIntegerDevicePixelRatio(int(ratio));
}

// The configuration has to be written before the style is made and loaded, because the scale
// factor is derived from the same index and the load depends on the display settings. A later call
// with another index changes the configuration for styles that already exist too.
std::unique_ptr<Style> loadedStyle(int index, bool hiDpi = false, float ratio = 1.0f)
{
    configure(index, hiDpi, ratio);
    auto s = std::make_unique<Style>(float(crv::guiScaleFactor(quint8(index))));
    s->load();
    return s;
}

// A style ready for single renders: colours loaded, SVG scale of the
// configuration taken by an icon load.
std::unique_ptr<Style> renderStyle(int index)
{
    return loadedStyle(index);
}

// Brings pixmaps to one unpremultiplied format so that pixels and whole images can be compared
// directly. An empty slot, given as a null pointer, becomes a null image, so callers can test
// isNull() or fail on a size comparison instead of crashing.
QImage imageOf(const RVPixmap* p)
{
    return p ? p->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Shared at file scope because a Qt message handler is a plain function and cannot carry a pointer
// to the running test. Each test that records clears the list first, so texts from an earlier load
// do not count.
QStringList messages;

// While this is installed, messages are only collected and are not printed. The tests put the
// previous handler back right after the load, before their first check.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

// The checks return from this helper only, not from the test that called it: a failed write marks
// the test as failed, but the caller runs on. The file is closed when f goes out of scope, so its
// bytes are on disk before the caller renders it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A black rectangle that fills its whole view box. The document states no width or height of its
// own, so its proportions come from the view box alone. Each arg() call replaces every occurrence
// of its number, which is why two values fill four places.
QByteArray rectSvg(int w, int h)
{
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\">"
               "<rect width=\"%1\" height=\"%2\" fill=\"#000000\"/></svg>")
        .arg(w)
        .arg(h)
        .toUtf8();
}

// Every slot drawn on one sheet with its number.
QImage iconSheet(const Style& s)
{
    const int cell = s.px64 + s.px16;
    const int columns = 16;
    // Rounds up so that a last, partly filled row is still drawn: 33 slots in 16 columns give (33
    // + 15) / 16 = 3 rows. Each row is px16 taller than a cell to leave room for the number under
    // the icon.
    const int rows = (Style::kPixmapCount + columns - 1) / columns;
    QImage sheet(columns * cell, rows * (cell + s.px16), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    p.setFont(s.fontRegular10->font);
    for (int i = 0; i < Style::kPixmapCount; ++i) {
        const int x = (i % columns) * cell;
        const int y = (i / columns) * (cell + s.px16);
        const RVPixmap* icon = s.pixmap(unsigned(i));
        // An empty slot or a null image leaves its cell blank, but the number is still drawn
        // below, so a gap on the sheet can be traced to its slot.
        if (icon && !icon->isNull()) {
            const QRect target(x + s.px4, y + s.px4, cell - s.px8, cell - s.px8);
            QSize size = icon->rect().size();
            // Large icons shrink to the target and small ones keep their size, because the
            // bounding box is never larger than the icon itself. In a 72 x 72 target a 144 x 144
            // icon becomes 72 x 72 and a 24 x 24 icon stays as it is. expandedTo() keeps the box
            // at least one pixel each way.
            size.scale(target.size().boundedTo(size.expandedTo(QSize(1, 1))), Qt::KeepAspectRatio);
            p.drawPixmap(QRect(target.topLeft(), size), icon->pixmap());
        }
        p.setPen(Qt::black);
        p.drawText(QRect(x, y + cell, cell, s.px16), Qt::AlignCenter, QString::number(i));
    }
    return sheet;
}

}  // namespace

// Most tests take a freshly loaded Style from loadedStyle() or renderStyle(), and may then
// overwrite slots in it without affecting other tests. What they do share is global: the
// configuration, the message handler and the registered Qt resources. A QCOMPARE or QVERIFY that
// fails returns at once, so the handler and the resources are restored before the checks that
// follow a load.
class TestPixmaps : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, also when the test
    // failed, so no row inherits the scale or ratio of the one before.
    void cleanup() { crv::config::resetConfiguration(); }

    // Pixels are the nominal size times GUI scale times ratio, and the logical size is the pixels
    // divided by the ratio. The SVG icon is nominally 30: at 125 % it is 37.5, made as 38 pixels.
    // At ratio 1.75 it is 52.5, made as 53 pixels, which is 30.3 logical and reported as 30. The
    // PNG icon is nominally 24, which gives 42 pixels at 1.75.
    void everySlotIsFilled_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<int>("svgPixels");
        QTest::addColumn<int>("svgLogical");
        QTest::addColumn<int>("pngPixels");
        QTest::addColumn<int>("pngLogical");
        QTest::newRow("100 %") << 1 << 1.0f << 30 << 30 << 24 << 24;
        QTest::newRow("125 %") << 2 << 1.0f << 38 << 38 << 30 << 30;
        QTest::newRow("150 %") << 3 << 1.0f << 45 << 45 << 36 << 36;
        QTest::newRow("200 %") << 4 << 1.0f << 60 << 60 << 48 << 48;
        QTest::newRow("100 % hi-dpi") << 1 << 2.0f << 60 << 30 << 48 << 24;
        // The 2x file brought to 24 x 1.25 logical pixels at ratio 2.
        QTest::newRow("125 % hi-dpi") << 2 << 2.0f << 75 << 37 << 60 << 30;
        // Fractional ratios: made at the display's density, same logical size.
        QTest::newRow("100 % at ratio 1.25") << 1 << 1.25f << 38 << 30 << 30 << 24;
        QTest::newRow("100 % at ratio 1.5") << 1 << 1.5f << 45 << 30 << 36 << 24;
        QTest::newRow("100 % at ratio 1.75") << 1 << 1.75f << 53 << 30 << 42 << 24;
    }
    void everySlotIsFilled()
    {
        QFETCH(int, index);
        QFETCH(float, ratio);
        QFETCH(int, svgPixels);
        QFETCH(int, svgLogical);
        QFETCH(int, pngPixels);
        QFETCH(int, pngLogical);
        // Any ratio above 1 counts as hi-dpi, so the fractional rows run with the flag on although
        // their integer ratio is 1.
        const bool hiDpi = ratio > 1.0f;
        messages.clear();
        const QtMessageHandler old = qInstallMessageHandler(recordMessage);
        const auto s = loadedStyle(index, hiDpi, ratio);
        // Goes back before the first check: a failing QCOMPARE leaves the function and would
        // otherwise leave the recorder in place for the rest of the run.
        qInstallMessageHandler(old);
        QCOMPARE(messages, QStringList());
        for (unsigned i = 0; i < unsigned(Style::kPixmapCount); ++i) {
            QVERIFY2(s->pixmap(i) && !s->pixmap(i)->isNull(), qPrintable(QString::number(i)));
            // The accessor hands out the very pointer held in the table, not a copy or a
            // substitute.
            QCOMPARE(s->pixmap(i), s->pixmaps[i]);
        }
        const RVPixmap* accept = s->pixmap(icons::kSvgCallAccept);
        QCOMPARE(accept->pixelSize().height(), svgPixels);
        QCOMPARE(accept->height(), svgLogical);
        // The ratios in the rows are exactly representable in binary, so the float widened to
        // double can be compared without a tolerance.
        QCOMPARE(accept->pixmap().devicePixelRatio(), double(ratio));
        const RVPixmap* send = s->pixmap(icons::kSendmessage);
        QCOMPARE(send->pixelSize().width(), pngPixels);
        QCOMPARE(send->width(), pngLogical);
        QCOMPARE(send->isHiDpi(), hiDpi);
        // Painted on a canvas of the display's density, the icon covers its
        // device pixels one to one: the same opaque extent as the pixmap.
        for (const RVPixmap* icon : {accept, send}) {
            // The canvas is 100 logical units wide, 125 device pixels at ratio 1.25, which leaves
            // room for the largest icon of the rows, 75 pixels. The ratio is set before painting,
            // so the painter works in logical coordinates. A pixmap carrying a wrong ratio would
            // be stretched or shrunk here and its extent would differ.
            QImage canvas(QSize(100, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            canvas.fill(Qt::transparent);
            {
                // The painter lives in its own block so that painting has ended before the canvas
                // is read.
                QPainter p(&canvas);
                p.drawPixmap(QPoint(0, 0), icon->pixmap());
            }
            // Uniting with an empty rectangle yields the other one, so this grows from nothing to
            // the bounds of all pixels that are not fully transparent. Only these bounds are
            // compared, not the colours.
            QRect painted;
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    if (qAlpha(canvas.pixel(x, y)) != 0)
                        painted |= QRect(x, y, 1, 1);
                }
            }
            const QImage own = imageOf(icon);
            QRect opaque;
            for (int y = 0; y < own.height(); ++y) {
                for (int x = 0; x < own.width(); ++x) {
                    if (qAlpha(own.pixel(x, y)) != 0)
                        opaque |= QRect(x, y, 1, 1);
                }
            }
            QCOMPARE(painted, opaque);
        }
        // Fixed images keep their size and ratio 1 on every display.
        QCOMPARE(s->pixmap(icons::kShadow20)->pixelSize(), QSize(40, 40));
        // The base of 8 follows the GUI scale: 8, 10, 12 and 16 for 100, 125, 150 and 200 %. The
        // image is twice that each way, so 20 x 20 at 125 %. The display ratio has no part in it:
        // index 1 at ratio 2 still expects 16 x 16.
        const int shadow = index == 4 ? 16 : index == 3 ? 12 : index == 2 ? 10 : 8;
        QCOMPARE(s->pixmap(icons::kShadowByScale)->pixelSize(), QSize(2 * shadow, 2 * shadow));
        QCOMPARE(s->pixmap(icons::kShadowByScale)->pixmap().devicePixelRatio(), 1.0);
        // The file name holds only the scale index. Restricting this to ratio 1 means each index
        // is written once and the denser rows do not overwrite it.
        if (!hiDpi) {
            QVERIFY(iconSheet(*s).save(artifactsDir() +
                                       QStringLiteral("/icon-sheet-%1.png").arg(index)));
        }
    }

    // The target has icons of its own before the assignment, so filled slots are replaced and not
    // just empty ones filled. Afterwards each slot must hold a separate object of the source's
    // size.
    void assignmentCopiesTheTable()
    {
        auto source = loadedStyle(2);
        Style target(1.0f);
        target.loadPixmaps();
        target = *source;
        for (unsigned i = 0; i < unsigned(Style::kPixmapCount); ++i) {
            QVERIFY(target.pixmap(i) != source->pixmap(i));
            QCOMPARE(target.pixmap(i)->pixelSize(), source->pixmap(i)->pixelSize());
        }
        const QImage accept = imageOf(source->pixmap(icons::kSvgCallAccept));
        // With the source gone, the target must still show the same pixels. This fails if the
        // table shares objects that the source owns. The expected image is taken beforehand for
        // that reason.
        source.reset();
        QCOMPARE(imageOf(target.pixmap(icons::kSvgCallAccept)), accept);
    }

    // Renders both candidate drawings into a second style and compares them with the tray slot of
    // a normal load. Both styles use index 1, so differences can only come from the drawing.
    void trayLogoOffMacOs()
    {
        const auto s = loadedStyle(1);
        const auto t = renderStyle(1);
        t->loadProductSvg(0, QStringLiteral("logo_tray_mac11"), 22, Color());
        t->loadProductSvg(1, QStringLiteral("logo_tray_mac"), 22, Color());
        QCOMPARE(imageOf(s->pixmap(icons::kLogoTray)), imageOf(t->pixmap(0)));
        // Without this the comparison above would prove nothing: if both drawings looked the same,
        // either one could have been loaded.
        QVERIFY(imageOf(t->pixmap(0)) != imageOf(t->pixmap(1)));
        QCOMPARE(s->pixmap(icons::kLogoTray)->pixelSize(), QSize(22, 22));
    }

    // Icons that stand apart from others in their place must not be drawn
    // alike: a group's title bar offers its conference button alone (drawn
    // like the members list or another call button, it passes for that);
    // the host's Mute all and Unmute all act on everybody else (drawn like
    // the own microphone's button or a participant's microphone state, they
    // pass for those).
    void iconsLookApart_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("size");
        const QString conference = QStringLiteral("svg/conference_call");
        QTest::newRow("conference, members") << conference << QStringLiteral("svg/members") << 22;
        QTest::newRow("conference, audio call")
            << conference << QStringLiteral("svg/audio_call") << 22;
        QTest::newRow("conference, video call")
            << conference << QStringLiteral("svg/video_call") << 22;
        QTest::newRow("conference, screen sharing call")
            << conference << QStringLiteral("svg/screensharing_call") << 22;
        QTest::newRow("conference, scheduled call")
            << conference << QStringLiteral("svg/scheduled_call") << 22;
        QTest::newRow("mute all, muted mic")
            << QStringLiteral("svg/call_muteall") << QStringLiteral("svg/call_audio_off") << 30;
        QTest::newRow("mute all, join mic off")
            << QStringLiteral("svg/call_muteall") << QStringLiteral("svg/mute_mic") << 30;
        QTest::newRow("small mute all, muted mic") << QStringLiteral("svg/call_muteall_small")
                                                   << QStringLiteral("svg/call_audio_off") << 30;
        QTest::newRow("small unmute all, open mic") << QStringLiteral("svg/call_unmuteall_small")
                                                    << QStringLiteral("svg/call_audio_on") << 30;
        QTest::newRow("small unmute all, join mic on")
            << QStringLiteral("svg/call_unmuteall_small") << QStringLiteral("svg/unmute_mic") << 30;
        QTest::newRow("small mute all, small unmute all")
            << QStringLiteral("svg/call_muteall_small")
            << QStringLiteral("svg/call_unmuteall_small") << 30;
    }
    // Renders both files at the same size and with the same colour settings into slots 0 and 1 of
    // a private style, so only the drawings can make the images differ.
    void iconsLookApart()
    {
        QFETCH(QString, icon);
        QFETCH(QString, other);
        QFETCH(int, size);
        const auto s = renderStyle(1);
        s->loadSvgIcon(0, icon, size, false, Color(), 2);
        s->loadSvgIcon(1, other, size, false, Color(), 2);
        const QImage first = imageOf(s->pixmap(0));
        const QImage drawn = imageOf(s->pixmap(1));
        QVERIFY(!first.isNull());
        QVERIFY(!drawn.isNull());
        // Images of different size compare as unequal, so sizes are matched first. Otherwise a
        // mere difference in size would pass as a difference in drawing.
        QCOMPARE(drawn.size(), first.size());
        QVERIFY(drawn != first);
    }

    // A button that flips between two icons shows its state only by the
    // change of picture.
    void checkedIconLooksApart_data()
    {
        QTest::addColumn<unsigned>("normal");
        QTest::addColumn<unsigned>("checked");
        QTest::newRow("raise hand") << icons::kSvgCallRaiseHand << icons::kSvgCallRaiseHandActive30;
        QTest::newRow("raise hand, png") << icons::kCallRaiseHand << icons::kCallRaiseHandActive;
        QTest::newRow("raise hand, small png")
            << icons::kCallRaiseHandSm << icons::kCallRaiseHandActiveSm;
        QTest::newRow("screencast")
            << icons::kSvgCallScreencast << icons::kSvgCallScreencastActive30;
        QTest::newRow("microphone") << icons::kSvgCallAudioOn30 << icons::kSvgCallAudioOff30;
        QTest::newRow("camera") << icons::kSvgCallVideoOn30 << icons::kSvgCallVideoOff30;
        QTest::newRow("join microphone") << icons::kSvgUnmuteMic << icons::kSvgMuteMic;
    }
    // Unlike iconsLookApart(), this compares the slots as the load filled them, so it also catches
    // two slots that were given the same picture.
    void checkedIconLooksApart()
    {
        QFETCH(unsigned, normal);
        QFETCH(unsigned, checked);
        const auto s = loadedStyle(1);
        const QImage off = imageOf(s->pixmap(normal));
        const QImage on = imageOf(s->pixmap(checked));
        QVERIFY(!off.isNull());
        QVERIFY(!on.isNull());
        QCOMPARE(on.size(), off.size());
        QVERIFY(on != off);
    }

    // Without fixed height the requested 30 is the longer side: 40 x 20 becomes 30 x 15 and 20 x
    // 40 becomes 15 x 30. With fixed height it is the height, and the width follows the
    // proportions: 30 x 40 / 20 = 60. For a tall box both rules give the same size.
    void viewBox_data()
    {
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<bool>("fixedHeight");
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << 40 << 20 << false << QSize(30, 15);
        QTest::newRow("wide, fixed height") << 40 << 20 << true << QSize(60, 30);
        QTest::newRow("tall") << 20 << 40 << false << QSize(15, 30);
        QTest::newRow("tall, fixed height") << 20 << 40 << true << QSize(15, 30);
    }
    void viewBox()
    {
        QFETCH(int, boxWidth);
        QFETCH(int, boxHeight);
        QFETCH(bool, fixedHeight);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("box.svg"));
        writeFile(path, rectSvg(boxWidth, boxHeight));
        const auto s = renderStyle(1);
        // The size has to come out the same whether a default Color or a real one is passed.
        for (const Color& c : {Color(), Color(Qt::red)}) {
            s->renderSvg(icons::kSvgStar18, path, 30, fixedHeight, c, 2);
            QCOMPARE(s->pixmap(icons::kSvgStar18)->pixelSize(), size);
        }
    }

    // Mode 2 replaces black and leaves white, mode 3 does the reverse. The file spells white with
    // six digits and black with three, so both forms of a colour have to be recognised.
    void recolourModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRgb>("left");   // drawn in #ffffff
        QTest::addColumn<QRgb>("right");  // drawn in #000
        QTest::newRow("black replaced") << 2 << qRgb(255, 255, 255) << qRgb(46, 125, 106);
        QTest::newRow("white replaced") << 3 << qRgb(46, 125, 106) << qRgb(0, 0, 0);
    }
    void recolourModes()
    {
        QFETCH(int, mode);
        QFETCH(QRgb, left);
        QFETCH(QRgb, right);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("two.svg"));
        writeFile(path,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\">"
                  "<rect width=\"10\" height=\"10\" fill=\"#ffffff\"/>"
                  "<rect x=\"10\" width=\"10\" height=\"10\" fill=\"#000\"/></svg>");
        const auto s = renderStyle(1);
        // The colour has alpha 128, yet the expected pixels are fully opaque: only its red, green
        // and blue are used. With a height of 20 the 20 x 10 box becomes 40 x 20, so the halves
        // meet at x = 20 and the samples at 5 and 35 lie well clear of the blended border.
        s->renderSvg(0, path, 20, true, Color(46, 125, 106, 128), mode);
        const QImage image = imageOf(s->pixmap(0));
        QCOMPARE(image.size(), QSize(40, 20));
        QCOMPARE(image.pixel(5, 10), left);
        QCOMPARE(image.pixel(35, 10), right);
    }

    void recolouredSlots_data()
    {
        QTest::addColumn<uint>("slot");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("35 incoming bubble") << uint(icons::kSvgArrowDown) << qRgb(255, 255, 255);
        QTest::newRow("44 outgoing bubble") << uint(icons::kSvgArrowDown2) << qRgb(239, 253, 222);
        QTest::newRow("144 accent, white replaced")
            << uint(icons::kSvgCallSnapshotTake) << qRgb(46, 125, 106);
        QTest::newRow("318 alpha 0") << uint(icons::kSvgSearch) << qRgb(167, 167, 167);
    }
    void recolouredSlots()
    {
        QFETCH(uint, slot);
        QFETCH(QRgb, colour);
        // The 200 % scale gives the largest glyphs, and so more pixels that are fully covered and
        // can be compared exactly.
        const auto s = loadedStyle(4);
        const QImage image = imageOf(s->pixmap(slot));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) == 255) {
                    QCOMPARE(px, colour);
                    // Fully opaque pixels must match to the last bit. Edge pixels get a tolerance,
                    // and those with alpha 64 or less are skipped, since premultiplied storage
                    // keeps few colour levels there: at alpha 10 one step is already about 25.
                    ++opaque;
                } else if (qAlpha(px) > 64) {
                    // Edges: no trace of the original black or white.
                    QVERIFY(qAbs(qRed(px) - qRed(colour)) < 24);
                    QVERIFY(qAbs(qBlue(px) - qBlue(colour)) < 24);
                }
            }
        }
        // Guards against an empty result. A missing pixmap yields a null image, for which the
        // loops run zero times and check nothing.
        QVERIFY(opaque > 10);
    }

    void mirrors_data()
    {
        QTest::addColumn<uint>("source");
        QTest::addColumn<uint>("mirror");
        QTest::newRow("35 to 36") << uint(icons::kSvgArrowDown) << uint(icons::kArrowDownMirrored);
        QTest::newRow("44 to 45") << uint(icons::kSvgArrowDown2)
                                  << uint(icons::kArrowDownMirroredOutgoing);
    }
    void mirrors()
    {
        QFETCH(uint, source);
        QFETCH(uint, mirror);
        const auto s = loadedStyle(2);
        const QImage a = imageOf(s->pixmap(source));
        const QImage b = imageOf(s->pixmap(mirror));
        QCOMPARE(b.size(), a.size());
        // A drawing that is symmetric from top to bottom would match its own flip, and the loop
        // below could not tell whether anything was mirrored.
        QVERIFY(a != b);
        // The mirror is upside down, with columns unchanged: in an image 10 pixels high, row 0 of
        // the source must equal row 9 of the mirror.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                QCOMPARE(b.pixel(x, a.height() - 1 - y), a.pixel(x, y));
    }

    void alphaInverses()
    {
        const auto s = loadedStyle(3);
        // The order matters, because the position in this list selects the derived slots: entry i
        // belongs to slots 38 + i and 47 + i. The report icon, at position 2, has its inverses in
        // slots 40 and 49.
        const unsigned sources[] = {icons::kAttachItemMminutes, icons::kAttachItemPresentation,
                                    icons::kAttachItemReport, icons::kAttachItemKpi,
                                    icons::kAttachItemFile};
        for (int i = 0; i < 5; ++i) {
            const QImage src = imageOf(s->pixmap(sources[i]));
            for (const auto& [slot, rgb] : {std::pair{38u + unsigned(i), qRgb(255, 255, 255)},
                                            std::pair{47u + unsigned(i), qRgb(239, 253, 222)}}) {
                const QImage inv = imageOf(s->pixmap(slot));
                QCOMPARE(inv.size(), src.size());
                QCOMPARE(s->pixmap(slot)->isHiDpi(), s->pixmap(sources[i])->isHiDpi());
                for (int y = 0; y < src.height(); ++y) {
                    for (int x = 0; x < src.width(); ++x) {
                        const QRgb px = inv.pixel(x, y);
                        // What was opaque becomes clear and the other way round, so a source alpha
                        // of 64 gives 191. The result is a filled plate with the icon cut out of
                        // it.
                        QCOMPARE(qAlpha(px), 255 - qAlpha(src.pixel(x, y)));
                        // Colour is compared only where the inverse is fully opaque, as partly
                        // transparent pixels can lose precision when stored premultiplied.
                        if (qAlpha(px) == 255)
                            QCOMPARE(px | 0xff000000u, rgb);
                    }
                }
            }
        }
    }

    // Checks the two extremes on a two-pixel image. The clear pixel turns into solid red, which
    // shows that the source's own colour (10, 20, 30) is dropped. The hi-dpi flag and the ratio
    // must carry over to the result.
    void alphaInvertedEnds()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(10, 20, 30, 0));
        image.setPixel(1, 0, qRgba(10, 20, 30, 255));
        const RVPixmap inv =
            Style::alphaInverted(RVPixmap(QPixmap::fromImage(image), true, 2.0f), Color(Qt::red));
        const QImage out = inv.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.pixel(0, 0), qRgba(255, 0, 0, 255));
        // Only alpha is checked, because a fully transparent pixel keeps no dependable colour.
        QCOMPARE(qAlpha(out.pixel(1, 0)), 0);
        QVERIFY(inv.isHiDpi());
        QCOMPARE(inv.ratio(), 2.0f);
    }

    void doodleOrBackground()
    {
        const auto s = loadedStyle(1);
        QCOMPARE(s->pixmap(icons::kDoodle)->pixelSize(), QSize(350, 350));
        // Opaque: the views tile it over what was painted before.
        const QImage tile = imageOf(s->pixmap(icons::kDoodle));
        // Counts first and checks once, which avoids a separate check for each of the 350 x 350 =
        // 122500 pixels.
        int seeThrough = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                seeThrough += qAlpha(tile.pixel(x, y)) < 255 ? 1 : 0;
        QCOMPARE(seeThrough, 0);
        const QImage background(QStringLiteral(":/images/bg.png"));
        QCOMPARE(background.size(), QSize(350, 350));

        // Without the product images the background file stays in slot 8 and
        // the product slots stay null.
        Q_CLEANUP_RESOURCE(brivola_product_images);
        messages.clear();
        const QtMessageHandler old = qInstallMessageHandler(recordMessage);
        const auto t = loadedStyle(2);
        qInstallMessageHandler(old);
        Q_INIT_RESOURCE(brivola_product_images);
        QCOMPARE(messages, QStringList());
        // This style is loaded at 125 %, yet the slot must equal the 350 x 350 file pixel for
        // pixel, so the background is not scaled with the GUI.
        QCOMPARE(imageOf(t->pixmap(icons::kDoodle)),
                 background.convertToFormat(QImage::Format_ARGB32));
        for (unsigned slot : {0u, 1u, 2u, 3u, 4u, 6u, 7u})
            QVERIFY(!t->pixmap(slot));
        QVERIFY(!t->pixmap(icons::kSendmessage)->isNull());
    }

    // Loads with both icon resources unregistered. The load must finish without a message, and
    // code that uses the table has to expect two kinds of gap: a null pointer and a pointer to a
    // null image.
    void missingIcons()
    {
        Q_CLEANUP_RESOURCE(brivola_icons_svg);
        Q_CLEANUP_RESOURCE(brivola_icons_png);
        messages.clear();
        const QtMessageHandler old = qInstallMessageHandler(recordMessage);
        const auto s = loadedStyle(3);
        qInstallMessageHandler(old);
        Q_INIT_RESOURCE(brivola_icons_svg);
        Q_INIT_RESOURCE(brivola_icons_png);
        QCOMPARE(messages, QStringList());
        // PNG slots hold null images, SVG slots and their mirrors stay null.
        QVERIFY(s->pixmap(icons::kSendmessage) && s->pixmap(icons::kSendmessage)->isNull());
        QVERIFY(s->pixmap(icons::kShadowCorner1) && s->pixmap(icons::kShadowCorner1)->isNull());
        // An inverse made from a null source is itself null, not a plate of solid colour.
        QVERIFY(s->pixmap(icons::kAttachItemFileIncomingInverse)->isNull());
        QVERIFY(!s->pixmap(icons::kSvgCallAccept));
        QVERIFY(!s->pixmap(icons::kSvgArrowDown));
        QVERIFY(!s->pixmap(icons::kArrowDownMirrored));
        // The rest of the load went on.
        QVERIFY(!s->pixmap(icons::kLogoMain)->isNull());
        QVERIFY(!s->pixmap(icons::kShadow20)->isNull());
        QVERIFY(!s->fontRegular13.isNull());
        QCOMPARE(s->whiteCorners.image(0)->width(), crv::gui::scaled(9, s->scale));
    }

    // A failed render must leave the slot as it was. Three cases are tried on a slot filled by the
    // load: a missing file with a colour, a missing file with a default Color, and a file that
    // exists but holds no SVG. Comparing pointers shows that the object was not replaced.
    void unreadableSvgKeepsSlot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bad = dir.filePath(QStringLiteral("bad.svg"));
        writeFile(bad, "this is not a document");
        const auto s = renderStyle(1);
        const RVPixmap* before = s->pixmap(icons::kSvgStar18);
        QVERIFY(before);
        s->renderSvg(icons::kSvgStar18, dir.filePath(QStringLiteral("missing.svg")), 18, false,
                     Color(Qt::red), 2);
        s->renderSvg(icons::kSvgStar18, dir.filePath(QStringLiteral("missing.svg")), 18, false,
                     Color(), 2);
        QCOMPARE(s->pixmap(icons::kSvgStar18), before);
        s->renderSvg(icons::kSvgStar18, bad, 18, false, Color(), 2);
        QCOMPARE(s->pixmap(icons::kSvgStar18), before);
    }
};

// Pixmaps and fonts need a GUI application object, which this main function creates before the
// tests run.
QTEST_MAIN(TestPixmaps)
#include "tst_pixmaps.moc"
