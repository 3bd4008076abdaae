// Document media: the kind chosen from the MIME type, updates, thumbnails,
// attributes read from real clips, and the protocol conversions.

#include "base/model/documentmedia.h"
#include "base/model/photo.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/support/mediafiles.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::base::RVDocumentMedia;
using crv::base::RVDocumentMediaAudio;
using crv::base::RVDocumentMediaVideo;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>;

namespace {

// Checks how a document media object takes its kind, attributes and thumbnail from a protocol
// document and, once the file is on disk, from the clip itself. The helpers build protocol
// documents with fixed values, and initTestCase() makes the context and the short clips that later
// slots open by name. Setting a location in the data cache takes the place of a download: creating
// or updating the media then reads the local file. The slots share that cache, so they take fresh
// ids from a counter to keep one document's location from reaching another.
constexpr quint64 kAccessHash = 0xabcdef0123456789ull;

// Only the file id varies between calls; it is the id that the tests later pass to
// containsPhoto().
QSharedPointer<tl::TLFileLocation> location(quint64 fileId)
{
    return QSharedPointer<tl::TL_fileLocation>::create(TLlong(fileId), TLint(7),
                                                       TLlong(kAccessHash));
}

// Describes a picture by its place and size without its bytes, so the thumbnail made from it
// starts out not loaded.
QSharedPointer<tl::TLPhotoSize> remoteThumb(quint64 fileId)
{
    return QSharedPointer<tl::TL_photoSize>::create(TLstring("s"), location(fileId), TLint(90),
                                                    TLint(60), TLint(1000));
}

// Carries the bytes inside the document, so the thumbnail counts as loaded at once. The bytes are
// plain text and no real picture: the test needs their presence, not their content.
QSharedPointer<tl::TLPhotoSize> loadedThumb(quint64 fileId)
{
    return QSharedPointer<tl::TL_photoSizeCached>::create(TLstring("s"), location(fileId),
                                                          TLint(90), TLint(60),
                                                          TLstring(std::string("thumb bytes")));
}

// Builds a document whose date 1700, size 4321 and data centre 3 are checked again in attributes()
// and conversions(). A thumb or type that is not given becomes an explicit empty size or the plain
// file type, so neither pointer in the document is null by default.
QSharedPointer<tl::TL_document> documentOf(quint64 id, const QString& mime,
                                           const Attributes& attributes = {},
                                           const QSharedPointer<tl::TLPhotoSize>& thumb = {},
                                           const QSharedPointer<tl::TLDocumentType>& doctype = {})
{
    // The fallbacks are wrapped in a pointer to the base type so that both arms of each
    // conditional have the same type.
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(kAccessHash), TLint(1700), TLstring(mime), TLint(4321),
        thumb ? thumb
              : QSharedPointer<tl::TLPhotoSize>(
                    QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s"))),
        TLint(3), attributes,
        doctype ? doctype
                : QSharedPointer<tl::TLDocumentType>(
                      QSharedPointer<tl::TL_documentTypeFile>::create()));
}

QSharedPointer<tl::TLDocumentAttribute> fileName(const QString& name)
{
    return QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name));
}

QSharedPointer<tl::TLDocumentAttribute> video(int duration, int w, int h)
{
    return QSharedPointer<tl::TL_documentAttributeVideo>::create(TLint(duration), TLint(w),
                                                                 TLint(h));
}

QString text(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

}  // namespace

class TestDocumentMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void kindByMime_data();
    void kindByMime();
    void kindSurvivesUpdate();
    void attributes();
    void documentType_data();
    void documentType();
    void thumbnailKeptOnlyWhenLoaded();
    void videoAttributesFromFile_data();
    void videoAttributesFromFile();
    void videoThumbnailSize_data();
    void videoThumbnailSize();
    void soundOnlyVideoHasNoThumbnail();
    void audioDurationFromFile();
    void missingFileLeavesAttributes();
    void conversions();
    void displayName_data();
    void displayName();

private:
    // Only joins the path and does not look for the file, which missingFileLeavesAttributes() uses
    // to name a clip that was never made.
    QString clip(const QString& name) const { return dir_.filePath(name); }

    // Declared before the context, so it is destroyed after it: members go in reverse order, and
    // the directory is still there while the context shuts down.
    QTemporaryDir dir_;
    std::unique_ptr<rig::TestContext> context_;
    // Raised before each use, so the first document gets 0x9101. An id used twice would find the
    // location set for the earlier document.
    quint64 nextId_ = 0x9100;
};

void TestDocumentMedia::initTestCase()
{
    // A failed check here returns at once, and Qt Test then skips the remaining tests, which could
    // not work without the directory and the clips.
    QVERIFY(dir_.isValid());
    // Set before the context and its cache exist, so that a path they take from the storage root
    // lies in the temporary directory.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    context_ = std::make_unique<rig::TestContext>(7);
    context_->dataCache()->initialize();

    using namespace testsupport;
    // A thousand frames a second give clips of exact milliseconds.
    QVERIFY(makeMedia(testPicture("200x100", 1.499, 1000) + h264(), clip("1499.mp4")));
    // The file names give the length in milliseconds. This clip and the one before differ by a
    // single millisecond, to test the rounding of the duration.
    QVERIFY(makeMedia(testPicture("200x100", 1.5, 1000) + h264(), clip("1500.mp4")));
    QVERIFY(makeMedia(testPicture("640x480", 0.2) + h264(), clip("640x480.mp4")));
    QVERIFY(makeMedia(testTone(1.999), clip("1999.wav")));
    // A Matroska file without a picture stream, for soundOnlyVideoHasNoThumbnail().
    QVERIFY(makeMedia(testTone(2.0) + QStringList{"-c:a", "libopus"}, clip("tone.mkv")));
}

void TestDocumentMedia::kindByMime_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<int>("kind");
    // GIF counts as video, but only in this exact spelling. "Image/GIF" misses that case and falls
    // to the general test for images, which ignores case.
    QTest::newRow("image/gif") << "image/gif" << int(RVDocumentMedia::Video);
    QTest::newRow("Image/GIF") << "Image/GIF" << int(RVDocumentMedia::Image);
    QTest::newRow("video/mp4") << "video/mp4" << int(RVDocumentMedia::Video);
    // Only the leading word is compared, without the slash, so "videos/x" is a video as well.
    QTest::newRow("videos/x") << "videos/x" << int(RVDocumentMedia::Video);
    QTest::newRow("VIDEO/MP4") << "VIDEO/MP4" << int(RVDocumentMedia::Video);
    QTest::newRow("IMAGE/PNG") << "IMAGE/PNG" << int(RVDocumentMedia::Image);
    QTest::newRow("audio/mpeg") << "audio/mpeg" << int(RVDocumentMedia::Audio);
    // This type is matched whole and with its case: the same name ending in "OGG" is no longer
    // audio.
    QTest::newRow("application/ogg") << "application/ogg" << int(RVDocumentMedia::Audio);
    QTest::newRow("application/OGG") << "application/OGG" << int(RVDocumentMedia::Other);
    QTest::newRow("text/plain") << "text/plain" << int(RVDocumentMedia::Other);
    QTest::newRow("empty") << "" << int(RVDocumentMedia::Other);
}

void TestDocumentMedia::kindByMime()
{
    QFETCH(QString, mime);
    QFETCH(int, kind);
    // create() returns a plain pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(++nextId_, mime), context_->model()));
    QVERIFY(media);
    QCOMPARE(media->kind(), kind);
    // The type is kept as it was sent: "Image/GIF" is not turned into lower case.
    QCOMPARE(media->mimeType(), mime);
    QVERIFY(media->isMediaData());
}

void TestDocumentMedia::kindSurvivesUpdate()
{
    const quint64 id = ++nextId_;
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(id, QStringLiteral("video/mp4")), context_->model()));
    // The kind is chosen at creation together with the C++ class of the object. An update can
    // replace the MIME type but not the class, so the media stays a video even when the new type
    // is plain text.
    media->update(*documentOf(id, QStringLiteral("text/plain")));
    QCOMPARE(media->kind(), int(RVDocumentMedia::Video));
    QCOMPARE(media->mimeType(), QStringLiteral("text/plain"));
    QVERIFY(dynamic_cast<RVDocumentMediaVideo*>(media.get()));
}

void TestDocumentMedia::attributes()
{
    const quint64 id = ++nextId_;
    Attributes first;
    // The document is plain text, which shows that the animated flag is read whatever the kind is.
    first.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
    first.append(fileName(QStringLiteral("a.gif")));
    first.append(QSharedPointer<tl::TL_documentAttributeTextPreview>::create(TLstring("Hello")));
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("text/plain"), first), context_->model()));
    QVERIFY(media->isAnimated());
    QCOMPARE(media->fileName(), QStringLiteral("a.gif"));
    QCOMPARE(media->textPreview(), QStringLiteral("Hello"));
    QCOMPARE(media->id(), qint64(id));
    // The hash has its top bit set, so it is negative as a signed number. The comparison shows
    // that all 64 bits survive; conversions() checks the unsigned form on the way out.
    QCOMPARE(media->accessHash(), qint64(kAccessHash));
    QCOMPARE(media->date(), 1700);
    QCOMPARE(media->size(), 4321);
    QCOMPARE(media->dcId(), 3);

    // What no attribute names keeps its value.
    Attributes second;
    second.append(fileName(QStringLiteral("b.txt")));
    // The second list holds a file name only. The name changes to "b.txt", while the animated flag
    // and the preview stay from the first list.
    media->update(*documentOf(id, QStringLiteral("text/plain"), second));
    QVERIFY(media->isAnimated());
    QCOMPARE(media->fileName(), QStringLiteral("b.txt"));
    QCOMPARE(media->textPreview(), QStringLiteral("Hello"));
}

void TestDocumentMedia::documentType_data()
{
    QTest::addColumn<QSharedPointer<tl::TLDocumentType>>("doctype");
    QTest::addColumn<int>("code");
    // The protocol id expected in the outgoing document, which shows that the number stored in
    // between leads back to the same type.
    QTest::addColumn<quint32>("written");
    QTest::newRow("minutes") << QSharedPointer<tl::TLDocumentType>(
                                    QSharedPointer<tl::TL_documentTypeMeetingMinutes>::create())
                             << 0 << tl::TL_documentTypeMeetingMinutes::kTypeId;
    QTest::newRow("presentation")
        << QSharedPointer<tl::TLDocumentType>(
               QSharedPointer<tl::TL_documentTypeMeetingPresentation>::create())
        << 1 << tl::TL_documentTypeMeetingPresentation::kTypeId;
    QTest::newRow("report") << QSharedPointer<tl::TLDocumentType>(
                                   QSharedPointer<tl::TL_documentTypeMeetingReport>::create())
                            << 2 << tl::TL_documentTypeMeetingReport::kTypeId;
    QTest::newRow("kpi") << QSharedPointer<tl::TLDocumentType>(
                                QSharedPointer<tl::TL_documentTypeMeetingKPI>::create())
                         << 3 << tl::TL_documentTypeMeetingKPI::kTypeId;
    QTest::newRow("file") << QSharedPointer<tl::TLDocumentType>(
                                 QSharedPointer<tl::TL_documentTypeFile>::create())
                          << 4 << tl::TL_documentTypeFile::kTypeId;
}

void TestDocumentMedia::documentType()
{
    QFETCH(QSharedPointer<tl::TLDocumentType>, doctype);
    QFETCH(int, code);
    QFETCH(quint32, written);
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(++nextId_, QStringLiteral("text/plain"), {}, {}, doctype), context_->model()));
    QCOMPARE(media->documentType(), code);
    const auto message = media->toMessageMedia();
    // The pointers along this chain belong to the message, which is therefore kept in a variable.
    QCOMPARE(message->asMessageMediaDocument()->document->asDocument()->doctype->typeId(), written);
}

void TestDocumentMedia::thumbnailKeptOnlyWhenLoaded()
{
    const quint64 id = ++nextId_;
    std::unique_ptr<RVDocumentMedia> loaded(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("image/png"), {}, loadedThumb(501)), context_->model()));
    const auto kept = loaded->thumbnail();
    QVERIFY(kept && kept->isLoaded());
    // The new thumb 502 is ignored because the old one already has its bytes; replacing it would
    // mean fetching a picture again. The check on 502 shows that its location was not taken over
    // either.
    loaded->update(*documentOf(id, QStringLiteral("image/png"), {}, remoteThumb(502)));
    QCOMPARE(loaded->thumbnail(), kept);
    QVERIFY(loaded->containsPhoto(501));
    QVERIFY(!loaded->containsPhoto(502));

    std::unique_ptr<RVDocumentMedia> remote(RVDocumentMedia::create(
        *documentOf(++nextId_, QStringLiteral("image/png"), {}, remoteThumb(503)),
        context_->model()));
    const auto first = remote->thumbnail();
    QVERIFY(first && !first->isLoaded());
    // Nothing is lost by replacing a thumbnail that has no bytes yet, so 504 takes the place of
    // 503.
    remote->update(*documentOf(remote->id(), QStringLiteral("image/png"), {}, remoteThumb(504)));
    QVERIFY(remote->thumbnail() != first);
    QVERIFY(remote->containsPhoto(504));
    // An empty thumb gives none.
    remote->update(*documentOf(remote->id(), QStringLiteral("image/png")));
    QVERIFY(!remote->thumbnail());
    QVERIFY(!remote->containsPhoto(504));
}

void TestDocumentMedia::videoAttributesFromFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("seconds");
    // The video duration goes to the nearest second with halves rounded up: 1,499 ms gives 1 and
    // 1,500 ms gives 2.
    QTest::newRow("1,499 ms") << "1499.mp4" << 1;
    QTest::newRow("1,500 ms") << "1500.mp4" << 2;
}

void TestDocumentMedia::videoAttributesFromFile()
{
    QFETCH(QString, file);
    QFETCH(int, seconds);
    const quint64 id = ++nextId_;
    Attributes attributes;
    // These values differ from those of every clip, so the checks can tell whether a number came
    // from the protocol or from the file.
    attributes.append(video(60, 1920, 1080));
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("video/x-matroska"), attributes), context_->model()));
    auto* clipMedia = dynamic_cast<RVDocumentMediaVideo*>(media.get());
    QVERIFY(clipMedia);
    // The protocol's values until the file is here.
    QCOMPARE(clipMedia->duration(), 60);
    QCOMPARE(clipMedia->width(), 1920);

    // The location alone makes the media count as downloaded, but its attributes are read from the
    // file by the update that follows.
    context_->dataCache()->setLocation(id, clip(file));
    QVERIFY(media->isDownloaded());
    // The same protocol values are sent again, and still the file wins: 60 seconds becomes 1 or 2,
    // and 1920 x 1080 becomes 200 x 100.
    media->update(*documentOf(id, QStringLiteral("video/x-matroska"), attributes));
    QCOMPARE(clipMedia->duration(), seconds);
    QCOMPARE(clipMedia->width(), 200);
    QCOMPARE(clipMedia->height(), 100);
}

void TestDocumentMedia::videoThumbnailSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The large picture is halved with its proportions kept, while the small one in the next row
    // keeps its size and is not enlarged.
    QTest::newRow("640 x 480") << "640x480.mp4" << QSize(320, 240);
    QTest::newRow("200 x 100") << "1499.mp4" << QSize(200, 100);
}

void TestDocumentMedia::videoThumbnailSize()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const quint64 id = ++nextId_;
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(id, QStringLiteral("video/mp4")), context_->model()));
    context_->dataCache()->setLocation(id, clip(file));
    // Called by hand, because the location was set after creation and no real download ends here.
    // The unchecked cast holds because "video/mp4" always creates the video class.
    static_cast<RVDocumentMediaVideo*>(media.get())->onLoaded();
    const auto thumbnail = media->thumbnail();
    QVERIFY(thumbnail);
    QCOMPARE(QSize(thumbnail->width(), thumbnail->height()), size);
    // The thumbnail made from the clip carries the organisation of the context, which was created
    // with 7.
    QCOMPARE(thumbnail->location().organizationId, 7);
}

// A Matroska file with sound only is a video by its type: it gets the
// duration, but no empty picture as its thumbnail.
void TestDocumentMedia::soundOnlyVideoHasNoThumbnail()
{
    const quint64 id = ++nextId_;
    // Set before the media is created, so that creation itself already reads the file.
    context_->dataCache()->setLocation(id, clip(QStringLiteral("tone.mkv")));
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("video/x-matroska")), context_->model()));
    QCOMPARE(media->kind(), int(RVDocumentMedia::Video));
    auto* clipMedia = static_cast<RVDocumentMediaVideo*>(media.get());
    QCOMPARE(clipMedia->duration(), 2);
    QCOMPARE(clipMedia->width(), 0);
    QVERIFY(!media->thumbnail());
    // Loading is the other way to a thumbnail, so it is tried as well: with no frame to take, it
    // must leave none.
    clipMedia->onLoaded();
    QVERIFY(!media->thumbnail());
}

void TestDocumentMedia::audioDurationFromFile()
{
    const quint64 id = ++nextId_;
    context_->dataCache()->setLocation(id, clip(QStringLiteral("1999.wav")));
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(id, QStringLiteral("audio/wav")), context_->model()));
    // Here the fraction is dropped: 1,999 ms gives 1, where the rounding used for video would give
    // 2.
    QCOMPARE(static_cast<RVDocumentMediaAudio*>(media.get())->duration(), 1);

    // A duration from the protocol is not measured again.
    Attributes attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeAudio>::create(TLint(9)));
    // The 9 seconds stay although the file lasts just under 2. For audio the protocol goes before
    // the file, the opposite of video.
    media->update(*documentOf(id, QStringLiteral("audio/wav"), attributes));
    QCOMPARE(static_cast<RVDocumentMediaAudio*>(media.get())->duration(), 9);
}

void TestDocumentMedia::missingFileLeavesAttributes()
{
    const quint64 id = ++nextId_;
    Attributes attributes;
    attributes.append(video(12, 640, 360));
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("video/mp4"), attributes), context_->model()));
    context_->dataCache()->setLocation(id, clip(QStringLiteral("gone.mkv")));
    auto* clipMedia = static_cast<RVDocumentMediaVideo*>(media.get());
    // Called directly so that the failed read surely happens. It must leave the protocol's 12
    // seconds and 640 pixels alone and not reset them to zero.
    clipMedia->readLocalAttributes();
    QCOMPARE(clipMedia->duration(), 12);
    QCOMPARE(clipMedia->width(), 640);
    QVERIFY(!media->thumbnail());
    // A file that cannot be read gives empty data, so a caller cannot tell it from an empty file
    // by this value.
    QVERIFY(media->fileData().isEmpty());
}

void TestDocumentMedia::conversions()
{
    const quint64 id = ++nextId_;
    Attributes attributes;
    attributes.append(video(12, 640, 360));
    attributes.append(fileName(QStringLiteral("clip.mp4")));
    attributes.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(id, QStringLiteral("video/mp4"), attributes, remoteThumb(505)),
        context_->model()));

    const auto input = media->toInputMedia();
    QVERIFY(input->asInputMediaDocument());
    QCOMPARE(input->asInputMediaDocument()->id.value, id);
    QCOMPARE(input->asInputMediaDocument()->accessHash.value, kAccessHash);

    const auto message = media->toMessageMedia();
    // Points into the message, so the message has to outlive it.
    const tl::TL_document* document = message->asMessageMediaDocument()->document->asDocument();
    QCOMPARE(document->id.value, id);
    QCOMPARE(document->size.value, 4321);
    QCOMPARE(document->dcId.value, 3);
    QCOMPARE(text(document->mimeType), QStringLiteral("video/mp4"));
    // The thumb 505 given above is not sent back: an empty size of type "full" stands in its
    // place.
    QCOMPARE(text(document->thumb->asPhotoSizeEmpty()->type), QStringLiteral("full"));
    // Three attributes went in, but only the file name comes out. A document that makes the round
    // trip loses its video size, duration and animated flag.
    QCOMPARE(document->attributes.size(), 1);
    QCOMPARE(text(document->attributes.first()->asDocumentAttributeFilename()->fileName),
             QStringLiteral("clip.mp4"));

    std::unique_ptr<RVDocumentMedia> unnamed(RVDocumentMedia::create(
        *documentOf(++nextId_, QStringLiteral("text/plain")), context_->model()));
    // Without a name the list is empty; it does not hold an attribute with an empty name.
    QVERIFY(unnamed->toMessageMedia()
                ->asMessageMediaDocument()
                ->document->asDocument()
                ->attributes.isEmpty());
}

void TestDocumentMedia::displayName_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("named") << "video/mp4"
                           << "x.mp4"
                           << "x.mp4";
    QTest::newRow("video") << "video/mp4"
                           << ""
                           << "Video document";
    QTest::newRow("audio") << "audio/mpeg"
                           << ""
                           << "Audio document";
    // Only video and audio have a label of their own; an unnamed image is shown like any other
    // document.
    QTest::newRow("image") << "image/png"
                           << ""
                           << "Document";
    QTest::newRow("other") << "text/plain"
                           << ""
                           << "Document";
    // U+202E makes the text after it run from right to left, so this name would look as if it
    // ended in "exe.png". Removing the character shows the real ending.
    QTest::newRow("right-to-left override")
        << "application/octet-stream" << QStringLiteral("photo\u202Egnp.exe") << "photognp.exe";
    // Nothing is left once the controls are removed, so the label of the kind is used. The test
    // for an empty name must come after the removal.
    QTest::newRow("only direction controls")
        << "video/mp4" << QStringLiteral("\u2066\u202E") << "Video document";
}

void TestDocumentMedia::displayName()
{
    QFETCH(QString, mime);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Attributes attributes;
    // An empty name stands for a document with no file name attribute at all.
    if (!name.isEmpty())
        attributes.append(fileName(name));
    std::unique_ptr<RVDocumentMedia> media(
        RVDocumentMedia::create(*documentOf(++nextId_, mime, attributes), context_->model()));
    QCOMPARE(media->displayName(), shown);
}

QTEST_MAIN(TestDocumentMedia)
#include "tst_documentmedia.moc"
