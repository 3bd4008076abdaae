// Photos chosen in the file dialogs (driven from a timer) for the own
// profile, the business profile and the business gallery: prepared by the
// file tasks, confirmed as the photo dialog does, uploaded on loopback and
// handed to the request that follows.

#include "filesrig.h"

#include "app/appservicesimpl.h"

#include "tl/schema/business/requests.h"
#include "tl/schema/photos/requests.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using filesrig::Reader;

namespace {

constexpr int kWait = 20000;
// Type ids of the three requests that can follow an upload. init() registers an answer under them,
// and the tests count arrivals by them.
constexpr quint32 kEditProfilePhoto = tl::photos::TLPEditProfilePhoto::kTypeId;
constexpr quint32 kEditBusinessPhoto = tl::business::TLPEditBusinessProfilePhoto::kTypeId;
constexpr quint32 kAddGalleryPhoto = tl::business::TLPAddBusinessProfileGalleryPhoto::kTypeId;

// Records the photo dialogs the tasks ask for.
class PhotoFacade : public rig::RecordingFacade {
public:
    struct Shown {
        int purpose = -1;
        Reader reader;
        PeerId peer;
    };
    // Stores the request and returns at once, showing nothing. A test then plays the user's part
    // by passing the stored reader to the matching upload call.
    void showPhotoUploadDialog(int purpose, const QSharedPointer<crv::FileReader>& reader,
                               qint8 peerType, qint64 peerId) override
    {
        dialogs.append({purpose, reader, PeerId{peerType, peerId}});
    }
    QList<Shown> dialogs;
};

}  // namespace

// Each test follows the same path: arm onOpenDialog(), call the select method, wait for the
// prepared photo, then wait for the request sent after its upload. The rig and facade_ are shared
// by all tests.
class TestPhotoChoosing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void peerPhoto();
    void businessProfilePhoto();
    void businessGalleryPhotos();
    void cancelledDialogPreparesNothing();

private:
    // On the next file dialog: notes its filters, then opens `names` from
    // the sandbox (or cancels for none).
    void onOpenDialog(const QStringList& names, const QString& shot = QString());

    filesrig::FilesRig rig_;
    // The application's real file dialogs.
    crv::RVAppServices services_;
    PhotoFacade facade_;
    QStringList filters_;
};

void TestPhotoChoosing::initTestCase()
{
    crv::AppServices::registerImplementation(&services_);
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    // Registered once the rig is up, so this recorder receives the dialogs and messages checked
    // below; the tests therefore read facade_ and not the rig's own.
    crv::UiFacade::registerImplementation(&facade_);
}

void TestPhotoChoosing::cleanupTestCase()
{
    rig_.finish();
}

// The answers are registered anew for each test, and the recorder is emptied here because it
// belongs to this class and not to the rig.
void TestPhotoChoosing::init()
{
    rig_.begin();
    rig_.context.answerDefault(kEditProfilePhoto);
    rig_.context.answerDefault(kEditBusinessPhoto);
    rig_.context.answerDefault(kAddGalleryPhoto);
    facade_.dialogs.clear();
    facade_.shown.clear();
    filters_.clear();
}

// end() returns the faults collected during the test as text, so a fault fails the test in which
// it arose.
void TestPhotoChoosing::cleanup()
{
    const QString faults = rig_.end();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// Must be called before the method that opens the dialog, since the timer answers it from within
// the dialog's event loop. A non-empty `shot` also saves a screenshot under that name.
void TestPhotoChoosing::onOpenDialog(const QStringList& names, const QString& shot)
{
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, names, shot] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first so that the same dialog isn't handled again; deleted later because the
        // timer is the sender of this very call.
        timer->stop();
        timer->deleteLater();
        filters_ = dialog->nameFilters();
        if (!shot.isEmpty()) {
            const QString dir = qEnvironmentVariable(
                "BRIVOLA_TEST_ARTIFACTS", QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
            QDir().mkpath(dir);
            dialog->grab().save(dir + QLatin1Char('/') + shot + QStringLiteral(".png"));
        }
        if (names.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(rig_.dir->path());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QStringList quoted;
        // The name field takes one file as it is but several as quoted names separated by spaces,
        // here "one.png" "two.png". Without the quotes they would read as a single name.
        for (const QString& name : names)
            quoted.append(names.size() == 1 ? name : QLatin1Char('"') + name + QLatin1Char('"'));
        edit->setText(quoted.join(QLatin1Char(' ')));
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still runs
        // the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

void TestPhotoChoosing::peerPhoto()
{
    QVERIFY(rig_.photo(QStringLiteral("face.png")));
    onOpenDialog({QStringLiteral("face.png")}, QStringLiteral("files_select_peer_photo"));
    rig_.ctx()->selectPeerPhoto(filesrig::kSelfPeer);
    QCOMPARE(filters_, QStringList{"Photos (*.jpg *.jpeg *.png *.bmp)"});
    // The photo is prepared after the file dialog closes, so the request for the photo dialog has
    // to be waited for.
    QTRY_COMPARE_WITH_TIMEOUT(facade_.dialogs.size(), qsizetype(1), kWait);
    const PhotoFacade::Shown shown = facade_.dialogs.first();
    QCOMPARE(shown.purpose, 1);
    QCOMPARE(shown.peer, filesrig::kSelfPeer);
    QVERIFY(shown.reader && shown.reader->type() == crv::FileReader::Photo);

    // The dialog's confirmation.
    rig_.ctx()->uploadPeerPhoto(shown.peer, shown.reader);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kEditProfilePhoto).size(), qsizetype(1), kWait);
    // Not polled: the edit request refers to the uploaded file, so all of its bytes must be at the
    // server before it arrives.
    QCOMPARE(rig_.context.server().uploadedFile(shown.reader->fileId().value),
             shown.reader->data());
}

void TestPhotoChoosing::businessProfilePhoto()
{
    QVERIFY(rig_.photo(QStringLiteral("shop.png")));
    onOpenDialog({QStringLiteral("shop.png")});
    rig_.ctx()->selectBusinessProfilePhoto();
    QCOMPARE(filters_, QStringList{"Photos (*.jpg *.jpeg *.png *.bmp)"});
    QTRY_COMPARE_WITH_TIMEOUT(facade_.dialogs.size(), qsizetype(1), kWait);
    const PhotoFacade::Shown shown = facade_.dialogs.first();
    QCOMPARE(shown.purpose, 2);
    // No peer is passed in for the business profile; the photo dialog is still told the user's
    // own. The purpose, 2 here and 1 for the peer photo, tells the two apart.
    QCOMPARE(shown.peer, filesrig::kSelfPeer);
    rig_.ctx()->uploadBusinessProfilePhoto(shown.reader);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kEditBusinessPhoto).size(), qsizetype(1), kWait);
}

void TestPhotoChoosing::businessGalleryPhotos()
{
    QVERIFY(rig_.photo(QStringLiteral("one.png")));
    QVERIFY(rig_.photo(QStringLiteral("two.png")));
    onOpenDialog({QStringLiteral("one.png"), QStringLiteral("two.png")},
                 QStringLiteral("files_select_gallery_photos"));
    rig_.ctx()->addBusinessGalleryPhoto();
    QCOMPARE(filters_, QStringList{"Photos (*.jpg *.jpeg *.png *.bmp)"});
    // No confirmation: every prepared photo is uploaded and added.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kAddGalleryPhoto).size(), qsizetype(2), kWait);
    // Checked after both requests have arrived, so a photo dialog or message raised on the way
    // would have been recorded.
    QVERIFY(facade_.dialogs.isEmpty());
    QVERIFY(facade_.shown.isEmpty());
}

void TestPhotoChoosing::cancelledDialogPreparesNothing()
{
    onOpenDialog({});
    rig_.ctx()->selectPeerPhoto(filesrig::kSelfPeer);
    // Armed after the first call has returned: two timers waiting together would both go for the
    // first dialog and leave the second unanswered.
    onOpenDialog({});
    rig_.ctx()->addBusinessGalleryPhoto();
    // Something that must not happen can't be polled for, so the event loop gets 300 ms in which a
    // stray task or upload would show up.
    QTest::qWait(300);
    QVERIFY(facade_.dialogs.isEmpty());
    QVERIFY(facade_.shown.isEmpty());
    QVERIFY(rig_.context.server().uploadInits().isEmpty());
}

QTEST_MAIN(TestPhotoChoosing)
#include "tst_photochoosing.moc"
