// The photo preview before a picture is sent or set, shown through the real
// facade from the file tasks: the send face with caption and compression,
// the three set faces and what each one leaves on the loopback server, the
// preview's size, and cancelling.

#include "tests/gui/accountdialogs/accountrig.h"
#include "tests/gui/accountdialogs/sentphoto.h"

#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "filetasks/filereader.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/accountdialogs/photouploaddialog.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "tests/server/uploadstore.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputmedia.h"

#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::FileReader;
using crv::gui::PhotoUploadDialog;

namespace {

constexpr qint32 kFriend = 611;
constexpr qint32 kChat = 612;
constexpr quint32 kSendMessage = tl::messages::TLPSendMessage::kTypeId;
constexpr quint32 kEditProfilePhoto = tl::photos::TLPEditProfilePhoto::kTypeId;
constexpr quint32 kEditConversationPhoto = tl::conversation::TLPEditConversationPhoto::kTypeId;
constexpr quint32 kEditBusinessPhoto = tl::business::TLPEditBusinessProfilePhoto::kTypeId;
// Counted together by setRequests(), so that a test can show not only that the expected set
// request came, but that none of the others came with it.
const QList<quint32> kSetRequests{kEditProfilePhoto, kEditConversationPhoto, kEditBusinessPhoto};

}  // namespace

// Most tests follow one path: write a file, wrap it in a reader, open the dialog, press a button,
// then look at the loopback server's records. The reader's file id links the dialog to its upload,
// so uploaded() and announced() look only at the file in question. init() empties the records,
// which makes the counts belong to one data row.
class TestPhotoUploadDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(accounttest::addPerson(rig_, kFriend, QStringLiteral("Dora")));
        // The target of the "conversation photo" row, which needs a chat where the other rows use
        // a user or no peer.
        QVERIFY(rig_.model()->addChat(
            accounttest::privateChatRecord(kChat, QStringLiteral("Board"), false)));
        QVERIFY(rig_.model()->selfUser());
    }
    void cleanupTestCase() { rig_.stop(); }
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void purposes_data();
    void purposes();
    void documentStartsUncompressed();
    void previewSize_data();
    void previewSize();
    void cancelSendsNothing();
    void fileTasksOpenIt_data();
    void fileTasksOpenIt();

private:
    // A real picture file of the size; PNG or JPEG by the name's suffix.
    QString picture(const QString& name, const QSize& size) const
    {
        // previewSize() looks for this same colour in the painted dialog. It uses PNG names,
        // because JPEG could shift the colour and break the exact comparison.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 140, 90));
        const QString path = dir_.filePath(name);
        return image.save(path) ? path : QString();
    }
    QSharedPointer<FileReader> reader(const QString& path) const
    {
        // A file that the reader cannot initialise gives a null pointer, which callers check
        // before they open the dialog.
        auto file = QSharedPointer<FileReader>::create(path);
        return file->initialize(FileReader::Automatic) ? file : nullptr;
    }
    PhotoUploadDialog* open(int purpose, const QSharedPointer<FileReader>& file, const PeerId& peer)
    {
        rig_.facade()->showPhotoUploadDialog(purpose, file, peer.type, peer.id);
        return rig_.waitFor<PhotoUploadDialog>();
    }
    bool uploaded(const QSharedPointer<FileReader>& file) const
    {
        // Waits up to kWait for the content to arrive, so it has to come before checks that read
        // the records only once, such as announced().
        return QTest::qWaitFor(
            [&] { return !rig_.service.sessions->uploadedFile(file->fileId().value).isEmpty(); },
            kWait);
    }
    int announced(const QSharedPointer<FileReader>& file) const
    {
        // Counts the upload starts that carry this file's id. One means that the file was uploaded
        // a single time; more would mean it was started again.
        int count = 0;
        for (const testserver::UploadInitRecord& init : rig_.service.sessions->uploadInits())
            count += init.fileId == file->fileId().value ? 1 : 0;
        return count;
    }
    int setRequests() const
    {
        int count = 0;
        for (quint32 method : kSetRequests)
            count += rig_.count(method);
        return count;
    }

    DialogRig rig_;
    QTemporaryDir dir_;
};

void TestPhotoUploadDialog::purposes_data()
{
    // A request of 0 stands for an upload that no request follows, and an empty shot skips the
    // screenshot.
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<quint32>("request");
    QTest::addColumn<QString>("shot");
    QTest::newRow("send to a friend") << 0 << "friend" << kSendMessage << "photoupload_send";
    QTest::newRow("own photo") << 1 << "self" << kEditProfilePhoto << "photoupload_set";
    QTest::newRow("conversation photo") << 1 << "chat" << kEditConversationPhoto << "";
    QTest::newRow("business photo") << 2 << "self" << kEditBusinessPhoto << "";
    QTest::newRow("organisation photo") << 3 << "none" << quint32(0) << "";
}

void TestPhotoUploadDialog::purposes()
{
    QFETCH(int, purpose);
    QFETCH(QString, peer);
    QFETCH(quint32, request);
    QFETCH(QString, shot);
    // Stays a default PeerId in the "none" row, since the organisation's photo has no peer.
    PeerId target;
    if (peer == QLatin1String("friend"))
        target = {PeerId::User, kFriend};
    else if (peer == QLatin1String("self"))
        target = {PeerId::User, rig_.model()->selfUser()->id()};
    else if (peer == QLatin1String("chat"))
        target = {PeerId::Chat, kChat};
    // Purpose and peer together give each row a file of its own: the two rows with purpose 1 write
    // "purpose-1-self.jpg" and "purpose-1-chat.jpg".
    const auto file =
        reader(picture(QStringLiteral("purpose-%1-%2.jpg").arg(purpose).arg(peer), QSize(120, 90)));
    QVERIFY(file && file->type() == FileReader::Photo);

    PhotoUploadDialog* dialog = open(purpose, file, target);
    QVERIFY(dialog);
    QCOMPARE(dialog->purpose(), purpose);
    QCOMPARE(dialog->acceptText(), purpose == 0 ? QStringLiteral("Send") : QStringLiteral("Set"));
    QCOMPARE(dialog->cancelText(), QStringLiteral("Cancel"));
    QVERIFY(dialog->title().isEmpty());
    QVERIFY(dialog->testFlags(crv::gui::Dialog::CloseButton));
    QCOMPARE(dialog->captionInput()->isVisible(), purpose == 0);
    QCOMPARE(dialog->compressBox()->isVisible(), purpose == 0);
    // Holds for the set faces too, where the box is hidden but still checked.
    QVERIFY(dialog->compressBox()->isChecked());
    if (purpose == 0) {
        QCOMPARE(dialog->captionInput()->caption(), QStringLiteral("Caption"));
        QCOMPARE(dialog->compressBox()->text(), QStringLiteral("Compress photo"));
        // The caption and the box take room beyond the preview's own height.
        QVERIFY(dialog->height() > dialog->metrics().height);
        QTest::keyClicks(dialog->captionInput(), QStringLiteral("Lake at dawn"));
    } else {
        // Only the preview: exactly the metrics height.
        QCOMPARE(dialog->height(), dialog->metrics().height);
    }
    if (!shot.isEmpty())
        QVERIFY(DialogRig::save(rig_.currentHolder(), shot));

    // The raw pointer must not be used after the click, as the dialog is deleted when it closes;
    // the guard shows when that has happened.
    QPointer<PhotoUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(uploaded(file));
    // Read after uploaded() has seen the content, so the upload's start is already on record.
    QCOMPARE(announced(file), 1);
    if (request == kSendMessage) {
        // The caption is found through the file id, which also ties the sent message to this very
        // upload.
        QCOMPARE(accounttest::sentPhotoCaption(rig_, file->fileId().value),
                 std::optional(QStringLiteral("Lake at dawn")));
        QCOMPARE(setRequests(), 0);
    } else if (request) {
        QVERIFY(!rig_.waitForRequest(request).isEmpty());
        // waitForRequest() shows that the expected request came; a total of one then rules out any
        // other set request.
        QCOMPARE(setRequests(), 1);
        QCOMPARE(rig_.count(kSendMessage), 0);
    } else {
        // The organisation's photo is uploaded; no request follows it.
        QVERIFY(!QTest::qWaitFor([&] { return setRequests() > 0; }, 500));
        QCOMPARE(rig_.count(kSendMessage), 0);
    }
}

void TestPhotoUploadDialog::documentStartsUncompressed()
{
    QFile text(dir_.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing writes the buffered text to disk before the reader opens the file.
    text.close();
    const auto file = reader(text.fileName());
    QVERIFY(file);
    QVERIFY(file->type() != FileReader::Photo);
    PhotoUploadDialog* dialog = open(0, file, {PeerId::User, kFriend});
    QVERIFY(dialog);
    QVERIFY(dialog->compressBox()->isVisible());
    // The box is offered for a document as well, but it starts off, unlike for a photo in
    // purposes().
    QVERIFY(!dialog->compressBox()->isChecked());
}

void TestPhotoUploadDialog::previewSize_data()
{
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QSize>("size");
    // The first two pictures are meant to fit as they are; the other two exceed the dialog in
    // width or in height and have to be scaled.
    QTest::newRow("small, send") << 0 << QSize(48, 36);
    QTest::newRow("small, set") << 1 << QSize(60, 20);
    QTest::newRow("wide, send") << 0 << QSize(2400, 600);
    QTest::newRow("tall, set") << 1 << QSize(500, 1500);
}

void TestPhotoUploadDialog::previewSize()
{
    QFETCH(int, purpose);
    QFETCH(QSize, size);
    const auto file = reader(
        picture(QStringLiteral("preview-%1x%2.png").arg(size.width()).arg(size.height()), size));
    QVERIFY(file && file->type() == FileReader::Photo);
    PhotoUploadDialog* dialog = open(purpose, file, {PeerId::User, rig_.model()->selfUser()->id()});
    QVERIFY(dialog);
    // Taken from the reader and not from the row, so the expectation follows the picture the
    // dialog was really given.
    const QSize picture = file->image().size();
    const QRect shown = dialog->previewRect();
    // When sending, the preview ends px16 above the caption; when setting, it has the whole height
    // of the dialog.
    const int room =
        purpose == 0 ? dialog->captionInput()->y() - crv::gui::style.px16 : dialog->height();
    QVERIFY(!dialog->preview().isNull());
    // A picture that fits is shown at its own size and not enlarged: 48 by 36 stays 48 by 36.
    if (picture.width() <= dialog->width() && picture.height() <= room) {
        QCOMPARE(shown.size(), picture);
    } else {
        // Scaled down to touch one edge of the room, keeping its shape.
        QVERIFY(shown.width() <= dialog->width() && shown.height() <= room);
        // Touching an edge rules out a picture that was made smaller than necessary.
        QVERIFY(shown.width() == dialog->width() || shown.height() == room);
        const double ratio = double(picture.width()) / picture.height();
        // Sides are whole pixels, so the shape may differ a little. For 2400 by 600 the ratio is 4
        // and the allowed difference 0.2, so anything between 3.8 and 4.2 passes.
        QVERIFY(qAbs(double(shown.width()) / shown.height() - ratio) < 0.05 * ratio);
    }
    // Centred in the width and in the preview's height.
    QCOMPARE(shown.left(), (dialog->width() - shown.width()) / 2);
    // Whole-number division drops the odd pixel: a room of 301 with a picture 200 high gives a top
    // of 50.
    QCOMPARE(shown.top(), (room - shown.height()) / 2);
    // The painted picture is where the dialog says.
    const QImage painted = dialog->grab().toImage();
    // The grabbed image is in device pixels while previewRect() is in widget coordinates. At a
    // ratio of 1.5, the centre (100, 50) is found at (150, 75).
    const qreal dpr = painted.devicePixelRatio();
    const QPoint centre = shown.center();
    QCOMPARE(painted.pixelColor(int(centre.x() * dpr), int(centre.y() * dpr)).rgb(),
             QColor(30, 140, 90).rgb());
    // Only the 2400 wide row takes the screenshot.
    if (size.width() > 1000)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photoupload_scaled")));
}

void TestPhotoUploadDialog::cancelSendsNothing()
{
    const auto file = reader(picture(QStringLiteral("cancelled.jpg"), QSize(80, 80)));
    QVERIFY(file);
    // The same reader serves both faces, so a single count by file id at the end covers the two
    // cancelled dialogs.
    for (int purpose : {0, 1}) {
        PhotoUploadDialog* dialog = open(purpose, file, {PeerId::User, kFriend});
        QVERIFY(dialog);
        QPointer<PhotoUploadDialog> guard(dialog);
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }
    // Waits before the request counts are read, so that something sent late would still be
    // noticed.
    QVERIFY(!QTest::qWaitFor([&] { return announced(file) > 0; }, 500));
    QCOMPARE(rig_.count(kSendMessage), 0);
    QCOMPARE(setRequests(), 0);
}

// The landed file tasks reach the dialog through the facade.
void TestPhotoUploadDialog::fileTasksOpenIt_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("purpose");
    QTest::newRow("peer photo from a file") << "peer file" << 1;
    // The task names are only keys for the choice in fileTasksOpenIt(); the purpose is what the
    // opened dialog must report.
    QTest::newRow("business photo from a picture") << "peer picture" << 2;
    QTest::newRow("pasted picture") << "pixmap" << 0;
    QTest::newRow("organisation photo") << "organization" << 3;
    QTest::newRow("one photo for a chat") << "files" << 0;
}

void TestPhotoUploadDialog::fileTasksOpenIt()
{
    QFETCH(QString, task);
    QFETCH(int, purpose);
    const PeerId peer{PeerId::User, kFriend};
    // Used by the tasks that start from a file, while the others take the pixmap below. The two
    // rows with purpose 0 share the name "task-0.png", which does no harm as the content is the
    // same.
    const QString path = picture(QStringLiteral("task-%1.png").arg(purpose), QSize(64, 48));
    QPixmap pixmap(64, 48);
    pixmap.fill(Qt::darkCyan);
    crv::FileTaskOwner* owner = rig_.context();
    crv::FileTaskPtr made;
    if (task == QLatin1String("peer file"))
        made.reset(new crv::PeerPhotoUploadTask(owner, peer, path, purpose));
    else if (task == QLatin1String("peer picture"))
        made.reset(new crv::PeerPhotoUploadTask(owner, peer, pixmap, purpose));
    else if (task == QLatin1String("pixmap"))
        made.reset(new crv::PixmapUploadTask(owner, peer, pixmap, 0));
    else if (task == QLatin1String("organization"))
        made.reset(new crv::OrganizationPhotoUploadTask(owner, path));
    else
        made.reset(new crv::FilesUploadTask(owner, peer, {path}, crv::FilesUploadTask::Photo));
    // From here the test touches only the dialog: the task has to read the picture and reach the
    // facade through its owner by itself.
    crv::FileTasksManager::instance()->addTask(made);
    PhotoUploadDialog* dialog = rig_.waitFor<PhotoUploadDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->purpose(), purpose);
    QVERIFY(dialog->reader());
    // type() gives a qint32, and QCOMPARE needs the same type on both sides, hence the conversion
    // of the enumerator.
    QCOMPARE(dialog->reader()->type(), qint32(FileReader::Photo));
    // The organisation task is created without a peer, so its dialog must report a default one.
    QCOMPARE(dialog->peer(), purpose == 3 ? PeerId{} : peer);
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPhotoUploadDialog>(argc, argv);
}

#include "tst_photouploaddialog.moc"
