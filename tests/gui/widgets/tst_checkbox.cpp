// Check boxes, radio buttons and their group on a real X server.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

#include <QSignalSpy>

using crv::gui::AbstractButton;
using crv::gui::ButtonsGroup;
using crv::gui::Checkbox;
using crv::gui::RadioButton;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The colour of an unchecked control at rest. Together with on() it marks the two ends of the
// colour animation.
QColor off()
{
    return st().controlIcon->color;
}

QColor on()
{
    return st().controlAccent->color;
}

// A white window for the controls, with a fake clock that lives as long as the window. Colour
// animations in a test then move only by the milliseconds passed to advance().
struct Window {
    Window()
    {
        widget.resize(360, 200);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Qt::white);
        widget.setPalette(palette);
    }
    QWidget widget;
    guitest::FakeAnimationClock clock;
};

}  // namespace

class TestCheckboxes : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // The state names are matched as text in checkboxColours(), so a new name needs a branch there
    // or it acts like a box at rest that is expected to animate.
    void checkboxColours_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("off") << false << "rest" << off();
        QTest::newRow("on") << true << "rest" << on();
        // Hovering an unchecked box gives the plain accent colour, while a checked one, already in
        // that colour, goes to the lighter accent.
        QTest::newRow("hovered off") << false << "hovered" << on();
        QTest::newRow("hovered on")
            << true << "hovered" << QColor(st().controlAccent.lighter(120)->color);
        QTest::newRow("pressed") << false << "pressed"
                                 << QColor(st().controlAccent.lighter(120)->color);
        // Disabled boxes have the same colour checked or not. Only the mark tells them apart,
        // which is why the test looks for it in the picture.
        QTest::newRow("disabled off")
            << false << "disabled" << QColor(st().controlIcon.lighter(120)->color);
        QTest::newRow("disabled on")
            << true << "disabled" << QColor(st().controlIcon.lighter(120)->color);
    }

    void checkboxColours()
    {
        QFETCH(bool, checked);
        QFETCH(QString, state);
        QFETCH(QColor, expected);
        Window window;
        auto* box = new Checkbox(&window.widget, QStringLiteral("Remember me"), st().fontRegular14,
                                 st().common.checkboxSize);
        box->move(20, 20);
        QVERIFY(guitest::showAndExpose(&window.widget));
        // The real pointer may happen to be over the new window. The leave event makes the box
        // start unhovered.
        guitest::sendLeave(box);
        // The checked state is set first and its 150 ms run out, so the animation measured below
        // comes from the hover, press or disable alone.
        box->setChecked(checked);
        window.clock.advance(150);
        if (state == QLatin1String("hovered"))
            guitest::sendEnter(box);
        else if (state == QLatin1String("pressed"))
            QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
        else if (state == QLatin1String("disabled"))
            box->setEnabled(false);
        // Visible: the colour runs over 150 ms.
        window.clock.advance(140);
        // After 140 of 150 ms the change must still be running, and 10 ms later it must be over.
        // At rest nothing was changed, so no animation is expected.
        if (state != QLatin1String("rest"))
            QVERIFY(box->isColorAnimating());
        window.clock.advance(10);
        QVERIFY(!box->isColorAnimating());
        QCOMPARE(box->currentColor(), expected);
        if (checked && state == QLatin1String("disabled")) {
            // The mark is still drawn inside the box of a disabled one.
            const int b = st().common.checkboxSize;
            const int y = (box->height() - b) / 2;
            const QImage image = window.widget.grab(box->geometry()).toImage();
            const qreal ratio = image.devicePixelRatio();
            int mark = 0;
            // Scans the inside of the box, 3 px in from its edges so that the border is not
            // counted. The grabbed image is in device pixels: at a ratio of 2, a logical offset of
            // 5 becomes 10.
            for (int py = int((y + 3) * ratio); py < int((y + b - 3) * ratio); ++py)
                for (int px = int((st().px2 + 3) * ratio); px < int((st().px2 + b - 3) * ratio);
                     ++px) {
                    const QColor c = image.pixelColor(px, py);
                    // A pixel belongs to the mark when its most different channel is more than 24
                    // away from the fill colour.
                    if (qMax(qAbs(c.red() - expected.red()),
                             qMax(qAbs(c.green() - expected.green()),
                                  qAbs(c.blue() - expected.blue()))) > 24)
                        ++mark;
                }
            QVERIFY(mark > 3);
        }
        // Released only after the colour was checked, since letting go changes the state. Leaving
        // the button down would carry a held press into the next row.
        if (state == QLatin1String("pressed"))
            QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
        guitest::saveScreenshot(&window.widget,
                                QStringLiteral("checkbox_%1")
                                    .arg(QString::fromLatin1(QTest::currentDataTag())
                                             .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    // No clock is advanced here: on a box that was never shown, the colour has to be final as soon
    // as setChecked() returns.
    void hiddenJumps()
    {
        Checkbox box(nullptr, QStringLiteral("Hidden"), st().fontRegular14,
                     st().common.checkboxSize);
        box.setChecked(true);
        QVERIFY(!box.isColorAnimating());
        QCOMPARE(box.currentColor(), on());
    }

    void checkboxSizeHint_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("text");
        QTest::newRow("horizontal, no text") << false << QString();
        QTest::newRow("horizontal, text") << false << QStringLiteral("Mute everyone");
        QTest::newRow("vertical, no text") << true << QString();
        QTest::newRow("vertical, short text") << true << QStringLiteral("a");
        QTest::newRow("vertical, text") << true << QStringLiteral("Camera off on join");
    }

    void checkboxSizeHint()
    {
        QFETCH(bool, vertical);
        QFETCH(QString, text);
        const crv::gui::Font& font = st().fontRegular14;
        Checkbox box(nullptr, text, font, st().common.checkboxSize);
        box.setVertical(vertical);
        const int s = st().common.checkboxSize;
        const int advance = font->metrics.horizontalAdvance(text);
        QSize expected;
        // Upright, the text goes below the box: the wider of the two sets the width, and the text
        // line with its gap adds height only when there is text. Lying flat, the width is 0 for an
        // empty text, and the taller of box and font sets the height.
        if (vertical)
            expected = QSize(qMax(2 * st().px2 + s, advance),
                             2 * st().px1 + s + (text.isEmpty() ? 0 : font->height + st().px4));
        else
            expected = QSize(text.isEmpty() ? 0 : s + st().px2 + st().px16 + advance,
                             qMax(2 * st().px1 + s, font->height));
        QCOMPARE(box.sizeHint(), expected);
        QCOMPARE(box.size(), expected);
        // Matters for the short text "a": the width must not shrink to that of the letter and cut
        // the box.
        if (vertical)
            QVERIFY(box.sizeHint().width() >= s);
        box.setMaxWidth(5);
        // The limit only caps the width. A hint of 0 stays 0, while a wider one is cut to 5.
        QCOMPARE(box.width(), qMin(expected.width(), 5));
    }

    void radioButton()
    {
        Window window;
        const crv::gui::Font& font = st().fontRegular14;
        auto* radio = new RadioButton(&window.widget, 7, QStringLiteral("Everybody"), font);
        radio->move(20, 20);
        const int d = st().common.radioButtonSize;
        QCOMPARE(radio->size(),
                 QSize(d + st().px2 + st().px16 + font->metrics.horizontalAdvance(radio->text()),
                       qMax(st().px2 + d, font->height)));
        QCOMPARE(radio->id(), 7);
        QVERIFY(radio->isCheckable());
        QVERIFY(guitest::showAndExpose(&window.widget));
        guitest::sendLeave(radio);
        // Set before checking, so the animation runs towards this colour and not the theme's.
        radio->setOnColor(QColor(200, 30, 30));
        radio->setChecked(true);
        window.clock.advance(150);
        QCOMPARE(radio->currentColor(), QColor(200, 30, 30));
        // A ring of the colour around a white centre.
        const int y = (radio->height() - d) / 2;
        // Half the diameter in from the ring's left and top edges is its centre, which stays white
        // even when the button is checked.
        QCOMPARE(guitest::pixelAt(radio, QPoint(st().px2 + d / 2, y + d / 2)), QColor(Qt::white));
        guitest::saveScreenshot(&window.widget, QStringLiteral("radiobutton_checked"));
    }

    void groupClicks()
    {
        Window window;
        auto* a = new RadioButton(&window.widget, 1, QStringLiteral("One"), st().fontRegular14);
        auto* b = new RadioButton(&window.widget, 2, QStringLiteral("Two"), st().fontRegular14);
        b->move(0, 40);
        QVERIFY(guitest::showAndExpose(&window.widget));
        ButtonsGroup group;
        QCOMPARE(group.checkedId(), -1);
        group.addButton(a);
        group.addButton(b);
        // Added twice on purpose. The signal counts below would be too high if the group took the
        // second call as another member.
        group.addButton(b);
        QCOMPARE(group.checkedId(), -1);

        QSignalSpy toggledGroup(&group, &ButtonsGroup::buttonToggled);
        QSignalSpy toggledA(a, &AbstractButton::toggled);
        QSignalSpy clickedA(a, &AbstractButton::clicked);
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(group.checkedId(), 1);
        QCOMPARE(toggledGroup.count(), 1);
        QCOMPARE(toggledGroup.last().at(0).value<AbstractButton*>(), a);

        // The checked one stays checked.
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(a->isChecked());
        // The second click is still reported as a click, but it changes nothing, so the group
        // sends no further signal.
        QCOMPARE(clickedA.count(), 2);
        QCOMPARE(toggledGroup.count(), 1);

        // Another member: checked, the previous unchecked without a signal.
        toggledA.clear();
        // Moving the choice sends one group signal, for the newly checked button. Code that
        // listens only to the old button's toggled() isn't told that it was unchecked.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(b->isChecked());
        QVERIFY(!a->isChecked());
        QCOMPARE(toggledA.count(), 0);
        QCOMPARE(toggledGroup.count(), 2);
        QCOMPARE(toggledGroup.last().at(0).value<AbstractButton*>(), b);
        QCOMPARE(group.checkedId(), 2);
    }

    void groupSetCheckedId()
    {
        RadioButton a(nullptr, 1, QStringLiteral("One"), st().fontRegular14);
        RadioButton b(nullptr, 2, QStringLiteral("Two"), st().fontRegular14);
        ButtonsGroup group;
        // The buttons are on the stack and declared before the group, so the group is destroyed
        // first.
        group.addButton(&a);
        group.addButton(&b);
        QSignalSpy toggled(&group, &ButtonsGroup::buttonToggled);
        // No member has the id 5. The call changes nothing and checkedId() stays at -1, the value
        // for no choice.
        group.setCheckedId(5);
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(group.checkedId(), -1);
        group.setCheckedId(2);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(group.checkedId(), 2);
        // Choosing the current id again sends no signal, so the count moves only on a real change.
        group.setCheckedId(2);
        QCOMPARE(toggled.count(), 1);
        group.setCheckedId(1);
        QCOMPARE(toggled.count(), 2);
        QVERIFY(!b.isChecked());
        QCOMPARE(group.checkedId(), 1);
    }

    void groupAddsCheckedButton()
    {
        RadioButton a(nullptr, 1, QStringLiteral("One"), st().fontRegular14);
        RadioButton b(nullptr, 2, QStringLiteral("Two"), st().fontRegular14);
        a.setChecked(true);
        // Both can be checked at this point because no group links them yet.
        b.setChecked(true);
        ButtonsGroup group;
        group.addButton(&a);
        QCOMPARE(group.checkedId(), 1);
        QSignalSpy toggledA(&a, &AbstractButton::toggled);
        // The button added last wins when both are checked. The earlier one is unchecked without
        // its toggled() signal, just as on a click.
        group.addButton(&b);
        QCOMPARE(group.checkedId(), 2);
        QVERIFY(!a.isChecked());
        QCOMPARE(toggledA.count(), 0);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestCheckboxes)

#include "tst_checkbox.moc"
