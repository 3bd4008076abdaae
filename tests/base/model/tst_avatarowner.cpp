// The avatar owner with real photos: remote ones downloaded from the loopback
// test server's file store, and a local one read at once.

#include "base/model/avatarowner.h"
#include "base/model/photo.h"
#include "tests/base/model/filestorefixture.h"

#include <QFile>
#include <QTest>

#include <memory>

using crv::AbstractPhoto;
using crv::PhotoLocal;
using crv::PhotoLocation;
using crv::PhotoRemote;
using crv::base::AvatarOwner;
using testserver::PartFault;

namespace {

// The QTRY checks poll and go on as soon as their condition holds, so this limit is spent in full
// only when a case fails.
constexpr int kWait = modeltest::kFileStoreWait;
constexpr qint32 kOrganization = 7;
// The top bit is clear, so the cast to qint64 in remotePhoto() keeps the value.
constexpr quint64 kAccessHash = 0x1122334455667788ull;

QByteArray picture(int width, int height)
{
    return modeltest::pngPicture(width, height, Qt::darkCyan);
}

// Records the loaded notices it gets.
class RecordingOwner : public AvatarOwner {
public:
    explicit RecordingOwner(QList<quint64>* calls) : calls_(calls) {}
    void onAvatarPhotoLoaded(quint64 fileId) override { calls_->append(fileId); }

private:
    // Not owned. The list must outlive the owner, and it lies outside so that a test can still
    // read it after the owner is destroyed.
    QList<quint64>* calls_;
};

}  // namespace

class TestAvatarOwner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textAndColors();
    void withoutPhotoIsNull();
    void remotePhotoLoadsAndCallsOnce();
    void settingTheSamePhotoTwiceCallsOnce();
    void photoFoundAtOnceIsReturnedBySameCall();
    void failedPhotoStaysNull();
    void replacedPhotoNeverCallsItsOldOwner();
    void photoOutlivingItsOwnerCallsNothing();
    void nullPhotoLeavesNoCallback();

private:
    QSharedPointer<PhotoRemote> remotePhoto(quint64* fileId, const QByteArray& bytes);

    modeltest::FileStoreFixture store_;
    // Refers into store_, which therefore has to be declared first: members are initialized in the
    // order of their declaration.
    nettest::ServiceRig& rig_ = store_.rig;
    // Incremented before use, so the first file is 0x7a01. The cases share one store, and a fresh
    // id keeps the bytes and faults of one case away from the next.
    quint64 nextFile_ = 0x7a00;
};

void TestAvatarOwner::initTestCase()
{
    // An empty string means success. A failed check here keeps Qt Test from running the cases,
    // none of which then waits on a missing server.
    const QString failure = store_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestAvatarOwner::cleanupTestCase()
{
    store_.stop();
}

// Registers the bytes with the server under a new id before it makes the photo, so the file is
// there when a load starts. Nothing is loaded yet. The photo is declared as 24 by 24, so callers
// pass a picture of that size.
QSharedPointer<PhotoRemote> TestAvatarOwner::remotePhoto(quint64* fileId, const QByteArray& bytes)
{
    *fileId = ++nextFile_;
    rig_.sessions->addFile(*fileId, kAccessHash, bytes);
    return QSharedPointer<PhotoRemote>::create(
        PhotoLocation{kOrganization, qint64(*fileId), qint64(kAccessHash)}, 24, 24,
        qint32(bytes.size()));
}

void TestAvatarOwner::textAndColors()
{
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    QVERIFY(owner.avatarText().isEmpty());
    QVERIFY(owner.avatarColor(0).isNull());
    QVERIFY(owner.avatarColor(1).isNull());
    owner.setAvatarText(QStringLiteral("AB"));
    owner.setAvatarColors(crv::gui::Color(1, 2, 3, 255), crv::gui::Color(4, 5, 6, 255));
    QCOMPARE(owner.avatarText(), QStringLiteral("AB"));
    QCOMPARE(owner.avatarColor(0)->color, QColor(1, 2, 3));
    QCOMPARE(owner.avatarColor(1)->color, QColor(4, 5, 6));
}

void TestAvatarOwner::withoutPhotoIsNull()
{
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    QVERIFY(owner.avatarPhoto(32).isNull());
}

void TestAvatarOwner::remotePhotoLoadsAndCallsOnce()
{
    quint64 fileId = 0;
    const QByteArray bytes = picture(24, 24);
    const QSharedPointer<PhotoRemote> photo = remotePhoto(&fileId, bytes);
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    owner.setAvatarPhoto(photo);

    // Asking starts the load; nothing to show yet.
    QVERIFY(owner.avatarPhoto(32).isNull());
    // Shows that the null above came from a download under way and not from a refused request.
    QVERIFY(photo->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    // Comparing the whole list checks the id and the count together: a second notice would make it
    // two entries long.
    QCOMPARE(calls, QList<quint64>{fileId});
    QCOMPARE(owner.avatarPhoto(32), photo.staticCast<AbstractPhoto>());
    QCOMPARE(owner.avatarPhoto(0), photo.staticCast<AbstractPhoto>());
}

void TestAvatarOwner::settingTheSamePhotoTwiceCallsOnce()
{
    quint64 fileId = 0;
    const QSharedPointer<PhotoRemote> photo = remotePhoto(&fileId, picture(24, 24));
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    owner.setAvatarPhoto(photo);
    owner.setAvatarPhoto(photo);
    QVERIFY(owner.avatarPhoto(32).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    // Keeps the event loop running a little longer. Without it the comparison could pass before a
    // late second notice arrived.
    QTest::qWait(50);
    QCOMPARE(calls, QList<quint64>{fileId});
}

void TestAvatarOwner::photoFoundAtOnceIsReturnedBySameCall()
{
    const QString path = store_.filePath(QStringLiteral("local.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture(16, 16));
    file.close();

    QList<quint64> calls;
    RecordingOwner owner(&calls);
    const auto photo = QSharedPointer<PhotoLocal>::create(kOrganization, path, 16, 16);
    // Creating the photo reads nothing, so the read has to happen within the avatarPhoto() call
    // below. No event loop runs in between.
    QVERIFY(!photo->isLoaded());
    owner.setAvatarPhoto(photo);
    QCOMPARE(owner.avatarPhoto(16), photo.staticCast<AbstractPhoto>());
}

void TestAvatarOwner::failedPhotoStaysNull()
{
    quint64 fileId = 0;
    const QSharedPointer<PhotoRemote> photo = remotePhoto(&fileId, picture(24, 24));
    // Has to be set before avatarPhoto(), which starts the download.
    rig_.sessions->setPartFault(fileId, 0, PartFault::Fail, 2);
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    owner.setAvatarPhoto(photo);
    QVERIFY(owner.avatarPhoto(32).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(photo->hasError(), kWait);
    // Asking again after the error gives null and, as the next check shows, leaves no new load
    // running.
    QVERIFY(owner.avatarPhoto(32).isNull());
    QVERIFY(!photo->isLoading());
    QVERIFY(calls.isEmpty());
}

void TestAvatarOwner::replacedPhotoNeverCallsItsOldOwner()
{
    quint64 oldId = 0;
    quint64 newId = 0;
    const QSharedPointer<PhotoRemote> oldPhoto = remotePhoto(&oldId, picture(24, 24));
    const QSharedPointer<PhotoRemote> newPhoto = remotePhoto(&newId, picture(24, 24));
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    owner.setAvatarPhoto(oldPhoto);
    QVERIFY(owner.avatarPhoto(32).isNull());
    QVERIFY(oldPhoto->isLoading());
    owner.setAvatarPhoto(newPhoto);

    // The replaced photo still loads to its end; if replacing it cancelled the download, this wait
    // would time out. Only then does the empty list prove that its notice was dropped.
    QTRY_VERIFY_WITH_TIMEOUT(oldPhoto->isLoaded(), kWait);
    QVERIFY(calls.isEmpty());
    // This call starts the second download, so newId is the one entry expected at the end.
    QVERIFY(owner.avatarPhoto(32).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(newPhoto->isLoaded(), kWait);
    QCOMPARE(calls, QList<quint64>{newId});
}

void TestAvatarOwner::photoOutlivingItsOwnerCallsNothing()
{
    quint64 fileId = 0;
    const QSharedPointer<PhotoRemote> photo = remotePhoto(&fileId, picture(24, 24));
    QList<quint64> calls;
    auto owner = std::make_unique<RecordingOwner>(&calls);
    owner->setAvatarPhoto(photo);
    QVERIFY(owner->avatarPhoto(32).isNull());
    QVERIFY(photo->isLoading());
    // Destroys the owner in the middle of the download. The photo lives on through the test's own
    // pointer, and a notice still bound to the owner would reach a dead object.
    owner.reset();
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    QVERIFY(calls.isEmpty());
}

void TestAvatarOwner::nullPhotoLeavesNoCallback()
{
    quint64 fileId = 0;
    const QSharedPointer<PhotoRemote> photo = remotePhoto(&fileId, picture(24, 24));
    QList<quint64> calls;
    RecordingOwner owner(&calls);
    owner.setAvatarPhoto(photo);
    owner.setAvatarPhoto({});
    QVERIFY(owner.avatarPhoto(32).isNull());
    // The owner no longer holds the photo, so the test starts the load itself. The order matters:
    // ensureLoaded() runs first, and isLoading() is asked only if the photo was not ready at once.
    QVERIFY(photo->ensureLoaded() || photo->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    QVERIFY(calls.isEmpty());
}

QTEST_MAIN(TestAvatarOwner)
#include "tst_avatarowner.moc"
