// The call bar's Record button in a real one-to-one call with the call peer
// program: the folder picked in the non-native directory dialog receives the
// call's recording under "Call records"; a cancelled dialog records nothing,
// and neither does a folder chosen after the call ended or one where the
// records folder can not be made.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

#include "gui/widgets/iconbutton.h"
#include "mmedia/callsrecorder.h"
#include "tests/gui/support/guitest.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using callviewtest::BodyHost;
using callviewtest::CallViewRig;
using crv::calls::CallsRecorder;
using dialogtest::kWait;
using peercalltest::kCallWait;
using B = crv::gui::CallControlPanel;

namespace {

// The codec names of the file's streams, as ffprobe reads them.
QStringList codecsOf(const QString& file)
{
    // Needs ffprobe on the path. If it does not start, takes longer than 60 seconds or exits with
    // an error, the list is empty, and the caller's comparison fails.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-of", "json", "-show_streams", file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList names;
    const QJsonArray streams =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray();
    // One name per stream in file order, so comparing with a list of one name also proves that the
    // file has a single stream.
    for (const QJsonValue& s : streams)
        names.append(s.toObject().value("codec_name").toString());
    return names;
}

// Answers the next directory dialog: `folder` chosen and accepted, or, with
// an empty folder, cancelled; `meanwhile` runs while the dialog is open.
void answerDirectoryDialog(QObject* owner, const QString& folder, QString* caption,
                           const std::function<void()>& meanwhile = {})
{
    // Has to be called before the click that opens the dialog. The dialog runs its own event loop
    // inside the click, and this timer ticks in that loop; code after the click would come too
    // late to answer.
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    // The folder and the callback are copied, but caption is kept as a pointer and must stay alive
    // until the dialog is answered.
    QObject::connect(timer, &QTimer::timeout, owner, [timer, folder, caption, meanwhile] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Ticks without a visible file dialog do nothing, and the timer tries again 20 ms later.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the callback runs: ending a call may process events, and another tick
        // would then answer the same dialog a second time. The timer is deleted later because it
        // is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        *caption = dialog->windowTitle();
        if (meanwhile)
            meanwhile();
        // A dialog that does not ask for a directory is rejected too, so the caller's checks for a
        // recording fail.
        if (folder.isEmpty() || dialog->fileMode() != QFileDialog::Directory) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs; with nothing selected it takes the directory just
        // set.
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

}  // namespace

class TestCallRecordButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void recordsIntoChosenFolder_data();
    void recordsIntoChosenFolder();
    void callEndsWhileChoosingFolder();
    void folderThatCanNotBeMade();

private:
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
};

void TestCallRecordButton::initTestCase()
{
    // A native dialog would not be a Qt widget the helper can find as the active modal one, so
    // this has to be set before the first dialog opens.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Returns the reason for a failure as text; an empty string means the sound is set up.
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
}

void TestCallRecordButton::cleanupTestCase()
{
    // Undoes the set-up from the end: the peer and the rig stop using the call first, then the
    // recorders are deleted, and after them go the call library and the sound they worked on.
    call_.stop();
    rig_.stop();
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
        CallsRecorder::deleteInstance(i);
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

// Holds after each row: the call ends and no recorder is left running. A recorder that does not
// exist counts as idle, so null is accepted before isInitialised() is asked.
void TestCallRecordButton::cleanup()
{
    QVERIFY(call_.end());
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY(!CallsRecorder::existing(i) || !CallsRecorder::existing(i)->isInitialised());
}

void TestCallRecordButton::recordsIntoChosenFolder_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestCallRecordButton::recordsIntoChosenFolder()
{
    QFETCH(bool, choose);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1400, 800));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    QVERIFY(view.panel()->isButtonShown(B::RecordButton));
    crv::gui::IconButton* record = view.icon(B::RecordButton);
    QVERIFY(record->isVisible());

    // Created right before the click, so the counts below cover what this click and the later ones
    // log.
    testsupport::LogRecorder log;
    QString caption;
    // An empty folder is the helper's sign to cancel the dialog.
    answerDirectoryDialog(this, choose ? dir.path() : QString(), &caption);
    // Returns after the dialog has been answered, so the caption and the state of the button can
    // be compared without waiting.
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QCOMPARE(caption, QStringLiteral("Select directory for records"));
    const QString location = dir.path() + "/Call records";
    if (!choose) {
        QVERIFY(!record->isChecked());
        QCOMPARE(log.count("Set record mode"), 0);
        for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
            QVERIFY(!CallsRecorder::existing(i) || !CallsRecorder::existing(i)->isInitialised());
        // Cancelling must not leave an empty records folder behind either.
        QVERIFY(!QFileInfo::exists(location));
        return;
    }
    QVERIFY(record->isChecked());
    QCOMPARE(log.count("Set record mode = 3 , encoded = 0"), 1);
    CallsRecorder* audio = CallsRecorder::instance(0);
    QVERIFY(audio->isInitialised());
    // The recorder adds the "Call records" folder itself; the test has made nothing but its
    // parent.
    QCOMPARE(audio->locationPath(), location);
    QVERIFY(audio->proxy() != nullptr);
    QVERIFY(guitest::saveScreenshot(view.host.get(), "callrecord_recording").size() > 0);
    // Half a second of the call's sound, then the button stops it.
    QSignalSpy chunks(audio, &CallsRecorder::recordAdded);
    // At least 100 chunks must arrive before the button stops the recording, otherwise the file
    // could be empty. On a timeout the log lines about recording are printed as the reason.
    QTRY_VERIFY2_WITH_TIMEOUT(
        chunks.count() >= 100,
        qPrintable(log.lines().filter("record", Qt::CaseInsensitive).join('\n')), kCallWait);
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QVERIFY(!record->isChecked());
    QCOMPARE(log.count("Set record mode = -1 , encoded = 0"), 1);
    // Stopping has to finish within the click: the file is listed and read right after this line.
    QVERIFY(!audio->isInitialised());

    const QStringList files = QDir(location).entryList({"*(Audio only).mkv"}, QDir::Files);
    // Exactly one file: a second one would mean that one press of the button started more than one
    // recording.
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith("Call Record "));
    const QString file = QDir(location).filePath(files.first());
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(codecsOf(file), QStringList{"opus"});
}

// The call ends while the folder dialog is open: choosing a folder then
// starts nothing, and the button does not claim a recording in the next call.
void TestCallRecordButton::callEndsWhileChoosingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1400, 800));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    crv::gui::IconButton* record = view.icon(B::RecordButton);
    QVERIFY(record->isVisible());

    testsupport::LogRecorder log;
    QString caption;
    bool ended = false;
    // The call ends inside the dialog's event loop, before the folder is accepted. ended stays
    // false if the callback did not run, so checking it proves that the order was the intended
    // one.
    answerDirectoryDialog(this, dir.path(), &caption, [this, &ended] { ended = call_.end(); });
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QCOMPARE(caption, QStringLiteral("Select directory for records"));
    QVERIFY(ended);
    QVERIFY(!record->isChecked());
    QCOMPARE(log.count("Set record mode"), 0);
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY(!CallsRecorder::existing(i) || !CallsRecorder::existing(i)->isInitialised());
    // Not even the folder may be made once the call is over.
    QVERIFY(!QFileInfo::exists(dir.path() + "/Call records"));

    // The same view and button go through a second call, so a checked state left from the first
    // would show here.
    QVERIFY(call_.connect(rig_));
    QTRY_VERIFY_WITH_TIMEOUT(view.panel()->isButtonShown(B::RecordButton), kWait);
    QVERIFY(!record->isChecked());
}

// "Call records" is a file in the chosen folder: nothing can record there.
// The button stays off and the user is told.
void TestCallRecordButton::folderThatCanNotBeMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder can not be created where a file of that name exists, so this makes the records
    // folder fail without depending on access rights.
    QFile blocker(dir.filePath("Call records"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(call_.connect(rig_));
    BodyHost view(crv::gui::InMainWindow, QSize(1400, 800));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    crv::gui::IconButton* record = view.icon(B::RecordButton);
    QVERIFY(record->isVisible());

    testsupport::LogRecorder log;
    QString caption;
    answerDirectoryDialog(this, dir.path(), &caption);
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QCOMPARE(caption, QStringLiteral("Select directory for records"));
    QCOMPARE(log.count("Set record mode"), 0);
    QVERIFY(!record->isChecked());
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY(!CallsRecorder::existing(i) || !CallsRecorder::existing(i)->isInitialised());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                              QStringLiteral("The call can not be recorded into this folder."),
                              kWait);
    QVERIFY(rig_.dismissBox());
    // The box must be gone before the button is clicked again, as it could still cover the panel
    // or take the click.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);

    // A usable folder afterwards records as usual.
    QVERIFY(blocker.remove());
    // The helper answers a single dialog, so the second click needs a new one.
    answerDirectoryDialog(this, dir.path(), &caption);
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QVERIFY(record->isChecked());
    QVERIFY(CallsRecorder::instance(0)->isInitialised());
    // Stops the recording again, as cleanup() expects to find no recorder initialised.
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QVERIFY(!record->isChecked());
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallRecordButton>(argc, argv);
}

#include "tst_callrecordbutton.moc"
