// The overlay layer with real message boxes, on a private X server with a window manager (the focus
// cases need an active window that no other test takes). A plain window stands where the main
// window hosts the layer; animations run on the fake clock.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/windows/overlaylayer.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using crv::gui::Dialog;
using crv::gui::DialogHolder;
using crv::gui::MessageBox;
using crv::gui::OverlayLayer;

namespace {

constexpr int kFadeInMs = 250;
constexpr int kFadeOutMs = 200;
constexpr int kDimInMs = 200;

// The window that hosts the layer, with a field below it that can take the
// focus, and the host's handling of closed(): the layer is deleted.
struct Host {
    explicit Host(bool keepFocus = true)
    {
        window.resize(800, 600);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(250, 250, 250));
        window.setPalette(palette);
        field = new QLineEdit(&window);
        field->setGeometry(20, 20, 200, 30);
        layer = new OverlayLayer(&window, keepFocus);
        layer->setGeometry(window.rect());
        QObject::connect(layer.data(), &OverlayLayer::closed, layer.data(), &QObject::deleteLater);
    }

    bool showActive()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 5000);
    }

    MessageBox* box(const QString& text, const QString& name = QString(),
                    int buttons = MessageBox::YesNo)
    {
        auto* box = new MessageBox(text, buttons, 0);
        box->setName(name);
        return box;
    }

    // Shown and faded in.
    DialogHolder* show(Dialog* dialog, bool closeOnClickOutside = true, bool replaceAll = false)
    {
        layer->showDialog(dialog, closeOnClickOutside, replaceAll);
        clock.advance(kFadeInMs);
        return layer ? layer->currentHolder() : nullptr;
    }

    // Accepts the current box and lets its holder fade out.
    void acceptCurrent()
    {
        QTest::mouseClick(layer->currentHolder()->acceptButton(), Qt::LeftButton);
        clock.advance(kFadeOutMs);
    }

    QString currentText() const
    {
        DialogHolder* holder = layer ? layer->currentHolder() : nullptr;
        return holder ? static_cast<MessageBox*>(holder->dialog())->text().text : QString();
    }

    QWidget window;
    QLineEdit* field;
    QPointer<OverlayLayer> layer;
    guitest::FakeAnimationClock clock;
};

// A form that sends a request on accept and waits busy for its answer.
class SendingDialog : public Dialog {
public:
    SendingDialog()
        : Dialog(QStringLiteral("Send"), QStringLiteral("Send"), QStringLiteral("Close"),
                 crv::gui::style.dialog)
    {
        input = new QLineEdit(QStringLiteral("text"), this);
        input->setGeometry(0, 0, 200, 30);
        setFocusProxy(input);
    }
    bool onAccept() override
    {
        ++sends;
        setBusy(true);
        return false;
    }
    QLineEdit* input;
    int sends = 0;
};

}  // namespace

class TestOverlayLayer : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void stackComesBackNewestFirst()
    {
        Host host;
        QVERIFY(host.showActive());
        QSignalSpy closed(host.layer.data(), &OverlayLayer::closed);
        QVERIFY(host.layer->isHidden());

        host.layer->showDialog(host.box(QStringLiteral("A")), true, false);
        QVERIFY(host.layer->isVisible());
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::DimmingIn));
        host.clock.advance(kFadeInMs);
        QPointer<DialogHolder> a = host.layer->currentHolder();
        QPointer<DialogHolder> b = host.show(host.box(QStringLiteral("B")));
        QPointer<DialogHolder> c = host.show(host.box(QStringLiteral("C")));
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::Steady));
        QCOMPARE(host.layer->dimValue(), 1.0f);
        QCOMPARE(host.currentText(), QStringLiteral("C"));
        QCOMPARE(host.layer->suspendedHolders(), (QList<DialogHolder*>{b, a}));
        QVERIFY(c->isVisible());
        QVERIFY(a->isHidden() && b->isHidden());
        guitest::saveScreenshot(&host.window, QStringLiteral("overlay_three_boxes"));

        host.acceptCurrent();
        QCOMPARE(host.currentText(), QStringLiteral("B"));
        QTRY_VERIFY_WITH_TIMEOUT(c.isNull(), 5000);
        host.clock.advance(kFadeInMs);
        QVERIFY(b->isVisible());
        QCOMPARE(host.layer->suspendedHolders(), QList<DialogHolder*>{a});

        host.acceptCurrent();
        QCOMPARE(host.currentText(), QStringLiteral("A"));
        host.clock.advance(kFadeInMs);
        QVERIFY(a->isVisible());
        QVERIFY(host.layer->suspendedHolders().isEmpty());

        // The last box gone, the layer dims out over 150 ms and closes.
        host.acceptCurrent();
        QVERIFY(!host.layer->currentHolder());
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::DimmingOut));
        host.clock.advance(0);
        host.clock.advance(70);
        QVERIFY(qAbs(host.layer->dimValue() - (1.0f - 70.0f / 150.0f)) < 0.01f);
        host.clock.advance(70);
        QVERIFY(host.layer->isVisible());
        QCOMPARE(closed.count(), 0);
        host.clock.advance(10);
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(host.layer.isNull(), 5000);
        QVERIFY(a.isNull() && b.isNull() && c.isNull());
    }

    void namedBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("firstFinished");
        QTest::addColumn<bool>("secondShown");
        QTest::addColumn<int>("suspended");
        QTest::newRow("same name") << QStringLiteral("dlg_same") << false << false << 0;
        QTest::newRow("empty names") << QString() << false << true << 1;
        QTest::newRow("same name, first finished")
            << QStringLiteral("dlg_same") << true << true << 0;
    }

    void namedBoxes()
    {
        QFETCH(QString, name);
        QFETCH(bool, firstFinished);
        QFETCH(bool, secondShown);
        QFETCH(int, suspended);
        Host host;
        QVERIFY(host.showActive());
        QPointer<DialogHolder> first = host.show(host.box(QStringLiteral("first"), name));
        if (firstFinished)
            QTest::mouseClick(first->acceptButton(), Qt::LeftButton);
        QVERIFY(host.layer->hasDialogNamed(name) != firstFinished);

        QPointer<MessageBox> second = host.box(QStringLiteral("second"), name);
        host.layer->showDialog(second, true, false);
        QCOMPARE(host.layer->suspendedHolders().size(), suspended);
        QCOMPARE(host.currentText(),
                 secondShown ? QStringLiteral("second") : QStringLiteral("first"));
        if (secondShown) {
            QVERIFY(second);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 5000);
            QVERIFY(first->isVisible());
        }
        // A finished box is removed, not suspended.
        if (firstFinished)
            QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
    }

    void replaceAllClears()
    {
        Host host;
        QVERIFY(host.showActive());
        QPointer<DialogHolder> a =
            host.show(host.box(QStringLiteral("A"), QStringLiteral("dlg_a")));
        QPointer<DialogHolder> b =
            host.show(host.box(QStringLiteral("B"), QStringLiteral("dlg_b")));
        QSignalSpy closed(host.layer.data(), &OverlayLayer::closed);

        host.show(host.box(QStringLiteral("C"), QStringLiteral("dlg_a")), true, true);
        QCOMPARE(host.currentText(), QStringLiteral("C"));
        QVERIFY(host.layer->suspendedHolders().isEmpty());
        // Suspended holders go at once, the current one with the event loop.
        QVERIFY(a.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(b.isNull(), 5000);
        QVERIFY(!host.layer->hasDialogNamed(QStringLiteral("dlg_b")));
        QVERIFY(host.layer->hasDialogNamed(QStringLiteral("dlg_a")));
        QCOMPARE(closed.count(), 0);

        // Closed from outside: every box goes and closed() is emitted.
        QPointer<DialogHolder> c = host.layer->currentHolder();
        host.layer->close();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(host.layer.isNull() && c.isNull(), 5000);
    }

    void clickOutside_data()
    {
        QTest::addColumn<bool>("closeOnClickOutside");
        QTest::addColumn<bool>("noCancel");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("left outside") << true << false << int(Qt::LeftButton) << false << true;
        QTest::newRow("left on the card") << true << false << int(Qt::LeftButton) << true << false;
        QTest::newRow("right outside") << true << false << int(Qt::RightButton) << false << false;
        QTest::newRow("not cancellable") << true << true << int(Qt::LeftButton) << false << false;
        QTest::newRow("flag off") << false << false << int(Qt::LeftButton) << false << false;
    }

    void clickOutside()
    {
        QFETCH(bool, closeOnClickOutside);
        QFETCH(bool, noCancel);
        QFETCH(int, button);
        QFETCH(bool, inside);
        QFETCH(bool, cancelled);
        Host host;
        QVERIFY(host.showActive());
        MessageBox* box = host.box(QStringLiteral("Leave the group?"));
        box->setFlag(Dialog::NoCancel, noCancel);
        QSignalSpy canceled(box, &MessageBox::canceled);
        DialogHolder* holder = host.show(box, closeOnClickOutside);
        QCOMPARE(host.layer->closesOnClickOutside(), closeOnClickOutside);
        QSignalSpy finished(holder, &DialogHolder::finished);

        // A press on the card's own background reaches the layer too.
        const QPoint at =
            inside ? holder->geometry().topLeft() + QPoint(holder->width() / 2, 30) : QPoint(5, 5);
        QWidget* target = inside ? static_cast<QWidget*>(holder) : host.layer.data();
        QTest::mouseClick(target, Qt::MouseButton(button), {},
                          inside ? holder->mapFromParent(at) : at);
        QCOMPARE(finished.count(), cancelled ? 1 : 0);
        QCOMPARE(canceled.count(), cancelled ? 1 : 0);
    }

    void clickDuringFadeDoesNothing()
    {
        Host host;
        QVERIFY(host.showActive());
        host.layer->showDialog(host.box(QStringLiteral("fading")), true, false);
        host.clock.advance(100);
        DialogHolder* holder = host.layer->currentHolder();
        QVERIFY(!holder->isAnimationStopped());
        QTest::mouseClick(host.layer.data(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!holder->isFinished());
    }

    void captionClickDimsOut()
    {
        Host host;
        QVERIFY(host.showActive());
        QSignalSpy closed(host.layer.data(), &OverlayLayer::closed);
        host.layer->showCaption(QStringLiteral("Choose a recipient"));
        host.clock.advance(kDimInMs);
        QCOMPARE(host.layer->caption(), QStringLiteral("Choose a recipient"));
        QCOMPARE(host.layer->dimValue(), 1.0f);
        guitest::saveScreenshot(&host.window, QStringLiteral("overlay_caption"));
        // The caption's box is darker than the dimmed page around it.
        const QRect text =
            crv::gui::style.fontRegular14->metrics.boundingRect(host.layer->caption());
        const int boxLeft = (host.window.width() - text.width()) / 2 - crv::gui::style.px12;
        const QColor inBox = guitest::pixelAt(&host.window, QPoint(boxLeft + 3, 300));
        const QColor page = guitest::pixelAt(&host.window, QPoint(400, 5));
        QVERIFY2(inBox.lightness() + 10 < page.lightness(),
                 qPrintable(inBox.name() + QLatin1Char(' ') + page.name()));

        QTest::mouseClick(host.layer.data(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::Steady));
        QTest::mouseClick(host.layer.data(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::DimmingOut));
        host.clock.advance(200);
        QCOMPARE(closed.count(), 1);
    }

    void dimmedColour()
    {
        Host host;
        QVERIFY(host.showActive());
        host.show(host.box(QStringLiteral("dim")));
        host.clock.advance(kDimInMs);
        // rgba(0, 27, 43, 128) over rgb(250, 250, 250).
        const QColor pixel = guitest::pixelAt(&host.window, QPoint(400, 5));
        QVERIFY2(qAbs(pixel.red() - 125) <= 3 && qAbs(pixel.green() - 139) <= 3 &&
                     qAbs(pixel.blue() - 146) <= 3,
                 qPrintable(pixel.name()));
    }

    void focus_data()
    {
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<bool>("otherWindow");
        QTest::newRow("same window") << true << false;
        QTest::newRow("other window") << true << true;
        QTest::newRow("not kept") << false << false;
    }

    void focus()
    {
        QFETCH(bool, keepFocus);
        QFETCH(bool, otherWindow);
        Host host(keepFocus);
        QVERIFY(host.showActive());
        DialogHolder* holder = host.show(host.box(QStringLiteral("Focus?")));
        QTRY_VERIFY_WITH_TIMEOUT(holder->isAncestorOf(QApplication::focusWidget()), 5000);

        QWidget other;
        auto* otherField = new QLineEdit(&other);
        if (otherWindow) {
            other.resize(300, 100);
            other.move(850, 100);
            QVERIFY(guitest::showAndExpose(&other));
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other, 5000));
            otherField->setFocus(Qt::MouseFocusReason);
            // The main window keeps the dialog as its focus for when it is
            // active again.
            QTRY_VERIFY_WITH_TIMEOUT(holder->isAncestorOf(host.window.focusWidget()), 5000);
            host.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&host.window, 5000));
            QTRY_VERIFY_WITH_TIMEOUT(holder->isAncestorOf(QApplication::focusWidget()), 5000);
        } else {
            host.field->setFocus(Qt::MouseFocusReason);
            if (keepFocus)
                QVERIFY(holder->isAncestorOf(QApplication::focusWidget()));
            else
                QCOMPARE(QApplication::focusWidget(), host.field);
        }
    }

    void focusAfterClose_data()
    {
        QTest::addColumn<bool>("takenWhileOpen");
        QTest::addColumn<int>("tabKey");  // 0: no Tab out of the box
        QTest::newRow("back where it was") << false << 0;
        QTest::newRow("taken while open") << true << 0;
        QTest::newRow("tab out of the box") << false << int(Qt::Key_Tab);
        QTest::newRow("backtab out of the box") << false << int(Qt::Key_Backtab);
    }
    // When the last box has finished, the focus goes back to the field that
    // had it before the box, or to the one that asked for it while the box
    // was open, but not to one that Tab reached from the box; neither gets
    // its text selected as by Tab.
    void focusAfterClose()
    {
        QFETCH(bool, takenWhileOpen);
        QFETCH(int, tabKey);
        Host host;
        auto* second = new QLineEdit(QStringLiteral("49"), &host.window);
        second->setGeometry(20, 60, 200, 30);
        host.field->setText(QStringLiteral("12"));
        QVERIFY(host.showActive());
        // Tab out of the box wraps round to the first field, Backtab goes
        // back to the second: start from the other one.
        QLineEdit* before = tabKey == Qt::Key_Tab ? second : host.field;
        before->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), before);

        DialogHolder* holder = host.show(host.box(QStringLiteral("Focus?")));
        QVERIFY(holder);
        QTRY_VERIFY_WITH_TIMEOUT(holder->isAncestorOf(QApplication::focusWidget()), 5000);
        if (takenWhileOpen) {
            second->setFocus(Qt::OtherFocusReason);
            QVERIFY(holder->isAncestorOf(QApplication::focusWidget()));
        }
        if (tabKey) {
            QWidget* reached = nullptr;
            const QMetaObject::Connection watch =
                QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                    if (now && !reached && !holder->isAncestorOf(now) && now != holder)
                        reached = now;
                });
            for (int i = 0; i < 10 && !reached; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(tabKey));
            QObject::disconnect(watch);
            QVERIFY(reached);
            QVERIFY(reached != before);
            // The box takes the focus back.
            QVERIFY(holder->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == holder);
        }
        host.acceptCurrent();
        auto* expected = takenWhileOpen ? second : before;
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));
        host.clock.advance(kFadeOutMs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));
        QVERIFY(!expected->hasSelectedText());
        if (!tabKey) {
            QVERIFY(!host.field->hasSelectedText());
            QVERIFY(!second->hasSelectedText());
        }
    }

    void clickAfterLastBox_data()
    {
        QTest::addColumn<int>("afterAcceptMs");
        QTest::addColumn<bool>("newBox");
        QTest::addColumn<bool>("reachesBelow");
        QTest::newRow("box fading out") << 100 << false << true;
        QTest::newRow("layer dimming out") << kFadeOutMs + 70 << false << true;
        QTest::newRow("another box shown") << 100 << true << false;
    }
    // A click right after the last box went lands on the window below the
    // layer, as it does once the layer has closed; while a box is up, the
    // layer keeps it off.
    void clickAfterLastBox()
    {
        QFETCH(int, afterAcceptMs);
        QFETCH(bool, newBox);
        QFETCH(bool, reachesBelow);
        Host host;
        auto* below = new QPushButton(QStringLiteral("below"), &host.window);
        below->setGeometry(20, 520, 160, 40);
        QVERIFY(host.showActive());
        QSignalSpy clicked(below, &QPushButton::clicked);
        const QPoint at = below->geometry().center();
        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);

        host.show(host.box(QStringLiteral("first")));
        host.clock.advance(kDimInMs);
        QTest::mouseClick(host.layer->currentHolder()->acceptButton(), Qt::LeftButton);
        host.clock.advance(0);
        host.clock.advance(afterAcceptMs);
        QVERIFY(host.layer && host.layer->isVisible());
        if (newBox)
            host.layer->showDialog(host.box(QStringLiteral("second")), false, false);
        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), reachesBelow ? 2 : 1);
        if (newBox) {
            QCOMPARE(host.currentText(), QStringLiteral("second"));
            host.clock.advance(500);
            QVERIFY(host.layer && host.layer->isVisible());
        }
    }

    void boxDuringDimOutStaysShown()
    {
        Host host;
        QVERIFY(host.showActive());
        QSignalSpy closed(host.layer.data(), &OverlayLayer::closed);
        host.show(host.box(QStringLiteral("first")));
        host.clock.advance(kDimInMs);
        host.acceptCurrent();
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::DimmingOut));
        host.clock.advance(0);
        host.clock.advance(70);
        const float reached = host.layer->dimValue();
        QVERIFY(reached > 0.4f && reached < 0.6f);

        QPointer<DialogHolder> second = host.show(host.box(QStringLiteral("second")));
        QCOMPARE(host.layer->dimState(), int(OverlayLayer::Steady));
        host.clock.advance(500);
        QCOMPARE(closed.count(), 0);
        QVERIFY(host.layer);
        QVERIFY(host.layer->isVisible());
        QCOMPARE(host.layer->dimValue(), 1.0f);
        QVERIFY(second && second->isVisible());
        QCOMPARE(host.currentText(), QStringLiteral("second"));
    }

    void resumedBoxKeepsItsClickOutside_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<bool>("newer");
        QTest::newRow("older closes on a click, newer not") << true << false;
        QTest::newRow("older stays, newer closes on a click") << false << true;
    }
    // A box that comes back from under a newer one closes on a click outside
    // as it was shown, whatever the newer one was shown with.
    void resumedBoxKeepsItsClickOutside()
    {
        QFETCH(bool, older);
        QFETCH(bool, newer);
        Host host;
        QVERIFY(host.showActive());
        MessageBox* notice = host.box(QStringLiteral("Copied"), QString(), 0);
        QSignalSpy canceled(notice, &MessageBox::canceled);
        host.show(notice, older);
        host.show(host.box(QStringLiteral("Warning")), newer);
        QCOMPARE(host.layer->closesOnClickOutside(), newer);
        host.acceptCurrent();
        host.clock.advance(kFadeInMs);
        QCOMPARE(host.currentText(), QStringLiteral("Copied"));
        QCOMPARE(host.layer->closesOnClickOutside(), older);
        QTest::mouseClick(host.layer.data(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(canceled.count(), older ? 1 : 0);
    }

    // A modeless box leaves the window around its card usable: clicks and the
    // focus reach the widgets below, undimmed; a modal box over or under it
    // keeps them off again.
    void modelessBoxLeavesTheWindowUsable()
    {
        Host host;
        auto* below = new QPushButton(QStringLiteral("below"), &host.window);
        below->setGeometry(20, 520, 160, 40);
        host.layer->raise();
        QVERIFY(host.showActive());
        QSignalSpy clicked(below, &QPushButton::clicked);
        const QPoint at = below->geometry().center();

        host.show(host.box(QStringLiteral("modal")), false);
        host.clock.advance(kDimInMs);
        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 0);

        MessageBox* notice = host.box(QStringLiteral("notice"));
        notice->setFlag(Dialog::Modeless, true);
        DialogHolder* holder = host.show(notice, false);
        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(host.currentText(), QStringLiteral("notice"));
        QVERIFY(!holder->isFinished());
        // The window below is not dimmed.
        QCOMPARE(QColor(host.window.grab().toImage().pixel(5, 5)), QColor(250, 250, 250));
        host.field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(host.field->hasFocus());
        guitest::saveScreenshot(&host.window, QStringLiteral("overlay_modeless_box"));

        host.acceptCurrent();
        host.clock.advance(kFadeInMs);
        QCOMPARE(host.currentText(), QStringLiteral("modal"));
        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
    }

    void busyDialogSendsOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    // The field of a busy dialog is disabled but keeps the focus, and its
    // keys go on to the holder: a second Return while the request runs sends
    // nothing; once the answer is in, Return sends again; Escape closes the
    // busy dialog.
    void busyDialogSendsOnce()
    {
        QFETCH(int, key);
        Host host;
        QVERIFY(host.showActive());
        auto* dialog = new SendingDialog;
        QPointer<DialogHolder> holder = host.show(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), dialog->input, 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dialog->sends, 1);
        QVERIFY(!dialog->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dialog->sends, 1);

        dialog->setBusy(false);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), dialog->input, 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dialog->sends, 2);
        QVERIFY(!dialog->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(holder->isFinished());
        QCOMPARE(dialog->sends, 2);
    }

    void tabKeepsToTheFieldsOfAScrolledForm_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("field");  // where the focus ends, 0 or 1
        QTest::newRow("backtab from the first") << QList<int>{Qt::Key_Backtab} << 0;
        QTest::newRow("tab") << QList<int>{Qt::Key_Tab} << 1;
        QTest::newRow("tab past the last") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << 0;
        QTest::newRow("tab, backtab twice")
            << QList<int>{Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab} << 0;
    }
    // Tab and Backtab in a dialog whose form scrolls stay on its fields, and
    // what is typed next goes into one.
    void tabKeepsToTheFieldsOfAScrolledForm()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, field);
        Host host;
        QVERIFY(host.showActive());
        auto* dialog = new MessageBox(QStringLiteral("form"), MessageBox::YesNo, 0);
        auto* content = new QWidget;
        QLineEdit* fields[2] = {new QLineEdit(content), new QLineEdit(content)};
        fields[0]->setGeometry(0, 0, 200, 30);
        fields[1]->setGeometry(0, 40, 200, 30);
        content->resize(250, 400);
        content->setFocusProxy(fields[0]);
        dialog->setContentWidget(content);
        host.show(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), fields[0], 5000);
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), fields[field]);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QVERIFY(fields[field]->text().endsWith(QStringLiteral("ab")));
    }

    void holderFollowsResize()
    {
        Host host;
        QVERIFY(host.showActive());
        DialogHolder* holder = host.show(host.box(QStringLiteral("centred")));
        host.layer->resize(600, 400);
        QVERIFY(qAbs(holder->geometry().center().x() - 300) <= 1);
        QVERIFY(qAbs(holder->geometry().center().y() - 200) <= 1);
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestOverlayLayer)

#include "tst_overlaylayer.moc"
