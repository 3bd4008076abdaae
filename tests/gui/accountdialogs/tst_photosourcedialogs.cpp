// Choosing where a new photo comes from: straight to the file selection
// without a camera and the source dialog with the call library's fake test
// camera, the source dialog's file and camera buttons, and the camera dialog
// with and without the camera's picture: the shutter through a private sound
// server, then the preview and what it leaves on the loopback server.

#include "tests/gui/accountdialogs/accountrig.h"
#include "tests/gui/accountdialogs/sentphoto.h"

#include "base/model/rvuser.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "filetasks/filereader.h"
#include "gui/accountdialogs/photosourcedialogs.h"
#include "gui/accountdialogs/photouploaddialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/lineinput.h"
#include "mmedia/audioplaydevice.h"
#include "tests/gui/accountdialogs/testcamera.h"
#include "tests/gui/historylinks/documentrig.h"
#include "tests/server/uploadstore.h"
#include "tests/support/pulserig.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputmedia.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::FileReader;
using crv::gui::PeerPhotoSourceDialog;
using crv::gui::PhotoUploadDialog;
using crv::gui::TakePhotoDialog;

namespace {

constexpr qint32 kFriend = 631;
// Request type ids, by which the tests count what the loopback server recorded.
constexpr quint32 kSendMessage = tl::messages::TLPSendMessage::kTypeId;
constexpr quint32 kEditProfilePhoto = tl::photos::TLPEditProfilePhoto::kTypeId;

// The test camera's picture: mostly black, with its bright bar somewhere.
bool isCameraPicture(const QImage& image)
{
    // Only the middle row is sampled. In a picture 640 wide, more than 320 pixels must be darker
    // than 40 and at least one brighter than 120; values between count as neither. The loose
    // limits let one check serve both the preview and the uploaded bytes. A null image has no
    // columns and gives false.
    int dark = 0;
    int bright = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int value = qGray(image.pixel(x, image.height() / 2));
        dark += value < 40 ? 1 : 0;
        bright += value > 120 ? 1 : 0;
    }
    return dark > image.width() / 2 && bright > 0;
}

// On the next file dialog: notes that it opened, then picks `path`, or
// cancels for an empty one.
void onFileDialog(QObject* owner, const QString& path, doctest::SaveDialogSeen* seen)
{
    // Must be called before the click that opens the dialog, and `seen` must live until the dialog
    // has been answered, because it is filled in later through the pointer. A path such as
    // "/tmp/a/chosen.png" is handed on as the folder "/tmp/a" and the name "chosen.png".
    const QFileInfo file(path);
    doctest::onSaveDialog(owner, path.isEmpty() ? QString() : file.absolutePath(),
                          path.isEmpty() ? QString() : file.fileName(), seen);
}

}  // namespace

// The tests share the signed-in rig, the sound server and the list of cameras, and they depend on
// declaration order. takePhoto() is the first to initialise the call library, which then stays up
// until cleanupTestCase(), so snapshotBeforeAnyFrame() has to come before it. A test that needs a
// camera lists it itself, and cleanup() takes it off again.
class TestPhotoSourceDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The shutter plays into a null sink of a private sound server.
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
        // The sink has to be the default before the audio library is initialised below, so that
        // playback opens on the speaker whose monitor takePhoto() records.
        QVERIFY2(pulse_.pactl({"set-default-sink", "speaker"}), qPrintable(pulse_.error()));
        QVERIFY(crv::mmedia::initialize());
        // Checked here so that a missing output device stops the run at once and not at the
        // shutter check.
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.model()->selfUser());
        // The own id is known only after the rig has signed in.
        self_ = {PeerId::User, rig_.model()->selfUser()->id()};
        QVERIFY(accounttest::addPerson(rig_, kFriend, QStringLiteral("Vera")));
    }
    void cleanupTestCase()
    {
        // Taken down in reverse: the application first, then the libraries it uses, and the sound
        // server last, because the audio device is connected to it.
        rig_.stop();
        crv::calls::cleanupCallLibrary();
        crv::mmedia::uninitialize();
        pulse_.stop();
    }
    // Request counts and upload arrivals then belong to the current test or data row alone.
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // Dialogs go first, so that no camera preview is still open when the camera disappears
        // from the list.
        QVERIFY(rig_.clearOverlay());
        accounttest::listTestCamera(false);
    }

    void withoutCameraTheFileSelectionOpens();
    void withCameraTheSourceDialogOpens();
    void fileButton();
    void cameraButtonOpensTheCamera();
    void snapshotBeforeAnyFrame();
    void takePhoto_data();
    void takePhoto();
    void previewEndsWithTheDialog_data();
    void previewEndsWithTheDialog();

private:
    QString picture(const QString& name) const
    {
        // fileButton() expects this size back from the preview's reader. A failed save returns an
        // empty path, which onFileDialog() treats as a cancelled selection, so the test would then
        // stop waiting for the source dialog to close.
        QImage image(90, 60, QImage::Format_RGB32);
        image.fill(QColor(180, 90, 30));
        const QString path = dir_.filePath(name);
        return image.save(path) ? path : QString();
    }
    PeerPhotoSourceDialog* openSource(qint32 purpose)
    {
        // Shown directly, past the camera check in showPeerPhotoSource(), so both buttons can be
        // tested with no camera listed.
        rig_.facade()->showDialog(new PeerPhotoSourceDialog(self_.type, self_.id, purpose), false,
                                  false);
        return rig_.waitFor<PeerPhotoSourceDialog>();
    }
    static void click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    DialogRig rig_;
    QTemporaryDir dir_;
    PeerId self_;
    testsupport::PulseRig pulse_;
};

void TestPhotoSourceDialogs::withoutCameraTheFileSelectionOpens()
{
    QVERIFY(!crv::calls::hasVideoCaptureDevices());
    // The refusal is what sends selectPeerPhoto() below to the file selection.
    QVERIFY(!rig_.facade()->showPeerPhotoSource(self_.type, self_.id, 1));
    doctest::SaveDialogSeen seen;
    onFileDialog(this, QString(), &seen);
    rig_.context()->selectPeerPhoto(self_);
    // A folder noted in `seen` is the sign that the file dialog really opened; the selection
    // itself is cancelled.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.folder.isEmpty(), kWait);
    QVERIFY(!rig_.current<PeerPhotoSourceDialog>());
}

void TestPhotoSourceDialogs::withCameraTheSourceDialogOpens()
{
    // Listed before the photo is requested, since the choice between the source dialog and the
    // file selection depends on the cameras found then.
    accounttest::listTestCamera(true);
    QVERIFY(crv::calls::hasVideoCaptureDevices());
    rig_.context()->selectPeerPhoto(self_);
    PeerPhotoSourceDialog* dialog = rig_.waitFor<PeerPhotoSourceDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->peer(), self_);
    QCOMPARE(dialog->purpose(), 1);
    QCOMPARE(dialog->title(), QStringLiteral("Photo"));
    QVERIFY(dialog->fileButton()->isVisible() && dialog->cameraButton()->isVisible());
}

void TestPhotoSourceDialogs::fileButton()
{
    PeerPhotoSourceDialog* dialog = openSource(1);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Photo"));
    QVERIFY(dialog->acceptText().isEmpty() && dialog->cancelText().isEmpty());
    QCOMPARE(dialog->fileButton()->text(), QStringLiteral("SELECT FILE"));
    QCOMPARE(dialog->cameraButton()->text(), QStringLiteral("TAKE PHOTO"));
    QCOMPARE(dialog->fileButton()->geometry().topLeft(), QPoint(0, 0));
    // bottom() + 1 is the first row below the button. With a height of 40 and px8 at 8, the camera
    // button starts at 39 + 1 + 8 = 48.
    QCOMPARE(dialog->cameraButton()->y(),
             dialog->fileButton()->geometry().bottom() + 1 + crv::gui::style.px8);
    QCOMPARE(dialog->fileButton()->width(), dialog->width());
    QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photosource")));

    // A cancelled selection keeps the dialog.
    doctest::SaveDialogSeen seen;
    onFileDialog(this, QString(), &seen);
    click(dialog->fileButton());
    QTRY_VERIFY_WITH_TIMEOUT(!seen.folder.isEmpty(), kWait);
    QCOMPARE(rig_.current<PeerPhotoSourceDialog>(), dialog);

    // A chosen file: the peer photo task, then the preview in purpose 1.
    QPointer<PeerPhotoSourceDialog> guard(dialog);
    onFileDialog(this, picture(QStringLiteral("chosen.png")), &seen);
    click(dialog->fileButton());
    QTRY_VERIFY_WITH_TIMEOUT(!seen.folder.isEmpty(), kWait);
    // The QPointer turns null when the dialog is deleted, so the test can wait for that without
    // touching a dead object.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    PhotoUploadDialog* preview = rig_.waitFor<PhotoUploadDialog>();
    QVERIFY(preview);
    QCOMPARE(preview->purpose(), 1);
    QCOMPARE(preview->peer(), self_);
    QCOMPARE(preview->reader()->image().size(), QSize(90, 60));
}

void TestPhotoSourceDialogs::cameraButtonOpensTheCamera()
{
    PeerPhotoSourceDialog* dialog = openSource(1);
    QVERIFY(dialog);
    QPointer<PeerPhotoSourceDialog> guard(dialog);
    click(dialog->cameraButton());
    // The source dialog must be gone before the camera dialog is looked up; the two do not stay
    // open together.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    TakePhotoDialog* camera = rig_.waitFor<TakePhotoDialog>();
    QVERIFY(camera);
    QCOMPARE(camera->peer(), self_);
    QCOMPARE(camera->purpose(), 1);
    QVERIFY(camera->title().isEmpty());
    QCOMPARE(camera->acceptText(), QStringLiteral("Take Photo"));
    QCOMPARE(camera->cancelText(), QStringLiteral("Close"));
    QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("takephoto_nocamera")));
}

// Without the call library no preview starts: the shutter, then nothing.
void TestPhotoSourceDialogs::snapshotBeforeAnyFrame()
{
    rig_.facade()->showDialog(new TakePhotoDialog(self_.type, self_.id, 1), true, false);
    TakePhotoDialog* camera = rig_.waitFor<TakePhotoDialog>();
    QVERIFY(camera);
    QVERIFY(camera->video()->grabFrame().isNull());
    QPointer<TakePhotoDialog> guard(camera);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    // Absence can only be shown by waiting, so a passing run spends the whole second here.
    QVERIFY(
        !QTest::qWaitFor([this] { return rig_.current<PhotoUploadDialog>() != nullptr; }, 1000));
}

void TestPhotoSourceDialogs::takePhoto_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<int>("purpose");
    // Purpose 1 sets the own photo and purpose 0 sends the picture to kFriend. Without a camera
    // the purpose makes no difference, because the test ends before any preview.
    QTest::newRow("before any frame") << false << 1;
    QTest::newRow("own photo") << true << 1;
    QTest::newRow("send to a friend") << true << 0;
}

// "Take Photo" always plays the shutter and closes the dialog with its
// preview; the camera's picture then goes to the photo preview in the
// dialog's purpose, and from there to the server.
void TestPhotoSourceDialogs::takePhoto()
{
    QFETCH(bool, camera);
    QFETCH(int, purpose);
    // The camera is listed or removed before the library is initialised and the dialog opens, so
    // that both find the state the row asks for.
    accounttest::listTestCamera(camera);
    QVERIFY(crv::calls::initializeCallLibrary());
    QCOMPARE(crv::calls::hasVideoCaptureDevices(), camera);
    const PeerId peer = purpose == 0 ? PeerId{PeerId::User, kFriend} : self_;
    rig_.facade()->showDialog(new TakePhotoDialog(peer.type, peer.id, purpose), true, false);
    TakePhotoDialog* dialog = rig_.waitFor<TakePhotoDialog>();
    QVERIFY(dialog);
    // The renderer appears with or without a camera, so it marks the running preview connection,
    // not an arriving picture.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->camera()->renderer() != nullptr, kWait);
    QSize frame;
    if (camera) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->video()->grabFrame().isNull(), kWait);
        // Only the size is kept for later comparison. The bar moves between frames, so the content
        // is judged by isCameraPicture() and not pixel by pixel.
        frame = dialog->video()->grabFrame().size();
        if (purpose == 1)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("takephoto_camera")));
    } else {
        QVERIFY(dialog->video()->grabFrame().isNull());
    }

    // Recording starts before the click, to catch the beginning of the sound and to prove that the
    // speaker was silent until then.
    std::unique_ptr<testsupport::MonitorRecording> recording = pulse_.recordMonitor("speaker");
    QVERIFY(recording && recording->started());
    QVERIFY(recording->waitForFrames(4800, kWait));
    // Marks where the silent part ends. If 9600 samples are there now, the search for the shutter
    // starts at index 9600.
    const qsizetype quiet = qsizetype(recording->samples().size());
    QVERIFY(testsupport::peakOf(recording->samples().data(), quiet) < 200);
    // Watches the camera preview apart from its dialog. Once the dialog is gone, the preview must
    // be gone as well, without further waiting.
    QPointer<crv::calls::LocalCamera> preview(dialog->camera());
    QPointer<TakePhotoDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(preview.isNull());
    // The target is counted from the frames already recorded, so the time spent closing the dialog
    // does not shorten the wait for the sound.
    QVERIFY(recording->waitForFrames(recording->frames() + 48000, kWait));
    // Read only after the waiting, so that the samples which arrived since the click are included.
    const std::vector<int16_t>& samples = recording->samples();
    QVERIFY(testsupport::peakOf(samples.data() + quiet, qsizetype(samples.size()) - quiet) > 1000);

    if (!camera) {
        QVERIFY(!QTest::qWaitFor([this] { return rig_.current<PhotoUploadDialog>() != nullptr; },
                                 1000));
        // The shutter was heard, yet without a frame there is neither a preview nor an upload.
        QVERIFY(rig_.service.sessions->arrivals(testserver::UploadStore::kInitUpload).isEmpty());
        return;
    }
    PhotoUploadDialog* photo = rig_.waitFor<PhotoUploadDialog>();
    QVERIFY(photo);
    QCOMPARE(photo->purpose(), purpose);
    QCOMPARE(photo->peer(), peer);
    const QSharedPointer<FileReader> file = photo->reader();
    QCOMPARE(file->image().size(), frame);
    QVERIFY(isCameraPicture(file->image().toImage()));
    // The caption belongs to sending, so it is hidden when the picture is set as the own photo.
    QCOMPARE(photo->captionInput()->isVisible(), purpose == 0);
    QVERIFY(photo->captionInput()->text().isEmpty());
    QVERIFY(DialogRig::save(rig_.currentHolder(), purpose == 0 ? QStringLiteral("takephoto_send")
                                                               : QStringLiteral("takephoto_set")));

    QPointer<PhotoUploadDialog> previewGuard(photo);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(previewGuard.isNull(), kWait);
    if (purpose == 1) {
        QVERIFY(!rig_.waitForRequest(kEditProfilePhoto).isEmpty());
        // Each purpose has its own request, and the other one must not appear beside it.
        QCOMPARE(rig_.count(kSendMessage), 0);
    } else {
        // An optional holding an empty text means that the message was sent without a caption; an
        // optional without a value would not compare equal.
        QCOMPARE(accounttest::sentPhotoCaption(rig_, file->fileId().value),
                 std::optional(QString()));
        QCOMPARE(rig_.count(kEditProfilePhoto), 0);
    }
    // What reached the server is the camera's picture.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.service.sessions->uploadedFile(file->fileId().value).isEmpty(),
                             kWait);
    // Bytes that cannot be decoded give a null image of size 0 by 0, which fails the size check.
    const QImage uploaded =
        QImage::fromData(rig_.service.sessions->uploadedFile(file->fileId().value));
    QCOMPARE(uploaded.size(), frame);
    QVERIFY(isCameraPicture(uploaded));
}

void TestPhotoSourceDialogs::previewEndsWithTheDialog_data()
{
    QTest::addColumn<bool>("camera");
    QTest::newRow("without a camera") << false;
    QTest::newRow("with the camera's picture") << true;
}

// The call library's preview connection runs with or without a camera;
// closing the dialog ends it, and nothing is uploaded.
void TestPhotoSourceDialogs::previewEndsWithTheDialog()
{
    // Both rows close the dialog with its second button, so no snapshot is taken.
    QFETCH(bool, camera);
    accounttest::listTestCamera(camera);
    QVERIFY(crv::calls::initializeCallLibrary());
    rig_.facade()->showDialog(new TakePhotoDialog(self_.type, self_.id, 1), true, false);
    TakePhotoDialog* dialog = rig_.waitFor<TakePhotoDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->camera()->renderer() != nullptr, kWait);
    // With a camera, closing waits for the first frame, so that it ends a preview which is really
    // delivering pictures.
    if (camera)
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->video()->grabFrame().isNull(), kWait);
    QPointer<crv::calls::LocalCamera> preview(dialog->camera());
    QPointer<TakePhotoDialog> guard(dialog);
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(preview.isNull());
    QVERIFY(
        !QTest::qWaitFor([this] { return rig_.current<PhotoUploadDialog>() != nullptr; }, 1000));
    // Follows the full second of waiting above, so an upload that started late would also be seen.
    QVERIFY(rig_.service.sessions->arrivals(testserver::UploadStore::kInitUpload).isEmpty());
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPhotoSourceDialogs>(argc, argv);
}

#include "tst_photosourcedialogs.moc"
