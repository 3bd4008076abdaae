// The message box on a private X server with a window manager (focus needs an active window that no
// other test takes), shown as the overlay shows dialogs on a plain parent widget.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/messagebox.h"

#include <QSignalSpy>

using crv::gui::Dialog;
using crv::gui::DialogHolder;
using crv::gui::MessageBox;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// A plain grey parent for the dialogs, together with a clock that the test moves by hand. It is a
// local of the test, so window and clock end with the test function.
struct Overlay {
    explicit Overlay(QSize size = QSize(800, 600))
    {
        widget.resize(size);
        // Without this a plain child-level widget need not paint its palette's window colour. The
        // grey set below stands out from the white card in the screenshots.
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(120, 130, 140));
        widget.setPalette(palette);
    }

    // Shows the window and waits until it is the active one, for at most 5000 milliseconds. Call
    // it before present(), because the holder can take keyboard focus only in an active window.
    bool showActive()
    {
        if (!guitest::showAndExpose(&widget))
            return false;
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget, 5000);
    }

    // Prepares the dialog, puts it into a holder on the overlay and runs the opening animation to
    // its end. On return the layout is final, so sizes, clicks and grabs can be relied on.
    DialogHolder* present(Dialog* dialog)
    {
        dialog->prepare();
        auto* holder = new DialogHolder(dialog, &widget);
        holder->showAnimated(QPixmap(), 250);
        holder->setFocus(Qt::OtherFocusReason);
        // Must cover the whole duration given to showAnimated. A smaller step would leave the
        // dialog in the middle of its opening when the test measures or grabs it.
        clock.advance(250);
        return holder;
    }

    QWidget widget;
    guitest::FakeAnimationClock clock;
};

// Compares red, green and blue separately and ignores alpha. With a tolerance of 12, reds of 200
// and 212 are near while 200 and 213 are not, however well the other two channels agree.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Counts image pixels, so a screen with a higher pixel ratio gives larger numbers. Callers
// therefore compare against a lower bound or against zero.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

// The space on one side between the text and the holder's outer edge: the card's margin plus the
// room for its shadow. Widths need it twice.
int sideMargin()
{
    return st().messageBox.marginX + st().shadow.margin;
}

}  // namespace

// Most tests build their own overlay, present a heap-allocated box in it and then look at the box,
// its holder or the grabbed pixels. The tests keep plain pointers to both and do not delete them.
// Settings that affect the layout, such as the close button's flag, are made before present().
class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function or data row, when its overlay is already gone, so no animation
    // is carried into the next one.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void buttons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("cancel");
        // An empty text stands for a button that must not be visible, so the first row expects a
        // box without buttons.
        QTest::newRow("0") << 0 << QString() << QString();
        QTest::newRow("1") << 1 << QStringLiteral("Yes") << QStringLiteral("No");
        QTest::newRow("2") << 2 << QStringLiteral("OK") << QString();
    }

    void buttons()
    {
        QFETCH(int, buttons);
        QFETCH(QString, accept);
        QFETCH(QString, cancel);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Leave the group?"), buttons, 0);
        QCOMPARE(box->acceptText(), accept);
        QCOMPARE(box->cancelText(), cancel);
        // Compares the whole set of flags, so a box has no close button unless one is asked for;
        // the visibility check further down relies on that.
        QCOMPARE(box->flags(), int(Dialog::EnterAccepts));
        QVERIFY(box->title().isEmpty());
        DialogHolder* holder = overlay.present(box);
        // The holder has both buttons in any case and hides the one without a text, so they can be
        // asked for without a null check.
        QCOMPARE(holder->acceptButton()->isVisible(), !accept.isEmpty());
        QCOMPARE(holder->cancelButton()->isVisible(), !cancel.isEmpty());
        // Both sides are put into upper case, so the check leaves it open in which case the button
        // shows its text.
        QCOMPARE(holder->acceptButton()->text().toUpper(), accept.toUpper());
        QVERIFY(!holder->closeButton()->isVisible());
        guitest::saveScreenshot(&overlay.widget,
                                QStringLiteral("messagebox_buttons_%1").arg(buttons));

        // Escape cancels and Return confirms whatever buttons show.
        QSignalSpy canceled(box, &MessageBox::canceled);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(canceled.count(), 1);
        // The holder is still read after the key press has ended the dialog, so it must not be
        // deleted within the key event itself.
        QVERIFY(holder->isFinished());
    }

    void customTexts()
    {
        // This box is never presented, so it can live on the stack and needs no overlay. With
        // texts given by the caller, buttons() reports 0, the same value as a box without standard
        // buttons.
        MessageBox box(QStringLiteral("Delete?"), QStringLiteral("Delete"), QStringLiteral("Keep"),
                       1);
        QCOMPARE(box.buttons(), 0);
        QCOMPARE(box.acceptText(), QStringLiteral("Delete"));
        QCOMPARE(box.cancelText(), QStringLiteral("Keep"));
        QCOMPARE(box.colorIndex(), quint8(1));
        QCOMPARE(box.metrics().width, st().messageBox.width);
    }

    void endPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("canceled");
        QTest::newRow("accept button") << "accept" << 1 << 0;
        QTest::newRow("Return") << "return" << 1 << 0;
        QTest::newRow("Escape") << "escape" << 0 << 1;
        QTest::newRow("cancel button") << "cancel" << 0 << 1;
        QTest::newRow("close button") << "close button" << 0 << 1;
        // Closing the dialog from code counts as neither answer: the holder finishes, but no
        // signal of the box is sent.
        QTest::newRow("Dialog::close") << "close" << 0 << 0;
    }

    void endPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, confirmed);
        QFETCH(int, canceled);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Send the log?"), MessageBox::YesNo, 0);
        // Has to be set before present(), as the row for the close button clicks a button that is
        // hidden without this flag.
        box->setFlag(Dialog::CloseButton, true);
        DialogHolder* holder = overlay.present(box);
        QSignalSpy confirmedSpy(box, &MessageBox::confirmed);
        QSignalSpy canceledSpy(box, &MessageBox::canceled);
        QSignalSpy finished(holder, &DialogHolder::finished);
        if (path == QLatin1String("accept"))
            QTest::mouseClick(holder->acceptButton(), Qt::LeftButton);
        else if (path == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (path == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (path == QLatin1String("cancel"))
            QTest::mouseClick(holder->cancelButton(), Qt::LeftButton);
        else if (path == QLatin1String("close button"))
            QTest::mouseClick(holder->closeButton(), Qt::LeftButton);
        else
            box->close();
        QCOMPARE(confirmedSpy.count(), confirmed);
        QCOMPARE(canceledSpy.count(), canceled);
        // Whatever ends the dialog, the holder reports it exactly once, even where an answer and
        // the closing go together.
        QCOMPARE(finished.count(), 1);
    }

    void shortTextMakesNarrowCard()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Done."), MessageBox::CustomButtons, 0);
        // The natural width is in 64ths of a pixel, and adding 63 before the shift rounds up. 6400
        // gives 100, and 6401 already gives 101, so the last glyph is not cut off or wrapped.
        const int natural = (box->text().naturalWidth + 63) >> 6;
        QVERIFY(natural > 0);
        // Guards the test's premise: a text as wide as the style's limit would not show that the
        // card shrinks.
        QVERIFY(natural < st().messageBox.width);
        DialogHolder* holder = overlay.present(box);
        QCOMPARE(box->contentWidth(), natural);
        QCOMPARE(holder->width(), natural + 2 * sideMargin());
        QCOMPARE(box->height(), box->text().heightForWidth(natural));
        guitest::saveScreenshot(&overlay.widget, QStringLiteral("messagebox_short"));
    }

    void shortTextWithButtons()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Ok?"), MessageBox::YesNo, 0);
        DialogHolder* holder = overlay.present(box);
        // The width of the button row, with one px8 gap between the two buttons.
        const int buttons =
            holder->acceptButton()->width() + st().px8 + holder->cancelButton()->width();
        // The wider of text and button row decides. With a text of 30 and buttons of 70 and 60
        // with a gap of 8, the row's 138 wins and the margins are added to it.
        QCOMPARE(holder->width(),
                 qMax(box->contentWidth() + 2 * sideMargin(), buttons + 2 * sideMargin()));
    }

    void longTextWraps_data()
    {
        QTest::addColumn<int>("overlayWidth");
        QTest::newRow("wide overlay") << 800;
        QTest::newRow("narrow overlay") << 400;
    }

    void longTextWraps()
    {
        QFETCH(int, overlayWidth);
        Overlay overlay(QSize(overlayWidth, 600));
        QVERIFY(overlay.showActive());
        const QString text = QStringLiteral(
            "The connection to the server was lost while the file was being sent; it will be "
            "sent again as soon as the connection comes back, and nothing has to be done.");
        auto* box = new MessageBox(text, MessageBox::Ok, 0);
        DialogHolder* holder = overlay.present(box);
        // The text gets the style's width or what fits into 85 percent of the overlay, whichever
        // is smaller. For an overlay of 400 that is 340 less the margins on both sides, for one of
        // 800 it is 680 less the same margins.
        const int limit = qMin(st().messageBox.width, int(overlayWidth * 0.85) - 2 * sideMargin());
        QCOMPARE(box->contentWidth(), limit);
        QCOMPARE(box->width(), limit);
        // A width far beyond the text's length keeps it on one line, so this is the height of a
        // single line. Being more than twice as high then shows that the text really wrapped.
        const int oneLine = box->text().heightForWidth(100000);
        QVERIFY(box->height() > 2 * oneLine);
        QCOMPARE(box->height(), box->text().heightForWidth(limit));
        guitest::saveScreenshot(&overlay.widget,
                                QStringLiteral("messagebox_long_%1").arg(overlayWidth));
        Q_UNUSED(holder);
    }

    void errorColourPaintsRed_data()
    {
        QTest::addColumn<int>("colorIndex");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }

    void errorColourPaintsRed()
    {
        QFETCH(int, colorIndex);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Wrong password"), MessageBox::Ok, colorIndex);
        DialogHolder* holder = overlay.present(box);
        // On the card's white background.
        const QImage image = holder->grab(box->geometry()).toImage();
        const QColor red = st().errorText->color;
        const QColor dark = st().controlText->color;
        if (colorIndex == 1) {
            QCOMPARE(box->textColor(), red);
            // Smoothed glyph edges blend into the background, so just the cores of the strokes
            // come near the text colour. A handful of pixels is enough as proof, while the other
            // colour must not appear at all.
            QVERIFY(pixelsNear(image, red, 12) > 10);
            QCOMPARE(pixelsNear(image, dark, 12), 0);
        } else {
            QCOMPARE(box->textColor(), dark);
            QVERIFY(pixelsNear(image, dark, 12) > 10);
            QCOMPARE(pixelsNear(image, red, 12), 0);
        }
        guitest::saveScreenshot(&overlay.widget,
                                QStringLiteral("messagebox_colour_%1").arg(colorIndex));
    }

    void linesCentred()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* box = new MessageBox(QStringLiteral("Short\nThis second line is a good deal longer"),
                                   MessageBox::Ok, 0);
        DialogHolder* holder = overlay.present(box);
        const QPixmap grabbed = holder->grab(box->geometry());
        const QImage image = grabbed.toImage();
        // The image is measured in device pixels and the box in logical ones, so the centre and
        // the tolerance have to be scaled.
        const qreal ratio = grabbed.devicePixelRatio();
        // The corner lies outside the text, so it gives the colour against which ink is told
        // apart.
        const QColor background = image.pixelColor(0, 0);
        // The ink of each half of the text, row band by row band.
        const auto inkSpan = [&](int top, int bottom) {
            // These start values mark an empty band: without ink the result is the image's width
            // and -1, and the check that right is greater than left fails.
            int left = image.width();
            int right = -1;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (!near(image.pixelColor(x, y), background, 40)) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
            return qMakePair(left, right);
        };
        // Two lines of equal height fill the box, so each half holds one of them. With an odd
        // height the lower half gets the extra row.
        const int half = image.height() / 2;
        const auto first = inkSpan(0, half);
        const auto second = inkSpan(half, image.height());
        QVERIFY(first.second > first.first);
        QVERIFY(second.second > second.first);
        // The lines must differ in width, as two equally wide lines would look centred under any
        // alignment.
        QVERIFY(second.second - second.first > first.second - first.first);
        // With a box 200 wide and a ratio of 2, the centre is at image column 200 and a line's
        // middle may be off by 6. A short line aligned to the left would miss that.
        const int centre = int(box->width() * ratio) / 2;
        QVERIFY(qAbs((first.first + first.second) / 2 - centre) <= 3 * ratio);
        QVERIFY(qAbs((second.first + second.second) / 2 - centre) <= 3 * ratio);
        guitest::saveScreenshot(&overlay.widget, QStringLiteral("messagebox_two_lines"));
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestMessageBox)

#include "tst_messagebox.moc"
