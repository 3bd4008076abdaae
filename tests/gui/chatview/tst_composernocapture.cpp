// Without a capture device (OpenAL Soft's null backend) the composer never
// offers the record button.

#include "gui/chatview/messageinput.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textinput.h"
#include "mmedia/audiorecorder.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QTest>

using crv::gui::MessageInput;
using crv::mmedia::AudioRecorder;

// Shows the composer in a process whose audio library has no capture device and checks the record
// button in the two states where the field is empty: at the start, and after typing and erasing a
// character.
class TestComposerNoCapture : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { AudioRecorder::deleteInstance(); }

    void noRecordButton()
    {
        MessageInput input(nullptr);
        input.resize(600, 60);
        input.show();
        QVERIFY(guitest::showAndExpose(&input));
        // Confirms the precondition; with a capture device the checks below would test something
        // else.
        QVERIFY(!AudioRecorder::isCaptureAvailable());
        QVERIFY(input.textField()->isEmpty());
        QVERIFY(input.attachButton()->isVisible());
        QVERIFY(!input.sendButton()->isVisible());
        QVERIFY(!input.recordButton()->isVisible());
        QTest::keyClicks(input.textField(), QStringLiteral("a"));
        QTest::keyClick(input.textField(), Qt::Key_Backspace);
        QVERIFY(input.textField()->isEmpty());
        QVERIFY(!input.recordButton()->isVisible());
    }
};

int main(int argc, char** argv)
{
    // OpenAL Soft reads this variable when it initializes, so it is set before anything can open a
    // device.
    qputenv("ALSOFT_DRIVERS", "null");
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestComposerNoCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_composernocapture.moc"
