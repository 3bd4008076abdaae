// The call preferences block: what each choice reports, which boxes show,
// and the height it asks for.

#include "tests/gui/support/guitest.h"

#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

#include <QTest>

using crv::base::ConferenceCallType;
using crv::gui::ConferenceCallParamsWidget;

namespace {

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace

// Each data row builds its own widget in a window on the stack, so no choice carries over from one
// row to the next.
class TestConferenceCallParams : public QObject {
    Q_OBJECT

private slots:
    // The style has to be ready before the first widget is built, since sizes such as px12 are
    // read from it.
    void initTestCase() { guitest::initStyle(); }

    // The clicks, then what params reports.
    void params_data()
    {
        // modeChoice and clicks are the input, the rest is what must come out. Mode 0 is regular
        // and 1 moderated. Speaking is reported as allowed only in moderated mode, and there only
        // until the muted box is ticked.
        QTest::addColumn<bool>("modeChoice");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("speak");
        QTest::addColumn<bool>("mutedShown");

        QTest::newRow("regular") << true << QStringList() << 0 << true << false << false;
        QTest::newRow("audio only") << true << QStringList{"audio"} << 0 << false << false << false;
        QTest::newRow("moderated") << true << QStringList{"moderated"} << 1 << true << true << true;
        QTest::newRow("moderated, all muted")
            << true << QStringList{"moderated", "muted"} << 1 << true << false << true;
        QTest::newRow("moderated audio")
            << true << QStringList{"moderated", "audio"} << 1 << false << true << true;
        // The muted box was ticked before the way back, and the result must still equal the plain
        // regular row: the box is hidden again and its tick no longer shows in the parameters.
        QTest::newRow("back to regular")
            << true << QStringList{"moderated", "muted", "regular"} << 0 << true << false << false;
        QTest::newRow("no mode choice") << false << QStringList() << 0 << true << false << false;
    }
    void params()
    {
        QFETCH(bool, modeChoice);
        QFETCH(QStringList, clicks);
        QFETCH(int, mode);
        QFETCH(bool, video);
        QFETCH(bool, speak);
        QFETCH(bool, mutedShown);
        QWidget window;
        // After the parent come the mode choice, the camera option and the audio-only option.
        // Camera is off in both tests.
        auto* widget = new ConferenceCallParamsWidget(&window, modeChoice, false, true);
        // The window has no layout, so the widget is sized by hand, with the height it asks for.
        widget->resize(340, widget->sizeHint().height());
        window.resize(360, 400);
        // The visibility checks need a shown window, because isVisible() is false under a hidden
        // parent.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(widget->regularButton()->isVisible(), modeChoice);
        QCOMPARE(widget->moderatedButton()->isVisible(), modeChoice);
        QVERIFY(widget->audioOnlyBox()->isVisible());
        for (const QString& name : clicks) {
            if (name == QLatin1String("audio"))
                click(widget->audioOnlyBox());
            else if (name == QLatin1String("moderated"))
                click(widget->moderatedButton());
            else if (name == QLatin1String("regular"))
                click(widget->regularButton());
            else
                click(widget->allMutedBox());
        }
        QCOMPARE(widget->allMutedBox()->isVisible(), mutedShown);
        // Without the camera option the camera stays off and is not offered.
        QVERIFY(!widget->cameraOffBox()->isVisible());
        const crv::base::ConferenceCallParams params = widget->params();
        QCOMPARE(int(params.type().type()), mode);
        QCOMPARE(params.type().videoAllowed(), video);
        QCOMPARE(params.type().defaultAllowedToSpeak(), speak);
        QVERIFY(!params.cameraOn());
        // Holds for one row only, "moderated, all muted": "moderated audio" also has two clicks,
        // but speaking stays allowed there. The picture is thus saved once.
        if (clicks.size() == 2 && mode == 1 && !speak)
            QVERIFY(!guitest::saveScreenshot(&window, QStringLiteral("callparams")).isEmpty());
    }

    // The height keeps room for the muted box whenever the mode can be
    // chosen, whichever mode is on.
    void sizeHint_data()
    {
        QTest::addColumn<bool>("modeChoice");
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("all") << true << true;
        QTest::newRow("no mode choice") << false << true;
        QTest::newRow("no audio option") << true << false;
    }
    void sizeHint()
    {
        QFETCH(bool, modeChoice);
        QFETCH(bool, audioOnly);
        QWidget window;
        auto* widget = new ConferenceCallParamsWidget(&window, modeChoice, false, audioOnly);
        // The gap between rows. The title's height is not available from the widget, so it is
        // found by taking the known rows and gaps off the full height; what is left must be more
        // than zero.
        const int s = crv::gui::style.px12;
        // The title is one line of the 14 px font.
        int expected = widget->sizeHint().height();
        // Both mode buttons share one line, so only one button height counts. The muted box counts
        // although it is hidden in regular mode.
        if (modeChoice)
            expected -=
                2 * s + widget->regularButton()->height() + s + widget->allMutedBox()->height();
        if (audioOnly)
            expected -= s + widget->audioOnlyBox()->height();
        QVERIFY(expected > 0);
        const int title = expected;
        const int before = widget->sizeHint().height();
        // Moderated shows the muted box and regular hides it again. The height asked for must be
        // the same afterwards.
        if (modeChoice) {
            click(widget->moderatedButton());
            click(widget->regularButton());
        }
        QCOMPARE(widget->sizeHint().height(), before);
        widget->setOptionsVisible(!modeChoice);
        const int other = widget->sizeHint().height();
        const int modeRows =
            3 * s + widget->regularButton()->height() + widget->allMutedBox()->height();
        // The options were just switched to the opposite of modeChoice. With gaps of 12 and rows
        // 20 high, the mode part is 3 * 12 + 20 + 20 = 76: it must appear in full when the choice
        // is switched on and leave 0 when it is switched off.
        QCOMPARE(other - title - (audioOnly ? s + widget->audioOnlyBox()->height() : 0),
                 modeChoice ? 0 : modeRows);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestConferenceCallParams)

#include "tst_callparamswidget.moc"
