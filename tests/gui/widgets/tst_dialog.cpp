// The dialog framework on a private X server with a window manager (focus needs an active window
// that no other test takes): the holder made as the overlay makes it, on a plain parent that stands
// where the overlay would.

#include "tests/base/contextrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/hostiletexts.h"

#include "gui/theme/style.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/scrollarea.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

using crv::gui::Dialog;
using crv::gui::DialogHolder;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Records the calls of the holder and answers as the test sets.
class TestDialog : public Dialog {
public:
    // With the default arguments there is no title, and so no close button either. The accept and
    // cancel texts are set, so both of those buttons show.
    explicit TestDialog(const QString& title = QString(),
                        const QString& accept = QStringLiteral("Save"),
                        const QString& cancel = QStringLiteral("Cancel"))
        : Dialog(title, accept, cancel, crv::gui::style.dialog)
    {
    }

    // The holder asks this to decide whether the accept button is active and whether Return may
    // accept. A change of `acceptable` on a shown dialog needs `updateAcceptButton()` before the
    // button follows it.
    bool canAccept() override
    {
        ++canAcceptCalls;
        return acceptable;
    }
    // True agrees to the end, upon which the holder emits `finished`. The counters tell a request
    // made twice from one made once, which the signal alone could not.
    bool onAccept() override
    {
        ++accepts;
        return true;
    }
    // Counted even when the dialog has `NoCancel`: the flag stops the holder from finishing, not
    // this call.
    bool onCancel() override
    {
        ++cancels;
        return true;
    }
    void prepare() override { ++prepares; }
    // Both sizes come from `wanted`, which the holder reads when it lays out the card. Tests that
    // need another size set it before `present()`.
    int contentWidth() override { return wanted.width(); }
    int contentHeight() override { return wanted.height(); }
    void layoutContent() override { ++layouts; }

    bool acceptable = true;
    QSize wanted{300, 120};
    int canAcceptCalls = 0;
    int accepts = 0;
    int cancels = 0;
    int prepares = 0;
    int layouts = 0;
};

// Stands where the overlay layer would.
struct Overlay {
    Overlay(QSize size = QSize(800, 600))
    {
        // The colour set below lets the dialog's white card stand out in the screenshots; without
        // the auto fill the palette's window colour would not be painted by this plain child-less
        // widget as a background.
        widget.resize(size);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(120, 130, 140));
        widget.setPalette(palette);
    }

    // Activation is only a request to the window manager, so the wait is what makes it sure.
    // Widgets get keyboard focus in an active window alone; on false a test must stop, which is
    // why callers wrap this in `QVERIFY`.
    bool showActive()
    {
        if (!guitest::showAndExpose(&widget))
            return false;
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget, 5000);
    }

    // As the overlay shows a dialog: prepare, holder, 250 ms fade-in, focus.
    DialogHolder* present(Dialog* dialog)
    {
        dialog->prepare();
        auto* holder = new DialogHolder(dialog, &widget);
        holder->showAnimated(QPixmap(), 250);
        // The focus is asked for while the fade still runs and reaches the dialog at its end.
        // Advancing the full 250 ms below therefore returns a holder that is at rest, with the
        // focus already inside.
        holder->setFocus(Qt::OtherFocusReason);
        clock.advance(250);
        return holder;
    }

    QWidget widget;
    guitest::FakeAnimationClock clock;
};

// Distance from the holder's edge to the dialog's content. The holder is larger than the visible
// card by the shadow on each side, so both the shadow and the card's own margin count.
int sideMargin(const Dialog& dialog)
{
    return dialog.metrics().marginX + st().shadow.margin;
}

}  // namespace

// Each test that needs a holder makes its own `Overlay`, sets up the dialog, and then calls
// `present()`. Flags, sizes and `acceptable` are set before that call, since the holder reads them
// for its first layout.
class TestDialogFramework : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and data row, when the overlay and its clock are already
    // destroyed, so no animation state is carried into the next one.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void cancelPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("noCancel");
        // Three ways to cancel, each with and without the flag, make six rows.
        for (const char* path : {"escape", "close button", "cancel button"}) {
            QTest::addRow("%s", path) << QString::fromLatin1(path) << false;
            QTest::addRow("%s, no cancel", path) << QString::fromLatin1(path) << true;
        }
    }

    void cancelPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, noCancel);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(QStringLiteral("Title"));
        dialog->setFlag(Dialog::NoCancel, noCancel);
        DialogHolder* holder = overlay.present(dialog);
        QSignalSpy finished(holder, &DialogHolder::finished);

        if (path == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (path == QLatin1String("close button"))
            QTest::mouseClick(holder->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(holder->cancelButton(), Qt::LeftButton);

        // All three ways ask the dialog exactly once. With `NoCancel` the answer, though true,
        // does not end it: one cancel is counted, but there is no signal and the holder is not
        // finished.
        QCOMPARE(dialog->cancels, 1);
        QCOMPARE(dialog->accepts, 0);
        QCOMPARE(finished.count(), noCancel ? 0 : 1);
        QCOMPARE(holder->isFinished(), !noCancel);
        // Finishing does not hide the holder by itself; it is still on screen right after the
        // signal.
        QVERIFY(holder->isVisible());
    }

    void returnKey_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("accepts");
        QTest::newRow("flags 0, Return") << 0 << true << int(Qt::Key_Return) << 0;
        QTest::newRow("flags 0, Enter") << 0 << true << int(Qt::Key_Enter) << 0;
        QTest::newRow("default, Return")
            << int(Dialog::EnterAccepts) << true << int(Qt::Key_Return) << 1;
        QTest::newRow("default, Enter")
            << int(Dialog::EnterAccepts) << true << int(Qt::Key_Enter) << 1;
        // Return goes through the same question as the button: while `canAccept()` is false,
        // `onAccept()` is not called at all.
        QTest::newRow("default, cannot accept")
            << int(Dialog::EnterAccepts) << false << int(Qt::Key_Return) << 0;
    }

    void returnKey()
    {
        QFETCH(int, flags);
        QFETCH(bool, acceptable);
        QFETCH(int, key);
        QFETCH(int, accepts);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        QVERIFY(dialog->testFlags(Dialog::EnterAccepts));
        // Turns the row's value into on or off for this one flag: 0 clears the default that was
        // just verified, any value with the bit keeps it.
        dialog->setFlag(Dialog::EnterAccepts, flags & Dialog::EnterAccepts);
        // Asking for 0 means asking whether no flag is set. It is true after the default was
        // cleared and false while `EnterAccepts` is still on.
        QCOMPARE(dialog->testFlags(0), flags == 0);
        dialog->acceptable = acceptable;
        DialogHolder* holder = overlay.present(dialog);
        QSignalSpy finished(holder, &DialogHolder::finished);
        QTest::keyClick(dialog, Qt::Key(key));
        QCOMPARE(dialog->accepts, accepts);
        QCOMPARE(finished.count(), accepts);
    }

    void doubleAcceptFinishesOnce()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        DialogHolder* holder = overlay.present(dialog);
        QSignalSpy finished(holder, &DialogHolder::finished);
        // Five attempts to end the same dialog follow, by button, key and call. The first one
        // wins, and the others must neither emit the signal again nor reach the dialog's handlers.
        QTest::mouseClick(holder->acceptButton(), Qt::LeftButton);
        QTest::mouseClick(holder->acceptButton(), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QCOMPARE(finished.count(), 1);
        QVERIFY(holder->isFinished());
        // The fading dialog acts once: no second request, no cancel after it.
        QCOMPARE(dialog->accepts, 1);
        QCOMPARE(dialog->cancels, 0);
    }

    void closeEndsWithoutActions()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        DialogHolder* holder = overlay.present(dialog);
        QSignalSpy finished(holder, &DialogHolder::finished);
        // `close()` ends the dialog without asking it, so neither `onAccept()` nor `onCancel()`
        // runs. A second call finds it finished and emits nothing.
        dialog->close();
        dialog->close();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog->accepts, 0);
        QCOMPARE(dialog->cancels, 0);
    }

    void titleAndCloseButton_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("closeFlag");
        QTest::addColumn<bool>("closeShown");
        // The close button shows when there is a title or the flag is set, so this row, with
        // neither, is the one where it stays hidden.
        QTest::newRow("no title") << QString() << false << false;
        QTest::newRow("no title, close flag") << QString() << true << true;
        QTest::newRow("title") << QStringLiteral("Settings") << false << true;
        QTest::newRow("title, close flag") << QStringLiteral("Settings") << true << true;
    }

    void titleAndCloseButton()
    {
        QFETCH(QString, title);
        QFETCH(bool, closeFlag);
        QFETCH(bool, closeShown);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(title);
        dialog->setFlag(Dialog::CloseButton, closeFlag);
        DialogHolder* holder = overlay.present(dialog);
        QCOMPARE(holder->closeButton()->isVisible(), closeShown);
        QCOMPARE(holder->titleLabel()->isVisible(), !title.isEmpty());
        if (closeShown) {
            // The button sits `px16` inside the card's top right corner, and the card starts `s`
            // inside the holder. With a holder 300 wide, `s` of 10, `px16` of 16 and a button 20
            // wide, it is at (254, 26).
            const int s = holder->shadowMargin();
            QCOMPARE(holder->closeButton()->pos(),
                     QPoint(holder->width() - (s + st().px16) - holder->closeButton()->width(),
                            s + st().px16));
        }
        // The row's name becomes part of the file name: "title, close flag" gives
        // dialog_title_close_flag.
        guitest::saveScreenshot(&overlay.widget,
                                QStringLiteral("dialog_%1")
                                    .arg(QString::fromLatin1(QTest::currentDataTag())
                                             .replace(QLatin1Char(' '), QLatin1Char('_'))
                                             .remove(QLatin1Char(','))));
    }

    // The button paints its colour behind the icon: only the cross may show
    // it, the rest of the icon square is the card's white.
    // A title may carry outside text (a sender's name): it shows as written.
    void titleShownAsWritten_data() { guitest::addHostileTextRows(); }
    // Each row gives a text and the form in which the label must show it. An empty fault means a
    // match, otherwise it holds the reason.
    void titleShownAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(text);
        DialogHolder* holder = overlay.present(dialog);
        QString fault = guitest::shownAsWritten(holder->titleLabel(), shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The title is also changed on the shown dialog, since a new text reaches the label by
        // another way than the first. The added word proves that the label was really updated.
        dialog->setTitle(text + QStringLiteral(" again"));
        fault = guitest::shownAsWritten(holder->titleLabel(), shown + QStringLiteral(" again"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void closeButtonShowsOnlyTheCross()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(QStringLiteral("Title"));
        DialogHolder* holder = overlay.present(dialog);
        crv::gui::IconButton* close = holder->closeButton();
        QVERIFY(close->isVisible());
        // Moves the icon's square from the button's coordinates to the holder's, because the
        // holder is what gets grabbed.
        const QRect icon = close->iconRect().translated(close->pos());
        const QColor fill = QColor(close->currentColor());
        QCOMPARE(fill, st().controlIcon->color);
        // White off the cross, the button colour on it.
        const QString mismatch =
            guitest::crossIconMismatch(holder->grab().toImage(), icon, Qt::white, fill);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        guitest::saveScreenshot(holder, QStringLiteral("dialog_close_button"));
    }

    void hiddenButtonsStayHiddenAfterFade()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        // An empty cancel text means no cancel button, and no title and no flag mean no close
        // button. The checks come after the whole fade, so a fade that showed all children at its
        // end would be caught.
        auto* dialog = new TestDialog(QString(), QStringLiteral("OK"), QString());
        DialogHolder* holder = overlay.present(dialog);
        QVERIFY(holder->acceptButton()->isVisible());
        QVERIFY(!holder->cancelButton()->isVisible());
        QVERIFY(!holder->closeButton()->isVisible());
        // One button sits where the accept button goes.
        const int s = holder->shadowMargin();
        // `QRect::right()` and `bottom()` give the last pixel inside the rectangle, not the first
        // one past it, hence the extra 1.
        QCOMPARE(holder->acceptButton()->geometry().right(),
                 holder->width() - dialog->metrics().marginX - s - 1);
        QCOMPARE(holder->acceptButton()->geometry().bottom(),
                 holder->height() - dialog->metrics().marginY - s - 1);
    }

    void cardSize_data()
    {
        QTest::addColumn<QSize>("content");
        // Names the branch of checks in the test, since each kind of content is limited by a
        // different rule.
        QTest::addColumn<QString>("expect");
        QTest::newRow("wide content clamped") << QSize(2000, 100) << "wide";
        QTest::newRow("narrow content, buttons") << QSize(10, 100) << "buttons";
        QTest::newRow("tall content shrinks") << QSize(300, 5000) << "tall";
        QTest::newRow("plain") << QSize(300, 100) << "plain";
    }

    void cardSize()
    {
        QFETCH(QSize, content);
        QFETCH(QString, expect);
        Overlay overlay(QSize(800, 600));
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        dialog->wanted = content;
        DialogHolder* holder = overlay.present(dialog);
        const int h = sideMargin(*dialog);
        // The row of buttons sets a lower limit for the card's width: both buttons and the gap
        // between them.
        const int buttons =
            holder->acceptButton()->width() + st().px8 + holder->cancelButton()->width();
        // These dialogs have no title, so above the content there is just the margin and the
        // shadow. Below it there are also the buttons and a `px24` gap.
        const int header = dialog->metrics().marginY + holder->shadowMargin();
        const int footer = dialog->metrics().marginY + holder->shadowMargin() +
                           holder->acceptButton()->height() + st().px24;
        if (expect == QLatin1String("wide")) {
            // The holder takes at most 85 % of the overlay's width, shadow included: 680 of 800.
            // Content that asks for 2000 gets 680 less the side margins, and `maxContentWidth()`
            // reports that same limit.
            QCOMPARE(holder->width(), int(800 * 0.85));
            QCOMPARE(dialog->width(), int(800 * 0.85) - 2 * h);
            QCOMPARE(dialog->maxContentWidth(), int(800 * 0.85) - 2 * h);
        } else if (expect == QLatin1String("buttons")) {
            // Content 10 wide is narrower than the buttons, so the buttons decide the width.
            QCOMPARE(holder->width(), 2 * h + buttons);
            QVERIFY(holder->cancelButton()->x() >= h);
        } else if (expect == QLatin1String("tall")) {
            // The height may use the whole overlay, unlike the width. The header and footer keep
            // their size and the content alone shrinks, so the buttons remain on screen.
            QCOMPARE(holder->height(), 600);
            QCOMPARE(dialog->height(), 600 - header - footer);
            QCOMPARE(dialog->maxContentHeight(), 600 - header - footer);
        } else {
            // Content that fits is neither stretched nor cut: the holder is built around exactly
            // 300 by 100.
            QCOMPARE(holder->width(), 300 + 2 * h);
            QCOMPARE(holder->height(), header + 100 + footer);
            QCOMPARE(dialog->geometry(), QRect(h, header, 300, 100));
        }
        // Centred on the overlay.
        QCOMPARE(holder->x(), (800 - holder->width()) / 2);
        QCOMPARE(holder->y(), (600 - holder->height()) / 2);
        // The accept button is at the bottom right, the cancel one left of it.
        QCOMPARE(holder->cancelButton()->geometry().right() + 1 + st().px8,
                 holder->acceptButton()->x());
    }

    void titleChangeRelayouts()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        DialogHolder* holder = overlay.present(dialog);
        const QRect before = holder->geometry();
        const int layouts = dialog->layouts;
        QVERIFY(!holder->titleLabel()->isVisible());
        dialog->setTitle(QStringLiteral("A new title"));
        QVERIFY(holder->titleLabel()->isVisible());
        QVERIFY(holder->closeButton()->isVisible());
        // The title adds its own height and a `px12` gap. The close button appears with it but
        // adds nothing, as it sits in the corner beside the title.
        QCOMPARE(holder->height(), before.height() + holder->titleLabel()->height() + st().px12);
        // The card grew, so its old position would be off centre; the holder has to move as well
        // as resize.
        QCOMPARE(holder->y(), (overlay.widget.height() - holder->height()) / 2);
        QCOMPARE(holder->titleLabel()->x(), (holder->width() - holder->titleLabel()->width()) / 2);
        QCOMPARE(holder->titleLabel()->y(), holder->shadowMargin() + st().px24);
        // The content has to be laid out again too. The number of passes is left open, only that
        // there was at least one.
        QVERIFY(dialog->layouts > layouts);

        dialog->setCancelText(QString());
        QVERIFY(!holder->cancelButton()->isVisible());
        guitest::saveScreenshot(&overlay.widget, QStringLiteral("dialog_title_changed"));
    }

    void focusAfterFadeIn()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(QStringLiteral("Focus"));
        // The steps of `present()` are done by hand here, because that helper runs the fade to its
        // end and this test has to look at the middle of it.
        dialog->prepare();
        QCOMPARE(dialog->prepares, 1);
        auto* holder = new DialogHolder(dialog, &overlay.widget);
        holder->showAnimated(QPixmap(), 250);
        holder->setFocus(Qt::OtherFocusReason);
        // At 200 of 250 ms the focus asked for above has not arrived yet. The next 50 ms end the
        // fade exactly, and the focus moves then.
        overlay.clock.advance(200);
        QVERIFY(!holder->isAnimationStopped());
        QVERIFY(!dialog->hasFocus());
        overlay.clock.advance(50);
        QVERIFY(holder->isAnimationStopped());
        QVERIFY(dialog->hasFocus());
        // From now on a focus given to the holder goes on to the dialog.
        QCOMPARE(holder->focusProxy(), dialog);
        guitest::saveScreenshot(&overlay.widget, QStringLiteral("dialog_shown"));
    }

    void contentWidgetTakesFocus()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        auto* content = new QWidget;
        content->setFocusPolicy(Qt::StrongFocus);
        // Taller than the 120 that `wanted` gives the dialog, so there is something to scroll.
        content->resize(300, 400);
        dialog->setContentWidget(content);
        QVERIFY(dialog->scrollArea());
        // The dialog hands its focus on to the content. Together with the holder's own proxy this
        // takes the focus from holder to dialog to content, as checked after `present()`.
        QCOMPARE(dialog->focusProxy(), content);
        DialogHolder* holder = overlay.present(dialog);
        QVERIFY(content->hasFocus());
        QCOMPARE(dialog->scrollArea()->geometry(), dialog->rect());
        dialog->scrollToBottom();
        QCOMPARE(dialog->scrollPosition(), dialog->scrollArea()->verticalScrollBar()->maximum());
        QPointer<crv::gui::ScrollArea> area = dialog->scrollArea();
        // Null takes the content away together with its scroll area. The dialog forgets the area
        // at once, but the object itself may go later from the event loop, so its end is awaited
        // through the `QPointer`.
        dialog->setContentWidget(nullptr);
        QVERIFY(!dialog->scrollArea());
        QTRY_VERIFY(area.isNull());
        // Without a scroll area the position is 0, whatever it was before.
        QCOMPARE(dialog->scrollPosition(), 0);
        Q_UNUSED(holder);
    }

    // A date field's picker over the dialog: Escape, a press elsewhere in the
    // card or the focus going to another field closes the picker alone; the
    // dialog and what was typed stay, and the next Escape cancels it.
    void datePickerInsideTheDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("press in the card") << QStringLiteral("press");
        QTest::newRow("press on another field") << QStringLiteral("field");
        QTest::newRow("tab to another field") << QStringLiteral("tab");
    }

    void datePickerInsideTheDialog()
    {
        QFETCH(QString, how);
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog(QStringLiteral("Schedule"));
        // The fields are 200 wide and the content 300, which leaves the point (280, 180) pressed
        // below clear of both.
        dialog->wanted = QSize(300, 200);
        auto* topic = new QLineEdit(dialog);
        topic->setGeometry(0, 0, 200, 30);
        auto* date =
            new crv::gui::DateTimeInput(dialog, QStringLiteral("Start date"), st().fontRegular14,
                                        st().fontRegular11, crv::gui::DateTimeInput::Caption);
        date->setGeometry(0, 60, 200, date->sizeHint().height());
        DialogHolder* holder = overlay.present(dialog);
        QSignalSpy finished(holder, &DialogHolder::finished);
        topic->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(topic->hasFocus());
        // Typed before the picker opens, so that the check at the end can tell whether closing the
        // picker cost the dialog its contents.
        QTest::keyClicks(topic, QStringLiteral("Review"));

        QTest::mouseClick(date, Qt::LeftButton, {}, date->rect().center());
        QTRY_VERIFY(date->hasFocus());
        auto* picker = date->datePicker();
        QTRY_VERIFY(picker->isVisible());
        overlay.clock.advance(200);
        QTRY_VERIFY(picker->isAnimationStopped());
        // The keyboard stays in the field's window.
        QVERIFY(date->hasFocus());
        QVERIFY(date->isPickerShown());

        // The Escape goes to whatever has the focus, as a real key would. In the last case the
        // focus is moved with the reason that a Tab press would give.
        if (how == u"escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == u"press")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(280, 180));
        else if (how == u"field")
            QTest::mouseClick(topic, Qt::LeftButton, {}, topic->rect().center());
        else
            topic->setFocus(Qt::TabFocusReason);
        // `isPickerShown()` turns false as soon as the picker starts to close, while the picker
        // stays visible until its fade ends. That is why the clock moves before the next check.
        QVERIFY(!date->isPickerShown());
        overlay.clock.advance(200);
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dialog->cancels, 0);
        QCOMPARE(topic->text(), QStringLiteral("Review"));
        // Escape and a press on the empty card leave the focus in the date field; the other two
        // ways move it to the topic edit.
        QCOMPARE(date->hasFocus(), how == u"escape" || how == u"press");

        // With the picker closed, neither field keeps the key, so it travels up to the dialog and
        // cancels it in all four rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dialog->cancels, 1);
        QCOMPARE(finished.count(), 1);
    }

    void busy()
    {
        Overlay overlay;
        QVERIFY(overlay.showActive());
        auto* dialog = new TestDialog();
        // Set before `present()`, so the button is inactive from the start and the checks below
        // can tell the busy state from a dialog that cannot accept.
        dialog->acceptable = false;
        DialogHolder* holder = overlay.present(dialog);
        QVERIFY(!holder->acceptButton()->isActive());
        dialog->setBusy(true);
        QVERIFY(!dialog->isEnabled());
        QVERIFY(!holder->acceptButton()->isActive());
        // The busy state reaches past the dialog: the content is disabled, and the cursor changes
        // on the whole holder.
        QCOMPARE(holder->cursor().shape(), Qt::WaitCursor);
        guitest::saveScreenshot(&overlay.widget, QStringLiteral("dialog_busy"));
        dialog->setBusy(false);
        QVERIFY(dialog->isEnabled());
        QCOMPARE(holder->cursor().shape(), Qt::ArrowCursor);
        // The end of the busy state activates the button whatever the
        // dialog says; the next update asks it again.
        QVERIFY(holder->acceptButton()->isActive());
        dialog->updateAcceptButton();
        QVERIFY(!holder->acceptButton()->isActive());
    }

    void withoutHolder()
    {
        TestDialog dialog(QStringLiteral("Alone"));
        QVERIFY(!dialog.holder());
        // Without a holder there is nothing to close, show or make busy, so these calls have no
        // effect: the dialog stays hidden and enabled.
        dialog.close();
        dialog.show();
        dialog.setBusy(true);
        QVERIFY(dialog.isEnabled());
        QVERIFY(!dialog.isVisible());
        // With no overlay to measure against, both limits are one large fixed number rather than
        // 0, so content sized by them is not squeezed to nothing.
        QCOMPARE(dialog.maxContentWidth(), 16777215);
        QCOMPARE(dialog.maxContentHeight(), 16777215);
        const int layouts = dialog.layouts;
        dialog.setTitle(QStringLiteral("Still alone"));
        QCOMPARE(dialog.title(), QStringLiteral("Still alone"));
        // With no holder to do it, the dialog lays out its own content, exactly once for each
        // title change.
        QCOMPARE(dialog.layouts, layouts + 1);
    }

    void defaultsAndMetrics()
    {
        // Made from a style alone, the dialog has no title or name, and its content size is the
        // style's.
        Dialog plain(st().messageBox);
        QCOMPARE(plain.flags(), int(Dialog::EnterAccepts));
        QVERIFY(plain.title().isEmpty());
        QVERIFY(plain.name().isEmpty());
        QCOMPARE(plain.contentWidth(), st().messageBox.width);
        // The plain dialog ignores the width it is given, so 10 yields the same height as any
        // other.
        QCOMPARE(plain.contentHeightForWidth(10), st().messageBox.height);
        QVERIFY(plain.canAccept());
        QVERIFY(plain.onAccept());
        QVERIFY(plain.onCancel());
        // The constructors tell the texts apart by their number: four are title, name, accept and
        // cancel, and two are accept and cancel. Two strings therefore never set a title.
        Dialog named(QStringLiteral("T"), QStringLiteral("dlg_test"), QStringLiteral("A"),
                     QStringLiteral("C"), st().dialog);
        QCOMPARE(named.name(), QStringLiteral("dlg_test"));
        QCOMPARE(named.acceptText(), QStringLiteral("A"));
        QCOMPARE(named.cancelText(), QStringLiteral("C"));
        Dialog buttonsOnly(QStringLiteral("A"), QStringLiteral("C"), st().dialog);
        QVERIFY(buttonsOnly.title().isEmpty());
        QCOMPARE(buttonsOnly.cancelText(), QStringLiteral("C"));
    }

    void contextDialogMembership()
    {
        rig::TestContext context;
        // Counts are compared with this one, since the test context may have members of its own.
        const int before = context.memberCount();
        auto* dialog = new crv::gui::ContextDialog(&context, QStringLiteral("Ctx"),
                                                   QStringLiteral("OK"), QString(), st().dialog);
        QCOMPARE(dialog->context(), &context);
        QCOMPARE(context.memberCount(), before + 1);
        // The destructor has to leave the context; otherwise the count would stay one too high.
        delete dialog;
        QCOMPARE(context.memberCount(), before);

        // Without a current context the dialog is bound to none.
        QVERIFY(!crv::base::Context::current());
        crv::gui::ContextDialog unbound(st().dialog);
        QVERIFY(!unbound.context());
        // The context of this test exists but is not current, so the unbound dialog did not join
        // it.
        QCOMPARE(context.memberCount(), before);
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestDialogFramework)

#include "tst_dialog.moc"
