// The phone input on a private X server with a window manager (focus needs an active window that no
// other test takes), with the built-in calling-code table.

#include "tests/gui/support/guitest.h"

#include "base/model/countries.h"
#include "gui/theme/style.h"
#include "gui/widgets/phoneinput.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

using crv::gui::LineInput;
using crv::gui::PhoneInput;

namespace {

// Gives the tests the one shared style by reference, so expected fonts, sizes and colours come
// from the same object as those handed to the widgets.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Puts the phone input and a plain line edit on one white window. The tests that need real focus
// build their own Form and call show() before they touch a field; the line edit is the neutral
// place where the focus rests, so that entering either phone field is a true change of focus.
struct Form {
    Form() : input(&window, st().fontRegular15, st().fontRegular12), other(&window)
    {
        other.setGeometry(20, 80, 100, 25);
        window.resize(420, 120);
        // plusInk counts pixels darker than a limit, so the ground behind the input must be plain
        // white. The window has to fill itself for that, or the desktop theme's window colour
        // could be counted as ink.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        input.move(20, 20);
        input.resize(360, input.height());
    }

    // Returns false if the window isn't exposed, isn't active within five seconds or the line edit
    // can't take the focus. The order matters: hasFocus() is true only in an active window, so
    // activation has to be waited for before the focus is set. On success neither phone field has
    // the focus.
    bool show()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window, 5000))
            return false;
        other.setFocus();
        return other.hasFocus();
    }

    // The window must stay the first member. It is built first because the other two widgets take
    // it as their parent, and it is destroyed last, after both children have taken themselves off
    // it. Declared later, it would delete children that are members and not heap objects.
    QWidget window;
    PhoneInput input;
    QLineEdit other;
    // Lets a test move animations by hand instead of waiting; plusStates advances it before it
    // looks at the "+".
    guitest::FakeAnimationClock clock;
};

// Dark pixels in the "+" area above its line.
int plusInk(PhoneInput& input)
{
    // The grab goes through the parent, with the input's rectangle in the parent's coordinates, so
    // the white window behind the input is in the picture too. Pixel (0, 0) of the image is then
    // the input's own top left corner.
    const QImage image = input.parentWidget()->grab(input.geometry()).toImage();
    int count = 0;
    // Stopping px8 above the bottom keeps the line under the "+" out of the count, as that line is
    // there even when no "+" is shown. With the limit of 220 below, white at 255 and very faint
    // edge pixels don't count.
    for (int y = 0; y < input.height() - st().px8; ++y)
        for (int x = 0; x < input.plusWidth(); ++x)
            if (qGray(image.pixel(x, y)) < 220)
                ++count;
    return count;
}

// Opens the field's context menu and clicks its paste.
bool pasteThroughMenu(QLineEdit* field)
{
    // The event carries the same point twice, in the field's and in screen coordinates. It is sent
    // straight to the field, so its context menu code runs before sendEvent returns.
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QCoreApplication::sendEvent(field, &event);
    QMenu* menu = nullptr;
    // The menu is found as the active popup, not through the field. It must be visible before the
    // click, so the wait runs the event loop until it is; if none shows up in time the helper
    // gives false.
    if (!QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }))
        return false;
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Menu texts may carry the shortcut after a tab, as in "&Paste", tab, "Ctrl+V"; only the
        // part before the tab is compared. Asking QLineEdit for its own translation keeps the
        // match right in any language.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
            paste = action;
    }
    // A disabled entry counts as a failure here, since a click on it would paste nothing and the
    // caller's later checks would fail for a less obvious reason.
    if (!paste || !paste->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    // The popup takes the keys while it is open, so callers may go on only once it has closed.
    return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; });
}

// Types the text key by key into whichever field has the focus.
void typeKeys(const QString& text)
{
    // The focused widget is asked for again before each key, because the phone input moves the
    // focus in the middle of a number: of "+4915198765432" the first keys go to the code and those
    // after "49" to the number. Some widget must have the focus, and the text must be Latin-1.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

}  // namespace

// Each slot is a test of its own, and a slot named with "_data" fills the table that its partner
// runs through row by row. Widgets are local to a run, so nothing carries over between rows but
// the application-wide clipboard, which the paste tests set just before they paste.
class TestPhoneInput : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row. The animation manager is
    // shared by the whole process, so an animation left running by one row would otherwise reach
    // into the next.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // The rows cover codes of one, two and three digits, a number with no known code in front, and
    // inputs shorter than the four digits tried at most. No expected split is given: the test
    // works it out from the calling-code table.
    void splitFollowsTheLongestKnownCode_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("one digit") << "15551234567";
        QTest::newRow("two digits") << "4930123456";
        QTest::newRow("three digits") << "380441234567";
        QTest::newRow("unknown") << "0123456";
        QTest::newRow("short") << "44";
        QTest::newRow("single") << "7";
    }

    void splitFollowsTheLongestKnownCode()
    {
        QFETCH(QString, number);
        // n from min(length, 4) down to 1; the first known code ends it,
        // else n is 1.
        int n = int(qMin<qsizetype>(number.size(), 4));
        // For "4930123456" this tries "4930" and "493" and stops at "49", so n is 2. A single
        // digit is not looked up any more, so "0123456" ends at n = 1 and gives "0" as code
        // although no such code is known.
        while (n > 1 && !crv::isDialCode(number.left(n)))
            --n;
        // Both outputs start with letters that no row contains, so a split that leaves one of them
        // unwritten fails the comparison.
        QString code = QStringLiteral("x");
        QString rest = QStringLiteral("y");
        crv::splitPhone(number, code, rest);
        QCOMPARE(code, number.left(n));
        QCOMPARE(rest, number.mid(n));
        // The loop above uses the same lookup as the code under test, so a lookup that knew
        // nothing, or accepted everything, would still agree with itself. These fixed answers rule
        // both out, the empty string being no code.
        QVERIFY(crv::isDialCode(QStringLiteral("1")));
        QVERIFY(crv::isDialCode(QStringLiteral("49")));
        QVERIFY(!crv::isDialCode(QString()));
    }

    // In the last row no code matches, and the first digit still goes into the code, so that
    // joining code and number gives back the whole phone.
    void setPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("one-digit code") << "15551234567"
                                        << "1"
                                        << "5551234567";
        QTest::newRow("two-digit code") << "4930123456"
                                        << "49"
                                        << "30123456";
        QTest::newRow("no code matches") << "0123456"
                                         << "0"
                                         << "123456";
    }

    void setPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, number);
        PhoneInput input(nullptr, st().fontRegular15, st().fontRegular12);
        // The input starts filled, so even the row with an empty phone is a real change, and
        // digits left over from the earlier number would show up.
        input.setPhone(QStringLiteral("4412345678"));
        QSignalSpy changed(&input, &PhoneInput::changed);
        input.setPhone(phone);
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), number);
        QCOMPARE(input.phone(), code + number);
        // Both fields get new text, yet listeners must hear of it once, with the finished phone
        // and not with a new code in front of the old number.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toString(), code + number);
    }

    // Follows a number typed from the start: the focus moves on with the digit that makes the code
    // a known one, not when the field is full.
    void completeCodeJumpsToNumber()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        QSignalSpy codeChanged(&input, &PhoneInput::codeChanged);
        QSignalSpy changed(&input, &PhoneInput::changed);
        input.codeInput()->setFocus();
        QTest::keyClick(input.codeInput(), Qt::Key_4);
        // Checks the ground the test stands on: were "4" a code by itself, the focus would rightly
        // move after the first key.
        QVERIFY(!crv::isDialCode(QStringLiteral("4")));
        QVERIFY(input.codeInput()->hasFocus());
        QTest::keyClick(input.codeInput(), Qt::Key_4);
        QVERIFY(input.numberInput()->hasFocus());
        QCOMPARE(input.code(), QStringLiteral("44"));
        // One signal for each of the two digits; the jump to the number adds none.
        QCOMPARE(codeChanged.count(), 2);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("44"));
        // The letter is dropped and the digits around it kept: "20a7" leaves "207", which makes
        // the phone "44207".
        QTest::keyClicks(input.numberInput(), QStringLiteral("20a7"));
        QCOMPARE(input.phone(), QStringLiteral("44207"));
        guitest::saveScreenshot(&form.window, QStringLiteral("phoneinput_filled"));
    }

    void unknownCodeStays()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.codeInput()->setFocus();
        // No code is known for these digits, so the focus stays even when the field is full at
        // four, and the fifth zero is lost instead of spilling over into the number. The keys are
        // sent to the code directly, hence the separate check of the focus.
        QTest::keyClicks(input.codeInput(), QStringLiteral("00000"));
        QVERIFY(input.codeInput()->hasFocus());
        QCOMPARE(input.code(), QStringLiteral("0000"));
    }

    // The two fields act as one line for the caret. "15551234" splits into "1" and "5551234", and
    // the keys cross the border between them only from the edge.
    void arrowsAndBackspace()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("15551234"));
        input.numberInput()->setFocus();
        input.numberInput()->setCursorPosition(0);
        // At position 0 there is nothing to delete, so Backspace only steps back: the caret lands
        // behind the "1", and the phone stays whole. Eating the code's last digit with the same
        // key would fail the check below.
        QTest::keyClick(input.numberInput(), Qt::Key_Backspace);
        QVERIFY(input.codeInput()->hasFocus());
        QCOMPARE(input.codeInput()->cursorPosition(), 1);
        QCOMPARE(input.phone(), QStringLiteral("15551234"));

        QTest::keyClick(input.codeInput(), Qt::Key_Right);
        QVERIFY(input.numberInput()->hasFocus());
        QCOMPARE(input.numberInput()->cursorPosition(), 0);
        QTest::keyClick(input.numberInput(), Qt::Key_Left);
        QVERIFY(input.codeInput()->hasFocus());

        // Inside the number the keys act as usual.
        input.numberInput()->setFocus();
        // With the caret at 3 in "5551234" Backspace removes the third 5 and gives "551234".
        input.numberInput()->setCursorPosition(3);
        QTest::keyClick(input.numberInput(), Qt::Key_Backspace);
        QVERIFY(input.numberInput()->hasFocus());
        QCOMPARE(input.numberInput()->text(), QStringLiteral("551234"));
    }

    // Erasing may pass through or end on a known code, and that must not throw the focus to the
    // number. Three times Backspace on "4949" goes by "494" and "49" to "4"; Delete twice at
    // position 2 of "4499" goes by "449" to "44".
    void erasingToKnownCodeStays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("code");
        QTest::newRow("backspace to 49") << "4949" << 4 << int(Qt::Key_Backspace) << 3 << "4";
        QTest::newRow("backspace to 1") << "1264" << 4 << int(Qt::Key_Backspace) << 3 << "1";
        QTest::newRow("delete to 44") << "4499" << 2 << int(Qt::Key_Delete) << 2 << "44";
    }

    void erasingToKnownCodeStays()
    {
        QFETCH(QString, typed);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QString, code);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        // Fills the number with "5123456789", so the test can also see that erasing in the code
        // leaves the number alone. The code "1" set here is replaced right below.
        input.setPhone(QStringLiteral("15123456789"));
        // "4949" and "1264" pass through known codes when typed one by one.
        input.setCode(typed);
        input.codeInput()->setFocus();
        // Placed after the focus, since entering the field may select its text. Setting the caret
        // drops such a selection; otherwise the first press would erase the whole code at once.
        input.codeInput()->setCursorPosition(cursor);
        QSignalSpy changed(&input, &PhoneInput::changed);
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(input.codeInput(), Qt::Key(key));
            // Checked after each press and not just at the end, because the known code can be an
            // intermediate stop, such as "49" on the way to "4".
            QVERIFY(input.codeInput()->hasFocus());
        }
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), QStringLiteral("5123456789"));
        // Each press erases one digit and reports once, so the count equals the presses.
        QCOMPARE(changed.count(), presses);
        QCOMPARE(changed.last().at(0).toString(), code + QStringLiteral("5123456789"));
    }

    // Tells typing from erasing where the length misleads: replacing the selected "49" by "1"
    // makes the text shorter, but it is typed and so has to jump.
    void typingOverTheCodeJumps()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("49151234567"));
        input.codeInput()->setFocus();
        input.codeInput()->selectAll();
        // Shorter than before, yet typed: a complete code moves on.
        QTest::keyClick(input.codeInput(), Qt::Key_1);
        QCOMPARE(input.code(), QStringLiteral("1"));
        QVERIFY(input.numberInput()->hasFocus());
        // After a set from outside, erasing is told from the new text.
        input.setCode(QStringLiteral("4949"));
        input.codeInput()->setFocus();
        input.codeInput()->setCursorPosition(4);
        QTest::keyClick(input.codeInput(), Qt::Key_Backspace);
        QTest::keyClick(input.codeInput(), Qt::Key_Backspace);
        QCOMPARE(input.code(), QStringLiteral("49"));
        QVERIFY(input.codeInput()->hasFocus());
        // Goes from "49" to "494" and back to "49". The second arrival at the known code is by
        // erasing again, so the focus has to stay, whatever was typed just before.
        QTest::keyClick(input.codeInput(), Qt::Key_4);
        QTest::keyClick(input.codeInput(), Qt::Key_Backspace);
        QVERIFY(input.codeInput()->hasFocus());
    }

    // Ctrl+V or the menu's paste of a whole number into the code splits it
    // as a given number (replacing what the number held) instead of keeping
    // four digits.
    void pasteIntoCode_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("onNumber");
        QTest::addColumn<bool>("selected");
        // Every row is made twice, once for the key sequence and once for the menu, as the two
        // reach the field by different ways and must end the same.
        for (const bool menu : {false, true}) {
            // Names the row, such as "menu, whole number", and fills the first column. It returns
            // the row by reference so that the caller streams the remaining columns into it in the
            // order they were added.
            const auto row = [menu](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", menu ? "menu" : "keys", name) << menu;
            };
            row("whole number") << ""
                                << "4915123456789"
                                << "49"
                                << "15123456789" << true << true;
            row("written with + and blanks") << ""
                                             << "+49 151 2345-6789"
                                             << "49"
                                             << "15123456789" << true << true;
            row("over the kept number") << "4915123456789"
                                        << "4915198765432"
                                        << "49"
                                        << "15198765432" << true << true;
            // A leading "00" counts like a "+": the zeros are dropped and "49" is the code.
            row("written with 00") << ""
                                   << "0049 151 23456789"
                                   << "49"
                                   << "15123456789" << true << true;
            row("a code with +") << ""
                                 << "+44"
                                 << "44"
                                 << "" << true << true;
            // Only two digits, so they are no whole number and no prefix with something after it.
            // They go in as typed, and the focus stays because "00" is no known code.
            row("digits that fit") << ""
                                   << "00"
                                   << "00"
                                   << "" << false << true;
            // Letters make the whole text unfit. Its digits are not picked out, so the number
            // stays as it was, and the code keeps its text though it was selected.
            row("not a number") << "4915123456789"
                                << "call 0151"
                                << "49"
                                << "15123456789" << false << true;
            // The cursor after a code already there: a number with "+" brings
            // its own code, plain digits go in at the cursor.
            row("with + after a code") << "49"
                                       << "+4915198765432"
                                       << "49"
                                       << "15198765432" << true << false;
            // The "+" says that the text brings a full code, so the result is "44"; put in at the
            // caret it would have been "444".
            row("a code with + after a code") << "4"
                                              << "+44"
                                              << "44"
                                              << "" << true << false;
            // Plain digits join the code at the caret to "4915198765432", too long for the code,
            // and that is split as a whole.
            row("the rest after a code") << "49"
                                         << "15198765432"
                                         << "49"
                                         << "15198765432" << true << false;
        }
    }

    void pasteIntoCode()
    {
        QFETCH(bool, menu);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(bool, onNumber);
        QFETCH(bool, selected);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(before);
        input.codeInput()->setFocus();
        // Both branches set the caret state outright, because focusing a code that came from
        // setPhone may already select it. The rows with a code in front need the caret at the end
        // and nothing selected.
        if (selected)
            input.codeInput()->selectAll();
        else
            input.codeInput()->end(false);
        QGuiApplication::clipboard()->setText(pasted);
        QSignalSpy changed(&input, &PhoneInput::changed);
        if (menu)
            QVERIFY(pasteThroughMenu(input.codeInput()));
        else
            QTest::keySequence(input.codeInput(), QKeySequence::Paste);
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), number);
        QCOMPARE(input.numberInput()->hasFocus(), onNumber);
        QCOMPARE(input.codeInput()->hasFocus(), !onNumber);
        // Where the phone ends as it began, as for the text with letters, the test asks nothing
        // about signals. In the other rows the last signal has to carry the finished phone;
        // earlier ones with a half-done state are allowed.
        if (code + number != before) {
            QVERIFY(!changed.isEmpty());
            QCOMPARE(changed.last().at(0).toString(), code + number);
        }
        // The caret ends behind the pasted digits, so typing can go on from there.
        if (onNumber)
            QCOMPARE(input.numberInput()->cursorPosition(), int(number.size()));
    }

    // The selection pasted with the middle button goes the same way.
    void middleButtonPaste_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("onNumber");
        QTest::newRow("whole number") << "+49 151 9876-5432"
                                      << "49"
                                      << "15198765432" << true;
        QTest::newRow("plain whole number") << "4915198765432"
                                            << "49"
                                            << "15198765432" << true;
        // "44" fits into the code and goes in as if typed: as a known code it moves the focus on,
        // and the number stays.
        QTest::newRow("digits that fit") << "44"
                                         << "44"
                                         << "15123456789" << true;
    }

    void middleButtonPaste()
    {
        QFETCH(QString, selection);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(bool, onNumber);
        // The middle button pastes the selection, a second clipboard that X11 has and some
        // platforms lack. Without it the test fails here, at its cause, and not at a comparison
        // further down.
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        // Only the number is filled and the code left empty, a state setPhone can't give, as it
        // would take leading digits for the code. The rows then show whether the kept number is
        // replaced or left.
        input.numberInput()->setText(QStringLiteral("15123456789"));
        QGuiApplication::clipboard()->setText(selection, QClipboard::Selection);
        QTest::mouseClick(input.codeInput(), Qt::MiddleButton, {},
                          input.codeInput()->rect().center());
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), number);
        QCOMPARE(input.numberInput()->hasFocus(), onNumber);
    }

    // A whole number pasted into the number field (keys, menu or middle
    // button) lands in both fields instead of being refused for its "+" and
    // blanks or cut at the number's length; digits written with blanks go
    // in without them.
    void pasteIntoNumber_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("codeBefore");
        QTest::addColumn<QString>("numberBefore");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        // Runs each row by key sequence, by menu and by middle button; the way used is the first
        // column and part of the row's name.
        for (const char* how : {"keys", "menu", "middle"}) {
            const auto row = [how](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", how, name) << QString::fromLatin1(how);
            };
            row("with + and blanks, empty") << ""
                                            << "" << false << "+49 151 23456789"
                                            << "49"
                                            << "15123456789";
            row("with + over a kept number") << "44"
                                             << "7700900123" << false << "+49 (151) 2345-6789"
                                             << "49"
                                             << "15123456789";
            row("with 00") << "49"
                           << "" << false << "0049 151 98765432"
                           << "49"
                           << "15198765432";
            // Thirteen digits, one more than the number field takes, so even without a "+" the
            // text is read as a whole number. Cut at twelve it would have left a wrong number
            // behind the old code.
            row("plain, longer than the number") << "49"
                                                 << "" << false << "4915198765432"
                                                 << "49"
                                                 << "15198765432";
            row("with + over the selection") << "1"
                                             << "5551234" << true << "+4915198765432"
                                             << "49"
                                             << "15198765432";
            // The pasted text has a code but nothing after it, so only the code changes from "49"
            // to "44".
            row("a code alone keeps the number") << "49"
                                                 << "15123456789" << false << "+44"
                                                 << "44"
                                                 << "15123456789";
            // Eleven digits fit into the number and no "+" or "00" marks a code, so they go in
            // without the blanks and the dash, and "49" stays.
            row("the rest with blanks") << "49"
                                        << "" << false << "151 2345-6789"
                                        << "49"
                                        << "15123456789";
            // The blanks around and the dash inside go, and "234567" joins the "151" at the caret.
            row("blanks at the cursor") << "49"
                                        << "151" << false << " 234-567 "
                                        << "49"
                                        << "151234567";
            row("plain digits") << "49"
                                << "151" << false << "2345"
                                << "49"
                                << "1512345";
            row("not a number") << "49"
                                << "151" << false << "call me"
                                << "49"
                                << "151";
        }
    }

    void pasteIntoNumber()
    {
        QFETCH(QString, how);
        QFETCH(QString, codeBefore);
        QFETCH(QString, numberBefore);
        QFETCH(bool, selected);
        QFETCH(QString, pasted);
        QFETCH(QString, code);
        QFETCH(QString, number);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        // Each field is set by itself, so the start is exactly what the row says, with no
        // splitting in between.
        input.codeInput()->setText(codeBefore);
        input.numberInput()->setText(numberBefore);
        LineInput* field = input.numberInput();
        field->setFocus();
        QVERIFY(field->hasFocus());
        // In the rows without a selection the caret goes to the end, so that "2345" pasted after
        // "151" gives "1512345".
        if (selected)
            field->selectAll();
        else
            field->end(false);
        QSignalSpy changed(&input, &PhoneInput::changed);
        if (how == QLatin1String("middle")) {
            QVERIFY(QGuiApplication::clipboard()->supportsSelection());
            QGuiApplication::clipboard()->setText(pasted, QClipboard::Selection);
            // The click puts the cursor where it lands: at the end, past the text.
            QTest::mouseClick(field, Qt::MiddleButton, {},
                              QPoint(field->width() - 2, field->height() / 2));
        } else {
            QGuiApplication::clipboard()->setText(pasted);
            if (how == QLatin1String("menu"))
                QVERIFY(pasteThroughMenu(field));
            else
                QTest::keySequence(field, QKeySequence::Paste);
        }
        QCOMPARE(input.code(), code);
        QCOMPARE(field->text(), number);
        // Here the focus stays in the number in every row, also when the paste changes the code.
        QVERIFY(field->hasFocus());
        // The row with letters changes nothing, so neither a signal nor a caret position is asked
        // of it.
        if (code + number != codeBefore + numberBefore) {
            QVERIFY(!changed.isEmpty());
            QCOMPARE(changed.last().at(0).toString(), code + number);
            QCOMPARE(field->cursorPosition(), int(number.size()));
        }
    }

    // A number typed out with its "+" brings its own code and number, as
    // when pasted: the code and the number kept before give way to it.
    void typingWholeNumber_data()
    {
        QTest::addColumn<QString>("codeBefore");
        QTest::addColumn<QString>("numberBefore");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::newRow("empty code, kept number") << ""
                                                 << "15123456789"
                                                 << "code"
                                                 << "+4915198765432"
                                                 << "49"
                                                 << "15198765432";
        QTest::newRow("after the code") << "49"
                                        << "15123456789"
                                        << "code end"
                                        << "+4915198765432"
                                        << "49"
                                        << "15198765432";
        QTest::newRow("over the selected code") << "44"
                                                << "15123456789"
                                                << "code selected"
                                                << "+4915198765432"
                                                << "49"
                                                << "15198765432";
        // The "+" typed in the number sends the keys on to the code: "44" goes there, and the next
        // digit starts the number afresh.
        QTest::newRow("from the number") << "49"
                                         << "15123456789"
                                         << "number"
                                         << "+4415198765432"
                                         << "44"
                                         << "15198765432";
        // No digit follows the code, so the kept number is not given up: it goes only when the
        // first digit of a new one arrives.
        QTest::newRow("a code alone keeps the number") << "49"
                                                       << "15123456789"
                                                       << "code end"
                                                       << "+44"
                                                       << "44"
                                                       << "15123456789";
        // Without a "+" the jump leaves the kept number as it is, with the caret at its end. "49"
        // completes the code and the "6" turns "1512345" into "15123456".
        QTest::newRow("without +, the number goes on") << ""
                                                       << "1512345"
                                                       << "code"
                                                       << "496"
                                                       << "49"
                                                       << "15123456";
    }

    void typingWholeNumber()
    {
        QFETCH(QString, codeBefore);
        QFETCH(QString, numberBefore);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, number);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        // Two rows need an empty code beside a filled number. setPhone would split such digits
        // itself and also make the number a given one, which has its own rules on focus.
        input.codeInput()->setText(codeBefore);
        input.numberInput()->setText(numberBefore);
        // Only "number" starts in the number field. "code" and "code end" act alike, with the
        // caret at the end of the code; "code selected" adds the selection below.
        QLineEdit* field = start == QLatin1String("number")
                               ? static_cast<QLineEdit*>(input.numberInput())
                               : input.codeInput();
        field->setFocus();
        QVERIFY(field->hasFocus());
        field->end(false);
        if (start == QLatin1String("code selected"))
            field->selectAll();
        QSignalSpy changed(&input, &PhoneInput::changed);
        typeKeys(typed);
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), number);
        // Each row types a complete code, so each ends in the number, wherever it began.
        QVERIFY(input.numberInput()->hasFocus());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toString(), code + number);
    }

    // A number given whole (the stored one of the sign-in page) and typed
    // again from the keyboard replaces the code and the number instead of
    // going on after the code; a click in the code keeps its caret.
    void retypingGivenNumber_data()
    {
        // The first column says how the code gets the focus: set by the program, by Tab or by a
        // click. All rows start from "4915123456789".
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::newRow("typed again") << "other"
                                     << "4915198765432"
                                     << "49"
                                     << "15198765432";
        QTest::newRow("a one-digit code") << "other"
                                          << "15550100"
                                          << "1"
                                          << "5550100";
        QTest::newRow("with its plus") << "other"
                                       << "+4415198765432"
                                       << "44"
                                       << "15198765432";
        QTest::newRow("by Tab") << "tab"
                                << "4415198765432"
                                << "44"
                                << "15198765432";
        // The given number is replaced in two steps, the code by its first digit and the number by
        // its own first digit. With only "44" typed the second step never comes, and the number
        // stays.
        QTest::newRow("a code alone keeps the number") << "other"
                                                       << "44"
                                                       << "44"
                                                       << "15123456789";
        // A click sets the caret itself, so nothing is selected and the "1" goes behind "49".
        QTest::newRow("clicked after the code") << "click"
                                                << "1"
                                                << "491"
                                                << "15123456789";
    }

    void retypingGivenNumber()
    {
        QFETCH(QString, focus);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, number);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("4915123456789"));
        LineInput* field = input.codeInput();
        // The click lands near the right edge, past the text, which puts the caret at its end.
        // QLineEdit selects its text by itself for the Tab reason but not for the other one, so
        // those rows need the phone input's own selection.
        if (focus == QLatin1String("click"))
            QTest::mouseClick(field, Qt::LeftButton, {},
                              QPoint(field->width() - 2, field->height() / 2));
        else
            field->setFocus(focus == QLatin1String("tab") ? Qt::TabFocusReason
                                                          : Qt::OtherFocusReason);
        QVERIFY(field->hasFocus());
        QSignalSpy changed(&input, &PhoneInput::changed);
        typeKeys(typed);
        QCOMPARE(input.code(), code);
        QCOMPARE(input.numberInput()->text(), number);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toString(), code + number);
    }

    // Once edited, or once the focus was elsewhere, the given number is no
    // longer typed over: the code keeps its caret at its end.
    void givenNumberEditedKeepsCode()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("4915123456789"));
        input.numberInput()->setFocus();
        input.numberInput()->home(false);
        // The code is entered here by Backspace from the number, a step back to edit. A selection
        // would let the "1" below replace "49" instead of making it "491".
        QTest::keyClick(input.numberInput(), Qt::Key_Backspace);
        QVERIFY(input.codeInput()->hasFocus());
        QVERIFY(!input.codeInput()->hasSelectedText());
        QTest::keyClick(input.codeInput(), Qt::Key_1);
        QCOMPARE(input.code(), QStringLiteral("491"));
        QCOMPARE(input.numberInput()->text(), QStringLiteral("15123456789"));
        // The first focus took the selection: a later one leaves the caret.
        input.setPhone(QStringLiteral("4915123456789"));
        // The focus first goes elsewhere, because setFocus on a field that already has it sends no
        // focus event, and the selection hangs on that event.
        form.other.setFocus();
        input.codeInput()->setFocus();
        QVERIFY(input.codeInput()->hasSelectedText());
        form.other.setFocus();
        input.codeInput()->setFocus();
        QVERIFY(!input.codeInput()->hasSelectedText());
        input.codeInput()->end(false);
        // Shows the lost selection by its effect: one digit goes and "4" is left, where a selected
        // code would have been emptied.
        QTest::keyClick(input.codeInput(), Qt::Key_Backspace);
        QCOMPARE(input.code(), QStringLiteral("4"));
        QVERIFY(input.codeInput()->hasFocus());
        // Read-only, the given number is not selected.
        input.setPhone(QStringLiteral("4915123456789"));
        input.setReadOnly(true);
        form.other.setFocus();
        input.codeInput()->setFocus();
        QVERIFY(!input.codeInput()->hasSelectedText());
    }

    // After a typed "+" and its code, anything but a digit keeps the number.
    void plusThenOtherKeysKeepsNumber()
    {
        // After "+44" the kept "151234" waits to be replaced by the next digit. The steps below
        // show what calls that off: a caret key, a change of focus and a click.
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("49151234"));
        input.codeInput()->setFocus();
        input.codeInput()->end(false);
        typeKeys(QStringLiteral("+44"));
        QVERIFY(input.numberInput()->hasFocus());
        // Home ends the waiting, so the "0" goes in front and gives "0151234"; otherwise "0" alone
        // would be left.
        QTest::keyClick(input.numberInput(), Qt::Key_Home);
        QTest::keyClick(input.numberInput(), Qt::Key_0);
        QCOMPARE(input.numberInput()->text(), QStringLiteral("0151234"));
        // A "+" in the number goes back to the code; leaving the code before
        // it is complete gives the "+" up.
        QTest::keyClick(input.numberInput(), Qt::Key_Plus);
        QVERIFY(input.codeInput()->hasFocus());
        QVERIFY(input.codeInput()->hasSelectedText());
        // Leaves the code with no digit typed after the "+". The code stays "44", and the "7" is
        // added to the number instead of starting a new one.
        input.numberInput()->setFocus();
        input.numberInput()->end(false);
        QTest::keyClick(input.numberInput(), Qt::Key_7);
        QCOMPARE(input.numberInput()->text(), QStringLiteral("01512347"));
        QCOMPARE(input.code(), QStringLiteral("44"));
        // A click in the number before the rest keeps it too.
        input.codeInput()->setFocus();
        typeKeys(QStringLiteral("+1"));
        QVERIFY(input.numberInput()->hasFocus());
        QTest::mouseClick(input.numberInput(), Qt::LeftButton, {},
                          input.numberInput()->rect().center());
        QTest::keyClick(input.numberInput(), Qt::Key_5);
        // The place of the "5" depends on where the click fell, so only the length is compared:
        // the eight digits of "01512347" and one more. A replaced number would have the length 1.
        QCOMPARE(input.numberInput()->text().size(), 9);
        QCOMPARE(input.code(), QStringLiteral("1"));
        // Read-only, a "+" changes nothing.
        input.setReadOnly(true);
        input.codeInput()->setFocus();
        QTest::keyClick(input.codeInput(), Qt::Key_Plus);
        QVERIFY(!input.codeInput()->hasSelectedText());
    }

    void backspaceDeletesSelectionAtNumberStart()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        input.setPhone(QStringLiteral("15551234"));
        input.numberInput()->setFocus();
        input.numberInput()->setCursorPosition(7);
        // Selects from the end back to the start, so the caret is at 0 while text is selected.
        // Position alone would look like the step into the code, so the selection has to be
        // considered first.
        QTest::keyClick(input.numberInput(), Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(input.numberInput()->cursorPosition(), 0);
        QVERIFY(input.numberInput()->hasSelectedText());
        QSignalSpy changed(&input, &PhoneInput::changed);
        QTest::keyClick(input.numberInput(), Qt::Key_Backspace);
        QVERIFY(input.numberInput()->hasFocus());
        QCOMPARE(input.numberInput()->text(), QString());
        // The seven digits go in one edit with one signal, and the phone left is the code "1".
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("1"));
        // Without a selection it steps into the code again.
        QTest::keyClick(input.numberInput(), Qt::Key_Backspace);
        QVERIFY(input.codeInput()->hasFocus());
        QCOMPARE(input.code(), QStringLiteral("1"));
    }

    // The limit lies between the rows: five digits after the code are refused, six are enough.
    void enterNeedsSixDigits_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("accepts");
        QTest::newRow("5 digits") << "55512" << 0;
        QTest::newRow("6 digits") << "555123" << 1;
    }

    void enterNeedsSixDigits()
    {
        QFETCH(QString, number);
        QFETCH(int, accepts);
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        // The leading "1" goes to the code, so the row's digits are exactly what the number field
        // holds.
        input.setPhone(QStringLiteral("1") + number);
        QCOMPARE(input.isValid(), accepts == 1);
        QSignalSpy accepted(&input, &PhoneInput::accept);
        QSignalSpy lineReturn(input.numberInput(), &QLineEdit::returnPressed);
        input.numberInput()->setFocus();
        QTest::keyClick(input.numberInput(), Qt::Key_Return);
        // Sent to the code although the number has the focus: both fields and both Enter keys have
        // to lead to the same signal. That makes two signals for six digits and none for five.
        QTest::keyClick(input.codeInput(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(accepted.count(), 2 * accepts);
        // Swallowed in any case.
        QCOMPARE(lineReturn.count(), 0);
    }

    // Walks the "+" through its states: hidden while the input is empty and without focus, in the
    // placeholder colour when the code has the focus but no text, black once there is a digit.
    void plusStates()
    {
        Form form;
        QVERIFY(form.show());
        PhoneInput& input = form.input;
        QVERIFY(!input.isPlusShown());
        QCOMPARE(plusInk(input), 0);
        guitest::saveScreenshot(&form.window, QStringLiteral("phoneinput_empty"));

        input.codeInput()->setFocus();
        // Without this step the time of the animations would stand still, and the "+" would not
        // have come in when it is looked at.
        form.clock.advance(180);
        QVERIFY(input.isPlusShown());
        QCOMPARE(input.plusColor(), st().placeholderText->color);
        QVERIFY(plusInk(input) > 0);
        guitest::saveScreenshot(&form.window, QStringLiteral("phoneinput_focused"));

        QTest::keyClick(input.codeInput(), Qt::Key_3);
        QCOMPARE(input.plusColor(), QColor(Qt::black));
        // With a digit in the code the "+" no longer depends on the focus, so it has to stay when
        // the number takes over.
        input.numberInput()->setFocus();
        QVERIFY(input.isPlusShown());
        QVERIFY(plusInk(input) > 0);

        // The line under the "+" follows the code's focus.
        const int y = input.height() - 1 - st().px1 - st().px2;
        QCOMPARE(guitest::pixelAt(&input, QPoint(1, y)), st().inputBorder->color);
        input.codeInput()->setFocus();
        QCOMPARE(guitest::pixelAt(&input, QPoint(1, y)), st().inputFocus->color);
    }

    void layout()
    {
        PhoneInput input(nullptr, st().fontRegular15, st().fontRegular12);
        QCOMPARE(input.codeInput()->maxLength(), 4);
        QCOMPARE(input.numberInput()->maxLength(), 12);
        QCOMPARE(input.codeInput()->caption(), QStringLiteral("Code"));
        QCOMPARE(input.numberInput()->caption(), QStringLiteral("Phone number"));
        // Made without a size from outside, the input is as wide as its two fields and the px24
        // gap; the "+" area is not added on top.
        QCOMPARE(input.width(),
                 input.codeInput()->width() + input.numberInput()->width() + st().px24);
        Form form;
        QVERIFY(form.show());
        // Resized only after the window is shown, since a hidden widget gets its resize event when
        // it is shown, and the positions below would still be the old ones.
        form.input.resize(500, form.input.height());
        const int p = form.input.plusWidth();
        // One and a half times the width of "+" in the larger font, cut down to whole pixels by
        // the int conversion.
        QCOMPARE(p, int(st().fontRegular15->metrics.horizontalAdvance(QLatin1Char('+')) * 1.5));
        PhoneInput& shown = form.input;
        QCOMPARE(shown.codeInput()->pos(), QPoint(p, 0));
        // The gap is counted from the code's last pixel, hence the - 1. If the "+" area were 15,
        // the code 60 and px24 24, the number would start at 98 and be 401 wide, ending one pixel
        // short of 500.
        QCOMPARE(shown.numberInput()->x(), p + shown.codeInput()->width() - 1 + st().px24);
        // The number takes what the code, the "+" area and the gap leave, but is never narrower
        // than its size hint, even if it then runs past the input's edge.
        QCOMPARE(shown.numberInput()->width(),
                 qMax(shown.numberInput()->sizeHint().width(),
                      500 - shown.codeInput()->width() - p - st().px24));
    }
};

// Supplies the program's entry point for the class. As the class is declared in a .cpp file, its
// moc output has to be included after it, or the meta-object code for its slots would be undefined
// at link time.
BRIVOLA_GUI_TEST_MAIN_WM(TestPhoneInput)

#include "tst_phoneinput.moc"
