// Choosing where a new photo comes from: straight to the file selection
// without a camera, the source dialog's file and camera buttons, and the
// camera dialog over the call library's camera-less preview source.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/model/rvuser.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "filetasks/filereader.h"
#include "gui/accountdialogs/photosourcedialogs.h"
#include "gui/accountdialogs/photouploaddialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/widgets/flatbutton.h"
#include "tests/gui/historylinks/documentrig.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::gui::PeerPhotoSourceDialog;
using crv::gui::PhotoUploadDialog;
using crv::gui::TakePhotoDialog;

namespace {

// On the next file dialog: notes that it opened, then picks `path`, or
// cancels for an empty one.
void onFileDialog(QObject* owner, const QString& path, doctest::SaveDialogSeen* seen)
{
    const QFileInfo file(path);
    doctest::onSaveDialog(owner, path.isEmpty() ? QString() : file.absolutePath(),
                          path.isEmpty() ? QString() : file.fileName(), seen);
}

}  // namespace

class TestPhotoSourceDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("ALSOFT_DRIVERS", "null");
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.model()->selfUser());
        self_ = {PeerId::User, rig_.model()->selfUser()->id()};
    }
    void cleanupTestCase()
    {
        rig_.stop();
        crv::calls::cleanupCallLibrary();
    }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void withoutCameraTheFileSelectionOpens();
    void fileButton();
    void cameraButtonOpensTheCamera();
    void snapshotBeforeAnyFrame();
    void previewEndsWithTheDialog_data();
    void previewEndsWithTheDialog();

private:
    QString picture(const QString& name) const
    {
        QImage image(90, 60, QImage::Format_RGB32);
        image.fill(QColor(180, 90, 30));
        const QString path = dir_.filePath(name);
        return image.save(path) ? path : QString();
    }
    PeerPhotoSourceDialog* openSource(qint32 purpose)
    {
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
};

void TestPhotoSourceDialogs::withoutCameraTheFileSelectionOpens()
{
    QVERIFY(!crv::calls::hasVideoCaptureDevices());
    QVERIFY(!rig_.facade()->showPeerPhotoSource(self_.type, self_.id, 1));
    doctest::SaveDialogSeen seen;
    onFileDialog(this, QString(), &seen);
    rig_.context()->selectPeerPhoto(self_);
    QTRY_VERIFY_WITH_TIMEOUT(!seen.folder.isEmpty(), kWait);
    QVERIFY(!rig_.current<PeerPhotoSourceDialog>());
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
    QVERIFY(
        !QTest::qWaitFor([this] { return rig_.current<PhotoUploadDialog>() != nullptr; }, 1000));
}

void TestPhotoSourceDialogs::previewEndsWithTheDialog_data()
{
    QTest::addColumn<bool>("takePhoto");
    QTest::newRow("closed") << false;
    QTest::newRow("take photo before a frame") << true;
}

// The call library's preview connection runs without a camera; the
// dialog's end ends it, and without a frame nothing is uploaded.
void TestPhotoSourceDialogs::previewEndsWithTheDialog()
{
    QFETCH(bool, takePhoto);
    QVERIFY(crv::calls::initializeCallLibrary());
    rig_.facade()->showDialog(new TakePhotoDialog(self_.type, self_.id, 1), true, false);
    TakePhotoDialog* camera = rig_.waitFor<TakePhotoDialog>();
    QVERIFY(camera);
    QTRY_VERIFY_WITH_TIMEOUT(camera->camera()->renderer() != nullptr, kWait);
    QPointer<crv::calls::LocalCamera> preview(camera->camera());
    QPointer<TakePhotoDialog> guard(camera);
    QVERIFY(rig_.clickBox(takePhoto));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(preview.isNull());
    QVERIFY(
        !QTest::qWaitFor([this] { return rig_.current<PhotoUploadDialog>() != nullptr; }, 1000));
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPhotoSourceDialogs>(argc, argv);
}

#include "tst_photosourcedialogs.moc"
