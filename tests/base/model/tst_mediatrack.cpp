// Media tracks: what a chat item or a GIF of the GIF service plays as, on
// real media objects whose bytes come from clips made at run time.

#include "base/history/historymedia.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "mmedia/mediatrack.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/zerosizemedia.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::base::HistoryMedia;
using crv::base::RVDocumentMedia;
using crv::base::RVGiphyMedia;
using crv::base::RVMediaData;
using crv::mmedia::MediaTrack;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The size is a fixed 4321 whatever clip backs the document, so no check here may expect it to
// match the file.
QSharedPointer<tl::TL_document> documentOf(quint64 id, const QString& mime)
{
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(1), TLint(1700), TLstring(mime), TLint(4321),
        QSharedPointer<tl::TLPhotoSize>(
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s"))),
        TLint(3), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>(),
        QSharedPointer<tl::TLDocumentType>(QSharedPointer<tl::TL_documentTypeFile>::create()));
}

// A chat item of a given type over one medium.
class Item final : public testsupport::ZeroSizeMedia {
public:
    Item(RVMediaData* media, Type type) : ZeroSizeMedia(media), type_(type) {}
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return type_; }
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }

private:
    Type type_;
};

// Records every call instead of setting a flag, so a test can see which track was detached and how
// often. The pointers are not owned.
class Owner : public crv::mmedia::MediaTrackOwner {
public:
    void onMediaDetached(MediaTrack* track) override { detached.append(track); }
    QList<MediaTrack*> detached;
};

}  // namespace

class TestMediaTrack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void idsCountFromOne();
    void chatTrackTypes_data();
    void chatTrackTypes();
    void gifServiceTypes_data();
    void gifServiceTypes();
    void missingItemOrMedia();
    void startedByDuration();
    void detachTellsTheOwnerOnce();

private:
    QString clip(const QString& name) const { return dir_.filePath(name); }
    // A document medium whose bytes are the clip (none for an empty name).
    RVDocumentMedia* document(const QString& mime, const QString& file)
    {
        // Every document gets a fresh id, the first one 0x7101, so a row can't find the clip that
        // an earlier row registered in the shared cache.
        const quint64 id = ++nextId_;
        // An empty name leaves the id without a location, and the medium then counts as not
        // downloaded.
        if (!file.isEmpty())
            context_->dataCache()->setLocation(id, clip(file));
        auto* media = RVDocumentMedia::create(*documentOf(id, mime), context_->model());
        // The caller gets a borrowed pointer. The medium stays in the list until the test object
        // is destroyed, so it outlives the items and tracks on a test's stack.
        owned_.emplace_back(media);
        return media;
    }

    QTemporaryDir dir_;
    std::unique_ptr<rig::TestContext> context_;
    // Declared after the context, so the media are destroyed before the context whose model they
    // were created with.
    std::vector<std::unique_ptr<RVMediaData>> owned_;
    // Also used by gifServiceTypes() for its file location, so ids don't repeat between the two
    // uses.
    quint64 nextId_ = 0x7100;
};

void TestMediaTrack::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Must come before the context and its cache are set up, or their files would not go to the
    // temporary directory.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    context_ = std::make_unique<rig::TestContext>(7);
    context_->dataCache()->initialize();
    crv::base::installMediaTrackModel();

    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    // Only the clips made with testTone() carry sound. The expected types depend on that, since a
    // silent MP4 and one with sound are told apart.
    QVERIFY(makeMedia(testPicture("64x48", 1) + h264(), clip("silent.mp4")));
    QVERIFY(makeMedia(
        testPicture("64x48", 1) + testTone(1) + h264() + QStringList{"-c:a", "aac", "-shortest"},
        clip("sound.mp4")));
    QVERIFY(makeMedia(testPicture("64x48", 1) + QStringList{"-c:v", "mpeg4"}, clip("silent.mkv")));
    // The same kind of picture stream as silent.mp4 in a QuickTime container, so a row using it
    // differs from the MP4 one by the container.
    QVERIFY(makeMedia(testPicture("64x48", 1) + h264(), clip("silent.mov")));
    QVERIFY(makeMedia(testPicture("64x48", 1, 5), clip("moving.gif")));
    QVERIFY(makeMedia(testTone(1), clip("tone.wav")));
}

// Runs first: no track was made before in this process.
void TestMediaTrack::idsCountFromOne()
{
    MediaTrack first(nullptr, 0, QString());
    // The cast selects the constructor that takes a medium. Both constructors draw from one
    // counter, and a track without any media uses up an id too, which gives 1, 2 and 3.
    MediaTrack second(static_cast<RVMediaData*>(nullptr));
    MediaTrack third(nullptr, 0, QString());
    QCOMPARE(first.id(), qint64(1));
    QCOMPARE(second.id(), qint64(2));
    QCOMPARE(third.id(), qint64(3));
    // An empty name is replaced, so name() still has something to show.
    QCOMPARE(first.name(), QStringLiteral("unnamed"));
}

// In the type column 0 is a video, 1 is sound alone, 2 is a GIF, 3 is a silent MP4 or QuickTime
// clip played as an animation, and -1 means that no type was found. The item type picks the route:
// documents go by their MIME type, GIF items by their bytes.
void TestMediaTrack::chatTrackTypes_data()
{
    QTest::addColumn<int>("itemType");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<bool>("hasAudio");
    const int doc = HistoryMedia::Document;
    const int gif = HistoryMedia::Giphy;
    // Type 3 needs both an MP4 type, in either case of letters, and bytes without sound; the next
    // row has the same type with sound and stays at 0.
    QTest::newRow("mp4 animation, upper case") << doc << "VIDEO/MP4"
                                               << "silent.mp4" << 3 << true << false;
    QTest::newRow("mp4 with sound") << doc << "video/mp4"
                                    << "sound.mp4" << 0 << true << true;
    // Silence alone doesn't make an animation: a Matroska document without sound remains an
    // ordinary video.
    QTest::newRow("silent other video") << doc << "video/x-matroska"
                                        << "silent.mkv" << 0 << true << false;
    // Without bytes the absence of sound can't be established, so the track stays an ordinary
    // video although hasAudio is false.
    QTest::newRow("video not downloaded") << doc << "video/mp4"
                                          << "" << 0 << true << false;
    QTest::newRow("audio document") << doc << "audio/wav"
                                    << "tone.wav" << 1 << false << true;
    QTest::newRow("gif document") << doc << "image/gif"
                                  << "moving.gif" << 2 << true << false;
    // Unlike the MP4 type, the GIF type is matched with its case, so capitals leave the document
    // without a type even though its bytes are a GIF.
    QTest::newRow("gif in capitals") << doc << "IMAGE/GIF"
                                     << "moving.gif" << -1 << false << false;
    QTest::newRow("pdf") << doc << "application/pdf"
                         << "" << -1 << false << false;
    // A voice message is sound by its item type alone; nothing has to be downloaded for that.
    QTest::newRow("voice message") << int(HistoryMedia::Audio) << "audio/ogg"
                                   << "" << 1 << false << true;
    QTest::newRow("gif item, gif bytes") << gif << ""
                                         << "moving.gif" << 2 << true << false;
    QTest::newRow("gif item, mp4 bytes") << gif << ""
                                         << "silent.mp4" << 3 << true << false;
    QTest::newRow("gif item, quicktime bytes") << gif << ""
                                               << "silent.mov" << 3 << true << false;
    // Type and flags are set apart from each other: a loaded GIF item reports video even when its
    // bytes match no known kind.
    QTest::newRow("gif item, wav bytes") << gif << ""
                                         << "tone.wav" << -1 << true << false;
    QTest::newRow("gif item not loaded") << gif << ""
                                         << "" << -1 << false << false;
    QTest::newRow("photo") << int(HistoryMedia::Photo) << ""
                           << "" << -1 << false << false;
}

void TestMediaTrack::chatTrackTypes()
{
    QFETCH(int, itemType);
    QFETCH(QString, mime);
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(bool, hasVideo);
    QFETCH(bool, hasAudio);
    // Photo and GIF items are also given a document medium here, so the item type is what sends
    // the track down a different route.
    RVDocumentMedia* media = document(mime, file);
    Item item(media, HistoryMedia::Type(itemType));
    // The recorder has to exist before the track, because the messages checked below are logged
    // while the track is constructed.
    testsupport::LogRecorder log;
    MediaTrack track(&item, 5, QStringLiteral("clip"));
    QCOMPARE(track.type(), type);
    QCOMPARE(track.hasVideo(), hasVideo);
    QCOMPARE(track.hasAudio(), hasAudio);
    // No player has touched the track, so it is still in its initial state.
    QCOMPARE(track.state(), -1);
    QCOMPARE(track.mediaId(), media->id());
    QCOMPARE(track.isDocument(), itemType == HistoryMedia::Document);
    QCOMPARE(track.isDownloaded(), !file.isEmpty());
    QCOMPARE(track.mediaData().isEmpty(), file.isEmpty());
    // Just two cases may log, each with exactly one matching message. In all other rows a single
    // line fails the test, which also covers documents that get no type or have no bytes.
    if (itemType == HistoryMedia::Giphy && file.isEmpty())
        QCOMPARE(log.count("MediaTrack() giphy historyMedia data is not loaded"), 1);
    else if (itemType == HistoryMedia::Photo)
        QCOMPARE(log.count("MediaTrack() invalid type = 1"), 1);
    else
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

void TestMediaTrack::gifServiceTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::newRow("gif") << "moving.gif" << 2;
    QTest::newRow("mp4") << "silent.mp4" << 3;
}

void TestMediaTrack::gifServiceTypes()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFile source(clip(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    RVGiphyMedia::ResourceSizes sizes;
    // The resource takes its byte count from the clip that was read, while the 64 by 48 size is
    // that of the generated picture.
    sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
        TLstring("x"), TLstring("u"), TLstring("g"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(++nextId_), TLint(7), TLlong(1)),
        TLlong(quint64(bytes.size())), TLint(64), TLint(48)));
    RVGiphyMedia gif(tl::TL_messageMediaGiphy(TLstring("gif-" + file.toStdString()),
                                              tl::core::TLBool(false), sizes),
                     context_->model());
    // The bytes are stored under the GIF's own id before download() is called, so the call finds
    // them in the cache and the GIF is downloaded by the time it returns.
    QVERIFY(context_->dataCache()->putGiphy(quint64(gif.id()), bytes));
    gif.download(QString());
    QVERIFY(gif.isDownloaded());
    MediaTrack track(&gif);
    QCOMPARE(track.type(), type);
    QVERIFY(track.hasVideo());
    QVERIFY(!track.hasAudio());
    // This constructor is given no duration, so it stays 0. The track is playable all the same, as
    // an animation doesn't depend on a length.
    QCOMPARE(track.duration(), qint64(0));
    QCOMPARE(track.name(), QStringLiteral("unnamed"));
    QCOMPARE(track.mediaId(), gif.id());
    QCOMPARE(track.mediaData(), bytes);
    QVERIFY(track.isPlayable());
    QVERIFY(!track.isDocument());
    QVERIFY(!track.isUploading());
}

void TestMediaTrack::missingItemOrMedia()
{
    testsupport::LogRecorder log;
    // A missing item and an item without a medium are separate cases with separate messages. Both
    // leave a usable track of type -1.
    MediaTrack none(nullptr, 3, QString());
    QCOMPARE(none.type(), -1);
    QCOMPARE(log.count("MediaTrack() historyMedia is null"), 1);
    Item empty(nullptr, HistoryMedia::Document);
    MediaTrack unbound(&empty, 3, QString());
    QCOMPARE(unbound.type(), -1);
    QCOMPARE(log.count("MediaTrack() historyMedia data is null"), 1);
    // An id of 0 stands for a track that has no medium.
    QCOMPARE(unbound.mediaId(), 0);
    MediaTrack noGif(static_cast<RVMediaData*>(nullptr));
    QCOMPARE(noGif.type(), -1);
    QVERIFY(!noGif.hasVideo());
    QVERIFY(!noGif.isPlayable());
    QVERIFY(noGif.mediaData().isEmpty());
}

void TestMediaTrack::startedByDuration()
{
    // The voice item has no bytes, so the only difference between the two tracks below is the
    // duration passed in.
    Item voice(document(QStringLiteral("audio/ogg"), QString()), HistoryMedia::Audio);
    MediaTrack silent(&voice, 0, QStringLiteral("Voice message"));
    QVERIFY(!silent.isPlayable());
    MediaTrack twelve(&voice, 12, QStringLiteral("Voice message"));
    QVERIFY(twelve.isPlayable());
    // The constructor takes seconds and duration() answers in milliseconds, so 12 becomes 12000.
    QCOMPARE(twelve.duration(), qint64(12000));
    Item gif(document(QString(), QStringLiteral("moving.gif")), HistoryMedia::Giphy);
    MediaTrack animation(&gif, 0, QString());
    // The same zero duration that stops a voice message does not stop a GIF.
    QVERIFY(animation.isPlayable());
}

void TestMediaTrack::detachTellsTheOwnerOnce()
{
    Item item(document(QStringLiteral("audio/wav"), QStringLiteral("tone.wav")),
              HistoryMedia::Document);
    MediaTrack track(&item, 1, QStringLiteral("tone"));
    Owner owner;
    track.setOwner(&owner);
    // These checks show that the track was bound and playable, so the empty answers further down
    // come from detaching.
    QVERIFY(track.mediaId() != 0);
    QVERIFY(track.isPlayable());
    track.detachMedia();
    // Comparing with a list of one entry checks both the track that was passed and that the owner
    // was told just once.
    QCOMPARE(owner.detached, QList<MediaTrack*>{&track});
    // After detaching, the track answers like one made without media: id 0, no bytes, not playable
    // and no item. The item and the medium themselves still exist.
    QCOMPARE(track.mediaId(), 0);
    QVERIFY(track.mediaData().isEmpty());
    QVERIFY(!track.isPlayable());
    QVERIFY(!track.isDocument());
    QVERIFY(!track.historyMedia());
    // Still the same type: it was decided when the track was made.
    QCOMPARE(track.type(), 1);
}

QTEST_MAIN(TestMediaTrack)
#include "tst_mediatrack.moc"
