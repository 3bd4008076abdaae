// Playing a video document kept in the media cache: the file is read by the
// playback workers piece by piece, never whole on the GUI thread, and the
// playback still runs, seeks and ends as from bytes.

#include "base/history/historymedia.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/contextrig.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tests/support/zerosizemedia.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::base::HistoryMedia;
using crv::base::RVDocumentMedia;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The size is narrowed to a qint32, so it comes through unchanged only for clips below 2 GiB.
QSharedPointer<tl::TL_document> documentOf(quint64 id, qint64 size)
{
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(1), TLint(1700), TLstring("video/mp4"), TLint(qint32(size)),
        QSharedPointer<tl::TLPhotoSize>(
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s"))),
        TLint(3), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>(),
        QSharedPointer<tl::TLDocumentType>(QSharedPointer<tl::TL_documentTypeFile>::create()));
}

class Item final : public testsupport::ZeroSizeMedia {
public:
    explicit Item(crv::base::RVMediaData* media) : ZeroSizeMedia(media) {}
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return Document; }
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }
};

// Bytes the calling thread has read through system calls so far.
qint64 threadReadBytes()
{
    // The link resolves to the thread that opens it, so bytes read by the playback workers stay
    // out of the result. It exists on Linux only; where it can't be opened the answer is -1, which
    // initTestCase() turns into a failure.
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // For "rchar: 1234" the cut after six characters leaves " 1234", and trimming drops the
        // space before the number is parsed. The counter also includes reads served from the page
        // cache, so a cached clip doesn't hide a whole-file read.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

class TestMediaFilePlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startReadsNoWholeFileOnTheGuiThread();

private:
    // Members are destroyed in reverse order: the context goes before the temporary directory
    // holding its storage, and the audio rig goes last.
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    std::unique_ptr<rig::TestContext> context_;
    QString clip_;
};

void TestMediaFilePlayback::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(threadReadBytes() >= 0, "the thread's I/O counters are needed");
    QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
    // The storage root is set before the context and its cache are made, so that what they store
    // lands in the temporary directory.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    context_ = std::make_unique<rig::TestContext>(7);
    context_->dataCache()->initialize();
    crv::base::installMediaTrackModel();
    // Lossless noisy pictures make a large file of a few seconds.
    clip_ = dir_.filePath(QStringLiteral("large.mp4"));
    // Noise compresses badly and a quantizer of 0 makes x264 lossless, so 150 frames (6 s at 25
    // per second) are enough for a file of many megabytes.
    QVERIFY(testsupport::makeMedia(
        QStringList{"-f", "lavfi", "-i",
                    "testsrc=size=640x360:rate=25:duration=6,noise=alls=40:allf=t+u"} +
            testsupport::testTone(6) +
            QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt",
                        "yuv420p", "-c:a", "aac", "-shortest"},
        clip_));
    // The test allows the GUI thread an eighth of the file. A clip above 8 MiB makes that more
    // than 1 MiB, well clear of the small reads any thread makes.
    QVERIFY2(QFileInfo(clip_).size() > 8 * 1024 * 1024,
             qPrintable(QString::number(QFileInfo(clip_).size())));
}

void TestMediaFilePlayback::cleanupTestCase()
{
    Player::deleteInstance();
    crv::mmedia::setMediaTrackModel(nullptr);
    crv::mmedia::uninitialize();
    crv::mmedia::AudioPlayDevice::deleteInstance();
}

void TestMediaFilePlayback::startReadsNoWholeFileOnTheGuiThread()
{
    const qint64 size = QFileInfo(clip_).size();
    const quint64 id = 0x7301;
    // The location is registered before the medium is created, so the document counts as
    // downloaded without any transfer.
    context_->dataCache()->setLocation(id, clip_);
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(id, size), context_->model()));
    QVERIFY(media->isDownloaded());
    Item item(media.get());
    Player* player = Player::instance();

    // The baseline is taken after the medium is set up, so the difference covers making the track,
    // starting it and, later, the whole playback.
    const qint64 before = threadReadBytes();
    TrackPtr track(new MediaTrack(&item, 6, QStringLiteral("large")));
    QCOMPARE(track->type(), 0);
    QVERIFY(track->hasVideo());
    QVERIFY(track->hasAudio());
    player->play(track, false);
    const qint64 started = threadReadBytes() - before;
    // Reading the whole clip on this thread would add at least its full size, eight times the
    // limit.
    QVERIFY2(started < size / 8,
             qPrintable(QStringLiteral("%1 of %2 bytes read").arg(started).arg(size)));

    QVERIFY(player->reader());
    QVERIFY(qAbs(player->reader()->duration() - 6000) < 200);
    // The waiting macros run the event loop, so playback goes on while the test polls. State 0 is
    // expected while the track plays and 2 once it has ended.
    QTRY_COMPARE_WITH_TIMEOUT(track->state(), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > 5, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(track->position() > 300, 5000);

    // A seek near the end, then the end itself.
    player->setPosition(5000);
    // The seek may land up to 100 ms before the requested 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(track->position() >= 4900, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(track->state(), 2, 8000);
    QVERIFY(!player->currentTrack());
    // Measured from the same baseline, so the seek and the GUI work done in the waiting loops
    // count as well.
    const qint64 played = threadReadBytes() - before;
    QVERIFY2(played < size / 8,
             qPrintable(QStringLiteral("%1 of %2 bytes read").arg(played).arg(size)));
    // The item and its medium are locals of this test, while the track is shared. Detaching cuts
    // its ties to them before they are destroyed.
    track->detachMedia();
}

QTEST_MAIN(TestMediaFilePlayback)
#include "tst_mediafileplayback.moc"
