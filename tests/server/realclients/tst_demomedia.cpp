// The media one demo account sends the other, asked by two real sessions of
// the client's network layer: files uploaded in parts by one account reach
// the other as the voice message, document (with its thumbnail), photo or
// gallery the upload was sent as, each photo with the size of its picture,
// and every file downloads whole by getFile under the echoed id and hash;
// files under another hash or not uploaded whole are refused; a shared
// contact and a place come back as they were sent.

#include "app/core/applog.h"
#include "tests/server/echomedia.h"
#include "tests/server/realclients/demorig.h"

#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

using namespace demotest;

namespace up = tl::updates;

namespace {

constexpr qint32 kPartSize = 4096;
// Local file ids as the client draws them.
constexpr quint64 kFirstFile = 0xfffffffffffffdcdull;
constexpr quint64 kSecondFile = 0xfffffffffffffdccull;

using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>;

// The new messages pushed to one session.
class MessageRecorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        QList<QSharedPointer<up::TLUserUpdate>> updates;
        readUserUpdates(stream, updates);
        for (const auto& update : updates) {
            const auto* added = update->asUserUpdateNewMessage();
            if (added && added->message)
                messages.append(added->message);
        }
    }
    void onError(const crv::Error&) override {}

    QList<QSharedPointer<tl::TLMessage>> messages;
};

QByteArray bytesOf(const TLstring& value)
{
    return QByteArray::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

QSharedPointer<tl::TLInputFile> inputFile(quint64 id, const QByteArray& bytes, const char* name)
{
    return QSharedPointer<tl::TL_inputFile>::create(
        TLlong(id), TLint(qint32((bytes.size() + kPartSize - 1) / kPartSize)), TLstring(name),
        TLstring(""));
}

Attributes fileName(const char* name)
{
    Attributes attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name)));
    return attributes;
}

// The same picture with a comment segment after its start: other bytes, the
// same width and height.
QByteArray withComment(const QByteArray& jpeg)
{
    return jpeg.left(2) + QByteArray("\xff\xfe\x00\x07other", 9) + jpeg.mid(2);
}

// One file a received media names, and what it must hold.
struct Served {
    quint64 id = 0;
    quint64 accessHash = 0;
    QByteArray bytes;
};

}  // namespace

class TestDemoMedia : public QObject, private demotest::DemoFixture<MessageRecorder> {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init();
    void cleanup();
    void uploadedMediaReachesTheOther_data();
    void uploadedMediaReachesTheOther();
    void downloadRefused_data();
    void downloadRefused();
    void contactAndPlaceComeBack_data();
    void contactAndPlaceComeBack();
    void sharedMediaByKind_data();
    void sharedMediaByKind();
    void sharedMediaInPages();

private:
    // Announces the file and stores its parts from the account, the last
    // `missing` parts left out; every answer came.
    bool upload(qint32 account, quint64 fileId, const QByteArray& bytes, int missing = 0)
    {
        const qint32 parts = qint32((bytes.size() + kPartSize - 1) / kPartSize);
        auto init = client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::storage::TLPInitUpload>::create(
                TLlong(fileId), TLint(qint32(bytes.size())),
                QSharedPointer<tl::storage::TL_uploadTypeDocument>::create(), TLint(kPartSize)),
            token(account));
        if (!init->answer)
            return false;
        for (qint32 index = 0; index < parts - missing; ++index) {
            const QByteArray part = bytes.mid(qsizetype(index) * kPartSize, kPartSize);
            auto saved = client(account).call<tl::RVLVoid>(
                QSharedPointer<tl::storage::TLPSaveFilePart>::create(
                    TLlong(fileId), TLint(index),
                    TLstring(std::string(part.constData(), size_t(part.size())))),
                token(account));
            if (!saved->answer)
                return false;
        }
        return true;
    }

    // Sends the media from A to B; the message as B got it, null when none
    // came.
    const tl::TL_message* sendToB(const QSharedPointer<tl::TLInputMedia>& media)
    {
        auto sent = sendMediaToB(media, 880);
        if (!sent->answer ||
            !QTest::qWaitFor([this] { return !pushesB_->messages.isEmpty(); }, kWait))
            return nullptr;
        return pushesB_->messages.first()->asMessage();
    }

    // The whole file as B downloads it in parts of `limit` bytes, each
    // request outside the organisation's envelope as the client sends it;
    // the error's type id in `error` when a part is refused.
    QByteArray download(quint64 id, quint64 accessHash, quint32* error, qint32 limit = 16384)
    {
        QByteArray out;
        *error = 0;
        for (qint32 offset = 0;; offset += limit) {
            auto answer =
                rig_->b.call<tl::storage::TLFile>(QSharedPointer<tl::storage::TLPGetFile>::create(
                    TLint(kOrganization),
                    QSharedPointer<tl::TL_inputFileLocation>::create(TLlong(id),
                                                                     TLlong(accessHash)),
                    TLint(offset), TLint(limit)));
            if (!answer->answer || !answer->answer->asFile()) {
                *error = answer->error.tlError() ? answer->error.tlError()->typeId() : 1;
                return out;
            }
            const QByteArray part = bytesOf(answer->answer->asFile()->bytes);
            out += part;
            if (part.size() < limit)
                return out;
        }
    }

    // Checks a stored size names the file in the organisation, with the
    // picture's width, height and byte count.
    static void checkSize(const QSharedPointer<tl::TLPhotoSize>& stored, const char* type,
                          quint64 fileId, const QByteArray& bytes, QList<Served>* served)
    {
        const auto* size = stored ? stored->asPhotoSize() : nullptr;
        QVERIFY(size);
        QCOMPARE(textOf(size->type), QLatin1String(type));
        QCOMPARE(size->width.value, 640);
        QCOMPARE(size->height.value, 400);
        QCOMPARE(size->size.value, qint32(bytes.size()));
        const auto* location = size->location->asFileLocation();
        QVERIFY(location);
        QCOMPARE(location->fileId.value, fileId);
        QCOMPARE(location->organizationId.value, kOrganization);
        served->append({location->fileId.value, location->accessHash.value, bytes});
    }

    static void checkPhoto(const QSharedPointer<tl::TLPhoto>& received, quint64 fileId,
                           const QByteArray& bytes, QList<Served>* served)
    {
        const auto* photo = received ? received->asPhoto() : nullptr;
        QVERIFY(photo);
        QCOMPARE(photo->id.value, fileId);
        QCOMPARE(photo->sizes.size(), 1);
        checkSize(photo->sizes.at(0), "full", fileId, bytes, served);
    }

    // The ids of the messages of the media type that B's page below
    // `offset` holds, and whether it was the last page.
    QList<qint32> mediaPage(const QSharedPointer<tl::conversation::TLInputMediaType>& type,
                            qint32 offset, qint32 limit, bool* last)
    {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::conversation::TLInputMediaType>> types;
        types.append(type);
        auto page = rig_->b.call<tl::messages::TLMessages>(
            QSharedPointer<tl::conversation::TLPGetMedia>::create(inputUser(kUserA), types,
                                                                  TLint(offset), TLint(limit)),
            token(kAccountB));
        QList<qint32> ids;
        *last = false;
        if (!page->answer)
            return {-1};
        *last = page->answer->asMessages() != nullptr;
        for (const auto& message : page->answer->messages)
            ids.append(message->asMessage() ? message->asMessage()->id.value : -1);
        return ids;
    }

    testserver::DemoMedia media_;
    QByteArray photo_;
    QByteArray voice_;
};

void TestDemoMedia::initTestCase()
{
    crv::AppLog::instance();
    testserver::DemoMedia media;
    loadBuiltMedia(&media);
    if (QTest::currentTestFailed())
        return;
    media_ = media;
    photo_ = media.photo;
    voice_ = media.voice;
    // Several parts, the last a short one.
    QVERIFY(photo_.size() > 2 * kPartSize && photo_.size() % kPartSize != 0);
}

void TestDemoMedia::init()
{
    startDemo();
}

void TestDemoMedia::cleanup()
{
    stopDemo();
}

void TestDemoMedia::uploadedMediaReachesTheOther_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("voice message") << QStringLiteral("voice");
    QTest::newRow("document") << QStringLiteral("document");
    QTest::newRow("document with thumbnail") << QStringLiteral("thumb");
    QTest::newRow("photo") << QStringLiteral("photo");
    QTest::newRow("gallery") << QStringLiteral("gallery");
}

void TestDemoMedia::uploadedMediaReachesTheOther()
{
    QFETCH(QString, kind);
    const QByteArray document = QByteArray("Minutes of the harbour meeting\n").repeated(300);
    const QByteArray otherPhoto = withComment(photo_);

    QSharedPointer<tl::TLInputMedia> media;
    if (kind == QLatin1String("voice")) {
        QVERIFY(upload(kAccountA, kFirstFile, voice_));
        media = QSharedPointer<tl::TL_inputMediaUploadedAudio>::create(
            inputFile(kFirstFile, voice_, "voice.ogg"), TLint(4), TLstring("audio/ogg"));
    } else if (kind == QLatin1String("document")) {
        QVERIFY(upload(kAccountA, kFirstFile, document));
        media = QSharedPointer<tl::TL_inputMediaUploadedDocument>::create(
            inputFile(kFirstFile, document, "minutes.txt"), TLstring("text/plain"),
            QSharedPointer<tl::TL_documentTypeFile>::create(), fileName("minutes.txt"));
    } else if (kind == QLatin1String("thumb")) {
        QVERIFY(upload(kAccountA, kFirstFile, document));
        QVERIFY(upload(kAccountA, kSecondFile, otherPhoto));
        media = QSharedPointer<tl::TL_inputMediaUploadedThumbDocument>::create(
            inputFile(kFirstFile, document, "minutes.txt"),
            inputFile(kSecondFile, otherPhoto, "thumb.jpg"), TLstring("text/plain"),
            fileName("minutes.txt"), QSharedPointer<tl::TL_documentTypeFile>::create());
    } else if (kind == QLatin1String("photo")) {
        QVERIFY(upload(kAccountA, kFirstFile, photo_));
        media = QSharedPointer<tl::TL_inputMediaUploadedPhotoExt>::create(
            inputFile(kFirstFile, photo_, "harbour.jpg"), TLstring("The harbour"),
            QSharedPointer<tl::TL_inputGeoPoint>::create(53.54, 9.98));
    } else {
        QVERIFY(upload(kAccountA, kFirstFile, photo_));
        QVERIFY(upload(kAccountA, kSecondFile, otherPhoto));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputFile>> files;
        files.append(inputFile(kFirstFile, photo_, "one.jpg"));
        files.append(inputFile(kSecondFile, otherPhoto, "two.jpg"));
        media = QSharedPointer<tl::TL_inputMediaUploadedPhotoGallery>::create(files);
    }

    const tl::TL_message* incoming = sendToB(media);
    QVERIFY(incoming && incoming->media);
    QList<Served> served;
    if (kind == QLatin1String("voice")) {
        const auto* audio = incoming->media->asMessageMediaAudio();
        QVERIFY(audio && audio->audio->asAudio());
        QCOMPARE(audio->audio->asAudio()->id.value, kFirstFile);
        QCOMPARE(audio->audio->asAudio()->size.value, qint32(voice_.size()));
        served.append({kFirstFile, audio->audio->asAudio()->accessHash.value, voice_});
    } else if (kind == QLatin1String("document") || kind == QLatin1String("thumb")) {
        const auto* received = incoming->media->asMessageMediaDocument();
        QVERIFY(received && received->document->asDocument());
        const auto* file = received->document->asDocument();
        QCOMPARE(file->id.value, kFirstFile);
        QCOMPARE(file->size.value, qint32(document.size()));
        QCOMPARE(textOf(file->attributes.at(0)->asDocumentAttributeFilename()->fileName),
                 QStringLiteral("minutes.txt"));
        served.append({kFirstFile, file->accessHash.value, document});
        if (kind == QLatin1String("thumb"))
            checkSize(file->thumb, "m", kSecondFile, otherPhoto, &served);
        else
            QVERIFY(file->thumb->asPhotoSizeEmpty());
    } else if (kind == QLatin1String("photo")) {
        const auto* received = incoming->media->asMessageMediaPhoto();
        QVERIFY(received);
        checkPhoto(received->photo, kFirstFile, photo_, &served);
        const auto* photo = received->photo->asPhoto();
        QCOMPARE(textOf(photo->caption), QStringLiteral("The harbour"));
        const auto* geo = photo->geo->asGeoPoint();
        QVERIFY(geo);
        QCOMPARE(geo->latitude.value, 53.54);
        QCOMPARE(geo->longitude.value, 9.98);
    } else {
        const auto* received = incoming->media->asMessageMediaPhotoGallery();
        QVERIFY(received);
        QCOMPARE(received->photos.size(), 2);
        checkPhoto(received->photos.at(0), kFirstFile, photo_, &served);
        checkPhoto(received->photos.at(1), kSecondFile, otherPhoto, &served);
    }
    if (QTest::currentTestFailed())
        return;

    // The sender's echo carries the same media.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 1, kWait);
    const auto* echo = pushesA_->messages.first()->asMessage();
    QVERIFY(echo && echo->media);
    QCOMPARE(echo->media->typeId(), incoming->media->typeId());

    // Each file whole, in parts, under the id and hash the media names.
    for (const Served& file : served) {
        quint32 error = 0;
        QCOMPARE(download(file.id, file.accessHash, &error), file.bytes);
        QCOMPARE(error, 0u);
    }
}

void TestDemoMedia::downloadRefused_data()
{
    QTest::addColumn<quint64>("asked");
    QTest::addColumn<quint64>("accessHash");
    QTest::addColumn<int>("missingParts");
    QTest::newRow("another hash") << kFirstFile << quint64(0x5eee) << 0;
    QTest::newRow("never uploaded") << kSecondFile << testserver::kEchoedAccessHash << 0;
    QTest::newRow("last part missing") << kFirstFile << testserver::kEchoedAccessHash << 1;
}

void TestDemoMedia::downloadRefused()
{
    QFETCH(quint64, asked);
    QFETCH(quint64, accessHash);
    QFETCH(int, missingParts);
    QVERIFY(upload(kAccountA, kFirstFile, photo_, missingParts));
    quint32 error = 0;
    QCOMPARE(download(asked, accessHash, &error), QByteArray());
    QCOMPARE(error, tl::TL_errorNotFoundFile::kTypeId);
    // The whole upload under its hash still downloads.
    if (missingParts == 0) {
        QCOMPARE(download(kFirstFile, testserver::kEchoedAccessHash, &error), photo_);
        QCOMPARE(error, 0u);
    }
}

void TestDemoMedia::contactAndPlaceComeBack_data()
{
    QTest::addColumn<bool>("contact");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<qint32>("user");
    // An account's number, written another way, names its user.
    QTest::newRow("contact of an account") << true << QStringLiteral("+1 555 0142") << kUserA;
    QTest::newRow("contact of nobody here") << true << QStringLiteral("+4930999") << 0;
    QTest::newRow("place") << false << QString() << 0;
}

void TestDemoMedia::contactAndPlaceComeBack()
{
    QFETCH(bool, contact);
    QFETCH(QString, phone);
    QFETCH(qint32, user);
    QSharedPointer<tl::TLInputMedia> media;
    if (contact)
        media = QSharedPointer<tl::TL_inputMediaContact>::create(
            TLstring(phone), TLstring("anna@example.org"), TLstring("Anna"), TLstring("Berg"));
    else
        media = QSharedPointer<tl::TL_inputMediaGeoPoint>::create(
            QSharedPointer<tl::TL_inputGeoPoint>::create(52.52, 13.405));

    const tl::TL_message* incoming = sendToB(media);
    QVERIFY(incoming && incoming->media);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 1, kWait);
    const auto* echo = pushesA_->messages.first()->asMessage();
    QVERIFY(echo && echo->media);

    // Both sides and the stored history carry it.
    auto page = rig_->b.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(inputUser(kUserA), TLint(0), TLint(1)),
        token(kAccountB));
    QVERIFY(page->answer && page->answer->messages.size() == 1);
    const auto* stored = page->answer->messages.at(0)->asMessage();
    QVERIFY(stored && stored->media);
    for (const tl::TL_message* message : {incoming, echo, stored}) {
        if (contact) {
            const auto* shared = message->media->asMessageMediaContact();
            QVERIFY(shared);
            QCOMPARE(textOf(shared->phoneNumber), phone);
            QCOMPARE(shared->userId.value, user);
            QCOMPARE(textOf(shared->email), QStringLiteral("anna@example.org"));
            QCOMPARE(textOf(shared->firstName), QStringLiteral("Anna"));
            QCOMPARE(textOf(shared->lastName), QStringLiteral("Berg"));
        } else {
            const auto* place = message->media->asMessageMediaGeo();
            QVERIFY(place && place->geo->asGeoPoint());
            QCOMPARE(place->geo->asGeoPoint()->latitude.value, 52.52);
            QCOMPARE(place->geo->asGeoPoint()->longitude.value, 13.405);
        }
    }
}

void TestDemoMedia::sharedMediaByKind_data()
{
    using namespace tl::conversation;
    using Type = QSharedPointer<TLInputMediaType>;
    QTest::addColumn<Type>("type");
    QTest::addColumn<QList<qint32>>("ids");
    // The history's photo, document and voice message, each under its kind.
    QTest::newRow("photos") << Type(QSharedPointer<TL_inputMediaTypePhoto>::create())
                            << QList<qint32>{86};
    QTest::newRow("files") << Type(QSharedPointer<TL_inputMediaTypeDocument>::create(
                                  QSharedPointer<tl::TL_documentTypeFile>::create()))
                           << QList<qint32>{87};
    QTest::newRow("meeting minutes")
        << Type(QSharedPointer<TL_inputMediaTypeDocument>::create(
               QSharedPointer<tl::TL_documentTypeMeetingMinutes>::create()))
        << QList<qint32>{};
    QTest::newRow("voice messages")
        << Type(QSharedPointer<TL_inputMediaTypeAudio>::create()) << QList<qint32>{88};
    QTest::newRow("contacts") << Type(QSharedPointer<TL_inputMediaTypeContact>::create())
                              << QList<qint32>{};
}

void TestDemoMedia::sharedMediaByKind()
{
    QFETCH(QSharedPointer<tl::conversation::TLInputMediaType>, type);
    QFETCH(QList<qint32>, ids);
    newWorld(media_);
    bool last = false;
    QCOMPARE(mediaPage(type, 0, 15, &last), ids);
    QVERIFY(last);
}

// Newest first, older pages below the offset, the last one whole.
void TestDemoMedia::sharedMediaInPages()
{
    QList<qint32> sent;
    for (int i = 0; i < 3; ++i) {
        auto answer = sendMediaToB(QSharedPointer<tl::TL_inputMediaGeoPoint>::create(
                                       QSharedPointer<tl::TL_inputGeoPoint>::create(52.5, 13.4)),
                                   900 + quint64(i));
        QVERIFY(answer->answer);
        QTRY_COMPARE_WITH_TIMEOUT(pushesB_->messages.size(), i + 1, kWait);
        sent.prepend(pushesB_->messages.last()->asMessage()->id.value);
    }
    const auto places = QSharedPointer<tl::conversation::TL_inputMediaTypeGeoPoint>::create();
    bool last = true;
    QCOMPARE(mediaPage(places, 0, 2, &last), sent.mid(0, 2));
    QVERIFY(!last);
    QCOMPARE(mediaPage(places, sent.at(1), 2, &last), sent.mid(2));
    QVERIFY(last);
    QCOMPARE(mediaPage(places, sent.at(2), 2, &last), QList<qint32>{});
    QVERIFY(last);
}

QTEST_GUILESS_MAIN(TestDemoMedia)
#include "tst_demomedia.moc"
