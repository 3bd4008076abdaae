// The text input on a private X server with a window manager (focus needs an active window that no
// other test takes): height, limit, keys with the new-line preference, pasted media and the emoji
// resources.

#include "tests/gui/support/guitest.h"

#include "config/appsettings.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/emojiurl.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/textinput.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

using crv::gui::TextInput;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

const QString kCaption = QStringLiteral("About");

// A window with the input under test and a line edit that can take the focus away. The window is
// declared first because the others need it as parent, and so it is destroyed last: the two child
// members leave it before it could delete them.
struct Form {
    explicit Form(int flags, const QString& caption = kCaption)
        : input(&window, crv::gui::Color(Qt::black), crv::gui::Color(Qt::white), caption,
                st().fontRegular15, st().fontRegular12, flags),
          other(&window)
    {
        window.resize(420, 400);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        input.move(20, 20);
        // Only the width is chosen here; the height stays as the input has set it from its own
        // content.
        input.resize(300, input.height());
        other.setGeometry(20, 360, 100, 25);
    }

    // Keyboard focus works only in an active window, so the tests that type or move the focus
    // depend on this result. It is false if the window is not exposed or has not become active
    // within 5 seconds.
    bool show()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 5000);
    }

    // Works out the height the input should have, independently of its own resizing. The
    // document's height is rounded up, so 35.2 counts as 36; unless the underline is switched off,
    // two style paddings are added; the result is then held between the minimum and the maximum.
    int wantedHeight() const
    {
        const int d = int(std::ceil(input.document()->size().height()));
        const int e = (input.styleFlags() & TextInput::NoUnderline) ? d : d + st().px8 + st().px2;
        return qBound(input.minHeight(), e, input.maxHeight());
    }

    QWidget window;
    TextInput input;
    QLineEdit other;
    // Drives animations by hand: a test advances it by a number of its choosing and does not wait
    // for real time to pass.
    guitest::FakeAnimationClock clock;
};

// Counts the pixels close to the warning red. Each channel may be off by up to 15, which still
// accepts slightly blended pixels at the edges of letters. The widget is drawn into an image, so
// nothing is read from the screen.
int redPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    const QColor red = st().warningRed->color;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - red.red()) < 16 && qAbs(c.green() - red.green()) < 16 &&
                qAbs(c.blue() - red.blue()) < 16)
                ++count;
        }
    return count;
}

}  // namespace

class TestTextInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Emoji pictures are cut from these sprites, so they are loaded once, before the first
        // test that looks one up.
        const auto& sizes = st().emojiSizes;
        crv::emoji::loadSprites(sizes.normal.pixel, sizes.large.pixel, sizes.picker.pixelSize,
                                sizes.small.pixel);
        // The tests below count on this value: Return alone then emits returnPressed, and Shift
        // with Return starts a new line.
        crv::config::appSettings().setNewLineKey(2);
        // QSignalSpy stores signal arguments as QVariant, which needs this pointer type to be
        // known; mediaPasted carries one.
        qRegisterMetaType<const QMimeData*>();
    }

    // The animation manager is one shared instance, so it is shut down after each test and not
    // left running into the next. The test's Form is already destroyed at this point.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void growsAndShrinks()
    {
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        const int line = st().fontRegular15->metrics.lineSpacing();
        // Room for three lines above the minimum. The loop below makes seven lines, so the text
        // outgrows the maximum and the height has to stop there.
        input.setHeightRange(input.minHeight(), input.minHeight() + 3 * line);
        QCOMPARE(input.height(), input.minHeight());
        QSignalSpy changed(&input, &TextInput::heightChanged);
        input.setFocus();
        QTest::keyClicks(&input, QStringLiteral("one"));
        int heights = 0;
        int last = input.height();
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(&input, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(&input, QStringLiteral("more"));
            QCOMPARE(input.height(), form.wantedHeight());
            if (input.height() != last) {
                ++heights;
                // One new line may add at most one line height; the extra pixel allows for
                // rounding the document's height up.
                QVERIFY(input.height() - last <= line + 1);
                last = input.height();
            }
            // The signal count must equal the number of real height changes. Once the maximum is
            // reached, further lines must not emit anything.
            QCOMPARE(changed.count(), heights);
        }
        QCOMPARE(input.height(), input.maxHeight());
        QVERIFY(heights >= 2);
        guitest::saveScreenshot(&form.window, QStringLiteral("textinput_tall"));
        // Deleting every line brings it back down, one signal per change.
        while (!input.toPlainText().isEmpty()) {
            QTest::keyClick(&input, Qt::Key_Backspace);
            // While the text is still taller than the maximum, the height stays put; it starts to
            // fall only when the document fits again.
            QCOMPARE(input.height(), form.wantedHeight());
            if (input.height() != last) {
                ++heights;
                last = input.height();
            }
            QCOMPARE(changed.count(), heights);
        }
        QCOMPARE(input.height(), input.minHeight());
    }

    void lengthLimit()
    {
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMaxLength(10);
        guitest::saveScreenshot(&form.window, QStringLiteral("textinput_empty"));
        input.setFocus();
        // Moves the focus animation on by 180 on the fake clock before the picture is taken.
        form.clock.advance(180);
        guitest::saveScreenshot(&form.window, QStringLiteral("textinput_focused"));
        QTest::keyClicks(&input, QStringLiteral("abcdefghij"));
        // Exactly ten characters fill the limit and are no error; only the eleventh is refused and
        // reported.
        QVERIFY(!input.isError());
        guitest::saveScreenshot(&form.window, QStringLiteral("textinput_filled"));
        QTest::keyClick(&input, Qt::Key_K);
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghij"));
        QVERIFY(input.isError());
        // The error replaces the caption's text, so the message starts with the caption itself:
        // "About is limited to 10 chars".
        QCOMPARE(input.captionLabel()->text(),
                 kCaption + QStringLiteral(" is limited to 10 chars"));
        QVERIFY(redPixels(input.captionLabel()) > 0);
        guitest::saveScreenshot(&form.window, QStringLiteral("textinput_error"));
        QTest::keyClick(&input, Qt::Key_Backspace);
        // The first edit that fits again clears the error and brings the plain caption back.
        QVERIFY(!input.isError());
        QCOMPARE(input.captionLabel()->text(), kCaption);
    }

    void pasteIntoEmptyFieldIsCut()
    {
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMaxLength(10);
        input.setFocus();
        QApplication::clipboard()->setText(QStringLiteral("01234567890123456789"));
        input.paste();
        // Of the twenty characters the first ten stay. Unlike a paste into a field that already
        // has text, this cut is not shown as an error.
        QCOMPARE(input.toPlainText(), QStringLiteral("0123456789"));
        QVERIFY(!input.isError());
    }

    void pasteIntoFilledFieldKeepsTheLimit_data()
    {
        QTest::addColumn<int>("pasted");
        QTest::newRow("a few over") << 12;
        QTest::newRow("a whole page") << 100000;
    }

    // A paste that takes a filled field over its limit loses the pasted
    // characters past the limit, however many, and leaves the caret at the
    // end of what was kept.
    void pasteIntoFilledFieldKeepsTheLimit()
    {
        QFETCH(int, pasted);
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMaxLength(10);
        input.setFocus();
        QTest::keyClicks(&input, QStringLiteral("abcd"));
        // The caret now stands between "c" and "d", so the test can tell a cut of the pasted text
        // from a cut at the end of the field, which would lose the "d".
        QTest::keyClick(&input, Qt::Key_Left);
        QString text;
        for (int i = 0; i < pasted; ++i)
            text.append(QChar(u'0' + i % 10));
        QApplication::clipboard()->setText(text);
        input.paste();
        // Four characters are there and six fit: "012345" goes in before the "d", which keeps its
        // place. The caret ends at 3 + 6 = 9, after the last pasted character that was kept.
        QCOMPARE(input.toPlainText(), QStringLiteral("abc012345d"));
        QCOMPARE(input.textCursor().position(), 9);
        QVERIFY(input.isError());
        QCOMPARE(input.captionLabel()->text(),
                 kCaption + QStringLiteral(" is limited to 10 chars"));
    }

    // A cut at the limit never leaves half of an emoji behind.
    void limitKeepsEmojiWhole_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("pasted into the empty field") << "paste";
        QTest::newRow("limit lowered") << "limit";
    }

    void limitKeepsEmojiWhole()
    {
        QFETCH(QString, way);
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        // The emoji is a surrogate pair, so the text is 9 + 2 = 11 units long. A plain cut at 10
        // would leave the first half of the pair; the whole emoji has to go, which leaves 9.
        const QString text = QStringLiteral("abcdefghi") + QString::fromUtf8("\U0001F600");
        if (way == QLatin1String("paste")) {
            input.setMaxLength(10);
            input.setFocus();
            QApplication::clipboard()->setText(text);
            input.paste();
        } else {
            // No limit is set yet, so the full text goes in; lowering the limit afterwards has to
            // shorten text that is already there.
            input.setPlainText(text);
            QCOMPARE(input.toPlainText(), text);
            input.setMaxLength(10);
        }
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghi"));
    }

    void returnWithNewLinePreference()
    {
        // Checks the precondition from initTestCase(), since with another preference the keys
        // below would have other meanings.
        QCOMPARE(crv::config::appSettings().newLineKey(), quint8(2));
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        QSignalSpy returns(&input, &TextInput::returnPressed);
        QTest::keyClicks(&input, QStringLiteral("ab"));
        QTest::keyClick(&input, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(input.toPlainText(), QStringLiteral("ab\n"));
        QCOMPARE(returns.count(), 0);
        QTest::keyClick(&input, Qt::Key_Return);
        QCOMPARE(returns.count(), 1);
        QTest::keyClick(&input, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(returns.count(), 2);
        // With Alt the key neither sends nor starts a line: the signal count and the text both
        // stay as they were.
        QTest::keyClick(&input, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(returns.count(), 2);
        QCOMPARE(input.toPlainText(), QStringLiteral("ab\n"));
        QSignalSpy escapes(&input, &TextInput::escapePressed);
        QTest::keyClick(&input, Qt::Key_Escape);
        QCOMPARE(escapes.count(), 1);
        // Tab is swallowed: no tab character is inserted, and the focus does not move on to the
        // line edit.
        QTest::keyClick(&input, Qt::Key_Tab);
        QCOMPARE(input.toPlainText(), QStringLiteral("ab\n"));
        QVERIFY(input.hasFocus());
    }

    void pastedMedia_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("media");
        QTest::newRow("image") << "image" << true;
        QTest::newRow("local file") << "file" << true;
        QTest::newRow("web link") << "link" << false;
        // Nothing on the clipboard: nothing happens.
        QTest::newRow("empty clipboard") << "empty" << false;
    }

    void pastedMedia()
    {
        QFETCH(QString, kind);
        QFETCH(bool, media);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        // The file exists on disk for the length of the test, so the local URL names something
        // real.
        QTemporaryFile file;
        QVERIFY(file.open());
        // Created with new because setMimeData() below hands it to the clipboard, which then owns
        // it. For the empty row it has no format at all.
        auto* data = new QMimeData;
        if (kind == QLatin1String("image")) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            data->setImageData(image);
        } else if (kind == QLatin1String("file")) {
            data->setUrls({QUrl::fromLocalFile(file.fileName())});
        } else if (kind == QLatin1String("link")) {
            // A web address is offered both as a URL and as text. The URL alone must not make it
            // media; it goes in as its text.
            data->setUrls({QUrl(QStringLiteral("https://example.com/page"))});
            data->setText(QStringLiteral("https://example.com/page"));
        }
        QApplication::clipboard()->setMimeData(data);
        QSignalSpy pasted(&input, &TextInput::mediaPasted);
        input.paste();
        // Media is announced once and left to the receiver, so the field itself stays empty; the
        // other kinds emit nothing.
        QCOMPARE(pasted.count(), media ? 1 : 0);
        if (media)
            QCOMPARE(pasted.last().at(0).value<const QMimeData*>(),
                     QApplication::clipboard()->mimeData());
        QCOMPARE(input.toPlainText(), kind == QLatin1String("link")
                                          ? QStringLiteral("https://example.com/page")
                                          : QString());
    }

    void droppedMediaIsCopied_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("media");
        QTest::newRow("image") << QStringLiteral("image") << true;
        QTest::newRow("local file") << QStringLiteral("file") << true;
        QTest::newRow("text") << QStringLiteral("text") << false;
    }

    // A dropped picture or file goes to the owner and is taken as a copy
    // even when the source proposes a move, so that the source never deletes
    // it; dropped text is inserted with the action the source proposed.
    void droppedMediaIsCopied()
    {
        QFETCH(QString, kind);
        QFETCH(bool, media);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        QTemporaryFile file;
        QVERIFY(file.open());
        // The drag events below only point at this data and do not own it, so it stays on the
        // stack and has to outlive them.
        QMimeData data;
        if (kind == QLatin1String("image")) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            data.setImageData(image);
        } else if (kind == QLatin1String("file")) {
            data.setUrls({QUrl::fromLocalFile(file.fileName())});
        } else {
            data.setText(QStringLiteral("dropped words"));
        }
        QSignalSpy pasted(&input, &TextInput::mediaPasted);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const QPoint at(5, 5);
        // Shift together with both offered actions makes Qt propose a move. The next check
        // confirms that, as otherwise a copy in the results would prove nothing.
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        // A text edit is a scroll area and gets its drag events through the viewport, so they are
        // sent there.
        QCoreApplication::sendEvent(input.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        // Media turns the proposed move into a copy at each of the three stages, enter, move and
        // drop; text leaves the proposal as it is.
        QCOMPARE(enter.dropAction(), media ? Qt::CopyAction : Qt::MoveAction);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(input.viewport(), &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), media ? Qt::CopyAction : Qt::MoveAction);
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(input.viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), media ? Qt::CopyAction : Qt::MoveAction);
        QCOMPARE(pasted.count(), media ? 1 : 0);
        QCOMPARE(input.toPlainText(), media ? QString() : QStringLiteral("dropped words"));
    }

    void pastedTextStaysPlain_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString md =
            QStringLiteral("Read **this** and [the guide](https://example.org/guide), `run`");
        // Markdown and plain text are offered together. The asterisks, brackets and backticks are
        // expected literally and not turned into formatting.
        QTest::newRow("markdown first") << md << QString() << md << md;
        QTest::newRow("web page")
            << QString()
            << QStringLiteral("<p><b>Bold</b> and <a href=\"https://example.org\">a link</a></p>")
            << QStringLiteral("Bold and a link") << QStringLiteral("Bold and a link");
        // Without a plain version the text comes from the HTML: tags vanish, and the paragraph and
        // the list item become two lines.
        QTest::newRow("html without text")
            << QString() << QStringLiteral("<p>Hello <i>there</i></p><ul><li>one</li></ul>")
            << QString() << QStringLiteral("Hello there\none");
    }

    // Pasted text arrives as plain text whatever else the source offers: no
    // formatting or link target that the sent message would not carry.
    void pastedTextStaysPlain()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        auto* data = new QMimeData;
        // An empty column leaves its format out altogether, which is different from offering it
        // with no content.
        if (!markdown.isEmpty())
            data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        if (!html.isEmpty())
            data->setHtml(html);
        if (!text.isEmpty())
            data->setText(text);
        QApplication::clipboard()->setMimeData(data);
        QSignalSpy pasted(&input, &TextInput::mediaPasted);
        input.paste();
        QCOMPARE(pasted.count(), 0);
        // Blank space around the text is ignored; only the words and the breaks between them
        // count.
        QCOMPARE(input.toPlainText().trimmed(), expected);
        // The format at the document's start is the measure for all the others. In the web page
        // row a bold that survived on the first word would differ from the "and" after it.
        const QTextCharFormat plain = QTextCursor(input.document()).charFormat();
        for (QTextBlock block = input.document()->begin(); block.isValid(); block = block.next()) {
            QVERIFY(!block.textList());
            // A fragment is a run of characters with one format, so going through the fragments of
            // each block covers the whole text.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                QVERIFY2(!format.isAnchor(), qPrintable(it.fragment().text()));
                QCOMPARE(format.fontWeight(), plain.fontWeight());
                QCOMPARE(format.fontItalic(), plain.fontItalic());
                QCOMPARE(format.fontFixedPitch(), plain.fontFixedPitch());
            }
        }
    }

    void pastedHtmlReadsNoFile_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("style sheet link") << QStringLiteral(
            "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
            "href=\"%1\"></head><body><p>Pasted words</p></body></html>");
        QTest::newRow("imported style")
            << QStringLiteral("<style>@import url(\"%1\");</style><p>Pasted words</p>");
        QTest::newRow("picture") << QStringLiteral("<p>Pasted words<img src=\"%1\"></p>");
    }

    // Pasted HTML without plain text is inserted as its words; the files it
    // names are not opened (a pipe there would hold the program forever).
    void pastedHtmlReadsNoFile()
    {
        QFETCH(QString, html);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("sheet.css")));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // Opened for reading, the pipe lets this writer through.
        std::atomic<bool> opened{false};
        // Opening a pipe for writing waits until someone opens it for reading, so the thread hangs
        // in open() as long as nobody reads the file. If the paste does read it, the thread notes
        // that in the flag, writes one rule and closes, so the reader meets an end and does not
        // hang.
        std::thread writer([&pipe, &opened] {
            const int fd = ::open(pipe.constData(), O_WRONLY);
            if (fd < 0)
                return;
            // exchange() returns the old value, so only the side that sets the flag first sees
            // false. If the guard below was first, nothing is written and the thread just closes
            // the pipe.
            if (!opened.exchange(true))
                (void)!::write(fd, "p { color: red; }", 17);
            ::close(fd);
        });
        // Runs on every way out, also when a check fails and returns early. The thread must be
        // joined by then, as destroying a joinable std::thread ends the program. Being declared
        // after the thread, the flag and the directory, the guard runs before they go.
        const auto release = qScopeGuard([&] {
            if (!opened.exchange(true)) {
                // Nobody has read the pipe, so the guard opens the reading end itself to let the
                // waiting thread through. O_NONBLOCK makes this open return at once, and the
                // descriptor stays open until the thread has finished.
                const int fd = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
                writer.join();
                ::close(fd);
            } else {
                writer.join();
            }
        });
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        auto* data = new QMimeData;
        data->setHtml(html.arg(QString::fromLocal8Bit(pipe)));
        // A precondition: with plain text on offer, the HTML would not have to be looked at.
        QVERIFY(!data->hasText());
        QApplication::clipboard()->setMimeData(data);
        input.paste();
        // A picture can leave an object character in the text where it stood; it is taken out so
        // that one expectation serves all rows.
        QCOMPARE(input.toPlainText().trimmed().remove(QChar::ObjectReplacementCharacter),
                 QStringLiteral("Pasted words"));
        // A reader would have read the pipe to its end inside the paste.
        QVERIFY(!opened.load());
    }

    void copyWritesEmojiText_data()
    {
        // "ab", an emoji picture, "c", a line break, "de".
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        const QString e = crv::emoji::byIndex(5)->text;
        // Positions count document characters: "a" 0, "b" 1, the picture 2, "c" 3, the break 4,
        // "d" 5, "e" 6. The picture takes one position however long its emoji text is.
        QTest::newRow("all") << 0 << 7 << QStringLiteral("ab") + e + QStringLiteral("c\nde");
        QTest::newRow("the emoji alone") << 2 << 3 << e;
        QTest::newRow("after the emoji") << 3 << 6 << QStringLiteral("c\nd");
        QTest::newRow("before the emoji") << 0 << 2 << QStringLiteral("ab");
    }

    // Copying writes an emoji picture as its emoji, not as the object
    // character that holds the picture's place, and pasting it back keeps it.
    void copyWritesEmojiText()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        QTextCursor cursor = input.textCursor();
        cursor.insertText(QStringLiteral("ab"));
        QTextImageFormat picture;
        picture.setName(QStringLiteral("emoji://i5"));
        cursor.insertImage(picture);
        cursor.insertText(QStringLiteral("c\nde"));
        // Seven characters plus the final block end that a document counts as well.
        QCOMPARE(input.document()->characterCount(), 8);

        cursor.setPosition(from);
        // KeepAnchor leaves the other end at "from", so the characters from "from" up to but not
        // including "to" are selected.
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        input.setTextCursor(cursor);
        input.copy();
        QCOMPARE(QApplication::clipboard()->text(), expected);

        // Moving to the end drops the selection, so the paste adds to the text and does not
        // replace a part of it.
        cursor.movePosition(QTextCursor::End);
        input.setTextCursor(cursor);
        input.paste();
        const QString plain = input.toPlainText();
        QVERIFY2(plain.endsWith(expected), qPrintable(plain));
        // The first seven characters are the ones inserted above, with the picture's object
        // character among them; only what was pasted after them is checked.
        QVERIFY(!plain.mid(7).contains(QChar::ObjectReplacementCharacter));
    }

    void deletionTakesWholeEmoji_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");  // -1: the end
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        // Lengths in UTF-16 units matter for the carets below. The family is three emoji of 2
        // units with two joiners of 1, so 8 in all; the flag and the thumb with its skin tone have
        // 4 each, the keycap 3.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
        const QString keycap = QStringLiteral("1\uFE0F\u20E3");
        const int back = Qt::Key_Backspace;
        const int del = Qt::Key_Delete;
        QTest::newRow("family") << QStringLiteral("a") + family << -1 << back << "a";
        QTest::newRow("flag") << QStringLiteral("a") + flag << -1 << back << "a";
        QTest::newRow("skin tone") << QStringLiteral("a") + thumb << -1 << back << "a";
        QTest::newRow("keycap") << QStringLiteral("a") + keycap << -1 << back << "a";
        // Four regional indicators in a row pair up as two flags, and Backspace must take only the
        // last pair. Taking one indicator would leave a broken flag.
        QTest::newRow("two flags") << flag + flag << -1 << back << flag;
        // Position 4 is just after the thumb and before the family, so Backspace has to remove the
        // 4 units on the left and leave the 8 on the right alone.
        QTest::newRow("between emoji") << thumb + family << 4 << back << family;
        QTest::newRow("delete family") << family + QStringLiteral("b") << 0 << del << "b";
        QTest::newRow("delete tone") << QStringLiteral("a") + thumb << 1 << del << "a";
        // An accent on a letter is no emoji sequence: only the mark is removed and the "e" stays.
        QTest::newRow("combining mark") << QStringLiteral("ae\u0301") << -1 << back << "ae";
        QTest::newRow("plain letter") << QStringLiteral("ab") << -1 << back << "a";
    }

    // Backspace and Delete take one whole emoji sequence; a combining mark
    // on a letter still goes alone.
    void deletionTakesWholeEmoji()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        // Setting the text also clears the undo history, so the undo at the end can only take back
        // the deletion.
        input.setPlainText(text);
        QTextCursor cursor = input.textCursor();
        if (caret < 0)
            cursor.movePosition(QTextCursor::End);
        else
            cursor.setPosition(caret);
        input.setTextCursor(cursor);
        QTest::keyClick(&input, Qt::Key(key));
        QCOMPARE(input.toPlainText(), expected);
        // Undo brings the whole sequence back at once.
        input.undo();
        // One undo has to be enough: a sequence removed unit by unit in separate steps would come
        // back only in part.
        QCOMPARE(input.toPlainText(), text);
    }

    void undoPastTheLimit_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("typed") << QStringLiteral("typed");
        QTest::newRow("pasted") << QStringLiteral("pasted");
        QTest::newRow("pasted into empty") << QStringLiteral("empty");
    }

    // A refused key or the cut part of a paste is no undo step of its own:
    // undo goes back past it to the text before, redo comes back to the
    // text within the limit.
    void undoPastTheLimit()
    {
        QFETCH(QString, way);
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMaxLength(10);
        input.setFocus();
        const QString before = way == QLatin1String("empty") ? QString() : QStringLiteral("abcd");
        input.setPlainText(before);
        // Setting the text leaves the caret at the start, and the new characters are meant to
        // follow the old ones.
        input.moveCursor(QTextCursor::End);
        QString kept;
        if (way == QLatin1String("typed")) {
            // Seven keys for six free places: "e" to "j" go in and "k" is refused.
            QTest::keyClicks(&input, QStringLiteral("efghijk"));
            kept = QStringLiteral("abcdefghij");
        } else {
            QApplication::clipboard()->setText(QStringLiteral("0123456789abc"));
            input.paste();
            // What fits of the old text and the paste together: "abcd012345" after "abcd", or
            // "0123456789" in the empty field.
            kept = (before + QStringLiteral("0123456789")).left(10);
        }
        QCOMPARE(input.toPlainText(), kept);
        input.undo();
        QCOMPARE(input.toPlainText(), before);
        input.redo();
        QCOMPARE(input.toPlainText(), kept);
        // A second undo after the redo shows that the redo added no step of its own.
        input.undo();
        QCOMPARE(input.toPlainText(), before);
    }

    void navigationKeys()
    {
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setPlainText(QStringLiteral("first line\nsecond line"));
        input.setFocus();
        QTextCursor cursor = input.textCursor();
        cursor.setPosition(4);
        input.setTextCursor(cursor);
        QSignalSpy unhandled(&input, &TextInput::unhandledNavigationKey);
        QTest::keyClick(&input, Qt::Key_Up);
        // On the first line Up has no line to go to, so it jumps to the start of the text and
        // counts as handled. Only the next Up, with the caret already there, is passed on through
        // the signal.
        QCOMPARE(input.textCursor().position(), 0);
        QCOMPARE(unhandled.count(), 0);
        QTest::keyClick(&input, Qt::Key_Up);
        QCOMPARE(unhandled.count(), 1);
        QCOMPARE(unhandled.last().at(0).toInt(), int(Qt::Key_Up));

        // Two characters into the last line, the mirror case: Down goes to the end of the text
        // first, and only a key pressed there is reported.
        cursor.setPosition(input.document()->lastBlock().position() + 2);
        input.setTextCursor(cursor);
        QTest::keyClick(&input, Qt::Key_Down);
        QVERIFY(input.textCursor().atEnd());
        QCOMPARE(unhandled.count(), 1);
        QTest::keyClick(&input, Qt::Key_PageDown);
        QCOMPARE(unhandled.count(), 2);
        QCOMPARE(unhandled.last().at(0).toInt(), int(Qt::Key_PageDown));
    }

    // Return, Enter and Escape while an input method composes are left to
    // it: nothing is sent or closed, and the committed text stays as it is.
    // Once the composition is committed the keys act again.
    void compositionKeepsItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }

    void compositionKeepsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        QTest::keyClicks(&input, QStringLiteral("abc"));
        QSignalSpy returns(&input, &TextInput::returnPressed);
        QSignalSpy escapes(&input, &TextInput::escapePressed);
        // Preedit text without a commit string starts a composition. It is shown in the field but
        // is not part of the document, so toPlainText() below still gives "abc".
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(&input, &composing);
        QVERIFY(input.isComposing());
        QTest::keyClick(&input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(returns.count() + escapes.count(), 0);
        QCOMPARE(input.toPlainText(), QStringLiteral("abc"));
        QVERIFY(input.isComposing());

        // An event without preedit text ends the composition, and its commit string goes into the
        // document.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u4f60"));
        QApplication::sendEvent(&input, &commit);
        QVERIFY(!input.isComposing());
        QCOMPARE(input.toPlainText(), QStringLiteral("abc\u4f60"));
        QTest::keyClick(&input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The sum serves all rows: the two Enter keys raise returnPressed and Escape raises
        // escapePressed, one signal in either case.
        QCOMPARE(returns.count() + escapes.count(), 1);
    }

    // The limit counts committed text: a composition that reaches past it
    // is no error, while a commit past it keeps what fits, as a paste does.
    void limitCountsCommittedText()
    {
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMaxLength(10);
        input.setFocus();
        QTest::keyClicks(&input, QStringLiteral("abcdefghi"));
        // Nine characters and five composed ones would make 14, but the composed ones are not in
        // the document yet and do not count.
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QApplication::sendEvent(&input, &composing);
        QVERIFY(!input.isError());
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghi"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u4f60\u597d"));
        QApplication::sendEvent(&input, &commit);
        // One place is free, so the first of the two committed characters stays and the second is
        // dropped, which is reported as an error.
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghi\u4f60"));
        QVERIFY(input.isError());
        // A commit that replaces text before the caret fits again.
        QInputMethodEvent replace;
        // Takes out the two characters before the caret, "i" and the committed one, and puts "Q"
        // in: 10 - 2 + 1 = 9, which is below the limit again.
        replace.setCommitString(QStringLiteral("Q"), -2, 2);
        QApplication::sendEvent(&input, &replace);
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghQ"));
        QVERIFY(!input.isError());
        input.undo();
        QCOMPARE(input.toPlainText(), QStringLiteral("abcdefghi\u4f60"));
    }

    // The input method's caret rectangle, in window coordinates, is where
    // the caret is drawn, whatever the margins around the text.
    void candidateWindowAtCaret_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("lines");
        QTest::newRow("caption above") << int(TextInput::CaptionAbove) << 1;
        QTest::newRow("caption above, scrolled") << int(TextInput::CaptionAbove) << 12;
        QTest::newRow("no underline") << int(TextInput::NoUnderline) << 1;
    }

    void candidateWindowAtCaret()
    {
        QFETCH(int, flags);
        QFETCH(int, lines);
        Form form(flags);
        QVERIFY(form.show());
        TextInput& input = form.input;
        const int line = st().fontRegular15->metrics.lineSpacing();
        // Four lines above the minimum: the row with twelve lines has to scroll, the others do
        // not.
        input.setHeightRange(input.minHeight(), input.minHeight() + 4 * line);
        input.setFocus();
        // The input method asks the application's focus object for the caret, so the test waits
        // until the input is that object.
        QTRY_COMPARE(QApplication::focusObject(), &input);
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                QTest::keyClick(&input, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(&input, QStringLiteral("line %1").arg(i));
        }
        QInputMethodEvent composing(QStringLiteral("x"), {});
        QApplication::sendEvent(&input, &composing);
        // Confirms that the row really tests what it is for: with the caption above, the viewport
        // starts below the input's top, without it there is no such margin to forget.
        QCOMPARE(input.viewport()->pos().y() > 0, bool(flags & TextInput::CaptionAbove));
        if (lines > 4)
            QVERIFY(input.verticalScrollBar()->value() > 0);
        const QRect caret = input.cursorRect();
        // cursorRect() is relative to the viewport, while the input method's rectangle is in
        // window coordinates, so the corner is mapped to the window before the two are compared.
        const QPoint drawn = input.viewport()->mapTo(&form.window, caret.topLeft());
        const QRectF asked = QGuiApplication::inputMethod()->cursorRectangle();
        QVERIFY2(qAbs(asked.top() - drawn.y()) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(asked.top()).arg(drawn.y())));
        // Horizontally the rectangle may lie anywhere from the caret to one "x" further on, the
        // width of the composed letter, with a pixel of tolerance at both ends.
        QVERIFY(asked.left() >= drawn.x() - 1);
        QVERIFY(asked.left() <= drawn.x() + st().fontRegular15->metrics.horizontalAdvance('x') + 1);
        QCOMPARE(int(asked.height()), caret.height());
    }

    // A megabyte without a blank is pasted and typed after without holding
    // the program; once such a text is gone, lines break between words again.
    void longRunStaysQuick()
    {
        Form form(TextInput::NoUnderline, QString());
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setFocus();
        QString run;
        run.reserve(1000000);
        for (int i = 0; i < 1000000; ++i)
            run.append(QChar(u'a' + i % 26));
        QApplication::clipboard()->setText(run);
        QElapsedTimer timer;
        timer.start();
        input.paste();
        QTest::keyClick(&input, Qt::Key_Z);
        input.viewport()->repaint();
        // The time covers the paste, one more key and a full repaint, since the layout work may
        // fall into any of them.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(input.toPlainText().size(), 1000001);
        // Depending on the maximum, the field either reaches it or at least grows far beyond one
        // line.
        QVERIFY(input.height() == input.maxHeight() || input.height() > 20 * st().px8);

        input.selectAll();
        QTest::keyClick(&input, Qt::Key_Delete);
        QVERIFY(input.isEmpty());
        const QString words = QStringLiteral(
            "alpha beta gamma delta epsilon zeta eta theta iota "
            "kappa lambda mu nu xi omicron pi rho sigma tau");
        // The words are typed as one block, so positions in its layout are also positions in this
        // string.
        QTest::keyClicks(&input, words);
        const QTextLayout* layout = input.document()->firstBlock().layout();
        QVERIFY(layout->lineCount() > 1);
        // Starts at the second line, whose first character always has one before it. That
        // character must be a blank, or the line was broken inside a word.
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            QVERIFY2(words.at(start - 1) == QLatin1Char(' '), qPrintable(words.mid(start)));
        }
    }

    void mandatoryOnLeave()
    {
        Form form(TextInput::CaptionAbove);
        QVERIFY(form.show());
        TextInput& input = form.input;
        input.setMandatory(true);
        input.setFocus();
        // The empty field is checked when it loses the focus; setting it mandatory or entering it
        // does not have to report anything yet.
        form.other.setFocus();
        QVERIFY(input.isError());
        QCOMPARE(input.captionLabel()->text(), kCaption + QStringLiteral(" is mandatory"));
        // The grab takes in the input's children too, so the red caption is counted with it.
        QVERIFY(redPixels(&input) > 0);
        // The underline turns red too.
        const QPoint line(10, input.underlineY());
        QCOMPARE(guitest::pixelAt(input.viewport(), line), st().warningRed->color);
    }

    void emojiResources_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("index");  // -1: none
        // A resource name is a URL, whose scheme is always lower case.
        QTest::addColumn<int>("resourceIndex");
        QTest::newRow("index 5") << "emoji://i5" << 5 << 5;
        // Text that is no number reads as 0 and so gives the first emoji, and a number too large
        // for an int ends the same way. A number that can be read but lies past the table gives
        // none.
        QTest::newRow("not a number") << "emoji://iabc" << 0 << 0;
        QTest::newRow("too large for an int") << "emoji://i99999999999" << 0 << 0;
        QTest::newRow("outside the table") << "emoji://i99999999" << -1 << -1;
        // The direct lookup compares the scheme as written and finds nothing. For the resource the
        // name passes through QUrl, which makes the scheme lower case, so index 5 is found.
        QTest::newRow("other case") << "Emoji://i5" << -1 << 5;
        QTest::newRow("other scheme") << "https://example.com/i5" << -1 << -1;
    }

    void emojiResources()
    {
        QFETCH(QString, url);
        QFETCH(int, index);
        QFETCH(int, resourceIndex);
        QCOMPARE(crv::gui::emojiFromUrl(url), index >= 0 ? crv::emoji::byIndex(index) : nullptr);
        const crv::emoji::One* expected =
            resourceIndex >= 0 ? crv::emoji::byIndex(resourceIndex) : nullptr;
        // Without this check an index missing from the table would give a null pointer, and the
        // test would go on as if no resource were due.
        if (resourceIndex >= 0)
            QVERIFY(expected);
        TextInput input(nullptr, crv::gui::Color(Qt::black), crv::gui::Color(Qt::white), QString(),
                        st().fontRegular15, st().fontRegular12, 0);
        const QVariant resource = input.loadResource(QTextDocument::ImageResource, QUrl(url));
        if (!expected) {
            QVERIFY(!resource.isValid());
            return;
        }
        const QPixmap pixmap = resource.value<QPixmap>();
        const crv::gui::RVPixmap cell = crv::emoji::pixmap(expected, 0);
        // Two null images would compare equal, so the expected picture must be shown to exist
        // before the comparison.
        QVERIFY(!cell.isNull());
        // Compared as images, because QPixmap has no comparison of its own content.
        QCOMPARE(pixmap.toImage(), cell.pixmap().toImage());
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestTextInput)

#include "tst_textinput.moc"
