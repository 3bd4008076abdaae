// The text label on a real X server: width limits, visibility, the icon
// layout, link clicks with the mouse and the copy menu.

#include "tests/gui/support/guitest.h"
#include "tests/gui/support/hostiletexts.h"

#include "gui/text/emoji/sprites.h"
#include "gui/text/textlink.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QVBoxLayout>

using crv::gui::Font;
using crv::gui::Label;
using crv::gui::RVPixmap;

namespace {

// Returns a reference to the shared style, so expected values below are read from the same object
// that supplies the labels' fonts.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Most labels here use this font, and measures such as the line height in linkClicks() come from
// it too, so those expectations follow the theme instead of fixed numbers.
const Font& textFont()
{
    return st().defaultTextStyle.font;
}

// One flat colour, so that gallery() can compare a single pixel inside the icon with exactly the
// same QColor. A gradient or border would make that check depend on the position.
RVPixmap squareIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(200, 40, 40));
    return RVPixmap(pixmap, false, 1.0f);
}

// A font whose height is `height` px: the theme's family, else the DejaVu
// fallback families; a null font when none has it.
Font fontOfHeight(int height)
{
    // The empty entry stands for the theme's family and picks the other Font constructor below.
    // The order matters, as the first match is returned.
    const QStringList families = {QString(), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("DejaVu Serif"),
                                  QStringLiteral("DejaVu Sans Mono")};
    for (const QString& family : families) {
        // A font's pixel height is not its size, so the sizes 6 to 39 are tried in turn; the
        // smallest size with the wanted height wins.
        for (int size = 6; size < 40; ++size) {
            const Font font = family.isEmpty() ? Font(size, 0, 0) : Font(size, 0, family);
            if (font->height == height)
                return font;
        }
    }
    // Callers must check isNull() before they use the font, as singleLineWithIcon() does.
    return Font();
}

}  // namespace

// Records the web links that the label opens.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // In the order of opening. init() empties it before each test, and linkClicks() does so again
    // between its steps.
    QList<QUrl> opened;

public slots:
    // Found by its name: initTestCase() registers it as the string "handle", so a new name or
    // signature here has to be matched there. It must also stay a slot to be callable that way.
    void handle(const QUrl& url) { opened.append(url); }
};

// Builds labels directly and compares their geometry, text and state with numbers derived from the
// icon, the padding and the theme. The tests share only the https handler, which is set once for
// all of them, and recorder_, which is emptied before each one. Tests with pointer or menu input
// first show and expose their window, then poll for states that may arrive late.
class TestLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done once, before any test builds a label; gallery() later shows emoji in one.
        crv::emoji::loadSprites(st().emojiSizes.normal.pixel, st().emojiSizes.large.pixel,
                                st().emojiSizes.picker.pixelSize, st().emojiSizes.small.pixel);
        // From here on, https links that are opened through QDesktopServices land in recorder_
        // instead of a browser. Other schemes are not redirected.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "handle");
    }

    // Takes the handler away while recorder_ still exists, since the registration refers to that
    // object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // Runs before each test function and before each data row.
    void init() { recorder_.opened.clear(); }

    // 16777215 is Qt's largest widget size, which means no limit. Only -1 asks for that; another
    // negative number such as -5 ends up as a width of 0, and 20000000 is cut down to the maximum.
    void maximumWidth_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        QTest::newRow("no limit") << -1 << 16777215;
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("too large") << 20000000 << 16777215;
        QTest::newRow("plain") << 250 << 250;
    }

    // The constructor and the setter have to treat the same number alike, so each row goes through
    // both.
    void maximumWidth()
    {
        QFETCH(int, given);
        QFETCH(int, expected);
        Label built(nullptr, QStringLiteral("Text"), textFont(), Qt::AlignLeft | Qt::AlignVCenter,
                    given);
        QCOMPARE(built.maximumWidth(), expected);
        // Starts from a real limit of 100, so the -1 row also shows that the setter lifts an
        // earlier limit.
        Label set(nullptr, QStringLiteral("Text"), textFont(), Qt::AlignLeft | Qt::AlignVCenter,
                  100);
        set.setMaxWidth(given);
        QCOMPARE(set.maximumWidth(), expected);
    }

    // The label needs a parent here: a top-level widget counts as hidden until it is shown, while
    // a child is hidden only once it is told to be. The parent is never shown, so isVisible()
    // would be false throughout and prove nothing.
    void emptyTextHides()
    {
        QWidget parent;
        Label label(&parent, QStringLiteral("Shown"), textFont());
        QVERIFY(!label.isHidden());
        label.setText(QString());
        QVERIFY(label.isHidden());
        QVERIFY(label.isEmpty());
        label.setText(QStringLiteral("Again"));
        QVERIFY(!label.isHidden());
        QCOMPARE(label.text(), QStringLiteral("Again"));
    }

    // Outside text escaped once stays as written, also when a new font
    // parses the label's text again.
    void outsideTextKeepsAcrossFontChange_data() { guitest::addHostileTextRows(); }
    void outsideTextKeepsAcrossFontChange()
    {
        // The text is escaped once, when the label is built. The two font changes then work from
        // what the label has stored, so escaping or unescaping a second time would show up as a
        // difference.
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QWidget parent;
        Label label(&parent, Label::plainText(text), textFont(), Qt::AlignLeft | Qt::AlignVCenter,
                    -1, QString(), Label::Interactive);
        // An empty result means the label shows the text as expected; otherwise the string
        // describes the fault and becomes the failure message.
        QString fault = guitest::shownAsWritten(&label, shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        label.setFont(crv::gui::style.fontSemibold18);
        fault = guitest::shownAsWritten(&label, shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        label.setFont(textFont());
        fault = guitest::shownAsWritten(&label, shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Text given while the font is null is dropped, not kept for later. That is why setting a font
    // alone leaves the label empty, and only a new setText() brings text.
    void nullFontShowsNothing()
    {
        QWidget parent;
        Label label(&parent, QStringLiteral("Never parsed"), Font());
        QVERIFY(label.isEmpty());
        QVERIFY(label.text().isEmpty());
        label.setText(QStringLiteral("Still nothing"));
        QVERIFY(label.isEmpty());
        QVERIFY(label.isHidden());
        label.setFont(textFont());
        QVERIFY(label.isEmpty());
        label.setText(QStringLiteral("Now"), textFont());
        QCOMPARE(label.text(), QStringLiteral("Now"));
    }

    // The height of exactly 16 px allows fixed numbers below; without such a font the test fails
    // at once with a clear message.
    void singleLineWithIcon()
    {
        const Font font = fontOfHeight(16);
        QVERIFY2(!font.isNull(), "no theme font of 16 px height");
        Label label(nullptr, QStringLiteral("One line"), font, Qt::AlignLeft | Qt::AlignVCenter, -1,
                    QString(), Label::SingleLine);
        label.setIcon(squareIcon(32), 10, st().listActive);
        // The icon block is 32 px plus 10 px on both sides, 52 in all, and the line is centred in
        // it: (52 - 16) / 2 = 18.
        QCOMPARE(label.textTop(), 18);
        QCOMPARE(label.textLeft(), 32 + 20 + st().px5);
        // The text's own height, without the 52 px icon block.
        QCOMPARE(label.heightForWidth(500), 16);
    }

    void multiLineWithIcon_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("centred");
        QTest::newRow("short text centred") << "Two\nlines" << true;
        QTest::newRow("tall text at the top") << "1\n2\n3\n4\n5" << false;
    }

    // The text is centred against the icon block, not against the widget, whose height of 200 px
    // does not enter the expected value. With a text height of 36, the top would be (52 - 36) / 2
    // = 8; a text of 52 px or more starts at 0.
    void multiLineWithIcon()
    {
        QFETCH(QString, text);
        QFETCH(bool, centred);
        Label label(nullptr, text, textFont());
        label.resize(300, 200);
        label.setIcon(squareIcon(32), 10, st().listActive);
        const int block = 32 + 20;
        // Wraps at the width that remains to the right of the icon, as the label has to.
        const int h = label.richText().heightForWidth(300 - label.textLeft());
        // Makes sure that the row's text really falls on the side of the block height it is meant
        // to test, whatever the theme's font.
        QCOMPARE(h < block, centred);
        QCOMPARE(label.textTop(), centred ? (block - h) / 2 : 0);
    }

    void sizeHint()
    {
        Label plain(nullptr, QStringLiteral("Hint text"), textFont());
        // The natural width counts 64ths of a pixel and is rounded up, so that no part of a glyph
        // is cut: 6401 gives (6401 + 63) / 64 = 101, while 6400 stays 100.
        const int natural = (plain.richText().naturalWidth + 63) / 64;
        QCOMPARE(plain.sizeHint(), QSize(natural, plain.richText().naturalHeight));

        Label icon(nullptr, QStringLiteral("Hint text"), textFont());
        icon.setIcon(squareIcon(32), 10, st().listActive);
        // Measured from the text's left edge, which already holds px5. If that edge is at 52 +
        // px5, as in singleLineWithIcon(), the whole hint is 52 + natural + px8.
        QCOMPARE(icon.sizeHint().width() - (icon.textLeft() + natural), st().px8 - st().px5);
        QCOMPARE(icon.sizeHint().height(), 52);

        Label limited(nullptr, QStringLiteral("Hint text that is longer than the limit"),
                      textFont(), Qt::AlignLeft | Qt::AlignVCenter, 60);
        // The limit caps the hint's width, and the height is then that of the text wrapped at 60
        // px rather than of one long line.
        QCOMPARE(limited.sizeHint().width(), 60);
        QCOMPARE(limited.sizeHint().height(), limited.richText().heightForWidth(60));
    }

    void linkClicks()
    {
        QWidget window;
        window.resize(400, 120);
        auto* label = new Label(&window,
                                QStringLiteral("Open https://example.com/first or "
                                               "https://example.org/second now"),
                                textFont(), Qt::AlignLeft | Qt::AlignVCenter, 380, QString(),
                                Label::Interactive);
        label->move(10, 10);
        label->resize(380, label->heightForWidth(380));
        QVERIFY(guitest::showAndExpose(&window));
        guitest::saveScreenshot(&window, QStringLiteral("label-links"));
        const auto& links = label->richText().links;
        QCOMPARE(links.size(), 2);
        // The middle of the first line. Both links have to lie on that line, or linkPoint() does
        // not find them.
        const int y = textFont()->height / 2;
        const QPoint first = linkPoint(*label, 0, y);
        const QPoint second = linkPoint(*label, 1, y);
        // Three pixels in, within the word "Open" before the first link.
        const QPoint plainText(3, y);
        QVERIFY(first.x() >= 0);
        QVERIFY(second.x() >= 0);

        // The pointer may rest anywhere when the window opens.
        guitest::sendLeave(label);
        QTest::mouseMove(label, plainText);
        // Moves may take effect late, so their results are polled for up to two seconds. The press
        // and release below are checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(label->cursor().shape(), Qt::ArrowCursor, 2000);
        QTest::mouseMove(label, first);
        QTRY_VERIFY_WITH_TIMEOUT(label->hoveredLink() == links.at(0), 2000);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(label, Qt::LeftButton, {}, first);
        QTest::mouseRelease(label, Qt::LeftButton, {}, first);
        // A link opens when press and release are over the same link, and only once.
        QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/first"))});
        QVERIFY(!label->pressedLink());

        // Released over the other link or outside any: nothing opens.
        recorder_.opened.clear();
        // The press is on the first link and the release on the second. The hover still follows
        // the pointer while the button is down.
        QTest::mousePress(label, Qt::LeftButton, {}, first);
        QTest::mouseMove(label, second);
        QTRY_VERIFY_WITH_TIMEOUT(label->hoveredLink() == links.at(1), 2000);
        QTest::mouseRelease(label, Qt::LeftButton, {}, second);
        QTest::mousePress(label, Qt::LeftButton, {}, second);
        QTest::mouseMove(label, plainText);
        QTRY_COMPARE_WITH_TIMEOUT(label->cursor().shape(), Qt::ArrowCursor, 2000);
        QTest::mouseRelease(label, Qt::LeftButton, {}, plainText);
        QVERIFY(recorder_.opened.isEmpty());
        QVERIFY(!label->hoveredLink());

        // A plain label ignores its links.
        Label inert(&window, QStringLiteral("https://example.com/first"), textFont());
        inert.move(10, 60);
        inert.show();
        // The text begins with the address, so 20 px in is on the link. Only the missing
        // Interactive flag keeps it from opening.
        QTest::mousePress(&inert, Qt::LeftButton, {}, QPoint(20, y));
        QTest::mouseRelease(&inert, Qt::LeftButton, {}, QPoint(20, y));
        QVERIFY(recorder_.opened.isEmpty());
    }

    void copyMenu_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("entry");
        QTest::newRow("caption") << "Phone"
                                 << "Copy Phone";
        QTest::newRow("no caption") << ""
                                    << "Copy Text";
    }

    void copyMenu()
    {
        QFETCH(QString, caption);
        QFETCH(QString, entry);
        // Menu animations run on this clock, so the test moves them on with advance() instead of
        // waiting.
        guitest::FakeAnimationClock clock;
        const QString address = QStringLiteral(
            "https://example.com/a/rather/long/path/that/is/shown/shortened/in/the/label?query=1");
        Label label(nullptr, QStringLiteral("See ") + address, textFont(),
                    Qt::AlignLeft | Qt::AlignVCenter, 300, caption,
                    Label::CopyMenu | Label::Interactive);
        label.resize(300, label.heightForWidth(300));
        QVERIFY(guitest::showAndExpose(&label));
        QCOMPARE(label.text(), QStringLiteral("See ") + address);
        // Without this, text left by the previous row could satisfy the clipboard check below.
        QApplication::clipboard()->clear();

        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                label.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&label, &event);
        // A QPointer, because the menu is deleted after it closes; the last check waits for the
        // pointer to become null.
        QPointer<crv::gui::ContextMenu> menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), entry);
        clock.advance(120);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        guitest::saveScreenshot(menu, QStringLiteral("label-copymenu-") + QTest::currentDataTag());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(0).center());
        // The whole address is copied, although the label shows it shortened.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(),
                                  QStringLiteral("See ") + address, 2000);
        clock.advance(200);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 2000);
    }

    void noCopyMenuWithoutFlag()
    {
        Label label(nullptr, QStringLiteral("Plain"), textFont());
        label.show();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                label.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&label, &event);
        QVERIFY(!openMenu());
    }

    void gallery()
    {
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
        layout->addWidget(new Label(&window,
                                    QStringLiteral("Several lines of text with a link "
                                                   "https://example.com/page and more words "
                                                   "that wrap"),
                                    textFont(), Qt::AlignLeft | Qt::AlignVCenter, 260, QString(),
                                    Label::Interactive));
        layout->addWidget(new Label(&window, QStringLiteral("Emoji ") + grin + grin, textFont()));
        layout->addWidget(new Label(
            &window, u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"_qs, textFont()));
        auto* elided = new Label(
            &window, QStringLiteral("A single line label that is elided at the end"), textFont(),
            Qt::AlignLeft | Qt::AlignVCenter, 160, QString(), Label::SingleLine);
        layout->addWidget(elided);
        layout->addWidget(new Label(&window, QStringLiteral("With an icon"), textFont(),
                                    Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), 0,
                                    squareIcon(32)));
        window.resize(300, 320);
        QVERIFY(guitest::showAndExpose(&window));
        QVERIFY(!guitest::saveScreenshot(&window, QStringLiteral("label-gallery")).isEmpty());
        // The elided label keeps to its width.
        QVERIFY(elided->width() <= 160);
        // Index 4 is the icon label, the fifth one added; a widget inserted before it would shift
        // the index. The x of 26 is 10 px of padding plus half of the 32 px icon.
        const QColor iconPixel =
            guitest::pixelAt(layout->itemAt(4)->widget(),
                             QPoint(10 + 16, layout->itemAt(4)->widget()->height() / 2));
        QCOMPARE(iconPixel, QColor(200, 40, 40));
    }

private:
    // A point over the link with the given index, found by hit tests.
    static QPoint linkPoint(const Label& label, int index, int y)
    {
        // The index must exist; linkClicks() checks the number of links first.
        const auto& link = label.richText().links.at(index);
        const int w = label.width() - label.textLeft();
        // Scans in text coordinates from the left, so the first hit is the link's left edge. The
        // offsets of the text turn it into widget coordinates: a hit at x = 40 with textLeft() 0
        // gives 46.
        for (int x = 0; x < w; ++x) {
            if (label.richText().linkAt(x, y, w) == link) {
                // Some pixels into the link.
                return QPoint(label.textLeft() + x + 6, label.textTop() + y);
            }
        }
        // Tells that the link is not on this line; callers check for x >= 0.
        return QPoint(-1, -1);
    }

    static crv::gui::ContextMenu* openMenu()
    {
        // Looks at visible menus only, so one that is closed but not yet deleted does not count.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = dynamic_cast<crv::gui::ContextMenu*>(widget)) {
                if (menu->isVisible())
                    return menu;
            }
        }
        return nullptr;
    }

    UrlRecorder recorder_;
};

BRIVOLA_GUI_TEST_MAIN_WM(TestLabel)

#include "tst_label.moc"
