// The optional date field and the date or time field with its picker.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendar.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/iconbutton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using crv::gui::DateInput;
using crv::gui::DateTimeInput;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// A window with a field and a second focus target.
struct Host {
    // Declared before `other`, whose initialiser already uses the window as its parent. The window
    // owns that edit and the fields that tests create with it as parent, so a test deletes none of
    // them unless the deletion itself is under test.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* other = new QLineEdit(window.get());

    Host()
    {
        window->resize(400, 200);
        other->setGeometry(10, 150, 100, 30);
    }
};

// Counts the Escape presses that reach a widget, also those passed on by
// its children.
struct EscapeCounter : QObject {
    int count = 0;
    // Returns false so that the event still reaches the watched widget: the filter observes and
    // never swallows. The event type is checked before the cast, since the cast is valid for key
    // events alone.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

}  // namespace

// Qt Test runs the private slots as tests, `cleanup` apart, and calls a slot ending in `_data`
// first to get the rows for the test of the same name. Each test builds its own field, so no state
// passes from one to the next.
class TestDateInput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. By then the locals of the
    // test, its window and fake clock included, are destroyed, and the shared animation manager is
    // shut down before the next test starts.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void emptyUntilChanged()
    {
        // Declared before the host so that it is destroyed after it: the widgets never outlive the
        // clock that drives their animations.
        guitest::FakeAnimationClock clock;
        Host host;
        auto* input = new DateInput(host.window.get(), st().fontRegular14);
        input->move(10, 10);
        QVERIFY(guitest::showAndExpose(host.window.get()));
        QVERIFY(input->isEmpty());
        QCOMPARE(input->date(), QDate());
        QVERIFY(input->dateEdit()->isHidden());
        QVERIFY(input->clearButton()->isHidden());
        guitest::saveScreenshot(host.window.get(), QStringLiteral("dateinput-empty"));

        // A click shows the edit with today's date; the field is still empty.
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, input->height() / 2));
        // The macro spins the event loop until the focus has arrived, since a focus change may
        // need a round trip to the window system.
        QTRY_VERIFY(input->dateEdit()->hasFocus());
        QVERIFY(input->dateEdit()->isVisible());
        // The inner edit and the field answer differently here: the edit holds today's date while
        // `isEmpty()` is still true. Whether a date was given must therefore be asked of the
        // field, not of its edit.
        QCOMPARE(input->dateEdit()->date(), QDate::currentDate());
        QVERIFY(input->isEmpty());
        clock.advance(200);
        guitest::saveScreenshot(host.window.get(), QStringLiteral("dateinput-focused"));

        // Left unchanged: empty again, the edit hidden.
        host.other->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!input->dateEdit()->hasFocus());
        QVERIFY(input->isEmpty());
        QVERIFY(input->dateEdit()->isHidden());
        QCOMPARE(input->date(), QDate());
    }

    void clearButton()
    {
        Host host;
        auto* input = new DateInput(host.window.get(), st().fontRegular14);
        QVERIFY(guitest::showAndExpose(host.window.get()));
        // Setting a date from code is enough to show the edit and the clear button; unlike the
        // click path, it needs no focus.
        input->setDate(QDate(1990, 5, 17));
        QVERIFY(!input->isEmpty());
        QCOMPARE(input->date(), QDate(1990, 5, 17));
        QVERIFY(input->clearButton()->isVisible());
        QVERIFY(input->dateEdit()->isVisible());
        guitest::saveScreenshot(host.window.get(), QStringLiteral("dateinput-set"));
        QTest::mouseClick(input->clearButton(), Qt::LeftButton, {},
                          input->clearButton()->rect().center());
        // Checked without waiting: the click empties the field and hides the button before
        // `mouseClick` returns.
        QVERIFY(input->isEmpty());
        QCOMPARE(input->date(), QDate());
        QVERIFY(input->clearButton()->isHidden());
    }

    void clearButtonShowsOnlyTheCross_data()
    {
        QTest::addColumn<bool>("hovered");
        QTest::newRow("rest") << false;
        QTest::newRow("hovered") << true;
    }

    // The button paints the cross's colour under the icon: the icon's square
    // takes the field's colour and only the cross shows the fill.
    void clearButtonShowsOnlyTheCross()
    {
        QFETCH(bool, hovered);
        guitest::FakeAnimationClock clock;
        Host host;
        auto* input = new DateInput(host.window.get(), st().fontRegular14);
        QVERIFY(guitest::showAndExpose(host.window.get()));
        input->setDate(QDate(1990, 5, 17));
        crv::gui::IconButton* clear = input->clearButton();
        QVERIFY(clear->isVisible());
        // The leave event comes first in both rows, so the state does not depend on where the real
        // pointer happens to be. The hovered row then enters from that known state.
        guitest::sendLeave(clear);
        if (hovered)
            guitest::sendEnter(clear);
        // Runs any colour change to its end. The comparison below is with the exact end colour,
        // which a half-finished fade would miss.
        clock.advance(200);
        const QColor fill = hovered ? st().accent->color : st().controlIcon->color;
        QCOMPARE(clear->currentColor(), fill);
        // `iconRect()` is in the button's coordinates but the grabbed image is in the field's,
        // hence the shift by the button's position. This holds while the button is a direct child
        // of the field.
        const QRect icon = clear->iconRect().translated(clear->pos());
        // The helper returns an empty text when the pixels match; otherwise its text becomes the
        // failure message.
        const QString mismatch = guitest::crossIconMismatch(input->grab().toImage(), icon,
                                                            st().panelBackground->color, fill);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        guitest::saveScreenshot(
            input,
            QStringLiteral("dateinput-clear-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    void invalidDateClears()
    {
        DateInput input(nullptr, st().fontRegular14);
        input.setDate(QDate(2001, 2, 3));
        QVERIFY(!input.isEmpty());
        // February 2001 has 28 days, so this `QDate` is invalid. It is not ignored: the date of 3
        // February set before is dropped, `date()` becomes null and the edit goes back to today.
        input.setDate(QDate(2001, 2, 30));
        QVERIFY(input.isEmpty());
        QCOMPARE(input.date(), QDate());
        QCOMPARE(input.dateEdit()->date(), QDate::currentDate());
    }

    void timeFieldNeverOpensPicker()
    {
        Host host;
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Time"), st().fontRegular14,
                              st().fontRegular13, DateTimeInput::Caption);
        // The format has no date section, and that is what keeps the picker shut; the same class
        // with its default format opens it on focus in the tests below.
        input->setDisplayFormat(QStringLiteral("hh:mm"));
        input->move(20, 20);
        QVERIFY(guitest::showAndExpose(host.window.get()));
        QSignalSpy focusIn(input, &DateTimeInput::focusIn);
        input->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusIn.size(), 1);
        // Lets anything queued by the focus change run first. Without this the check below could
        // pass merely because a deferred opening had not happened yet.
        QCoreApplication::processEvents();
        QVERIFY(!input->datePicker()->isVisible());
    }

    // A time typed after the click that focuses the field fills it from its
    // first section wherever the click fell; a later click picks a section.
    void typingAfterAClick_data()
    {
        // One letter for each click, in order: h on the hours, m on the minutes, r to the right of
        // the text. An empty string means no click, and the focus comes by Tab.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("time");
        QTest::newRow("on the hours") << "h"
                                      << "1430" << QTime(14, 30);
        QTest::newRow("on the minutes") << "m"
                                        << "1430" << QTime(14, 30);
        QTest::newRow("right of the text") << "r"
                                           << "0915" << QTime(9, 15);
        // The first click only focuses the field; the second picks the minutes. Typing 05 then
        // replaces the 40 of the initial 01:40 and keeps the hour, which gives 01:05.
        QTest::newRow("again on the minutes") << "rm"
                                              << "05" << QTime(1, 5);
        QTest::newRow("by Tab") << ""
                                << "1430" << QTime(14, 30);
    }

    void typingAfterAClick()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, typed);
        QFETCH(QTime, time);
        Host host;
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Start time"), st().fontRegular14,
                              st().fontRegular11, DateTimeInput::Caption);
        // The starting time differs from the result expected in every row, so a row cannot pass
        // when the typed keys are lost.
        input->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(1, 40)));
        input->setDisplayFormat(QStringLiteral("hh:mm"));
        input->setGeometry(20, 20, 300, input->sizeHint().height());
        QVERIFY(guitest::showAndExpose(host.window.get()));
        // The focus is parked on the other edit, so that the first click or the Tab is what brings
        // it to the field. If the field had it from the start, the first click would count as a
        // later one and pick a section.
        host.other->setFocus();
        QTRY_VERIFY(host.other->hasFocus());
        QLineEdit* edit = input->findChild<QLineEdit*>();
        QVERIFY(edit);
        const QFontMetrics metrics(edit->font());
        // Middle of the text line, which sits at the bottom of the edit above its margin. With a
        // height of 40, a bottom margin of 5 and a font height of 16, y is 40 - 1 - 5 - 8 = 26.
        const int y = edit->height() - 1 - edit->textMargins().bottom() - metrics.height() / 2;
        const int left = edit->textMargins().left();
        // The field was created after the other edit in the same window, so it comes next in the
        // tab order.
        if (clicks.isEmpty())
            QTest::keyClick(host.other, Qt::Key_Tab);
        for (const QChar where : clicks) {
            // Offsets are measured on the shown text, 01:40. One digit's width lands between the 0
            // and the 1 of the hours, and the width of 01:4 lands between the 4 and the 0 of the
            // minutes. For r, ten pixels from the right edge of a 300 pixel field is well past the
            // text.
            const int x = where == u'h'   ? left + metrics.horizontalAdvance(QStringLiteral("0"))
                          : where == u'm' ? left + metrics.horizontalAdvance(QStringLiteral("01:4"))
                                          : edit->width() - 10;
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, y));
        }
        QVERIFY(input->hasFocus());
        QTest::keyClicks(input, typed);
        QCOMPARE(input->time(), time);
    }

    void dateFieldOpensPickerAndPicks()
    {
        guitest::FakeAnimationClock clock;
        Host host;
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Date"), st().fontRegular14,
                              st().fontRegular13, DateTimeInput::Caption);
        input->setDate(QDate(2026, 3, 18));
        input->setGeometry(30, 20, 200, input->sizeHint().height());
        QVERIFY(guitest::showAndExpose(host.window.get()));
        input->setFocus(Qt::OtherFocusReason);
        auto* picker = input->datePicker();
        QTRY_VERIFY(picker->isVisible());
        // The field is at (30, 20) in the window. The picker starts `px8` left of it and on the
        // field's last pixel row, so the two overlap by one row.
        const QPoint expected =
            host.window->mapToGlobal(QPoint(30 - st().px8, 20 + input->height() - 1));
        QCOMPARE(picker->pos(), expected);
        clock.advance(200);
        QTRY_VERIFY(picker->isAnimationStopped());
        guitest::saveScreenshot(picker, QStringLiteral("datetimeinput-picker"));

        // Pick the day in the fourth row, fifth column.
        QSignalSpy picked(picker, &crv::gui::DatePicker::daySelected);
        // Cells are 45 pixels wide and high and count from zero, so this is (202, 157), the middle
        // of column 4 in row 3. The click goes to the calendar's hover widget, which handles the
        // mouse over the days.
        QTest::mouseClick(picker->calendar()->hoverWidget(), Qt::LeftButton, {},
                          QPoint(4 * 45 + 22, 3 * 45 + 22));
        QTRY_COMPARE(picked.size(), 1);
        // The day is read from the signal rather than written here, so the test does not depend on
        // which weekday the calendar's rows start with.
        const QDate day = picked.first().first().toDate();
        QCOMPARE(input->date(), day);
        QCOMPARE(picker->animationState(), int(crv::gui::RVAnimatedWidget::Hiding));
        // The hide runs on the fake clock: the picker is still there after 60 ms and gone after
        // 130 ms in total. Picking a day therefore starts a short fade, not an immediate hide.
        clock.advance(60);
        QVERIFY(picker->isVisible());
        clock.advance(70);
        QTRY_VERIFY(!picker->isVisible());
    }

    // The picker opens on the field's date, also when the field changed
    // while the picker was hidden.
    void pickerOpensOnTheFieldsDate()
    {
        guitest::FakeAnimationClock clock;
        Host host;
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Date"), st().fontRegular14,
                              st().fontRegular13, DateTimeInput::Caption);
        // Three months ahead, so that a calendar merely opened on the current month would fail the
        // checks.
        const QDate first = QDate::currentDate().addMonths(3);
        input->setDate(first);
        input->setGeometry(30, 20, 200, input->sizeHint().height());
        QVERIFY(guitest::showAndExpose(host.window.get()));
        auto* picker = input->datePicker();
        input->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->calendar()->selectedDate(), first);
        QCOMPARE(picker->calendar()->monthShown(), first.month());
        QCOMPARE(picker->calendar()->yearShown(), first.year());

        picker->hideAnimated(50);
        clock.advance(100);
        QTRY_VERIFY(!picker->isVisible());
        // Fourteen months change both the year and the month, and the five days the day: 10 June
        // 2026 becomes 15 August 2027. A calendar still on the first date fails all three
        // comparisons.
        const QDate second = first.addMonths(14).addDays(5);
        input->setDate(second);
        // The window that had the keyboard may have gone to the picker: the
        // field is told directly that it has the focus again.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
        // `sendEvent` delivers at once and does not take ownership, so an event on the stack is
        // right here.
        QCoreApplication::sendEvent(input, &focusIn);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->calendar()->selectedDate(), second);
        QCOMPARE(picker->calendar()->monthShown(), second.month());
        QCOMPARE(picker->calendar()->yearShown(), second.year());
    }

    // With the keyboard in the calendar, Escape closes the picker alone; the
    // window around the field (a dialog) does not see it.
    void escapeInTheCalendarClosesOnlyThePicker()
    {
        guitest::FakeAnimationClock clock;
        Host host;
        EscapeCounter escapes;
        // A key press that a child leaves unaccepted travels up to its parents within the window.
        // An Escape that the picker passed on to the field's window would be counted here.
        host.window->installEventFilter(&escapes);
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Date"), st().fontRegular14,
                              st().fontRegular13, DateTimeInput::Caption);
        input->setDate(QDate(2026, 3, 18));
        input->setGeometry(30, 20, 200, input->sizeHint().height());
        QVERIFY(guitest::showAndExpose(host.window.get()));
        input->setFocus(Qt::OtherFocusReason);
        auto* picker = input->datePicker();
        QTRY_VERIFY(picker->isVisible());
        clock.advance(200);
        QTRY_VERIFY(picker->isAnimationStopped());

        QTest::keyClick(picker->calendar(), Qt::Key_Escape);
        QCOMPARE(escapes.count, 0);
        QCOMPARE(picker->animationState(), int(crv::gui::RVAnimatedWidget::Hiding));
        // Closing by Escape picks nothing, so the field keeps its date.
        QCOMPARE(input->date(), QDate(2026, 3, 18));
        clock.advance(200);
        QTRY_VERIFY(!picker->isVisible());
    }

    // The field goes (its dialog closed) while the picker is open and its
    // calendar has the keyboard.
    void destroyedWithThePickerOpen()
    {
        guitest::FakeAnimationClock clock;
        Host host;
        auto* input =
            new DateTimeInput(host.window.get(), QStringLiteral("Date"), st().fontRegular14,
                              st().fontRegular13, DateTimeInput::Caption);
        input->setGeometry(30, 20, 200, input->sizeHint().height());
        QVERIFY(guitest::showAndExpose(host.window.get()));
        input->setFocus(Qt::OtherFocusReason);
        // A `QPointer` turns null when the picker is destroyed, whereas a plain pointer would
        // dangle after the delete below.
        QPointer<crv::gui::DatePicker> picker = input->datePicker();
        QTRY_VERIFY(picker->isVisible());
        clock.advance(200);
        QTRY_VERIFY(picker->isAnimationStopped());
        delete input;
        // Waits in the event loop, so the picker may go by a deferred delete as well as directly
        // with the field.
        QTRY_VERIFY(picker.isNull());
    }

    void errorText()
    {
        DateTimeInput input(nullptr, QStringLiteral("Start date"), st().fontRegular14,
                            st().fontRegular13, DateTimeInput::Caption);
        QCOMPARE(input.shownCaption(), QStringLiteral("Start date"));
        // The error text takes the caption's place, and the caption comes back when the error
        // ends.
        input.setError(true, QStringLiteral("The date has passed"));
        QCOMPARE(input.shownCaption(), QStringLiteral("The date has passed"));
        QCOMPARE(input.captionPaintColor(), st().warningRed->color);
        input.setError(false, QString());
        QCOMPARE(input.shownCaption(), QStringLiteral("Start date"));
        // An error without a text is still an error: the caption keeps its words and only its
        // colour turns red.
        input.setError(true, QString());
        QCOMPARE(input.shownCaption(), QStringLiteral("Start date"));
        QCOMPARE(input.captionPaintColor(), st().warningRed->color);
        input.resize(input.sizeHint().expandedTo(QSize(200, 0)));
        guitest::saveScreenshot(&input, QStringLiteral("datetimeinput-error"));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestDateInput)
#include "tst_dateinput.moc"
