// The search field on a private X server with a window manager (focus needs an active window that
// no other test takes): clear button, query signals, first focus and the focus colours on the fake
// clock.

#include "tests/gui/support/guitest.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/searchfield.h"

#include <QLineEdit>
#include <QSignalSpy>

using crv::gui::SearchField;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The widgets are members and also children of the window. They are declared after it, so they are
// destroyed first and leave their parent before it would delete its children.
struct Form {
    Form()
        : field(&window, st().pixmap(crv::gui::icons::kSearch), crv::gui::Color(Qt::black),
                st().placeholderText, st().inputBorder),
          other(&window)
    {
        window.resize(400, 120);
        field.setGeometry(20, 20, 300, st().searchableList.searchFieldHeight);
        other.setGeometry(20, 80, 100, 25);
    }

    // Returns the outcome instead of using QVERIFY, which would leave only this helper and let the
    // test go on. Callers wrap it in QVERIFY themselves.
    bool show()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 5000);
    }

    QWidget window;
    SearchField field;
    QLineEdit other;
    // Colour animations move only when a test advances this clock, so a test can stop in the
    // middle of one.
    guitest::FakeAnimationClock clock;
};

}  // namespace

class TestSearchField : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void clearButtonFollowsText()
    {
        Form form;
        QVERIFY(form.show());
        SearchField& field = form.field;
        QCOMPARE(field.input()->caption(), QStringLiteral("Search"));
        QVERIFY(field.clearButton()->isHidden());
        const int wide = field.input()->width();
        // Neither icon nor clear button is shown yet, so the input has the full 300 less a margin
        // of px12 on both sides.
        QCOMPARE(wide, 300 - 2 * st().px12);
        field.input()->setFocus();
        QTest::keyClick(field.input(), Qt::Key_A);
        QVERIFY(!field.clearButton()->isHidden());
        // The input gives up px8 less than the button's full width.
        QCOMPARE(field.input()->width(), wide - (field.clearButton()->width() - st().px8));
        guitest::saveScreenshot(&form.window, QStringLiteral("searchfield_filled"));
        QTest::keyClick(field.input(), Qt::Key_Backspace);
        QVERIFY(field.clearButton()->isHidden());
        // The width must return exactly, or the input would shrink a little with each fill and
        // clear.
        QCOMPARE(field.input()->width(), wide);

        field.setClearButtonAlwaysVisible(true);
        // The field is empty at this point, so only the setting keeps the button on show.
        QVERIFY(!field.clearButton()->isHidden());
        field.setIconVisible(true);
        // Lays out directly, so the positions can be checked without waiting for an event.
        field.layoutChildren();
        // From the left: margin px12, the icon's width, then a gap of px8.
        QCOMPARE(field.input()->x(),
                 st().px12 + st().px8 + st().pixmap(crv::gui::icons::kSearch)->width());
    }

    void clearClick()
    {
        Form form;
        QVERIFY(form.show());
        SearchField& field = form.field;
        // The two signals exclude each other. A click that removes text emits queryChanged with an
        // empty string; a click on an already empty field emits clearClicked and no query.
        QSignalSpy queries(&field, &SearchField::queryChanged);
        QSignalSpy cleared(&field, &SearchField::clearClicked);
        field.input()->setFocus();
        QTest::keyClicks(field.input(), QStringLiteral("ann"));
        QCOMPARE(queries.count(), 3);
        QCOMPARE(queries.last().at(0).toString(), QStringLiteral("ann"));
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(field.text(), QString());
        QCOMPARE(queries.last().at(0).toString(), QString());
        QCOMPARE(cleared.count(), 0);
        QVERIFY(field.clearButton()->isHidden());

        // Without this the empty field would have no button left to click.
        field.setClearButtonAlwaysVisible(true);
        const int before = queries.count();
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(queries.count(), before);
    }

    // With the clear button always shown, Escape in the input does what a
    // click on it does: the text goes first, then the search. Otherwise
    // Escape is left to the owner (a dialog, a popup) and the text stays.
    void escapeActsAsClearButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("alwaysVisible");
        QTest::addColumn<int>("clearClicks");
        // taken says whether the field accepts the key. clearClicks stays 0 when there is text to
        // remove, so a second Escape would be needed to get clearClicked.
        QTest::addColumn<bool>("taken");
        QTest::newRow("text, no button always shown")
            << QStringLiteral("ann") << false << 0 << false;
        QTest::newRow("text, button always shown") << QStringLiteral("ann") << true << 0 << true;
        QTest::newRow("empty, button always shown") << QString() << true << 1 << true;
        QTest::newRow("empty, no button") << QString() << false << 0 << false;
    }

    void escapeActsAsClearButton()
    {
        QFETCH(QString, typed);
        QFETCH(bool, alwaysVisible);
        QFETCH(int, clearClicks);
        QFETCH(bool, taken);
        Form form;
        QVERIFY(form.show());
        SearchField& field = form.field;
        field.setClearButtonAlwaysVisible(alwaysVisible);
        field.input()->setFocus();
        QTest::keyClicks(field.input(), typed);
        // The spies start after the typing, so they count only what Escape causes.
        QSignalSpy queries(&field, &SearchField::queryChanged);
        QSignalSpy cleared(&field, &SearchField::clearClicked);
        // The event is built by hand because its accepted flag is read after delivery. That flag
        // decides whether the key goes on to the parent widgets.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(field.input(), &escape);
        QCOMPARE(field.text(), taken ? QString() : typed);
        // Only a real change of text is a query: "ann" taken away gives one, Escape in an empty
        // field none.
        QCOMPARE(queries.count(), taken && !typed.isEmpty() ? 1 : 0);
        QCOMPARE(cleared.count(), clearClicks);
        QCOMPARE(escape.isAccepted(), taken);
        QCOMPARE(field.clearButton()->isHidden(), !alwaysVisible && typed.isEmpty());
    }

    void firstFocusOnce()
    {
        // Tab reaches the input, so the shown window may give it the first
        // focus itself.
        Form form;
        // The spy must exist before the window is shown, or a first focus given during showing
        // would be missed and the count would be 0.
        QSignalSpy first(&form.field, &SearchField::firstFocus);
        QVERIFY(form.show());
        form.field.input()->setFocus();
        form.other.setFocus();
        form.field.input()->setFocus();
        QCOMPARE(first.count(), 1);
    }

    void focusColours()
    {
        Form form;
        QVERIFY(form.show());
        SearchField& field = form.field;
        QCOMPARE(field.backgroundColor(), st().panelBackground->color);
        field.input()->setFocus();
        // Half of the 180 that the later steps allow for a whole change, so the background is
        // still on its way to white.
        form.clock.advance(90);
        QVERIFY(field.backgroundColor() != st().white->color);
        // Back from the middle of the animation.
        form.other.setFocus();
        // The way back starts from a mixed colour and must still end exactly on the unfocused one.
        form.clock.advance(180);
        QCOMPARE(field.backgroundColor(), st().panelBackground->color);
        QCOMPARE(field.borderColor(), st().panelBackground.darker(101)->color);
        guitest::saveScreenshot(&form.window, QStringLiteral("searchfield_empty"));
        field.input()->setFocus();
        form.clock.advance(180);
        QCOMPARE(field.backgroundColor(), st().white->color);
        QCOMPARE(field.borderColor(), st().accent.lighter(120)->color);
        guitest::saveScreenshot(&form.window, QStringLiteral("searchfield_focused"));

        // New pairs show at once, the focused member while focused.
        field.setBackgroundColors(QColor(1, 2, 3), QColor(200, 210, 220));
        field.setBorderColors(QColor(4, 5, 6), QColor(7, 8, 9));
        // The field has focus, so the second colour of each pair counts. The clock is not advanced
        // after the setters, so an animated change would fail here.
        QCOMPARE(field.backgroundColor(), QColor(200, 210, 220));
        QCOMPARE(field.borderColor(), QColor(7, 8, 9));
    }

    // The clear button paints its colour behind the icon: only the cross
    // shows it, the rest of the icon square is the field's own background.
    void clearButtonShowsOnlyTheCross_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("focused") << true;
        QTest::newRow("unfocused") << false;
    }

    void clearButtonShowsOnlyTheCross()
    {
        QFETCH(bool, focused);
        Form form;
        QVERIFY(form.show());
        SearchField& field = form.field;
        field.input()->setFocus();
        QTest::keyClick(field.input(), Qt::Key_A);
        // The typed letter stays, so the button remains visible when the focus has gone.
        if (!focused)
            form.other.setFocus();
        // Lets the colours settle. The pixels are compared with the end colours, which a running
        // animation would not match.
        form.clock.advance(180);
        const QColor background = focused ? st().white->color : st().panelBackground->color;
        QCOMPARE(field.backgroundColor(), background);
        crv::gui::IconButton* clear = field.clearButton();
        QVERIFY(clear->isVisible());
        const QColor fill = clear->currentColor();
        QCOMPARE(fill, st().controlIcon->color);

        // iconRect is in the button's coordinates, but the image is of the whole field, so the
        // rectangle is moved by the button's position.
        const QRect icon = clear->iconRect().translated(clear->pos());
        // An empty text means the pixels match; otherwise it becomes the failure message.
        const QString mismatch =
            guitest::crossIconMismatch(field.grab().toImage(), icon, background, fill);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The data tag in the name keeps the second row from overwriting the first row's picture.
        guitest::saveScreenshot(&form.window,
                                QStringLiteral("searchfield_clear_%1")
                                    .arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    void clickOnFrameFocusesInput()
    {
        Form form;
        QVERIFY(form.show());
        // Takes the focus away first; the input may have got it on showing, and the check would
        // then prove nothing.
        form.other.setFocus();
        // A point in the corner lies in the field's margin, left of where the input starts, so the
        // field itself gets the click.
        QTest::mouseClick(&form.field, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(form.field.input()->hasFocus());
    }

    // The field itself takes focus only by a click, but Tab reaches its input
    // both ways.
    void tabReachesInput()
    {
        Form form;
        QVERIFY(form.show());
        QCOMPARE(form.field.focusPolicy(), Qt::ClickFocus);
        // The line edit comes last in the tab order, so the first Tab wraps round to the input.
        // The field is empty and its clear button hidden, so one Tab then leads back. The field
        // must not become a stop of its own in between.
        form.other.setFocus();
        QTest::keyClick(&form.other, Qt::Key_Tab);
        QVERIFY(form.field.input()->hasFocus());
        QTest::keyClick(form.field.input(), Qt::Key_Tab);
        QVERIFY(form.other.hasFocus());
        QTest::keyClick(&form.other, Qt::Key_Backtab);
        QVERIFY(form.field.input()->hasFocus());
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestSearchField)

#include "tst_searchfield.moc"
