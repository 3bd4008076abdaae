// The button base, flat buttons, icon buttons and text buttons driven by
// real mouse events.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textbutton.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>

using crv::gui::AbstractButton;
using crv::gui::Color;
using crv::gui::FlatButton;
using crv::gui::IconButton;
using crv::gui::IconButtonWithCounter;
using crv::gui::RVPixmap;
using crv::gui::TextButton;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// A square icon of one colour, or with a soft edge: the inner part opaque,
// the outer ring at alpha 128.
RVPixmap testIcon(int side, QColor color, bool softEdge = false)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    // The outermost pixels on all four sides get alpha 128 while the inside keeps the fill, so on
    // an 8 pixel icon (0, 0) is half transparent and (4, 4) opaque. ARGB32 stores colour and alpha
    // unmultiplied, which keeps both exact for the highlight tests.
    if (softEdge) {
        QColor ring = color;
        ring.setAlpha(128);
        for (int i = 0; i < side; ++i) {
            image.setPixelColor(i, 0, ring);
            image.setPixelColor(0, i, ring);
            image.setPixelColor(i, side - 1, ring);
            image.setPixelColor(side - 1, i, ring);
        }
    }
    return RVPixmap(QPixmap::fromImage(image), false, 1.0f);
}

// The parent owns the returned button. Callers pass a host on their stack, so the button goes away
// with the host and must not be deleted by hand.
FlatButton* flat(QWidget* parent, const Color& background, const QString& text = QString("Send"))
{
    return new FlatButton(parent, text, background, st().common.buttonPaddingX,
                          st().common.buttonPaddingY, st().fontRegular13);
}

// Saves one screenshot per main state of a button inside `host`.
void saveStates(QWidget* host, AbstractButton* button, const QString& name)
{
    // With the clock under the test's control, each 200 ms step outlasts the colour animations, so
    // every screenshot shows a settled state rather than a frame in between.
    guitest::FakeAnimationClock clock;
    // The real pointer may lie over the window when it appears; a leave event first makes the
    // normal state start without hover.
    guitest::sendLeave(button);
    // Checkable for the length of the run, so that the press and release below leave the button
    // checked and give the checked screenshot without a call to setChecked().
    button->setCheckable(true);
    clock.advance(200);
    guitest::saveScreenshot(host, name + QStringLiteral("-normal"));
    guitest::sendEnter(button);
    clock.advance(200);
    guitest::saveScreenshot(host, name + QStringLiteral("-hovered"));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
    clock.advance(200);
    guitest::saveScreenshot(host, name + QStringLiteral("-pressed"));
    // Released at the point of the press, so it counts as a click and toggles the button. The
    // leave event that follows keeps the hover colour out of the checked screenshot.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(3, 3));
    guitest::sendLeave(button);
    clock.advance(200);
    guitest::saveScreenshot(host, name + QStringLiteral("-checked"));
    // Unchecked before it is disabled; otherwise the last picture would mix the checked and the
    // disabled look.
    button->setChecked(false);
    button->setEnabled(false);
    clock.advance(200);
    guitest::saveScreenshot(host, name + QStringLiteral("-disabled"));
    button->setEnabled(true);
    button->setCheckable(false);
}

// First argument of a second run of this same program. The test that starts it and main() both use
// this constant, so they can't drift apart.
const char kNullBackgroundChild[] = "--null-background-child";

// Builds a button with a null background: must stop on its assertion.
int runNullBackgroundChild(const char* kind)
{
    // Building the temporary is the whole point, as the assertion is expected in the constructor.
    // Any kind other than "flat" builds the icon button.
    if (qstrcmp(kind, "flat") == 0)
        FlatButton(nullptr, QStringLiteral("x"), Color(), 4, 4, st().fontRegular13);
    else
        IconButton(nullptr, testIcon(8, Qt::black), 8, Color());
    // Reached only if no assertion stopped the process. Exit code 0 then makes the parent's check
    // on the exit status fail.
    return 0;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row; QFETCH reads the
// columns by name, so names and types must agree in both.
class TestButtons : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and after every row of a table. The animation manager is one
    // instance for the whole process, so whatever it still held would otherwise reach the next
    // test.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // The base.

    void pressInsideReleaseOutside()
    {
        QWidget host;
        FlatButton* b = flat(&host, st().accent);
        // Checkable, so that the missing toggled signal below says something: a toggle on press,
        // or on any release, would show up here.
        b->setCheckable(true);
        QVERIFY(guitest::showAndExpose(&host));
        QSignalSpy pressed(b, &AbstractButton::pressed);
        QSignalSpy released(b, &AbstractButton::released);
        QSignalSpy clicked(b, &AbstractButton::clicked);
        QSignalSpy toggled(b, &AbstractButton::toggled);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(b->isPressed());
        // The last column inside is width() - 1, so this point is clearly outside. The button must
        // still report the release and drop its pressed state, but neither click nor toggle.
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 4, 2));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(toggled.count(), 0);
        QVERIFY(!b->isPressed());
        QVERIFY(!b->isChecked());
    }

    // The offsets are added to (width, height), so each row works for whatever size the text and
    // font give the button. The -10 keeps the other coordinate well inside, leaving one edge to
    // decide the result.
    void releaseAtFractionalPoint_data()
    {
        QTest::addColumn<QPointF>("fromBottomRight");  // negative: inside
        QTest::addColumn<bool>("click");
        // At a ratio of 1.25 the last device pixel of a button 30 pixels wide
        // is at 29.6, the one after it at 30.4.
        QTest::newRow("last device pixel") << QPointF(-0.4, -0.4) << true;
        // Rounding to whole pixels would get this wrong: with a width of 30 the point is at 29.8
        // and would round to 30, which is already outside.
        QTest::newRow("last device column") << QPointF(-0.2, -10) << true;
        // With a width of 30 this is 30.4, which rounds to 30 just as 29.6 does. Only a comparison
        // of the unrounded position tells the two apart.
        QTest::newRow("first pixel past the right edge") << QPointF(0.4, -10) << false;
        QTest::newRow("first pixel past the bottom edge") << QPointF(-10, 0.4) << false;
    }
    // Positions of a display of a fractional ratio are not whole pixels: the
    // edge pixels of a button are on it, their neighbours outside are not.
    void releaseAtFractionalPoint()
    {
        QFETCH(QPointF, fromBottomRight);
        QFETCH(bool, click);
        QWidget host;
        FlatButton* b = flat(&host, st().accent);
        QVERIFY(guitest::showAndExpose(&host));
        QSignalSpy clicked(b, &AbstractButton::clicked);
        const QPointF at = QPointF(b->width(), b->height()) + fromBottomRight;
        // Events are built by hand because QTest::mousePress() and its relatives take whole pixel
        // positions. The last argument is the button state after the event: left held for a press,
        // none for a release.
        const auto send = [b](QEvent::Type type, const QPointF& local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, b->mapToGlobal(local), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(b, &event);
        };
        send(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        QCOMPARE(clicked.count(), click ? 1 : 0);
        // Left of and above the button as well.
        send(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton);
        // Rounding or truncating -0.4 gives 0, which would count as inside. The negative value
        // itself has to be tested.
        send(QEvent::MouseButtonRelease, QPointF(-0.4, 2), Qt::NoButton);
        send(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(2, -0.4), Qt::NoButton);
        // The same count as before: the two releases past the left and top edges must add nothing,
        // whichever row is running.
        QCOMPARE(clicked.count(), click ? 1 : 0);
    }

    void checkableClickOrder()
    {
        QWidget host;
        FlatButton* b = flat(&host, st().accent);
        b->setCheckable(true);
        QVERIFY(guitest::showAndExpose(&host));
        // One list collects all four signals, since separate spies would give counts but not the
        // order between different signals.
        QStringList order;
        connect(b, &AbstractButton::pressed, this, [&] { order << "pressed"; });
        connect(b, &AbstractButton::toggled, this,
                [&](bool on) { order << (on ? "toggled true" : "toggled false"); });
        connect(b, &AbstractButton::released, this, [&] { order << "released"; });
        connect(b, &AbstractButton::clicked, this, [&] { order << "clicked"; });
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
        // The toggle comes before released and clicked, so a slot connected to either of them
        // already sees the new checked state.
        QCOMPARE(order, QStringList({"pressed", "toggled true", "released", "clicked"}));
        QVERIFY(b->isChecked());
        order.clear();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(order, QStringList({"pressed", "toggled false", "released", "clicked"}));
        // Only the left button clicks.
        order.clear();
        // A right click must not even emit pressed, so the list stays empty and the checked state
        // is left alone.
        QTest::mouseClick(b, Qt::RightButton, {}, QPoint(3, 3));
        QVERIFY(order.isEmpty());
    }

    void setCheckedSignals()
    {
        FlatButton b(nullptr, QStringLiteral("x"), st().accent, 4, 4, st().fontRegular13);
        QSignalSpy toggled(&b, &AbstractButton::toggled);
        // A new button is unchecked, so this sets the value it already has and must stay silent.
        // The second setChecked(true) below checks the same rule for the checked state.
        b.setChecked(false);
        QCOMPARE(toggled.count(), 0);
        // Not checkable, and still toggles.
        b.setChecked(true);
        QCOMPARE(toggled.count(), 1);
        // The first index picks the emission, the second its argument.
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        b.setChecked(true);
        QCOMPARE(toggled.count(), 1);
    }

    void inactiveIgnoresInput_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::newRow("disabled") << true;
        QTest::newRow("inactive") << false;
    }

    void inactiveIgnoresInput()
    {
        QFETCH(bool, disable);
        QWidget host;
        FlatButton* b = flat(&host, st().accent);
        // Both ways of switching a button off must end in isActive() being false and in the same
        // deafness to the mouse, so the rest of the test is shared.
        if (disable)
            b->setEnabled(false);
        else
            b->setActive(false);
        QVERIFY(guitest::showAndExpose(&host));
        QVERIFY(!b->isActive());
        QSignalSpy pressed(b, &AbstractButton::pressed);
        QSignalSpy clicked(b, &AbstractButton::clicked);
        QSignalSpy entered(b, &AbstractButton::mouseEnter);
        QSignalSpy left(b, &AbstractButton::mouseLeave);
        // The enter event must leave neither hover nor signal behind. The later leave event must
        // be silent too, or a listener would get a leave without an enter.
        guitest::sendEnter(b);
        QVERIFY(!b->isHovered());
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(3, 3));
        guitest::sendLeave(b);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(entered.count(), 0);
        QCOMPARE(left.count(), 0);
    }

    // Flat buttons.

    void textColorFollowsLightness_data()
    {
        QTest::addColumn<int>("lightness");
        QTest::addColumn<bool>("light");
        // The two sides of the threshold: a background of lightness 150 still counts as dark and
        // takes white text, 151 is the first light one.
        QTest::newRow("150") << 150 << false;
        QTest::newRow("151") << 151 << true;
    }

    void textColorFollowsLightness()
    {
        QFETCH(int, lightness);
        QFETCH(bool, light);
        // With saturation 0 the colour is a grey whose lightness is the given number. The
        // comparison below confirms that the conversion kept it, as being off by one would put a
        // row on the wrong side.
        const Color background(QColor::fromHsl(200, 0, lightness));
        QCOMPARE(background->color.lightness(), lightness);
        FlatButton b(nullptr, QStringLiteral("x"), background, 4, 4, st().fontRegular13);
        QCOMPARE(b.isLightStyle(), light);
        QCOMPARE(b.textColor()->color, light ? st().controlAccent->color : st().white->color);
        // Sets the text colour for light backgrounds only. On the dark row the text has to stay
        // white.
        b.setLightBackgroundTextColor(Color(Qt::red));
        QCOMPARE(b.textColor()->color, light ? QColor(Qt::red) : st().white->color);
    }

    void hoverColorAfterAnimation()
    {
        guitest::FakeAnimationClock clock;
        QWidget host;
        host.resize(200, 80);
        const Color base(0xFF204060u);
        FlatButton* b = flat(&host, base);
        QVERIFY(guitest::showAndExpose(&host));
        guitest::sendLeave(b);
        clock.advance(160);
        // Near the top edge and halfway across, above the text, so the sample reads the background
        // alone.
        const QPoint sample(b->width() / 2, st().px2);
        QCOMPARE(guitest::pixelAt(b, sample), base->color);
        guitest::sendEnter(b);
        // At 70 ms the change must still be under way; the next 80 ms bring it to 150, where it
        // must be finished. A duration outside that span fails one of the two checks.
        clock.advance(70);
        QVERIFY(guitest::pixelAt(b, sample) != base.lighter(120)->color);
        clock.advance(80);
        QCOMPARE(guitest::pixelAt(b, sample), base.lighter(120)->color);
        // Disabled while hovered: the hover goes, the base lightened by 150.
        b->setEnabled(false);
        QVERIFY(!b->isHovered());
        clock.advance(160);
        QCOMPARE(guitest::pixelAt(b, sample), base.lighter(150)->color);
    }

    void lightStyleStaysAndDarkens()
    {
        guitest::FakeAnimationClock clock;
        QWidget host;
        // A grey of 0xF2 has lightness 242, above the limit of 150, so the constructor picks the
        // light style.
        FlatButton* b = flat(&host, Color(0xFFF2F2F2u));
        QVERIFY(b->isLightStyle());
        QVERIFY(guitest::showAndExpose(&host));
        guitest::sendLeave(b);
        const Color dark(0xFF204060u);
        // The new colour has lightness (0x20 + 0x60) / 2 = 64 and would give the dark style in a
        // constructor. Changing the colours later must not decide the style again.
        b->setBackgroundColors(dark, dark);
        QVERIFY(b->isLightStyle());
        guitest::sendEnter(b);
        clock.advance(160);
        // The style, not the colour, picks the direction of the hover: light buttons get darker by
        // 105, dark ones lighter by 120 as in the hover test above.
        QCOMPARE(b->currentColor(), dark.darker(105)->color);
        b->setLightStyle(false);
        QVERIFY(!b->isLightStyle());
    }

    void hiddenButtonJumps()
    {
        guitest::FakeAnimationClock clock;
        FlatButton b(nullptr, QStringLiteral("x"), st().accent, 4, 4, st().fontRegular13);
        const Color other(0xFF102030u);
        // The button has never been shown and the clock is never advanced, so the new colour can
        // only be there if it was set at once, without an animation.
        b.setBackgroundColors(other, other);
        QVERIFY(!b.isColorAnimating());
        QCOMPARE(b.currentColor(), other->color);
    }

    void flatButtonStates()
    {
        QWidget host;
        host.resize(st().px10 * 16, st().px10 * 6);
        FlatButton* b = flat(&host, st().accent);
        b->move(st().px10, st().px10);
        QVERIFY(guitest::showAndExpose(&host));
        saveStates(&host, b, QStringLiteral("flatbutton"));
        // The disabled picture is the last one saveStates() writes, so its presence shows that the
        // whole sequence ran.
        QVERIFY(QFileInfo::exists(guitest::artifactsDir() + "/flatbutton-disabled.png"));
    }

    void iconWithoutTextIsCentred()
    {
        QWidget host;
        const Color base(0xFF204060u);
        FlatButton* b = flat(&host, base, QString());
        b->setIcon(testIcon(st().px10, Qt::red));
        b->resize(st().px10 * 6, st().px10 * 3);
        QVERIFY(guitest::showAndExpose(&host));
        const QImage image = b->grab().toImage();
        // Starts as a null rectangle. Uniting it with the rectangle of each pure red pixel leaves
        // the bounding box of the icon as it was really painted.
        QRect red;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(Qt::red))
                    red |= QRect(x, y, 1, 1);
            }
        }
        QCOMPARE(red.size(), QSize(st().px10, st().px10));
        // The vertical centre is that of height - 1, rounded down. If px10 is 10, the button is 60
        // by 30: x is 30 - 5 = 25 and y is 29 / 2 - 5 = 9, where halving the full height would
        // give 10.
        QCOMPARE(red.topLeft(),
                 QPoint(b->width() / 2 - st().px10 / 2, (b->height() - 1) / 2 - st().px10 / 2));
        // Nothing but the background and the icon.
        for (int y = 0; y < image.height(); ++y) {
            // A margin of px4 at the left and right is left out, so the corner pixels, which may
            // be blended, are not compared. Inside the icon's box any colour passes; elsewhere it
            // must be the exact background.
            for (int x = st().px4; x < image.width() - st().px4; ++x) {
                const QColor c = image.pixelColor(x, y);
                QVERIFY(c == base->color || c == QColor(Qt::red) || red.contains(x, y));
            }
        }
    }

#ifndef QT_NO_DEBUG
    // Assertions are compiled out of release builds.
    void nullBackgroundIsAProgrammingError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("flat") << QStringLiteral("flat");
        QTest::newRow("icon") << QStringLiteral("icon");
    }

    void nullBackgroundIsAProgrammingError()
    {
        QFETCH(QString, kind);
        // A failed assertion ends the process, so it has to happen in a child and not in the test
        // run itself.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child needs no display, so it also works where the parent has its own platform
        // plugin or none can be opened. The rest of the environment is inherited.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // Flag and kind make argc equal to 3 in the child, which is what main() looks for before
        // it enters the child branch.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kNullBackgroundChild), kind});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(30000));
        const QByteArray err = child.readAllStandardError();
        // An abort is reported as a crash on some platforms and as a plain non-zero exit code on
        // others, so either is accepted.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 err.constData());
        // Being stopped is not enough, as the child could die of something else. Qt prints the
        // text of the asserted condition, so rewording it in a constructor breaks this check.
        QVERIFY2(err.contains("ASSERT: \"!background.isNull()\""), err.constData());
    }
#endif

    // Icon buttons.

    void iconSizeFallsBack_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("used");
        // Sizes from 1 to 1000 are used as given. Anything outside falls back to the size of the
        // pixmap, which is 12 here.
        QTest::newRow("0") << 0 << 12;
        QTest::newRow("-3") << -3 << 12;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("1000") << 1000 << 1000;
        QTest::newRow("1001") << 1001 << 12;
    }

    void iconSizeFallsBack()
    {
        QFETCH(int, given);
        QFETCH(int, used);
        IconButton b(nullptr, testIcon(12, Qt::red), given, Color(Qt::transparent));
        QCOMPARE(b.iconSize(), used);
        // The hint adds px1 on each side of the size really used, so a rejected size must not show
        // up here either.
        QCOMPARE(b.sizeHint(), QSize(used + 2 * st().px1, used + 2 * st().px1));
    }

    void iconOpacityOnHover_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("normalAlpha");
        // 204 is 0.8 * 255: on a transparent background an idle icon is drawn at 80 % and becomes
        // opaque on hover. On an opaque background it is drawn in full all the time.
        QTest::newRow("transparent background") << true << 204;
        QTest::newRow("opaque background") << false << 255;
    }

    void iconOpacityOnHover()
    {
        QFETCH(bool, transparent);
        QFETCH(int, normalAlpha);
        guitest::FakeAnimationClock clock;
        const Color background = transparent ? Color(Qt::transparent) : Color(Qt::white);
        IconButton b(nullptr, testIcon(12, Qt::red), 24, background, 0, background);
        b.resize(24, 24);
        QVERIFY(guitest::showAndExpose(&b));
        guitest::sendLeave(&b);
        clock.advance(160);
        const QRect icon = b.iconRect();
        const QColor normal = guitest::pixelAt(&b, icon.center());
        if (transparent) {
            // One step of tolerance, as the alpha passes through 8 bit rounding while it is
            // painted.
            QVERIFY2(qAbs(normal.alpha() - normalAlpha) <= 1,
                     qPrintable(normal.name(QColor::HexArgb)));
        } else {
            // Over white the pixel is opaque however faint the icon is, so its alpha says nothing.
            // The colour does: a fainter icon would come out pink.
            QCOMPARE(normal, QColor(Qt::red));
        }
        guitest::sendEnter(&b);
        clock.advance(160);
        QCOMPARE(guitest::pixelAt(&b, icon.center()), QColor(Qt::red));
    }

    void highlightOpaque()
    {
        IconButton b(nullptr, testIcon(8, Qt::black, true), 8, Color(Qt::white));
        b.setHighlight(true, Color(Qt::blue), 0.85f);
        const QImage h = b.highlightPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // An opaque highlight colour replaces the black of the icon but keeps the icon's own
        // alpha, 255 inside and 128 on the ring.
        QCOMPARE(h.pixelColor(4, 4), QColor(0, 0, 255, 255));
        QCOMPARE(h.pixelColor(0, 0), QColor(0, 0, 255, 128));
    }

    void highlightTranslucent()
    {
        IconButton b(nullptr, testIcon(8, Qt::black, true), 8, Color(Qt::white));
        b.setHighlight(true, Color(0, 0, 255, 100), 0.85f);
        const QImage h = b.highlightPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // Opaque glyph pixels become holes; edge pixels keep a tint.
        QCOMPARE(h.pixelColor(4, 4).alpha(), 0);
        // The ring gives 100 * 128 / 255 = 50 in whole numbers: the alpha of the colour scaled by
        // that of the pixel.
        QCOMPARE(h.pixelColor(0, 0), QColor(0, 0, 255, 100 * 128 / 255));
        b.setHighlight(false, Color(Qt::blue));
        // Switching the highlight off drops the pixmap even though a colour is passed along.
        QVERIFY(b.highlightPixmap().isNull());
    }

    void highlightOnTransparentPaintsOnlyText()
    {
        IconButton b(nullptr, testIcon(12, Qt::black), 12, Color(Qt::transparent));
        b.setHighlight(true, Color(Qt::blue));
        b.resize(20, 20);
        // No text is set, so nothing at all may be painted: neither the icon nor its highlight,
        // and every pixel of the grab stays fully transparent.
        const QImage image = b.grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        }
    }

    void stencilCoversItsFillAtFractionalRatio_data()
    {
        QTest::addColumn<int>("side");
        // At a ratio of 1.5 a centred icon of 37 starts at (43 - 37) / 2 = 3, or 4.5 device
        // pixels, so its left edge splits a pixel. At side 41 it starts at 2 * 1.5 = 3 but ends at
        // 39 * 1.5 = 58.5, so the right edge does. Side 40 leaves an odd remainder of 3 to share
        // between the sides.
        QTest::newRow("icon at an odd offset") << 43;
        QTest::newRow("icon at an even offset") << 41;
        QTest::newRow("odd button") << 40;
    }

    // A highlighted icon is drawn over a fill of the background colour in
    // its rectangle; an opaque icon hides that fill completely, also where
    // its edges fall between device pixels.
    void stencilCoversItsFillAtFractionalRatio()
    {
        QFETCH(int, side);
        const qreal ratio = 1.5;
        // 37 * 1.5 is 55.5, so the icon needs 56 device pixels to cover its logical size.
        QImage white(56, 56, QImage::Format_ARGB32);
        white.fill(Qt::white);
        IconButton b(nullptr, RVPixmap(QPixmap::fromImage(white), true, float(ratio)), 37,
                     Color(0, 128, 96, 255));
        b.setHighlight(true, Color(), 0.85f);
        b.resize(side, side);
        // Rounded up so that a last partial pixel has a place: side 43 gives 64.5 and an image of
        // 65.
        QImage image(int(std::ceil(side * ratio)), int(std::ceil(side * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        // Makes the painter scale logical coordinates by 1.5. Without it the button would be drawn
        // at ratio 1 and no edge would fall between pixels.
        image.setDevicePixelRatio(ratio);
        // Icon and canvas are both white, so any other colour in the result has to come from the
        // green fill showing through.
        image.fill(Qt::white);
        // DrawChildren alone leaves out the window background, which would otherwise be painted
        // over the white canvas.
        b.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int tinted = 0;
        QPoint first;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The counter is raised only for pixels that are not white, and its old value of 0
                // marks the first of them, whose position goes into the failure message.
                if (image.pixel(x, y) != qRgb(255, 255, 255) && tinted++ == 0)
                    first = QPoint(x, y);
            }
        }
        QVERIFY2(tinted == 0, qPrintable(QString("%1 tinted pixels, first at (%2, %3)")
                                             .arg(tinted)
                                             .arg(first.x())
                                             .arg(first.y())));
    }

    void checkedIconRebuildsHighlight()
    {
        IconButton b(nullptr, testIcon(8, Qt::black), 8, Color(Qt::white));
        // The pixmaps differ in size, 8 unchecked and 6 checked, so a width is enough to tell
        // which one a highlight was built from.
        b.setPixmaps(testIcon(8, Qt::black), testIcon(6, Qt::black));
        b.setHighlight(true, Color(Qt::blue));
        QCOMPARE(b.highlightPixmap().width(), 8);
        // The highlight was built for the unchecked pixmap. Checking the button must build it
        // again, or a highlight of width 8 would stay on an icon of width 6.
        b.setChecked(true);
        QCOMPARE(b.currentPixmap().width(), 6);
        QCOMPARE(b.highlightPixmap().width(), 6);
    }

    void counterTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero gives no text and no badge. 99 is the last number written out; everything above it
        // shares one text, so the badge doesn't grow with the count.
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("1500") << 1500 << QStringLiteral("99+");
    }

    void counterTexts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        const int side = st().px10 * 6;
        IconButtonWithCounter b(nullptr, testIcon(st().px16, Qt::black), st().px16, 0,
                                Color(Qt::white));
        b.resize(side, side);
        QVERIFY(guitest::showAndExpose(&b));
        b.setCounter(count);
        QCOMPARE(b.counterText(), text);
        // The same point is read in every row: it shows the accent colour where there is a badge
        // and the white background where the count is 0.
        const QPoint badge = b.badgePoint() + QPoint(st().px4, 0);
        const QColor at = guitest::pixelAt(&b, badge);
        if (text.isEmpty())
            QCOMPARE(at, QColor(Qt::white));
        else
            QCOMPARE(at, st().accent->color);
        guitest::saveScreenshot(&b, QStringLiteral("counter-%1").arg(count));
    }

    void noBadgeAtOtherPlacements()
    {
        IconButtonWithCounter b(nullptr, testIcon(12, Qt::black), 12, 3, Color(Qt::white));
        b.setCounter(5);
        // A count of 5 would give a badge at placement 0, as in the test above. At placement 3 the
        // point stays at its default.
        QCOMPARE(b.badgePoint(), QPoint());
    }

    void roundMaskRemovedByText()
    {
        IconButton b(nullptr, testIcon(20, Qt::black), 20, Color(Qt::white), IconButton::Round);
        b.resize(30, 30);
        // The flag is set again after the resize, so the mask checked below is the one for 30 by
        // 30 pixels.
        b.setFlags(IconButton::Round);
        QVERIFY(!b.mask().isEmpty());
        // An ellipse: the corner is outside, the centre inside.
        QVERIFY(!b.mask().contains(QPoint(0, 0)));
        QVERIFY(b.mask().contains(QPoint(15, 15)));
        // A button with text needs its full rectangle, as an ellipse would cut the text off at the
        // sides. An empty mask means that the widget is not clipped.
        b.setText(QStringLiteral("Call"), Color(Qt::black), st().fontRegular13, st().px4);
        QVERIFY(b.mask().isEmpty());
    }

    void iconButtonStates()
    {
        QWidget host;
        host.resize(st().px10 * 8, st().px10 * 6);
        auto* b = new IconButton(&host, testIcon(st().px16, QColor(40, 40, 40)), st().px24,
                                 Color(0xFFE0E0E0u), IconButton::Round, Color(0xFFC0C0C0u));
        b->move(st().px10, st().px10);
        b->resize(b->sizeHint());
        b->setFlags(IconButton::Round);
        QVERIFY(guitest::showAndExpose(&host));
        saveStates(&host, b, QStringLiteral("iconbutton"));
    }

    // Text buttons.

    void emptyTextSizeHint()
    {
        TextButton padded(nullptr, QString(), TextButton::NoFlags, st().accent, st().secondaryText,
                          st().fontRegular13, 500);
        // Without text only the padding is left, px10 in all. A link has no padding, so its hint
        // shrinks to nothing.
        QCOMPARE(padded.sizeHint().width(), st().px10);
        TextButton link(nullptr, QString(), TextButton::LinkStyle, st().accent, st().secondaryText,
                        st().fontRegular13, 500);
        QCOMPARE(link.sizeHint().width(), 0);
    }

    void longTextIsElided()
    {
        const QString text = QStringLiteral("A rather long text that cannot fit into the button");
        // The last constructor argument limits the width. The text is far longer, so the hint must
        // stop exactly at the limit.
        const int maxWidth = st().px10 * 10;
        TextButton b(nullptr, text, TextButton::NoFlags, st().accent, st().secondaryText,
                     st().fontRegular13, maxWidth);
        QCOMPARE(b.sizeHint().width(), maxWidth);
        QVERIFY(b.width() <= maxWidth);
        QVERIFY(b.textRect().width() <= b.contentRect().width());
        const QString elided = st().fontRegular13->metrics.elidedText(
            text, Qt::ElideRight, b.contentRect().width() - st().px1 - st().px5);
        QVERIFY(elided.endsWith(QChar(0x2026)));
        // Shortening is a matter of painting only. The button must keep the full text, which the
        // copy menu relies on.
        QCOMPARE(b.text(), text);
    }

    void hoverFill_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("underlined");
        // The flags travel as int, a type QFETCH can handle as it is, and are cast back where the
        // button is built.
        QTest::newRow("padded") << int(TextButton::NoFlags) << true << false;
        QTest::newRow("link") << int(TextButton::LinkStyle) << false << true;
        QTest::newRow("no hover") << int(TextButton::NoHover) << false << false;
    }

    void hoverFill()
    {
        QFETCH(int, flags);
        QFETCH(bool, filled);
        QFETCH(bool, underlined);
        TextButton b(nullptr, QStringLiteral("Open"), TextButton::Flag(flags), Color(Qt::black),
                     st().secondaryText, st().fontRegular13, 500);
        QVERIFY(guitest::showAndExpose(&b));
        guitest::sendLeave(&b);
        // The picture without hover is the baseline for finding the underline further down, so it
        // has to be taken before the enter event.
        const QImage before = b.grab().toImage();
        guitest::sendEnter(&b);
        QVERIFY(b.isHovered());
        const QImage after = b.grab().toImage();
        // The corner just inside the rounded fill.
        const QPoint corner(b.width() / 2, st().px1);
        const QColor fill = after.pixelColor(corner);
        if (filled)
            QCOMPARE(fill, QColor(0, 0, 0, 30));
        else
            QCOMPARE(fill.alpha(), 0);
        // The underline adds ink below the text.
        int extra = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // Counts pixels that went from nearly clear to nearly opaque. The hover fill has
                // alpha 30 and stays below both limits, and the letters are there in both
                // pictures, so an underline is what remains.
                if (after.pixelColor(x, y).alpha() > 200 && before.pixelColor(x, y).alpha() < 50)
                    ++extra;
            }
        }
        // A few stray pixels may change at the edges of letters, so more than px10 of them are
        // needed to count as a line.
        QCOMPARE(extra > st().px10, underlined);
        guitest::saveScreenshot(&b, QStringLiteral("textbutton-hovered-%1").arg(flags));
    }

    void notCopyableShowsNoMenu()
    {
        TextButton b(nullptr, QStringLiteral("Name"), TextButton::NoFlags, st().accent,
                     st().secondaryText, st().fontRegular13, 500);
        QVERIFY(guitest::showAndExpose(&b));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                b.mapToGlobal(QPoint(2, 2)));
        // sendEvent() returns after the button has handled the event, so a menu opened by it would
        // already be among the top level widgets.
        QCoreApplication::sendEvent(&b, &event);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!dynamic_cast<crv::gui::ContextMenu*>(w));
    }

    void copyMenuPutsFullTextOnClipboard()
    {
        guitest::FakeAnimationClock clock;
        const QString text = QStringLiteral("user.name.that.is.quite.long@example.invalid");
        // The limit of px10 * 8 is too narrow for the text, so the button shows it shortened while
        // the clipboard must receive all of it.
        TextButton b(nullptr, text, TextButton::NoFlags, st().accent, st().secondaryText,
                     st().fontRegular13, st().px10 * 8);
        b.setCopyable(true);
        QVERIFY(guitest::showAndExpose(&b));
        // A known value first, so that text left on the clipboard by something else can't make the
        // final comparison pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                b.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&b, &event);
        // The button hands out no pointer to its menu, so it is looked up among the top level
        // widgets by type.
        crv::gui::ContextMenu* menu = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = dynamic_cast<crv::gui::ContextMenu*>(w))
                menu = m;
        }
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Copy Text"));
        // Turns null when the menu is destroyed. The plain pointer must not be used after that, so
        // only this one is asked at the end.
        QPointer<QWidget> alive(menu);
        // The menu appears with an animation that runs on the fake clock, so time has to be moved
        // on by hand before the row is clicked.
        clock.advance(130);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(0).center());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), text, 2000);
        // Closing is animated as well. Without this step the menu would wait on a clock that
        // stands still, and the check that it destroys itself would time out.
        clock.advance(130);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 2000);
    }

    void textButtonStates()
    {
        QWidget host;
        host.resize(st().px10 * 12, st().px10 * 5);
        auto* b = new TextButton(&host, QStringLiteral("Details"), TextButton::NoFlags, st().accent,
                                 st().secondaryText, st().fontRegular13, 500);
        // Gives the checked state a colour of its own, so its screenshot can be told from the
        // normal one.
        b->setCheckedTextColor(Color(Qt::red));
        b->move(st().px10, st().px10);
        QVERIFY(guitest::showAndExpose(&host));
        saveStates(&host, b, QStringLiteral("textbutton"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Comes after the application object and before either branch, because the child builds
    // buttons from the same style and fonts as the tests.
    guitest::GuiTestSetup setup;
    // Has to come before qExec(), which would try to read the flag as an option of its own.
    if (argc == 3 && qstrcmp(argv[1], kNullBackgroundChild) == 0)
        return runNullBackgroundChild(argv[2]);
    TestButtons test;
    // qExec() returns the number of failed tests, so the exit code is 0 only if all of them
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_buttons.moc"
