// The participant snapshot: the picture built from generated remote and
// local frames, and the dialog over the real facade and main window: taking
// a picture of the call library's frames (a fed remote renderer and the
// generated camera), saving it through the loopback server's uploads and
// snapshot request, and failing while no video reaches it.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/server/snapshotservice.h"

#include "calls/localcamera.h"
#include "filetasks/uploadtasks.h"
#include "gui/callscreens/callsnapshotdialog.h"
#include "gui/callscreens/videorendererwrapper.h"
#include "gui/callscreens/videowidget.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/root/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <memory>

using callviewtest::CallViewRig;
using crv::gui::CallSnapshotDialog;
using dialogtest::kWait;

namespace {

// The remote picture: green on the left half, yellow on the right.
const callscreenstest::Picture kRemote{1280, 720, 0x00FF00, 0xFFFF00};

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
    }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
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
    // Take, and the dialog shows the picture.
    static bool take(CallSnapshotDialog* dialog)
    {
        click(dialog->takeButton());
        return dialog->state() == CallSnapshotDialog::Shown && !dialog->snapshot().isNull();
    }

    CallViewRig rig_;
    std::unique_ptr<testserver::SnapshotService> snapshots_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallSnapshotDialog>(argc, argv);
}

#include "tst_callsnapshotdialog.moc"
