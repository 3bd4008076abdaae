// The gallery of several photos for one conversation on the real overlay:
// photos prepared one at a time on the file-task worker (a broken file among
// them), removal, grouped and separate sending to the loopback server, and
// closing while photos are still being prepared.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/tltext.h"
#include "filetasks/filereader.h"
#include "filetasks/filetasksmanager.h"
#include "gui/callmeetingdialogs/photogalleryuploaddialog.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/tilelayout.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/uploadstore.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/testsupport.h"

#include <QImage>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>

using crv::FileReader;
using crv::gui::PhotoGalleryUploadDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;

namespace {

// The peer of each dialog opened here; initTestCase() puts a user with this id into the model
// before the first test runs.
constexpr qint32 kFriend = 651;
// Picks the sent messages out of all the requests the loopback server has recorded.
constexpr quint32 kSendMessage = tl::messages::TLPSendMessage::kTypeId;

// Holds the file-task worker until released, so that the tasks queued
// after it wait; with no gate it only marks its own return.
class GateTask : public crv::FileTask {
public:
    // Both pointers are borrowed, here from the stack of a test, so the test has to see its tasks
    // through before it returns. Waiting for a marker task queued behind a gate does that. Either
    // pointer may be null.
    GateTask(QSemaphore* gate, bool* back) : crv::FileTask(nullptr), gate_(gate), back_(back) {}
    void process() override
    {
        // Blocks the worker's thread until the test releases one permit. The semaphore keeps a
        // permit released early, so it does not matter whether release() or acquire() comes first.
        if (gate_)
            gate_->acquire();
    }
    void onProcessed() override
    {
        // Set here and not in process(), so that the flag tells that the task has come back, not
        // merely that it has run.
        if (back_)
            *back_ = true;
    }

private:
    QSemaphore* gate_;
    bool* back_;
};

// Parses the recorded requests anew on each call. Missing records count as an empty list, and a
// request that does not read as a send message gives a null entry, which mediaOf() accepts.
QList<QSharedPointer<tl::messages::TLPSendMessage>> sentMessages(const DialogRig& rig)
{
    QList<QSharedPointer<tl::messages::TLPSendMessage>> out;
    const auto items = rig.requests(kSendMessage);
    for (const testserver::ClientItem& item : items.value_or(QList<testserver::ClientItem>())) {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        out.append(tl::testsupport::readRequest(in).dynamicCast<tl::messages::TLPSendMessage>());
    }
    return out;
}

// A null message, missing content and content of another kind all end in null, so callers have one
// pointer to test.
QSharedPointer<tl::TLInputMedia> mediaOf(const QSharedPointer<tl::messages::TLPSendMessage>& sent)
{
    auto* content = sent && sent->content ? sent->content->asInputMessageContentMedia() : nullptr;
    return content ? content->media : nullptr;
}

// Gives 0 for a missing file or one of another kind instead of following a null pointer.
quint64 fileIdOf(const QSharedPointer<tl::TLInputFile>& file)
{
    auto* input = file ? file->asInputFile() : nullptr;
    return input ? input->id.value : 0;
}

// The file ids of the one album sent, in its order; the one id -1 when the
// requests hold no single album message.
QList<quint64> albumFileIds(const DialogRig& rig)
{
    const auto sent = sentMessages(rig);
    // Two messages leave media null and the marker list is returned, so photos split over several
    // messages show up as a mismatch and not as a shorter album.
    auto media = sent.size() == 1 ? mediaOf(sent.first()) : nullptr;
    auto* gallery = media ? media->asInputMediaUploadedPhotoGallery() : nullptr;
    if (!gallery)
        return {quint64(-1)};
    QList<quint64> ids;
    for (const auto& file : gallery->files)
        ids.append(fileIdOf(file));
    return ids;
}

}  // namespace

// One rig, one server and one directory serve all the tests. Each test therefore gives its picture
// files a prefix of its own, starts with empty server records through init() and has the overlay
// emptied by cleanup(). Tests that need a fixed loading state block the file-task worker with a
// GateTask before they open the dialog.
class TestPhotoGalleryUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        using namespace tl::core;
        // The model is asked for only after start() has succeeded, and the user must be in it
        // before a dialog is opened for that peer.
        QVERIFY(rig_.model()->addUser(
            msgrig::userRecord(kFriend, dialogtest::kOrganization, QStringLiteral("Gale")), true));
    }
    void cleanupTestCase() { rig_.stop(); }
    // The tests count requests, for example three messages for three photos, so those of the test
    // before have to be gone.
    void init() { rig_.service.sessions->clearRecords(); }
    // Runs after a failed test too, so a dialog left open by an early return does not cover that
    // of the next test.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void loadsRemovesAndSends_data();
    void loadsRemovesAndSends();
    void keepsThePickedOrder();
    void manyPhotosHoldNoFullPictures();
    void onlyBrokenFilesSendNothing();
    void closedWhileLoading();
    void fadingOutDropsLatePhotos();
    void contextResetDropsThePhotos_data();
    void contextResetDropsThePhotos();

private:
    // QImage::save() takes the format from the suffix of the name: "g1.jpg" becomes a JPEG file,
    // "g2.png" a PNG file. An empty string reports that writing failed.
    QString photo(const QString& name, const QSize& size, const QColor& color) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir_.filePath(name);
        return image.save(path) ? path : QString();
    }
    QString broken(const QString& name) const
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // The blank after the second escape ends it; a hexadecimal digit in that place would be
        // read as part of the escape.
        file.write("\xff\xd8 this is no picture at all");
        return file.fileName();
    }
    // Hands the dialog to the overlay and returns it once it is on top, or null if it never gets
    // there, so callers check the result. A closed dialog is destroyed after its fade-out; code
    // that goes on after closing holds a QPointer. Photos may already be in when this returns,
    // unless a gate holds the worker.
    PhotoGalleryUploadDialog* open(const QStringList& paths)
    {
        rig_.facade()->showDialog(
            new PhotoGalleryUploadDialog(paths, PeerId{PeerId::User, kFriend}), false, false);
        return rig_.waitFor<PhotoGalleryUploadDialog>();
    }
    // Follows the current holder without a check, so it may be called only while a dialog is up.
    bool sendActive() const { return rig_.currentHolder()->acceptButton()->isActive(); }

    DialogRig rig_;
    QTemporaryDir dir_;
};

// Both rows go through the same loading and removal; they part at the group checkbox, which the
// second row unticks before sending.
void TestPhotoGalleryUpload::loadsRemovesAndSends_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("grouped") << true;
    QTest::newRow("one message per photo") << false;
}

void TestPhotoGalleryUpload::loadsRemovesAndSends()
{
    QFETCH(bool, grouped);
    // The directory is shared by both rows, so the tag keeps their files apart, as in "g1.jpg" and
    // "s1.jpg".
    const QString tag = grouped ? QStringLiteral("g") : QStringLiteral("s");
    const QStringList paths{
        photo(tag + QStringLiteral("1.jpg"), QSize(320, 240), QColor(200, 60, 60)),
        photo(tag + QStringLiteral("2.png"), QSize(200, 300), QColor(60, 200, 60)),
        broken(tag + QStringLiteral("3.jpg")),
        photo(tag + QStringLiteral("4.jpg"), QSize(400, 200), QColor(60, 60, 200)),
        photo(tag + QStringLiteral("5.png"), QSize(240, 240), QColor(200, 200, 60))};
    for (const QString& path : paths)
        QVERIFY(!path.isEmpty());

    {
        // Before loading, the title counts every path.
        PhotoGalleryUploadDialog unshown(paths, PeerId{PeerId::User, kFriend});
        // This dialog lives on the stack and never goes to the overlay, so prepare() is called
        // directly. The closing brace destroys it before the shown dialog is created.
        unshown.prepare();
        QCOMPARE(unshown.title(), QStringLiteral("5 images selected"));
        QVERIFY(unshown.isLoading());
    }
    // Has to exist before the dialog is shown, or the failure of the broken file could go by
    // uncounted.
    testsupport::LogRecorder log;
    // Every title the dialog shows, in order.
    QStringList titles;
    QTimer watch;
    QPointer<PhotoGalleryUploadDialog> watched;
    // Samples the title instead of waiting for single values, which could pass between two checks.
    // A title equal to the last one is not stored again, so the list holds changes only.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (PhotoGalleryUploadDialog* shown = rig_.current<PhotoGalleryUploadDialog>()) {
            watched = shown;
            if (titles.isEmpty() || titles.last() != shown->title())
                titles.append(shown->title());
        }
    });
    // With an interval of 0 the timer fires on each turn of the event loop, which lets it look at
    // the dialog between the arrivals of two photos.
    watch.start(0);
    rig_.facade()->showDialog(new PhotoGalleryUploadDialog(paths, PeerId{PeerId::User, kFriend}),
                              false, false);
    // The pointer stays null until the timer has seen the dialog, so it is tested before
    // isLoading() is asked.
    QTRY_VERIFY_WITH_TIMEOUT(watched && !watched->isLoading(), kWait);
    watch.stop();
    PhotoGalleryUploadDialog* dialog = rig_.waitFor<PhotoGalleryUploadDialog>();
    QVERIFY(dialog);
    // The first photo may arrive before the holder is on top.
    if (!titles.isEmpty() && titles.first() == QLatin1String("5 images selected"))
        titles.removeFirst();
    // Photos 1 and 2 raise the count to 2 of 5. The broken third file lowers the total and not the
    // count, which gives 2/4, and the fourth gives 3/4. The last one ends the loading, so the
    // title changes its form and "4/4" never shows.
    QCOMPARE(titles,
             (QStringList{"1/5 images loaded...", "2/5 images loaded...", "2/4 images loaded...",
                          "3/4 images loaded...", "4 images selected"}));
    // One broken file, one failure: a second attempt at it would raise the count.
    QCOMPARE(log.count(QStringLiteral("PhotoUploadTask::process() failed")), 1);
    QCOMPARE(dialog->total(), 4);
    QCOMPARE(dialog->files().size(), 4);
    QVERIFY(!dialog->progressBar()->isVisible());
    QCOMPARE(dialog->gallery()->closeMode(), 1);
    QCOMPARE(dialog->gallery()->count(), 4);
    QVERIFY(dialog->captionInput()->isVisible());
    QVERIFY(dialog->groupBox()->isVisible() && dialog->groupBox()->isChecked());
    // This checkbox belongs to separate sending and stays hidden while the group box is ticked;
    // the second row sees it appear further down.
    QVERIFY(!dialog->compressBox()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(sendActive(), kWait);
    if (grouped)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photogallery")));

    // Every photo lies within the gallery's visible area (up to the hover
    // frame): the last row is fitted to it, also before any relayout.
    crv::gui::PhotoGallery* gallery = dialog->gallery();
    const int frame = gallery->frameWidth();
    for (int i = 0; i < gallery->count(); ++i) {
        // Only the right and bottom sides are trimmed. With a frame of 2, a tile of 100 x 80 must
        // show 98 x 78 pixels from its top left corner.
        const QRect inner = gallery->itemAt(i)->rect().adjusted(0, 0, -frame, -frame);
        // A tile that is partly cut off would give a smaller region here, so equality means that
        // the whole inner part is visible.
        QCOMPARE(gallery->visibleRegion().intersected(inner), QRegion(inner));
    }
    // QRect::right() is x + width - 1. In a gallery 300 wide with a frame of 2, a tile flush with
    // the edge has 299, and the check admits 296 and more.
    QVERIFY(gallery->itemAt(gallery->count() - 1)->rect().right() >= gallery->width() - 2 - frame);

    // Removing a photo with the pointer on its tile's close mark.
    const qint64 removed = dialog->files().keys().at(1);
    // The keys of files() are also the tile ids in the gallery, so one number finds a photo in
    // both. The second key need not be the second photo picked.
    const crv::gui::TileLayoutItem* tile = gallery->item(quint64(removed));
    QVERIFY(tile);
    const QSize mark = crv::gui::TileLayout::closeIconSize();
    // The middle of the mark in gallery coordinates. With a right edge at 199, an inset of 5 and a
    // mark 10 wide, x is 199 - 5 - 5 = 189.
    const QPoint onMark(tile->rect().right() - crv::gui::style.px5 - mark.width() / 2,
                        tile->rect().top() + tile->closeIconTop() + mark.height() / 2);
    QVERIFY(gallery->visibleRegion().contains(onMark));
    guitest::sendLeave(gallery);
    // The tile's middle hovers the tile but not its mark; only the next move reaches the mark. The
    // two hover states are thus seen apart before the click.
    QTest::mouseMove(gallery, tile->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(tile->isHovered() && !tile->isCloseHovered(), kWait);
    QTest::mouseMove(gallery, onMark);
    QTRY_VERIFY_WITH_TIMEOUT(tile->isCloseHovered(), kWait);
    if (grouped)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photogallery_close")));
    // The photo leaves the gallery with this click, so tile must not be used afterwards; the
    // checks below go by the id kept in removed.
    QTest::mouseClick(gallery, Qt::LeftButton, {}, onMark);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->title(), QStringLiteral("3 images selected"), kWait);
    QCOMPARE(dialog->files().size(), 3);
    QVERIFY(!dialog->files().contains(removed));
    QCOMPARE(dialog->gallery()->count(), 3);
    // Typing goes on into the caption after a click on the photos.
    QCOMPARE(dialog->window()->focusWidget(), dialog->captionInput());

    QTest::keyClicks(dialog->captionInput(), QStringLiteral("Trip"));
    if (!grouped) {
        // The caption's distance from the bottom edge.
        const auto captionRise = [dialog] {
            // Measured from the bottom because the dialog's height may change along with the extra
            // row, which would shift a distance taken from the top.
            return dialog->height() - dialog->captionInput()->y();
        };
        const int rise = captionRise();
        QTest::mouseClick(dialog->groupBox(), Qt::LeftButton);
        QVERIFY(!dialog->groupBox()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->compressBox()->isVisible(), kWait);
        QCOMPARE(dialog->compressBox()->text(), QStringLiteral("Compress photos"));
        QVERIFY(dialog->compressBox()->y() > dialog->groupBox()->y());
        // The new row lifts the caption by its own height and one gap: from a rise of 120, with a
        // checkbox 20 high and a gap of 16, to 156.
        QTRY_COMPARE_WITH_TIMEOUT(
            captionRise(), rise + dialog->compressBox()->height() + crv::gui::style.px16, kWait);
        QCOMPARE(dialog->groupBox()->y() + dialog->groupBox()->height() + crv::gui::style.px16,
                 dialog->compressBox()->y());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photogallery_separate")));
    }
    // The photos go out in the order they were picked.
    QList<quint64> expected;
    // The list shares ownership of the readers, so their captions can still be read after the
    // dialog is destroyed.
    QList<QSharedPointer<FileReader>> files = dialog->files().values();
    // The outer loop runs over the paths because files() is ordered by its keys, not by the
    // picking. The broken and the removed path match no reader, so five paths give three ids.
    for (const QString& path : paths) {
        for (const QSharedPointer<FileReader>& file : std::as_const(files)) {
            if (file->filePath() == path)
                expected.append(file->fileId().value);
        }
    }
    QCOMPARE(expected.size(), 3);

    // Taken before the click, since the plain pointer dangles once the dialog has closed.
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    for (const QSharedPointer<FileReader>& file : files)
        QCOMPARE(file->caption(), QStringLiteral("Trip"));
    if (grouped) {
        QVERIFY(!rig_.waitForRequest(kSendMessage).isEmpty());
        QCOMPARE(albumFileIds(rig_), expected);
    } else {
        // Each photo travels in a message of its own, so the wait is for three requests instead of
        // one.
        QVERIFY(!rig_.waitForRequest(kSendMessage, 3).isEmpty());
        const auto sent = sentMessages(rig_);
        QCOMPARE(sent.size(), 3);
        QList<quint64> ids;
        for (const auto& message : sent) {
            auto media = mediaOf(message);
            // A photo sent by itself has another media type than an album, so an album slipping
            // through here gives null.
            auto* photo = media ? media->asInputMediaUploadedPhotoExt() : nullptr;
            QVERIFY(photo);
            QCOMPARE(crv::base::fromTLstring(photo->caption), QStringLiteral("Trip"));
            ids.append(fileIdOf(photo->file));
        }
        // The ids stand in the order in which the server recorded the messages, so a later photo
        // must not overtake an earlier one.
        QCOMPARE(ids, expected);
    }
    // A message only names its files by id; this checks that the server holds bytes for each id
    // named.
    for (quint64 id : expected)
        QVERIFY(!rig_.service.sessions->uploadedFile(id).isEmpty());
}

// Eight photos make one gallery whose photos keep the order of the paths,
// whatever their random media ids.
void TestPhotoGalleryUpload::keepsThePickedOrder()
{
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        // The factors keep the colour parts within 0 to 255 for eight photos: i = 7 gives 210, 100
        // and 60, while i = 9 would ask for a red of 270.
        paths.append(photo(QStringLiteral("o%1.jpg").arg(i), QSize(120 + 10 * i, 90),
                           QColor(30 * i, 100, 200 - 20 * i)));
        QVERIFY(!paths.last().isEmpty());
    }
    PhotoGalleryUploadDialog* dialog = open(paths);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(sendActive(), kWait);
    QCOMPARE(dialog->files().size(), 8);
    QList<quint64> expected;
    for (const QString& path : std::as_const(paths)) {
        for (const QSharedPointer<FileReader>& file : dialog->files()) {
            if (file->filePath() == path)
                expected.append(file->fileId().value);
        }
    }
    // The paths differ from each other, so each must have matched exactly one reader; a lost photo
    // would make the list shorter.
    QCOMPARE(expected.size(), 8);
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(!rig_.waitForRequest(kSendMessage).isEmpty());
    // Eight photos stay below the ten that fill an album in manyPhotosHoldNoFullPictures(), so
    // albumFileIds() can count on a single message.
    QCOMPARE(albumFileIds(rig_), expected);
}

// Many large photos at once: the dialog keeps their prepared bytes and
// thumbnails, not a full picture each, and sends them as albums of the
// gallery size in the picked order.
void TestPhotoGalleryUpload::manyPhotosHoldNoFullPictures()
{
    // Two full albums of ten and a rest of three, so both a full and a partly filled album occur.
    constexpr int kCount = 23;
    QStringList paths;
    for (int i = 0; i < kCount; ++i) {
        // At four bytes a pixel one decoded picture takes 1600 * 1200 * 4 = 7,680,000 bytes, and
        // 23 of them about 177 MB. The colours stay in range up to i = 25.
        paths.append(photo(QStringLiteral("m%1.png").arg(i), QSize(1600, 1200),
                           QColor(10 * i, 100, 250 - 10 * i)));
        QVERIFY(!paths.last().isEmpty());
    }
    PhotoGalleryUploadDialog* dialog = open(paths);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(sendActive(), kWait);
    QCOMPARE(dialog->files().size(), kCount);
    QList<quint64> expected;
    for (const QString& path : std::as_const(paths)) {
        for (const QSharedPointer<FileReader>& file : dialog->files()) {
            if (file->filePath() != path)
                continue;
            expected.append(file->fileId().value);
            // The decoded picture must be gone by now, while the thumbnail for the tile and the
            // bytes for the upload must still be there.
            QVERIFY(file->image().isNull());
            QVERIFY(!file->thumbnail().isNull());
            QVERIFY(!file->data().isEmpty());
        }
    }
    QCOMPARE(expected.size(), kCount);
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    // Allows two minutes in place of kWait for the uploads and the three albums; the messages are
    // parsed again at each poll.
    QTRY_COMPARE_WITH_TIMEOUT(sentMessages(rig_).size(), 3, 120000);
    QList<quint64> sent;
    QList<int> sizes;
    for (const auto& message : sentMessages(rig_)) {
        auto media = mediaOf(message);
        auto* gallery = media ? media->asInputMediaUploadedPhotoGallery() : nullptr;
        QVERIFY(gallery);
        sizes.append(int(gallery->files.size()));
        for (const auto& file : gallery->files)
            sent.append(fileIdOf(file));
    }
    QCOMPARE(sizes, (QList<int>{10, 10, 3}));
    // The albums' files are joined in the order of the messages, so this covers the order inside
    // each album and from one album to the next.
    QCOMPARE(sent, expected);
}

// Every file fails: the dialog still ends loading, and Send only closes.
void TestPhotoGalleryUpload::onlyBrokenFilesSendNothing()
{
    PhotoGalleryUploadDialog* dialog =
        open({broken(QStringLiteral("b1.jpg")), broken(QStringLiteral("b2.png"))});
    QVERIFY(dialog);
    // Each failure lowers the total, from 2 to 0, and loading has to end although no photo ever
    // came in.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->title(), QStringLiteral("0 images selected"), kWait);
    QVERIFY(!dialog->isLoading());
    // Send is active with an empty gallery too, so the dialog can be left by either button.
    QTRY_VERIFY_WITH_TIMEOUT(sendActive(), kWait);
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    // qWaitFor() returns true as soon as a message appears, so the negation holds only after the
    // full 500 ms have passed without one.
    QVERIFY(!QTest::qWaitFor([this] { return rig_.count(kSendMessage) > 0; }, 500));
    // Looks one step earlier than the message: not even an upload may have been started.
    QVERIFY(rig_.service.sessions->arrivals(testserver::UploadStore::kInitUpload).isEmpty());
}

// The worker is let go only after the dialog has been destroyed, so the result of the first photo
// finds no receiver.
void TestPhotoGalleryUpload::closedWhileLoading()
{
    QSemaphore gate;
    // Queued before the dialog is opened, so that the worker sits in acquire() and cannot finish a
    // photo. The loading state checked below then does not depend on timing.
    crv::FileTasksManager::instance()->addTask(crv::FileTaskPtr(new GateTask(&gate, nullptr)));
    PhotoGalleryUploadDialog* dialog =
        open({photo(QStringLiteral("c1.jpg"), QSize(100, 80), Qt::red),
              photo(QStringLiteral("c2.jpg"), QSize(100, 80), Qt::green)});
    QVERIFY(dialog);
    QVERIFY(dialog->isLoading());
    QVERIFY(!sendActive());
    QVERIFY(dialog->progressBar()->isVisible());
    QVERIFY(!dialog->captionInput()->isVisible());
    QVERIFY(!dialog->groupBox()->isVisible());
    QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("photogallery_loading")));
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    // Tasks come back in order: once the marker is back, so is the photo,
    // which reaches no dialog; nothing goes out.
    bool markerBack = false;
    crv::FileTasksManager::instance()->addTask(
        crv::FileTaskPtr(new GateTask(nullptr, &markerBack)));
    gate.release();
    // Also keeps the locals alive long enough: with the marker back, neither the gate nor the flag
    // is still in use by a task.
    QTRY_VERIFY_WITH_TIMEOUT(markerBack, kWait);
    QVERIFY(!QTest::qWaitFor([this] { return rig_.count(kSendMessage) > 0; }, 500));
    QVERIFY(rig_.service.sessions->arrivals(testserver::UploadStore::kInitUpload).isEmpty());
    QVERIFY(!rig_.current<PhotoGalleryUploadDialog>());
}

// Differs from closedWhileLoading() in the moment of the release: here the worker goes on between
// the closing of the dialog and its destruction.
void TestPhotoGalleryUpload::fadingOutDropsLatePhotos()
{
    // A photo ready while the closed dialog still fades out changes nothing
    // and starts no further one: the broken file behind it is never read.
    QSemaphore gate;
    crv::FileTasksManager::instance()->addTask(crv::FileTaskPtr(new GateTask(&gate, nullptr)));
    testsupport::LogRecorder log;
    PhotoGalleryUploadDialog* dialog =
        open({photo(QStringLiteral("f1.jpg"), QSize(100, 80), Qt::blue),
              broken(QStringLiteral("f2.jpg")),
              photo(QStringLiteral("f3.jpg"), QSize(100, 80), Qt::yellow)});
    QVERIFY(dialog);
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    QStringList titles;
    QVERIFY(rig_.clickBox(false));
    // Still there while it fades out.
    QVERIFY(guard);
    // Read after the closing and while the worker is still held, so it is the title that has to
    // stay until the end.
    const QString title = dialog->title();
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (guard)
            titles.append(guard->title());
    });
    watch.start(1);
    // The first photo gets ready from here on, while the timer samples the title of the fading
    // dialog every millisecond.
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    watch.stop();
    bool markerBack = false;
    // Queued after the dialog is gone: a task the dialog had started for the next file would stand
    // before the marker and would have logged its failure by the time the marker is back.
    crv::FileTasksManager::instance()->addTask(
        crv::FileTaskPtr(new GateTask(nullptr, &markerBack)));
    QTRY_VERIFY_WITH_TIMEOUT(markerBack, kWait);
    // The second file is broken, so taking it up would have logged one failure; 0 means that the
    // chain stopped at the first photo.
    QCOMPARE(log.count(QStringLiteral("PhotoUploadTask::process() failed")), 0);
    for (const QString& seen : titles)
        QCOMPARE(seen, title);
    QVERIFY(!QTest::qWaitFor([this] { return rig_.count(kSendMessage) > 0; }, 300));
}

// The first row resets the context with three photos in the gallery, the second with one photo in
// and the next one still queued.
void TestPhotoGalleryUpload::contextResetDropsThePhotos_data()
{
    QTest::addColumn<bool>("loading");
    QTest::newRow("all loaded") << false;
    QTest::newRow("one still loading") << true;
}

// A reset of the context (as after missed updates) takes the model's photos
// away: the dialog closes without painting one of them, a photo prepared
// later reaches nothing, and nothing is sent.
void TestPhotoGalleryUpload::contextResetDropsThePhotos()
{
    QFETCH(bool, loading);
    const QString tag = loading ? QStringLiteral("rl") : QStringLiteral("ra");
    const QStringList paths{photo(tag + QStringLiteral("1.jpg"), QSize(120, 90), Qt::red),
                            photo(tag + QStringLiteral("2.jpg"), QSize(90, 120), Qt::green),
                            photo(tag + QStringLiteral("3.jpg"), QSize(100, 100), Qt::blue)};
    // Loading: the worker is held until the dialog is there, and again
    // once the first photo is in, so that the second waits behind it.
    QSemaphore first;
    QSemaphore second;
    if (loading)
        crv::FileTasksManager::instance()->addTask(crv::FileTaskPtr(new GateTask(&first, nullptr)));
    PhotoGalleryUploadDialog* dialog = open(paths);
    QVERIFY(dialog);
    if (loading) {
        // The gate is queued from within the signal, so that it gets in ahead of the second photo.
        // Doing it after the wait below could be too late, as the worker might have taken that
        // photo by then.
        connect(dialog->gallery(), &crv::gui::PhotoGallery::changed, this, [&second, dialog] {
            if (dialog->gallery()->count() == 1)
                crv::FileTasksManager::instance()->addTask(
                    crv::FileTaskPtr(new GateTask(&second, nullptr)));
        });
        first.release();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->gallery()->count(), 1, kWait);
        QVERIFY(dialog->isLoading());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), kWait);
        QCOMPARE(dialog->gallery()->count(), 3);
    }
    QPointer<PhotoGalleryUploadDialog> guard(dialog);
    crv::base::Context* ctx = rig_.context();
    // The context is brought up again right after the reset, so that the rest of the test and the
    // next row work with a running one.
    ctx->reset();
    ctx->initialize();
    ctx->start();
    // The reset closes the dialog but the fade-out keeps it alive for a while. The grab that
    // follows paints it at once, without waiting for the event loop, so a tile still pointing at a
    // photo of the old model would be followed there.
    QVERIFY(guard);
    // Painted as it fades out, the gallery reaches no freed photo.
    QVERIFY(!guard->grab().isNull());
    QCOMPARE(guard->gallery()->count(), 0);
    QVERIFY(guard->orderedFiles().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    if (loading) {
        // The photo prepared after the reset reaches nothing.
        bool markerBack = false;
        // The marker stands behind the second photo, which second still holds back, so its return
        // shows that this photo has been through as well.
        crv::FileTasksManager::instance()->addTask(
            crv::FileTaskPtr(new GateTask(nullptr, &markerBack)));
        second.release();
        QTRY_VERIFY_WITH_TIMEOUT(markerBack, kWait);
        QVERIFY(!rig_.current<PhotoGalleryUploadDialog>());
    }
    QVERIFY(!QTest::qWaitFor([this] { return rig_.count(kSendMessage) > 0; }, 300));
    QVERIFY(rig_.service.sessions->arrivals(testserver::UploadStore::kInitUpload).isEmpty());
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPhotoGalleryUpload>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_photogalleryupload.moc"
