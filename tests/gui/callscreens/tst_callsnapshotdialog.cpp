// The participant snapshot: the picture built from generated remote and
// local frames, and the dialog over the real facade and main window: the
// high-quality substream asked of the subscription it shows, taking a
// picture of the call library's frames (a fed remote renderer and the
// generated camera) with the shutter heard in a private sound server,
// saving it through the loopback server's uploads and snapshot request, and
// failing while no video reaches it.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/server/snapshotservice.h"

#include "calls/localcamera.h"
#include "calls/rtcproxy.h"
#include "filetasks/uploadtasks.h"
#include "gui/callscreens/callsnapshotdialog.h"
#include "gui/callscreens/videorendererwrapper.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "mmedia/audioplaydevice.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>

#include <functional>
#include <memory>

using callviewtest::CallViewRig;
using crv::gui::CallSnapshotDialog;
using dialogtest::kWait;
namespace conf = tl::calls::conference;

namespace {

// The subscription the dialog is opened for.
constexpr qint32 kSubscription = 7;

// The remote picture: green on the left half, yellow on the right.
const callscreenstest::Picture kRemote{1280, 720, 0x00FF00, 0xFFFF00};
// Another remote picture: blue on the left half, magenta on the right.
const callscreenstest::Picture kOtherRemote{1280, 720, 0x0000FF, 0xFF00FF};

bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 48 && qAbs(seen.green() - expected.green()) < 48 &&
           qAbs(seen.blue() - expected.blue()) < 48;
}

// The remote frame at (5, 5) and the generated camera's red and blue
// halves, mirrored as the own preview is, scaled into 384 x 288 at
// (1290, 5), on black.
QString checkPicture(const QImage& image)
{
    if (image.size() != QSize(1679, 730))
        return QStringLiteral("size %1x%2").arg(image.width()).arg(image.height());
    const struct {
        QPoint at;
        QColor colour;
    } expected[] = {
        {{2, 2}, Qt::black},      {{20, 20}, Qt::green},  {{1260, 700}, Qt::yellow},
        {{1300, 20}, Qt::blue},   {{1660, 280}, Qt::red}, {{1400, 400}, Qt::black},
        {{1676, 727}, Qt::black},
    };
    for (const auto& point : expected) {
        const QColor seen = image.pixelColor(point.at);
        if (!near(seen, point.colour))
            return QStringLiteral("(%1, %2) is %3")
                .arg(point.at.x())
                .arg(point.at.y())
                .arg(seen.name());
    }
    return QString();
}

QPixmap frame(const QSize& size, const QColor& colour)
{
    if (size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

class TestCallSnapshotDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The shutter plays into a null sink of a private sound server, up
        // before anything opens the audio output.
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
        QVERIFY2(pulse_.pactl({"set-default-sink", "speaker"}), qPrintable(pulse_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
        // The generated camera stands for the machine's.
        QVERIFY(callscreenstest::initializeLibrary());
        QVERIFY(crv::calls::initializeCallLibrary());
        QVERIFY(crv::calls::hasVideoCaptureDevices());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.model()->findOrCreateChat(callviewtest::kChatId);
        snapshots_ = std::make_unique<testserver::SnapshotService>(*rig_.service.sessions);
    }
    void cleanupTestCase()
    {
        snapshots_.reset();
        rig_.stop();
        crv::calls::cleanupCallLibrary();
        callscreenstest::cleanupLibrary();
        crv::mmedia::uninitialize();
        pulse_.stop();
    }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        QVERIFY(rig_.leave());
        snapshots_->clear();
    }

    void compose_data()
    {
        QTest::addColumn<QSize>("remote");
        QTest::addColumn<QSize>("local");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("localRect");
        QTest::newRow("remote and camera")
            << QSize(1280, 720) << QSize(640, 480) << QSize(1679, 730) << QRect(1290, 5, 384, 288);
        QTest::newRow("without camera")
            << QSize(1280, 720) << QSize() << QSize(1290, 730) << QRect();
        QTest::newRow("portrait camera") << QSize(640, 360) << QSize(480, 640)
                                         << QSize(640 + 108 + 15, 370) << QRect(650, 5, 108, 144);
        QTest::newRow("no remote frame") << QSize() << QSize(640, 480) << QSize(0, 0) << QRect();
    }
    void compose()
    {
        QFETCH(QSize, remote);
        QFETCH(QSize, local);
        QFETCH(QSize, picture);
        QFETCH(QRect, localRect);
        const QPixmap out =
            CallSnapshotDialog::composeSnapshot(frame(remote, Qt::red), frame(local, Qt::blue));
        QCOMPARE(out.size(), picture);
        if (out.isNull())
            return;
        const QImage image = out.toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(5 + remote.width() - 1, 5 + remote.height() - 1)),
                 QColor(Qt::red));
        if (localRect.isNull())
            return;
        QCOMPARE(QColor(image.pixel(localRect.topLeft())), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(localRect.bottomRight())), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(localRect.bottomRight() + QPoint(1, 1))), QColor(Qt::black));
    }

    // Opened for a subscription of the running conference, the dialog asks
    // the server for its substream 1; the substream stays when it closes.
    void substream()
    {
        rig_.enter(callviewtest::Situation{crv::base::ConferenceCallType::Democracy});
        crv::base::ConferenceCall* conference = rig_.model()->conferenceCall(callviewtest::kChat);
        QVERIFY(conference);
        rig_.manager()->setConferenceCall(conference);
        const QString offer = videoOffer();
        QVERIFY(offer.contains(QLatin1String("m=video")));
        // The server's offer of the participant's video; once its answer is
        // at the server the subscription is on substream 0 with a picture.
        rig_.manager()->signalingConferenceCallOffer(
            rig_.call()->identity(), offer, tsubscriptionid(kSubscription),
            crv::base::CallParticipantId(callviewtest::kOther));
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.manager()->renderer(crv::voxalin::RemoteVideo, kSubscription) != nullptr, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPStartVideoSubscription::kTypeId), 1, kWait);
        QCOMPARE(rig_.call()->subscriptionSubstream(kSubscription), 0);
        QCOMPARE(rig_.count(conf::TLPSwitchVideoSubstream::kTypeId), 0);

        auto* dialog = new CallSnapshotDialog(callviewtest::kChat, callviewtest::kCallId,
                                              crv::base::CallParticipantId(callviewtest::kOther),
                                              kSubscription);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallSnapshotDialog>() == dialog);
        const QByteArray words = rig_.waitForRequest(conf::TLPSwitchVideoSubstream::kTypeId);
        QVERIFY(!words.isEmpty());
        tl::core::TLstream in(words.constData(), quint32(words.size()));
        const auto request =
            tl::testsupport::readRequest(in).dynamicCast<conf::TLPSwitchVideoSubstream>();
        QVERIFY(request);
        QCOMPARE(request->callId.value, callviewtest::kCallId);
        QCOMPARE(request->subscriptionId.value, kSubscription);
        auto* chat = request->peer ? request->peer->asInputConferencePeerChat() : nullptr;
        QVERIFY(chat);
        QCOMPARE(chat->chatId.value, callviewtest::kChatId);
        auto* layers = request->substreamParams
                           ? request->substreamParams->asInputVideoSubstreamParamsSVC()
                           : nullptr;
        QVERIFY(layers);
        QCOMPARE(layers->spatialLayer.value, 1);
        QCOMPARE(layers->temporalLayer.value, 2);
        QCOMPARE(rig_.call()->subscriptionSubstream(kSubscription), 1);

        const QPointer<CallSnapshotDialog> alive(dialog);
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), kWait);
        QCOMPARE(rig_.call()->subscriptionSubstream(kSubscription), 1);
        QCOMPARE(rig_.count(conf::TLPSwitchVideoSubstream::kTypeId), 1);
    }

    void shutter_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("picture taken") << true;
        QTest::newRow("no remote frame") << false;
    }
    // Take plays the shutter, also when no picture can be made.
    void shutter()
    {
        QFETCH(bool, video);
        callscreenstest::FrameFeed feed(kRemote, 15);
        CallSnapshotDialog* dialog = nullptr;
        if (video) {
            dialog = showLive(feed);
        } else {
            dialog = new CallSnapshotDialog(callviewtest::kChat, callviewtest::kCallId,
                                            crv::base::CallParticipantId(callviewtest::kOther),
                                            kSubscription);
            crv::UiFacade::instance()->showDialog(dialog, false, false);
            if (rig_.waitFor<CallSnapshotDialog>() != dialog)
                dialog = nullptr;
        }
        QVERIFY(dialog);
        const QString heard = soundAround([dialog] { click(dialog->takeButton()); });
        QVERIFY2(heard.isEmpty(), qPrintable(heard));
        QCOMPARE(dialog->state(),
                 int(video ? CallSnapshotDialog::Shown : CallSnapshotDialog::Live));
    }

    // No renderer for the subscription: the placeholder stays and a take
    // reports the failure, staying live.
    void noVideo()
    {
        auto* dialog =
            new CallSnapshotDialog(callviewtest::kChat, callviewtest::kCallId,
                                   crv::base::CallParticipantId(callviewtest::kOther), 7);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallSnapshotDialog>() == dialog);
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        QVERIFY(dialog->videoWidget()->isVisible());
        QVERIFY(!dialog->saveButton()->isVisible());
        QVERIFY(!dialog->descriptionInput()->isVisible());
        QVERIFY(dialogtest::DialogRig::save(rig_.currentHolder(), QStringLiteral("snapshot-live")));
        QTest::mouseClick(dialog->takeButton(), Qt::LeftButton, {},
                          dialog->takeButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Unable to create snapshot"),
                                  kWait);
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        QVERIFY(dialog->snapshot().isNull());
    }

    // Take pictures the remote frame with the camera's beside it and shows
    // it with the description; Retake goes back to the live video and keeps
    // the text.
    void takeAndRetake()
    {
        callscreenstest::FrameFeed feed(kRemote, 15);
        CallSnapshotDialog* dialog = showLive(feed);
        QVERIFY(dialog);
        // The live tile shows the participant's video.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->videoWidget()->state(), crv::gui::VideoWidget::Active,
                                  kWait);
        QVERIFY(dialogtest::DialogRig::save(rig_.currentHolder(),
                                            QStringLiteral("snapshot-live-video")));
        QVERIFY(take(dialog));
        const QString picture = checkPicture(dialog->snapshot().toImage());
        QVERIFY2(picture.isEmpty(), qPrintable(picture));
        QVERIFY(!dialog->videoWidget()->isVisible());
        QVERIFY(dialog->saveButton()->isVisible());
        QVERIFY(dialog->descriptionInput()->isVisible());
        QVERIFY(
            dialogtest::DialogRig::save(rig_.currentHolder(), QStringLiteral("snapshot-shown")));
        QTest::keyClicks(dialog->descriptionInput(), QStringLiteral("whiteboard"));

        click(dialog->takeButton());
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        QVERIFY(dialog->videoWidget()->isVisible());
        QVERIFY(!dialog->saveButton()->isVisible());
        QVERIFY(take(dialog));
        QCOMPARE(dialog->descriptionInput()->text(), QStringLiteral("whiteboard"));
    }

    // The picture taken is shown shrunk smoothly, its edges blended, not
    // with every few pixels dropped; a retake of another picture shows
    // that one.
    void shownSmoothly()
    {
        callscreenstest::FrameFeed feed(kRemote, 15);
        CallSnapshotDialog* dialog = showLive(feed);
        QVERIFY(dialog);
        QVERIFY(take(dialog));
        QString seen = shownPicture(dialog);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));

        click(dialog->takeButton());
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        callscreenstest::FrameFeed other(kOtherRemote, 15);
        dialog->videoWidget()->setRenderer(other.renderer());
        QVERIFY(QTest::qWaitFor(
            [&] {
                other.sendFrame();
                const QImage frame = dialog->videoWidget()->grabFrame().toImage();
                return !frame.isNull() && near(frame.pixelColor(20, 20), Qt::blue);
            },
            kWait));
        QVERIFY(take(dialog));
        QVERIFY(near(dialog->snapshot().toImage().pixelColor(20, 20), Qt::blue));
        seen = shownPicture(dialog);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    void save_data()
    {
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("saved") << false << "Snapshot saved.";
        QTest::newRow("server error") << true << "Unable to save snapshot.";
    }
    // Save closes the dialog; the picture is written as a PNG, uploaded in
    // parts and recorded by the snapshot request, and the outcome shown.
    void save()
    {
        QFETCH(bool, serverFails);
        QFETCH(QString, shown);
        if (serverFails)
            snapshots_->failNext(testserver::objectBytes(tl::TL_errorInternalServerError()));
        callscreenstest::FrameFeed feed(kRemote, 15);
        CallSnapshotDialog* dialog = showLive(feed);
        QVERIFY(dialog);
        QVERIFY(take(dialog));
        QTest::keyClicks(dialog->descriptionInput(), QStringLiteral("Ünal's whiteboard"));
        const QPointer<CallSnapshotDialog> alive(dialog);
        click(dialog->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), kWait);

        QTRY_COMPARE_WITH_TIMEOUT(snapshots_->saved().size(), qsizetype(1), kWait);
        const testserver::SnapshotRecord record = snapshots_->saved().first();
        QCOMPARE(record.organizationId, dialogtest::kOrganization);
        QCOMPARE(record.peer, QStringLiteral("chat %1").arg(callviewtest::kChatId));
        QCOMPARE(record.participant, QStringLiteral("user %1").arg(callviewtest::kOther));
        QCOMPARE(record.callId, callviewtest::kCallId);
        QCOMPARE(record.description, QStringLiteral("Ünal's whiteboard"));
        QVERIFY(record.parts > 0);
        const QByteArray uploaded = rig_.service.sessions->uploadedFile(record.fileId);
        QCOMPARE(record.storedSize, qint64(uploaded.size()));
        QImage image;
        QVERIFY(image.loadFromData(uploaded, "PNG"));
        const QString picture = checkPicture(image);
        QVERIFY2(picture.isEmpty(), qPrintable(picture));
        // The file written for the upload, under the storage root's "tmp".
        QVERIFY(!crv::temporaryFilesFolder().isEmpty());
        bool written = false;
        QDirIterator files(crv::temporaryFilesFolder(), {QStringLiteral("call-snapshot*.png")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext() && !written) {
            QFile file(files.next());
            written = file.open(QIODevice::ReadOnly) && file.readAll() == uploaded;
        }
        QVERIFY(written);

        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), shown, kWait);
    }

private:
    // What reaches the speaker: quiet for 0.1 s before `press`, a sound in
    // the second after it; empty when so, else what was heard.
    QString soundAround(const std::function<void()>& press)
    {
        const std::unique_ptr<testsupport::MonitorRecording> recording =
            pulse_.recordMonitor(QStringLiteral("speaker"));
        if (!recording->started() || !recording->waitForFrames(4800, kWait))
            return QStringLiteral("no recording of the speaker");
        const qsizetype quiet = qsizetype(recording->samples().size());
        const int before = testsupport::peakOf(recording->samples().data(), quiet);
        if (before >= 200)
            return QStringLiteral("peak %1 before the press").arg(before);
        press();
        if (!recording->waitForFrames(recording->frames() + 48000, kWait))
            return QStringLiteral("the recording stopped");
        const std::vector<int16_t>& samples = recording->samples();
        const int after =
            testsupport::peakOf(samples.data() + quiet, qsizetype(samples.size()) - quiet);
        return after > 1000 ? QString() : QStringLiteral("peak %1 after the press").arg(after);
    }
    // A real session description with a video section, made by a publisher
    // connection of the call library; empty when it made none.
    QString videoOffer()
    {
        crv::calls::RtcProxy publisher(crv::VideoPublish);
        QSignalSpy ready(&publisher, &crv::calls::RtcProxy::offerReady);
        if (!publisher.startConnection(*rig_.call()))
            return QString();
        publisher.createOffer();
        const bool made = !ready.isEmpty() || ready.wait(kWait);
        publisher.releaseConnection();
        return made ? ready.first().first().toString() : QString();
    }
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // The dialog shown for the participant with the remote frames of `feed`
    // and the camera preview running; null when either has no frame.
    CallSnapshotDialog* showLive(callscreenstest::FrameFeed& feed)
    {
        auto* dialog =
            new CallSnapshotDialog(callviewtest::kChat, callviewtest::kCallId,
                                   crv::base::CallParticipantId(callviewtest::kOther), 7);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        if (rig_.waitFor<CallSnapshotDialog>() != dialog)
            return nullptr;
        // No subscription 7 in the manager: the tile takes the feed's
        // renderer.
        dialog->videoWidget()->setRenderer(feed.renderer());
        if (!QTest::qWaitFor([&] { return feed.sendFrame(), dialog->videoWidget()->hasVideo(); },
                             kWait))
            return nullptr;
        crv::gui::VideoRendererWrapper camera;
        camera.setMuted(false);
        const bool preview = QTest::qWaitFor(
            [&] {
                camera.setRenderer(dialog->camera()->renderer());
                return !camera.grabFrame().isNull();
            },
            kWait);
        return preview ? dialog : nullptr;
    }
    // The dialog's drawing of its picture against the picture shrunk into
    // the area above the description smoothly (the same) and fast (not the
    // same); empty when so, else what differs.
    static QString shownPicture(CallSnapshotDialog* dialog)
    {
        const int gap = crv::gui::scaled(16, crv::gui::style.scale);
        const QSize area(dialog->width(),
                         dialog->height() - dialog->takeButton()->sizeHint().height() -
                             dialog->descriptionInput()->sizeHint().height() - 2 * gap);
        const QImage smooth = dialog->snapshot()
                                  .scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage fast = dialog->snapshot()
                                .scaled(area, Qt::KeepAspectRatio, Qt::FastTransformation)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        if (smooth.size() == dialog->snapshot().size() || smooth == fast)
            return QStringLiteral("the picture is not shrunk");
        const QImage drawn = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = drawn.copy(QRect(
            QPoint((area.width() - smooth.width()) / 2, (area.height() - smooth.height()) / 2),
            smooth.size()));
        if (shown == fast)
            return QStringLiteral("shrunk fast");
        return shown == smooth ? QString() : QStringLiteral("neither smooth nor fast");
    }
    // Take, and the dialog shows the picture.
    static bool take(CallSnapshotDialog* dialog)
    {
        click(dialog->takeButton());
        return dialog->state() == CallSnapshotDialog::Shown && !dialog->snapshot().isNull();
    }

    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    std::unique_ptr<testserver::SnapshotService> snapshots_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallSnapshotDialog>(argc, argv);
}

#include "tst_callsnapshotdialog.moc"
