// Voice messages from the composer's record button on the real conversation
// view, recorded by OpenAL Soft from a private sound server whose default
// microphone hears a 440 Hz tone, sent to the loopback test server.

#include "tests/gui/chatview/composerrig.h"

#include "app/core/appservices.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modelusers.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textinput.h"
#include "mmedia/audiorecorder.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/testsupport.h"

#include <QCursor>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <cstring>
#include <vector>

using chatviewtest::boxTexts;
using chatviewtest::closeBoxes;
using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::gui::MessageInput;
using crv::mmedia::AudioRecorder;

namespace {

using SendMessage = tl::messages::TLPSendMessage;
using SetTyping = tl::messages::TLPSetTyping;

constexpr quint32 kTypingAction = 0xa5b1b630;

// The media messages the server got for the history's peer.
int mediaMessages(const Rig& rig, const History* history)
{
    int count = 0;
    const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
    for (const auto& item : rig.service.sessions->arrivals(SendMessage::kTypeId)) {
        auto request = composertest::requestOf<SendMessage>(item);
        if (request && chatviewtest::bytesOf(*request->peer) == peer && request->content &&
            request->content->asInputMessageContentMedia())
            ++count;
    }
    return count;
}

// The recording decoded to 48 kHz mono samples; empty when FFmpeg cannot.
std::vector<int16_t> decode(const QByteArray& file)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.ogg"));
    QFile out(path);
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return {};
    out.close();
    QProcess ffmpeg;
    ffmpeg.start(testsupport::ffmpegProgram(),
                 {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "48000", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    std::vector<int16_t> samples(size_t(raw.size() / 2));
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// The kinds of the typing reports the server got for the history's peer.
QList<quint32> typingKinds(const Rig& rig, const History* history)
{
    QList<quint32> kinds;
    const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
    for (const auto& item : rig.service.sessions->arrivals(SetTyping::kTypeId)) {
        auto request = composertest::requestOf<SetTyping>(item);
        if (!request || chatviewtest::bytesOf(*request->peer) != peer)
            continue;
        const QByteArray action = chatviewtest::bytesOf(*request->action);
        kinds.append(qFromLittleEndian<quint32>(action.constData()));
    }
    return kinds;
}

// A typing lifetime that no test outlasts: a cancel seen comes from the
// composer, not from the report running out.
void longTypingLifetime(crv::config::RuntimeConfig& config)
{
    config.typingExpireTimeout = 600;
}

}  // namespace

class TestVoiceMessage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addToneMicrophone("mic", "Test Microphone", 440, 0.5),
                 qPrintable(pulse_.error()));
        QVERIFY2(pulse_.pactl({"set-default-source", "mic.monitor"}), qPrintable(pulse_.error()));
        QVERIFY(!testsupport::ffmpegProgram().isEmpty());
        // The first stream on the new server's monitor takes a while to
        // deliver; recordings start on a warm one.
        warm_ = pulse_.recordMonitor("mic", 48000, 1);
        QVERIFY(warm_->started());
        QVERIFY(warm_->waitForFrames(4800, 10000));
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
        other_ = rig_.openAndSettle(rig_.friendWith(2));
        QVERIFY(other_ && other_->isLoaded());
        crv::base::RVPeerData* peer = rig_.friendWith(3);
        history_ = rig_.historyOf(peer);
        rig_.open(peer);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history_, kWait);
        QVERIFY(rig_.settle(history_));
        input_ = composertest::composerFor(rig_, history_);
        rig_.service.sessions->setRule(SetTyping::kTypeId,
                                       testserver::RequestRule(testserver::Reply::Answer));
    }
    void cleanupTestCase()
    {
        delete input_;
        composertest::stop(rig_);
        warm_.reset();
        pulse_.stop();
    }

    void recordButtonOnlyWhenEmpty();
    void holdSendsVoice();
    void releaseOutsideSendsNothing_data();
    void releaseOutsideSendsNothing();
    void shortRecordingsAreDropped_data();
    void shortRecordingsAreDropped();
    void chatLeftWhileRecordingSendsNothing_data();
    void chatLeftWhileRecordingSendsNothing();
    void microphoneLostDropsTheRecording();
    void noMicrophoneCancelsAtOnce();

private:
    void pointAt(QWidget* widget, const QPoint& at) { QCursor::setPos(widget->mapToGlobal(at)); }
    // Unloads the sound server module whose arguments hold `argument`.
    bool removeModule(const QString& argument)
    {
        QByteArray list;
        if (!pulse_.pactl({"list", "short", "modules"}, &list))
            return false;
        for (const QByteArray& line : list.split('\n')) {
            if (line.contains(argument.toUtf8()))
                return pulse_.unloadModule(line.split('\t').first().toInt());
        }
        return false;
    }
    // Pastes a file of `size` bytes, made in `dir`, into the composer: file
    // tasks run in order, so once it is announced anything queued before it
    // has been too. The folder must outlive the upload.
    bool pasteMarkerFile(const QTemporaryDir& dir, int size)
    {
        QFile file(dir.filePath(QStringLiteral("after.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
            return false;
        file.close();
        QMimeData pasted;
        pasted.setUrls({QUrl::fromLocalFile(file.fileName())});
        input_->onMediaPasted(&pasted);
        return true;
    }
    bool startRecording()
    {
        QTest::mousePress(input_->recordButton(), Qt::LeftButton);
        return QTest::qWaitFor([] { return AudioRecorder::instance()->isRecording(); }, kWait);
    }

    testsupport::PulseRig pulse_;
    std::unique_ptr<testsupport::MonitorRecording> warm_;
    Rig rig_;
    History* history_ = nullptr;
    // Another loaded conversation.
    History* other_ = nullptr;
    MessageInput* input_ = nullptr;
    QByteArray lastRecording_;
};

void TestVoiceMessage::recordButtonOnlyWhenEmpty()
{
    QVERIFY(AudioRecorder::isCaptureAvailable());
    QVERIFY(input_->recordButton()->isVisible());
    QVERIFY(!input_->sendButton()->isVisible());
    QTest::keyClicks(input_->textField(), QStringLiteral("x"));
    QVERIFY(!input_->recordButton()->isVisible());
    QVERIFY(input_->sendButton()->isVisible());
    QTest::keyClick(input_->textField(), Qt::Key_Backspace);
    QVERIFY(input_->recordButton()->isVisible());
}

// Held for 1.5 s and released on the button: while recording only the
// record button shows; an Opus file of about that length with the tone in it
// is uploaded and sent as a media message.
void TestVoiceMessage::holdSendsVoice()
{
    rig_.service.sessions->clearUploads();
    const int messages = mediaMessages(rig_, history_);
    QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
    QVERIFY(startRecording());
    QTRY_VERIFY_WITH_TIMEOUT(!input_->textField()->isVisible(), kWait);
    QVERIFY(input_->recordButton()->isVisible());
    for (const QWidget* button :
         {input_->attachButton(), input_->emojiButton(), input_->sendButton(),
          input_->remoteDraftButton(), input_->clearButton()})
        QVERIFY(!button->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::instance()->recordingDurationMs() >= 1500, kWait);
    QVERIFY(!guitest::saveScreenshot(input_, QStringLiteral("composer-recording")).isEmpty());
    pointAt(input_->recordButton(), input_->recordButton()->rect().center());
    QTest::mouseRelease(input_->recordButton(), Qt::LeftButton);
    QVERIFY(input_->sendsVoiceOnRelease() || !data.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, kWait);
    lastRecording_ = data.first().at(0).toByteArray();
    const qint64 duration = data.first().at(1).toLongLong();
    QVERIFY2(duration >= 1400 && duration <= 2500, qPrintable(QString::number(duration)));
    QTRY_VERIFY_WITH_TIMEOUT(input_->textField()->isVisible(), kWait);

    QTRY_COMPARE_WITH_TIMEOUT(mediaMessages(rig_, history_), messages + 1, kWait);
    QCOMPARE(rig_.service.sessions->uploadInits().size(), 1);
    const QByteArray uploaded =
        rig_.service.sessions->uploadedFile(rig_.service.sessions->uploadInits().first().fileId);
    QCOMPARE(uploaded, lastRecording_);
    QVERIFY(uploaded.startsWith("OggS"));
    QVERIFY(uploaded.contains("OpusHead"));
    const std::vector<int16_t> samples = decode(uploaded);
    const double seconds = double(samples.size()) / 48000.0;
    QVERIFY2(seconds >= 1.3 && seconds <= 2.5, qPrintable(QString::number(seconds)));
    QVERIFY(testsupport::peakOf(samples.data(), qsizetype(samples.size())) > 3000);
}

// A release above the input row (over the preview panel) or outside the
// composer discards the recording: the recorder delivers nothing.
void TestVoiceMessage::releaseOutsideSendsNothing_data()
{
    QTest::addColumn<int>("where");
    QTest::newRow("over the preview panel") << 0;
    QTest::newRow("outside the composer") << 1;
}

void TestVoiceMessage::releaseOutsideSendsNothing()
{
    QFETCH(int, where);
    const int uploads = rig_.service.sessions->uploadInits().size();
    QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
    QSignalSpy stopped(AudioRecorder::instance(), &AudioRecorder::stopped);
    QVERIFY(startRecording());
    QVERIFY(input_->inputRowTop() > 0);
    if (where == 0)
        pointAt(input_, QPoint(input_->width() / 2, input_->inputRowTop() - 1));
    else
        pointAt(input_, QPoint(input_->width() / 2, -40));
    QTest::mouseRelease(input_->recordButton(), Qt::LeftButton);
    QVERIFY(!input_->sendsVoiceOnRelease());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input_->textField()->isVisible(), kWait);
    QCOMPARE(data.size(), 0);
    QCOMPARE(rig_.service.sessions->uploadInits().size(), uploads);
}

// A recording of 1000 ms is dropped, one of 1001 ms is sent.
void TestVoiceMessage::shortRecordingsAreDropped_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("sent");
    QTest::newRow("1000 ms") << qint64(1000) << 0;
    QTest::newRow("1001 ms") << qint64(1001) << 1;
}

void TestVoiceMessage::shortRecordingsAreDropped()
{
    QFETCH(qint64, duration);
    QFETCH(int, sent);
    QVERIFY(!lastRecording_.isEmpty());
    rig_.service.sessions->clearUploads();
    const int messages = mediaMessages(rig_, history_);
    QSignalSpy stopped(AudioRecorder::instance(), &AudioRecorder::stopped);
    QVERIFY(startRecording());
    pointAt(input_->recordButton(), input_->recordButton()->rect().center());
    // Released inside: the next recording is to be sent. The recorder's own
    // data comes through the event loop, after this one, and finds the flag
    // used up.
    input_->onButtonRecordingReleased();
    QVERIFY(input_->sendsVoiceOnRelease());
    input_->onAudioRecordDataReady(lastRecording_, duration);
    QVERIFY(!input_->sendsVoiceOnRelease());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWait);
    if (sent == 1) {
        QTRY_COMPARE_WITH_TIMEOUT(mediaMessages(rig_, history_), messages + 1, kWait);
        QCOMPARE(rig_.service.sessions->uploadedFile(
                     rig_.service.sessions->uploadInits().first().fileId),
                 lastRecording_);
    } else {
        // File tasks run in order: once a file queued after it has been
        // announced, a queued recording would have been too.
        QTemporaryDir dir;
        QVERIFY(pasteMarkerFile(dir, 77));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->uploadInits().size(), 1, kWait);
        QCOMPARE(rig_.service.sessions->uploadInits().first().size, 77);
        // The file's message is the only one to land, before the next row
        // counts.
        QTRY_COMPARE_WITH_TIMEOUT(mediaMessages(rig_, history_), messages + 1, kWait);
    }
}

// The microphone goes away while the button is held: the recording ends at
// once, the other side is told it ended, the person is told why, and the
// release after it sends nothing.
void TestVoiceMessage::microphoneLostDropsTheRecording()
{
    const testsupport::RuntimeConfigScope lifetime(longTypingLifetime);
    const int uploads = rig_.service.sessions->uploadInits().size();
    const int messages = mediaMessages(rig_, history_);
    const int reports = typingKinds(rig_, history_).size();
    QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
    QVERIFY(startRecording());
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(rig_, history_).size(), reports + 1, kWait);
    QCOMPARE(typingKinds(rig_, history_).last(), kTypingAction);
    QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::instance()->recordingDurationMs() >= 1500, kWait);
    QVERIFY(removeModule(QStringLiteral("sink_name=mic ")));
    QTRY_VERIFY_WITH_TIMEOUT(!AudioRecorder::instance()->isRecording(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input_->textField()->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(rig_, history_).size(), reports + 2, kWait);
    QVERIFY(typingKinds(rig_, history_).last() != kTypingAction);
    QVERIFY(!input_->typingTimer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(
        boxTexts(rig_.window()),
        QStringList{QStringLiteral("The voice recording broke off and was not sent.")}, kWait);

    pointAt(input_->recordButton(), input_->recordButton()->rect().center());
    QTest::mouseRelease(input_->recordButton(), Qt::LeftButton);
    QVERIFY(!input_->sendsVoiceOnRelease());
    QVERIFY(closeBoxes(rig_.window()));
    // A file queued now lands after anything the release could have queued.
    QTemporaryDir dir;
    QVERIFY(pasteMarkerFile(dir, 55));
    QTRY_COMPARE_WITH_TIMEOUT(mediaMessages(rig_, history_), messages + 1, kWait);
    QCOMPARE(rig_.service.sessions->uploadInits().size(), uploads + 1);
    QCOMPARE(rig_.service.sessions->uploadInits().last().size, 55);
    QVERIFY(data.isEmpty());
}

// No microphone when the button goes down (it went away after the check):
// nothing records, the report of a recording is cancelled while the button
// is still held, and the person is told why.
void TestVoiceMessage::noMicrophoneCancelsAtOnce()
{
    const testsupport::RuntimeConfigScope lifetime(longTypingLifetime);
    QVERIFY(input_->recordButton()->isVisible());
    const int reports = typingKinds(rig_, history_).size();
    QSignalSpy started(AudioRecorder::instance(), &AudioRecorder::recording);
    QTest::mousePress(input_->recordButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(rig_, history_).size(), reports + 2, kWait);
    QCOMPARE(typingKinds(rig_, history_).at(reports), kTypingAction);
    QVERIFY(typingKinds(rig_, history_).last() != kTypingAction);
    QVERIFY(!input_->typingTimer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(rig_.window()),
                              QStringList{QStringLiteral("The microphone is not available.")},
                              kWait);
    QVERIFY(started.isEmpty());
    QVERIFY(!AudioRecorder::instance()->isRecording());
    QVERIFY(input_->textField()->isVisible());
    QTest::mouseRelease(input_->recordButton(), Qt::LeftButton);
    QVERIFY(closeBoxes(rig_.window()));
}

// The chat goes while the button is held (closed, which hides the composer,
// or another chat bound to it): the recording ends at once without data, and
// the release after it sends nothing, to either chat.
void TestVoiceMessage::chatLeftWhileRecordingSendsNothing_data()
{
    QTest::addColumn<bool>("otherChat");
    QTest::newRow("composer hidden") << false;
    QTest::newRow("another chat bound") << true;
}

void TestVoiceMessage::chatLeftWhileRecordingSendsNothing()
{
    QFETCH(bool, otherChat);
    const int uploads = rig_.service.sessions->uploadInits().size();
    const int messages = mediaMessages(rig_, history_);
    const int otherMessages = mediaMessages(rig_, other_);
    QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
    QSignalSpy stopped(AudioRecorder::instance(), &AudioRecorder::stopped);
    QVERIFY(startRecording());
    QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::instance()->recordingDurationMs() >= 1500, kWait);
    if (otherChat)
        input_->setHistory(other_);
    else
        input_->hide();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWait);
    pointAt(input_->recordButton(), input_->recordButton()->rect().center());
    QTest::mouseRelease(input_->recordButton(), Qt::LeftButton);
    QVERIFY(!input_->sendsVoiceOnRelease());
    input_->setHistory(history_);
    input_->show();
    QTRY_VERIFY_WITH_TIMEOUT(input_->textField()->isVisible(), kWait);
    // A file queued now lands after anything the release could have queued.
    QTemporaryDir dir;
    QVERIFY(pasteMarkerFile(dir, 66));
    QTRY_COMPARE_WITH_TIMEOUT(mediaMessages(rig_, history_), messages + 1, kWait);
    QCOMPARE(rig_.service.sessions->uploadInits().size(), uploads + 1);
    QCOMPARE(rig_.service.sessions->uploadInits().last().size, 66);
    QCOMPARE(mediaMessages(rig_, other_), otherMessages);
    QVERIFY(data.isEmpty());
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestVoiceMessage>(argc, argv);
}

#include "tst_voicemessage.moc"
