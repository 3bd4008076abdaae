// The line input on a private X server with a window manager (focus needs an active window that no
// other test takes): caption and focus-line animations on the fake clock, checks and messages,
// filters, prefix and the drawn lines.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QSignalSpy>

using crv::gui::LineInput;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Expected messages are built from it, for example the caption followed by " is mandatory".
const QString kCaption = QStringLiteral("E-mail");

// True when every UTF-16 unit of the text belongs to a whole code point.
bool wholeCodePoints(const QString& text)
{
    // Walks unit by unit and steps over a pair as one. For "a" and an emoji, index 1 is a high
    // surrogate, index 2 the low one that completes it, and the loop ends. An empty text counts as
    // whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            // Skips the low half just checked, so that the branch below meets only low surrogates
            // without a high one before them.
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// The test tables store it as an int, and the tests cast it back with Way(way).
enum class Way { Typed, Pasted, Committed, Dropped, SetByCode };

// Puts the text in at the cursor the way a user (or the code) would.
void putIn(LineInput& input, Way way, const QString& text)
{
    switch (way) {
        case Way::Typed: {
            // The whole text travels in one key event, so both halves of a surrogate pair arrive
            // together, as they do from a keyboard layout or tool that produces emoji.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&input, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&input, &release);
            break;
        }
        case Way::Pasted:
            // Replaces the clipboard's content and leaves it so.
            QGuiApplication::clipboard()->setText(text);
            QTest::keySequence(&input, QKeySequence::Paste);
            break;
        case Way::Committed: {
            // Has no preedit text, so it also ends a composition that is in progress;
            // compositionKeepsItsKeys() relies on that.
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(&input, &event);
            break;
        }
        case Way::Dropped: {
            QMimeData data;
            data.setText(text);
            // Dropped right of the text: the cursor goes to its end.
            QDropEvent drop(QPointF(input.width() - 2, input.height() / 2), Qt::CopyAction, &data,
                            Qt::LeftButton, Qt::NoModifier);
            // Straight to the widget: the application routes a drop only to the
            // target of a running drag.
            static_cast<QObject&>(input).event(&drop);
            break;
        }
        case Way::SetByCode:
            // Unlike the other ways this ignores the cursor: the text is appended and the whole
            // content set anew.
            input.setText(input.text() + text);
            break;
    }
}

// A window with the input and a second field to move the focus to.
struct Form {
    // The input is 300 px wide, and tests count on it: half of the focus line is 150 px, and x =
    // 150 is the middle of the underline.
    explicit Form(int flags = 0, LineInput::InputFilter filter = LineInput::NoFilter)
        : input(&window, kCaption, -1, st().fontRegular15, st().fontRegular12, flags, filter),
          other(&window)
    {
        window.resize(420, 160);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        input.setGeometry(20, 20, 300, input.sizeHint().height());
        other.setGeometry(20, 110, 200, 30);
    }

    // Waits for activation as well as exposure, because a widget has the focus only in an active
    // window. On false the test cannot go on, so callers wrap the call in QVERIFY.
    bool show()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 5000);
    }

    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test runs on.
    void focusInput()
    {
        input.setFocus(Qt::OtherFocusReason);
        QVERIFY(input.hasFocus());
    }

    // Giving the focus to the second field makes the input lose it, which is what starts its check
    // and the animations back.
    void leaveInput()
    {
        other.setFocus(Qt::OtherFocusReason);
        QVERIFY(!input.hasFocus());
    }

    // The x is in the input's own coordinates, and the row is that of its underline.
    QColor lineAt(int x) { return guitest::pixelAt(&input, QPoint(x, input.underlineY())); }

    // Declared before both fields, as it is their parent. Members are destroyed in reverse order,
    // so the fields are gone before the window, which would otherwise try to delete children that
    // are not on the heap.
    QWidget window;
    LineInput input;
    QLineEdit other;
    guitest::FakeAnimationClock clock;
};

}  // namespace

// Most tests build a Form on the stack, show it, move the focus between its two fields and step
// the fake clock, then compare offsets, colours and text with values from the theme. The focus and
// caption animations take 180 ms, so advancing by that much brings them to their end. The tests on
// length limits build a plain window with one input instead and feed it through putIn().
class TestLineInput : public QObject {
    Q_OBJECT

private slots:
    // The manager is one shared instance, so it is shut down after each test function and data
    // row. The widgets on that test's stack are gone by then.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void captionRisesAndFalls()
    {
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        QCOMPARE(input.captionOffset(), input.captionDownOffset());
        // The offsets grow upwards: the raised caption lies one text line plus px8 - px2 above its
        // resting place.
        QCOMPARE(input.captionUpOffset(),
                 input.captionDownOffset() + st().fontRegular15->height + st().px8 - st().px2);
        guitest::saveScreenshot(&form.window, QStringLiteral("lineinput_empty"));

        form.focusInput();
        // Half of the 180 ms, so caption and line must both be halfway, at 150 of 300 px for the
        // line. One pixel of tolerance covers rounding.
        form.clock.advance(90);
        QVERIFY(input.isCaptionAnimating());
        const int middle = (input.captionDownOffset() + input.captionUpOffset()) / 2;
        QVERIFY(qAbs(input.captionOffset() - middle) <= 1);
        QVERIFY(qAbs(input.focusLineLength() - 150) <= 1);
        form.clock.advance(90);
        QVERIFY(!input.isCaptionAnimating());
        QCOMPARE(input.captionOffset(), input.captionUpOffset());
        QCOMPARE(input.focusLineLength(), input.width());
        QCOMPARE(input.shownCaptionColor(), st().inputFocus->color);
        guitest::saveScreenshot(&form.window, QStringLiteral("lineinput_focused"));

        form.leaveInput();
        // With no text and no focus, caption and line go all the way back.
        form.clock.advance(180);
        QCOMPARE(input.captionOffset(), input.captionDownOffset());
        QCOMPARE(input.focusLineLength(), 0);

        // A filled field keeps the caption up when it loses the focus.
        form.focusInput();
        // Lets the caption arrive first, so that its staying up below is due to the text and not
        // to an unfinished animation.
        form.clock.advance(180);
        QTest::keyClicks(&input, QStringLiteral("me"));
        form.leaveInput();
        form.clock.advance(180);
        QCOMPARE(input.captionOffset(), input.captionUpOffset());
        QCOMPARE(input.focusLineLength(), 0);
        guitest::saveScreenshot(&form.window, QStringLiteral("lineinput_filled"));
    }

    // An animation turned round early must not take the full 180 ms for the way back, nor jump to
    // an end first.
    void reversalMidAnimation()
    {
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        form.focusInput();
        form.clock.advance(60);
        const int covered = input.focusLineLength();
        // 60 of 180 ms on a 300 px line gives 100 px; the bounds leave room for rounding.
        QVERIFY(covered > 90 && covered < 110);
        const int offset = input.captionOffset();
        form.leaveInput();
        // Back from where it was, in the time it took to get there.
        form.clock.advance(10);
        // Equality is allowed here: the caption's path is short, so 10 ms may not amount to a
        // whole pixel. The line covers more and must have shrunk.
        QVERIFY(input.captionOffset() <= offset);
        QVERIFY(input.focusLineLength() < covered);
        // Now 50 ms after the turn, less than the 60 ms it went forward, so it still runs. The
        // next step makes it 70 ms, and it has to be over.
        form.clock.advance(40);
        QVERIFY(input.isFocusLineAnimating());
        form.clock.advance(20);
        QVERIFY(!input.isFocusLineAnimating());
        QCOMPARE(input.focusLineLength(), 0);
        QCOMPARE(input.captionOffset(), input.captionDownOffset());
    }

    void mandatory()
    {
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        input.setMandatory(true);
        // An empty mandatory field is invalid from the start, but the error is shown only once the
        // field loses the focus.
        QVERIFY(!input.isValid());
        QSignalSpy validity(&input, &LineInput::checkedValidity);
        form.focusInput();
        form.leaveInput();
        form.clock.advance(180);
        QVERIFY(input.isError());
        // Reads the last report, as the check may run more than once. The error state above comes
        // first, so that a check that never ran fails there.
        QCOMPARE(validity.last().at(0).toBool(), false);
        QCOMPARE(input.shownCaption(), kCaption + QStringLiteral(" is mandatory"));
        QCOMPARE(input.shownCaptionColor(), st().warningRed->color);
        QCOMPARE(form.lineAt(5), st().warningRed->color);
        guitest::saveScreenshot(&form.window, QStringLiteral("lineinput_error"));

        form.focusInput();
        // One typed letter clears the error at once, without waiting for the field to be left
        // again.
        QTest::keyClick(&input, Qt::Key_A);
        QVERIFY(!input.isError());
        QCOMPARE(input.shownCaption(), kCaption);
        QVERIFY(input.isValid());
    }

    // The expected message is the given text, or the caption with " is incorrect" when none is
    // given. Valid rows expect the plain caption. An empty text passes, because the field is not
    // mandatory.
    void emailValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("invalidText");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("abc with a message") << "abc"
                                            << "Not an address" << false << "Not an address";
        QTest::newRow("abc without a message")
            << "abc" << QString() << false << (kCaption + QStringLiteral(" is incorrect"));
        QTest::newRow("address") << "someone@example.com" << QString() << true << kCaption;
        QTest::newRow("empty optional") << QString() << QString() << true << kCaption;
    }

    void emailValidation()
    {
        QFETCH(QString, text);
        QFETCH(QString, invalidText);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        input.setInputFilter(LineInput::EmailValidation, invalidText);
        QCOMPARE(input.validation(), int(LineInput::EmailValidation));
        form.focusInput();
        // The check never blocks typing.
        QTest::keyClicks(&input, text);
        QCOMPARE(input.text(), text);
        // The check runs here, on losing the focus; until then any text is accepted.
        form.leaveInput();
        QCOMPARE(input.isValid(), valid);
        QCOMPARE(input.isError(), !valid);
        QCOMPARE(input.shownCaption(), message);
        if (!valid) {
            form.focusInput();
            QTest::keyClick(&input, Qt::Key_D);
            QVERIFY(!input.isError());
            QCOMPARE(input.shownCaption(), kCaption);
        }
    }

    void setErrorMessage()
    {
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        QVERIFY(input.isValid());
        input.setError(true, QStringLiteral("Already taken"));
        QVERIFY(!input.isValid());
        // While an error stands, a second one does not replace its message. The first text stays
        // until setError(false) clears it.
        input.setError(true, QStringLiteral("Another text"));
        QCOMPARE(input.shownCaption(), QStringLiteral("Already taken"));
        QCOMPARE(input.shownCaptionColor(), st().warningRed->color);
        input.setError(false);
        QCOMPARE(input.shownCaption(), kCaption);
        QVERIFY(input.isValid());
    }

    void digitsFilter()
    {
        Form form(0, LineInput::Digits);
        QVERIFY(form.show());
        form.focusInput();
        // Each character is a key of its own, and those that are no digits are dropped one by one.
        QTest::keyClicks(&form.input, QStringLiteral("a1b2-3c"));
        QCOMPARE(form.input.text(), QStringLiteral("123"));
    }

    void prefixElidedAtItsStart()
    {
        Form form;
        QVERIFY(form.show());
        LineInput& input = form.input;
        const QString prefix = QStringLiteral("https://example.com/join/");
        input.setPrefix(prefix);
        // The prefix takes the caption's resting place, so the caption is up without focus or
        // text.
        QCOMPARE(input.captionOffset(), input.captionUpOffset());
        const int advance = st().fontRegular15->metrics.horizontalAdvance(prefix);
        // The typed text starts right after the whole prefix.
        QCOMPARE(input.textMargins().left(), advance);
        // The caption stays up through a focus change with an empty text.
        form.focusInput();
        form.leaveInput();
        form.clock.advance(180);
        QCOMPARE(input.captionOffset(), input.captionUpOffset());

        form.focusInput();
        QTest::keyClicks(&input, QStringLiteral("averyveryverylongchannelname"));
        const int textAdvance = st().fontRegular15->metrics.horizontalAdvance(input.text());
        // Once prefix and text no longer fit together, the text gets the room and the prefix the
        // rest: with a width of 300 and a text of 200 px, 300 - 200 - 3 = 97.
        QCOMPARE(input.textMargins().left(), input.width() - textAdvance - 3);
        // Confirms that the text was long enough to shorten the prefix at all.
        QVERIFY(input.textMargins().left() < advance);
        guitest::saveScreenshot(&form.window, QStringLiteral("lineinput_prefix"));
    }

    void captionInsideHidesWhenTyping()
    {
        Form form(LineInput::CaptionInside);
        QVERIFY(form.show());
        LineInput& input = form.input;
        // Long enough to reach past x = 60, where the count of dark pixels starts.
        input.setPlaceholderText(QStringLiteral("Filter the long list of names"));
        // Dark caption pixels right of where one typed letter goes.
        const auto captionPixels = [&] {
            const QImage image = form.window.grab(input.geometry()).toImage();
            int count = 0;
            // Above the lines, right of where one typed letter goes.
            const int bottom = int((input.underlineY() - st().px2) * image.devicePixelRatio());
            for (int y = 0; y < bottom; ++y)
                for (int x = 60; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 200)
                        ++count;
            return count;
        };
        QVERIFY(captionPixels() > 0);
        form.focusInput();
        form.clock.advance(180);
        QVERIFY(!input.isCaptionAnimating());
        // In this style the focus draws no growing line, and the caption stays where it is.
        QCOMPARE(input.focusLineLength(), 0);
        // A narrow letter that stays left of x = 60, so that every dark pixel counted after it
        // would belong to the caption.
        QTest::keyClick(&input, Qt::Key_I);
        QCOMPARE(captionPixels(), 0);
        QTest::keyClick(&input, Qt::Key_Backspace);
        QVERIFY(captionPixels() > 0);
    }

    void lineColours()
    {
        Form form;
        QVERIFY(form.show());
        QCOMPARE(form.lineAt(150), st().inputBorder->color);
        form.focusInput();
        form.clock.advance(180);
        QCOMPARE(form.lineAt(150), st().inputFocus->color);
        // A colour set by the caller replaces both the focus colour, here, and the border colour,
        // after the focus has left.
        form.input.setLineColor(QColor(10, 20, 200));
        QCOMPARE(form.lineAt(150), QColor(10, 20, 200));
        form.leaveInput();
        form.clock.advance(180);
        QCOMPARE(form.lineAt(150), QColor(10, 20, 200));
    }

    void readOnlyHasNoFocusLine()
    {
        Form form;
        QVERIFY(form.show());
        form.input.setReadOnly(true);
        form.focusInput();
        form.clock.advance(180);
        // The field does take the focus, so the unchanged border colour comes from being read-only
        // and not from a missing focus.
        QVERIFY(form.input.hasFocus());
        QCOMPARE(form.lineAt(150), st().inputBorder->color);
    }

    void codePointsStayWholeAtTheLimit_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");

        // In UTF-16 the face takes two units and the flag four, being two code points of two units
        // each. Limits and cursor positions count these units.
        const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        // Man, joiner, woman, joiner, girl: eight units.
        const QString family = QString::fromUtf8(
            "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        const QString eight = QStringLiteral("abcdefgh");
        const QString nine = QStringLiteral("abcdefghi");

        struct Case {
            const char* name;
            int limit;
            QString before;
            int cursor;
            QString added;
            QString expected;
            int expectedCursor;
            bool single;  // one key's or one commit's text
        };
        // Text that arrives as one piece goes in whole or not at all: half of the flag would fit
        // behind eight letters, yet nothing is added. A longer text is cut between its characters:
        // "x" and an emoji after eight letters leave "x" in, as 9 + 2 is over 10. Of four emoji
        // after "abc", three fit, 3 + 6 = 9. Without a limit, 9 + 8 + 4 + 2 = 23 units remain.
        const QList<Case> cases = {
            {"emoji before the limit", 10, eight, 8, grin, eight + grin, 10, true},
            {"emoji across the limit", 10, nine, 9, grin, nine, 9, true},
            {"emoji at a full field", 10, QStringLiteral("abcdefghij"), 10, grin,
             QStringLiteral("abcdefghij"), 10, true},
            {"emoji across the limit mid-text", 10, nine, 3, grin, nine, 3, true},
            {"flag fits", 10, QStringLiteral("abcdef"), 6, flag, QStringLiteral("abcdef") + flag,
             10, true},
            {"flag across the limit by one", 10, QStringLiteral("abcdefg"), 7, flag,
             QStringLiteral("abcdefg"), 7, true},
            {"half a flag fits", 10, eight, 8, flag, eight, 8, true},
            {"family fits", 10, QStringLiteral("ab"), 2, family, QStringLiteral("ab") + family, 10,
             true},
            {"family across the limit", 10, QStringLiteral("abc"), 3, family, QStringLiteral("abc"),
             3, true},
            {"no limit", -1, nine, 9, family + flag + grin, nine + family + flag + grin, 23, true},
            {"text then emoji across", 10, eight, 8, QStringLiteral("x") + grin,
             eight + QStringLiteral("x"), 9, false},
            {"text then emoji across mid-text", 10, eight, 3, QStringLiteral("x") + grin,
             QStringLiteral("abcxdefgh"), 4, false},
            {"emojis up to the limit", 10, QStringLiteral("abc"), 3, grin + grin + grin + grin,
             QStringLiteral("abc") + grin + grin + grin, 9, false},
        };
        const QList<QPair<Way, const char*>> ways = {{Way::Typed, "typed"},
                                                     {Way::Pasted, "pasted"},
                                                     {Way::Committed, "committed"},
                                                     {Way::Dropped, "dropped"},
                                                     {Way::SetByCode, "set by code"}};
        // Each case is combined with each way of input, except where the way cannot express the
        // case.
        for (const auto& [way, wayName] : ways) {
            for (const Case& c : cases) {
                // putIn() sends typed text as one key, so a text of several characters makes no
                // sense there.
                if (way == Way::Typed && !c.single)
                    continue;
                // Dropping and setting from code put the text at the end.
                const bool atEnd = way == Way::Dropped || way == Way::SetByCode;
                if (atEnd && c.cursor != c.before.size())
                    continue;
                // Setting the text puts the cursor at its end, so that way expects the length of
                // the result.
                QTest::addRow("%s, %s", wayName, c.name)
                    << int(way) << c.limit << c.before << c.cursor << c.added << c.expected
                    << (way == Way::SetByCode ? int(c.expected.size()) : c.expectedCursor);
            }
        }
    }

    void codePointsStayWholeAtTheLimit()
    {
        QFETCH(int, way);
        QFETCH(int, limit);
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        QFETCH(int, expectedCursor);

        QWidget window;
        window.resize(420, 100);
        LineInput input(&window, kCaption, limit, st().fontRegular15, st().fontRegular12);
        input.setGeometry(10, 10, 400, input.sizeHint().height());
        QVERIFY(guitest::showAndExpose(&window));
        input.setFocus(Qt::OtherFocusReason);
        // The starting text is set before the listener is connected, so that only changes made by
        // putIn() are recorded.
        input.setText(before);
        input.setCursorPosition(cursor);

        // No listener sees a broken text, not even for a moment.
        QStringList seen;
        connect(&input, &QLineEdit::textChanged, &input,
                [&seen](const QString& text) { seen.append(text); });
        putIn(input, Way(way), added);

        QCOMPARE(input.text(), expected);
        QCOMPARE(input.cursorPosition(), expectedCursor);
        for (const QString& text : seen)
            QVERIFY2(wholeCodePoints(text), qPrintable(text));
        // A listener that heard nothing would pass the loop above without a check, so a changed
        // text must have been reported.
        if (expected != before)
            QVERIFY(!seen.isEmpty());
        // The last text reported has to be the final one, so a later correction may not happen
        // silently. When nothing was reported, the text must be the one from before.
        QCOMPARE(seen.isEmpty() ? before : seen.last(), expected);
        if (limit >= 0)
            QVERIFY(input.text().size() <= limit);
    }

    // Without a limit nothing is cut, however long the text (a caption pasted
    // from a document, say), and an emoji at any length stays whole.
    void noLimitKeepsLongText_data()
    {
        // The value -1 means no limit. Typing is left out, since one key does not bring a text
        // this long.
        QTest::addColumn<int>("way");
        QTest::addRow("pasted") << int(Way::Pasted);
        QTest::addRow("committed") << int(Way::Committed);
        QTest::addRow("set by code") << int(Way::SetByCode);
    }

    void noLimitKeepsLongText()
    {
        QFETCH(int, way);
        QWidget window;
        window.resize(420, 100);
        LineInput input(&window, kCaption, -1, st().fontRegular15, st().fontRegular12);
        input.setGeometry(10, 10, 400, input.sizeHint().height());
        QVERIFY(guitest::showAndExpose(&window));
        input.setFocus(Qt::OtherFocusReason);

        const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        QString text;
        // Each round adds 5 + 4 + 1 = 10 units, so it ends at 40000 after 4000 rounds. That is
        // beyond 32767, the default maximum length of a QLineEdit, which would cut the text if it
        // were still in force.
        while (text.size() < 40000)
            text += QStringLiteral("word ") + thumb + QLatin1Char(' ');
        putIn(input, Way(way), text);
        // The sizes come first, because a short failure message with two numbers says more than
        // two texts of 40000 units.
        QCOMPARE(input.text().size(), text.size());
        QCOMPARE(input.text(), text);
    }

    // Return, Enter and Escape while an input method composes are left to
    // it: the field does not report Return, and neither key reaches the form
    // around it. Committed or replaced by code, the composition is over and
    // the keys act again.
    void compositionKeepsItsKeys_data()
    {
        // The second column names how the composition ends: its text is committed, code replaces
        // the content, or an empty event gives it up.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("end");
        QTest::newRow("return, committed") << int(Qt::Key_Return) << QStringLiteral("commit");
        QTest::newRow("enter, set by code") << int(Qt::Key_Enter) << QStringLiteral("code");
        QTest::newRow("escape, committed") << int(Qt::Key_Escape) << QStringLiteral("commit");
        QTest::newRow("escape, given up") << int(Qt::Key_Escape) << QStringLiteral("drop");
    }

    void compositionKeepsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, end);
        Form form;
        QVERIFY(form.show());
        form.focusInput();
        LineInput& input = form.input;
        // Sits on the window as an event filter. A key press reaches it only when the input leaves
        // the event unaccepted and Qt passes it on to the parent.
        struct KeyCounter : QObject {
            int keys = 0;
            int wanted = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress &&
                    static_cast<QKeyEvent*>(event)->key() == wanted)
                    ++keys;
                // Only counts; the event goes on its normal way.
                return false;
            }
        } around;
        around.wanted = key;
        form.window.installEventFilter(&around);
        QSignalSpy returns(&input, &QLineEdit::returnPressed);
        QTest::keyClicks(&input, QStringLiteral("abc"));
        // Carries preedit text without a commit, so the input is composing. The "de" is not part
        // of text(), which still reads "abc" below.
        QInputMethodEvent composing(QStringLiteral("de"), {});
        QCoreApplication::sendEvent(&input, &composing);
        QTest::keyClick(&input, Qt::Key(key));
        // One check for both: no returnPressed from the field and no key at the window.
        QCOMPARE(returns.count() + around.keys, 0);
        QCOMPARE(input.text(), QStringLiteral("abc"));

        if (end == QLatin1String("commit")) {
            putIn(input, Way::Committed, QStringLiteral("de"));
        } else if (end == QLatin1String("code")) {
            input.setText(QStringLiteral("abcde"));
        } else {
            // Neither preedit nor commit text: the composition ends and nothing is inserted, so
            // "abc" remains.
            QInputMethodEvent dropped;
            QCoreApplication::sendEvent(&input, &dropped);
        }
        QTest::keyClick(&input, Qt::Key(key));
        // Only Return and Enter are reported by the field, but all three keys must now reach the
        // window, exactly once.
        const bool isReturn = key != Qt::Key_Escape;
        QCOMPARE(returns.count(), isReturn ? 1 : 0);
        QCOMPARE(around.keys, 1);
        QCOMPARE(input.text(),
                 end == QLatin1String("drop") ? QStringLiteral("abc") : QStringLiteral("abcde"));
    }

    // A validator a caller sets still decides, and the guard stays in front of it.
    void callerValidatorKeepsWholeCodePoints()
    {
        LineInput input(nullptr, kCaption, 10, st().fontRegular15, st().fontRegular12);
        auto* noAt =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^@]*")), &input);
        input.setValidator(noAt);
        // The caller gets back the validator it set, not the one that guards the code points.
        QCOMPARE(input.validator(), noAt);
        // Nine letters and two units make 11, one over the limit of 10. The emoji is left out as a
        // whole rather than cut in half.
        input.setText(QStringLiteral("abcdefghi") + QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCOMPARE(input.text(), QStringLiteral("abcdefghi"));
        input.setText(QStringLiteral("abc"));
        input.end(false);
        // Refused by the caller's pattern, although there is room. The "d" after it shows that
        // other text still gets in.
        input.insert(QStringLiteral("@"));
        QCOMPARE(input.text(), QStringLiteral("abc"));
        input.insert(QStringLiteral("d"));
        QCOMPARE(input.text(), QStringLiteral("abcd"));
        // Lowering the limit keeps whole code points too.
        input.setText(QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80"));
        // The content has four units, and cutting at 3 would split the emoji, so the text falls
        // back to "ab".
        input.setMaxLength(3);
        QCOMPARE(input.text(), QStringLiteral("ab"));
    }

    void sizeHint()
    {
        LineInput input(nullptr, QStringLiteral("Name"), 20, st().fontRegular15, st().fontRegular12,
                        0);
        const int average = st().fontRegular15->metrics.averageCharWidth();
        // The width follows from the maximum length: 20 characters of 8 px on average would give
        // 20 * 8 * 1.1 = 176.
        QCOMPARE(input.sizeHint().width(), qRound(20 * average * 1.1));
        QCOMPARE(input.sizeHint().height(), st().fontRegular12->height + input.captionUpOffset());
        QCOMPARE(input.minimumSizeHint(), input.sizeHint());
        input.setStyleFlags(LineInput::CaptionInside);
        // A caption inside the field needs no room above the text, so the height is one line plus
        // px8.
        QCOMPARE(input.sizeHint().height(), st().px8 + st().fontRegular15->height);
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestLineInput)

#include "tst_lineinput.moc"
